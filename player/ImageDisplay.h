#pragma once

#include <QImage>
#include <QOpenGLWidget>
#include <mutex>

// The picture view of the in-process player: the last picture, stretched over the view.
class ImageDisplay : public QOpenGLWidget
{
    Q_OBJECT
public:
    explicit ImageDisplay(QWidget *parent = nullptr);

    // Callable from any thread: keeps a copy and schedules a repaint.
    void Repaint(const QImage &image);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_img;
    std::mutex m_mux;
};
