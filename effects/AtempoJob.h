#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class ChildProcess;

// The one ffmpeg run of a speed or volume row. The row polls it: failed() first,
// then progress(), which hands back the output position as a time text.
class AtempoJob
{
public:
    AtempoJob(const QStringList &args, const QString &progressFile, const QString &program);
    ~AtempoJob();
    AtempoJob(const AtempoJob &) = delete;
    AtempoJob &operator=(const AtempoJob &) = delete;

    void start();
    // 1: ended with exit code 0 (the progress file is then gone); -1: ended without a
    // progress file and without a clean exit; 0: anything else. `timeText` gets the
    // latest "HH:MM:SS.mmm" position when the file holds one.
    int progress(QString &timeText);
    bool failed();
    bool stop();

    // `f` runs once on `context`'s thread, from its event loop, after the process
    // ended (exit, failed start, crash); not once the job is gone.
    void setEndHandler(QObject *context, std::function<void()> f);

    const QStringList &arguments() const { return args; }

    // Walks a whole progress file from its end. Returns whether a "progress=end" line
    // stands in it; fills an empty `timeText` with the latest well-formed position.
    static bool parseProgress(const QByteArray &text, QString &timeText);

private:
    QStringList args;
    QString program;
    QString progressFile;
    ChildProcess *process = nullptr;
    QPointer<QObject> endContext;
    std::function<void()> endHandler;
};
