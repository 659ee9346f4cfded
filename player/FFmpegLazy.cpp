// The FFmpeg libraries (and the hundred-odd libraries they pull in) are loaded
// when the in-process player first calls into them, not at start: each function
// the player uses is defined here and forwards to the library's own.

#include "FFmpeg.h"

#include <QtGlobal>

#include <dlfcn.h>
#include <mutex>

namespace {

// Returns the address of the function `name` from the first of the five FFmpeg libraries that has
// it, or ends the program through qFatal. Whichever forwarder is called first loads the libraries.
// Callers therefore need no check for null, and a missing library shows up at the first FFmpeg
// call rather than at start.
void *resolve(const char *name)
{
    // Filled once under call_once and only read afterwards, so the search below needs no lock. The
    // handles are never closed, because the pointers kept by the LAZY functions point into these
    // libraries for the rest of the run.
    static void *handles[5] = {};
    static std::once_flag loaded;
    // A second thread that arrives during loading waits here until all five handles are set.
    std::call_once(loaded, [] {
        // Each library stands after the ones it needs: avcodec uses swresample and avutil, and
        // avformat uses avcodec. The numbers are the ABI majors and must match the headers in
        // FFmpeg.h, since the player reads fields of FFmpeg's structs directly and their layout
        // can change with the major.
        const char *const libraries[] = {"libavutil.so.57", "libswresample.so.4", "libswscale.so.6",
                                         "libavcodec.so.59", "libavformat.so.59"};
        // The count 5 is also the size of `handles`; a library added to the list needs both
        // changed.
        for (int i = 0; i < 5; ++i) {
            // RTLD_NOW binds the symbols at load, so an incomplete library fails here with a
            // message and not later in the middle of playback. RTLD_LOCAL keeps its symbols out of
            // the global scope.
            handles[i] = dlopen(libraries[i], RTLD_NOW | RTLD_LOCAL);
            if (!handles[i])
                qFatal("cannot load %s: %s", libraries[i], dlerror());
        }
    });
    for (void *handle : handles) {
        // Asking a given handle searches that library and its dependencies, not this program,
        // which defines functions of the same names. A global lookup could return the forwarder's
        // own address, and the forwarder would then call itself without end.
        if (void *symbol = dlsym(handle, name))
            return symbol;
    }
    qFatal("FFmpeg has no %s", name);
    return nullptr;
}

} // namespace

// Defines one forwarder with the name and C linkage of the FFmpeg function. For instance LAZY(int,
// swr_init, (struct SwrContext *s), (s)) becomes int swr_init(struct SwrContext *s), which looks
// up "swr_init" and returns real(s). The local static is set on the first call, once even when
// threads race, and later calls go straight through the pointer. `params` must agree with the
// declaration in FFmpeg.h, and `args` must list the same names in the same order.
#define LAZY(ret, name, params, args)                                                              \
    extern "C" ret name params                                                                     \
    {                                                                                              \
        using Real = ret(*) params;                                                                \
        static const Real real = reinterpret_cast<Real>(resolve(#name));                           \
        return real args;                                                                          \
    }

// clang-format off
LAZY(void, av_channel_layout_default, (AVChannelLayout *ch_layout, int nb_channels), (ch_layout, nb_channels))
LAZY(void, av_channel_layout_uninit, (AVChannelLayout *channel_layout), (channel_layout))
LAZY(void, av_dict_free, (AVDictionary **m), (m))
LAZY(int, av_dict_set, (AVDictionary **pm, const char *key, const char *value, int flags), (pm, key, value, flags))
LAZY(void, av_dump_format, (AVFormatContext *ic,
                    int index,
                    const char *url,
                    int is_output), (ic, index, url, is_output))
LAZY(int, av_find_best_stream, (AVFormatContext *ic,
                        enum AVMediaType type,
                        int wanted_stream_nb,
                        int related_stream,
                        const AVCodec **decoder_ret,
                        int flags), (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags))
LAZY(AVFrame *, av_frame_alloc, (void), ())
LAZY(void, av_frame_free, (AVFrame **frame), (frame))
LAZY(void, av_freep, (void *ptr), (ptr))
LAZY(int, av_get_bytes_per_sample, (enum AVSampleFormat sample_fmt), (sample_fmt))
LAZY(int, av_image_fill_arrays, (uint8_t *dst_data[4], int dst_linesize[4],
                         const uint8_t *src,
                         enum AVPixelFormat pix_fmt, int width, int height, int align), (dst_data, dst_linesize, src, pix_fmt, width, height, align))
LAZY(int, av_image_get_buffer_size, (enum AVPixelFormat pix_fmt, int width, int height, int align), (pix_fmt, width, height, align))
LAZY(void *, av_malloc, (size_t size), (size))
LAZY(AVPacket *, av_packet_alloc, (void), ())
LAZY(void, av_packet_free, (AVPacket **pkt), (pkt))
LAZY(int, av_read_frame, (AVFormatContext *s, AVPacket *pkt), (s, pkt))
LAZY(int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq))
LAZY(int, av_seek_frame, (AVFormatContext *s, int stream_index, int64_t timestamp,
                  int flags), (s, stream_index, timestamp, flags))
LAZY(int, av_strerror, (int errnum, char *errbuf, size_t errbuf_size), (errnum, errbuf, errbuf_size))
LAZY(AVCodecContext *, avcodec_alloc_context3, (const AVCodec *codec), (codec))
LAZY(const AVCodec *, avcodec_find_decoder, (enum AVCodecID id), (id))
LAZY(void, avcodec_flush_buffers, (AVCodecContext *avctx), (avctx))
LAZY(void, avcodec_free_context, (AVCodecContext **avctx), (avctx))
LAZY(int, avcodec_open2, (AVCodecContext *avctx, const AVCodec *codec, AVDictionary **options), (avctx, codec, options))
LAZY(int, avcodec_parameters_to_context, (AVCodecContext *codec,
                                  const AVCodecParameters *par), (codec, par))
LAZY(int, avcodec_receive_frame, (AVCodecContext *avctx, AVFrame *frame), (avctx, frame))
LAZY(int, avcodec_send_packet, (AVCodecContext *avctx, const AVPacket *avpkt), (avctx, avpkt))
LAZY(void, avformat_close_input, (AVFormatContext **s), (s))
LAZY(int, avformat_find_stream_info, (AVFormatContext *ic, AVDictionary **options), (ic, options))
LAZY(int, avformat_flush, (AVFormatContext *s), (s))
LAZY(int, avformat_network_init, (void), ())
LAZY(int, avformat_open_input, (AVFormatContext **ps, const char *url,
                        const AVInputFormat *fmt, AVDictionary **options), (ps, url, fmt, options))
LAZY(int, swr_alloc_set_opts2, (struct SwrContext **ps,
                        AVChannelLayout *out_ch_layout, enum AVSampleFormat out_sample_fmt, int out_sample_rate,
                        AVChannelLayout *in_ch_layout, enum AVSampleFormat  in_sample_fmt, int  in_sample_rate,
                        int log_offset, void *log_ctx), (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate, log_offset, log_ctx))
LAZY(int, swr_convert, (struct SwrContext *s, uint8_t **out, int out_count,
                                const uint8_t **in , int in_count), (s, out, out_count, in, in_count))
LAZY(void, swr_free, (struct SwrContext **s), (s))
LAZY(int, swr_init, (struct SwrContext *s), (s))
LAZY(void, sws_freeContext, (struct SwsContext *swsContext), (swsContext))
LAZY(struct SwsContext *, sws_getCachedContext, (struct SwsContext *context,
                                        int srcW, int srcH, enum AVPixelFormat srcFormat,
                                        int dstW, int dstH, enum AVPixelFormat dstFormat,
                                        int flags, SwsFilter *srcFilter,
                                        SwsFilter *dstFilter, const double *param), (context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param))
LAZY(int, sws_scale, (struct SwsContext *c, const uint8_t *const srcSlice[],
              const int srcStride[], int srcSliceY, int srcSliceH,
              uint8_t *const dst[], const int dstStride[]), (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride))
// clang-format on
