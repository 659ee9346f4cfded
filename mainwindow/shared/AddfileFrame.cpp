/*
 * Shows the last part of a notice in a frame that is resized around it with each new text.
 */
#include "AddfileFrame.h"

#include "NoticeText.h"
#include "ui_AddfileFrame.h"

#include <QFontMetrics>

AddfileFrame::AddfileFrame(const QString &text, QWidget *parent)
    : QFrame(parent), ui(new Ui::AddfileFrame)
{
    ui->setupUi(this);
    setText(text);
}

AddfileFrame::~AddfileFrame()
{
    delete ui;
}

void AddfileFrame::setText(const QString &text)
{
    const QString part = noticeLastPart(text);
    ui->label->ensurePolished(); // the style sheet sets the label's font size
    const QFontMetrics fm(ui->label->font());
    const QString shown = fm.elidedText(part, Qt::ElideRight, 300);
    // Text 120 px wide gives a label and frame of 160 px; longer text is elided, so neither
    // exceeds 340.
    const int w = qMin(fm.horizontalAdvance(shown), 300);
    ui->label->resize(w + 40, 40);
    ui->label->setText(shown);
    layout()->activate();
    resize(w + 40, 40);
}
