/*
 * Builds a hint bubble whose picture and first words follow from its kind, and reports a click on
 * its button through closeframe without closing itself.
 */
#include "ClueFrame.h"

#include "ui_ClueFrame.h"

ClueFrame::ClueFrame(int kind, const QString &text, QWidget *parent)
    : QFrame(parent), ui(new Ui::ClueFrame), kind_(kind)
{
    // The page's wording varies; the bubble always says its own.
    Q_UNUSED(text);
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    // Kind 0 is the hint for dragging a range; other values get the one for picking the current
    // time.
    const bool range = kind == 0;
    ui->widget->setStyleSheet(
        QStringLiteral("#widget { border-image: url(%1); padding-top: 9px; }")
            .arg(QLatin1String(range ? ":/Res/clip/pic_xfbg02.png" : ":/Res/clip/pic_xfbg.png")));
    ui->label->setText(range ? tr("拖动指针选择片段。") : tr("点击选择当前时间。"));
}

ClueFrame::~ClueFrame()
{
    delete ui;
}

void ClueFrame::setText(const QString &text)
{
    ui->label->setText(text);
}

void ClueFrame::on_pushButton_clicked()
{
    emit closeframe();
}
