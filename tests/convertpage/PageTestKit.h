/*
 * Helps a test act on a running page and look at its results from outside. A polling timer answers
 * modal dialogs, which works even while the code that opened one is blocked in its event loop;
 * ffprobe tells what a produced file holds; a separate socket connection asks a running mpv for
 * its properties. The parts share no state. The probe and the socket calls block up to a time
 * limit and report failure by missing values, so the caller has to check for them.
 */
#pragma once

#include <QApplication>
#include <QElapsedTimer>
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
    // The timer has no parent: the caller owns it and ends the answering by deleting it.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [answer, skip] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal->property("answered").toBool())
            return;
        if (skip.contains(QString::fromLatin1(modal->metaObject()->className())))
            return;
        // Marked before the answer runs, because an answer that spins an event loop lets the timer
        // fire again and would be given twice to the same dialog.
        modal->setProperty("answered", true);
        answer(modal);
    });
    timer->start();
    return timer;
}

// key=value lines of ffprobe for the first audio stream and the container.
inline QMap<QString, QString> probeStreams(const QString &path)
{
    QProcess p;
    p.start("/usr/bin/ffprobe",
            {"-v", "error", "-select_streams", "a:0", "-show_entries",
             "stream=codec_name,channels,sample_fmt,bit_rate:format=format_name,duration", "-of",
             "default=nw=1", path});
    p.waitForFinished(30000);
    QMap<QString, QString> values;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    for (const QString &line : lines) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            values.insert(line.left(eq), line.mid(eq + 1).trimmed());
    }
    return values;
}

// A second client on a preview player's socket, asking mpv itself.
class MpvClient
{
public:
    bool open(const QString &path)
    {
        socket.abort();
        socket.connectToServer(path);
        return socket.waitForConnected(2000);
    }

    QJsonValue get(const QString &property)
    {
        // Ids start at 1, so a line without request_id, such as an mpv event, reads as 0 and is
        // passed over. A late reply to an earlier request that timed out is passed over too.
        const int id = ++lastId;
        const QJsonObject request{{"command", QJsonArray{"get_property", property}},
                                  {"request_id", id}};
        socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        socket.flush();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 3000) {
            while (socket.canReadLine()) {
                const QJsonObject reply = QJsonDocument::fromJson(socket.readLine()).object();
                if (reply.value("request_id").toInt() != id)
                    continue;
                if (reply.value("error").toString() != "success")
                    return QJsonValue(QJsonValue::Undefined);
                return reply.value("data");
            }
            // Looked at only after the buffered lines are used up, so a reply sent just before the
            // connection closed still counts.
            if (socket.state() != QLocalSocket::ConnectedState)
                break;
            socket.waitForReadyRead(100);
        }
        return QJsonValue(QJsonValue::Undefined);
    }

private:
    QLocalSocket socket;
    int lastId = 0;
};

} // namespace pagekit
