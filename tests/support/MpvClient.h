#pragma once

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocalSocket>

// A second client on a controller's socket, asking mpv itself what it does.
class MpvClient
{
public:
    bool open(const QString &path)
    {
        socket.abort();
        socket.connectToServer(path);
        return socket.waitForConnected(2000);
    }

    // The reply's data, or undefined when mpv refused or did not answer.
    QJsonValue call(const QJsonArray &command)
    {
        const int id = ++lastId;
        const QJsonObject request{{"command", command}, {"request_id", id}};
        socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        socket.flush();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 3000) {
            while (socket.canReadLine()) {
                const QJsonObject reply = QJsonDocument::fromJson(socket.readLine()).object();
                if (reply.value("request_id").toInt() != id)
                    continue; // an event or an older reply
                if (reply.value("error").toString() != "success")
                    return QJsonValue(QJsonValue::Undefined);
                return reply.contains("data") ? reply.value("data") : QJsonValue(true);
            }
            if (socket.state() != QLocalSocket::ConnectedState)
                break;
            socket.waitForReadyRead(100);
        }
        return QJsonValue(QJsonValue::Undefined);
    }

    QJsonValue get(const QString &property) { return call({"get_property", property}); }
    double timePos() { return get("time-pos").toDouble(-1); }

private:
    QLocalSocket socket;
    int lastId = 0;
};
