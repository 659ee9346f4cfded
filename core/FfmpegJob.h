#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class ChildProcess;
class QObject;

// One ffmpeg run of a job row. Owners poll failed() first, then progress().
class FfmpegJob
{
public:
    FfmpegJob(const QStringList &args, const QString &progressFile, const QString &program,
              int durationMs);
    ~FfmpegJob();
    FfmpegJob(const FfmpegJob &) = delete;
    FfmpegJob &operator=(const FfmpegJob &) = delete;

    void start();
    float progress();
    bool failed();
    // Ends the run. Its progress file and `outputs` are removed once ffmpeg is
    // gone.
    bool stop(const QStringList &outputs = {});
    // The output position of the latest progress() in ms; -1 before any.
    qint64 positionMs() const { return lastPositionMs; }

    // `f` runs once, on `context`'s thread, when the run has ended (exit,
    // failed start, crash), so the owner need not wait for its next poll.
    // Not after stop() or when the job is gone.
    void setEndHandler(QObject *context, std::function<void()> f);
    // For job threads: waits at most `ms`; true when ended (or never started).
    bool waitForEnd(int ms);

    const QStringList &arguments() const { return args; }

    // A fresh progress-file path in the data folder.
    static QString newProgressFile();

    // Reads a progress-file tail: 1 for a final "progress=end", the latest
    // position as a fraction of `durationMs`, or `last` when neither is there.
    // `positionMs` gets the latest well-formed position when there is one.
    static float parseProgressTail(const QByteArray &tail, int durationMs, float last,
                                   qint64 *positionMs = nullptr);

private:
    bool ended();
    bool cleanExit() const;
    void connectEndHandler();

    QStringList args;
    QString progressFile;
    QString program;
    ChildProcess *process = nullptr;
    QObject *endContext = nullptr;
    std::function<void()> endHandler;
    int durationMs;
    float lastProgress = 0.0f;
    qint64 lastPositionMs = -1;
};
