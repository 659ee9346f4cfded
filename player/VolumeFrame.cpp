/*
 * A popup frame that turns slider moves into a percent label and a volume_change signal. A
 * setValue call that alters the value takes the same path, so the page gets its own change back as
 * a signal.
 */
#include "VolumeFrame.h"

#include "ui_VolumeFrame.h"

#include <QEvent>

VolumeFrame::VolumeFrame(QWidget *parent) : QFrame(parent), ui(new Ui::VolumeFrame)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Popup);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->volumeSlider->setRange(0, 100);
}

VolumeFrame::~VolumeFrame()
{
    delete ui;
}

void VolumeFrame::setValue(int value)
{
    ui->volumeSlider->setValue(value);
}

void VolumeFrame::on_volumeSlider_valueChanged(int value)
{
    ui->volumeLabel->setText(QString::number(value) + QLatin1Char('%'));
    emit volume_change(value);
}

bool VolumeFrame::event(QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate)
        hide();
    return QFrame::event(event);
}
