/*
 * Turns an input's length, its names and the page's settings into a list of pieces, touching no
 * widget or file. plan() picks the split by tab and asks rangeName() or pieceName() for each name.
 * Both pass the edited text through usableName() first, so an unusable edit falls back to the
 * source's name. Nothing is kept between calls.
 */
#include "OutputPlan.h"

#include "OutputNames.h"

#include <QFileInfo>

namespace outputplan {

QString usableName(const QString &edited)
{
    if (edited == QLatin1String(".") || edited == QLatin1String("..") ||
        !outputnames::acceptableOutputName(edited))
        return QString();
    return edited;
}

QString rangeName(const QString &sourceFileName, const QString &edited)
{
    const QString name = usableName(edited);
    if (name.isEmpty())
        return outputnames::outputNameFor(sourceFileName) + QStringLiteral(".MP3");
    if (QFileInfo(name).suffix().toUpper() == QLatin1String("MP3"))
        return name;
    return name + QStringLiteral(".MP3");
}

QString pieceName(const QString &sourceFileName, const QString &edited, int number)
{
    const QString name = usableName(edited);
    const QString base = outputnames::outputNameFor(name.isEmpty() ? sourceFileName : name);
    return base + QLatin1Char('-') + QString::number(number) + QStringLiteral(".MP3");
}

QList<Piece> plan(int tab, const QString &sourceFileName, const QString &edited, int durationMs,
                  int lowerMs, int upperMs, int parts, int pieceMs)
{
    QList<Piece> out;
    if (tab == 0) {
        out.append({rangeName(sourceFileName, edited), lowerMs, upperMs});
        return out;
    }
    if (tab == 1) {
        if (parts <= 0)
            return out;
        // The division drops its rest, so the last part is stretched to durationMs: 1000 ms in 3
        // parts gives 0..333, 333..666 and 666..1000.
        const int part = durationMs / parts;
        for (int i = 1; i <= parts; ++i)
            out.append({pieceName(sourceFileName, edited, i), (i - 1) * part,
                        i == parts ? durationMs : i * part});
        return out;
    }
    if (pieceMs <= 0)
        return out;
    // A remainder shorter than one MP3 frame (26 ms at 44.1 kHz) would make a file
    // without a frame: it joins the piece before it.
    constexpr int kShortestPieceMs = 30;
    const int remainder = durationMs % pieceMs;
    // With 5000 ms pieces, 10010 ms gives 2 pieces, the second 5000..10010, and 10040 ms gives 3.
    // A source shorter than one piece still gets its one piece, however short; a length of 0 gets
    // none.
    const int count =
        durationMs / pieceMs +
        (remainder && (remainder >= kShortestPieceMs || durationMs < pieceMs) ? 1 : 0);
    for (int i = 1; i <= count; ++i)
        out.append({pieceName(sourceFileName, edited, i), (i - 1) * pieceMs,
                    i == count ? durationMs : i * pieceMs});
    return out;
}

} // namespace outputplan
