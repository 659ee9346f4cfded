// What the sign-in dialog decides, without its widgets: each reply and each
// button press against the outcome it must give, with timers the test ticks.

#include "AccountTestKit.h"
#include "ServiceSettings.h"
#include "UserManager.h"
#include "WebInterfaceClient.h"
#include "curlhttp.h"
#include "signinflow.h"

#include <QImage>
#include <QSettings>
#include <QTest>

#include <map>

using Flow = SignInFlow;
using L = SignInFlow::Label;
using B = SignInFlow::Button;
using W = SignInFlow::WebButtons;
using websignin::Provider;

// Q_DECLARE_METATYPE has to stand outside every namespace and before first use; without it
// addColumn and QFETCH cannot carry these enums.
Q_DECLARE_METATYPE(SignInFlow::Label)
Q_DECLARE_METATYPE(SignInFlow::Button)
Q_DECLARE_METATYPE(SignInFlow::WebButtons)

namespace {

// The dialog's timers, ticked by hand.
struct FakeTimers
{
    // Ids start at 1 and are not reused while this object counts on, so the id of a stopped timer
    // stays distinct from those started later.
    int next = 1;
    // Holds the timers that were started and not stopped. Calling Flow::timer() in a test removes
    // nothing here, so an empty map after a tick shows that the flow itself stopped the timer.
    std::map<int, int> live; // id -> interval
    // Id of the newest timer, kept after it stops. Flow's outcomes carry no timer id, so tests
    // read it here.
    int last = -1;

    // Both functions capture this object's address, so it must outlive each Flow that holds them
    // and must not move.
    Flow::Timers timers()
    {
        // The first function starts a timer and returns its id, the second stops one. Stopping an
        // unknown id does nothing, as erase() accepts a missing key.
        return {[this](int ms) {
                    last = next++;
                    live[last] = ms;
                    return last;
                },
                [this](int id) { live.erase(id); }};
    }
};

// A tag the flow accepts, 32 letters and digits. The tests set it against "../x" and "x", which
// must be refused.
const QString kTag = QStringLiteral("Ab3dEf6hIj9lMn2pQr5tUv8xYz1B4D7F");
// The text expected both when a request got no reply and when a provider has no service
// configured.
const QString kNoReply = QStringLiteral("网络连接失败，请检查网络后重试");

// The body comes from the HTTP layer's own function and not from a copy, so these tests follow any
// change in its form.
QString noReply()
{
    return QString::fromStdString(velmora::qsk::curlhttp::errorReply(7));
}

// The uid goes in without quotes, so a caller can pass a whole number, a fraction or a quoted
// string. The username differs from the numbers typed in signIn(), which keeps account and
// telephone apart.
QString signedIn(const QString &uid = QStringLiteral("4000000001"))
{
    return QStringLiteral("{\"code\":10000,\"userinfo\":{\"usertoken\":\"tok-1\",\"nickname\":"
                          "\"小明\",\"head_portrait\":\"\",\"username\":\"13800000000\","
                          "\"uid\":%1}}")
        .arg(uid);
}

} // namespace

// QTest runs the private slots as tests, and a slot named with _data fills the rows of the one it
// is named after. init() runs before each row, so no row sees timers or a sign-in left in the flow
// by another.
class TestSignInFlow : public QObject
{
    Q_OBJECT

    FakeTimers clock;
    // Declared after clock, so it is destroyed first and can still reach the timers while it goes.
    std::unique_ptr<Flow> flow;
    // Shared with the secret store given to UserManager, which lets record() look at the token
    // that was stored.
    std::shared_ptr<acctest::MemoryStoreState> store =
        std::make_shared<acctest::MemoryStoreState>();

    // Writes the service settings, with the web sign-in keys only when configured is true.
    // webUnconfigured() calls it with false after init() has written those keys, so it depends on
    // writeSettings() leaving none of them behind.
    void webSettings(bool configured)
    {
        acctest::writeSettings("127.0.0.1:9", QString(), "TestSignKey0123456");
        if (!configured)
            return;
        // The destructor at the end of the function writes the keys out, so they are in the file
        // before a test asks for them.
        QSettings ini(AccountServiceSettings::defaultFile(), QSettings::IniFormat);
        ini.setValue("Service/WebSignInHost", "127.0.0.1:8");
        ini.setValue("Service/QQSignInHost", "127.0.0.1:7");
        ini.setValue("Service/QQClientId", "101706");
    }

private slots:
    // The data folder is switched before this class first asks for the UserManager singleton, so
    // that its files belong to the test run.
    void initTestCase()
    {
        acctest::useOwnDataFolder(TONARIA_TEST_NAME);
        // Tokens then land in the shared state in memory, where record() compares them.
        UserManager::Instance()->setSecretStore(
            std::make_unique<acctest::MemorySecretStore>(store));
    }

    void init()
    {
        // Assigned in place: the address of clock stays the same, so functions captured from it
        // remain valid while the old flow still exists.
        clock = FakeTimers();
        // The flow is made before the settings are written. webUnconfigured() changes them later
        // still and expects the change to count, so they have to be read when a web sign-in
        // starts.
        flow = std::make_unique<Flow>(clock.timers());
        webSettings(true);
    }

    // Each reply reaches its branch: the page re-entered, the label and its
    // text, the button, the web buttons, a timer, or a sign-in.
    void replies_data()
    {
        // Every row must stream its values in this column order and with these types. For page, -1
        // means the dialog stays where it is; a refused SMS code instead names page 0, 2 or 3 for
        // object id 101, 104 or 106.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("objectId");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("page");
        QTest::addColumn<SignInFlow::Label>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<SignInFlow::Button>("button");
        QTest::addColumn<SignInFlow::WebButtons>("web");
        QTest::addColumn<int>("timerMs"); // a timer started; -1 none
        QTest::addColumn<bool>("signsIn");
        // This refusal carries a message of its own, yet no row expects that text. The label and
        // its wording follow from the type and object id, and only the body from noReply() leads
        // to the network text.
        const QString fail = "{\"code\":10060,\"message\":\"网络连接失败\"}";
        const QString sent = "{\"code\":10000,\"message\":\"sent\"}";
        const QString notice = "短信验证码发送成功";
        const QString captcha = "图片验证码输入错误";
        // Returns a pointer because a lambda with a deduced return type would copy the row that
        // newRow() returns by reference, and QTestData cannot be copied.
        auto row = [](const char *name) { return &QTest::newRow(name); };
        *row("sms 101 sent") << 30 << 101 << sent << -1 << L::RegistMsg << notice
                             << B::RegistGetCode << W::Unchanged << 1000 << false;
        *row("sms 104 sent") << 30 << 104 << sent << -1 << L::LoginMsg << notice << B::LoginGetCode
                             << W::Unchanged << 1000 << false;
        *row("sms 106 sent") << 30 << 106 << sent << -1 << L::ResetPwd << notice << B::ResetGetCode
                             << W::Unchanged << 1000 << false;
        *row("sms 101 taken") << 30 << 101 << "{\"code\":19003}" << 0 << L::RegistMsg
                              << "账号已被注册" << B::None << W::Unchanged << -1 << false;
        *row("sms 101 refused") << 30 << 101 << fail << 0 << L::RegistMsg << captcha << B::None
                                << W::Unchanged << -1 << false;
        *row("sms 101 no reply") << 30 << 101 << noReply() << 0 << L::RegistMsg << kNoReply
                                 << B::None << W::Unchanged << -1 << false;
        *row("sms 104 refused") << 30 << 104 << fail << 2 << L::LoginMsg << captcha << B::None
                                << W::Unchanged << -1 << false;
        *row("sms 106 taken") << 30 << 106 << "{\"code\":19003}" << 3 << L::ResetPwd << captcha
                              << B::None << W::Unchanged << -1 << false;
        *row("sms 106 no reply") << 30 << 106 << noReply() << 3 << L::ResetPwd << kNoReply
                                 << B::None << W::Unchanged << -1 << false;
        *row("sms other id") << 30 << 105 << sent << -1 << L::None << "" << B::None << W::Unchanged
                             << -1 << false;
        *row("register refused") << 31 << 102 << fail << -1 << L::RegistMsg
                                 << "注册失败，请重新输入" << B::None << W::Unchanged << -1
                                 << false;
        *row("register no reply") << 31 << 102 << noReply() << -1 << L::RegistMsg << kNoReply
                                  << B::None << W::Unchanged << -1 << false;
        *row("register done") << 31 << 102 << signedIn() << -1 << L::None << "" << B::None
                              << W::Unchanged << -1 << true;
        *row("password refused") << 32 << 107 << fail << -1 << L::LoginPwd << "账号、密码错误"
                                 << B::None << W::Unchanged << -1 << false;
        // The whole code counts: 75536 is 10000 in 16 bits.
        *row("password 75536") << 32 << 107 << "{\"code\":75536}" << -1 << L::LoginPwd
                               << "账号、密码错误" << B::None << W::Unchanged << -1 << false;
        *row("password not an object")
            << 32 << 107 << "[10000]" << -1 << L::LoginPwd << "账号、密码错误" << B::None
            << W::Unchanged << -1 << false;
        *row("password no reply") << 32 << 107 << noReply() << -1 << L::LoginPwd << kNoReply
                                  << B::None << W::Unchanged << -1 << false;
        *row("107 as type 33") << 33 << 107 << fail << -1 << L::LoginPwd << "账号、密码错误"
                               << B::None << W::Unchanged << -1 << false;
        *row("SMS sign-in refused") << 33 << 108 << fail << -1 << L::LoginMsg << "验证码错误"
                                    << B::None << W::Unchanged << -1 << false;
        *row("sign-in other id") << 32 << 109 << signedIn() << -1 << L::None << "" << B::None
                                 << W::Unchanged << -1 << false;
        *row("reset done") << 34 << 109 << "{\"code\":10000}" << 4 << L::None << "" << B::None
                           << W::Unchanged << -1 << false;
        *row("reset refused") << 34 << 109 << fail << -1 << L::ResetPwd
                              << "重设密码失败，请重新尝试" << B::None << W::Unchanged << -1
                              << false;
        *row("tag refused") << 41 << 111 << fail << -1 << L::None << "" << B::None << W::Enabled
                            << -1 << false;
        *row("tag no reply") << 51 << 110 << noReply() << -1 << L::WebSignIn << kNoReply << B::None
                             << W::Enabled << -1 << false;
        *row("tag not the service's form")
            << 41 << 111 << "{\"code\":10000,\"logintag\":\"../x\"}" << -1 << L::None << ""
            << B::None << W::Enabled << -1 << false;
        *row("poll not confirmed") << 42 << 113 << "{\"code\":11000}" << -1 << L::None << ""
                                   << B::None << W::Unchanged << 1000 << false;
        *row("poll no reply") << 42 << 112 << noReply() << -1 << L::None << "" << B::None
                              << W::Unchanged << 1000 << false;
        *row("poll confirmed") << 42 << 112 << signedIn() << -1 << L::None << "" << B::None
                               << W::Unchanged << -1 << true;
        *row("unknown type") << 77 << 109 << "{\"code\":10000}" << -1 << L::None << "" << B::None
                             << W::Unchanged << -1 << false;
    }
    // Feeds one reply to a fresh flow and compares the whole outcome, including the parts that
    // must stay empty, so a reply that reaches a second branch as well fails here.
    void replies()
    {
        QFETCH(int, type);
        QFETCH(int, objectId);
        QFETCH(QString, body);
        QFETCH(int, page);
        QFETCH(SignInFlow::Label, label);
        QFETCH(QString, text);
        QFETCH(SignInFlow::Button, button);
        QFETCH(SignInFlow::WebButtons, web);
        QFETCH(int, timerMs);
        QFETCH(bool, signsIn);
        const Flow::Outcome o = flow->reply(type, objectId, body);
        QCOMPARE(o.page, page);
        QCOMPARE(o.label, label);
        QCOMPARE(o.text, text);
        QCOMPARE(o.button, button);
        // A row names a button only when a code was sent. It must be locked at once, before the
        // first tick, or a second request could go out within that second.
        if (button != B::None) {
            QVERIFY(!o.buttonEnabled);
            QVERIFY(!o.buttonText); // the old text stays until the first tick
        }
        QCOMPARE(o.webButtons, web);
        // The clock starts empty, so the count covers just this reply: one timer for a row with
        // 1000, none for a row with -1.
        QCOMPARE(clock.live.size(), size_t(timerMs < 0 ? 0 : 1));
        if (timerMs >= 0)
            QCOMPARE(clock.live.begin()->second, timerMs);
        QCOMPARE(bool(o.signedIn), signsIn);
        // The flow has to remember the sign-in as well as report it, because later replies are
        // ignored on that ground.
        QCOMPARE(flow->signedIn(), signsIn);
        // A type of 0 means nothing is to be sent. None of these replies sends a request itself; a
        // poll that was not confirmed only sets a timer, and the tick asks again.
        QCOMPARE(o.request.type, 0);
        QVERIFY(!o.webPage);
        // -1 stands for no captcha; captcha() covers the replies that bring one.
        QCOMPARE(o.captchaFor, -1);
    }

    // Who signed in, and what the dialog's settings keep of it.
    void signIn_data()
    {
        // In the saved column, 0 is WeChat, 1 QQ, 2 password and 3 SMS code. -1 marks a
        // registration, which is not remembered as a method.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("objectId");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("loginType");
        QTest::addColumn<int>("saved");
        QTest::addColumn<QString>("phone");
        // 64 bits are needed: 4000000001 does not fit a signed 32-bit integer.
        QTest::addColumn<qlonglong>("uid");
        QTest::newRow("password") << 32 << 107 << signedIn() << "mobile" << 2 << "13912345678"
                                  << 4000000001LL;
        // 4294967297 is 2^32 + 1, so a uid cut to 32 bits would come out as 1 and fail the row.
        QTest::newRow("SMS code") << 33 << 108 << signedIn("4294967297") << "mobile" << 3
                                  << "13700000000" << 4294967297LL;
        QTest::newRow("registration")
            << 31 << 102 << signedIn() << "mobile" << -1 << "" << 4000000001LL;
        // A fraction is cut toward zero: 12.9 gives 12, and -3.5 in the next row gives -3, where
        // rounding down would give -4.
        QTest::newRow("QQ") << 42 << 112 << signedIn("12.9") << "qq" << 1 << "" << 12LL;
        QTest::newRow("WeChat") << 42 << 113 << signedIn("-3.5") << "weixin" << 0 << "" << -3LL;
        // A uid sent as a string is not parsed: "77" gives 0, and the sign-in still counts.
        QTest::newRow("uid as text")
            << 32 << 107 << signedIn("\"77\"") << "mobile" << 2 << "13912345678" << 0LL;
        // Code 10000 alone is enough to sign in. The account, token and nickname are then empty
        // and the uid is 0.
        QTest::newRow("no userinfo") << 31 << 102 << "{\"code\":10000}"
                                     << "mobile" << -1 << "" << 0LL;
    }
    void signIn()
    {
        QFETCH(int, type);
        QFETCH(int, objectId);
        QFETCH(QString, body);
        QFETCH(QString, loginType);
        QFETCH(int, saved);
        QFETCH(QString, phone);
        QFETCH(qlonglong, uid);
        // The numbers sent are what is kept, whatever the fields hold later.
        QCOMPARE(flow->pwdLogin("13912345678", "secret1").request.type, 32);
        // Both requests go out before the reply, each with its own number. The password row
        // expects 13912345678 although the SMS request came later, so each method must keep its
        // number separately.
        QCOMPARE(flow->smsLogin("13700000000", "7K3P", "1").request.type, 33);
        const Flow::Outcome o = flow->reply(type, objectId, body);
        QVERIFY(o.signedIn);
        const Flow::SignedIn &u = *o.signedIn;
        QCOMPARE(u.loginType, loginType);
        QCOMPARE(u.savedLoginType, saved);
        // This is the number typed for the method that succeeded, not the username in the reply.
        // It is empty for registration and web sign-ins.
        QCOMPARE(u.telephone, phone);
        QCOMPARE(u.uid, uid);
        if (body.contains("userinfo")) {
            QCOMPARE(u.account, QStringLiteral("13800000000"));
            QCOMPARE(u.token, QStringLiteral("tok-1"));
            QCOMPARE(u.nickname, QStringLiteral("小明"));
        } else {
            QVERIFY(u.account.isEmpty() && u.token.isEmpty() && u.nickname.isEmpty());
        }

        // Afterwards no reply acts, a second confirmation included.
        QVERIFY(!flow->reply(type, objectId, body).signedIn);
        QCOMPARE(flow->reply(32, 107, "{\"code\":10060}").label, L::None);
        // Before a sign-in this reply would start a countdown. Here it may neither name a button
        // nor leave a timer, which the empty clock below confirms.
        QCOMPARE(flow->reply(30, 104, "{\"code\":10000}").button, B::None);
        QVERIFY(clock.live.empty());
    }

    // Recording a sign-in: the account state and the application first, the
    // dialog's keys after; a web sign-in writes its type before the account.
    void record()
    {
        // Removes what earlier tests or runs saved, so the account values read back below were
        // written here.
        QFile::remove(UserManager::configFile());
        QList<int> states;
        // A lambda without captures cannot reach a local variable but can use a static one, so the
        // list is reached through this pointer.
        static QList<int> *gStates = nullptr;
        gStates = &states;
        UserManager::Instance()->callbacks.userStatus = [](int state, const char *, const char *,
                                                           const char *, const char *,
                                                           const char *) { *gStates << state; };
        flow->pwdLogin("13912345678", "secret1");
        // record() takes the SignedIn itself. Dereferencing an empty optional is undefined, so the
        // reply must be one that signs in, and the flow must not have signed in already.
        Flow::record(*flow->reply(32, 107, signedIn()).signedIn);
        // Comparing the whole list also proves that the application was told exactly once.
        QCOMPARE(states, QList<int>{10});
        auto user = UserManager::Instance();
        QVERIFY(user->isLogin());
        QCOMPARE(user->getUID(), 4000000001LL);
        QCOMPARE(user->getLoginType(), QStringLiteral("mobile"));
        // Read from the shared store, which shows that the token went through the secret store.
        QCOMPARE(store->token, QByteArray("tok-1"));
        const Flow::LoginSettings kept = Flow::loadLoginSettings();
        QCOMPARE(kept.loginType, 2);
        QCOMPARE(kept.telephone, QStringLiteral("13912345678"));

        // A registration leaves the remembered number and method alone.
        Flow again(clock.timers());
        // A new flow is needed because the first has signed in and ignores further replies.
        // savedLoginType is -1 here, so the 2 from the password sign-in must survive.
        Flow::record(*again.reply(31, 102, signedIn()).signedIn);
        QCOMPARE(Flow::loadLoginSettings().loginType, 2);
        Flow web(clock.timers());
        // A confirmed WeChat poll replaces both records: the dialog's method goes from 2 to 0 and
        // the account's type from "mobile" to "weixin".
        Flow::record(*web.reply(42, 113, signedIn()).signedIn);
        QCOMPARE(Flow::loadLoginSettings().loginType, 0);
        QCOMPARE(user->getLoginType(), QStringLiteral("weixin"));
        // Cleared before the logout, because gStates points at a local list that ends with this
        // function; a later status change would write through a dangling pointer.
        user->callbacks.userStatus = nullptr;
        // Signs the singleton out again, since it outlives this test and the others share it.
        user->setLogout();
    }

    // Each button: the first failing check in its label and nothing sent, or the request.
    void buttons_data()
    {
        // The strings in fields are the arguments of the method behind the button, in its order.
        // Type 0 marks a row that must be refused, and then label and text name the first check
        // that failed.
        QTest::addColumn<QString>("button");
        // Lengths count UTF-8 bytes, not characters. The password "密码" has 6 bytes and passes
        // where "12345" with 5 fails; the captcha "验A" has 3 + 1 = 4 bytes and passes, while "验证"
        // with 6 fails.
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<SignInFlow::Label>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("objectId");
        // Eleven ASCII digits. The refused variants have ten digits, a leading space that brings
        // ten digits to eleven characters, or eleven full-width digits, so neither length alone
        // nor a Unicode digit test would do.
        const QString phone = "13800000000";
        const QString phoneErr = "手机号码输入错误";
        auto ok = [](const char *name) { return &QTest::newRow(name); };
        *ok("password: phone first")
            << "pwd" << QStringList{"1380000000", ""} << L::LoginPwd << phoneErr << 0 << 0;
        *ok("password: 5 bytes") << "pwd" << QStringList{phone, "12345"} << L::LoginPwd
                                 << "密码输入错误" << 0 << 0;
        *ok("password: sent") << "pwd" << QStringList{phone, "密码"} << L::None << "" << 32 << 107;
        *ok("SMS code: captcha 5") << "loginCode" << QStringList{phone, "7K3PX"} << L::LoginMsg
                                   << "验证码输入错误" << 0 << 0;
        *ok("SMS code: sent") << "loginCode" << QStringList{phone, "验A"} << L::None << "" << 30
                              << 104;
        *ok("SMS sign-in: code empty") << "smsLogin" << QStringList{phone, "7K3P", ""}
                                       << L::LoginMsg << "短信验证码输入错误" << 0 << 0;
        *ok("SMS sign-in: sent") << "smsLogin" << QStringList{phone, "7K3P", "1"} << L::None << ""
                                 << 33 << 108;
        *ok("register code: password before captcha") << "registCode" << QStringList{phone, "", ""}
                                                      << L::RegistPwd << "密码输入错误" << 0 << 0;
        *ok("register code: captcha") << "registCode" << QStringList{phone, "123456", "验证"}
                                      << L::RegistCaptcha << "验证码输入错误" << 0 << 0;
        *ok("register code: sent")
            << "registCode" << QStringList{phone, "123456", "7K3P"} << L::None << "" << 30 << 101;
        *ok("register: phone") << "regist" << QStringList{" 1380000000", "", "", ""}
                               << L::RegistPhone << phoneErr << 0 << 0;
        *ok("register: code empty") << "regist" << QStringList{phone, "123456", "7K3P", ""}
                                    << L::RegistMsg << "短信验证码输入错误" << 0 << 0;
        *ok("register: sent") << "regist" << QStringList{phone, "123456", "7K3P", "1"} << L::None
                              << "" << 31 << 102;
        *ok("reset code: full-width phone")
            << "resetCode" << QStringList{"１３８００００００００", "7K3P"} << L::ResetPwd
            << phoneErr << 0 << 0;
        *ok("reset code: sent") << "resetCode" << QStringList{phone, "7K3P"} << L::None << "" << 30
                                << 106;
        *ok("reset: code before password") << "reset" << QStringList{phone, "7K3P", "", ""}
                                           << L::ResetPwd << "手机验证码输入错误" << 0 << 0;
        *ok("reset: password") << "reset" << QStringList{phone, "7K3P", "1", "12345"} << L::ResetPwd
                               << "密码输入错误" << 0 << 0;
        *ok("reset: sent") << "reset" << QStringList{phone, "7K3P", "1", "123456"} << L::None << ""
                           << 34 << 109;
    }
    // Picks the method by the row's button name. The last branch takes every name not listed, so a
    // new button needs a branch both here and in the field checks below.
    void buttons()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, fields);
        QFETCH(SignInFlow::Label, label);
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(int, objectId);
        // Indexing a const list reads without detaching it. A row must have as many strings as its
        // method takes, since f[i] needs a valid index.
        const QStringList f = fields;
        Flow::Outcome o;
        if (button == "pwd")
            o = flow->pwdLogin(f[0], f[1]);
        else if (button == "loginCode")
            o = flow->loginGetCode(f[0], f[1]);
        else if (button == "smsLogin")
            o = flow->smsLogin(f[0], f[1], f[2]);
        else if (button == "registCode")
            o = flow->registGetCode(f[0], f[1], f[2]);
        else if (button == "regist")
            o = flow->regist(f[0], f[1], f[2], f[3]);
        else if (button == "resetCode")
            o = flow->resetGetCode(f[0], f[1]);
        else
            o = flow->reset(f[0], f[1], f[2], f[3]);
        QCOMPARE(o.label, label);
        QCOMPARE(o.text, text);
        QCOMPARE(o.request.type, type);
        QCOMPARE(o.request.objectId, objectId);
        // A refused press has no request, so there are no fields to compare.
        if (type == 0)
            return;
        // Every field as typed, in UTF-8; the password only where it belongs.
        const Flow::Request &r = o.request;
        QCOMPARE(r.account, f[0].toUtf8());
        if (button == "pwd") {
            QCOMPARE(r.password, f[1].toUtf8());
        } else if (button == "loginCode" || button == "resetCode") {
            QCOMPARE(r.imgcode, f[1].toUtf8());
            // The SMS code requests share type 30. verifytype and the object id tell the service
            // which purpose the code is for.
            QCOMPARE(r.verifytype, QByteArray(button == "loginCode" ? "quicklogin" : "forgetpwd"));
        } else if (button == "smsLogin") {
            QCOMPARE(r.imgcode, f[1].toUtf8());
            QCOMPARE(r.smscode, f[2].toUtf8());
        } else if (button == "registCode") {
            // The password is checked before a code is requested but is not sent with that
            // request; it travels only with the registration itself.
            QVERIFY(r.password.isEmpty());
            QCOMPARE(r.imgcode, f[2].toUtf8());
            QCOMPARE(r.verifytype, QByteArray("register"));
        } else if (button == "regist") {
            QCOMPARE(r.password, f[1].toUtf8());
            QCOMPARE(r.imgcode, f[2].toUtf8());
            QCOMPARE(r.smscode, f[3].toUtf8());
        } else {
            QCOMPARE(r.imgcode, f[1].toUtf8());
            QCOMPARE(r.smscode, f[2].toUtf8());
            // The reset sends the new password last of its fields, after the captcha and the SMS
            // code that prove the number.
            QCOMPARE(r.password, f[3].toUtf8());
        }
    }

    // A countdown runs 60 ticks on one timer of its own; a new code restarts
    // it, and its old timer drives nothing afterwards.
    void countdown_data()
    {
        // The three object ids are the SMS code replies, each with the button whose countdown it
        // starts.
        QTest::addColumn<int>("objectId");
        QTest::addColumn<SignInFlow::Button>("button");
        QTest::newRow("registration") << 101 << B::RegistGetCode;
        QTest::newRow("SMS sign-in") << 104 << B::LoginGetCode;
        QTest::newRow("reset") << 106 << B::ResetGetCode;
    }
    void countdown()
    {
        QFETCH(int, objectId);
        QFETCH(SignInFlow::Button, button);
        const QString sent = "{\"code\":10000}";
        flow->reply(30, objectId, sent);
        const int first = clock.last;
        // The count starts from 60, so the first tick already shows 59. Comparing optionals tells
        // a missing text, which leaves the button as it is, from an empty one.
        QCOMPARE(flow->timer(first).buttonText, std::optional<QString>("59"));
        // This tick uses up 58. If the second code did not reset the count, the loop below would
        // begin at 57 and not 59.
        flow->timer(first);
        // A second code: the count starts again on a new timer.
        flow->reply(30, objectId, sent);
        const int id = clock.last;
        QVERIFY(id != first);
        // The old timer must be stopped as well as ignored; otherwise two timers would run for one
        // button.
        QCOMPARE(clock.live.count(first), size_t(0));
        // A tick already on its way when its timer was stopped must change nothing.
        QCOMPARE(flow->timer(first).button, B::None);
        // These are 59 ticks, from 59 down to 1, with the button locked throughout. The sixtieth,
        // after the loop, ends the countdown.
        for (int left = 59; left >= 1; --left) {
            const Flow::Outcome o = flow->timer(id);
            QCOMPARE(o.button, button);
            QCOMPARE(o.buttonText, std::optional<QString>(QString::number(left)));
            QVERIFY(!o.buttonEnabled);
        }
        const Flow::Outcome end = flow->timer(id);
        QCOMPARE(end.button, button);
        // In place of 0 the button gets its original text back, is enabled, and the timer is
        // stopped.
        QCOMPARE(end.buttonText, std::optional<QString>("获取验证码"));
        QVERIFY(end.buttonEnabled);
        QVERIFY(clock.live.empty());
        QCOMPARE(flow->timer(id).button, B::None);

        // Another page's countdown, later, is not stepped by this one's old id.
        const int other = objectId == 101 ? 104 : 101;
        flow->reply(30, other, sent);
        QCOMPARE(flow->timer(id).button, B::None);
        // The newest timer belongs to the other page, so its tick must name that page's button.
        QVERIFY(flow->timer(clock.last).button != button);
    }

    // The web sign-in of one provider: start, tag, page, polls, a restart.
    void webSignIn_data()
    {
        // Provider is passed as an int because no metatype is declared for it; the test casts it
        // back.
        QTest::addColumn<int>("provider");
        QTest::addColumn<int>("tagType");
        QTest::addColumn<int>("tagId");
        QTest::addColumn<int>("pollId");
        QTest::addColumn<int>("firstPollMs");
        // QQ carries the tag in the query as state, WeChat as the last part of the path. Only the
        // end is compared, so the row does not depend on the host.
        QTest::addColumn<QString>("pageEnd");
        QTest::newRow("QQ") << int(Provider::QQ) << 51 << 110 << 112 << 1000
                            << "/scanlogin/qqlogin?state=" + kTag;
        QTest::newRow("WeChat") << int(Provider::Wechat) << 41 << 111 << 113 << 2000
                                << "/scanlogin/" + kTag;
    }
    void webSignIn()
    {
        QFETCH(int, provider);
        QFETCH(int, tagType);
        QFETCH(int, tagId);
        QFETCH(int, pollId);
        QFETCH(int, firstPollMs);
        QFETCH(QString, pageEnd);
        const auto p = Provider(provider);
        Flow::Outcome o = flow->startWebSignIn(p);
        QCOMPARE(o.webButtons, W::Disabled);
        QCOMPARE(o.label, L::WebSignIn); // emptied
        QVERIFY(o.text.isEmpty());
        QCOMPARE(o.request.type, tagType);
        QCOMPARE(o.request.objectId, tagId);

        // A valid tag does two things: it gives the page to open, and the flow keeps it for the
        // polls that follow.
        o = flow->reply(tagType, tagId, "{\"code\":10000,\"logintag\":\"" + kTag + "\"}");
        QVERIFY(o.webPage);
        QCOMPARE(o.webPage->provider, p);
        QCOMPARE(o.webPage->firstPollMs, firstPollMs);
        QVERIFY(o.webPage->url.toString().endsWith(pageEnd));
        // Polling begins when the caller asks for it, with the delay that came with the page: 1000
        // ms for QQ and 2000 ms for WeChat.
        flow->startPoll(p, o.webPage->firstPollMs);
        QCOMPARE(clock.live.at(clock.last), firstPollMs);

        // Each tick asks once with the tag; each unconfirmed reply asks again a second later.
        for (int i = 0; i < 3; ++i) {
            // A tick stops its own timer and returns one request. The next timer starts only with
            // the reply, so a slow service never has two polls open at once.
            o = flow->timer(clock.last);
            QCOMPARE(o.request.type, 42);
            QCOMPARE(o.request.objectId, pollId);
            QCOMPARE(o.request.logintag, kTag.toUtf8());
            QVERIFY(clock.live.empty());
            flow->reply(42, pollId, "{\"code\":11000}");
            QCOMPARE(clock.live.at(clock.last), 1000);
        }

        // A new start stops the running poll and drops its tag.
        const int running = clock.last;
        o = flow->startWebSignIn(p);
        QCOMPARE(o.request.objectId, tagId);
        QVERIFY(clock.live.empty());
        // The tick of the stopped poll must send nothing, or the old tag would still be asked
        // about during the new sign-in.
        QCOMPARE(flow->timer(running).request.type, 0);
        // A tag of the wrong form opens nothing; a later tick finds no tag.
        o = flow->reply(tagType, tagId, "{\"code\":10000,\"logintag\":\"x\"}");
        QVERIFY(!o.webPage);
        QCOMPARE(o.webButtons, W::Enabled);
        // startPoll() still sets a timer without a tag. Its tick finds none, sends nothing and
        // leaves no timer behind, so the polling ends there.
        flow->startPoll(p, 1000);
        QCOMPARE(flow->timer(clock.last).request.type, 0);
        QVERIFY(clock.live.empty());
    }

    // Without its page settings a provider has no service to ask.
    void webUnconfigured()
    {
        // Rewrites the settings under the flow that init() made, now without the web keys.
        webSettings(false);
        for (Provider p : {Provider::QQ, Provider::Wechat}) {
            const Flow::Outcome o = flow->startWebSignIn(p);
            QCOMPARE(o.label, L::WebSignIn);
            QCOMPARE(o.text, kNoReply);
            QCOMPARE(o.request.type, 0);
            // The buttons are not disabled here: with no request sent, no reply would come to
            // enable them again.
            QCOMPARE(o.webButtons, W::Unchanged);
        }
    }

    void captcha_data()
    {
        QTest::addColumn<int>("objectId");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("shows");
        const QByteArray bigPng = acctest::noisePng(420, 420);
        // Guards the "oversized" row: the image must really exceed the limit, or that row would be
        // refused for no reason connected with size.
        QVERIFY(bigPng.size() > Flow::kCaptchaLimit);
        QImage small(78, 30, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so it is filled before being encoded.
        small.fill(Qt::green);
        const QByteArray png = acctest::imageBytes(small, "PNG").toBase64();
        QTest::newRow("PNG") << 103 << "data:image/png;base64," + png << true;
        // The payload may come as bare base64 without a data URI prefix, and in the second
        // accepted format.
        QTest::newRow("JPEG, no comma")
            << 100 << acctest::imageBytes(small, "JPEG").toBase64() << true;
        QTest::newRow("failure text") << 103 << QByteArray(u8"获取失败") << false;
        QTest::newRow("oversized") << 103 << "data:image/png;base64," + bigPng.toBase64() << false;
        // A real BMP, so the refusal comes from the format and not from damaged data.
        QTest::newRow("BMP") << 103
                             << "data:image/bmp;base64," +
                                    acctest::imageBytes(small, "BMP").toBase64()
                             << false;
        // The image is the one accepted above, so only the object id can be the reason that
        // nothing is shown.
        QTest::newRow("other object id") << 104 << "data:image/png;base64," + png << false;
    }
    // Type 29 brings captcha images. The code in the body is not 10000, yet a good image must
    // still be shown: the message decides.
    void captcha()
    {
        QFETCH(int, objectId);
        QFETCH(QByteArray, message);
        QFETCH(bool, shows);
        // Whatever the code says.
        const QString body =
            QStringLiteral("{\"code\":18001,\"message\":\"%1\"}").arg(QString::fromUtf8(message));
        const Flow::Outcome o = flow->reply(29, objectId, body);
        if (objectId == 104) {
            QCOMPARE(o.captchaFor, -1);
            return;
        }
        // The id is reported for a bad image too, with a null picture, so the caller can tell
        // which captcha failed to load.
        QCOMPARE(o.captchaFor, objectId);
        QCOMPARE(!o.captcha.isNull(), shows);
        if (shows)
            QCOMPARE(o.captcha.size(), QSize(78, 30));
    }
};

// Runs on a QCoreApplication, so no display is needed; QImage works without a GUI application. The
// moc include below is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSignInFlow)
#include "tst_signinflow.moc"
