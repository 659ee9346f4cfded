#pragma once

#include <QString>

// Lengths and positions as the program writes them: for ffmpeg, in the rows, in
// file names. Hours never wrap at 24, so a long source is never cut at a wrapped
// time and a long file never shows a wrapped length. A negative value counts as 0.
namespace timetext {

enum class Style
{
    Clock,       // "25:01:05.250": ffmpeg's position form, and most rows
    ColonMillis, // "25:01:05:250": the conversion and cut rows
    FileStamp,   // "25_01_05_250": in file names
};

QString text(qint64 ms, Style style = Style::Clock);

} // namespace timetext
