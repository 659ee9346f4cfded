/*
 * Opens a file, chooses its best video and audio streams, prepares a software decoder context for
 * each and then hands out packets with times in milliseconds. One mutex serialises access to the
 * format context, so a seek cannot cut into a read. The decoder contexts wait here until they are
 * fetched, and Close frees those that were not.
 */
#include "Demux.h"

#include <QtDebug>
#include <cmath>
#include <cstdio>

namespace {
std::mutex gNetworkInitLock;
bool gNetworkInitDone = false;

// An unset time stays unset, so callers can still test for it. Otherwise the fraction is cut off:
// 3003 units of 1/90000 s are 33.37 ms and become 33.
qint64 toMs(qint64 ts, AVRational tb)
{
    if (ts == AV_NOPTS_VALUE)
        return AV_NOPTS_VALUE;
    if (tb.den == 0)
        return 0;
    return qint64(double(ts) * (double(tb.num) / double(tb.den) * 1000));
}
} // namespace

Demux::Demux()
{
    // Objects may be created on different threads; the lock lets just the first one run the global
    // initialisation.
    std::unique_lock<std::mutex> locker(gNetworkInitLock);
    if (!gNetworkInitDone) {
        avformat_network_init();
        gNetworkInitDone = true;
    }
}

Demux::~Demux()
{
    Close();
}

bool Demux::Open(const char *url)
{
    Close();
    if (!url)
        return false;
    AVDictionary *opts = nullptr;
    av_dict_set(&opts, "rtsp_transport", "tcp", 0);
    av_dict_set(&opts, "max_delay", "500", 0);
    // Only local files: a playlist or a crafted name must not make the player reach out.
    av_dict_set(&opts, "protocol_whitelist", "file", 0);

    std::unique_lock<std::mutex> locker(mux);
    const int re = avformat_open_input(&ic, url, nullptr, &opts);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&opts);
    // On failure FFmpeg has already freed the context and set `ic` to null, so later calls find
    // the demuxer closed.
    if (re != 0) {
        locker.unlock();
        qDebug() << "open " << url << " failed! :" << avErrorText(re).constData();
        return false;
    }
    qDebug() << "open " << url << " success! ";
    // Reads ahead in the file to fill in what the header lacks, such as the picture size or sample
    // rate used below.
    avformat_find_stream_info(ic, nullptr);
    // The format counts microseconds: 12345678 becomes 12345 ms. An unknown duration is negative
    // and gives 0.
    lengthMs = ic->duration > 0 ? int(ic->duration / (AV_TIME_BASE / 1000)) : 0;
    av_dump_format(ic, 0, url, 0);

    const AVCodec *videoDecoder = nullptr;
    videoStream = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, &videoDecoder, 0);
    if (videoStream >= 0) {
        const AVStream *vs = ic->streams[videoStream];
        width = vs->codecpar->width;
        height = vs->codecpar->height;
        const AVRational fr = vs->avg_frame_rate;
        qDebug() << "codec_id = " << vs->codecpar->codec_id << "format = " << vs->codecpar->format
                 << "width=" << width << "height=" << height
                 << "video fps = " << (fr.den == 0 ? 0.0 : double(fr.num) / fr.den);
    }
    audioStream = av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audioStream >= 0) {
        const AVStream *as = ic->streams[audioStream];
        sampleRate = as->codecpar->sample_rate;
        channels = as->codecpar->ch_layout.nb_channels;
        qDebug() << "codec_id = " << as->codecpar->codec_id << "format = " << as->codecpar->format
                 << "sample_rate = " << sampleRate << "channels = " << channels
                 << "frame_size = " << as->codecpar->frame_size;
    }
    // Both streams are required: a file with sound only is closed again and refused.
    if (videoStream < 0 || audioStream < 0) {
        qDebug() << "av_find_best_stream faliture";
        avformat_close_input(&ic);
        lengthMs = 0;
        return false;
    }

    // VideoToolbox decoding is a macOS facility: on Linux the video decoder is always the
    // software one.
    videoContext = softwareSetup(videoStream);
    if (!audioContext)
        audioContext = softwareSetup(audioStream);
    return true;
}

// Called with the lock held.
AVCodecContext *Demux::softwareSetup(int stream)
{
    const AVCodecParameters *par = ic->streams[stream]->codecpar;
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    if (!codec) {
        printf("can't find the codec id %d\n", int(par->codec_id));
        fflush(stdout);
        return nullptr;
    }
    printf("find the AVCodec %d\n", int(par->codec_id));
    AVCodecContext *cc = avcodec_alloc_context3(codec);
    if (!cc)
        return nullptr;
    // The parameters, including the codec's setup data, and the thread count must be in the
    // context before avcodec_open2 reads them.
    avcodec_parameters_to_context(cc, par);
    cc->thread_count = 8;
    const int re = avcodec_open2(cc, nullptr, nullptr);
    if (re != 0) {
        printf("avcodec_open2  failed! :%s\n", avErrorText(re).constData());
        fflush(stdout);
        avcodec_free_context(&cc);
        return nullptr;
    }
    fflush(stdout);
    return cc;
}

// Expects the caller to hold `mux`. No open file, the end of the file and a read error all come
// back as null.
AVPacket *Demux::readLocked()
{
    if (!ic)
        return nullptr;
    AVPacket *pkt = av_packet_alloc();
    if (!pkt)
        return nullptr;
    if (av_read_frame(ic, pkt) != 0) {
        av_packet_free(&pkt);
        return nullptr;
    }
    // Each stream has its own time base, so the conversion has to look it up for every packet.
    const AVRational tb = ic->streams[pkt->stream_index]->time_base;
    pkt->pts = toMs(pkt->pts, tb);
    pkt->dts = toMs(pkt->dts, tb);
    pkt->duration = pkt->duration > 0 ? toMs(pkt->duration, tb) : pkt->duration;
    return pkt;
}

AVPacket *Demux::Read()
{
    std::unique_lock<std::mutex> locker(mux);
    return readLocked();
}

AVPacket *Demux::ReadVideo(std::list<AVPacket *> *audio)
{
    {
        // The lock is dropped again before the loop, because Read() takes the same non-recursive
        // mutex for each packet.
        std::unique_lock<std::mutex> locker(mux);
        if (!ic)
            return nullptr;
    }
    // Null after 20 packets without video looks the same to the caller as the end of the file.
    for (int i = 0; i < 20; ++i) {
        AVPacket *pkt = Read();
        if (!pkt)
            return nullptr;
        if (pkt->stream_index == videoStream)
            return pkt;
        if (audio && pkt->stream_index == audioStream)
            audio->push_back(pkt);
        else
            av_packet_free(&pkt);
    }
    return nullptr;
}

bool Demux::IsAudio(AVPacket *packet)
{
    return packet && packet->stream_index == audioStream;
}

AVCodecContext *Demux::VideoContext()
{
    std::unique_lock<std::mutex> locker(mux);
    if (!ic)
        return nullptr;
    // Handed out once: the member is cleared so that Close will not free a context the caller now
    // owns, and a second call returns null.
    AVCodecContext *cc = videoContext;
    videoContext = nullptr;
    return cc;
}

AVCodecContext *Demux::AudioContext()
{
    std::unique_lock<std::mutex> locker(mux);
    if (!ic)
        return nullptr;
    AVCodecContext *cc = audioContext;
    audioContext = nullptr;
    return cc;
}

bool Demux::Seek(double pos)
{
    std::unique_lock<std::mutex> locker(mux);
    if (!ic || videoStream < 0)
        return false;
    // Written as a negation so that NaN also becomes 0.
    if (!(pos > 0))
        pos = 0;
    if (pos > 1)
        pos = 1;
    // Packets FFmpeg has already buffered belong to the old position and must not be read after
    // the jump.
    avformat_flush(ic);
    // Matroska streams carry no duration of their own: the format's duration is the one
    // every container has.
    const qint64 duration = ic->duration > 0 ? ic->duration : 0;
    const AVStream *vs = ic->streams[videoStream];
    // Converts microseconds to the video stream's units: half of a 10 s file is 5000000, or 450000
    // at 1/90000.
    const qint64 ts = av_rescale_q(qint64(double(duration) * pos), AV_TIME_BASE_Q, vs->time_base);
    return av_seek_frame(ic, videoStream, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_FRAME) >= 0;
}

void Demux::Clear()
{
    std::unique_lock<std::mutex> locker(mux);
    if (ic)
        avformat_flush(ic);
}

void Demux::Close()
{
    std::unique_lock<std::mutex> locker(mux);
    if (ic)
        avformat_close_input(&ic);
    // Freeing a null context does nothing and a freed one is set to null, so Close may be called
    // repeatedly.
    avcodec_free_context(&videoContext);
    avcodec_free_context(&audioContext);
    lengthMs = 0;
}
