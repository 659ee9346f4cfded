#pragma once

#include "DecodeThread.h"
#include <mutex>

class ImageDisplay;

// Decodes the pictures and hands them to the view, never ahead of the audio clock.
class VideoThread : public DecodeThread
{
    Q_OBJECT
public:
    VideoThread();
    ~VideoThread() override;

    void run() override;
    void Clear() override;
    // Decodes `packet` during a seek; true once a picture at or after `target` is shown
    // (or the decoder refused the packet).
    virtual bool RepaintPts(AVPacket *packet, qint64 target);
    virtual bool Open(AVCodecContext *context, ImageDisplay *view, int width, int height);
    void SetPause(bool pause);

    // The audio clock as the control thread copied it last.
    std::atomic<qint64> syncMs{0};
    // Set by the control thread at the end of the file: once the queue is empty the
    // decoder gives out the pictures it still holds.
    std::atomic<bool> endOfFile{false};

private:
    void showFrame(AVFrame *frame);

    bool isPause = false;
    ImageDisplay *view = nullptr;
    std::mutex vmux;
};
