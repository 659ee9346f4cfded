#pragma once

#include "JobRun.h"

#include <QString>
#include <QStringList>

// Arguments and naming of one cut or extraction fragment, without widgets; the
// output rows and the ringtone dialog build their runs from these.
namespace fragment {

// The stem of an output name: its file-name part (a folder never comes along) up
// to the last ".", the whole file name when it has none.
QString outputStem(const QString &outputName);

// "-i" input "-ss" start "-t" length, then the output path when there is one.
QStringList arguments(const QString &inputPath, int startMs, int endMs, const QString &outputPath);

// What the cut and extraction pages and the ringtone dialog say when a range of
// no length is asked for: it is refused, nothing is written.
QString emptyRangeText();

// The run of one fragment into the first free folder/stem_n.MP3 (n = 1 .. 999);
// a fragment of no length is refused.
JobRun::Request request(const QString &inputPath, int startMs, int endMs, const QString &folder,
                        const QString &outputName, int durationMs);

} // namespace fragment
