#include "NoiseSuppressionWidget.h"

#include <QDebug>

NoiseSuppression::NoiseSuppression(QWidget *parent) : QWidget(parent) {}

void NoiseSuppression::addDrap(QList<QUrl> &urls)
{
    qDebug().noquote() << objectName() << "addDrap" << urls.size();
}
