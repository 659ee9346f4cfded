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

} // namespace atempo
