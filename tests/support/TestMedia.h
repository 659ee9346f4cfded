#pragma once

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

// Process ids of this process's live children whose command name is `name`.
QList<int> childProcesses(const QString &name);

} // namespace testmedia
