#pragma once

#include "FFmpeg.h"

#include <atomic>
#include <mutex>

// One decoder context. Time stamps are milliseconds (the demuxer converts them).
class Decode
{
public:
    Decode() = default;
    Decode(const Decode &) = delete;
    Decode &operator=(const Decode &) = delete;

    // Takes ownership of `context`; the previous one is freed.
    virtual bool Open(AVCodecContext *context);
    // Takes the packet in every case; true when the decoder accepted it.
    virtual bool Send(AVPacket *packet);
    // The next decoded frame (the caller frees it), or nothing.
    virtual AVFrame *Recv();
    virtual void Close();
    virtual void Clear();
    virtual ~Decode();
    // Tells the decoder that no packet follows, so that it hands out the frames it holds.
    bool Drain();

    // Milliseconds of the frame received last.
    std::atomic<qint64> lastPts{0};

protected:
    AVCodecContext *codec = nullptr;
    std::mutex mux;
};
