/*
 * Turns queued audio packets into sound and publishes the audio clock. The run loop pops a packet,
 * decodes it, resamples each frame into one buffer and writes that to the output piece by piece.
 * It holds amux while a packet's frames are being played, so Open has to wait for it. Clear and
 * the pause calls do without amux and reach the loop through atomics.
 */
#include "AudioThread.h"

#include "AudioPlay.h"
#include "Decode.h"
#include "Resample.h"

#include <cstdio>
#include <vector>

AudioThread::AudioThread() : ap(CAudioPlay::instance()), res(new Resample) {}

AudioThread::~AudioThread()
{
    isExit = true;
    wait();
    delete res;
}

bool AudioThread::Open(AVCodecContext *context, int sampleRate, int channels)
{
    if (!context)
        return false;
    // Runs before amux is taken: a write loop in progress sees the raised `clears`, gives up its
    // frame and lets the lock go.
    Clear();
    // A failed step does not end the sequence, so the decoder still takes over the context when
    // the resampler or output failed.
    bool re = true;
    {
        std::unique_lock<std::mutex> locker(amux);
        clockMs = 0;
        if (!res || !res->Open(context, channels)) {
            printf("XResample open failed!\n");
            re = false;
        }
        if (ap) {
            ap->sampleRate = sampleRate;
            ap->channels = channels == 1 ? 1 : 2;
        }
        if (!ap || !ap->Open()) {
            printf("XAudioPlay open failed!\n");
            re = false;
        }
        if (!decode || !decode->Open(context)) {
            printf("audio XDecode open failed!\n");
            re = false;
        }
    }
    printf("XAudioThread::Open :%d\n", re ? 1 : 0);
    fflush(stdout);
    return re;
}

void AudioThread::Clear()
{
    DecodeThread::Clear();
    std::unique_lock<std::mutex> locker(mux);
    if (ap)
        ap->Clear();
}

void AudioThread::Close()
{
    // Ends the thread first, since run() uses `res` and `ap`. The output is shared by the process,
    // so it is closed but not deleted.
    DecodeThread::Close();
    if (res) {
        res->Close();
        std::unique_lock<std::mutex> locker(amux);
        delete res;
        res = nullptr;
    }
    if (ap) {
        ap->Close();
        std::unique_lock<std::mutex> locker(amux);
        ap = nullptr;
    }
}

void AudioThread::SetPause(bool pause)
{
    isPause = pause;
    if (ap)
        ap->SetPause(pause);
}

void AudioThread::SetVolume(float v)
{
    if (ap)
        ap->SetVolume(v);
}

float AudioThread::GetVolume()
{
    return ap ? ap->GetVolume() : 0;
}

qint64 AudioThread::NoPlayMs()
{
    return ap ? ap->GetNoPlayMs() : 0;
}

void AudioThread::run()
{
    std::vector<unsigned char> pcm(10 * 1024 * 1024);
    while (!isExit) {
        std::unique_lock<std::mutex> locker(amux);
        if (isPause || !ap || !res || !decode) {
            locker.unlock();
            msleep(5);
            continue;
        }
        if (!decode->Send(Pop())) {
            locker.unlock();
            msleep(1);
            continue;
        }
        while (!isExit) {
            AVFrame *frame = decode->Recv();
            if (!frame)
                break;
            // The frame's time less the sound still queued ahead of it: 5000 ms with 40 ms queued
            // gives 4960.
            clockMs = decode->lastPts - ap->GetNoPlayMs();
            const int clearsBefore = clears;
            const int size = res->ResampleFrame(frame, pcm.data());
            // Write the whole frame: whatever the device does not take now goes in as
            // soon as it has room.
            int done = 0;
            while (done < size && !isExit && clears == clearsBefore) {
                // Whole sample frames only.
                int room = isPause ? 0 : ap->GetFree();
                // A stereo frame is 4 bytes, so 1022 free bytes become 1020; a split frame could
                // swap the channels.
                room -= room % (res->outChannels() * 2);
                if (room <= 0) {
                    // The output holds 50 ms: a few ms of waiting keeps it fed.
                    msleep(4);
                    continue;
                }
                int taken = 0;
                ap->Write(reinterpret_cast<const char *>(pcm.data()) + done,
                          qMin(room, size - done), &taken);
                if (taken <= 0)
                    msleep(1);
                done += taken;
            }
        }
    }
}
