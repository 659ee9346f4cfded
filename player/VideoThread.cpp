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
    freePicture();
    sws_freeContext(vctx);
}

void VideoThread::freePicture()
{
    av_frame_free(&picture);
    av_freep(&pictureBuffer);
    pictureWidth = pictureHeight = 0;
}

bool VideoThread::allocPicture(int width, int height)
{
    freePicture();
    if (width <= 0 || height <= 0)
        return false;
    const int size = av_image_get_buffer_size(AV_PIX_FMT_BGRA, width, height, 1);
    if (size <= 0)
        return false;
    picture = av_frame_alloc();
    pictureBuffer = static_cast<uint8_t *>(av_malloc(size));
    if (!picture || !pictureBuffer) {
        freePicture();
        return false;
    }
    av_image_fill_arrays(picture->data, picture->linesize, pictureBuffer, AV_PIX_FMT_BGRA, width,
                         height, 1);
    pictureWidth = width;
    pictureHeight = height;
    return true;
}

bool VideoThread::Open(AVCodecContext *context, ImageDisplay *view, int width, int height)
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
    {
        std::unique_lock<std::mutex> locker(vmux);
        allocPicture(width, height);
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

// Called with the video lock held; frees `frame`.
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
    // A stream may change its picture size or format midway: the conversion follows the
    // picture and the buffer its size, so a conversion never writes past the buffer.
    vctx = sws_getCachedContext(vctx, w, h, format, w, h, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                nullptr, nullptr);
    if (!vctx || ((w != pictureWidth || h != pictureHeight) && !allocPicture(w, h))) {
        av_frame_free(&frame);
        return;
    }
    sws_scale(vctx, frame->data, frame->linesize, 0, h, picture->data, picture->linesize);
    const QImage image(pictureBuffer, w, h, picture->linesize[0], QImage::Format_RGB32);
    view->Repaint(image);
    qDebug() << "====软解码转码完成";
    av_frame_free(&frame);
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
            locker.unlock();
            msleep(1);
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
