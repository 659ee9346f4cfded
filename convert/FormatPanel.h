#pragma once

#include <QString>

#include <functional>

class ConvertItem;
class QObject;
class QStackedWidget;

// The conversion page's settings panel: its radios write the current row's
// settings and the panel shows a row's settings again, both by formatpanel's
// table. Finds its radios and labels by object name in the settings stack.
class FormatPanel
{
public:
    FormatPanel(QStackedWidget *stack, std::function<ConvertItem *()> currentRow);

    // A radio's click: its value into the current row, if any; a bit-rate dot's
    // text onto its page's label, also without a row.
    void click(const QString &radio) const;
    // `row`'s page with the radios of its values checked; an output format the
    // panel has no page for changes nothing.
    void show(const ConvertItem *row) const;
    // The page of `format`, when it has one.
    void showFormat(const QString &format) const;
    // The AMR dots have no slots of their own: their clicks reach click() with
    // `context` as the connections' context.
    void connectAmrDots(QObject *context) const;

private:
    QStackedWidget *stack;
    std::function<ConvertItem *()> currentRow;
};
