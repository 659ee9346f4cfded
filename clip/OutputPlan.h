#pragma once

#include <QList>
#include <QString>

// What the output button of the cut and extraction pages turns the current input
// into: one range, N equal parts or pieces of a length, each with its name.
namespace outputplan {

struct Piece
{
    QString name;
    int startMs;
    int endMs;
    bool operator==(const Piece &o) const
    {
        return name == o.name && startMs == o.startMs && endMs == o.endMs;
    }
};

// The name edit's text as the plans use it: empty when it is not a usable file
// name ("." and ".." included), so the default name is taken.
QString usableName(const QString &edited);

// Tab 0: the edit's text, with ".MP3" added unless it already ends so (any case);
// the source's name up to its last "." and ".MP3" when the edit gives none.
QString rangeName(const QString &sourceFileName, const QString &edited);

// Tabs 1 and 2: the edit's text or the source's name, before its last ".", then
// "-" and the piece's number from 1, then ".MP3".
QString pieceName(const QString &sourceFileName, const QString &edited, int number);

// The rows of `tab` (0 range lower..upper, 1 `parts` equal parts, 2 pieces of
// `pieceMs`) of a source of `durationMs`; the last part or piece ends at the end.
QList<Piece> plan(int tab, const QString &sourceFileName, const QString &edited, int durationMs,
                  int lowerMs, int upperMs, int parts, int pieceMs);

} // namespace outputplan
