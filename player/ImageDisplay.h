#pragma once

#include <QImage>
#include <QWidget>

struct AVFrame;
class PictureWindow;

// The picture view of the in-process player: the last picture, stretched over the view.
// Decoded pictures arrive as their YUV planes and the GPU turns them into colours; they
// are drawn straight into a window of their own, so that no picture is converted or
// copied whole on the CPU and no second pass composes it into the page.
class ImageDisplay : public QWidget
{
    Q_OBJECT
public:
    explicit ImageDisplay(QWidget *parent = nullptr);
    ~ImageDisplay() override;

    // Callable from any thread: keeps a copy and schedules a repaint.
    void Repaint(const QImage &image);
    // Callable from any thread: takes `frame` (a format canShow accepts; others are freed
    // unshown) and schedules a repaint.
    void RepaintFrame(AVFrame *frame);
    // Whether RepaintFrame takes pictures of this pixel format as they are: 8-bit planar YUV.
    static bool canShow(int pixelFormat);

private:
    PictureWindow *m_window = nullptr;
};
