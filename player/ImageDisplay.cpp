#include "ImageDisplay.h"

#include <QPainter>
#include <QtDebug>

ImageDisplay::ImageDisplay(QWidget *parent) : QOpenGLWidget(parent) {}

void ImageDisplay::Repaint(const QImage &image)
{
    {
        std::unique_lock<std::mutex> locker(m_mux);
        m_img = image.copy();
    }
    QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection);
}

void ImageDisplay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    std::unique_lock<std::mutex> locker(m_mux);
    if (m_img.isNull()) {
        qDebug() << "m_img is no data!";
        return;
    }
    painter.drawImage(QRect(0, 0, width(), height()), m_img);
}
