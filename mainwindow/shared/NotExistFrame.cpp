#include "NotExistFrame.h"

#include "NoticeText.h"
#include "ui_NotExistFrame.h"

#include <QFontMetrics>

NotExistFrame::NotExistFrame(const QString &text, QWidget *parent)
    : QFrame(parent), ui(new Ui::NotExistFrame)
{
    ui->setupUi(this);
    setText(text);
}

NotExistFrame::~NotExistFrame()
{
    delete ui;
}

void NotExistFrame::setText(const QString &text)
{
    const QString part = noticeLastPart(text);
    // Measured with the label's own font as the style sheet leaves it: the font that
    // stands in for the designed one differs from machine to machine.
    ui->label->ensurePolished();
    const QFontMetrics fm(ui->label->font());
    int w = fm.horizontalAdvance(part);
    QString shown = part;
    if (w >= 300) {
        shown = fm.elidedText(part, Qt::ElideMiddle, 285);
        w = 285;
    }
    ui->label->resize(w, 40);
    ui->label->setText(shown);
    layout()->activate();
    resize(w + 40, 40);
}
