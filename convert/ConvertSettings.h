#pragma once

#include "OutputNames.h"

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

// The output-name rules, shared by every page.
using outputnames::acceptableOutputName;
using outputnames::isOutputPathReserved;
using outputnames::outputNameFor;

// ".mp3" for "MP3" (any case); empty for a name that is not an output format.
QString extensionFor(const QString &format);

// "-i", the absolute input path, the options of the output format and, when
// not empty, `outputPath` as the last argument.
QStringList buildArguments(const QString &inputPath, const ConvertSettings &settings,
                           const QString &outputPath);

// "质量：" with the source's bit rate for the lossless formats, else the
// row's bit rate and "b/s".
QString qualityText(const QString &format, const QString &bitrate, const QString &sourceBitrate);

} // namespace convert
