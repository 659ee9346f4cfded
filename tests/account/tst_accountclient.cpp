// The web-interface client and its transport against the local fake service:
// what each request kind sends, how replies come back, and how failures look.
#include "AccountTestKit.h"
#include "FakeAccountService.h"
#include "WebInterfaceClient.h"
#include "curlhttp.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSslSocket>
#include <QTest>

#include <thread>

using acctest::ReplySink;
using velmora::qsk::curlhttp;

namespace {

// Equal to the fake service's default `signKey`, so requests pass the signature check unless a
// test writes another key into the settings.
const QByteArray kKey = "TestSignKey0123456";
const QByteArray kFormType = "application/x-www-form-urlencoded;charset:utf-8";

// Selects the client method that everyKind() calls. These values are not the request types in
// replies, which stand in the "type" column. Two kinds may share a path, as WechatGuid and QQGuid
// do.
enum Kind
{
    ImgVerify,
    SmsVerify,
    SmsVerifyBind,
    Register,
    Login,
    LoginQuick,
    ForgetPwd,
    WechatGuid,
    QQGuid,
    WechatState,
    MemProfile,
    UtcTime,
};

// Text that is not a JSON object gives an empty object, so a code read from it is 0 and the
// comparison fails in the ordinary way.
QJsonObject json(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The error text is not valid JSON: in {"code":7curl_easy_perform error } the number runs straight
// into the words. The parse must fail, so that a caller reading the reply as JSON finds no code in
// it.
bool isErrorReply(const QString &text)
{
    return text.startsWith("{\"code\":") && text.endsWith("curl_easy_perform error }") &&
           QJsonDocument::fromJson(text.toUtf8()).isNull();
}

// Every log line of the process while it lives, from any thread.
class LogCapture
{
public:
    // Only one instance may live at a time. A second one would store handle() itself as the
    // previous handler, and handle() would then call itself without end.
    LogCapture() { previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(previous); }
    static QStringList lines()
    {
        // The client's workers log from their own threads, so the list is copied under the lock.
        QMutexLocker locker(&mutex);
        return captured;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        {
            // The lock ends before the previous handler is called. If that handler logged
            // something itself, this function would be entered again and would block on a mutex it
            // already holds.
            QMutexLocker locker(&mutex);
            captured << text;
        }
        if (previous)
            previous(type, context, text);
    }
    // Qt takes a plain function as message handler, so the state has to be static. `captured` is
    // not emptied between instances; lines() also returns what earlier ones collected.
    static inline QtMessageHandler previous = nullptr;
    static inline QMutex mutex;
    static inline QStringList captured;
};

// The text values of `object` under keys that name a token, at any depth.
void tokensIn(const QJsonObject &object, QStringList &out)
{
    // {"code":10000,"userinfo":{"usertoken":"abc"}} yields "abc": the nested object is entered,
    // the number is passed over. Arrays are not searched.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isObject())
            tokensIn(it.value().toObject(), out);
        else if (it.key().contains("token", Qt::CaseInsensitive) && it.value().isString())
            out << it.value().toString();
    }
}

} // namespace

// The tests share one fake service and, through the client classes, one stored server time and
// clock offset for the whole process. Qt Test runs the slots in the order they are declared, and
// some tests rely on that: the first needs a process without a server time, and later ones need
// one to be stored. A test that moves the clock must put it back with resetServerTime().
class tst_AccountClient : public QObject
{
    Q_OBJECT

    acctest::Pki pki;
    FakeAccountService *fake = nullptr;
    // Taken while the test object is constructed, which happens on the main thread; the thread
    // checks on replies compare with it.
    std::thread::id mainThread = std::this_thread::get_id();

    // Rewrites the settings file. Tests that need other settings write them before they make their
    // client, and init() restores these for the next test.
    void useFake(const QByteArray &key = kKey)
    {
        acctest::writeSettings(fake->host(), pki.caFile, key);
    }

    // Sends one request and waits for its reply on the main thread.
    template <typename F> ReplySink::Reply roundTrip(ReplySink &sink, F send)
    {
        // The count is taken before sending, so the reply at that index is the first one to arrive
        // afterwards. An older request must not still be open, or its reply would be taken for
        // this one. Waiting keeps the event loop running, which the fake service needs too, as it
        // lives on this thread. On a time-out the result is a default Reply.
        const int before = sink.replies.size();
        send();
        if (!QTest::qWaitFor([&] { return sink.replies.size() > before; }, 10000))
            return {};
        return sink.replies.value(before);
    }

    FakeAccountService::Received lastOf(const QByteArray &path) const
    {
        // Searched from the end, because a test may send several requests to one path. Without a
        // match the result is a default Received with an empty path.
        for (int i = fake->received.size() - 1; i >= 0; --i) {
            if (fake->received[i].path == path)
                return fake->received[i];
        }
        return {};
    }

    void resetServerTime()
    {
        // The offset is static, so a skew left by one test would shift the timestamps of every
        // later client. A time request against an unskewed service brings it back to 0.
        fake->clockSkew = 0;
        ReplySink sink;
        auto client = acctest::makeClient(&sink);
        client->requestUtcTime(1004);
        QTRY_COMPARE(sink.replies.size(), 1);
        QCOMPARE(WebInterfaceClient::serverTimeOffset(), qint64(0));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QSslSocket::supportsSsl(), "Qt has no TLS back end");
        acctest::useOwnDataFolder(TONARIA_TEST_NAME);
        QString error;
        QVERIFY2(pki.make(&error), qPrintable(error));
        // Owned by the test object as its QObject parent, so it lives through all tests.
        fake = new FakeAccountService(this);
        QVERIFY(fake->start(pki.serverCert, pki.serverKey));
        useFake();
    }

    void init()
    {
        fake->received.clear();
        fake->clearScripts();
        fake->clockSkew = 0;
        // Connections of the previous test may still be closing. Waiting for them keeps the
        // connection counts in the next test exact.
        QTRY_COMPARE(fake->openConnections(), 0);
        useFake();
    }

    // Runs first: nothing has stored a server time in this process yet.
    void firstClientFetchesServerTime()
    {
        // Zero stands for no stored time, the condition under which a new client asks for it by
        // itself.
        QCOMPARE(curlhttp::serverTime(), qint64(0));
        // 130 s lies outside the service's window of 120 s, so a timestamp from the local clock is
        // refused and a corrected one is accepted.
        fake->clockSkew = 130;
        fake->addUser("13800000000", "secret");
        FakeAccountService::Script slow;
        // Holds back the answer to the time request that the client's constructor sends, long
        // enough for the first sign-in to be signed with an uncorrected timestamp.
        slow.delayMs = 1500;
        fake->script("/api/v4/getutctime", slow);

        ReplySink sink;
        auto client = acctest::makeClient(&sink);
        // The time reply is still on its way: the timestamp is the local
        // clock, which the service (130 s ahead) refuses.
        ReplySink::Reply r =
            roundTrip(sink, [&] { client->requestLogin("13800000000", "secret", 107); });
        QCOMPARE(json(r.text).value("code").toInt(), int(FakeAccountService::TimestampWindow));
        // Two seconds of tolerance cover clock ticks between signing and checking.
        QVERIFY(qAbs(lastOf("/api/v4/login").value("timestamp").toLongLong() -
                     QDateTime::currentSecsSinceEpoch()) <= 2);

        // The constructor's own time request, made without a callback, still
        // stores the time and sets the offset; nobody is told of its reply.
        QTRY_VERIFY_WITH_TIMEOUT(curlhttp::serverTime() > 0, 5000);
        QVERIFY(qAbs(curlhttp::serverTime() - fake->serviceTime()) <= 2);
        QVERIFY(qAbs(WebInterfaceClient::serverTimeOffset() - 130) <= 1);
        QCOMPARE(sink.replies.size(), 1);

        // The same sign-in now passes, as its timestamp is the local time plus about 130 s.
        r = roundTrip(sink, [&] { client->requestLogin("13800000000", "secret", 108); });
        QCOMPARE(json(r.text).value("code").toInt(), 10000);
        QVERIFY(qAbs(lastOf("/api/v4/login").value("timestamp").toLongLong() -
                     fake->serviceTime()) <= 2);

        // With a server time stored, a new client asks for none.
        auto second = acctest::makeClient(&sink);
        // A request that should not be sent needs time to arrive, or the count below would prove
        // nothing.
        QTest::qWait(300);
        QCOMPARE(fake->count("/api/v4/getutctime"), 1);

        // Without this the offset of 130 s would stay and spoil the timestamps of the tests that
        // follow.
        resetServerTime();
    }

    void everyKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("objectId");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QVariantMap>("values");

        // The identity parameters that each POST in this table carries besides its own.
        const QStringList id = {"deviceid",  "deviceos", "devicetype",  "language",
                                "productid", "softname", "softversion", "timestamp"};
        // Merges a request's own keys with the identity keys in the order they must be sent, which
        // is ascending. For {"logintag"} it lands between "language" and "productid". The
        // signature is left out, since the test takes it off before comparing.
        auto keys = [&](QStringList extra) {
            extra += id;
            std::sort(extra.begin(), extra.end());
            return extra;
        };
        // This row and the next write out the full list instead of using keys(), so the expected
        // order does not rest on the helper alone.
        QTest::newRow("imgverify")
            << int(ImgVerify) << 29 << 100 << QByteArray("/api/v4/imgverify")
            << QStringList{"deviceid", "deviceos",    "devicetype", "fontsize",
                           "height",   "language",    "length",     "productid",
                           "softname", "softversion", "timestamp",  "width"}
            << QVariantMap{{"width", "78"}, {"height", "30"}, {"length", "4"}, {"fontsize", "15"}};
        // The bind account and token are passed as empty strings here, and neither key may appear
        // in the body. The next row passes both and expects both.
        QTest::newRow("smsverify")
            << int(SmsVerify) << 30 << 101 << QByteArray("/api/v4/smsverify")
            << QStringList{"account",    "accounttype", "deviceid",  "deviceos",
                           "devicetype", "imgcode",     "language",  "productid",
                           "softname",   "softversion", "timestamp", "verifytype"}
            << QVariantMap{{"account", "13800000001"},
                           {"accounttype", "0"},
                           {"imgcode", "7K3P"},
                           {"verifytype", "register"}};
        QTest::newRow("smsverify with token")
            << int(SmsVerifyBind) << 30 << 104 << QByteArray("/api/v4/smsverify")
            << keys({"account", "accounttype", "bindaccount", "imgcode", "usertoken", "verifytype"})
            << QVariantMap{{"bindaccount", "13900000000"},
                           {"usertoken", "tok123"},
                           {"verifytype", "quicklogin"}};
        QTest::newRow("register") << int(Register) << 31 << 102 << QByteArray("/api/v4/register")
                                  << keys({"account", "imgcode", "password", "smscode"})
                                  << QVariantMap{{"account", "13800000002"},
                                                 {"password", "pw1"},
                                                 {"smscode", "246810"},
                                                 {"imgcode", "7K3P"}};
        // The quote, backslash and non-ASCII letter must survive JSON escaping and UTF-8, and
        // client and service must still compute the same signature over them.
        QTest::newRow("login") << int(Login) << 32 << 107 << QByteArray("/api/v4/login")
                               << keys({"account", "password"})
                               << QVariantMap{{"account", "13800000000"},
                                              {"password", "pa\"ss\\wörd"}};
        // The codes need not be right. The row checks the request, so an answer that refuses the
        // account or code is acceptable; a failed request check is not.
        QTest::newRow("loginquick")
            << int(LoginQuick) << 33 << 108 << QByteArray("/api/v4/loginquick")
            << keys({"account", "accounttype", "imgcode", "smscode"})
            << QVariantMap{{"account", "13800000003"},
                           {"accounttype", "0"},
                           {"smscode", "1"},
                           {"imgcode", "2"}};
        QTest::newRow("forgetpwd") << int(ForgetPwd) << 34 << 109 << QByteArray("/api/v4/forgetpwd")
                                   << keys({"account", "imgcode", "password", "smscode"})
                                   << QVariantMap{{"account", "13800000000"},
                                                  {"password", "new"},
                                                  {"smscode", "3"},
                                                  {"imgcode", "4"}};
        QTest::newRow("wechatguid")
            << int(WechatGuid) << 41 << 111 << QByteArray("/api/v4/wechatguid") << keys({})
            << QVariantMap{};
        // On the wire this equals the WeChat row; only the type, 51 instead of 41, tells the two
        // replies apart.
        QTest::newRow("qq guid") << int(QQGuid) << 51 << 110 << QByteArray("/api/v4/wechatguid")
                                 << keys({}) << QVariantMap{};
        QTest::newRow("wechatstate")
            << int(WechatState) << 42 << 113 << QByteArray("/api/v4/wechatstate")
            << keys({"logintag"}) << QVariantMap{{"logintag", "TAG0123"}};
        QTest::newRow("memprofile")
            << int(MemProfile) << 45 << 1002 << QByteArray("/api/v4/memprofile")
            << keys({"account", "accounttype", "usertoken"})
            << QVariantMap{
                   {"account", "13800000000"}, {"accounttype", "0"}, {"usertoken", "stored-token"}};
        // The one GET in the table: it has no parameters and no signature, so the test returns
        // before the body checks.
        QTest::newRow("getutctime")
            << int(UtcTime) << 65 << 1004 << QByteArray("/api/v4/getutctime") << QStringList{}
            << QVariantMap{};
    }
    void everyKind()
    {
        QFETCH(int, kind);
        QFETCH(int, type);
        QFETCH(int, objectId);
        QFETCH(QByteArray, path);
        QFETCH(QStringList, keys);
        QFETCH(QVariantMap, values);
        // A key the row does not have gives an empty byte array.
        auto v = [&](const char *k) { return values.value(k).toString().toUtf8(); };

        ReplySink sink;
        LogCapture log;
        auto client = acctest::makeClient(&sink);
        // Neither 0 (accepted) nor 1 (refused), so a kind without a case in the switch fails the
        // check below.
        int rc = -1;
        switch (Kind(kind)) {
        case ImgVerify:
            rc = client->requestImgVerify(78, 30, 4, 15, objectId);
            break;
        case SmsVerify:
            rc = client->requestSmsVerify(v("account"), 0, v("imgcode"), v("verifytype"), "", "",
                                          objectId);
            break;
        case SmsVerifyBind:
            // The account and captcha are fixed because this row compares just the bind account,
            // token and verify type.
            rc = client->requestSmsVerify("13800000000", 0, "7K3P", v("verifytype"),
                                          v("bindaccount"), v("usertoken"), objectId);
            break;
        case Register:
            rc = client->requestRegister(v("account"), v("password"), v("smscode"), v("imgcode"),
                                         objectId);
            break;
        case Login:
            rc = client->requestLogin(v("account"), v("password"), objectId);
            break;
        case LoginQuick:
            rc = client->requestLoginQuick(v("account"), 0, v("smscode"), v("imgcode"), objectId);
            break;
        case ForgetPwd:
            rc = client->requestForgetPwd(v("account"), v("password"), v("smscode"), v("imgcode"),
                                          objectId);
            break;
        case WechatGuid:
            rc = client->requestWechatGuid(objectId);
            break;
        case QQGuid:
            rc = client->requestQQGuid(objectId);
            break;
        case WechatState:
            rc = client->requestWechatState(v("logintag"), objectId);
            break;
        case MemProfile:
            rc = client->requestMemProfile(v("account"), 0, v("usertoken"), objectId);
            break;
        case UtcTime:
            rc = client->requestUtcTime(objectId);
            break;
        }
        QCOMPARE(rc, 0);

        QTRY_COMPARE(sink.replies.size(), 1);
        // Exactly one request arrives because an earlier test has stored a server time. Without
        // one, the constructor's own time request would be counted as well.
        QCOMPARE(fake->received.size(), 1);
        const FakeAccountService::Received &got = fake->received.first();
        QCOMPARE(got.path, path);

        // The reply reaches the callback on a worker thread with this
        // request's type and object id, and the owner on the main thread.
        const ReplySink::Reply r = sink.replies.first();
        QCOMPARE(r.type, type);
        QCOMPARE(r.objectId, objectId);
        QCOMPARE(r.text.toUtf8(), got.reply);
        // A default thread id belongs to no thread, so this catches a callback that never recorded
        // where it ran.
        QVERIFY(r.callbackThread != std::thread::id());
        QVERIFY(r.callbackThread != mainThread);
        QVERIFY(r.slotThread == mainThread);

        // Nothing secret reaches the log: no key, code, password or token, and
        // neither the request's body nor the reply.
        const QString logged = LogCapture::lines().join('\n');
        // Shows that the capture really sees the worker's lines. With an empty log the searches
        // for secrets would all succeed without proving anything.
        QVERIFY2(logged.contains("worker succ"), qPrintable(logged));
        QStringList secrets{QString::fromLatin1(kKey), QString::fromUtf8(got.reply),
                            QString::fromUtf8(got.value("datasign"))};
        // Keys that the row lacks add empty strings, which the length test in the loop lets pass.
        for (const char *key : {"password", "smscode", "imgcode", "usertoken"})
            secrets << values.value(key).toString();
        if (!got.body.isEmpty())
            secrets << QString::fromUtf8(got.body);
        tokensIn(json(r.text), secrets);
        // (Values of a few characters cannot be told from line numbers and ids.)
        for (const QString &secret : secrets)
            QVERIFY2(secret.size() < 4 || !logged.contains(secret), qPrintable(secret));

        if (kind == UtcTime) {
            QCOMPARE(got.method, QByteArray("GET"));
            QCOMPARE(got.contentType, kFormType);
            QVERIFY(got.body.isEmpty());
            return;
        }
        QCOMPARE(got.method, QByteArray("POST"));
        QCOMPARE(got.contentType, QByteArray("application/json"));
        // The service may still answer with an account error, such as a wrong SMS code. What must
        // hold is that content type, key order, parameter set, timestamp and signature were
        // accepted.
        QVERIFY2(!FakeAccountService::isCheckFailure(got.code), got.reply.constData());

        QStringList sent;
        for (const QByteArray &k : got.keys())
            sent << QString::fromLatin1(k);
        // The signature must be the last parameter. Removing it here leaves the list that is
        // compared in sending order, so a wrong order fails as much as a missing key.
        QCOMPARE(sent.takeLast(), QString("datasign"));
        QCOMPARE(sent, keys);
        QCOMPARE(got.value("deviceid"), acctest::kDeviceId);
        QCOMPARE(got.value("deviceos"), QByteArray("macosmacos"));
        QCOMPARE(got.value("devicetype"), QByteArray("PC"));
        QCOMPARE(got.value("language"), QByteArray("zh-cn"));
        QCOMPARE(got.value("productid"), QByteArray("318"));
        QCOMPARE(got.value("softname"), acctest::kSoftName);
        QCOMPARE(got.value("softversion"), QByteArray("2.6.0.0"));
        // Holds only while the clock offset is 0, which is why tests with a skew reset it.
        QVERIFY(qAbs(got.value("timestamp").toLongLong() - QDateTime::currentSecsSinceEpoch()) <=
                2);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            QCOMPARE(got.value(it.key().toLatin1()), it.value().toString().toUtf8());
    }

    void withoutCallbackOnlyTimeIsSent()
    {
        ReplySink sink;
        // The last argument leaves the client without a callback. A request whose reply nobody
        // could receive is then turned down with 1 instead of 0.
        auto client = acctest::makeClient(&sink, 0, false);
        QCOMPARE(client->requestLogin("a", "b", 107), 1);
        QCOMPARE(client->requestImgVerify(78, 30, 4, 15, 100), 1);
        QCOMPARE(client->requestSmsVerify("a", 0, "c", "register", "", "", 101), 1);
        QCOMPARE(client->requestMemProfile("a", 0, "t", 1002), 1);
        QCOMPARE(client->requestWechatGuid(111), 1);
        QTest::qWait(300);
        QCOMPARE(fake->received.size(), 0);

        // The time request is still accepted, because the client itself uses the result: it stores
        // the server time and offset.
        QCOMPARE(client->requestUtcTime(1004), 0);
        QTRY_COMPARE(fake->count("/api/v4/getutctime"), 1);
        QTest::qWait(100);
        QCOMPARE(sink.replies.size(), 0);
    }

    void serverTimeOffset_data()
    {
        QTest::addColumn<qint64>("skew");
        QTest::addColumn<qint64>("offset");
        // A small difference is ignored: at 100 s the offset stays 0, and the sign-in below still
        // passes because 100 is inside the service's window of 120. At 130 s in either direction
        // the local clock would be refused, so the whole difference is applied.
        QTest::newRow("100 s ahead") << qint64(100) << qint64(0);
        QTest::newRow("130 s ahead") << qint64(130) << qint64(130);
        QTest::newRow("130 s behind") << qint64(-130) << qint64(-130);
    }
    void serverTimeOffset()
    {
        QFETCH(qint64, skew);
        QFETCH(qint64, offset);
        fake->clockSkew = skew;
        fake->addUser("13800000000", "secret");
        ReplySink sink;
        auto client = acctest::makeClient(&sink);

        ReplySink::Reply r = roundTrip(sink, [&] { client->requestUtcTime(1004); });
        QCOMPARE(r.type, 65);
        QCOMPARE(r.objectId, 1004);
        QVERIFY(r.text.startsWith("{\"code\":10000,\"utctime\":"));
        QVERIFY(qAbs(curlhttp::serverTime() - fake->serviceTime()) <= 2);
        QVERIFY(qAbs(WebInterfaceClient::serverTimeOffset() - offset) <= 1);

        r = roundTrip(sink, [&] { client->requestLogin("13800000000", "secret", 107); });
        QCOMPARE(json(r.text).value("code").toInt(), 10000);
        const qint64 ts = lastOf("/api/v4/login").value("timestamp").toLongLong();
        // With a skew of 130 the timestamp is the local time plus 130; with 100 it is the plain
        // local time.
        QVERIFY(qAbs(ts - (QDateTime::currentSecsSinceEpoch() + offset)) <= 2);

        resetServerTime();
    }

    // One kind: one after the other, in the order queued, each with its own
    // body and object id.
    void oneKindKeepsOrder()
    {
        fake->addUser("13800000010", "a");
        fake->addUser("13800000011", "b");
        FakeAccountService::Script slow;
        // Delays the first sign-in by 400 ms. If the second were sent in parallel, its reply would
        // overtake and stand at index 0.
        slow.delayMs = 400;
        fake->script("/api/v4/login", slow);
        ReplySink sink;
        auto client = acctest::makeClient(&sink);
        QByteArray password = "a";
        client->requestLogin("13800000010", password, 107);
        // The variable is changed right after the first call, while that request may still be
        // waiting. Both sign-ins succeed only if each request kept its own password.
        password = "b";
        client->requestLogin("13800000011", password, 108);

        QTRY_COMPARE(sink.replies.size(), 2);
        QCOMPARE(sink.replies[0].objectId, 107);
        QCOMPARE(sink.replies[1].objectId, 108);
        const QJsonObject first = json(sink.replies[0].text), second = json(sink.replies[1].text);
        QCOMPARE(first.value("code").toInt(), 10000);
        QCOMPARE(second.value("code").toInt(), 10000);
        QCOMPARE(first.value("userinfo").toObject().value("username").toString(),
                 QString("13800000010"));
        QCOMPARE(second.value("userinfo").toObject().value("username").toString(),
                 QString("13800000011"));
        // The same thread for both replies shows that one worker serves this kind and takes its
        // requests in turn.
        QVERIFY(sink.replies[0].callbackThread == sink.replies[1].callbackThread);
    }

    // WeChat and QQ send the same request but never wait for each other.
    void kindsRunSideBySide()
    {
        FakeAccountService::Script slow;
        slow.delayMs = 1500;
        fake->script("/api/v4/wechatguid", slow);
        ReplySink sink;
        auto client = acctest::makeClient(&sink);
        client->requestWechatGuid(111);
        // Both kinds use the same path, so the WeChat request must arrive first to take the
        // delayed answer. Otherwise the QQ request could get it and the order below would turn
        // around.
        QTRY_COMPARE(fake->received.size(), 1);
        client->requestQQGuid(110);

        QTRY_COMPARE(sink.replies.size(), 2);
        // The QQ request was sent later but is answered first, so it did not queue behind the
        // delayed one.
        QCOMPARE(sink.replies[0].objectId, 110);
        QCOMPARE(sink.replies[0].type, 51);
        QCOMPARE(sink.replies[1].objectId, 111);
        QCOMPARE(sink.replies[1].type, 41);
        QVERIFY(sink.replies[0].callbackThread != sink.replies[1].callbackThread);
        QVERIFY(!json(sink.replies[0].text).value("logintag").toString().isEmpty());
    }

    // The fake's user table, as the sign-in dialog will meet it.
    void accountFlows()
    {
        ReplySink sink;
        auto client = acctest::makeClient(&sink);
        auto code = [](const ReplySink::Reply &r) { return json(r.text).value("code").toInt(); };
        const QByteArray phone = "13700000000";

        ReplySink::Reply r = roundTrip(sink, [&] { client->requestImgVerify(78, 30, 4, 15, 100); });
        const QString message = json(r.text).value("message").toString();
        // The image is the base64 text behind the comma. Without a comma indexOf() gives -1 and
        // the whole text is decoded.
        const QImage captcha = QImage::fromData(
            QByteArray::fromBase64(message.mid(message.indexOf(',') + 1).toLatin1()), "PNG");
        QCOMPARE(captcha.size(), QSize(78, 30));

        // The steps build on each other: a wrong captcha stops the SMS code with 19001, the right
        // one lets it be sent, and registering then needs that code. Once the account exists,
        // another code for "register" is refused with 19003.
        r = roundTrip(sink,
                      [&] { client->requestSmsVerify(phone, 0, "XXXX", "register", "", "", 101); });
        QCOMPARE(code(r), 19001);
        r = roundTrip(sink, [&] {
            client->requestSmsVerify(phone, 0, fake->imgCode, "register", "", "", 101);
        });
        QCOMPARE(code(r), 10000);
        r = roundTrip(sink,
                      [&] { client->requestRegister(phone, "pw1", "000000", fake->imgCode, 102); });
        QCOMPARE(code(r), 19004);
        r = roundTrip(sink, [&] {
            client->requestRegister(phone, "pw1", fake->smsCode, fake->imgCode, 102);
        });
        QCOMPARE(code(r), 10000);
        QVERIFY(json(r.text).value("userinfo").toObject().value("uid").toDouble() > 0);
        r = roundTrip(sink, [&] {
            client->requestSmsVerify(phone, 0, fake->imgCode, "register", "", "", 101);
        });
        QCOMPARE(code(r), 19003);

        r = roundTrip(sink, [&] { client->requestLogin(phone, "wrong", 107); });
        QCOMPARE(code(r), 10062);
        // The code is requested anew under "forgetpwd", because the service keeps sent codes by
        // account and verify type.
        r = roundTrip(sink, [&] {
            client->requestSmsVerify(phone, 0, fake->imgCode, "forgetpwd", "", "", 106);
        });
        QCOMPARE(code(r), 10000);
        r = roundTrip(sink, [&] {
            client->requestForgetPwd(phone, "pw2", fake->smsCode, fake->imgCode, 109);
        });
        QCOMPARE(code(r), 10000);
        r = roundTrip(sink, [&] { client->requestLogin(phone, "pw2", 107); });
        QCOMPARE(code(r), 10000);
        // Taken from the latest sign-in, so the profile request below presents the token that is
        // valid now; any other text there gets 10060.
        const QByteArray token =
            json(r.text).value("userinfo").toObject().value("usertoken").toString().toUtf8();

        r = roundTrip(sink, [&] { client->requestMemProfile(phone, 0, token, 1002); });
        QCOMPARE(code(r), 10000);
        r = roundTrip(sink, [&] { client->requestMemProfile(phone, 0, "stale", 1002); });
        QCOMPARE(code(r), 10060);

        r = roundTrip(sink, [&] { client->requestWechatGuid(111); });
        const QByteArray tag = json(r.text).value("logintag").toString().toLatin1();
        r = roundTrip(sink, [&] { client->requestWechatState(tag, 113); });
        // 11000 means that the web sign-in is still pending. After confirmWebLogin() the same
        // query with the same tag returns the account.
        QCOMPARE(code(r), 11000);
        fake->confirmWebLogin(tag, "wx_user");
        r = roundTrip(sink, [&] { client->requestWechatState(tag, 113); });
        QCOMPARE(code(r), 10000);
        QCOMPARE(json(r.text).value("userinfo").toObject().value("username").toString(),
                 QString("wx_user"));
    }

    void signingKey()
    {
        fake->addUser("13800000000", "secret");
        ReplySink sink;
        useFake("AnotherKey99999999");
        auto wrong = acctest::makeClient(&sink);
        ReplySink::Reply r =
            roundTrip(sink, [&] { wrong->requestLogin("13800000000", "secret", 107); });
        // This code also shows that the request itself was well formed: content type, body and
        // timestamp did not cause the refusal, only the signature did.
        QCOMPARE(json(r.text).value("code").toInt(), int(FakeAccountService::BadSignature));

        // Without a key nothing is sent and the caller gets the error reply.
        fake->received.clear();
        useFake(QByteArray());
        auto none = acctest::makeClient(&sink);
        r = roundTrip(sink, [&] { none->requestLogin("13800000000", "secret", 107); });
        QVERIFY2(isErrorReply(r.text), qPrintable(r.text));
        // The object id comes back even though nothing was sent, so the caller can still match the
        // failure to its request.
        QCOMPARE(r.objectId, 107);
        QTest::qWait(200);
        QCOMPARE(fake->received.size(), 0);
    }

    void transportErrors_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("expected"); // empty: any error reply
        // 7 is curl's code for a failed connection; it is put straight into the error text.
        QTest::newRow("connection refused") << "refused"
                                            << "{\"code\":7curl_easy_perform error }";
        // Left open because curl can report a connection closed without an answer under more than
        // one code, depending on when it notices.
        QTest::newRow("connection dropped") << "drop" << QString();
        // An error status with a body is no transport error: the body is handed on unchanged, so
        // the service's own message reaches the caller.
        QTest::newRow("HTTP error status") << "status"
                                           << "{\"code\":500,\"message\":\"busy\"}";
        // Nothing came back: the caller must not take it for an answer.
        QTest::newRow("HTTP error status without body") << "empty status"
                                                        << "{\"code\":22curl_easy_perform error }";
        // Past 4 MB the transfer ends with curl's write error.
        QTest::newRow("reply over 4 MB") << "big"
                                         << "{\"code\":23curl_easy_perform error }";
        // The wrapper around the x's is 17 bytes. With 4194304 - 64 of them the reply has 4194257
        // bytes, 47 below 4 MB; the "big" reply has 4194321, 17 above it.
        QTest::newRow("reply just under 4 MB") << "under" << QString();
    }
    void transportErrors()
    {
        QFETCH(QString, failure);
        QFETCH(QString, expected);
        FakeAccountService::Script s;
        if (failure == "refused")
            acctest::writeSettings(acctest::closedHost(), pki.caFile, kKey);
        else if (failure == "drop")
            s.drop = true;
        else if (failure == "big")
            s.body = "{\"code\":0,\"x\":\"" + QByteArray(4 * 1024 * 1024, 'x') + "\"}";
        else if (failure == "under")
            s.body = "{\"code\":0,\"x\":\"" + QByteArray(4 * 1024 * 1024 - 64, 'x') + "\"}";
        else if (failure == "empty status") {
            s.status = 500;
            // Needs its own flag, because an empty `body` in a script means that the normal answer
            // is kept.
            s.emptyBody = true;
        } else {
            s.status = 500;
            s.body = expected.toUtf8();
        }
        fake->script("/api/v4/login", s);
        ReplySink sink;
        auto client = acctest::makeClient(&sink);
        QElapsedTimer t;
        t.start();
        const ReplySink::Reply r = roundTrip(sink, [&] { client->requestLogin("a", "b", 107); });
        QCOMPARE(r.objectId, 107);
        QCOMPARE(r.type, 32);
        // Well below the 10 s time-out of a POST, so each failure must be noticed as such and not
        // by waiting it out.
        QVERIFY(t.elapsed() < 5000);
        // Comes first because "under" also has an empty `expected` and would otherwise be checked
        // as an error reply.
        if (failure == "under")
            QCOMPARE(r.text.toUtf8(), s.body);
        else if (expected.isEmpty())
            QVERIFY2(isErrorReply(r.text), qPrintable(r.text));
        else
            QCOMPARE(r.text, expected);
    }

    void untrustedServiceIsRefused_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("other CA") << "otherca";
        QTest::newRow("system store only") << "system";
        QTest::newRow("certificate for another name") << "wrongname";
    }
    void untrustedServiceIsRefused()
    {
        QFETCH(QString, setup);
        FakeAccountService wrongName;
        FakeAccountService *service = fake;
        if (setup == "otherca") {
            acctest::writeSettings(fake->host(), pki.otherCaFile, kKey);
        } else if (setup == "system") {
            // An empty CA path leaves just the system's certificates, which do not know the test's
            // own CA.
            acctest::writeSettings(fake->host(), QString(), kKey);
        } else {
            // A second service is needed here, since the certificate belongs to the listener. Its
            // CA is the accepted one, so the name is the only thing wrong.
            QVERIFY(wrongName.start(pki.wrongNameCert, pki.wrongNameKey));
            acctest::writeSettings(wrongName.host(), pki.caFile, kKey);
            service = &wrongName;
        }
        ReplySink sink;
        auto client = acctest::makeClient(&sink);
        const ReplySink::Reply r = roundTrip(sink, [&] { client->requestLogin("a", "b", 107); });
        // 60 is curl's code for a certificate that fails verification. On a machine without a
        // usable system store curl may report 77, a problem with the CA file, which is accepted
        // for that row alone.
        QVERIFY2(r.text == "{\"code\":60curl_easy_perform error }" ||
                     (setup == "system" && r.text == "{\"code\":77curl_easy_perform error }"),
                 qPrintable(r.text));
        // The handshake fails before the request is written, so the account and password never
        // reach the service.
        QCOMPARE(service->received.size(), 0);
    }

    void hostModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("reachesService");
        QTest::newRow("alternate") << 1 << true;
        QTest::newRow("test") << 2 << true;
        QTest::newRow("default") << 0 << false;
    }
    void hostModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, reachesService);
        const QByteArray closed = acctest::closedHost();
        // Only the host that belongs to the mode leads to the service; the others refuse
        // connections. A request that arrives therefore proves that the right host was chosen.
        acctest::writeSettings(closed, pki.caFile, kKey, mode == 1 ? fake->host() : closed,
                               mode == 2 ? fake->host() : closed);
        // The opposite setup for the default mode: the main host is closed while both others would
        // answer. The refusal shows that the client does not fall back to them.
        if (mode == 0)
            acctest::writeSettings(closed, pki.caFile, kKey, fake->host(), fake->host());
        ReplySink sink;
        auto client = acctest::makeClient(&sink, mode);
        const ReplySink::Reply r = roundTrip(sink, [&] { client->requestWechatGuid(111); });
        QCOMPARE(fake->received.size(), reachesService ? 1 : 0);
        if (reachesService)
            QCOMPARE(json(r.text).value("code").toInt(), 10000);
        else
            QCOMPARE(r.text, QString("{\"code\":7curl_easy_perform error }"));
    }

    // Deleting a client returns at once, even with transfers in flight; no
    // callback comes afterwards and the queued requests are never sent.
    void destroyingDoesNotWait()
    {
        FakeAccountService::Script hang;
        hang.hang = true;
        fake->script("/api/v4/login", hang);
        fake->script("/api/v4/imgverify", hang);
        // Held by pointer so that it can be destroyed in the middle of the test, right after the
        // client.
        auto sink = std::make_unique<ReplySink>();
        auto client = acctest::makeClient(sink.get());
        client->requestLogin("a", "b", 107);
        client->requestLogin("c", "d", 108);
        client->requestImgVerify(78, 30, 4, 15, 100);
        // Three requests are queued but two arrive: the second sign-in waits behind the hung first
        // one, while the captcha request runs on a worker of its own.
        QTRY_COMPARE(fake->received.size(), 2);
        QCOMPARE(fake->openConnections(), 2);

        QElapsedTimer t;
        t.start();
        client.reset();
        // Waiting for the hung transfers would take their 10 s time-out.
        QVERIFY2(t.elapsed() < curlhttp::PostTimeoutMs / 2,
                 qPrintable(QString::number(t.elapsed())));
        sink.reset(); // the owner may go right after its client

        // The workers abort their transfers by themselves.
        QTRY_COMPARE_WITH_TIMEOUT(fake->openConnections(), 0, 5000);
        QTest::qWait(300);
        // Ending the first sign-in must not start the one queued behind it; the wait before gives
        // it the chance to show up.
        QCOMPARE(fake->count("/api/v4/login"), 1);

        // Clients destroyed right after being made, some with a request.
        ReplySink many;
        t.restart();
        for (int i = 0; i < 20; ++i) {
            auto c = acctest::makeClient(&many);
            // Every odd round sends a request, so 10 of the 20 clients are destroyed with one just
            // queued and 10 while idle.
            if (i % 2)
                c->requestWechatGuid(111);
        }
        QVERIFY2(t.elapsed() < curlhttp::PostTimeoutMs / 2,
                 qPrintable(QString::number(t.elapsed())));
        QTest::qWait(500);
        // `many` is still alive here, so a late callback would be recorded and counted, not lost.
        QCOMPARE(many.replies.size(), 0);
    }
};

// Starts the tests with a core application and no window system. That is enough for the event loop
// behind the waits and for decoding the captcha with QImage.
QTEST_GUILESS_MAIN(tst_AccountClient)
#include "tst_accountclient.moc"
