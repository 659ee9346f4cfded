#pragma once

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QLocalSocket>
#include <QMap>
#include <QMouseEvent>
#include <QProcess>
#include <QTimer>
#include <QTimerEvent>
#include <QWidget>

#include <functional>

namespace pagekit {

// Runs `answer` once on each modal dialog that comes up while the returned
// timer lives; `skip` names dialog classes left alone (the loading spinner).
inline QTimer *answerModals(const std::function<void(QWidget *)> &answer,
                            const QStringList &skip = {"MenuDialog"})
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [answer, skip] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal->property("answered").toBool())
            return;
        if (skip.contains(QString::fromLatin1(modal->metaObject()->className())))
            return;
        modal->setProperty("answered", true);
        answer(modal);
    });
    timer->start();
    return timer;
}

// One left-button mouse event sent straight to `w`, as a press, move or release at `pos`.
inline void mouse(QWidget *w, QEvent::Type type, const QPoint &pos)
{
    QMouseEvent event(
        type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Presses at `from`, moves to `to` and releases there.
inline void drag(QWidget *w, const QPoint &from, const QPoint &to)
{
    mouse(w, QEvent::MouseButtonPress, from);
    mouse(w, QEvent::MouseMove, to);
    mouse(w, QEvent::MouseButtonRelease, to);
}

// Records `offset()` whenever `page` gets a tick of the timer `timerId()`, before the page
// handles it: what the previous tick left.
class TickRecorder : public QObject
{
public:
    TickRecorder(QObject *page, std::function<int()> timerId, std::function<int()> offset)
        : page(page), timerId(std::move(timerId)), offset(std::move(offset))
    {
        page->installEventFilter(this);
    }
    ~TickRecorder() override { page->removeEventFilter(this); }

    QList<int> samples;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == page && e->type() == QEvent::Timer &&
            static_cast<QTimerEvent *>(e)->timerId() == timerId())
            samples.append(offset());
        return false;
    }

private:
    QObject *page;
    std::function<int()> timerId;
    std::function<int()> offset;
};

// How far below its place a first-use bubble stands on each tick of one bobbing cycle.
inline QList<int> bobCycle()
{
    return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
}

// One cycle out of a recorder's samples, from the repeated 0 where one cycle ends and
// the next begins; empty when the samples hold none.
inline QList<int> firstCycle(const QList<int> &samples)
{
    for (int i = 1; i + 21 < samples.size(); ++i)
        if (samples[i - 1] == 0 && samples[i] == 0)
            return samples.mid(i, 21);
    return {};
}

// A second sound server, with devices of the test's own, that the test may take
// down (the first one is the test's own too, from tests/support/isolated). While
// it lives, this process and its children talk to it.
class OwnSoundServer
{
public:
    ~OwnSoundServer()
    {
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            daemon.waitForFinished(5000);
        }
        if (serverSet) {
            if (savedServer.isEmpty())
                qunsetenv("PULSE_SERVER");
            else
                qputenv("PULSE_SERVER", savedServer);
        }
    }

    // False (and the shared server stays in use) when no daemon could be started.
    // `extra` holds more lines of the server's configuration (devices of its own).
    bool start(const QString &folder, const QString &extra = QString())
    {
        QDir().mkpath(folder + "/runtime");
        QFile::setPermissions(folder + "/runtime",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString socket = folder + "/runtime/native";
        QFile config(folder + "/server.pa");
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(QStringLiteral("load-module module-native-protocol-unix socket=%1 "
                                    "auth-anonymous=1\n"
                                    "load-module module-null-sink sink_name=page_sink\n"
                                    "set-default-sink page_sink\n")
                         .arg(socket)
                         .toUtf8() +
                     extra.toUtf8());
        config.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_RUNTIME_PATH", folder + "/runtime");
        env.insert("PULSE_STATE_PATH", folder + "/state");
        daemon.setProcessEnvironment(env);
        daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon.start("pulseaudio",
                     {"--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=no",
                      "--log-target=stderr", "--log-level=error", "-F", config.fileName()});
        if (!daemon.waitForStarted(5000))
            return false;
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(socket) && t.elapsed() < 10000 &&
               daemon.state() == QProcess::Running)
            daemon.waitForFinished(50);
        if (!QFileInfo::exists(socket))
            return false;
        savedServer = qgetenv("PULSE_SERVER");
        serverSet = true;
        qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
        return true;
    }

    // The server goes as a crashed one does; the shared one is not used again
    // until this object goes.
    void kill()
    {
        daemon.kill();
        daemon.waitForFinished(5000);
    }

private:
    QProcess daemon;
    QByteArray savedServer;
    bool serverSet = false;
};

// Counts the batch ends (succ or fail) of the rows it watches. A test waits for
// the ends it expects and then checks what the rows and the page show, so that a
// page that restarts a row or never ends its batch fails at once, by name,
// rather than when a wait's cap runs out.
class RowEnds : public QObject
{
public:
    template <class Row> void watch(Row *row)
    {
        connect(row, &Row::succ, this, [this] { ++count; });
        connect(row, &Row::fail, this, [this] { ++count; });
    }
    template <class Row> void watch(const QList<Row *> &rows)
    {
        for (Row *row : rows)
            watch(row);
    }

    int count = 0;
};

} // namespace pagekit
