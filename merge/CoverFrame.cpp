/*
 * Shows a progress page and then a result page, with a timer turning the spinner. Page 0 of both
 * stacks belongs to the running state and page 1 to the result; showDone and reset switch the two
 * together. The buttons only pass their clicks on as signals, so hiding the frame is left to its
 * user.
 */
#include "CoverFrame.h"

#include "ui_CoverFrame.h"

#include <QTimerEvent>

CoverFrame::CoverFrame(QWidget *parent) : QFrame(parent), ui(new Ui::CoverFrame)
{
    ui->setupUi(this);
    ui->upstackedWidget->setCurrentIndex(0);
    ui->lowstackedWidget->setCurrentIndex(0);
    ui->progressBar->setTextVisible(true);
    // Twenty pictures a turn, one turn every 2 s, also while hidden.
    spinnerTimer = startTimer(100, Qt::CoarseTimer);
    counter = 0;
}

CoverFrame::~CoverFrame()
{
    delete ui;
}

void CoverFrame::setProgress(int value)
{
    if (value < 0 || value > 100)
        return;
    ui->progressBar->setValue(value);
}

void CoverFrame::reset()
{
    ui->progressBar->setValue(0);
    ui->progressBar->setTextVisible(true);
    ui->upstackedWidget->setCurrentIndex(0);
    ui->lowstackedWidget->setCurrentIndex(0);
}

void CoverFrame::showDone(const QString &text)
{
    ui->nameLabel->setText(text);
    ui->progressBar->setValue(100);
    ui->progressBar->setTextVisible(false);
    ui->upstackedWidget->setCurrentIndex(1);
    ui->lowstackedWidget->setCurrentIndex(1);
}

void CoverFrame::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != spinnerTimer) {
        QFrame::timerEvent(event);
        return;
    }
    // Wraps before drawing, so the picture numbers run 0 to 19: after 19 the counter is 20 and the
    // next tick draws 0 again.
    if (counter >= 20)
        counter = 0;
    ui->gifLabel->setPixmap(QPixmap(QStringLiteral(":/Res/merge/ico_zhuan_%1.png").arg(counter)));
    shownFrame = counter;
    ++counter;
}

void CoverFrame::on_cancelButton_clicked()
{
    emit cancel();
}

void CoverFrame::on_okButton_clicked()
{
    emit ok();
}

void CoverFrame::on_openButton_clicked()
{
    emit open();
}
