#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The merge page's command lines, names and arithmetic, kept apart from the
// widgets so they can be checked without a window.
namespace mergejobs {

// A length or position in ms as "HH:mm:ss.zzz" (ffmpeg's time form).
QString timeText(int ms);
// The same as "HH_mm_ss_zzz", for file names.
QString stampText(int ms);

// folder + "/" + start stamp + "-" + end stamp: the intermediate's name before
// its counter.
QString intermediateBase(const QString &folder, int startMs, int endMs);

// The first of base-1.MP3 .. base-999.MP3 that is free (a dangling link counts
// as taken); empty when all are taken.
QString freeIntermediatePath(const QString &base);

// One range of `input` into a 44.1 kHz stereo 128 kb/s MP3 at `output`.
QStringList transcodeArguments(const QString &input, int startMs, int endMs, const QString &output);

// The length the transcode's progress is measured against: with "-ss" after
// "-i" ffmpeg's output time starts at 0.
int rangeLength(int startMs, int endMs);

// Progress 0..1 as a whole percentage, clamped to 0..100.
int percent(float progress);

// "song.mp3" with 2 gives "song_2.mp3"; n below 1 leaves the name as it is.
QString indexedName(const QString &fileName, int n);

// One piece the edit dialog turns into a new row: [start, end) and its index.
struct Piece
{
    int start;
    int end;
    int index;
    bool operator==(const Piece &o) const
    {
        return start == o.start && end == o.end && index == o.index;
    }
};

// `count` equal parts of `durationMs`; the last takes the remainder.
QVector<Piece> equalParts(int durationMs, int count);
// Pieces of `lengthMs` from the start; the last ends at the duration. None for
// a length of 0 or less, which would never reach the end.
QVector<Piece> fixedPieces(int durationMs, int lengthMs);

} // namespace mergejobs
