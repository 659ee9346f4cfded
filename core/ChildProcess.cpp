#include "ChildProcess.h"

#include <QDeadlineTimer>
#include <QThread>

#include <condition_variable>
#include <list>
#include <mutex>

namespace {

// A thread that owns stopped children until they are gone, so that nobody
// else waits for them.
class Reaper : public QThread
{
public:
    static Reaper &instance()
    {
        // Never destroyed: the thread may still wait at exit.
        static Reaper *reaper = [] {
            auto *r = new Reaper;
            r->setObjectName(QStringLiteral("ChildProcessReaper"));
            r->start();
            return r;
        }();
        return *reaper;
    }

    // Called on the process's thread; the process must have no parent.
    void take(QProcess *process)
    {
        process->moveToThread(this);
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back({process, QDeadlineTimer(ChildProcess::kStopGraceMs), false});
        wake.notify_all();
    }

    bool waitAll(int ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return entries.empty(); }))
            return true;
        // Out of time: no grace left for anyone.
        killNow = true;
        wake.notify_all();
        return wake.wait_for(lock, std::chrono::milliseconds(1000),
                             [this] { return entries.empty(); });
    }

    int count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return int(entries.size());
    }

protected:
    void run() override
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return !entries.empty(); });
            for (auto it = entries.begin(); it != entries.end();) {
                QProcess *p = it->process;
                p->waitForFinished(0);
                if (p->state() == QProcess::NotRunning) {
                    delete p;
                    it = entries.erase(it);
                    continue;
                }
                if (!it->killed && (killNow || it->killAt.hasExpired())) {
                    p->kill();
                    it->killed = true;
                }
                ++it;
            }
            if (entries.empty()) {
                killNow = false;
                wake.notify_all();
                continue;
            }
            wake.wait_for(lock, std::chrono::milliseconds(10));
        }
    }

private:
    struct Entry
    {
        QProcess *process;
        QDeadlineTimer killAt;
        bool killed;
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::list<Entry> entries;
    bool killNow = false;
};

} // namespace

ChildProcess::ChildProcess(QObject *parent) : QObject(parent) {}

ChildProcess::~ChildProcess()
{
    stop();
}

void ChildProcess::start(const QString &program, const QStringList &args, QIODevice::OpenMode mode)
{
    if (process_)
        return;
    ended_ = ok_ = failedToStart_ = crashed_ = false;
    exitCode_ = -1;
    // No parent: a child still alive at stop() moves to the reaper's thread.
    process_ = new QProcess;
    connect(process_, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &ChildProcess::onFinished, Qt::DirectConnection);
    connect(process_, &QProcess::errorOccurred, this, &ChildProcess::onError, Qt::DirectConnection);
    process_->start(program, args, mode);
}

void ChildProcess::finish(bool ok)
{
    if (ended_)
        return;
    ended_ = true;
    ok_ = ok;
    emit ended(ok);
}

void ChildProcess::onFinished(int code, QProcess::ExitStatus status)
{
    exitCode_ = code;
    crashed_ = status != QProcess::NormalExit;
    finish(!crashed_ && code == 0);
}

void ChildProcess::onError(QProcess::ProcessError error)
{
    if (error == QProcess::FailedToStart) {
        failedToStart_ = true;
        finish(false);
    }
}

bool ChildProcess::pump()
{
    return waitForEnd(0);
}

bool ChildProcess::waitForEnd(int ms)
{
    if (!process_ || ended_)
        return true;
    if (process_->state() != QProcess::NotRunning)
        process_->waitForFinished(ms);
    // A state change whose signal did not come (should not happen) still ends the run.
    if (!ended_ && process_->state() == QProcess::NotRunning) {
        if (process_->error() == QProcess::FailedToStart) {
            failedToStart_ = true;
            finish(false);
        } else {
            onFinished(process_->exitCode(), process_->exitStatus());
        }
    }
    return ended_;
}

void ChildProcess::stop()
{
    if (!process_)
        return;
    QProcess *p = process_;
    process_ = nullptr;
    p->disconnect(this);
    if (p->state() != QProcess::NotRunning) {
        p->terminate();
        // Most children leave at once on SIGTERM; the rest go to the reaper.
        p->waitForFinished(5);
    }
    if (p->state() == QProcess::NotRunning) {
        delete p;
        return;
    }
    Reaper::instance().take(p);
}

bool ChildProcess::reapAll(int ms)
{
    return Reaper::instance().waitAll(ms);
}

int ChildProcess::reaping()
{
    return Reaper::instance().count();
}
