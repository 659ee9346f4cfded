#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTimer>
#include <qwindowdefs.h>

class ChildProcess;
class QLocalSocket;

// Audio preview of one file through an external mpv process. Commands go to
// mpv's JSON IPC socket, a private one per run. The position the pages show is
// counted here in 99 ms ticks, and the file restarts at the end time. Nothing
// here waits on the calling thread: the socket connects in the background and
// commands wait in a queue until it has; an ended mpv is quit, then terminated,
// then killed by the child-process reaper.
class VideoPlayer : public QObject
{
    Q_OBJECT
public:
    explicit VideoPlayer(WId windowId, QObject *parent = nullptr);
    ~VideoPlayer() override;

    // The volume 0..100 the player last accepted (mpv gets twice this value).
    int volume() const { return volume_; }

    // The IPC address handed to the current mpv (each run has its own); empty
    // when no private folder is usable.
    QString socketPath() const { return socketPath_; }
    // True once the current mpv has accepted the control connection.
    bool isConnected() const;

    // mpv's command line for one preview.
    static QStringList arguments(WId windowId, int volume, const QString &socketPath,
                                 const QString &file);

    // A private folder for the IPC sockets: the runtime folder when it is this
    // user's own, else a private folder of ours under the temporary folder.
    static QString socketFolder();

public slots:
    void play(const QString &path, const QTime &endTime);
    void play(const QString &path);
    // true resumes, false pauses (the play button's new checked state).
    void pause(bool resume);
    void stop();
    void quit();
    void setCurrent(float ms);
    void setVolume(int value);
    // setVolume for callers that already hold the lock.
    void setVolumeEx(int value);
    void refresh();
    QTime getCurrentTime();
    bool execCommand(const QString &cmd, const QByteArray & = QByteArray());
    void timeout();
    void dataRecieve();
    void on_finished();

signals:
    // Declared for the pages; mpv loops, so nothing ever finishes.
    void finished();

private:
    void endProcess();
    void closeSocket();
    void connectOutput();
    void disconnectOutput();
    void drainSocket();
    void writeStdin(const QByteArray &line);
    void tryConnect();
    void onConnected();
    void giveUpConnecting();
    void onEnded(quint64 run, bool ok);
    void markLoaded();

    QMutex lock;
    WId windowId;
    QString filePath;
    ChildProcess *process = nullptr;
    bool playing = false;
    int volume_ = 50;
    QLocalSocket *socket = nullptr;
    QTime position{0, 0};
    QTimer tickTimer;
    QTime endTime{0, 0};
    QString socketPath_;
    QByteArray pendingOutput;
    QByteArray pendingReplies;
    // Commands given before the socket connected, sent once it has.
    QList<QString> queuedCommands;
    // The volume mpv was started with.
    int startVolume = 50;
    QTimer connectTimer;
    QElapsedTimer connecting;
    // mpv has loaded the file; until then a seek waits in `deferredSeek`.
    bool fileLoaded = false;
    QString deferredSeek;
    // Counts runs, so that the end notice of a replaced mpv is recognised.
    quint64 run = 0;
};
