#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// AMR-NB output where ffmpeg has no encoder for it: ffmpeg decodes the input to
// raw 8 kHz mono 16-bit samples, and these functions write the storage file.
namespace amr {

// The encoder mode (0 = 4.75 kbit/s .. 7 = 12.2 kbit/s) of a row bit rate
// "4.75k" .. "12.20k"; 7.40k for any other text, as the settings panel does.
int modeFor(const QString &bitrate);

// Encodes the raw little-endian samples of `pcmPath` into `amrPath`: "#!AMR\n"
// and one frame per 160 samples, a short last frame padded with silence.
// Writes over `amrPath`; false on a read or write error or when `stop` becomes
// true (the partial file is the caller's to remove).
bool encodeFile(const QString &pcmPath, const QString &amrPath, int mode,
                const std::atomic_bool *stop = nullptr);

// Whether `ffmpeg` lists the libopencore_amrnb encoder. The first call starts
// asking it in the background and answers false, as does every call until the
// answer came: the two-step path works with any ffmpeg.
bool ffmpegHasEncoder(const QString &ffmpeg);

// ffmpeg's part of the two-step path: the input as raw 8 kHz mono samples.
QStringList decodeArguments(const QString &inputPath, const QString &pcmPath);

// One encodeFile run on a thread of its own; `done(ok)` comes on `context`'s
// thread unless the task was stopped or destroyed first. The context owns the
// task; destroying it stops and joins the thread (within one chunk of samples).
class EncodeTask
{
public:
    EncodeTask(const QString &pcmPath, const QString &amrPath, int mode, QObject *context,
               std::function<void(bool ok)> done);
    ~EncodeTask();
    EncodeTask(const EncodeTask &) = delete;
    EncodeTask &operator=(const EncodeTask &) = delete;

private:
    std::shared_ptr<std::atomic_bool> stop;
    std::thread thread;
};

} // namespace amr
