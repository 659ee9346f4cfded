#pragma once

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QMap>
#include <QProcess>
#include <QTimer>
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

// A sound server of the test's own: its previews and end sounds then neither reach
// nor disturb the tests that listen to the shared one meanwhile.
class OwnSoundServer
{
public:
    ~OwnSoundServer()
    {
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            daemon.waitForFinished(5000);
        }
    }

    // False (and the shared server stays in use) when no daemon could be started.
    bool start(const QString &folder)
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
                         .toUtf8());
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
        qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
        return true;
    }

private:
    QProcess daemon;
};

} // namespace pagekit
