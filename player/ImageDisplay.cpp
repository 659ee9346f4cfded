/*
 * Holds the latest picture behind a mutex and draws it when the GUI thread next paints. Repaint
 * and RepaintFrame each replace what the other left, set the changed flag and queue an update.
 * paintEvent scales a decoded frame only when the picture or the view's size has changed, and
 * otherwise draws the stored result again.
 */
#include "ImageDisplay.h"

#include "FFmpeg.h"

#include <QPainter>
#include <QtDebug>

ImageDisplay::ImageDisplay(QWidget *parent) : QWidget(parent)
{
    // Every paint covers the whole view.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ImageDisplay::~ImageDisplay()
{
    av_frame_free(&m_frame);
    sws_freeContext(m_sws);
}

void ImageDisplay::Repaint(const QImage &image)
{
    {
        std::unique_lock<std::mutex> locker(m_mux);
        // A QImage may wrap a buffer owned by the caller, so a deep copy lets the caller reuse it.
        m_img = image.copy();
        av_frame_free(&m_frame);
        m_changed = true;
    }
    // update() belongs to the GUI thread, so the call is queued there.
    QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection);
}

void ImageDisplay::RepaintFrame(AVFrame *frame)
{
    if (!frame)
        return;
    // The frame belongs to this view from the call on, so a rejected one is freed here too.
    if (frame->width <= 0 || frame->height <= 0 || frame->format == AV_PIX_FMT_NONE) {
        av_frame_free(&frame);
        return;
    }
    {
        std::unique_lock<std::mutex> locker(m_mux);
        // Kept until the next picture, so that a resized view can draw it again.
        av_frame_free(&m_frame);
        m_frame = frame;
        m_img = QImage();
        m_changed = true;
    }
    QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection);
}

void ImageDisplay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Device pixels: a 400x300 view at a ratio of 1.5 gives a 600x450 picture.
    const QSize size = this->size() * devicePixelRatioF();
    std::unique_lock<std::mutex> locker(m_mux);
    if (!m_frame && m_img.isNull()) {
        qDebug() << "m_img is no data!";
        painter.fillRect(rect(), Qt::black);
        return;
    }
    if (!m_frame) {
        painter.drawImage(rect(), m_img);
        return;
    }
    if (size.isEmpty())
        return;
    if (m_changed || m_scaled.size() != size) {
        m_changed = false;
        if (m_scaled.size() != size)
            m_scaled = QImage(size, QImage::Format_RGB32);
        // A stream may change its picture size or format midway: the conversion follows
        // each picture.
        m_sws = sws_getCachedContext(m_sws, m_frame->width, m_frame->height,
                                     AVPixelFormat(m_frame->format), size.width(), size.height(),
                                     AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        uint8_t *dst[4] = {m_scaled.bits(), nullptr, nullptr, nullptr};
        int dstStride[4] = {int(m_scaled.bytesPerLine()), 0, 0, 0};
        if (!m_sws || sws_scale(m_sws, m_frame->data, m_frame->linesize, 0, m_frame->height, dst,
                                dstStride) <= 0)
            m_scaled.fill(Qt::black);
        // With the ratio set, those 600x450 pixels cover 400x300 units again when drawn at 0,0.
        m_scaled.setDevicePixelRatio(devicePixelRatioF());
    }
    painter.drawImage(0, 0, m_scaled);
}
