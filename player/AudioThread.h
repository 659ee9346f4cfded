#pragma once

#include "DecodeThread.h"
#include <mutex>

class AudioPlay;
class Resample;

// Decodes the sound, plays it through the process's audio output and keeps the audio
// clock that paces the whole player.
class AudioThread : public DecodeThread
{
    Q_OBJECT
public:
    AudioThread();
    ~AudioThread() override;

    void run() override;
    void Clear() override;
    void Close() override;
    virtual bool Open(AVCodecContext *context, int sampleRate, int channels);

    void SetPause(bool pause);
    void SetVolume(float v);
    float GetVolume();
    // Milliseconds of sound written to the output and not yet played.
    qint64 NoPlayMs();

    // Milliseconds of the sound now audible.
    std::atomic<qint64> clockMs{0};
    std::atomic<bool> isPause{false};

private:
    std::mutex amux;
    AudioPlay *ap;
    Resample *res;
};
