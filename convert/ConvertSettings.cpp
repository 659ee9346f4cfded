#include "ConvertSettings.h"

#include <QFileInfo>

namespace convert {

namespace {

void addOption(QStringList &args, const char *option, const QString &value)
{
    if (!value.isEmpty())
        args << QLatin1String(option) << value;
}

} // namespace

QString extensionFor(const QString &format)
{
    static const QStringList known = {
        QStringLiteral("MP3"), QStringLiteral("WAV"), QStringLiteral("FLAC"), QStringLiteral("AAC"),
        QStringLiteral("OGG"), QStringLiteral("M4A"), QStringLiteral("WMA"),  QStringLiteral("AC3"),
        QStringLiteral("M4R"), QStringLiteral("APE"), QStringLiteral("AMR")};
    const QString upper = format.toUpper();
    if (!known.contains(upper))
        return QString();
    return QLatin1Char('.') + upper.toLower();
}

QStringList buildArguments(const QString &inputPath, const ConvertSettings &s,
                           const QString &outputPath)
{
    const QFileInfo input(inputPath);
    QStringList args{QStringLiteral("-i"), input.absoluteFilePath()};
    const QString format = s.oformat.toUpper();
    if (format == QLatin1String("MP3")) {
        // The MP3 mode is the panel's choice only: every MP3 is encoded at the
        // constant rate the row shows.
        addOption(args, "-ab", s.bitrate);
        addOption(args, "-ac", s.channels);
    } else if (format == QLatin1String("WAV")) {
        addOption(args, "-acodec", s.codec);
        addOption(args, "-ac", s.channels);
    } else if (format == QLatin1String("FLAC")) {
        addOption(args, "-ac", s.channels);
    } else if (format == QLatin1String("AMR")) {
        // AMR-NB is mono at 8 kHz whatever the channel setting says.
        args << QStringLiteral("-c:a") << QStringLiteral("libopencore_amrnb")
             << QStringLiteral("-ac") << QStringLiteral("1") << QStringLiteral("-ar")
             << QStringLiteral("8000");
        addOption(args, "-ab", s.bitrate);
    } else if (!extensionFor(format).isEmpty()) {
        // ffmpeg does not know the ".m4r" and ".ape" suffixes; "APE" is WAV data.
        if (format == QLatin1String("M4R"))
            args << QStringLiteral("-f") << QStringLiteral("mp4");
        else if (format == QLatin1String("APE"))
            args << QStringLiteral("-f") << QStringLiteral("wav");
        addOption(args, "-ab", s.bitrate);
        addOption(args, "-ac", s.channels);
    }
    // Ogg keeps title, artist and the rest on the audio stream, and ffmpeg only
    // carries a container's own tags over.
    if (!extensionFor(format).isEmpty() &&
        input.suffix().compare(QLatin1String("ogg"), Qt::CaseInsensitive) == 0)
        args << QStringLiteral("-map_metadata") << QStringLiteral("0:s:a:0");
    if (!outputPath.isEmpty())
        args << outputPath;
    return args;
}

QString qualityText(const QString &format, const QString &bitrate, const QString &sourceBitrate)
{
    const QString upper = format.toUpper();
    if (upper == QLatin1String("WAV") || upper == QLatin1String("FLAC"))
        return QStringLiteral("质量：") + sourceBitrate;
    return QStringLiteral("质量：") + bitrate + QStringLiteral("b/s");
}

} // namespace convert
