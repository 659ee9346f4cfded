#pragma once

// The FFmpeg libraries are C; every player file includes them through here.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QByteArray>

// FFmpeg's text for an error code.
inline QByteArray avErrorText(int code)
{
    char buf[1024] = {0};
    av_strerror(code, buf, sizeof(buf) - 1);
    return QByteArray(buf);
}
