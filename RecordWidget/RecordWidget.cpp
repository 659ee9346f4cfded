#include "RecordWidget.h"

RecordWidget::RecordWidget(QWidget *parent) : QWidget(parent) {}
