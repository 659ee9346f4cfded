/*
 * Turns a radio position or a bulk number into filter values, labels and ffmpeg arguments, all
 * from one constant table. The lookups by radio go through choice(), so a radio outside 1 to 7
 * yields an empty string or 0. No state is kept between calls.
 */
#include "AtempoOptions.h"

#include <QCoreApplication>

namespace atempo {
namespace {

struct Choice
{
    const char *speedValue;
    const char *speedLabel;
    const char *volumeValue;
    const char *volumeLabel;
    // Shared by both modes, so it identifies the table entry and is not the volume factor: the
    // bulk label "3.00倍" carries 2.0, which leads to radio 7 and the volume value "3.00".
    float number;
};

const Choice kTable[kChoices] = {
    {"0.5", "0.50倍", "0.5", "0.50倍", 0.5f},   {"0.75", "0.75倍", "0.75", "0.75倍", 0.75f},
    {"1.00", "1.00倍", "1.00", "1.00倍", 1.0f}, {"1.25", "1.25倍", "1.50", "1.50倍", 1.25f},
    {"1.50", "1.50倍", "2.00", "2.00倍", 1.5f}, {"1.75", "1.75倍", "2.50", "2.50倍", 1.75f},
    {"2.00", "2.00倍", "3.00", "3.00倍", 2.0f},
};

const Choice *choice(int radio)
{
    return radio >= 1 && radio <= kChoices ? &kTable[radio - 1] : nullptr;
}

} // namespace

QString valueText(int radio, bool volume)
{
    const Choice *c = choice(radio);
    return c ? QString::fromLatin1(volume ? c->volumeValue : c->speedValue) : QString();
}

QString labelText(int radio, bool volume)
{
    const Choice *c = choice(radio);
    return c ? QCoreApplication::translate("AtempoItem", volume ? c->volumeLabel : c->speedLabel)
             : QString();
}

float bulkNumber(int radio)
{
    const Choice *c = choice(radio);
    return c ? c->number : 0.0f;
}

int radioForNumber(float number)
{
    // Exact comparison works because each number is a multiple of 0.25, which a float holds
    // without rounding.
    for (int i = 0; i < kChoices; ++i)
        if (kTable[i].number == number)
            return i + 1;
    return 0;
}

QMap<QString, float> bulkEntries(bool volume)
{
    // QMap sorts by label, and the fixed two decimals make text order match numeric order.
    QMap<QString, float> out;
    for (int radio = 1; radio <= kChoices; ++radio)
        out.insert(QString::fromUtf8(volume ? kTable[radio - 1].volumeLabel
                                            : kTable[radio - 1].speedLabel),
                   kTable[radio - 1].number);
    return out;
}

QStringList ffmpegArguments(const QString &input, const QString &value, bool volume,
                            const QString &outputPath)
{
    return {QStringLiteral("-i"),
            input,
            QStringLiteral("-filter:a"),
            (volume ? QStringLiteral("volume=") : QStringLiteral("atempo=")) + value,
            QStringLiteral("-vn"),
            outputPath};
}

} // namespace atempo
