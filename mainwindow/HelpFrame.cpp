/*
 * Opens outside pages from a small pop-up and decides when the pop-up goes away. A click on an
 * entry or a loss of activation hides it at once, while the pointer leaving only starts a timer,
 * which its return cancels.
 */
#include "HelpFrame.h"

#include "OutsideLinks.h"
#include "ui_HelpFrame.h"

#include <QTimerEvent>

HelpFrame::HelpFrame(QWidget *parent) : QFrame(parent), ui(new Ui::HelpFrame)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Popup);
    setAttribute(Qt::WA_TranslucentBackground);
}

HelpFrame::~HelpFrame()
{
    delete ui;
}

void HelpFrame::on_helpButton_clicked()
{
    outside::open(outside::Page::Help);
    hide();
}

void HelpFrame::on_contactButton_clicked()
{
    outside::open(outside::Page::Service);
    hide();
}

void HelpFrame::on_feedbackButton_clicked()
{
    outside::open(outside::Page::Feedback);
    hide();
}

bool HelpFrame::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowDeactivate:
        hide();
        return true;
    case QEvent::Leave:
        // A second Leave restarts the wait, so no more than one hide timer runs.
        if (hideTimer != -1)
            killTimer(hideTimer);
        hideTimer = startTimer(200, Qt::CoarseTimer);
        return true;
    case QEvent::Enter:
        if (hideTimer != -1) {
            killTimer(hideTimer);
            hideTimer = -1;
        }
        return true;
    default:
        return QFrame::event(event);
    }
}

void HelpFrame::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != hideTimer)
        return;
    // Qt timers repeat until killed; -1 marks that none is pending.
    killTimer(hideTimer);
    hideTimer = -1;
    hide();
}
