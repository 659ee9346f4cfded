#pragma once

#include <QImage>
#include <QWidget>
#include <mutex>

struct AVFrame;
struct SwsContext;

// The picture view of the in-process player: the last picture, stretched over the view.
// Decoded pictures are kept as they come and converted once, straight to the view's size,
// when they are painted: no picture is converted at its full size or copied whole, and the
// view paints with the window like any widget (a GL view costs a second, composing pass).
class ImageDisplay : public QWidget
{
    Q_OBJECT
public:
    explicit ImageDisplay(QWidget *parent = nullptr);
    ~ImageDisplay() override;

    // Callable from any thread: keeps a copy and schedules a repaint.
    void Repaint(const QImage &image);
    // Callable from any thread: takes `frame` (a decoded picture in system memory) and
    // schedules a repaint.
    void RepaintFrame(AVFrame *frame);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::mutex m_mux;
    // What arrived last, under m_mux: either a picture or an image.
    AVFrame *m_frame = nullptr;
    QImage m_img;
    bool m_changed = false;

    // GUI thread only: the last picture at the view's size.
    SwsContext *m_sws = nullptr;
    QImage m_scaled;
};
