#include "AtempoWidget.h"

#include <QDebug>

AtempoWidget::AtempoWidget(QWidget *parent) : QWidget(parent) {}

void AtempoWidget::setMode(int mode)
{
    mode_ = mode;
    qDebug().noquote() << objectName() << "setMode" << mode;
}

void AtempoWidget::addDrap(QList<QUrl> &urls)
{
    qDebug().noquote() << objectName() << "addDrap" << urls.size();
}
