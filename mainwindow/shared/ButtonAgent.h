#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Makes any widget act as a button without subclassing it: publishes the mouse state
// as the dynamic properties "mousestate" and "selected" on the widget and its direct
// child widgets (for style-sheet selectors) and emits click signals.
class ButtonAgent : public QObject
{
    Q_OBJECT
public:
    explicit ButtonAgent(QObject *target);

signals:
    void clicked(bool checked = false);
    void toggled(bool on);

public slots:
    void setChecked(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void publish(const char *name, const char *value);

    QWidget *m_target;
    QList<QPointer<QWidget>> m_widgets;
    bool m_checked = false;
};
