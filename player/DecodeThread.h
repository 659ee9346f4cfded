#pragma once

#include "FFmpeg.h"

#include <QThread>
#include <atomic>
#include <list>
#include <mutex>

class Decode;

// A decoding thread with its bounded packet queue. The control thread pushes, the
// thread itself pops.
class DecodeThread : public QThread
{
    Q_OBJECT
public:
    DecodeThread();
    ~DecodeThread() override;

    // Queues the packet when there is room; otherwise the caller keeps it and retries.
    virtual bool Push(AVPacket *packet);
    // Drops the queued packets and flushes the decoder.
    virtual void Clear();
    // Ends the thread and releases the decoder.
    virtual void Close();
    // The oldest queued packet, or nothing.
    virtual AVPacket *Pop();

    // Packets waiting in the queue.
    int Size();
    // Milliseconds of the frame the decoder delivered last.
    qint64 LastPts();

    int maxList = 100;

protected:
    std::atomic<bool> isExit{false};
    std::list<AVPacket *> packs;
    // Counts Clear() calls, so that work begun before a seek is recognised as stale.
    std::atomic<int> clears{0};
    Decode *decode;
    std::mutex mux;
};
