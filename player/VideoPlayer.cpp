/*
 * Plays a file in an external mpv process tied to a given window and steers it with JSON commands
 * over a local socket. play starts the process and then tries to connect from a timer; execCommand
 * holds commands back until the socket is connected, and seeks until the file is loaded. The
 * position is counted by a timer here, not read from mpv, and reaching the end time starts the
 * file again. Methods that hold `lock` release it before calling another that takes it. `run`
 * numbers the processes, so that a late end of an earlier one is ignored.
 */
#include "VideoPlayer.h"

#include "ChildProcess.h"
#include "UserInfoManager.h"

#include <QAtomicInt>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// mpv binds its socket well within a second; a slow one gets this long before
// the preview is given up. Attempts are cheap: a refused connect returns at once.
constexpr int kConnectPatienceMs = 15000;
constexpr int kConnectRetryMs = 50;
// How long an mpv asked to quit gets before it is terminated (and then killed).
constexpr int kQuitGraceMs = 300;
// Commands kept for an mpv that has not connected yet.
constexpr int kMaxQueuedCommands = 64;

// A folder of this user's own that nobody else can enter (not a link).
bool isPrivateFolder(const QString &path)
{
    // lstat does not follow a link, so a link to a folder fails the S_ISDIR test. The mask 077
    // covers group and others: mode 0700 passes, while 0750 leaves 050 and is refused.
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// Makes or reuses a per-user folder under `base`. An existing folder may have been made by another
// user, so it counts only if it passes the same test; an empty string means it cannot be used.
QString ownTempFolder(const QString &base)
{
    const QString dir = base + QStringLiteral("/tonaria-%1").arg(::getuid());
    if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    return isPrivateFolder(dir) ? dir : QString();
}

// A socket address has a fixed buffer that must also hold the closing zero, hence the strict
// comparison. The length is taken in encoded bytes, because a non-ASCII character can take
// several.
bool fitsSocketAddress(const QString &path)
{
    return QFile::encodeName(path).size() < int(sizeof(sockaddr_un::sun_path));
}

// The pid and a counter keep addresses apart between programs and between runs in one program. The
// full path is measured again, since socketFolder tests the folder with "/x" only. Returns an
// empty string when there is no folder or the path is too long, and play then starts nothing.
QString newSocketPath()
{
    static QAtomicInt counter;
    const QString folder = VideoPlayer::socketFolder();
    if (folder.isEmpty())
        return QString();
    const QString path = folder + QStringLiteral("/tonaria-mpv-%1-%2.sock")
                                      .arg(::getpid())
                                      .arg(counter.fetchAndAddRelaxed(1));
    return fitsSocketAddress(path) ? path : QString();
}

QString pauseCommand(bool paused)
{
    return QStringLiteral("{\"command\":[\"set_property\",\"pause\",%1]}")
        .arg(paused ? QStringLiteral("true") : QStringLiteral("false"));
}

// The position goes out as text: 83500 ms becomes "00:01:23.500". execCommand recognises a seek by
// the start of this command, so the two must change together.
QString seekCommand(const QTime &position)
{
    return QStringLiteral("{\"command\":[\"seek\",\"%1\",\"absolute\"]}")
        .arg(position.toString(QStringLiteral("hh:mm:ss.zzz")));
}

QString volumeCommand(int mpvVolume)
{
    return QStringLiteral("{\"command\":[\"set_property\",\"volume\",%1]}").arg(mpvVolume);
}

const QString kQuitCommand = QStringLiteral("{\"command\":[\"quit\"]}");
// Asked on connection: the duration is there only once the file is loaded.
constexpr int kLoadedProbeId = 7001;
const QString kLoadedProbe =
    QStringLiteral("{\"command\":[\"get_property\",\"duration\"],\"request_id\":%1}")
        .arg(kLoadedProbeId);

} // namespace

VideoPlayer::VideoPlayer(WId windowId_, QObject *parent)
    : QObject(parent), windowId(windowId_), socketPath_(newSocketPath())
{
    // timeout adds the same 99 ms to the position at each tick; the two numbers must stay equal.
    tickTimer.setInterval(99);
    connect(&tickTimer, &QTimer::timeout, this, &VideoPlayer::timeout, Qt::QueuedConnection);
    connectTimer.setSingleShot(true);
    connectTimer.setInterval(kConnectRetryMs);
    connect(&connectTimer, &QTimer::timeout, this, &VideoPlayer::tryConnect);
}

VideoPlayer::~VideoPlayer()
{
    // The socket is closed second, so that endProcess can still send quit over it.
    endProcess();
    closeSocket();
}

QString VideoPlayer::socketFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime) && fitsSocketAddress(runtime + "/x"))
        return runtime;
    for (const QString &base : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        const QString dir = ownTempFolder(base);
        if (!dir.isEmpty() && fitsSocketAddress(dir + "/x"))
            return dir;
    }
    qWarning() << "mpv: no private folder for the control socket";
    return QString();
}

QStringList VideoPlayer::arguments(WId windowId, int volume, const QString &socketPath,
                                   const QString &file)
{
    // The volume is doubled here as in the later volume commands: 50 gives --volume=100.
    return {QStringLiteral("--wid=%1").arg(quint64(windowId)),
            QStringLiteral("--audio-display=no"),
            QStringLiteral("--no-video"),
            QStringLiteral("--input-ipc-server=") + socketPath,
            QStringLiteral("--no-config"),
            QStringLiteral("--no-msg-color"),
            QStringLiteral("--no-fs"),
            QStringLiteral("--no-input-default-bindings"),
            QStringLiteral("--input-vo-keyboard=no"),
            QStringLiteral("--no-input-cursor"),
            QStringLiteral("--cursor-autohide=no"),
            QStringLiteral("--loop-playlist=inf"),
            QStringLiteral("--volume=%1").arg(2 * volume),
            file};
}

bool VideoPlayer::isConnected() const
{
    return socket && socket->state() == QLocalSocket::ConnectedState;
}

// This form sets endTime. The one-argument form leaves it alone, so replays from timeout and
// on_finished keep the same end.
void VideoPlayer::play(const QString &path, const QTime &end)
{
    endTime = end;
    play(path);
}

// Ends the current run, if any, and starts mpv on `path`. `path` may be a reference to filePath
// itself, as in the replays, so filePath must not be cleared before it is read here. If the file
// is missing or there is no address for the socket, nothing runs but filePath is already set.
void VideoPlayer::play(const QString &path)
{
    {
        QMutexLocker locker(&lock);
        if (process) {
            tickTimer.stop();
            position = QTime(0, 0);
            endProcess();
        }
        closeSocket();
    }
    position = QTime(0, 0);
    filePath = path;
    const QFileInfo info(path);
    if (!info.isFile())
        return;
    // A fresh address per run: an mpv still leaving may remove its own.
    socketPath_ = newSocketPath();
    if (socketPath_.isEmpty())
        return;

    const QString program = gUserInfo->mpvPath;
    // The absolute path begins with a slash, so a file whose name looks like an option is still
    // taken as a file.
    const QStringList args = arguments(windowId, volume_, socketPath_, info.absoluteFilePath());

    QMutexLocker locker(&lock);
    QFile::remove(socketPath_);
    process = new ChildProcess(this);
    const quint64 thisRun = ++run;
    // Queued: the end may be noticed inside a call that holds the lock.
    connect(
        process, &ChildProcess::ended, this, [this, thisRun](bool ok) { onEnded(thisRun, ok); },
        Qt::QueuedConnection);
    process->start(program, args, QIODevice::ReadWrite);
    if (process->process())
        connectOutput();
    qDebug() << "exe:" << program;
    qDebug() << "args:" << args;
    startVolume = volume_;
    playing = true;
    fileLoaded = false;
    deferredSeek.clear();
    tickTimer.start();

    socket = new QLocalSocket(this);
    connect(socket, &QLocalSocket::connected, this, &VideoPlayer::onConnected);
    connect(socket, &QLocalSocket::readyRead, this, &VideoPlayer::drainSocket);
    connect(socket, &QLocalSocket::errorOccurred, this, [this] {
        // Not bound yet: try again shortly, in the event loop.
        if (socket && socket->state() != QLocalSocket::ConnectedState && !connectTimer.isActive())
            connectTimer.start();
    });
    connecting.start();
    connectTimer.start();
}

// One attempt, started by connectTimer. It runs without the lock, because connectToServer may emit
// connected before it returns and onConnected takes the lock.
void VideoPlayer::tryConnect()
{
    if (!socket || !process || isConnected())
        return;
    if (process->hasEnded() || connecting.elapsed() > kConnectPatienceMs) {
        giveUpConnecting();
        return;
    }
    socket->abort();
    socket->connectToServer(socketPath_);
}

void VideoPlayer::onConnected()
{
    QMutexLocker locker(&lock);
    connectTimer.stop();
    const QList<QString> waiting = queuedCommands;
    queuedCommands.clear();
    // A volume set while connecting: mpv still has the one it started with.
    if (playing && volume_ != startVolume)
        execCommand(volumeCommand(2 * volume_));
    for (const QString &cmd : waiting)
        execCommand(cmd);
    // The file may have loaded before this connection, and its file-loaded event would then have
    // been missed. In that case the probe succeeds; otherwise it fails and the event comes later.
    // Either way drainSocket calls markLoaded.
    socket->write(kLoadedProbe.toLatin1() + '\n');
    socket->flush();
}

void VideoPlayer::markLoaded()
{
    if (fileLoaded)
        return;
    // Set before the seek is sent, or execCommand would defer it once more.
    fileLoaded = true;
    if (!deferredSeek.isEmpty()) {
        const QString seek = deferredSeek;
        deferredSeek.clear();
        execCommand(seek);
    }
}

void VideoPlayer::giveUpConnecting()
{
    // An mpv we cannot reach must not go on playing out of control.
    qWarning() << "mpv: no control connection on" << socketPath_ << "- preview not started";
    QMutexLocker locker(&lock);
    closeSocket();
    endProcess();
    tickTimer.stop();
    position = QTime(0, 0);
}

void VideoPlayer::pause(bool resume)
{
    if (resume)
        tickTimer.start();
    else
        tickTimer.stop();
    QMutexLocker locker(&lock);
    if (!process)
        return;
    const bool wasPlaying = playing;
    // Set before setVolumeEx, which sends only while playing: a volume changed during the pause
    // reaches mpv here.
    playing = resume;
    if (resume && !wasPlaying)
        setVolumeEx(volume_);
    execCommand(pauseCommand(!resume));
    if (resume) {
        // Output that arrived during the pause sends no new signal, so it is read once by hand.
        // dataRecieve takes the lock itself, hence the unlock.
        connectOutput();
        locker.unlock();
        dataRecieve();
    } else {
        disconnectOutput();
    }
}

// Only pauses mpv: the process, socket and position stay, and pause(true) or setCurrent can go on
// from there. quit is the one that ends the process.
void VideoPlayer::stop()
{
    QMutexLocker locker(&lock);
    if (!playing)
        return;
    tickTimer.stop();
    execCommand(pauseCommand(true));
    disconnectOutput();
    playing = false;
}

void VideoPlayer::quit()
{
    QMutexLocker locker(&lock);
    if (process) {
        endProcess();
        playing = false;
        filePath.clear();
        tickTimer.stop();
        position = QTime(0, 0);
    }
    closeSocket();
}

// Jumps to `ms` and plays on, even from a pause. NaN, infinity and negative values count as 0.
void VideoPlayer::setCurrent(float ms)
{
    QMutexLocker locker(&lock);
    if (!process)
        return;
    const qint64 whole = std::isfinite(ms) && ms > 0 ? qint64(qMin(ms, 86399999.0f)) : 0;
    position = QTime(0, 0).addMSecs(int(whole));
    connectOutput();
    locker.unlock();
    dataRecieve();
    locker.relock();
    // The lock was free during dataRecieve, so the process may be gone.
    if (!process)
        return;
    tickTimer.start();
    execCommand(pauseCommand(false));
    execCommand(seekCommand(position));
    playing = true;
}

void VideoPlayer::setVolume(int value)
{
    QMutexLocker locker(&lock);
    setVolumeEx(value);
}

// Expects the lock to be held. A negative value is ignored; during a pause the value is only
// stored, and pause sends it on resuming.
void VideoPlayer::setVolumeEx(int value)
{
    if (value < 0 || !process)
        return;
    volume_ = value;
    if (playing)
        execCommand(volumeCommand(2 * value));
}

void VideoPlayer::refresh()
{
    QMutexLocker locker(&lock);
    if (!process || !playing)
        return;
    writeStdin("get_time_length\n");
    writeStdin("get_time_pos\n");
    writeStdin("get_percent_pos\n");
}

QTime VideoPlayer::getCurrentTime()
{
    return position;
}

// Sends, queues or defers one command; true means only that it was written to the socket. A
// deferred or queued command returns false although it may still be sent.
bool VideoPlayer::execCommand(const QString &cmd, const QByteArray &)
{
    qDebug().noquote() << "cmd:" << cmd;
    qint64 written = -1;
    if (!fileLoaded && process && !process->hasEnded() &&
        cmd.startsWith(QLatin1String("{\"command\":[\"seek\""))) {
        // mpv refuses a seek before the file is loaded: the latest waits for it.
        deferredSeek = cmd;
        qDebug() << "cmd deferred";
        return false;
    }
    if (isConnected()) {
        written = socket->write(cmd.toLocal8Bit() + '\n');
        socket->flush();
    } else if (socket && process && !process->hasEnded()) {
        // Still connecting: sent once connected, in order. A volume waiting
        // here replaces an older one.
        if (cmd.contains(QLatin1String("\"volume\"")))
            queuedCommands.erase(std::remove_if(queuedCommands.begin(), queuedCommands.end(),
                                                [](const QString &c) {
                                                    return c.contains(QLatin1String("\"volume\""));
                                                }),
                                 queuedCommands.end());
        // With volume 40, pause and volume 60 arriving in turn, pause and volume 60 remain. When
        // the queue is full, the new command is dropped.
        if (queuedCommands.size() < kMaxQueuedCommands)
            queuedCommands << cmd;
        qDebug() << "cmd queued";
        return false;
    }
    qDebug() << "cmd len:" << written;
    return written > 0;
}

// One tick of the position count. With an end of 1000 ms and a start at 0, the eleventh tick still
// sees 990 and moves on to 1089, and the twelfth starts the file over.
void VideoPlayer::timeout()
{
    // An invalid end time means no end, like 00:00:00.000.
    if (!endTime.isValid() || endTime == QTime(0, 0) || position < endTime) {
        position = position.addMSecs(99);
        return;
    }
    tickTimer.stop();
    play(filePath);
}

void VideoPlayer::dataRecieve()
{
    QMutexLocker locker(&lock);
    if (!process || !process->process())
        return;
    QProcess *p = process->process();
    pendingOutput += p->readAllStandardOutput();
    pendingOutput += p->readAllStandardError();
    // mpv ends its status lines with a carriage return alone.
    int start = 0;
    for (int i = 0; i < pendingOutput.size(); ++i) {
        const char c = pendingOutput.at(i);
        if (c != '\n' && c != '\r')
            continue;
        if (pendingOutput.mid(start, i - start).startsWith("Starting playback..."))
            setVolumeEx(volume_);
        start = i + 1;
    }
    // What follows the last line end is an unfinished line and waits for more output; past 65536
    // bytes it is dropped.
    pendingOutput.remove(0, start);
    if (pendingOutput.size() > 65536)
        pendingOutput.clear();
}

// A run that ended well starts over, which makes the preview loop. A failed one only has its
// socket closed, since starting it again could fail in the same way without pause.
void VideoPlayer::on_finished()
{
    if (!process || !process->hasEnded())
        return;
    if (process->succeeded()) {
        play(filePath);
        return;
    }
    QMutexLocker locker(&lock);
    connectTimer.stop();
    closeSocket();
}

void VideoPlayer::onEnded(quint64 endedRun, bool)
{
    if (endedRun == run)
        on_finished();
}

// Called with the lock held (or from the destructor). Returns at once: the old
// mpv is asked to quit, and terminated (then killed) when it has not gone
// after a short grace.
void VideoPlayer::endProcess()
{
    connectTimer.stop();
    if (!process)
        return;
    // An end already queued can still arrive after the disconnect below; its number then no longer
    // equals `run`, and onEnded ignores it.
    ++run;
    tickTimer.stop();
    ChildProcess *old = process;
    process = nullptr;
    old->disconnect(this);
    if (QProcess *p = old->process()) {
        p->disconnect(this);
        if (p->state() == QProcess::Running && p->bytesToWrite() < 4096)
            p->write("quit\n");
    }
    if (isConnected()) {
        socket->write(kQuitCommand.toLatin1() + '\n');
        socket->flush();
    }
    // An mpv still starting may bind its address after this: remove it with the
    // process.
    const QString address = socketPath_;
    // The address is copied, because socketPath_ may name the next run's socket, or be gone with
    // this object, when the old process is destroyed.
    connect(old, &QObject::destroyed, [address] {
        if (!address.isEmpty())
            QFile::remove(address);
    });
    if (old->hasEnded() || !old->process()) {
        delete old;
    } else {
        // Gone by itself, or stopped when the grace is over (or with this
        // controller, whichever comes first).
        connect(old, &ChildProcess::ended, old, &QObject::deleteLater);
        QTimer::singleShot(kQuitGraceMs, old, &QObject::deleteLater);
    }
    playing = false;
    pendingOutput.clear();
    queuedCommands.clear();
}

void VideoPlayer::closeSocket()
{
    connectTimer.stop();
    if (socket) {
        // Disconnected first, so that abort cannot reach the error handler and start connectTimer
        // again.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        socket = nullptr;
    }
    pendingReplies.clear();
    queuedCommands.clear();
    if (!socketPath_.isEmpty())
        QFile::remove(socketPath_);
}

// play, pause and setCurrent all call this; UniqueConnection keeps a repeat from adding a second
// connection. Queued delivery runs dataRecieve from the event loop, outside a call that holds the
// lock.
void VideoPlayer::connectOutput()
{
    if (!process || !process->process())
        return;
    const auto flags = Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection);
    connect(process->process(), &QProcess::readyReadStandardOutput, this, &VideoPlayer::dataRecieve,
            flags);
    connect(process->process(), &QProcess::readyReadStandardError, this, &VideoPlayer::dataRecieve,
            flags);
}

void VideoPlayer::disconnectOutput()
{
    if (!process || !process->process())
        return;
    disconnect(process->process(), &QProcess::readyReadStandardOutput, this,
               &VideoPlayer::dataRecieve);
    disconnect(process->process(), &QProcess::readyReadStandardError, this,
               &VideoPlayer::dataRecieve);
}

// mpv answers every command and sends events to each client; read them all so
// its side never fills up, and log the commands it refused.
void VideoPlayer::drainSocket()
{
    if (!socket)
        return;
    pendingReplies += socket->readAll();
    int start = 0;
    for (int end = pendingReplies.indexOf('\n'); end >= 0;
         end = pendingReplies.indexOf('\n', start)) {
        const QByteArray line = pendingReplies.mid(start, end - start);
        start = end + 1;
        const QJsonObject message = QJsonDocument::fromJson(line).object();
        // A message without request_id, such as an event, gives 0 here and is not taken for the
        // probe's reply.
        const bool probeReply =
            message.value(QLatin1String("request_id")).toInt() == kLoadedProbeId;
        const bool success =
            message.value(QLatin1String("error")).toString() == QLatin1String("success");
        if (message.value(QLatin1String("event")).toString() == QLatin1String("file-loaded") ||
            (probeReply && success)) {
            markLoaded();
            continue;
        }
        // A refused probe is not logged, because that is the normal answer while the file is still
        // loading.
        if (!probeReply && message.contains(QLatin1String("error")) && !success)
            qWarning().noquote() << "mpv refused a command:" << QString::fromUtf8(line);
    }
    pendingReplies.remove(0, start);
    if (pendingReplies.size() > 65536)
        pendingReplies.clear();
}

void VideoPlayer::writeStdin(const QByteArray &line)
{
    // mpv does not read its standard input; keep what piles up there small.
    QProcess *p = process ? process->process() : nullptr;
    if (p && p->state() == QProcess::Running && p->bytesToWrite() < 4096)
        p->write(line);
}
