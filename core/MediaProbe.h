#pragma once

#include "MediaProfile.h"

#include <QByteArray>

// Both block the calling (worker) thread while ffprobe runs.
bool probeAudioFile(const QString &path, MediaProfile &profile);
bool probeVideoFile(const QString &path, MediaProfile &profile);

namespace probe {

// ffprobe's text output refused outright (empty, or a decoding failure).
bool refused(int exitCode, const QByteArray &output);

// Reads the Duration and Stream lines into `profile`; returns whether an audio
// stream was listed. `audio` also sets the PCM codec of the audio stream.
bool parseOutput(const QByteArray &output, MediaProfile &profile, bool audio);

// "HH:mm:ss.zz" as ffprobe and ffmpeg print it, in milliseconds; 0 when it does not parse.
int parseClock(const QString &text);

// The duration from the last status line of `ffmpeg -i file -f null -`, or -1.
int parseDecodeDuration(const QByteArray &output);

// Size in MiB with two decimals and "MB".
QString sizeText(qint64 bytes);

// While on, running and new probes end at once and refuse their file; for
// closing the program while a probe hangs.
void stopAll(bool on);

} // namespace probe
