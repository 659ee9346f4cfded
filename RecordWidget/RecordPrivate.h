#pragma once

#include "CaptureConfig.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class ChildProcess;

// The recorder's back end: one ffmpeg capture per segment, the segments of a
// recording joined into its output at the stop. Main thread only.
class RecordPrivate : public QObject
{
    Q_OBJECT
public:
    explicit RecordPrivate(QObject *parent = nullptr);
    ~RecordPrivate() override;

    CaptureConfig &config() { return m_config; }
    int state() const { return m_state; } // 0 idle, 1 recording, 2 paused

    // Takes `path` as the output of the next recording; a recording in
    // progress keeps its own.
    void setOutputFile(const QString &path);

    void startCaptureAndRecord();
    void pauseCaptureAndRecord();
    void stopCaptureAndRecord();
    void queryDevices();

    // Joins the segments named in `recording` (its folder, list file and
    // output) into its output; the output is reserved and the list written.
    void startJoin(const CaptureConfig &recording);
    // Joins not ended yet, the probe of a saved file's length included. Any thread.
    int runningJoins() const { return m_joinCount.load(); }

    // Program end: a recording in progress is stopped and joined, and every
    // join is waited for, each at most `joinMs`.
    void finish(int joinMs);

signals:
    // 1: the capture ended by itself while recording; 2: a join failed.
    void recordFailed(int kind, QString outputPath);
    // A recording is in its output file, `durationMs` long (-1: unknown).
    void recordSaved(QString outputPath, qint64 durationMs);

private:
    struct Join;

    bool beginRecording();
    void endSegment();
    void onCaptureEnded(ChildProcess *capture);
    void onJoinEnded(Join *join, bool ok);
    void startProbe(Join *join);
    void onProbeEnded(Join *join);
    void dropJoin(Join *join, bool later);
    bool isRunningJoin(const Join *join) const;
    void reportLater(int kind, const QString &outputPath);

    CaptureConfig m_config;
    std::unique_ptr<ChildProcess> m_capture;
    bool m_endingSegment = false;
    int m_state = 0;
    std::vector<std::unique_ptr<Join>> m_joins;
    std::atomic_int m_joinCount{0};
    QString m_ffprobePath;
    bool m_finishing = false;
};

// Removes a recording's segment folder, but only a real folder directly
// inside segmentParentFolder().
bool removeSegmentFolder(const QString &folder);
