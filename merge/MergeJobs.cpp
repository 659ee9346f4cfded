/*
 * Turns plain values into ffmpeg arguments, file names, list text, bar values and cut ranges.
 * Nothing is kept between calls. In a merge, transcodeArguments() makes the intermediates,
 * concatList() names them in order and joinArguments() reads that list.
 */
#include "MergeJobs.h"

#include "TimeText.h"

#include <QTime>
#include <QtGlobal>

namespace mergejobs {

QString intermediateStem(int startMs, int endMs)
{
    return timetext::text(startMs, timetext::Style::FileStamp) + QLatin1Char('-') +
           timetext::text(endMs, timetext::Style::FileStamp);
}

QString intermediateExtension()
{
    return QStringLiteral(".WAV");
}

// Each part gets the same channels and rate, which the concat input needs. "-t" takes a length,
// not an end: 60000 to 90000 passes 60000 to "-ss" and 30000 to "-t".
QStringList transcodeArguments(const QString &input, int startMs, int endMs, const QString &output)
{
    return {QStringLiteral("-i"),
            input,
            QStringLiteral("-ac"),
            QStringLiteral("2"),
            QStringLiteral("-ar"),
            QStringLiteral("44100"),
            QStringLiteral("-rf64"),
            QStringLiteral("auto"),
            QStringLiteral("-ss"),
            timetext::text(startMs),
            QStringLiteral("-t"),
            timetext::text(endMs - startMs),
            output};
}

// An empty range counts as 1 ms, so progress is never divided by zero.
int rangeLength(int startMs, int endMs)
{
    return qMax(1, endMs - startMs);
}

// Fractions are cut off, not rounded: 0.999 gives 99.
int percent(float progress)
{
    return qBound(0, int(100.0f * progress), 100);
}

QString indexedName(const QString &fileName, int n)
{
    if (n < 1)
        return fileName;
    // Only the last dot counts: "a.b.mp3" with 2 gives "a.b_2.mp3", and "track" gives "track_2".
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? fileName : fileName.left(dot);
    const QString ext = dot < 0 ? QString() : fileName.mid(dot);
    return stem + QLatin1Char('_') + QString::number(n) + ext;
}

int transcodeCoverValue(int index, int count, int value)
{
    if (count < 1)
        return 0;
    // Row 1 of 4 at 50 percent gives 12.5 + 6.25, cut to 18; the last row at 100 reaches 50.
    return int(float(index) * 50.0f / float(count) + float(value) / (2.0f * float(count)));
}

int joinCoverValue(float progress)
{
    return int(50.0f * progress + 50.0f);
}

// Names go in unquoted, so they must hold no spaces or quotes.
QByteArray concatList(const QStringList &fileNames)
{
    QByteArray out;
    for (const QString &name : fileNames)
        out += "file " + name.toUtf8() + "\r\n";
    return out;
}

QStringList joinArguments(const QString &listPath, const QString &resultPath)
{
    return {QStringLiteral("-f"),
            QStringLiteral("concat"),
            QStringLiteral("-i"),
            listPath,
            QStringLiteral("-ab"),
            QStringLiteral("128k"),
            resultPath};
}

QString resultName(const QTime &time)
{
    return QStringLiteral("合并文件-") + time.toString(QStringLiteral("HH_mm_ss_zzz"));
}

QVector<Piece> equalParts(int durationMs, int count)
{
    QVector<Piece> out;
    if (count < 1)
        return out;
    // 10000 ms in 3 parts gives 0-3333, 3333-6666 and 6666-10000.
    const int part = durationMs / count;
    for (int k = 1; k < count; ++k)
        out.append({(k - 1) * part, k * part, k});
    out.append({(count - 1) * part, durationMs, count});
    return out;
}

QVector<Piece> fixedPieces(int durationMs, int lengthMs)
{
    QVector<Piece> out;
    if (lengthMs <= 0)
        return out;
    int k = 1;
    // 25000 ms in pieces of 10000 gives 0-10000, 10000-20000 and 20000-25000. The 64-bit sum
    // cannot overflow near the top of int.
    for (qint64 s = 0; s < durationMs; s += lengthMs, ++k)
        out.append({int(s), int(qMin<qint64>(s + lengthMs, durationMs)), k});
    return out;
}

} // namespace mergejobs
