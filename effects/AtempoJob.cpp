#include "AtempoJob.h"

#include "ChildProcess.h"

#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

AtempoJob::AtempoJob(const QStringList &args_, const QString &progressFile_,
                     const QString &program_)
    : args(args_), program(program_), progressFile(progressFile_)
{
    args << QStringLiteral("-hide_banner") << QStringLiteral("-y") << QStringLiteral("-progress")
         << progressFile;
}

AtempoJob::~AtempoJob()
{
    delete process; // stops a process that still runs
    QFile::remove(progressFile);
}

void AtempoJob::start()
{
    if (process)
        return;
    process = new ChildProcess;
    if (endHandler)
        setEndHandler(endContext, endHandler);
    process->start(program, args, QIODevice::ReadWrite);
}

void AtempoJob::setEndHandler(QObject *context, std::function<void()> f)
{
    endContext = context;
    endHandler = std::move(f);
    if (!process || !context || !endHandler)
        return;
    // Queued, so the handler may destroy this job; the guard drops a call that
    // comes after the job has gone.
    QPointer<ChildProcess> guard(process);
    auto call = [guard, f = endHandler] {
        if (guard)
            f();
    };
    if (process->hasEnded())
        QMetaObject::invokeMethod(context, call, Qt::QueuedConnection);
    else
        QObject::connect(process, &ChildProcess::ended, context, call, Qt::QueuedConnection);
}

bool AtempoJob::parseProgress(const QByteArray &text, QString &timeText)
{
    // ffmpeg writes "N/A" or a negative time before the first frame; those are no position.
    static const QRegularExpression clock(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$"));
    const QList<QByteArray> lines = text.split('\n');
    bool endSeen = false;
    for (int i = lines.size() - 1; i >= 0; --i) {
        const QByteArray &line = lines.at(i);
        if (timeText.isEmpty() && line.startsWith("out_time=")) {
            const QString value = QString::fromLatin1(line.mid(9, 12));
            if (clock.match(value).hasMatch()) {
                timeText = value;
                if (endSeen)
                    break;
            }
        } else if (line.startsWith("progress=") && line.mid(9) == "end") {
            endSeen = true;
            if (!timeText.isEmpty())
                break;
        }
    }
    return endSeen;
}

int AtempoJob::progress(QString &timeText)
{
    if (!process)
        return 0;
    const bool ended = process->pump();
    QFile file(progressFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (!ended)
            return 0;
        // A clean exit is the end of the job even without its progress file.
        if (process->succeeded())
            return 1;
        QProcess *p = process->process();
        qDebug() << "GetProgress" << process->exitCode();
        qDebug() << process->exitCode();
        qDebug() << (p ? p->exitStatus() : QProcess::NormalExit);
        qDebug() << (p ? p->readAllStandardError() : QByteArray());
        qDebug() << (p ? p->readAllStandardOutput() : QByteArray());
        return -1;
    }
    parseProgress(file.readAll(), timeText);
    file.close();
    // Only the exit tells success: the end marker can stand in the file while
    // ffmpeg is still finishing its output, or before it fails.
    if (!ended || !process->succeeded())
        return 0;
    QFile::remove(progressFile);
    return 1;
}

bool AtempoJob::failed()
{
    return process && process->pump() && !process->succeeded();
}

bool AtempoJob::stop()
{
    if (!process)
        return false;
    process->stop();
    return true;
}
