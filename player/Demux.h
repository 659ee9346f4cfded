#pragma once

#include "FFmpeg.h"

#include <atomic>
#include <list>
#include <mutex>

// Reads the packets of a local video file. After Read() a packet's time stamps are in
// milliseconds.
class Demux
{
public:
    Demux();
    Demux(const Demux &) = delete;
    Demux &operator=(const Demux &) = delete;

    virtual bool Open(const char *url);
    // The next packet (the caller frees it), or nothing at the end or on an error.
    virtual AVPacket *Read();
    // The next video packet within 20 packets. The audio packets read on the way go to
    // `audio` when given; all others are freed.
    virtual AVPacket *ReadVideo(std::list<AVPacket *> *audio = nullptr);
    // True for a packet of the chosen audio stream.
    virtual bool IsAudio(AVPacket *packet);
    // Opened decoder contexts; the caller owns them from then on.
    virtual AVCodecContext *VideoContext();
    virtual AVCodecContext *AudioContext();
    // `pos` is a fraction 0..1 of the length.
    virtual bool Seek(double pos);
    virtual void Clear();
    virtual void Close();
    virtual ~Demux();

    std::atomic<int> lengthMs{0};
    int width = 0;
    int height = 0;
    int sampleRate = 44100;
    int channels = 2;
    int videoStream = 0;
    int audioStream = 1;

private:
    AVCodecContext *softwareSetup(int stream);
    AVPacket *readLocked();

    AVFormatContext *ic = nullptr;
    std::mutex mux;
    AVCodecContext *videoContext = nullptr;
    AVCodecContext *audioContext = nullptr;
};
