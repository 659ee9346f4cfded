#pragma once

#include <QPoint>

class QEvent;
class QWidget;

// Moves a frameless window while its header is dragged: a left press stores the
// pointer's offset from the window's corner, moves with a button held move the window,
// any release ends the drag. The dialogs feed their header's events through filter().
class HeaderDrag
{
public:
    enum MoveRule
    {
        AnyButtonHeld, // frameless dialogs
        OnlyLeftHeld,  // the main window's header
    };

    explicit HeaderDrag(MoveRule rule = AnyButtonHeld) : m_rule(rule) {}

    // Handles a press, move or release of the header for `window`. Returns true when
    // the event was consumed; everything else is left to the caller's base class.
    bool filter(QWidget *window, QEvent *event);

    bool dragging() const { return m_dragging; }
    QPoint offset() const { return m_offset; }

private:
    MoveRule m_rule;
    bool m_dragging = false;
    QPoint m_offset;
};
