#include "DemuxThread.h"

#include "AudioThread.h"
#include "Demux.h"
#include "VideoThread.h"

#include <QElapsedTimer>
#include <QtDebug>
#include <cstdio>
#include <limits>
#include <list>

bool probeAudioVideoStreams(const char *path)
{
    if (!path || !*path)
        return false;
    AVFormatContext *ic = nullptr;
    AVDictionary *opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    const int re = avformat_open_input(&ic, path, nullptr, &opts);
    av_dict_free(&opts);
    if (re != 0)
        return false;
    // Some containers (FLV, MPEG program streams) announce their streams only in the
    // packets; without this they would look empty.
    avformat_find_stream_info(ic, nullptr);
    const bool both = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) >= 0 &&
                      av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    avformat_close_input(&ic);
    return both;
}

DemuxThread::DemuxThread(QObject *parent) : QThread(parent) {}

DemuxThread::~DemuxThread()
{
    // A player deleted without Close() must not leave its decoding threads running.
    Close();
    delete demux;
    demux = nullptr;
}

// Called with `mux` held.
void DemuxThread::ensureParts()
{
    if (!demux)
        demux = new Demux;
    if (!vt)
        vt = new VideoThread;
    if (!at)
        at = new AudioThread;
}

void DemuxThread::Start()
{
    std::unique_lock<std::mutex> locker(mux);
    ensureParts();
    QThread::start(QThread::InheritPriority);
    vt->start(QThread::InheritPriority);
    at->start(QThread::InheritPriority);
}

bool DemuxThread::Open(const char *url, ImageDisplay *view)
{
    if (!url || !*url)
        return false;
    std::unique_lock<std::mutex> locker(mux);
    ensureParts();
    if (!demux->Open(url)) {
        locker.unlock();
        Close();
        printf("demux->Open(url) failed!\n");
        fflush(stdout);
        return false;
    }
    if (!vt->Open(demux->VideoContext(), view, demux->width, demux->height)) {
        printf("vt->Open failed!\n");
        fflush(stdout);
        locker.unlock();
        Close();
        return false;
    }
    if (!at->Open(demux->AudioContext(), demux->sampleRate, demux->channels)) {
        printf("at->Open failed!\n");
        fflush(stdout);
        locker.unlock();
        Close();
        return false;
    }
    lengthMs = qint64(demux->lengthMs);
    locker.unlock();
    printf("XDemuxThread::Open %d\n", 1);
    fflush(stdout);
    return true;
}

void DemuxThread::SetPause(bool pause)
{
    std::unique_lock<std::mutex> locker(mux);
    if (seeking) {
        // The seek holds its own pause; the wish is applied when it ends.
        pauseAfterSeek = pause;
        return;
    }
    if (pause == isPause)
        return;
    isPause = pause;
    if (at)
        at->SetPause(pause);
    if (vt)
        vt->SetPause(pause);
}

void DemuxThread::SetVolume(float v)
{
    if (at)
        at->SetVolume(v);
}

float DemuxThread::GetVolume()
{
    return at ? at->GetVolume() : 0;
}

void DemuxThread::Clear()
{
    ++seeks;
    if (demux)
        demux->Clear();
    if (vt)
        vt->Clear();
    if (at)
        at->Clear();
}

void DemuxThread::Seek(double pos)
{
    std::unique_lock<std::mutex> seekLocker(seekMux);
    ++seeks;
    seekTo(pos, false);
}

// Pauses or resumes both decoding threads; `output` passes it on to the sound output.
// The rewind at the end runs on this thread and leaves the output alone: it has played
// out by then, and the output belongs to the thread that opened it.
void DemuxThread::holdDecoding(bool pause, bool output)
{
    if (at) {
        if (output)
            at->SetPause(pause);
        else
            at->isPause = pause;
    }
    if (vt)
        vt->SetPause(pause);
}

// Called with seekMux held. A rewind at the end of the file keeps the pause state the
// page set; a seek the page asks for always ends playing.
void DemuxThread::seekTo(double pos, bool rewind)
{
    if (!(pos > 0))
        pos = 0;
    if (pos > 1)
        pos = 1;
    {
        std::unique_lock<std::mutex> locker(mux);
        seeking = true;
        pauseAfterSeek = rewind && isPause;
        if (!isPause) {
            isPause = true;
            holdDecoding(true, !rewind);
        }
    }
    if (demux)
        demux->Clear();
    if (vt)
        vt->Clear();
    if (at)
        at->Clear();
    {
        std::unique_lock<std::mutex> locker(mux);
        if (demux && vt && at) {
            demux->Seek(pos);
            const qint64 target = qint64(double(demux->lengthMs) * pos);
            // The decoder hands out a picture several packets after it took it in; the
            // sound read meanwhile from the target on is kept, so that it starts there.
            std::list<AVPacket *> sound;
            while (!isExit) {
                AVPacket *pkt = demux->ReadVideo(&sound);
                for (AVPacket *a : sound) {
                    if (a->pts == AV_NOPTS_VALUE || a->pts < target || !at->Push(a))
                        av_packet_free(&a);
                }
                sound.clear();
                if (!pkt)
                    break;
                if (vt->RepaintPts(pkt, target)) {
                    positionMs = target;
                    break;
                }
            }
            // The clock restarts at the target, so the next picture waits for the sound.
            at->clockMs = target;
        }
    }
    {
        std::unique_lock<std::mutex> locker(mux);
        seeking = false;
        if (isPause && !pauseAfterSeek) {
            isPause = false;
            holdDecoding(false, !rewind);
        }
    }
}

void DemuxThread::run()
{
    // Whether a packet came since the last end of the file: without one there is no
    // input yet, or the rewind found nothing, and the pass only waits.
    bool readSinceEnd = false;
    while (!isExit) {
        std::unique_lock<std::mutex> locker(mux);
        if (isPause || !demux || !vt || !at) {
            locker.unlock();
            msleep(5);
            continue;
        }
        positionMs = qint64(at->clockMs);
        vt->syncMs = qint64(at->clockMs);
        const int seeksBefore = seeks;

        AVPacket *pkt = demux->Read();
        if (pkt) {
            readSinceEnd = true;
            DecodeThread *to = nullptr;
            if (pkt->stream_index == demux->videoStream)
                to = vt;
            else if (demux->IsAudio(pkt))
                to = at;
            if (!to) {
                // Subtitles, data, further audio tracks: nobody decodes them.
                av_packet_free(&pkt);
                continue;
            }
            // The lock is let go while the queue is full, so that the page's calls are
            // never held up by a stalled decoder.
            while (!to->Push(pkt)) {
                vt->syncMs = qint64(at->clockMs);
                locker.unlock();
                msleep(4);
                locker.lock();
                if (isExit || seeks != seeksBefore) {
                    av_packet_free(&pkt);
                    break;
                }
            }
            if (pkt && to == vt)
                qDebug() << "video push" << (isExit ? "true" : "false") << "false" << vt->Size();
            locker.unlock();
            msleep(1);
            continue;
        }

        if (!readSinceEnd) {
            locker.unlock();
            msleep(5);
            continue;
        }

        // End of the file: wait until the queues and the sound have played out. The
        // pictures keep following the sound while there is any; those left after it are
        // shown without waiting.
        vt->endOfFile = true;
        locker.unlock();
        QElapsedTimer stalled;
        stalled.start();
        qint64 last = -1;
        while (!isExit && seeks == seeksBefore) {
            if (at->isPause) {
                stalled.restart();
                msleep(5);
                continue;
            }
            const int audioQueued = at->Size();
            const int queued = vt->Size() + audioQueued;
            const qint64 sound = at->NoPlayMs();
            if (audioQueued == 0 && sound <= 0)
                vt->syncMs = std::numeric_limits<qint64>::max();
            else if (audioQueued == 0)
                // The clock stops with the last decoded frame; what is audible goes on.
                vt->syncMs = qMax<qint64>(at->clockMs, at->LastPts() - sound);
            else
                vt->syncMs = qint64(at->clockMs);
            if (queued == 0 && sound <= 0)
                break;
            // An output that stops playing must not hold the loop forever.
            const qint64 state = qint64(queued) * 100000 + sound;
            if (state != last) {
                last = state;
                stalled.restart();
            } else if (stalled.elapsed() > 2000) {
                break;
            }
            if (vt->syncMs < std::numeric_limits<qint64>::max())
                positionMs = qint64(vt->syncMs);
            msleep(5);
        }
        if (isExit)
            break;
        if (seeks != seeksBefore)
            continue;
        emit sendEnd();
        std::unique_lock<std::mutex> seekLocker(seekMux);
        if (seeks == seeksBefore && !isExit) {
            ++seeks;
            seekTo(0, true);
        }
        readSinceEnd = false;
    }
}

void DemuxThread::Close()
{
    isExit = true;
    wait();
    if (vt)
        vt->Close();
    if (at)
        at->Close();
    {
        std::unique_lock<std::mutex> locker(mux);
        delete vt;
        vt = nullptr;
        delete at;
        at = nullptr;
    }
    if (demux)
        demux->Close();
}
