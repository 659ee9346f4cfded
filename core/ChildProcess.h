#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>

#include <atomic>

// The one way this program runs a child process: a program path and an
// argument list (never a shell), one end notice, and a stop that does not
// hold the calling thread. Works on threads without an event loop through
// pump() and waitForEnd(). Every child is killed when the thread that started
// it ends, so none outlives the program, also when it crashes: start children
// from the main thread or from a thread that waits for them.
class QSocketNotifier;

class ChildProcess : public QObject
{
    Q_OBJECT
public:
    // Between terminate and kill.
    static constexpr int kStopGraceMs = 500;

    explicit ChildProcess(QObject *parent = nullptr);
    ~ChildProcess() override; // stop()

    void start(const QString &program, const QStringList &args,
               QIODevice::OpenMode mode = QIODevice::ReadWrite);
    // A child without channels (standard input, output and error are /dev/null),
    // started without copying this process, which costs milliseconds in a large
    // one; process() stays null. The program is looked up in PATH like start()'s.
    void startQuiet(const QString &program, const QStringList &args);

    // A zero-time wait; true when ended (or never started).
    bool pump();
    // Waits at most `ms`; true when ended (or never started).
    bool waitForEnd(int ms);

    bool hasStarted() const { return process_ != nullptr || quiet_; }
    bool hasEnded() const { return ended_; }
    // Started, normal exit, exit code 0.
    bool succeeded() const { return ended_ && ok_; }
    bool failedToStart() const { return failedToStart_; }
    bool crashed() const { return crashed_; }
    int exitCode() const { return exitCode_; }
    // The running child's process id; 0 when there is none.
    qint64 processId() const;

    // Output and standard input; null before start() and after stop().
    QProcess *process() { return process_; }

    // Terminates the child and hands it to the reaper, which kills it when
    // the grace has passed; returns after a few milliseconds at most. No
    // ended() follows a stop. `leftovers`, files the child writes, are removed
    // once it is gone: a child still ending could make one again after its
    // owner had removed it.
    void stop(const QStringList &leftovers = {});

    // Waits once for every child handed to the reaper, killing those still
    // alive when `ms` runs out; true when none is left.
    static bool reapAll(int ms);
    // Children handed to the reaper and not yet gone.
    static int reaping();

signals:
    // Exactly once per run: exit, failed start or crash. Emitted from inside
    // QProcess: a receiver that wants to delete this object uses deleteLater
    // or a queued connection.
    void ended(bool ok);

private:
    void finish(bool ok);
    void onFinished(int code, QProcess::ExitStatus status);
    void onError(QProcess::ProcessError error);

    bool reapQuiet(int ms);
    void dropNotifier();

    QProcess *process_ = nullptr;
    // The quiet child: its pid and pidfd until it is reaped or stopped.
    bool quiet_ = false;
    qint64 pid_ = -1;
    int pidfd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
    bool ended_ = false;
    bool ok_ = false;
    bool failedToStart_ = false;
    bool crashed_ = false;
    int exitCode_ = -1;
};

// How a child run by collectOutput() ended, and what it wrote.
struct CollectedRun
{
    bool started = false; // false: not found or not runnable
    bool ended = false;   // false: it was killed when the time ran out or at a stop
    bool crashed = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs `program` with an empty standard input, without copying this process (as
// startQuiet() does), and collects its output and error until it ends, `ms` pass
// or `stop` is set (seen within 50 ms); a child still running then is killed. For
// threads that wait for their children: it ends with the calling thread too.
CollectedRun collectOutput(const QString &program, const QStringList &args, int ms,
                           const std::atomic_bool &stop);
