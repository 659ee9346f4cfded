#include "MergeWidget.h"

#include <QDebug>

MergeWidget::MergeWidget(QWidget *parent) : QWidget(parent) {}

bool MergeWidget::isWorking() const
{
    return working_;
}

void MergeWidget::abortAll()
{
    working_ = false;
    qDebug().noquote() << objectName() << "abortAll";
}

void MergeWidget::addDrap(QList<QUrl> &urls)
{
    qDebug().noquote() << objectName() << "addDrap" << urls.size();
}
