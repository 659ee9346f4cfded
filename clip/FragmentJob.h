#pragma once

#include <QString>
#include <QStringList>

// Arguments and naming of one cut or extraction fragment, without widgets; the
// output rows and the ringtone dialog build their runs from these.
namespace fragment {

// "HH:mm:ss.zzz" for ffmpeg; the hours run past 23, so a long source is never
// cut at a wrapped time.
QString ffmpegTime(qint64 ms);

// "HH:mm:ss:zzz", the time of day reached after `ms` (wraps at 24 h), as rows show it.
QString rowTime(int ms);

// The stem of an output name: its file-name part (a folder never comes along) up
// to the last ".", the whole file name when it has none.
QString outputStem(const QString &outputName);

// "-i" input "-ss" start "-t" length, then the output path when there is one.
QStringList arguments(const QString &inputPath, int startMs, int endMs, const QString &outputPath);

// Reserves and creates (empty) the first free folder/stem_n.MP3 for n = 1 .. 999,
// so no other run or program takes it; empty when all are taken.
QString claimOutput(const QString &folder, const QString &outputName);

} // namespace fragment
