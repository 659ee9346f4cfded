/*
 * Filters the target's mouse events and turns them into style properties and signals. The agent is
 * a child of its target and dies with it; a target that is not a widget gets no filter and stays
 * inert.
 */
#include "ButtonAgent.h"

#include <QEvent>
#include <QStyle>
#include <QVariant>
#include <QWidget>

ButtonAgent::ButtonAgent(QObject *target)
    : QObject(target), m_target(qobject_cast<QWidget *>(target))
{
    if (!m_target)
        return;
    m_widgets << m_target;
    // The child list is taken once, so widgets added later are not restyled; those deleted later
    // turn null and are skipped by publish.
    for (QObject *child : m_target->children())
        if (child->isWidgetType())
            m_widgets << static_cast<QWidget *>(child);
    m_target->installEventFilter(this);
}

void ButtonAgent::publish(const char *name, const char *value)
{
    for (QWidget *w : qAsConst(m_widgets)) {
        if (!w)
            continue;
        w->setProperty(name, QString::fromLatin1(value));
        // Re-polish so that selectors on the property are evaluated again; each widget's
        // own style, since a child with a style sheet of its own has a style of its own.
        w->style()->unpolish(w);
        w->style()->polish(w);
    }
}

void ButtonAgent::setChecked(bool on)
{
    publish("selected", on ? "true" : "false");
    m_checked = on;
}

bool ButtonAgent::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_target || !m_target->isEnabled())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        publish("mousestate", "hover");
        return true;
    case QEvent::Leave:
        publish("mousestate", m_checked ? "selected" : "normal");
        return true;
    case QEvent::MouseButtonPress:
        publish("mousestate", "pressed");
        return true;
    case QEvent::MouseButtonRelease:
        publish("mousestate", "hover");
        emit clicked(false);
        // The agent never checks itself: the owner calls setChecked. As clicked goes out first, a
        // directly connected receiver that checks the button there suppresses toggled.
        if (!m_checked)
            emit toggled(true);
        return true;
    case QEvent::MouseMove:
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}
