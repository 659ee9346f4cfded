#include "AddBGMWidget.h"

#include <QDebug>

AddBGMWidget::AddBGMWidget(QWidget *parent) : QWidget(parent) {}

void AddBGMWidget::addDrap(QList<QUrl> &urls)
{
    qDebug().noquote() << objectName() << "addDrap" << urls.size();
}
