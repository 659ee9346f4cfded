#pragma once

#include <QtGlobal>
#include <mutex>

class QAudioOutput;
class QIODevice;

// The sound output of the in-process player: 16-bit PCM pushed to the device.
class AudioPlay
{
public:
    AudioPlay() = default;
    AudioPlay(const AudioPlay &) = delete;
    AudioPlay &operator=(const AudioPlay &) = delete;

    virtual bool Open() = 0;
    virtual void Close() = 0;
    // Drops the sound written but not yet played.
    virtual void Clear() = 0;
    // Milliseconds of sound written but not yet played.
    virtual qint64 GetNoPlayMs() = 0;
    // True when the device took all `len` bytes; `taken` receives what it took.
    virtual bool Write(const char *data, int len, int *taken = nullptr) = 0;
    // Bytes the device takes now.
    virtual int GetFree() = 0;
    virtual void SetPause(bool pause) = 0;
    // 0..100.
    virtual void SetVolume(float v) = 0;
    virtual float GetVolume() = 0;
    virtual ~AudioPlay();

    int sampleRate = 44100;
    int sampleSize = 16;
    int channels = 2;
    float volume = 50;
};

// The one audio output of the process; every player uses it in turn.
class CAudioPlay : public AudioPlay
{
public:
    static CAudioPlay *instance();

    bool Open() override;
    void Close() override;
    void Clear() override;
    qint64 GetNoPlayMs() override;
    bool Write(const char *data, int len, int *taken = nullptr) override;
    int GetFree() override;
    void SetPause(bool pause) override;
    void SetVolume(float v) override;
    float GetVolume() override;
    ~CAudioPlay() override;

private:
    CAudioPlay() = default;
    void closeLocked();

    QAudioOutput *output = nullptr;
    QIODevice *io = nullptr;
    qint64 bytesPerSecond = 0;
    std::mutex mux;
};
