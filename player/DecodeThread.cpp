/*
 * Holds the packet queue and the shutdown order for a decoding thread. A packet belongs to the
 * queue from a successful Push until Pop hands it over.
 */
#include "DecodeThread.h"

#include "Decode.h"

#include <QtDebug>

DecodeThread::DecodeThread() : decode(new Decode) {}

DecodeThread::~DecodeThread()
{
    // A subclass whose run() uses its own members must stop the thread in its own destructor; they
    // are gone by now.
    isExit = true;
    wait();
    std::unique_lock<std::mutex> locker(mux);
    for (AVPacket *packet : packs)
        av_packet_free(&packet);
    packs.clear();
    delete decode;
    decode = nullptr;
}

bool DecodeThread::Push(AVPacket *packet)
{
    if (!packet)
        return false;
    std::unique_lock<std::mutex> locker(mux);
    if (int(packs.size()) >= maxList)
        return false;
    packs.push_back(packet);
    qDebug() << "packs size" << packs.size();
    return true;
}

AVPacket *DecodeThread::Pop()
{
    std::unique_lock<std::mutex> locker(mux);
    if (packs.empty())
        return nullptr;
    AVPacket *packet = packs.front();
    packs.pop_front();
    return packet;
}

void DecodeThread::Clear()
{
    // Raised before locking, so a loop busy with a frame notices at once.
    ++clears;
    std::unique_lock<std::mutex> locker(mux);
    if (decode)
        decode->Clear();
    for (AVPacket *packet : packs)
        av_packet_free(&packet);
    packs.clear();
}

void DecodeThread::Close()
{
    Clear();
    isExit = true;
    // run() uses `decode` without `mux`, so the thread must have ended before the decoder is
    // deleted.
    wait();
    if (decode)
        decode->Close();
    std::unique_lock<std::mutex> locker(mux);
    delete decode;
    decode = nullptr;
}

int DecodeThread::Size()
{
    std::unique_lock<std::mutex> locker(mux);
    return int(packs.size());
}

qint64 DecodeThread::LastPts()
{
    std::unique_lock<std::mutex> locker(mux);
    return decode ? qint64(decode->lastPts) : 0;
}
