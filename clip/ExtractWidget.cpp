#include "ExtractWidget.h"

#include <QDebug>

ExtractWidget::ExtractWidget(QWidget *parent) : QWidget(parent)
{
    connect(this, &ExtractWidget::show_undo, this, [this](int count) { pendingUndo_ = count > 0; });
    connect(this, &ExtractWidget::hide_undo, this, [this] { pendingUndo_ = false; });
}

void ExtractWidget::setPageMode(int mode)
{
    pageMode_ = mode;
    qDebug().noquote() << objectName() << "setPageMode" << mode;
}

void ExtractWidget::setActive(bool on)
{
    active_ = on;
    qDebug().noquote() << objectName() << "setActive" << on;
}

bool ExtractWidget::hasPendingUndo() const
{
    return pendingUndo_;
}

void ExtractWidget::setGuideHighlight(bool on)
{
    qDebug().noquote() << objectName() << "setGuideHighlight" << on;
}

bool ExtractWidget::isWorking() const
{
    return working_;
}

void ExtractWidget::addDrap(QList<QUrl> &urls)
{
    qDebug().noquote() << objectName() << "addDrap" << urls.size();
}

void ExtractWidget::undo_impl()
{
    pendingUndo_ = false;
    qDebug().noquote() << objectName() << "undo_impl";
}

void ExtractWidget::undo_cancel_impl()
{
    pendingUndo_ = false;
    qDebug().noquote() << objectName() << "undo_cancel_impl";
}
