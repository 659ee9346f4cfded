#include "NewConvertWidget.h"

#include <QDebug>

NewConvertWidget::NewConvertWidget(QWidget *parent) : QWidget(parent) {}

void NewConvertWidget::setActive(bool on)
{
    active_ = on;
    qDebug().noquote() << objectName() << "setActive" << on;
}

bool NewConvertWidget::isWorking() const
{
    return working_;
}

void NewConvertWidget::addDrap(QList<QUrl> &urls)
{
    qDebug().noquote() << objectName() << "addDrap" << urls.size();
}
