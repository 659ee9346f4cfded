#pragma once

#include <QToolButton>

// The tips button: the pointer on it, or a press, shows the tip; it never clicks.
class RecordTipsButton : public QToolButton
{
    Q_OBJECT
public:
    using QToolButton::QToolButton;

signals:
    void signalEnter();
    void signalLeave();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
