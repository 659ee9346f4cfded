#include "ClippingWidget.h"

#include <QDebug>

ClippingWidget::ClippingWidget(QWidget *parent) : QWidget(parent)
{
    connect(this, &ClippingWidget::show_undo, this,
            [this](int count) { pendingUndo_ = count > 0; });
    connect(this, &ClippingWidget::hide_undo, this, [this] { pendingUndo_ = false; });
}

void ClippingWidget::setPageMode(int mode)
{
    pageMode_ = mode;
    qDebug().noquote() << objectName() << "setPageMode" << mode;
}

void ClippingWidget::setActive(bool on)
{
    active_ = on;
    qDebug().noquote() << objectName() << "setActive" << on;
}

bool ClippingWidget::hasPendingUndo() const
{
    return pendingUndo_;
}

void ClippingWidget::setGuideHighlight(bool on)
{
    qDebug().noquote() << objectName() << "setGuideHighlight" << on;
}

bool ClippingWidget::isWorking() const
{
    return working_;
}

void ClippingWidget::addDrap(QList<QUrl> &urls)
{
    qDebug().noquote() << objectName() << "addDrap" << urls.size();
}

void ClippingWidget::undo_impl()
{
    pendingUndo_ = false;
    qDebug().noquote() << objectName() << "undo_impl";
}

void ClippingWidget::undo_cancel_impl()
{
    pendingUndo_ = false;
    qDebug().noquote() << objectName() << "undo_cancel_impl";
}
