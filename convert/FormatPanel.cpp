/*
 * Moves settings both ways between the radios of the settings stack and the current row. A click
 * finds its radio in formatpanel's table, passes the value to the matching setter of the row and
 * updates the rate label; a refresh copies the row's settings, lets viewFor() pick the page and
 * radios, and applies them by object name.
 */
#include "FormatPanel.h"

#include "ConvertItem.h"
#include "FormatPanelTable.h"

#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>

using formatpanel::Field;

FormatPanel::FormatPanel(QStackedWidget *stack, std::function<ConvertItem *()> currentRow)
    : stack(stack), currentRow(std::move(currentRow))
{}

void FormatPanel::click(const QString &radio) const
{
    const formatpanel::Radio *entry = formatpanel::findRadio(radio);
    if (!entry)
        return;
    if (ConvertItem *row = currentRow()) {
        switch (entry->field) {
        case Field::Codec:
            row->setCodec(entry->value);
            break;
        case Field::Channels:
            row->setChannels(entry->value);
            break;
        case Field::Mp3Mode:
            row->setMp3Mode(entry->value);
            break;
        case Field::Bitrate:
            row->setBitrate(entry->value);
            break;
        }
    }
    // Only bit-rate dots carry a label: "mp3Radio_48" gives the row "64k" and writes "64kbit/s"
    // into labelMp3Text.
    if (!entry->label.isEmpty())
        stack->findChild<QLabel *>(entry->label)->setText(entry->clickText);
}

void FormatPanel::show(const ConvertItem *row) const
{
    if (!row)
        return;
    ConvertSettings settings;
    settings.oformat = row->oformat();
    settings.codec = row->codec();
    settings.channels = row->channels();
    settings.mp3Mode = row->mp3Mode();
    settings.bitrate = row->bitrate();
    const formatpanel::View view = formatpanel::viewFor(settings);
    if (view.page < 0)
        return;
    stack->setCurrentIndex(view.page);
    // setChecked() emits no clicked(), so checking an AMR dot here does not write its value back
    // into the row.
    for (const QString &name : view.checked)
        stack->findChild<QRadioButton *>(name)->setChecked(true);
    if (!view.label.isEmpty())
        stack->findChild<QLabel *>(view.label)->setText(view.text);
}

void FormatPanel::showFormat(const QString &format) const
{
    const int index = formatpanel::pageFor(format);
    if (index >= 0)
        stack->setCurrentIndex(index);
}

void FormatPanel::connectAmrDots(QObject *context) const
{
    for (const formatpanel::Radio &radio : formatpanel::radios()) {
        if (radio.page != formatpanel::AmrPage)
            continue;
        // The lambda keeps a copy of the name and the panel's address, so the panel must live as
        // long as these connections can fire.
        const QString name = radio.name;
        QObject::connect(stack->findChild<QRadioButton *>(name), &QRadioButton::clicked, context,
                         [this, name](bool) { click(name); });
    }
}
