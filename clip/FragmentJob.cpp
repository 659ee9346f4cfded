#include "FragmentJob.h"

#include "OutputNames.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>

namespace fragment {

QString ffmpegTime(qint64 ms)
{
    if (ms < 0)
        ms = 0;
    const qint64 hours = ms / 3600000;
    const QTime rest = QTime(0, 0).addMSecs(int(ms % 3600000));
    return QStringLiteral("%1:%2")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(rest.toString("mm:ss.zzz"));
}

QString rowTime(int ms)
{
    return QTime(0, 0).addMSecs(ms).toString(QStringLiteral("HH:mm:ss:zzz"));
}

QString outputStem(const QString &outputName)
{
    const QString name = QFileInfo(outputName).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QStringList arguments(const QString &inputPath, int startMs, int endMs, const QString &outputPath)
{
    QStringList args{QStringLiteral("-i"),  QFileInfo(inputPath).absoluteFilePath(),
                     QStringLiteral("-ss"), ffmpegTime(startMs),
                     QStringLiteral("-t"),  ffmpegTime(qMax(0, endMs - startMs))};
    if (!outputPath.isEmpty())
        args << outputPath;
    return args;
}

QString claimOutput(const QString &folder, const QString &outputName)
{
    return outputnames::claimFreeNumberedPath(QDir(folder).absolutePath(), outputStem(outputName),
                                              QStringLiteral(".MP3"));
}

} // namespace fragment
