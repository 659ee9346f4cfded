#pragma once

#include "MediaProbe.h"
#include "Paths.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

namespace convertkit {

// key=value lines of ffprobe for the first stream and the container.
inline QMap<QString, QString> probeStreams(const QString &path)
{
    QProcess p;
    p.start("/usr/bin/ffprobe",
            {"-v", "error", "-select_streams", "a:0", "-show_entries",
             "stream=codec_name,channels,sample_fmt,bit_rate,sample_rate:format=format_name", "-of",
             "default=nw=1", path});
    p.waitForFinished(30000);
    QMap<QString, QString> values;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    for (const QString &line : lines) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            values.insert(line.left(eq), line.mid(eq + 1).trimmed());
    }
    return values;
}

// Progress files that jobs left in the data folder.
inline QStringList progressFiles()
{
    const QRegularExpression name("^\\d+_\\d+$");
    QStringList found;
    for (const QString &entry : QDir(appDataFolder()).entryList(QDir::Files))
        if (name.match(entry).hasMatch())
            found << entry;
    return found;
}

inline MediaProfile profileOf(const QString &path)
{
    MediaProfile profile;
    probeAudioFile(path, profile);
    return profile;
}

} // namespace convertkit
