#pragma once

#include "ConvertSettings.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The conversion page's settings panel as data: which radio writes which row
// setting, and what the panel shows for a row. No widgets; FormatPanel applies it.
namespace formatpanel {

// Pages of the settings stack.
enum Page
{
    WavPage,
    FlacPage,
    Mp3Page,
    AacPage,
    OggPage,
    AmrPage
};

// The row setting a radio writes.
enum class Field
{
    Codec,
    Channels,
    Mp3Mode,
    Bitrate
};

struct Radio
{
    QString name; // the radio's object name
    int page;
    Field field;
    QString value;
    // Bit-rate dots only: the page's value-text label and the texts a click and a
    // refresh write there.
    QString label;
    QString clickText;
    QString refreshText;
};

// Every radio of the panel, page by page, each page's groups in the order a
// refresh checks them.
const QVector<Radio> &radios();

// The radio named `name`; null for none.
const Radio *findRadio(const QString &name);

// The page of an output format (exact name and case); -1 for none.
int pageFor(const QString &format);

// What the panel shows for a row: its page, the radios that match its values and
// the text of the page's value label. A value without a radio checks nothing
// (the AMR page falls back to 7.40); no label text when no dot matched.
struct View
{
    int page = -1;
    QStringList checked;
    QString label;
    QString text;
};
View viewFor(const ConvertSettings &settings);

} // namespace formatpanel
