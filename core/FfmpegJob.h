#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QProcess;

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
    bool stop();

    const QStringList &arguments() const { return args; }

    // A fresh progress-file path in the data folder.
    static QString newProgressFile();

    // Reads a progress-file tail: 1 for a final "progress=end", the latest
    // position as a fraction of `durationMs`, or `last` when neither is there.
    static float parseProgressTail(const QByteArray &tail, int durationMs, float last);

private:
    bool ended();
    bool cleanExit() const;

    QStringList args;
    QString progressFile;
    QString program;
    QProcess *process = nullptr;
    int durationMs;
    float lastProgress = 0.0f;
};
