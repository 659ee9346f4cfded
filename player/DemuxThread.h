#pragma once

#include <QThread>
#include <atomic>
#include <mutex>

class AudioThread;
class Demux;
class ImageDisplay;
class VideoThread;

// True when `path` opens and holds both a video and an audio stream.
bool probeAudioVideoStreams(const char *path);

// The control thread of the in-process player: reads the file and feeds the audio and
// video decoding threads; loops at the end of the file.
class DemuxThread : public QThread
{
    Q_OBJECT
public:
    explicit DemuxThread(QObject *parent = nullptr);
    ~DemuxThread() override;

    virtual bool Open(const char *url, ImageDisplay *view);
    virtual void Start();
    // `pos` is a fraction 0..1 of the length; playback runs afterwards.
    virtual void Seek(double pos);
    virtual void SetPause(bool pause);
    virtual void SetVolume(float v);
    virtual float GetVolume();
    virtual void Clear();
    virtual void Close();

    void run() override;

    // Playing position and the file's length in milliseconds, read by the page.
    std::atomic<qint64> positionMs{0};
    std::atomic<qint64> lengthMs{0};
    // The same two values under the names the extraction page reads.
    std::atomic<qint64> &pts = positionMs;
    std::atomic<qint64> &totalMs = lengthMs;

signals:
    void sendEnd();

private:
    void ensureParts();
    void seekTo(double pos, bool rewind);
    void holdDecoding(bool pause, bool output);

    std::atomic<bool> isExit{false};
    bool isPause = false;
    VideoThread *vt = nullptr;
    std::mutex mux;
    Demux *demux = nullptr;
    AudioThread *at = nullptr;

    // Serialises seeks; never taken while `mux` is held.
    std::mutex seekMux;
    // Counts seeks and clears, so that work started before one is recognised as stale.
    std::atomic<int> seeks{0};
    // Inside a seek: the pause state asked for meanwhile, applied when the seek ends.
    bool seeking = false;
    bool pauseAfterSeek = false;
};
