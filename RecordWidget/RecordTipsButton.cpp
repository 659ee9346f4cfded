/*
 * Signals enter, press and release alike as signalEnter; keeping presses from QToolButton means no
 * mouse click comes of them.
 */
#include "RecordTipsButton.h"

void RecordTipsButton::mousePressEvent(QMouseEvent *)
{
    emit signalEnter();
}

void RecordTipsButton::mouseReleaseEvent(QMouseEvent *)
{
    emit signalEnter();
}

void RecordTipsButton::enterEvent(QEvent *event)
{
    emit signalEnter();
    QToolButton::enterEvent(event);
}

void RecordTipsButton::leaveEvent(QEvent *event)
{
    emit signalLeave();
    QToolButton::leaveEvent(event);
}
