#include "ChildProcess.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

#include <condition_variable>
#include <list>
#include <mutex>

namespace {

// In the child, before exec: it gets SIGKILL when the thread that started it
// ends, and it leaves at once when the program died while it was being made.
void endWithParent(pid_t parent)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
}

class GuardedProcess : public QProcess
{
public:
    GuardedProcess() : parent(::getpid()) {}

protected:
    void setupChildProcess() override { endWithParent(parent); }

private:
    const pid_t parent;
};

// What the quiet child needs, prepared by the parent: the child shares the
// parent's memory until it execs and must not allocate.
struct QuietSpawn
{
    std::vector<char *> argv;
    std::vector<QByteArray> candidates; // the program, or each PATH entry joined with it
    pid_t parent = 0;
    int error = 0; // set by a child whose exec failed
    // Where standard output and error go; /dev/null when -1.
    int outFd = -1;
    int errFd = -1;
};

int quietChild(void *arg)
{
    auto *spawn = static_cast<QuietSpawn *>(arg);
    // The parent's handlers must not run here; ignored signals stay ignored, as
    // across any exec, but SIGPIPE, which the program ignores and ffmpeg must not.
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction old = {};
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_DFL)
            continue;
        if (old.sa_handler != SIG_IGN || sig == SIGPIPE)
            ::sigaction(sig, &dfl, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    endWithParent(spawn->parent);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(spawn->outFd >= 0 ? spawn->outFd : null, 1);
    ::dup2(spawn->errFd >= 0 ? spawn->errFd : null, 2);
    if (null > 2)
        ::close(null);
    int error = ENOENT;
    for (const QByteArray &path : spawn->candidates) {
        ::execve(path.constData(), spawn->argv.data(), environ);
        // As a PATH search does: a program found but not runnable is what is told.
        if (errno != ENOENT && errno != ENOTDIR)
            error = errno;
    }
    spawn->error = error;
    ::_exit(127);
}

// Like posix_spawnp, but the child ends with its parent thread. Its output and
// error go to the descriptors given, else to /dev/null.
pid_t spawnQuiet(const QByteArray &program, std::vector<QByteArray> &args, int outFd = -1,
                 int errFd = -1)
{
    QuietSpawn spawn;
    spawn.outFd = outFd;
    spawn.errFd = errFd;
    for (QByteArray &a : args)
        spawn.argv.push_back(a.data());
    spawn.argv.push_back(nullptr);
    if (program.contains('/')) {
        spawn.candidates.push_back(program);
    } else {
        const QByteArray path =
            qEnvironmentVariableIsSet("PATH") ? qgetenv("PATH") : QByteArray("/bin:/usr/bin");
        for (const QByteArray &dir : path.split(':'))
            spawn.candidates.push_back((dir.isEmpty() ? QByteArray(".") : dir) + '/' + program);
    }
    spawn.parent = ::getpid();
    std::vector<char> stack(64 * 1024);
    // No signal handler may run in the child before it has reset them.
    sigset_t all, old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    // The parent waits until the child has exec'd or given up (CLONE_VFORK).
    const pid_t pid =
        ::clone(quietChild, stack.data() + stack.size(), CLONE_VM | CLONE_VFORK | SIGCHLD, &spawn);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (pid > 0 && spawn.error != 0) {
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

int openPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(syscall(SYS_pidfd_open, pid, 0));
#else
    Q_UNUSED(pid);
    return -1;
#endif
}

void removeFiles(const QStringList &files)
{
    for (const QString &f : files)
        QFile::remove(f);
}

// Waits up to `ms` for the quiet child and reaps it; true with its status when gone.
bool reapPid(pid_t pid, int pidfd, int ms, siginfo_t *info)
{
    QDeadlineTimer deadline(ms);
    for (;;) {
        siginfo_t si{};
        const int rc = waitid(P_PID, id_t(pid), &si, WEXITED | WNOHANG);
        if (rc == 0 && si.si_pid == pid) {
            if (info)
                *info = si;
            return true;
        }
        if (rc != 0 && errno == ECHILD)
            return true;
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return false;
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            poll(&p, 1, int(qMin<qint64>(left < 0 ? 1000 : left, 1000)));
        } else {
            usleep(1000);
        }
    }
}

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

    // Called on the process's thread; the process must have no parent. The
    // leftovers are removed once it is gone.
    void take(QProcess *process, const QStringList &leftovers)
    {
        process->moveToThread(this);
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back(
            {process, QDeadlineTimer(ChildProcess::kStopGraceMs), false, -1, -1, leftovers});
        wake.notify_all();
    }

    // A stopped quiet child; the reaper closes its pidfd.
    void take(pid_t pid, int pidfd, const QStringList &leftovers)
    {
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back(
            {nullptr, QDeadlineTimer(ChildProcess::kStopGraceMs), false, pid, pidfd, leftovers});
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
                if (!p) {
                    if (reapPid(it->pid, -1, 0, nullptr)) {
                        if (it->pidfd >= 0)
                            ::close(it->pidfd);
                        removeFiles(it->leftovers);
                        it = entries.erase(it);
                        continue;
                    }
                    if (!it->killed && (killNow || it->killAt.hasExpired())) {
                        ::kill(it->pid, SIGKILL);
                        it->killed = true;
                    }
                    ++it;
                    continue;
                }
                p->waitForFinished(0);
                if (p->state() == QProcess::NotRunning) {
                    delete p;
                    removeFiles(it->leftovers);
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
        pid_t pid = -1;
        int pidfd = -1;
        QStringList leftovers;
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
    process_ = new GuardedProcess;
    connect(process_, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &ChildProcess::onFinished, Qt::DirectConnection);
    connect(process_, &QProcess::errorOccurred, this, &ChildProcess::onError, Qt::DirectConnection);
    process_->start(program, args, mode);
}

void ChildProcess::startQuiet(const QString &program, const QStringList &args)
{
    if (process_ || quiet_)
        return;
    ended_ = ok_ = failedToStart_ = crashed_ = false;
    exitCode_ = -1;
    quiet_ = true;
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> store{path};
    for (const QString &a : args)
        store.push_back(a.toLocal8Bit());
    const pid_t pid = spawnQuiet(path, store);
    if (pid <= 0) {
        failedToStart_ = true;
        finish(false);
        return;
    }
    pid_ = pid;
    pidfd_ = openPidfd(pid);
    // Without an event loop here (a job thread), pump() and waitForEnd() notice the end.
    if (pidfd_ >= 0 && QAbstractEventDispatcher::instance(QThread::currentThread())) {
        notifier_ = new QSocketNotifier(pidfd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { reapQuiet(0); });
    }
}

// Called from the notifier's own signal too: it goes later, switched off now.
void ChildProcess::dropNotifier()
{
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
    }
    notifier_ = nullptr;
}

qint64 ChildProcess::processId() const
{
    if (quiet_)
        return pid_ > 0 ? pid_ : 0;
    return process_ ? process_->processId() : 0;
}

bool ChildProcess::reapQuiet(int ms)
{
    if (ended_ || pid_ <= 0)
        return true;
    siginfo_t info{};
    if (!reapPid(pid_t(pid_), pidfd_, ms, &info))
        return false;
    dropNotifier();
    if (pidfd_ >= 0)
        ::close(pidfd_);
    pidfd_ = -1;
    pid_ = -1;
    crashed_ = info.si_code != CLD_EXITED;
    exitCode_ = crashed_ ? -1 : info.si_status;
    finish(!crashed_ && exitCode_ == 0);
    return true;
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
    if (quiet_)
        return reapQuiet(ms);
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

void ChildProcess::stop(const QStringList &leftovers)
{
    if (quiet_) {
        quiet_ = false;
        dropNotifier();
        if (pid_ > 0) {
            ::kill(pid_t(pid_), SIGTERM);
            // Most children leave at once on SIGTERM; the rest go to the reaper.
            if (reapPid(pid_t(pid_), pidfd_, 5, nullptr)) {
                if (pidfd_ >= 0)
                    ::close(pidfd_);
                removeFiles(leftovers);
            } else {
                Reaper::instance().take(pid_t(pid_), pidfd_, leftovers);
            }
        } else {
            removeFiles(leftovers);
        }
        pid_ = -1;
        pidfd_ = -1;
        return;
    }
    if (!process_) {
        removeFiles(leftovers);
        return;
    }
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
        removeFiles(leftovers);
        return;
    }
    Reaper::instance().take(p, leftovers);
}

bool ChildProcess::reapAll(int ms)
{
    return Reaper::instance().waitAll(ms);
}

int ChildProcess::reaping()
{
    return Reaper::instance().count();
}

CollectedRun collectOutput(const QString &program, const QStringList &args, int ms,
                           const std::atomic_bool &stop)
{
    CollectedRun run;
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return run;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return run;
    }
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> store{path};
    for (const QString &a : args)
        store.push_back(a.toLocal8Bit());
    const pid_t pid = spawnQuiet(path, store, outPipe[1], errPipe[1]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (pid > 0) {
        run.started = true;
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        QByteArray *sinks[2] = {&run.out, &run.err};
        QDeadlineTimer deadline(ms);
        int open = 2;
        // Short slices, so that a stop is noticed while the child hangs.
        while (open > 0 && !stop.load() && !deadline.hasExpired()) {
            const int slice = int(qMin<qint64>(50, deadline.remainingTime()));
            if (::poll(fds, 2, slice) < 0 && errno != EINTR)
                break;
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buffer[16384];
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    sinks[i]->append(buffer, int(n));
                } else if (n == 0 || errno != EINTR) {
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
        // A child may close its output before it ends: it still gets the time left.
        siginfo_t info{};
        const int pidfd = openPidfd(pid);
        run.ended = open == 0 && !stop.load() &&
                    reapPid(pid, pidfd, int(qMax<qint64>(0, deadline.remainingTime())), &info);
        if (pidfd >= 0)
            ::close(pidfd);
        if (!run.ended) {
            ::kill(pid, SIGKILL);
            while (::waitid(P_PID, id_t(pid), &info, WEXITED) != 0 && errno == EINTR) {
            }
        }
        run.crashed = info.si_code != CLD_EXITED;
        run.exitCode = run.crashed ? -1 : info.si_status;
    }
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return run;
}
