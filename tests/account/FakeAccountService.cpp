/*
 * Plays the account service over TLS on the local machine. Each connection carries one request:
 * onReadyRead() gathers it, answer() chooses the reply and records the request, and respond()
 * sends the reply after the scripted delay and closes. A POST first passes the strict checks in
 * handlePost() on its form, parameters, time and signature before handleKind() acts on users,
 * captchas, message codes and web logins, which last from one request to the next. Scripts queued
 * per path can replace, delay, drop or withhold a reply, and tests read the outcome in `received`.
 */
#include "FakeAccountService.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>

namespace {

// Every POST must carry all of these; handlePost() adds them to the path's own keys before it
// compares.
const QByteArrayList identityKeys = {"deviceid",  "deviceos", "devicetype",  "language",
                                     "productid", "softname", "softversion", "timestamp"};

// Codes for a missing identity value, as the service numbers them.
int identityCode(const QByteArray &key)
{
    static const QMap<QByteArray, int> codes = {
        {"productid", 11101}, {"deviceid", 11102}, {"devicetype", 11103},  {"deviceos", 11104},
        {"language", 11105},  {"softname", 11106}, {"softversion", 11107}, {"timestamp", 11108},
    };
    // An unknown key would give 0, but the caller passes only names from identityKeys, and each of
    // them has an entry.
    return codes.value(key);
}

// The parameters each path takes besides the identity ones.
const QMap<QByteArray, QList<QByteArrayList>> &kindKeys()
{
    // Each inner list is one accepted set, so "smsverify" can be called in two ways. The single
    // empty list of "wechatguid" means that the identity values alone are enough; with no list at
    // all, no request could match.
    static const QMap<QByteArray, QList<QByteArrayList>> kinds = {
        {"/api/v4/imgverify", {{"fontsize", "height", "length", "width"}}},
        {"/api/v4/smsverify",
         {{"account", "accounttype", "imgcode", "verifytype"},
          {"account", "accounttype", "bindaccount", "imgcode", "usertoken", "verifytype"}}},
        {"/api/v4/register", {{"account", "imgcode", "password", "smscode"}}},
        {"/api/v4/login", {{"account", "password"}}},
        {"/api/v4/loginquick", {{"account", "accounttype", "imgcode", "smscode"}}},
        {"/api/v4/forgetpwd", {{"account", "imgcode", "password", "smscode"}}},
        {"/api/v4/wechatguid", {{}}},
        {"/api/v4/wechatstate", {{"logintag"}}},
        {"/api/v4/memprofile", {{"account", "accounttype", "usertoken"}}},
    };
    return kinds;
}

void appendUtf8(QByteArray &out, uint cp)
{
    out += QString(QChar(static_cast<ushort>(cp))).toUtf8();
}

// A JSON string starting at `i` (at its quote); strict about escapes.
bool parseString(const QByteArray &s, int &i, QByteArray &out)
{
    // On success `i` stands just behind the closing quote, where the caller goes on. After a
    // failure `i` and `out` are left midway and must not be used.
    if (i >= s.size() || s[i] != '"')
        return false;
    ++i;
    out.clear();
    while (i < s.size()) {
        const char c = s[i++];
        if (c == '"')
            return true;
        // JSON forbids raw control characters in a string. Without the cast, UTF-8 bytes from 0x80
        // up would be negative where char is signed, and would be refused here as well.
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i >= s.size())
            return false;
        const char e = s[i++];
        switch (e) {
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
            break;
        case '/':
            out += '/';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            if (i + 4 > s.size())
                return false;
            bool ok = false;
            const uint cp = s.mid(i, 4).toUInt(&ok, 16);
            if (!ok)
                return false;
            i += 4;
            appendUtf8(out, cp);
            break;
        }
        default:
            return false;
        }
    }
    // The text ended before a closing quote.
    return false;
}

// A compact JSON object of string values, keeping the order of its keys.
bool parseFlatObject(const QByteArray &s, QList<QPair<QByteArray, QByteArray>> &out)
{
    int i = 0;
    if (s.isEmpty() || s[i++] != '{')
        return false;
    // "{}" is accepted and leaves `out` empty, provided nothing follows it.
    if (i < s.size() && s[i] == '}')
        return i + 1 == s.size();
    for (;;) {
        QByteArray key, value;
        // The order of the tests matters, as each one moves `i` on, and the bound is checked
        // before s[i] is read. For {"a":"1"} `i` goes from 1 to 4 behind the key, 5 behind the
        // colon and 8 behind the value. Spaces between the parts are refused.
        if (!parseString(s, i, key) || i >= s.size() || s[i++] != ':' || !parseString(s, i, value))
            return false;
        out.append({key, value});
        if (i >= s.size())
            return false;
        const char c = s[i++];
        // The brace must be the last byte, so anything after the object makes it invalid.
        if (c == '}')
            return i == s.size();
        if (c != ',')
            return false;
    }
}

QByteArray reply(int code, const QByteArray &message, QJsonObject extra = {})
{
    // Inserted after the extras, so `code` and `message` win over entries of the same name.
    extra.insert(QStringLiteral("code"), code);
    extra.insert(QStringLiteral("message"), QString::fromUtf8(message));
    return QJsonDocument(extra).toJson(QJsonDocument::Compact);
}

// A 78 x 30 PNG as the service draws its captchas (bars in place of letters:
// no font is needed, so the fake runs without a GUI application too).
QByteArray captchaPng()
{
    QImage image(78, 30, QImage::Format_RGB32);
    image.fill(QColor("#EEF2FF"));
    QPainter p(&image);
    // The bars start at x = 8, 25, 42 and 59 and at y = 6 or 10 in turn, so the last ends at 69
    // and the lowest at 26, inside the picture.
    for (int i = 0; i < 4; ++i)
        p.fillRect(8 + i * 17, 6 + (i % 2) * 4, 10, 16, QColor("#396FFE"));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray randomToken(int length)
{
    static const char chars[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QByteArray t;
    for (int i = 0; i < length; ++i)
        t += chars[QRandomGenerator::global()->bounded(62)];
    return t;
}

} // namespace

// Gives the first match. A missing key and an empty value look alike here, so handlePost() checks
// the set of keys before it looks for empty values.
QByteArray FakeAccountService::Received::value(const QByteArray &key) const
{
    for (const auto &p : params) {
        if (p.first == key)
            return p.second;
    }
    return QByteArray();
}

QByteArrayList FakeAccountService::Received::keys() const
{
    QByteArrayList k;
    for (const auto &p : params)
        k << p.first;
    return k;
}

FakeAccountService::FakeAccountService(QObject *parent) : QTcpServer(parent) {}

FakeAccountService::~FakeAccountService()
{
    // Done while the members still exist, because the sockets' handlers use connections_ and
    // buffers_.
    closeAll();
}

// The key file must hold an elliptic-curve key in PEM form. The system picks the port, so several
// test programs can run side by side; host() is useful only after this has returned true.
bool FakeAccountService::start(const QString &certFile, const QString &keyFile, int lifetimeMs)
{
    QFile c(certFile), k(keyFile);
    if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly))
        return false;
    cert_ = QSslCertificate(c.readAll(), QSsl::Pem);
    key_ = QSslKey(k.readAll(), QSsl::Ec, QSsl::Pem);
    if (cert_.isNull() || key_.isNull())
        return false;
    if (!listen(QHostAddress::LocalHost, 0))
        return false;
    QTimer::singleShot(lifetimeMs, this, [this] {
        qWarning("fake account service: lifetime over, shutting down");
        // close() only stops new connections, so the open ones have to be ended separately.
        close();
        closeAll();
    });
    return true;
}

QByteArray FakeAccountService::host() const
{
    return "127.0.0.1:" + QByteArray::number(serverPort());
}

// Both the time reply and the timestamp check use this clock. With a skew of -600 the service
// lives ten minutes in the past, and a client passes only if it follows the service's time.
qint64 FakeAccountService::serviceTime() const
{
    return QDateTime::currentSecsSinceEpoch() + clockSkew;
}

void FakeAccountService::addUser(const QByteArray &account, const QByteArray &password,
                                 const QByteArray &nickname)
{
    // An account that exists already is replaced: it gets a new uid and loses its token and
    // portrait.
    users[account] = User{password, nickname, QByteArray(), nextUid++, QByteArray()};
}

QByteArray FakeAccountService::signIn(const QByteArray &account, const QByteArray &headPortrait)
{
    // The lookup creates the account if it is missing; a uid of 0 shows that and is then replaced.
    // Each call makes a new token, so one given out earlier stops working.
    User &user = users[account];
    if (user.uid == 0)
        user.uid = nextUid++;
    user.token = randomToken(32);
    user.headPortrait = headPortrait;
    return user.token;
}

void FakeAccountService::confirmWebLogin(const QByteArray &logintag, const QByteArray &account)
{
    // Until this is set, "wechatstate" answers 11000 for the tag. The account need not exist,
    // since it is added at the next poll.
    webLogins_[logintag] = account;
}

void FakeAccountService::scriptCode(const QByteArray &path, int code, const QByteArray &message)
{
    Script s;
    s.body = reply(code, message);
    script(path, s);
}

int FakeAccountService::count(const QByteArray &path) const
{
    return static_cast<int>(std::count_if(received.begin(), received.end(),
                                          [&](const Received &r) { return r.path == path; }));
}

bool FakeAccountService::isCheckFailure(int code)
{
    // Covers the codes for missing identity values, 11101 to 11108. The 11000 of a waiting web
    // login is outside both ranges.
    return (code >= 20001 && code <= 20004) || (code >= 11101 && code <= 11120);
}

void FakeAccountService::closeAll()
{
    // A copy, because abort() can emit disconnected() at once, and that handler removes the socket
    // from connections_ during the loop.
    const auto sockets = connections_;
    for (const auto &s : sockets) {
        if (s)
            s->abort();
    }
}

void FakeAccountService::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    connections_.append(socket);
    // Certificate and key must be in place before startServerEncryption() begins the handshake.
    socket->setLocalCertificate(cert_);
    socket->setPrivateKey(key_);
    socket->setProtocol(QSsl::TlsV1_2OrLater);
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QSslSocket::disconnected, this, [this, socket] {
        connections_.removeAll(socket);
        buffers_.remove(socket);
        socket->deleteLater();
    });
    connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QAbstractSocket::errorOccurred),
            this, [this, socket](QAbstractSocket::SocketError) {
                // An error may leave the socket connected, and then it is kept. If disconnected()
                // comes as well, the clean-up runs twice without harm: the removals find nothing,
                // and deleteLater() may be repeated.
                if (socket->state() == QAbstractSocket::UnconnectedState) {
                    connections_.removeAll(socket);
                    buffers_.remove(socket);
                    socket->deleteLater();
                }
            });
    socket->startServerEncryption();
}

void FakeAccountService::onReadyRead(QSslSocket *socket)
{
    // A request can arrive in pieces, so they are collected per socket, and the headers are read
    // again each time until the whole request is there.
    QByteArray &buf = buffers_[socket];
    buf += socket->readAll();
    const int end = buf.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = buf.left(end).split('\n');
    // value() gives an empty array for a missing part, so a broken request line ends as a 404 in
    // answer().
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    Received r;
    r.method = requestLine.value(0);
    r.path = requestLine.value(1);
    // Stays 0 without a Content-Length header, so a GET is complete at the blank line.
    int length = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const int colon = line.indexOf(':');
        // Header names are case-insensitive, so they are compared in lower case.
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-type")
            r.contentType = value;
        else if (name == "content-length")
            length = value.toInt();
    }
    // The 4 is the blank line's "\r\n\r\n". With headers ending at 200 and a body of 50, the
    // request is complete at 254 bytes.
    if (buf.size() < end + 4 + length)
        return;
    // Copied out before the next line removes the entry that `buf` refers to.
    r.body = buf.mid(end + 4, length);
    buffers_.remove(socket); // one request per connection
    // Bytes that still arrive are ignored instead of starting a second request.
    disconnect(socket, &QSslSocket::readyRead, this, nullptr);
    answer(socket, r);
}

void FakeAccountService::respond(QSslSocket *socket, int status, const QByteArray &body)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error");
    head += "\r\nContent-Type: application/json;charset=utf-8\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head + body);
    // Closes only after the written bytes have gone out.
    socket->disconnectFromHost();
}

void FakeAccountService::answer(QSslSocket *socket, Received &r)
{
    Script s;
    // Each request uses up one script of its path, in the order they were queued; with none left,
    // the defaults of Script apply. value() does the test so that a look adds no empty entry.
    if (!scripts_.value(r.path).isEmpty())
        s = scripts_[r.path].takeFirst();

    QByteArray body;
    int status = s.status;
    if (r.method == "GET" && r.path == "/api/v4/getutctime") {
        r.code = Ok;
        body = "{\"code\":10000,\"utctime\":" + QByteArray::number(serviceTime()) + "}";
    } else if (r.method == "GET" && files.contains(r.path)) {
        r.code = Ok;
        body = files.value(r.path);
    } else if (r.method == "POST" && kindKeys().contains(r.path)) {
        // Runs even if a script replaces the reply below, so the parameters are recorded and the
        // request still has its effect on users and codes.
        body = handlePost(r);
    } else {
        r.code = 404;
        status = 404;
        body = reply(404, "no such interface");
    }
    // An empty body in a script means "keep the real reply", so a truly empty reply needs the
    // separate flag. The code 0 marks a reply that the checks did not produce.
    if (!s.body.isEmpty() || s.emptyBody) {
        body = s.body;
        r.code = 0;
    }
    r.reply = body;
    QElapsedTimer clock;
    clock.start();
    // Counted from the clock's own reference point, so only the difference between two requests
    // means something.
    r.atMs = clock.msecsSinceReference();
    // Recorded before any delay, drop or hang, so a test also sees requests that never get an
    // answer.
    received.append(r);
    emit requestReceived();

    // The socket stays open and silent until the client gives up or closeAll() ends it.
    if (s.hang)
        return;
    // The client may leave during the delay and the socket be deleted; the guard is then null, and
    // respond() returns at once.
    QPointer<QSslSocket> guarded(socket);
    if (s.drop) {
        QTimer::singleShot(s.delayMs, this, [guarded] {
            if (guarded)
                guarded->abort();
        });
        return;
    }
    // The time is read when the answer leaves, as a real service would.
    const bool timeReply = r.path == "/api/v4/getutctime" && s.body.isEmpty() && !s.emptyBody;
    const int index = received.size() - 1;
    QTimer::singleShot(s.delayMs, this, [this, guarded, status, body, timeReply, index] {
        QByteArray b = body;
        if (timeReply) {
            b = "{\"code\":10000,\"utctime\":" + QByteArray::number(serviceTime()) + "}";
            // A test may have emptied `received` during the delay, so the index is checked before
            // use.
            if (index < received.size())
                received[index].reply = b;
        }
        respond(guarded, status, b);
    });
}

QByteArray FakeAccountService::handlePost(Received &r)
{
    // The checks below run in a fixed order and the first failure decides the code; a request with
    // a wrong key order and a wrong signature reports the key order.
    auto fail = [&](int code, const QByteArray &message) {
        r.code = code;
        return reply(code, message);
    };
    if (r.contentType != "application/json")
        return fail(BadContentType, "content type");
    if (!parseFlatObject(r.body, r.params))
        return fail(BadBody, "body is not a compact object of strings");

    QByteArrayList keys = r.keys();
    if (keys.isEmpty() || keys.last() != "datasign")
        return fail(BadKeyOrder, "datasign must come last");
    keys.removeLast();
    // Sorted order alone would let a repeated key through, so neighbours are compared as well.
    if (!std::is_sorted(keys.begin(), keys.end()) ||
        std::adjacent_find(keys.begin(), keys.end()) != keys.end())
        return fail(BadKeyOrder, "keys out of order");

    bool known = false;
    for (QByteArrayList expected : kindKeys().value(r.path)) {
        expected += identityKeys;
        std::sort(expected.begin(), expected.end());
        // The lists must be equal, so one parameter too many fails just like one missing. For
        // "wechatstate", "logintag" sorts between "language" and "productid".
        known = known || expected == keys;
    }
    if (!known)
        return fail(BadParameterSet, "wrong parameters for " + r.path);

    for (const QByteArray &k : identityKeys) {
        // The keys are known to be present by now, so this catches empty values: an empty
        // "deviceid" gives 11102.
        if (r.value(k).isEmpty())
            return fail(identityCode(k), "missing " + k);
    }
    bool numeric = false;
    const qint64 ts = r.value("timestamp").toLongLong(&numeric);
    if (!numeric)
        return fail(BadTimestamp, "timestamp");
    // The limit itself is outside: with a window of 300 seconds, 299 passes and 300 does not.
    if (qAbs(ts - serviceTime()) >= timestampWindow)
        return fail(TimestampWindow, "timestamp out of window");

    QByteArray text;
    for (const auto &p : r.params) {
        if (p.first == "datasign")
            break;
        if (!text.isEmpty())
            text += '&';
        text += p.first + '=' + p.second;
    }
    // The key follows the last value with no "&" between, as in "a=1&b=2" and then the key. The
    // values are the decoded ones, in the order received.
    text += signKey;
    // toHex() writes lower case, so a signature in capitals does not match.
    if (QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex() != r.value("datasign"))
        return fail(BadSignature, "datasign");

    return handleKind(r);
}

// `user` must be the stored entry and not a copy, or the new token would be lost. A new token ends
// the session of the one before it.
QByteArray FakeAccountService::userInfo(const QByteArray &account, User &user, bool newToken)
{
    if (newToken || user.token.isEmpty())
        user.token = randomToken(32);
    QJsonObject info{
        {"usertoken", QString::fromUtf8(user.token)},
        {"nickname",
         QString::fromUtf8(user.nickname.isEmpty() && nicknameFallback ? account : user.nickname)},
        {"head_portrait", QString::fromUtf8(user.headPortrait)},
        {"username", QString::fromUtf8(account)},
        {"uid", user.uid},
    };
    return reply(Ok, "ok", {{"userinfo", info}});
}

QByteArray FakeAccountService::handleKind(Received &r)
{
    auto answer = [&](int code, const QByteArray &message) {
        r.code = code;
        return reply(code, message);
    };
    r.code = Ok;
    const QByteArray account = r.value("account");
    const QByteArray device = r.value("deviceid");
    // A message code belongs to an account and a purpose: one stored under "user1|register" does
    // not serve a quick login. The last test is needed because an account without a sent code
    // yields an empty value, which would equal an empty "smscode".
    const auto smsOk = [&](const QByteArray &type) {
        return r.value("imgcode") == captchas_.value(device) &&
               smsSent_.value(account + '|' + type) == r.value("smscode") &&
               !r.value("smscode").isEmpty();
    };

    if (r.path == "/api/v4/imgverify") {
        // Kept per device, so the calls that follow must name the same "deviceid" to have the
        // image code accepted.
        captchas_[device] = imgCode;
        return reply(Ok, "data:image/png;base64," + captchaPng().toBase64());
    }
    if (r.path == "/api/v4/smsverify") {
        const QByteArray type = r.value("verifytype");
        if (r.value("imgcode").isEmpty() || r.value("imgcode") != captchas_.value(device))
            return answer(19001, "imgcode");
        // Registering needs a free account and a reset an existing one; a quick login accepts
        // either, as it can create the account.
        if (type == "register" && users.contains(account))
            return answer(19003, "account exists");
        if ((type == "forgetpwd") && !users.contains(account))
            return answer(19002, "account does not exist");
        if (type != "register" && type != "quicklogin" && type != "forgetpwd")
            return answer(18007, "verifytype");
        smsSent_[account + '|' + type] = smsCode;
        return reply(Ok, "sent");
    }
    if (r.path == "/api/v4/register") {
        // 10061 depends on the path: here the account exists, under "login" it does not, and under
        // "forgetpwd" the password is unchanged.
        if (users.contains(account))
            return answer(10061, "registered already");
        if (!smsOk("register"))
            return answer(19004, "codes");
        addUser(account, r.value("password"));
        return userInfo(account, users[account], true);
    }
    if (r.path == "/api/v4/login") {
        if (!users.contains(account))
            return answer(10061, "no such account");
        if (users[account].password != r.value("password"))
            return answer(10062, "wrong password");
        return userInfo(account, users[account], true);
    }
    if (r.path == "/api/v4/loginquick") {
        if (!smsOk("quicklogin"))
            return answer(19004, "codes");
        if (!users.contains(account))
            addUser(account, randomToken(12));
        return userInfo(account, users[account], true);
    }
    if (r.path == "/api/v4/forgetpwd") {
        if (!users.contains(account))
            return answer(10060, "reset failed");
        if (!smsOk("forgetpwd"))
            return answer(19004, "codes");
        if (users[account].password == r.value("password"))
            return answer(10061, "same password");
        users[account].password = r.value("password");
        return reply(Ok, "reset");
    }
    if (r.path == "/api/v4/memprofile") {
        // The test for an empty token keeps a user who never signed in from matching an empty
        // "usertoken".
        if (!users.contains(account) || users[account].token.isEmpty() ||
            users[account].token != r.value("usertoken"))
            return answer(10060, "invalid token");
        // Asking for the profile keeps the token, so the client can go on using the one it sent.
        return userInfo(account, users[account], false);
    }
    if (r.path == "/api/v4/wechatguid") {
        const QByteArray tag = randomToken(32);
        // The empty entry means that the tag is known but not confirmed yet; "wechatstate" answers
        // 11000 for it and 19007 for a tag that was never given out.
        webLogins_[tag] = QByteArray();
        return reply(Ok, "ok", {{"logintag", QString::fromLatin1(tag)}});
    }
    if (r.path == "/api/v4/wechatstate") {
        const QByteArray tag = r.value("logintag");
        if (!webLogins_.contains(tag))
            return answer(19007, "no such logintag");
        const QByteArray who = webLogins_.value(tag);
        if (who.isEmpty())
            return answer(11000, "waiting");
        if (!users.contains(who))
            addUser(who, randomToken(12));
        return userInfo(who, users[who], true);
    }
    // Reached only if kindKeys() gains a path that has no branch above.
    return answer(10060, "failed");
}
