#include "VideoThread.h"

#include "Decode.h"
#include "ImageDisplay.h"

#include <QtDebug>
#include <cstdio>

VideoThread::VideoThread() = default;

VideoThread::~VideoThread()
{
    isExit = true;
    wait();
}

bool VideoThread::Open(AVCodecContext *context, ImageDisplay *view, int, int)
{
    if (!context)
        return false;
    Clear();
    bool re = true;
    {
        std::unique_lock<std::mutex> locker(vmux);
        syncMs = 0;
        this->view = view;
    }
    if (!decode || !decode->Open(context)) {
        printf("video XDecode open failed!\n");
        re = false;
    }
    printf("XAudioThread::Open :%d\n", re ? 1 : 0);
    fflush(stdout);
    return re;
}

void VideoThread::SetPause(bool pause)
{
    std::unique_lock<std::mutex> locker(vmux);
    isPause = pause;
}

bool VideoThread::RepaintPts(AVPacket *packet, qint64 target)
{
    std::unique_lock<std::mutex> locker(vmux);
    if (!decode || !decode->Send(packet))
        return true;
    AVFrame *frame = decode->Recv();
    if (!frame)
        return false;
    // The frame's own time: the paused run() may clear lastPts meanwhile.
    if (frame->best_effort_timestamp == AV_NOPTS_VALUE || frame->best_effort_timestamp < target) {
        av_frame_free(&frame);
        return false;
    }
    if (view)
        showFrame(frame);
    else
        av_frame_free(&frame);
    return true;
}

// Called with the video lock held; takes `frame`.
void VideoThread::showFrame(AVFrame *frame)
{
    // VideoToolbox surfaces exist only on macOS; here every frame comes from the software
    // decoder and is in system memory already.
    qDebug() << "frame img";
    const int w = frame->width;
    const int h = frame->height;
    const auto format = AVPixelFormat(frame->format);
    if (w <= 0 || h <= 0 || format == AV_PIX_FMT_NONE) {
        av_frame_free(&frame);
        return;
    }
    // The view converts the picture when it paints, at its own size.
    view->RepaintFrame(frame);
    qDebug() << "====软解码转码完成";
}

void VideoThread::Clear()
{
    endOfFile = false;
    DecodeThread::Clear();
}

void VideoThread::run()
{
    bool drained = false;
    int clearsSeen = clears;
    while (!isExit) {
        std::unique_lock<std::mutex> locker(vmux);
        if (isPause) {
            locker.unlock();
            msleep(5);
            if (decode)
                decode->lastPts = 0;
            continue;
        }
        if (!decode || syncMs < decode->lastPts) {
            // Sleep towards the picture's time rather than waking every millisecond.
            const qint64 ahead = decode ? decode->lastPts - syncMs : 1;
            locker.unlock();
            msleep(ulong(qBound<qint64>(1, ahead, 8)));
            continue;
        }
        if (clears != clearsSeen) {
            clearsSeen = clears;
            drained = false;
        }
        if (drained) {
            // The pictures held back by the decoder's threads, one per pass so that each
            // waits for its time.
            AVFrame *frame = decode->Recv();
            if (frame && view) {
                showFrame(frame);
            } else {
                av_frame_free(&frame);
                locker.unlock();
                msleep(1);
            }
            continue;
        }
        AVPacket *packet = Pop();
        if (!packet && endOfFile) {
            drained = decode->Drain();
            continue;
        }
        if (!decode->Send(packet)) {
            locker.unlock();
            msleep(1);
            continue;
        }
        while (!isExit) {
            AVFrame *frame = decode->Recv();
            if (!frame)
                break;
            if (view)
                showFrame(frame);
            else
                av_frame_free(&frame);
        }
    }
}
