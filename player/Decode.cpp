/*
 * Feeds packets to one FFmpeg context and hands back its frames: after a Send, the caller repeats
 * Recv until it returns nothing. The mutex makes a Clear or Close from another thread wait for the
 * call in progress.
 */
#include "Decode.h"

#include <QtDebug>

bool Decode::Open(AVCodecContext *context)
{
    if (!context)
        return false;
    // Close locks `mux` itself, so it must come before the lock here.
    Close();
    std::unique_lock<std::mutex> locker(mux);
    codec = context;
    return true;
}

bool Decode::Send(AVPacket *packet)
{
    if (!packet)
        return false;
    // FFmpeg would read an empty packet as the end of the stream.
    if (packet->size <= 0 || !packet->data) {
        av_packet_free(&packet);
        return false;
    }
    int re = -1;
    {
        std::unique_lock<std::mutex> locker(mux);
        if (codec)
            re = avcodec_send_packet(codec, packet);
    }
    av_packet_free(&packet);
    return re == 0;
}

AVFrame *Decode::Recv()
{
    std::unique_lock<std::mutex> locker(mux);
    if (!codec)
        return nullptr;
    AVFrame *frame = av_frame_alloc();
    const int re = avcodec_receive_frame(codec, frame);
    if (re != 0) {
        av_frame_free(&frame);
        return nullptr;
    }
    qDebug() << "avcodec_receive_frame gegegegege" << 0;
    // Decoders leave pts unset for some streams; the best-effort one is always filled in
    // when anything is known.
    const qint64 pts = frame->best_effort_timestamp;
    // A frame without a time leaves lastPts at the previous one.
    if (pts != AV_NOPTS_VALUE)
        lastPts = pts;
    return frame;
}

void Decode::Close()
{
    std::unique_lock<std::mutex> locker(mux);
    if (codec)
        avcodec_free_context(&codec);
    lastPts = 0;
}

void Decode::Clear()
{
    std::unique_lock<std::mutex> locker(mux);
    lastPts = 0;
    // Flushing also ends draining, so packets are accepted again after Drain().
    if (codec)
        avcodec_flush_buffers(codec);
}

bool Decode::Drain()
{
    std::unique_lock<std::mutex> locker(mux);
    return codec && avcodec_send_packet(codec, nullptr) == 0;
}

Decode::~Decode()
{
    Close();
}
