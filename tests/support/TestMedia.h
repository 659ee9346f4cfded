#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace testmedia {

// Points the tool paths of gUserInfo at the system's ffmpeg, ffprobe and mpv.
void useSystemTools();

// Runs the system ffmpeg with `args` (inputs, filters, codecs) writing `path`;
// returns false when ffmpeg failed. Example:
//   generate(dir + "/a.mp3", {"-f", "lavfi", "-i", "sine=duration=2"});
bool generate(const QString &path, const QStringList &args);

// A tone of `seconds` seconds in the format the suffix of `path` names.
bool tone(const QString &path, double seconds, const QStringList &extra = {});

// key=value lines of ffprobe for the first audio stream and the container
// (codec_name, channels, sample_fmt, bit_rate, sample_rate, format_name, duration).
QMap<QString, QString> probeStreams(const QString &path);

// A shell script at `path` standing in for ffmpeg: it writes `data` (when not
// empty) to its output, the argument before "-hide_banner", and `report` (when not
// empty) to its progress file, its last argument; then runs `then` and exits
// with `code`. Returns `path`.
QString standInFfmpeg(const QString &path, const QByteArray &data, const QByteArray &report,
                      const QByteArray &then, int code);

// Writes `data` to `path` whole; false when it could not.
bool writeFile(const QString &path, const QByteArray &data = QByteArrayLiteral("x"));
// The bytes of `path`, or "<missing>".
QByteArray readFile(const QString &path);

// The process `pid` runs no more: gone, or a zombie nobody reaped yet.
bool hasEnded(qint64 pid);

// Process ids of this process's live children whose command name is `name`.
QList<int> childProcesses(const QString &name);

} // namespace testmedia
