/*
 * Two helpers for the conversion tests: one lists data-folder files named digits, underscore,
 * digits, such as "12_3"; the other turns a path into a probed profile.
 */
#pragma once

#include "MediaProbe.h"
#include "Paths.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

namespace convertkit {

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
    // The probe's result is not handed on, so callers must pass a readable file.
    probeAudioFile(path, profile);
    return profile;
}

} // namespace convertkit
