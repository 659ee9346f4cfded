#pragma once

#include "FFmpeg.h"
#include <mutex>

// Turns decoded audio into interleaved 16-bit samples at the source's rate.
class Resample final
{
public:
    Resample() = default;
    Resample(const Resample &) = delete;
    Resample &operator=(const Resample &) = delete;
    ~Resample();

    // Output is mono for a mono source and stereo otherwise.
    virtual bool Open(AVCodecContext *context, int channels);
    virtual void Close();
    // Converts and frees `frame`; the byte count written to `out`, or the converted
    // sample count when nothing came out.
    virtual int ResampleFrame(AVFrame *frame, unsigned char *out);

    int outChannels() const { return outputChannels; }

private:
    AVSampleFormat outFormat = AV_SAMPLE_FMT_S16;
    int outputChannels = 2;
    std::mutex mux;
    SwrContext *actx = nullptr;
};
