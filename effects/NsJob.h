#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

// What one noise-suppression run needs, copied on the main thread when it starts.
struct NsRequest
{
    QString inputPath;
    QString fileName;
    int durationMs = 0;
    int level = 3;
    QString format; // the format entry's data: "MP3" or "WAV"
    QString ffmpeg;
    QString workFolder;
    QString outputFolder;
};

namespace nsjob {

// Levels 1..4 are the engine's policies 0..3; anything else is the default level 3.
int policyForLevel(int level);
// ".mp3" for exactly "MP3", ".wav" otherwise.
QString extensionFor(const QString &format);

// 16 kHz stereo 16-bit PCM for the engine.
QStringList firstPassArguments(const QString &input, const QString &workWav);

// The whole job, on a job thread: first pass, engine, MP3 pass, copy into a free
// name of the output folder. Returns the result path, or an empty string when any
// step failed or `stop` was raised. Its work files are gone when it returns.
QString run(const NsRequest &request, const std::atomic_bool &stop);

} // namespace nsjob
