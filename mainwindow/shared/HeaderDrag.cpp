/*
 * Turns a header's press, move and release events into window moves, keeping the grabbed point
 * under the pointer.
 */
#include "HeaderDrag.h"

#include <QMouseEvent>
#include <QWidget>

bool HeaderDrag::filter(QWidget *window, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            return false;
        // Pointer at (500, 300) and window at (420, 280) store (80, 20); moving the pointer to
        // (510, 300) puts the window at (430, 280).
        m_offset = e->globalPos() - window->pos();
        m_dragging = true;
        e->accept();
        return true;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        // Under OnlyLeftHeld, a second button held with the left one also halts the movement.
        const bool held =
            m_rule == OnlyLeftHeld ? e->buttons() == Qt::LeftButton : e->buttons() != Qt::NoButton;
        if (!m_dragging || !held)
            return false;
        window->move(e->globalPos() - m_offset);
        e->accept();
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        return true;
    default:
        return false;
    }
}
