#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The seven values of the speed and volume rows, the page's bulk entries and the
// job's command line; no widgets.
namespace atempo {

const int kChoices = 7;

// Radio 1 .. 7: the factor as it goes into the filter ("0.5", "1.25", "3.00" ...).
QString valueText(int radio, bool volume);
// Radio 1 .. 7: the text beside the dots ("0.50倍" ...).
QString labelText(int radio, bool volume);
// The bulk number of a radio: 0.5, 0.75 .. 2.0 in both modes.
float bulkNumber(int radio);
// The radio a bulk number selects, compared exactly; 0 for any other number.
int radioForNumber(float number);

// The page's bulk combo: label text -> number, in both modes in ascending order.
QMap<QString, float> bulkEntries(bool volume);

// "-i", input, "-filter:a", "atempo=<v>" or "volume=<v>", "-vn", output.
QStringList ffmpegArguments(const QString &input, const QString &value, bool volume,
                            const QString &outputPath);

// folder/base(n).mp3
QString outputCandidate(const QString &folder, const QString &base, int n);

// The first of base(0).mp3, base(1).mp3, ... that no file (a dangling link counts)
// or reservation holds, reserved for the caller and created empty, so no other
// program's file is written over. `claimed` tells whether the file was made here;
// when the folder cannot be written the first free name comes back unclaimed and
// the run that uses it fails on its own.
QString takeOutputPath(const QString &folder, const QString &base, bool *claimed);

// Undoes takeOutputPath after a failed or abandoned run: removes the file when
// it was claimed, then releases the name.
void dropOutputPath(const QString &path, bool claimed);

} // namespace atempo
