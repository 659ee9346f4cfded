/*
 * Wraps a libswresample context that changes the sample format and channel layout but keeps the
 * rate. Open must succeed before ResampleFrame is used; without a context that method frees the
 * frame and returns 0. Close or the destructor frees the context.
 */
#include "Resample.h"

#include <cstdio>

Resample::~Resample()
{
    Close();
}

bool Resample::Open(AVCodecContext *context, int channels)
{
    if (!context)
        return false;
    std::unique_lock<std::mutex> locker(mux);
    // Sources with more than two channels are mixed down to stereo.
    outputChannels = channels == 1 ? 1 : 2;
    AVChannelLayout outLayout;
    AVChannelLayout inLayout;
    av_channel_layout_default(&outLayout, outputChannels);
    av_channel_layout_default(&inLayout, context->ch_layout.nb_channels);
    int re = swr_alloc_set_opts2(&actx, &outLayout, outFormat, context->sample_rate, &inLayout,
                                 context->sample_fmt, context->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    av_channel_layout_uninit(&inLayout);
    if (re >= 0)
        re = swr_init(actx);
    if (re < 0) {
        printf("swr_init  failed! :%s\n", avErrorText(re).constData());
        fflush(stdout);
        return false;
    }
    return true;
}

void Resample::Close()
{
    std::unique_lock<std::mutex> locker(mux);
    if (actx)
        swr_free(&actx);
}

int Resample::ResampleFrame(AVFrame *frame, unsigned char *out)
{
    if (!frame)
        return 0;
    if (!out || !actx) {
        av_frame_free(&frame);
        return 0;
    }
    // Interleaved output uses one plane; `out` must hold nb_samples times channels times 2 bytes.
    uint8_t *data[2] = {out, nullptr};
    const int re =
        swr_convert(actx, data, frame->nb_samples,
                    const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
    av_frame_free(&frame);
    if (re <= 0)
        return re;
    // 1024 stereo samples give 1024 * 2 * 2 = 4096 bytes.
    return re * outputChannels * av_get_bytes_per_sample(outFormat);
}
