#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

class QSslSocket;

// A local stand-in for the account web service: HTTPS on 127.0.0.1 only, one
// request per connection. Every POST is checked the way the service checks
// it (content type, compact body, key order, parameter set, identity values,
// timestamp window, MD5 signature) before it reaches a small in-memory user
// table. Replies can be delayed, held, dropped or replaced per path. The
// service shuts itself down after its lifetime, so a test cannot hang on it.
class FakeAccountService : public QTcpServer
{
    Q_OBJECT
public:
    // Codes of the checks; the others are the service's own.
    enum Code
    {
        Ok = 10000,
        BadContentType = 20001,
        BadKeyOrder = 20002,
        BadBody = 20003,
        BadParameterSet = 20004,
        BadTimestamp = 11108,
        TimestampWindow = 11120,
        BadSignature = 11110,
    };

    struct Script
    {
        int delayMs = 0;
        bool hang = false;      // never answer; the connection stays open
        bool drop = false;      // close the connection without an answer
        int status = 200;       // HTTP status of the answer
        QByteArray body;        // replaces the answer's body when not empty
        bool emptyBody = false; // answer without any body
    };

    struct Received
    {
        QByteArray method;
        QByteArray path;
        QByteArray contentType;
        QList<QPair<QByteArray, QByteArray>> params; // as sent, datasign included
        QByteArray body;
        int code = 0; // the code answered; 0 when scripted
        QByteArray reply;
        qint64 atMs = 0; // arrival: QElapsedTimer::msecsSinceReference() at that moment
        QByteArray value(const QByteArray &key) const;
        QByteArrayList keys() const;
    };

    struct User
    {
        QByteArray password;
        QByteArray nickname;
        QByteArray token;
        qint64 uid = 0;
        QByteArray headPortrait;
    };

    explicit FakeAccountService(QObject *parent = nullptr);
    ~FakeAccountService() override;

    bool start(const QString &certFile, const QString &keyFile, int lifetimeMs = 120000);
    QByteArray host() const;

    QByteArray signKey = "TestSignKey0123456";
    qint64 clockSkew = 0;          // seconds the service's clock is ahead
    qint64 timestampWindow = 120;  // a timestamp this far off is refused
    QByteArray imgCode = "7K3P";   // the captcha every imgverify shows
    QByteArray smsCode = "246810"; // the code every smsverify "sends"
    qint64 nextUid = 500001;       // the uid the next new user gets
    // When false, a user without a nickname is answered with an empty one
    // instead of the account.
    bool nicknameFallback = true;

    // Files served to GET requests by path (avatars); other GETs get 404.
    QMap<QByteArray, QByteArray> files;

    QMap<QByteArray, User> users;
    void addUser(const QByteArray &account, const QByteArray &password,
                 const QByteArray &nickname = QByteArray());
    // Gives the user a token (as a sign-in would) and an avatar address.
    QByteArray signIn(const QByteArray &account, const QByteArray &headPortrait = QByteArray());
    // Finishes the web sign-in named by `logintag` as `account`.
    void confirmWebLogin(const QByteArray &logintag, const QByteArray &account);

    void script(const QByteArray &path, const Script &s) { scripts_[path].append(s); }
    void clearScripts() { scripts_.clear(); }
    // The next answer on `path` is this code (the service's own logic still runs).
    void scriptCode(const QByteArray &path, int code, const QByteArray &message = "scripted");
    // The SMS code last sent to `account` for `verifytype`; empty when none.
    QByteArray sentSmsCode(const QByteArray &account, const QByteArray &verifytype) const
    {
        return smsSent_.value(account + '|' + verifytype);
    }

    QList<Received> received;
    int count(const QByteArray &path) const;
    // True when the code is one of the request checks above (or 111xx).
    static bool isCheckFailure(int code);
    int openConnections() const { return connections_.size(); }
    qint64 serviceTime() const;

    // Closes every connection, held ones too.
    void closeAll();

signals:
    void requestReceived();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void onReadyRead(QSslSocket *socket);
    void answer(QSslSocket *socket, Received &request);
    QByteArray handlePost(Received &request);
    QByteArray handleKind(Received &request);
    QByteArray userInfo(const QByteArray &account, User &user, bool newToken);
    static void respond(QSslSocket *socket, int status, const QByteArray &body);

    QSslCertificate cert_;
    QSslKey key_;
    QHash<QSslSocket *, QByteArray> buffers_;
    QList<QPointer<QSslSocket>> connections_;
    QMap<QByteArray, QList<Script>> scripts_;
    QMap<QByteArray, QByteArray> captchas_;  // deviceid -> captcha shown
    QMap<QByteArray, QByteArray> smsSent_;   // account|verifytype -> code
    QMap<QByteArray, QByteArray> webLogins_; // logintag -> account ("" pending)
};
