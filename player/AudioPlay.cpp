#include "AudioPlay.h"

#include <QAudioFormat>
#include <QAudioOutput>
#include <QCoreApplication>

namespace {
// Device buffer in milliseconds. The audio clock moves in steps of about this size, and a
// volume change or a seek is heard after it; 50 ms still rides out a busy machine.
constexpr int kBufferMs = 50;
} // namespace

AudioPlay::~AudioPlay() = default;

CAudioPlay *CAudioPlay::instance()
{
    static CAudioPlay play;
    return &play;
}

bool CAudioPlay::Open()
{
    Close();
    QAudioFormat fmt;
    fmt.setSampleRate(sampleRate);
    fmt.setSampleSize(sampleSize);
    fmt.setChannelCount(channels);
    fmt.setCodec(QStringLiteral("audio/pcm"));
    fmt.setByteOrder(QAudioFormat::LittleEndian);
    fmt.setSampleType(QAudioFormat::SignedInt);

    std::unique_lock<std::mutex> locker(mux);
    bytesPerSecond = qint64(sampleSize / 8) * sampleRate * channels;
    output = new QAudioOutput(fmt);
    if (bytesPerSecond > 0)
        output->setBufferSize(int(bytesPerSecond * kBufferMs / 1000));
    io = output->start();
    return io != nullptr;
}

void CAudioPlay::closeLocked()
{
    if (io)
        io->close();
    io = nullptr;
    if (output) {
        output->stop();
        delete output;
        output = nullptr;
    }
}

void CAudioPlay::Close()
{
    std::unique_lock<std::mutex> locker(mux);
    closeLocked();
}

void CAudioPlay::Clear()
{
    // The push device cannot drop what it holds; with the short buffer that is at most
    // kBufferMs of sound, which plays out right after a seek.
    std::unique_lock<std::mutex> locker(mux);
    if (io)
        io->reset();
}

qint64 CAudioPlay::GetNoPlayMs()
{
    std::unique_lock<std::mutex> locker(mux);
    if (!output || bytesPerSecond <= 0)
        return 0;
    const qint64 queued = qMax(0, output->bufferSize() - output->bytesFree());
    return queued * 1000 / bytesPerSecond;
}

bool CAudioPlay::Write(const char *data, int len, int *taken)
{
    if (taken)
        *taken = 0;
    if (!data || len <= 0)
        return false;
    std::unique_lock<std::mutex> locker(mux);
    if (!output || !io)
        return false;
    const qint64 n = io->write(data, len);
    if (taken)
        *taken = n > 0 ? int(n) : 0;
    return n == len;
}

int CAudioPlay::GetFree()
{
    std::unique_lock<std::mutex> locker(mux);
    return output ? output->bytesFree() : 0;
}

void CAudioPlay::SetPause(bool pause)
{
    std::unique_lock<std::mutex> locker(mux);
    if (!output)
        return;
    if (pause)
        output->suspend();
    else
        output->resume();
}

void CAudioPlay::SetVolume(float v)
{
    std::unique_lock<std::mutex> locker(mux);
    volume = v;
    if (output)
        output->setVolume(v / 100.0);
}

float CAudioPlay::GetVolume()
{
    std::unique_lock<std::mutex> locker(mux);
    return volume;
}

CAudioPlay::~CAudioPlay()
{
    // At process exit the sound system may already be gone; an output still open then
    // is left to the operating system.
    if (QCoreApplication::instance())
        closeLocked();
}
