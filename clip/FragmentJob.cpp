/*
 * Turns a fragment's input, range and names into the request that JobRun works from. request()
 * takes the stem from outputStem and wraps arguments() in a callback, because the path to write is
 * known only when the run supplies it.
 */
#include "FragmentJob.h"

#include "TimeText.h"

#include <QDir>
#include <QFileInfo>

namespace fragment {

// "out/a.b.mp4" gives "a.b".
QString outputStem(const QString &outputName)
{
    const QString name = QFileInfo(outputName).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// The third value is a length, not an end: 5000 to 12000 ms asks for 7000 ms. A reversed range
// becomes 0.
QStringList arguments(const QString &inputPath, int startMs, int endMs, const QString &outputPath)
{
    QStringList args{QStringLiteral("-i"),  QFileInfo(inputPath).absoluteFilePath(),
                     QStringLiteral("-ss"), timetext::text(startMs),
                     QStringLiteral("-t"),  timetext::text(qMax(0, endMs - startMs))};
    if (!outputPath.isEmpty())
        args << outputPath;
    return args;
}

QString emptyRangeText()
{
    return QStringLiteral("所选片段的长度为0，请重新选择范围");
}

JobRun::Request request(const QString &inputPath, int startMs, int endMs, const QString &folder,
                        const QString &outputName, int durationMs)
{
    JobRun::Request s;
    s.folder = QDir(folder).absolutePath();
    s.stem = outputStem(outputName);
    s.extension = QStringLiteral(".MP3");
    s.rule = outputnames::NameRule::numbered();
    s.arguments = [inputPath, startMs, endMs](const QString &writePath) {
        return arguments(inputPath, startMs, endMs, writePath);
    };
    s.durationMs = durationMs;
    // Not held at 0 as in arguments(), so a reversed range stays negative here.
    s.rangeMs = endMs - startMs;
    return s;
}

} // namespace fragment
