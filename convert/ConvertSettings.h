#pragma once

#include <QString>
#include <QStringList>

// The text settings of one conversion row; empty codec, bitrate or channels
// leave their ffmpeg option out.
struct ConvertSettings
{
    QString oformat;
    QString mp3Mode;
    QString codec;
    QString bitrate;
    QString channels;
    QString outputName;
    QString outputPath;
};

namespace convert {

// The file name up to its last "."; a name without "." is taken whole.
QString outputNameFor(const QString &fileName);

// ".mp3" for "MP3" (any case); empty for a name that is not an output format.
QString extensionFor(const QString &format);

// "-i", the absolute input path, the options of the output format and, when
// not empty, `outputPath` as the last argument.
QStringList buildArguments(const QString &inputPath, const ConvertSettings &settings,
                           const QString &outputPath);

// The first of folder/name.ext, folder/name_1.ext ... folder/name_999.ext that
// neither exists (a dangling link counts as existing) nor is reserved; empty
// when all are taken.
QString freeOutputPath(const QString &folder, const QString &name, const QString &extension);

// Names picked for runs that have not ended yet, process-wide, so that two rows
// started at the same moment never write the same file.
void reserveOutputPath(const QString &path);
void releaseOutputPath(const QString &path);
bool isOutputPathReserved(const QString &path);

// A committed output name is taken only when it is not empty and holds none of
// the characters that a file name cannot carry: " * / : < > ? \ |
bool acceptableOutputName(const QString &name);

// "质量：" with the source's bit rate for the lossless formats, else the
// row's bit rate and "b/s".
QString qualityText(const QString &format, const QString &bitrate, const QString &sourceBitrate);

// "时长：" and the duration as HH:mm:ss:zzz.
QString durationText(int durationMs);

} // namespace convert
