#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

// What one background-music mix needs, copied on the main thread when it starts.
struct BgmRequest
{
    QString inputPath;
    QString fileName;
    int durationMs = 0;
    QString musicPath;
    bool loop = false;
    QString format; // the format entry's data: "MP3" or "WAV"
    QString ffmpeg;
    QString workFolder;
    QString outputFolder;
};

namespace bgmjob {

// True when the format, in upper case, is "MP3".
bool isMp3(const QString &format);

// The input with the music under it, as long as the input; the music is looped
// only when `loop` is set. Written as WAV to `wav`.
QStringList mixArguments(const QString &input, const QString &music, bool loop, const QString &wav);

// The whole job, on a job thread: the mix pass (for MP3 into the work folder, then
// the MP3 pass into the result). Returns the result path, or an empty string when
// no name was free, a pass failed or `stop` was raised; a failed pass leaves
// nothing of what it wrote.
QString run(const BgmRequest &request, const std::atomic_bool &stop);

} // namespace bgmjob
