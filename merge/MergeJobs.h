#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVector>

// The merge page's command lines, names and arithmetic, kept apart from the
// widgets so they can be checked without a window.
namespace mergejobs {

// The start and the end as "HH_mm_ss_zzz", joined by "-": the intermediate's
// name before its counter (stem-1.WAV .. stem-999.WAV, NameRule::dashed()).
QString intermediateStem(int startMs, int endMs);
// ".WAV"
QString intermediateExtension();

// One range of `input` into 44.1 kHz stereo PCM at `output` (a WAV file, RF64
// past 4 GB). PCM because an encoded part would bring its encoder's delay and
// padding into every joint; the join encodes once.
QStringList transcodeArguments(const QString &input, int startMs, int endMs, const QString &output);

// The length the transcode's progress is measured against: with "-ss" after
// "-i" ffmpeg's output time starts at 0.
int rangeLength(int startMs, int endMs);

// Progress 0..1 as a whole percentage, clamped to 0..100.
int percent(float progress);

// "song.mp3" with 2 gives "song_2.mp3"; n below 1 leaves the name as it is.
QString indexedName(const QString &fileName, int n);

// The cover's bar while row `index` of `count` transcodes at `value` percent:
// the transcodes fill the first half.
int transcodeCoverValue(int index, int count, int value);
// The cover's bar while the join stands at `progress` (0..1): the second half.
int joinCoverValue(float progress);

// The concat list: one "file <name>\r\n" line per intermediate, in order.
QByteArray concatList(const QStringList &fileNames);
// The join of the list's files, read back to back and encoded once into a
// 128 kb/s MP3. The list holds only bare names of our own, so the concat
// input's safe mode stays on.
QStringList joinArguments(const QString &listPath, const QString &resultPath);
// "合并文件-" + the time of day as "HH_mm_ss_zzz".
QString resultName(const QTime &time);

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
