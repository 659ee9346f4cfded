#include "FfmpegJob.h"

#include "ChildProcess.h"
#include "Paths.h"
#include "RunFiles.h"

#include <QDebug>
#include <QFile>
#include <QPointer>

FfmpegJob::FfmpegJob(const QStringList &args_, const QString &progressFile_,
                     const QString &program_, int durationMs_)
    : args(args_), progressFile(progressFile_), program(program_), durationMs(durationMs_)
{
    // Left behind only by a run that died: the next start removes it.
    runfiles::note(progressFile);
    args << QStringLiteral("-hide_banner") << QStringLiteral("-y") << QStringLiteral("-progress")
         << progressFile;
}

FfmpegJob::~FfmpegJob()
{
    stop();
    QFile::remove(progressFile);
}

QString FfmpegJob::newProgressFile()
{
    return appDataFolder() + QLatin1Char('/') + uniqueTimeName();
}

void FfmpegJob::start()
{
    if (process)
        return;
    process = new ChildProcess;
    connectEndHandler();
    qDebug().noquote() << "ffmpeg comment:"
                       << program + QLatin1Char(' ') + args.join(QLatin1Char(' '));
    // Its output goes to the progress file; nothing reads its channels.
    process->startQuiet(program, args);
}

void FfmpegJob::setEndHandler(QObject *context, std::function<void()> f)
{
    endContext = context;
    endHandler = std::move(f);
    if (process)
        connectEndHandler();
}

void FfmpegJob::connectEndHandler()
{
    if (!endContext || !endHandler)
        return;
    // Queued, so that the owner may delete this job from the handler; the
    // guard drops a call that comes after the job or its run has gone.
    QPointer<ChildProcess> guard(process);
    auto call = [guard, f = endHandler] {
        if (guard)
            f();
    };
    if (process->hasEnded())
        QMetaObject::invokeMethod(endContext, call, Qt::QueuedConnection);
    else
        QObject::connect(process, &ChildProcess::ended, endContext, call, Qt::QueuedConnection);
}

bool FfmpegJob::waitForEnd(int ms)
{
    return !process || process->waitForEnd(ms);
}

// Lets the process notice its start, its output and its end also on a thread
// without an event loop; never blocks.
bool FfmpegJob::ended()
{
    return process->pump();
}

bool FfmpegJob::cleanExit() const
{
    return process->succeeded();
}

bool FfmpegJob::failed()
{
    return process && ended() && !cleanExit();
}

float FfmpegJob::parseProgressTail(const QByteArray &tail, int durationMs, float last,
                                   qint64 *positionMs)
{
    const int zero = tail.indexOf('\0');
    const QList<QByteArray> lines = (zero < 0 ? tail : tail.left(zero)).split('\n');
    bool endSeen = false;
    for (int i = lines.size() - 1; i >= 0; --i) {
        const QByteArray &line = lines.at(i);
        if (line.startsWith("progress=")) {
            if (!endSeen && line.mid(9).trimmed() == "end") {
                // The position of the last report still counts for the caller.
                if (!positionMs)
                    return 1.0f;
                endSeen = true;
            }
        } else if (line.startsWith("out_time_ms=")) {
            bool ok = false;
            const qint64 us = line.mid(12).trimmed().toLongLong(&ok);
            // ffmpeg writes "N/A" or a negative time before the first frame.
            if (ok && us >= 0 && positionMs)
                *positionMs = us / 1000;
            if (endSeen)
                return 1.0f;
            if (durationMs <= 0)
                return last;
            return ok ? float(us) / 1000.0f / float(durationMs) : last;
        }
    }
    return endSeen ? 1.0f : last;
}

float FfmpegJob::progress()
{
    if (!process)
        return lastProgress;
    const bool done = ended();
    QFile file(progressFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (done) {
            qDebug() << "GetProgress" << process->exitCode() << process->crashed();
            // A clean exit is the end of the job even without a progress file.
            if (cleanExit())
                lastProgress = 1.0f;
        }
        return lastProgress;
    }
    if (file.size() > 200)
        file.seek(file.size() - 200);
    lastProgress = parseProgressTail(file.read(200), durationMs, lastProgress, &lastPositionMs);
    // An ended run that exited 0 is done even when its end mark is missing.
    if (done && cleanExit())
        lastProgress = 1.0f;
    return lastProgress;
}

bool FfmpegJob::stop(const QStringList &outputs)
{
    if (!process)
        return false;
    // ffmpeg opens its files one after the other: one stopped right after its
    // start may still make them after they were removed here. The progress
    // file is this job's alone and goes now as well.
    process->stop(QStringList(outputs) << progressFile);
    QFile::remove(progressFile);
    delete process;
    process = nullptr;
    return true;
}
