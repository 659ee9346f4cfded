/*
 * Clicks and types through the sign-in dialog and checks each outcome in the labels, the requests
 * the fake service recorded, the status callback, the settings file and the token store. The
 * kSlots table feeds slotInputs, which opens a button's page with openPageOf, fills it with valid
 * values, replaces one field and expects either an error label or a single request. The other
 * tests walk through longer flows step by step. The fixture is started once, and init resets the
 * service's records and the settings before each row. The secrets list instead grows over the
 * whole run, until cleanupTestCase searches the settings file and the captured log for its
 * entries.
 */
#include "LoginDialogFixture.h"
#include "ServiceSettings.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>

using namespace acctest;

namespace {

// The arguments of one recordStatus call, held as QStrings so that a test can compare them after
// the callback has returned and its char pointers may be gone.
struct Status
{
    int state;
    QString uid, nick, nick2, extra, head;
};
// Global because the callback is a plain function without a context argument. init empties it, so
// a size of 1 means that this row's sign-in reported once, and an empty list means that a refused
// one reported nothing.
QList<Status> gStatus;
void recordStatus(int state, const char *uid, const char *nick, const char *nick2,
                  const char *extra, const char *head)
{
    // fromUtf8 turns a null pointer into a null QString, which compares equal to an empty one, so
    // a check against QString() accepts either.
    gStatus << Status{state,
                      QString::fromUtf8(uid),
                      QString::fromUtf8(nick),
                      QString::fromUtf8(nick2),
                      QString::fromUtf8(extra),
                      QString::fromUtf8(head)};
}

// Differs from 13800000000, the number already taken in registration, and from 13000000000, the
// remembered one, so a test can tell which number ended up in the settings.
const QByteArray kPhone = "13912345678";
const QByteArray kPassword = "pw-secret-1";
const QByteArray kNewPassword = "pw-secret-new";
// The text the fake service accepts for its captcha image. The tests use ZZZZ as the wrong answer,
// which has the same length and so gets past the dialog's own check and is refused by the service
// with 19001.
const QByteArray kCaptcha = "7K3P";

// The labels that othersEmpty walks. An error label that is not listed here could show a stray
// message without failing a test.
const char *const kLabels[] = {"labelRegistPhoneErr", "labelRegistPwdErr", "labelRegistCaptchaErr",
                               "labelRegistMsgErr",   "labelLoginPwdErr",  "labelLoginMsgErr",
                               "labelResetPwdErr",    "labelOtherErr"};

// One button of a page: how to reach the page, its fields, its request.
struct Slot
{
    // Also the key of the table: slotInputs finds its Slot again by this name, so it has to be
    // unique among the entries.
    const char *button;
    // Not unique, since three buttons request /api/v4/smsverify. Requests are therefore counted
    // per path, within a row that clicks one button.
    const char *path;
    const char *phone, *password, *captcha, *sms; // fields; nullptr when the page has none
    // Where a wrong value of each field is reported. Registration has a label for each field,
    // while the sign-in and reset pages show all their errors on one label, so there the text
    // alone tells the errors apart.
    const char *phoneLabel, *passwordLabel, *captchaLabel, *smsLabel;
    // The message for an empty SMS code, kept per slot because the reset page words it
    // differently. The phone, password and captcha messages are the same on all pages and stand in
    // slotInputs_data.
    const char *smsText;
};
// The buttons that request a code leave sms null, because the code is not needed until the next
// step. registGetMessageButton does list the password: the dialog checks it before asking for a
// code, although the request does not carry it.
const Slot kSlots[] = {
    {"PwdLoginButton", "/api/v4/login", "lineEditLoginPwdPhone", "lineEditLoginPwdPwd", nullptr,
     nullptr, "labelLoginPwdErr", "labelLoginPwdErr", nullptr, nullptr, nullptr},
    {"loginGetMessageButton", "/api/v4/smsverify", "lineEditLoginMsgPhone", nullptr,
     "lineEditLoginMsgCaptcha", nullptr, "labelLoginMsgErr", nullptr, "labelLoginMsgErr", nullptr,
     nullptr},
    {"MessageLoginButton", "/api/v4/loginquick", "lineEditLoginMsgPhone", nullptr,
     "lineEditLoginMsgCaptcha", "lineEditLoginMsgMsg", "labelLoginMsgErr", nullptr,
     "labelLoginMsgErr", "labelLoginMsgErr", "短信验证码输入错误"},
    {"registGetMessageButton", "/api/v4/smsverify", "lineEditRegisPhone", "lineEditRegistPwd",
     "lineEditRegistCaptcha", nullptr, "labelRegistPhoneErr", "labelRegistPwdErr",
     "labelRegistCaptchaErr", nullptr, nullptr},
    {"registButton", "/api/v4/register", "lineEditRegisPhone", "lineEditRegistPwd",
     "lineEditRegistCaptcha", "lineEditRegistMessage", "labelRegistPhoneErr", "labelRegistPwdErr",
     "labelRegistCaptchaErr", "labelRegistMsgErr", "短信验证码输入错误"},
    {"resetGetMessageButton", "/api/v4/smsverify", "lineEditResetPhone", nullptr,
     "lineEditResetCaptcha", nullptr, "labelResetPwdErr", nullptr, "labelResetPwdErr", nullptr,
     nullptr},
    {"resetPwdButton", "/api/v4/forgetpwd", "lineEditResetPhone", "lineEditResetPwd",
     "lineEditResetCaptcha", "lineEditResetMessage", "labelResetPwdErr", "labelResetPwdErr",
     "labelResetPwdErr", "labelResetPwdErr", "手机验证码输入错误"},
};

} // namespace

// Password and SMS-code sign-in, registration and reset, clicked as a user
// against the fake service, the real account state and a store in memory.
class TestSignIn : public QObject, LoginDialogFixture
{
    Q_OBJECT

    QByteArrayList secrets; // every secret typed or answered, for the final check
    // Handed to start() and also kept here, so that passwordSignIn can compare the token left in
    // the store with the one the service issued.
    std::shared_ptr<MemoryStoreState> store = std::make_shared<MemoryStoreState>();

    QLineEdit *edit(const char *name) { return child<QLineEdit>(name); }
    QString label(const char *name) { return child<QLabel>(name)->text(); }
    // The press and release are handled before this returns, so an error the dialog sets on its
    // own can be compared right away. Whatever depends on a reply needs a QTRY wait.
    void click(const char *name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    int count(const char *path) { return service->count(path); }
    // The pages sit in two stacks: pageResetPwd and pageResetSucc belong to this one, loginPwd and
    // loginRegist to loginStack below. A check has to ask the stack that holds the page it
    // expects.
    QWidget *page() { return child<QStackedWidget>("stackedWidget")->currentWidget(); }
    QWidget *loginPage() { return child<QStackedWidget>("loginStack")->currentWidget(); }
    // The newest request for a path, as a pointer into service->received. It is good only until
    // that list changes, so read it before causing another request.
    const FakeAccountService::Received *last(const char *path)
    {
        // Walks backwards because a flow may request the same path several times, as registration
        // does with smsverify, and the tests want the latest.
        for (int i = service->received.size() - 1; i >= 0; --i)
            if (service->received[i].path == path)
                return &service->received[i];
        // Callers use the result without a null check, so they first wait for the request itself
        // or for a label that depends on its reply.
        return nullptr;
    }
    // Every label but `except` is empty.
    bool othersEmpty(const char *except)
    {
        // A null except would make this check the whole list. The names are compared by content,
        // so except need not be a pointer out of kLabels.
        for (const char *l : kLabels)
            if ((!except || qstrcmp(l, except) != 0) && !label(l).isEmpty())
                return false;
        return true;
    }

    QVariant ini(const QString &key)
    {
        QSettings s(UserManager::configFile(), QSettings::IniFormat);
        // QSettings ignores the leading slash, so "/User/LoginType" is the key in the User group,
        // which holds a text such as "mobile". Plain "LoginType" is a separate top-level key that
        // holds the number of the remembered method.
        return s.value(key);
    }
    // Opens the page of a button; its captcha (when it has one) has been shown.
    void openPageOf(const QByteArray &button)
    {
        open();
        // Stays null for the password page, which has no captcha to wait for.
        const char *captchaLabel = nullptr;
        if (button == "PwdLoginButton") {
            click("accountLogin");
        } else if (button == "loginGetMessageButton" || button == "MessageLoginButton") {
            click("phoneLogin");
            captchaLabel = "labelLoginMsgCaptcha";
        } else {
            // Registration and reset are both reached from the password page, so this click has to
            // come before the switch.
            click("accountLogin");
            // Tells the four remaining buttons apart by prefix: registGetMessageButton and
            // registButton match, resetGetMessageButton and resetPwdButton do not.
            const bool regist = button.startsWith("regist");
            click(regist ? "switchToRegist" : "switchResetPwd");
            captchaLabel = regist ? "labelRegistCaptcha" : "labelResetCaptcha";
        }
        if (captchaLabel)
            QTRY_VERIFY_WITH_TIMEOUT(
                !child<QLabel>(captchaLabel)->pixmap(Qt::ReturnByValue).isNull(), 20000);
    }
    void waitAccepted()
    {
        // A QTRY macro returns from the function it stands in. If this wait times out, the failure
        // is recorded but the calling test still runs its next lines.
        QTRY_COMPARE_WITH_TIMEOUT(d->result(), int(QDialog::Accepted), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(d->isHidden(), 5000);
    }

private slots:
    void initTestCase()
    {
        start(&recordStatus, store);
        // The phone number is left out on purpose: a sign-in writes it to the settings file as
        // TelephoneNumber, where the final search would find it.
        secrets << kPassword << kNewPassword << kCaptcha << service->smsCode;
    }

    void init()
    {
        // QTest calls init before each data row, not just once per test function, so the rows of
        // slotInputs start from the same state too.
        gStatus.clear();
        service->clearScripts();
        service->received.clear();
        service->users.clear();
        // passwordSignIn turns this off and leaves it off, so it is restored here for the tests
        // after it.
        service->nicknameFallback = true;
        writeIni({});
        // noReply replaces these settings with an empty or closed host. Writing the service's own
        // host back keeps the rows independent of each other.
        writeSettings(service->host(), pki.caFile, service->signKey);
    }

    void cleanup()
    {
        // Has to happen here, since init clears the users before the next row. Empty tokens are
        // skipped because contains() is true for an empty byte array, which would make the final
        // search fail whatever the file holds.
        for (const auto &u : service->users)
            if (!u.token.isEmpty())
                secrets << u.token;
        closeDialog();
    }

    // Every slot with one field made wrong (or odd but valid): the first
    // failure in its label and nothing sent, or exactly one request with the
    // field's UTF-8 bytes.
    void slotInputs_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("text");
        // Decides which half of slotInputs runs: a name means the input must be refused on that
        // label, an empty value means that the request must go out.
        QTest::addColumn<QByteArray>("errLabel");
        QTest::addColumn<QString>("errText");
        QTest::addColumn<QByteArray>("path");
        // The form field of the request whose bytes are compared with the typed text. When it is
        // empty, the request is checked for having no password field.
        QTest::addColumn<QByteArray>("key");
        for (const Slot &s : kSlots) {
            // Adds one row, named after the button and the case. A null errLabel becomes an empty
            // column value, which marks the input as valid.
            auto row = [&](const char *field, const QString &text, const char *errLabel,
                           const QString &errText, const char *key, const char *what) {
                QTest::addRow("%s %s", s.button, what)
                    << QByteArray(s.button) << QByteArray(field) << text
                    << QByteArray(errLabel ? errLabel : "") << errText << QByteArray(s.path)
                    << QByteArray(key);
            };
            const QString phoneErr = QStringLiteral("手机号码输入错误");
            // Covers wrong lengths as well as right-looking ones: "1380000000a" has eleven
            // characters but ten digits, and full-width digits would pass a Unicode digit test.
            // The spaced numbers contain eleven digits, yet must be refused rather than tidied up.
            for (const auto &bad :
                 {std::make_pair("10 digits", "1380000000"),
                  std::make_pair("12 digits", "138000000000"), std::make_pair("empty", ""),
                  std::make_pair("leading space", " 13800000000"),
                  std::make_pair("letter", "1380000000a"),
                  std::make_pair("full-width", "１３８００００００００"),
                  std::make_pair("split", "138 0000 0000")})
                row(s.phone, QString::fromUtf8(bad.second), s.phoneLabel, phoneErr, "account",
                    bad.first);
            if (s.password) {
                const QString err = QStringLiteral("密码输入错误");
                // The registration code request checks the password without sending it.
                const char *key = qstrcmp(s.path, "/api/v4/smsverify") == 0 ? "" : "password";
                // Five characters are refused and six are accepted below, which pins the limit
                // from both sides. The key has no effect in a row that expects an error.
                row(s.password, "12345", s.passwordLabel, err, "password", "password 5");
                row(s.password, "", s.passwordLabel, err, "password", "password empty");
                row(s.password, "123456", nullptr, QString(), key, "password 6");
                // Two characters but six UTF-8 bytes, so it passes the minimum of six only because
                // the length is counted in bytes.
                row(s.password, QStringLiteral("密码"), nullptr, QString(), key, "password CJK");
            }
            if (s.captcha) {
                const QString err = QStringLiteral("验证码输入错误");
                // The captcha must be exactly four bytes long: three and five are both refused.
                row(s.captcha, "7K3", s.captchaLabel, err, "imgcode", "captcha 3");
                row(s.captcha, "7K3PX", s.captchaLabel, err, "imgcode", "captcha 5");
                // Two characters of three UTF-8 bytes each make six bytes, which is too long.
                row(s.captcha, QStringLiteral("验证"), s.captchaLabel, err, "imgcode",
                    "captcha 2 CJK");
                // Three bytes plus one make four, so this two-character text is accepted and must
                // reach the service unchanged.
                row(s.captcha, QStringLiteral("验A"), nullptr, QString(), "imgcode",
                    "captcha CJK+letter");
            }
            if (s.sms) {
                row(s.sms, "", s.smsLabel, QString::fromUtf8(s.smsText), "smscode", "sms empty");
                // The dialog refuses only an empty code. A single character is sent, and judging
                // it is left to the service.
                row(s.sms, "7", nullptr, QString(), "smscode", "sms one");
            }
        }
    }
    void slotInputs()
    {
        QFETCH(QByteArray, button);
        QFETCH(QByteArray, field);
        QFETCH(QString, text);
        QFETCH(QByteArray, errLabel);
        QFETCH(QString, errText);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, key);
        openPageOf(button);
        // The row carries just the button's name, so its Slot is looked up again here to learn
        // which other fields need valid values.
        for (const Slot &s : kSlots) {
            if (button != s.button)
                continue;
            // Every field valid, then the one under test.
            edit(s.phone)->setText(kPhone);
            if (s.password)
                edit(s.password)->setText(kPassword);
            if (s.captcha)
                edit(s.captcha)->setText(kCaptcha);
            if (s.sms)
                edit(s.sms)->setText(service->smsCode);
        }
        // Must come after the valid values, because it overwrites one of them. This way the field
        // under test is the sole cause of the outcome.
        edit(field)->setText(text);
        click(button);
        if (!errLabel.isEmpty()) {
            QCOMPARE(label(errLabel), errText);
            QVERIFY(othersEmpty(errLabel));
            // Gives a request time to arrive. Without the wait, a count of 0 right after the click
            // would prove nothing.
            QTest::qWait(300);
            QCOMPARE(count(path), 0);
            // The refused text stays in its field exactly as typed, neither cleared nor trimmed.
            QCOMPARE(edit(field)->text(), text);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(count(path), 1, 20000);
            // value() is compared with the UTF-8 bytes of the text, so a conversion to another
            // encoding on the way would show in the CJK rows.
            if (!key.isEmpty())
                QCOMPARE(last(path)->value(key), text.toUtf8());
            else
                QVERIFY(!last(path)->keys().contains("password"));
            // Leaves time for a second request, which the count after it would reveal.
            QTest::qWait(200);
            QCOMPARE(count(path), 1);
        }
    }

    // Only the first failing test shows, on every page.
    void firstFailureOnly_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QByteArray>("errLabel");
        QTest::addColumn<QString>("errText");
        QTest::newRow("password page")
            << QByteArray("PwdLoginButton") << QByteArray("labelLoginPwdErr") << "手机号码输入错误";
        QTest::newRow("sms page") << QByteArray("MessageLoginButton")
                                  << QByteArray("labelLoginMsgErr") << "手机号码输入错误";
        QTest::newRow("register") << QByteArray("registButton") << QByteArray("labelRegistPhoneErr")
                                  << "手机号码输入错误";
        QTest::newRow("reset") << QByteArray("resetPwdButton") << QByteArray("labelResetPwdErr")
                               << "手机号码输入错误";
    }
    void firstFailureOnly()
    {
        QFETCH(QByteArray, button);
        QFETCH(QByteArray, errLabel);
        QFETCH(QString, errText);
        openPageOf(button);
        // init left no remembered number, so the phone field is empty along with the others and
        // its message has to win.
        click(button);
        QCOMPARE(label(errLabel), errText);
        QVERIFY(othersEmpty(errLabel));

        // Registration tests the password before the captcha; reset tests the
        // captcha, then the code, then the password.
        if (button == "registButton") {
            // Password and captcha are both still empty, so the label that shows now reveals which
            // of them is tested first.
            edit("lineEditRegisPhone")->setText(kPhone);
            click(button);
            QCOMPARE(label("labelRegistPwdErr"), QStringLiteral("密码输入错误"));
            QVERIFY(othersEmpty("labelRegistPwdErr"));
        } else if (button == "resetPwdButton") {
            // This page has a single label, so the order can be seen only in its text. Each step
            // repairs the field just reported, and the next message must name the following one.
            edit("lineEditResetPhone")->setText(kPhone);
            click(button);
            QCOMPARE(label("labelResetPwdErr"), QStringLiteral("验证码输入错误"));
            edit("lineEditResetCaptcha")->setText(kCaptcha);
            click(button);
            QCOMPARE(label("labelResetPwdErr"), QStringLiteral("手机验证码输入错误"));
            // One character is enough to pass, since only an empty code is refused here.
            edit("lineEditResetMessage")->setText("1");
            click(button);
            QCOMPARE(label("labelResetPwdErr"), QStringLiteral("密码输入错误"));
        }
    }

    void passwordSignIn()
    {
        service->nicknameFallback = false;
        // 2^32 + 1. Cut to 32 bits it would become 1, so the uid checks below fail if a narrower
        // type is used on the way.
        service->nextUid = 4294967297LL;
        service->addUser(kPhone, kPassword);
        // Starts with another method and number than the sign-in uses, so the later checks for 2
        // and kPhone prove that both were rewritten.
        writeIni({{"LoginType", 3}, {"TelephoneNumber", "13000000000"}});
        open();
        click("accountLogin");
        QCOMPARE(edit("lineEditLoginPwdPhone")->text(), QStringLiteral("13000000000"));
        edit("lineEditLoginPwdPhone")->setText(kPhone);
        QTest::keyClicks(edit("lineEditLoginPwdPwd"), kPassword);
        FakeAccountService::Script held;
        // Holds the reply back long enough for the phone field to be edited while the request is
        // open.
        held.delayMs = 1500;
        service->script("/api/v4/login", held);
        click("PwdLoginButton");
        // The field may be edited only once the request has arrived, otherwise the changed number
        // could be the one sent.
        QTRY_COMPARE_WITH_TIMEOUT(count("/api/v4/login"), 1, 20000);
        QCOMPARE(last("/api/v4/login")->value("password"), kPassword);
        // Edited while the reply is on its way: the number sent is stored.
        edit("lineEditLoginPwdPhone")->setText("1391234567x");
        waitAccepted();

        QCOMPARE(gStatus.size(), 1);
        const Status s = gStatus.first();
        const QString head = UserManager::Instance()->headImagePath(false);
        QCOMPARE(s.state, 10);
        QCOMPARE(s.uid, QStringLiteral("4294967297"));
        QCOMPARE(s.nick, QString::fromLatin1(kPhone)); // no nickname: the account
        QCOMPARE(s.nick2, s.nick);
        QCOMPARE(s.extra, QString());
        QCOMPARE(s.head, head);
        QCOMPARE(UserManager::Instance()->getUID(), 4294967297LL);
        // 2 stands for the password method here. smsSignIn expects 3 for the same key.
        QCOMPARE(ini("LoginType").toInt(), 2);
        QCOMPARE(ini("TelephoneNumber").toString(), QString::fromLatin1(kPhone));
        QCOMPARE(ini("/User/LoginType").toString(), QStringLiteral("mobile"));
        QCOMPARE(store->token, service->users.value(kPhone).token);
    }

    void passwordRefused()
    {
        service->addUser(kPhone, kPassword);
        open();
        click("accountLogin");
        edit("lineEditLoginPwdPhone")->setText(kPhone);
        edit("lineEditLoginPwdPwd")->setText("wrong-password");
        // The service's message differs from the text expected below, which shows that the dialog
        // uses its own wording for this code.
        service->scriptCode("/api/v4/login", 10062, u8"密码错误，还可以尝试2次");
        click("PwdLoginButton");
        QTRY_COMPARE_WITH_TIMEOUT(label("labelLoginPwdErr"), QStringLiteral("账号、密码错误"),
                                  20000);
        // A QDialog that has not been finished also reports Rejected, so it takes the visibility
        // check below to show that it is still open.
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QVERIFY(d->isVisible());
        QVERIFY(gStatus.isEmpty());
        QCOMPARE(edit("lineEditLoginPwdPwd")->text(), QStringLiteral("wrong-password"));
    }

    // Enter sends one login, never two (the shortcut and the dialog's default
    // button both react to it).
    void enterSendsOne_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void enterSendsOne()
    {
        QFETCH(int, key);
        open();
        click("accountLogin");
        edit("lineEditLoginPwdPhone")->setText(kPhone);
        edit("lineEditLoginPwdPwd")->setText(kPassword);
        edit("lineEditLoginPwdPwd")->setFocus();
        QTest::keyClick(edit("lineEditLoginPwdPwd"), Qt::Key(key));
        // Only the number of requests matters here, so no user is registered and the reply is not
        // looked at.
        QTRY_COMPARE_WITH_TIMEOUT(count("/api/v4/login"), 1, 20000);
        QTest::qWait(1000);
        QCOMPARE(count("/api/v4/login"), 1);
    }

    void smsSignIn()
    {
        open();
        click("phoneLogin");
        auto *captcha = child<QLabel>("labelLoginMsgCaptcha");
        QTRY_VERIFY_WITH_TIMEOUT(!captcha->pixmap(Qt::ReturnByValue).isNull(), 20000);
        QTest::keyClicks(edit("lineEditLoginMsgPhone"), kPhone);
        QTest::keyClicks(edit("lineEditLoginMsgCaptcha"), kCaptcha);
        auto *get = child<QPushButton>("loginGetMessageButton");
        click("loginGetMessageButton");
        // The label used for errors also carries the success notice, so waiting for this exact
        // text shows that the service accepted the request.
        QTRY_COMPARE_WITH_TIMEOUT(label("labelLoginMsgErr"), QStringLiteral("短信验证码发送成功"),
                                  20000);
        const auto *sent = last("/api/v4/smsverify");
        QCOMPARE(sent->value("verifytype"), QByteArray("quicklogin"));
        QCOMPARE(sent->value("accounttype"), QByteArray("0"));
        QVERIFY(!sent->keys().contains("bindaccount"));
        QVERIFY(!sent->keys().contains("usertoken"));
        QVERIFY(!get->isEnabled());
        // The text passes through 59 as it counts down. QTRY polls many times a second, so it
        // catches the value before it moves on.
        QTRY_COMPARE_WITH_TIMEOUT(get->text(), QStringLiteral("59"), 5000);

        // The code is kept per number and purpose, so asking for "quicklogin" also confirms that
        // it was issued for this kind of request.
        const QByteArray code = service->sentSmsCode(kPhone, "quicklogin");
        QVERIFY(!code.isEmpty());
        QTest::keyClicks(edit("lineEditLoginMsgMsg"), code);
        click("MessageLoginButton");
        waitAccepted();
        const auto *quick = last("/api/v4/loginquick");
        QCOMPARE(quick->value("smscode"), code);
        QCOMPARE(quick->value("imgcode"), kCaptcha);
        QCOMPARE(gStatus.size(), 1);
        QCOMPARE(gStatus.first().state, 10);
        QCOMPARE(ini("LoginType").toInt(), 3);
        QCOMPARE(ini("TelephoneNumber").toString(), QString::fromLatin1(kPhone));
        QCOMPARE(ini("/User/LoginType").toString(), QStringLiteral("mobile"));
    }

    void smsRefusals()
    {
        open();
        click("phoneLogin");
        QTRY_VERIFY_WITH_TIMEOUT(
            !child<QLabel>("labelLoginMsgCaptcha")->pixmap(Qt::ReturnByValue).isNull(), 20000);
        edit("lineEditLoginMsgPhone")->setText(kPhone);
        edit("lineEditLoginMsgCaptcha")->setText("ZZZZ"); // not the captcha shown
        edit("lineEditLoginMsgMsg")->setText("111111");
        // Taken before the click, since the refusal triggers a new image. Opening the page has
        // already requested at least one, so only the difference counts.
        const int captchas = count("/api/v4/imgverify");
        click("loginGetMessageButton");
        QTRY_COMPARE_WITH_TIMEOUT(label("labelLoginMsgErr"), QStringLiteral("图片验证码输入错误"),
                                  20000);
        QCOMPARE(last("/api/v4/smsverify")->code, 19001);
        QTRY_COMPARE_WITH_TIMEOUT(count("/api/v4/imgverify"), captchas + 1, 20000);
        QVERIFY(othersEmpty("labelLoginMsgErr"));
        QCOMPARE(QApplication::focusWidget(), child<QWidget>("MessageLoginButton"));
        // A refused request must not start the countdown, or the user could not retry at once.
        QVERIFY(child<QPushButton>("loginGetMessageButton")->isEnabled());
        QCOMPARE(edit("lineEditLoginMsgPhone")->text(), QString::fromLatin1(kPhone));
        QCOMPARE(edit("lineEditLoginMsgCaptcha")->text(), QStringLiteral("ZZZZ"));
        QCOMPARE(edit("lineEditLoginMsgMsg")->text(), QStringLiteral("111111"));

        // A wrong code: the service says 19004, the captcha stays.
        edit("lineEditLoginMsgCaptcha")->setText(kCaptcha);
        click("MessageLoginButton");
        QTRY_COMPARE_WITH_TIMEOUT(label("labelLoginMsgErr"), QStringLiteral("验证码错误"), 20000);
        QCOMPARE(last("/api/v4/loginquick")->code, 19004);
        QTest::qWait(300);
        // Still measured from the first count: the one extra image belongs to the refused captcha
        // above, so the wrong code has fetched none.
        QCOMPARE(count("/api/v4/imgverify"), captchas + 1);
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QVERIFY(gStatus.isEmpty());
    }

    void registration()
    {
        service->addUser("13800000000", kPassword);
        // Set up for the end of the test: values that no step here enters, so any overwriting of
        // them would show.
        writeIni({{"LoginType", 1}, {"TelephoneNumber", "13000000000"}});
        open();
        click("accountLogin");
        QVERIFY(child<QPushButton>("switchToRegist")->text() == QStringLiteral("注册账号"));
        click("switchToRegist");
        QCOMPARE(loginPage(), child<QWidget>("loginRegist"));
        auto *captcha = child<QLabel>("labelRegistCaptcha");
        QTRY_VERIFY_WITH_TIMEOUT(!captcha->pixmap(Qt::ReturnByValue).isNull(), 20000);

        // Taken number: 19003, a new captcha and "账号已被注册".
        edit("lineEditRegisPhone")->setText("13800000000");
        edit("lineEditRegistPwd")->setText(kPassword);
        edit("lineEditRegistCaptcha")->setText(kCaptcha);
        int captchas = count("/api/v4/imgverify");
        click("registGetMessageButton");
        QTRY_COMPARE_WITH_TIMEOUT(label("labelRegistMsgErr"), QStringLiteral("账号已被注册"),
                                  20000);
        QCOMPARE(last("/api/v4/smsverify")->code, 19003);
        QCOMPARE(last("/api/v4/smsverify")->value("verifytype"), QByteArray("register"));
        QTRY_COMPARE_WITH_TIMEOUT(count("/api/v4/imgverify"), captchas + 1, 20000);
        QVERIFY(othersEmpty("labelRegistMsgErr"));

        // Wrong captcha: another code, "图片验证码输入错误".
        edit("lineEditRegisPhone")->setText(kPhone);
        edit("lineEditRegistCaptcha")->setText("ZZZZ");
        // Counted anew, because the refusal above has already fetched another image.
        captchas = count("/api/v4/imgverify");
        click("registGetMessageButton");
        QTRY_COMPARE_WITH_TIMEOUT(label("labelRegistMsgErr"), QStringLiteral("图片验证码输入错误"),
                                  20000);
        QCOMPARE(last("/api/v4/smsverify")->code, 19001);
        QTRY_COMPARE_WITH_TIMEOUT(count("/api/v4/imgverify"), captchas + 1, 20000);

        // The code sent; a refused registration keeps the captcha.
        edit("lineEditRegistCaptcha")->setText(kCaptcha);
        click("registGetMessageButton");
        QTRY_COMPARE_WITH_TIMEOUT(label("labelRegistMsgErr"), QStringLiteral("短信验证码发送成功"),
                                  20000);
        QVERIFY(!child<QPushButton>("registGetMessageButton")->isEnabled());
        const QByteArray code = service->sentSmsCode(kPhone, "register");
        QVERIFY(!code.isEmpty());
        edit("lineEditRegistMessage")->setText(code);
        captchas = count("/api/v4/imgverify");
        // The script answers one request. The second click on registButton below is handled by the
        // service itself and succeeds.
        service->scriptCode("/api/v4/register", 10061);
        click("registButton");
        QTRY_COMPARE_WITH_TIMEOUT(label("labelRegistMsgErr"),
                                  QStringLiteral("注册失败，请重新输入"), 20000);
        QTest::qWait(300);
        QCOMPARE(count("/api/v4/imgverify"), captchas);
        QCOMPARE(loginPage(), child<QWidget>("loginRegist"));
        service->users.remove(kPhone); // the scripted refusal still registered it

        click("registButton");
        waitAccepted();
        const auto *reg = last("/api/v4/register");
        QCOMPARE(reg->value("password"), kPassword);
        QCOMPARE(reg->value("smscode"), code);
        QCOMPARE(reg->value("imgcode"), kCaptcha);
        QCOMPARE(gStatus.size(), 1);
        QCOMPARE(gStatus.first().state, 10);
        // Read from the service rather than written out, because passwordSignIn changes nextUid
        // and init does not put it back.
        QCOMPARE(gStatus.first().uid, QString::number(service->users.value(kPhone).uid));
        QCOMPARE(ini("/User/LoginType").toString(), QStringLiteral("mobile"));
        // Registration leaves the remembered number and method alone.
        QCOMPARE(ini("LoginType").toInt(), 1);
        QCOMPARE(ini("TelephoneNumber").toString(), QStringLiteral("13000000000"));
    }

    void passwordReset()
    {
        service->addUser(kPhone, kPassword);
        open();
        click("accountLogin");
        click("switchResetPwd");
        QCOMPARE(page(), child<QWidget>("pageResetPwd"));
        QTRY_VERIFY_WITH_TIMEOUT(
            !child<QLabel>("labelResetCaptcha")->pixmap(Qt::ReturnByValue).isNull(), 20000);
        click("resetPwdButton");
        QCOMPARE(label("labelResetPwdErr"), QStringLiteral("手机号码输入错误"));

        edit("lineEditResetPhone")->setText(kPhone);
        edit("lineEditResetCaptcha")->setText(kCaptcha);
        click("resetGetMessageButton");
        QTRY_COMPARE_WITH_TIMEOUT(label("labelResetPwdErr"), QStringLiteral("短信验证码发送成功"),
                                  20000);
        QCOMPARE(last("/api/v4/smsverify")->value("verifytype"), QByteArray("forgetpwd"));
        QVERIFY(!child<QPushButton>("resetGetMessageButton")->isEnabled());
        const QByteArray code = service->sentSmsCode(kPhone, "forgetpwd");
        edit("lineEditResetMessage")->setText(code);

        // The same password is refused; the captcha stays.
        edit("lineEditResetPwd")->setText(kPassword);
        // The base for two checks: the refused reset must leave it unchanged, and coming back to
        // the page after the successful one must add exactly one.
        const int captchas = count("/api/v4/imgverify");
        click("resetPwdButton");
        QTRY_COMPARE_WITH_TIMEOUT(label("labelResetPwdErr"),
                                  QStringLiteral("重设密码失败，请重新尝试"), 20000);
        // No script is set here: the service refuses by itself because the new password equals the
        // stored one.
        QCOMPARE(last("/api/v4/forgetpwd")->code, 10061);
        QTest::qWait(300);
        QCOMPARE(count("/api/v4/imgverify"), captchas);

        edit("lineEditResetPwd")->setText(kNewPassword);
        click("resetPwdButton");
        QTRY_COMPARE_WITH_TIMEOUT(page(), child<QWidget>("pageResetSucc"), 20000);
        // Looks at the service's own record, so the success page alone is not taken as proof that
        // the password changed.
        QCOMPARE(service->users.value(kPhone).password, kNewPassword);

        // Back on the reset page: the input is kept, the captcha is new.
        click("switchToLoginPwd");
        QCOMPARE(loginPage(), child<QWidget>("loginPwd"));
        click("switchResetPwd");
        QTRY_COMPARE_WITH_TIMEOUT(count("/api/v4/imgverify"), captchas + 1, 20000);
        QCOMPARE(edit("lineEditResetPhone")->text(), QString::fromLatin1(kPhone));
        QCOMPARE(edit("lineEditResetCaptcha")->text(), QString::fromLatin1(kCaptcha));
        QCOMPARE(edit("lineEditResetMessage")->text(), QString::fromLatin1(code));
        QCOMPARE(edit("lineEditResetPwd")->text(), QString::fromLatin1(kNewPassword));
        QVERIFY(label("labelResetPwdErr").isEmpty());

        // The new password signs in.
        click("backToLogin");
        edit("lineEditLoginPwdPhone")->setText(kPhone);
        edit("lineEditLoginPwdPwd")->setText(kNewPassword);
        click("PwdLoginButton");
        waitAccepted();
        QCOMPARE(last("/api/v4/login")->code, int(FakeAccountService::Ok));
    }

    // A request that got no reply says so, on the label its refusal would
    // use; a reply that came, refused or not JSON, keeps the refusal's text.
    void noReply_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QString>("failure");
        // True when the network message is expected. This includes HTTP 500 without a body, where
        // a response does arrive but has nothing in it to read.
        QTest::addColumn<bool>("network");
        const std::pair<const char *, bool> failures[] = {
            {"no service", true},    {"refused connection", true},
            {"never answers", true}, {"HTTP 500 without body", true},
            {"refusal", false},      {"not an object", false}};
        // One button for each label that can show the failure. With six failures each, this makes
        // 18 rows.
        for (const char *button : {"PwdLoginButton", "loginGetMessageButton", "WechatButton"})
            for (const auto &f : failures)
                QTest::addRow("%s, %s", button, f.first)
                    << QByteArray(button) << QString::fromLatin1(f.first) << f.second;
    }
    void noReply()
    {
        QFETCH(QByteArray, button);
        QFETCH(QString, failure);
        QFETCH(bool, network);
        const bool web = button == "WechatButton";
        const bool password = button == "PwdLoginButton";
        QByteArray host = service->host();
        // An empty host leaves the dialog with nowhere to send to, while closedHost() gives it an
        // address to try. Both must end in the same message.
        if (failure == "no service")
            host.clear();
        else if (failure == "refused connection")
            host = acctest::closedHost();
        writeSettings(host, pki.caFile, service->signKey);
        {
            // The braces matter: the QSettings destructor writes pending changes to the file, so
            // they are on disk before the dialog is opened.
            QSettings ini(AccountServiceSettings::defaultFile(), QSettings::IniFormat);
            // Waits for the time-out, shortened so the row does not take ten seconds.
            if (failure == "never answers")
                ini.setValue("Service/RequestTimeoutMs", 1500);
            // Points web sign-in at the local machine, so these rows do not depend on an outside
            // host.
            if (web && failure != "no service")
                ini.setValue("Service/WebSignInHost", "127.0.0.1:9");
        }
        const QByteArray path = web        ? "/api/v4/wechatguid"
                                : password ? "/api/v4/login"
                                           : "/api/v4/smsverify";
        FakeAccountService::Script s;
        if (failure == "never answers") {
            s.hang = true;
        } else if (failure == "HTTP 500 without body") {
            s.status = 500;
            s.emptyBody = true;
        } else if (failure == "refusal") {
            // The message is the very text shown for a lost connection. The row still expects the
            // refusal's wording, so a dialog that echoed the service's message would fail.
            s.body = u8"{\"code\":10060,\"message\":\"网络连接失败，请检查网络后重试\"}";
        } else if (failure == "not an object") {
            // Valid JSON, but an array where an object is needed. A reply did come, so it counts
            // as a refusal and not as a network failure.
            s.body = "[10000]";
        }
        service->script(path, s);

        open();
        if (password) {
            click("accountLogin");
            edit("lineEditLoginPwdPhone")->setText(kPhone);
            edit("lineEditLoginPwdPwd")->setText(kPassword);
        } else if (!web) {
            // Unlike openPageOf, this does not wait for the captcha image, which cannot arrive in
            // the rows without a reachable service.
            click("phoneLogin");
            edit("lineEditLoginMsgPhone")->setText(kPhone);
            edit("lineEditLoginMsgCaptcha")->setText(kCaptcha);
        }
        click(button);
        const char *shownOn = web        ? "labelOtherErr"
                              : password ? "labelLoginPwdErr"
                                         : "labelLoginMsgErr";
        // A refused web sign-in has no message of its own, so the label has to stay empty.
        const QString refusal = web        ? QString()
                                : password ? QStringLiteral("账号、密码错误")
                                           : QStringLiteral("图片验证码输入错误");
        const QString expected =
            network ? QStringLiteral("网络连接失败，请检查网络后重试") : refusal;
        // The expected web text may be empty, which the label already is before a reply comes. The
        // enabled button is therefore waited for first, as the sign that the request is over.
        if (web)
            QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>("WechatButton")->isEnabled(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(label(shownOn), expected, 20000);
        QVERIFY(othersEmpty(shownOn));
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QVERIFY(gStatus.isEmpty());
        // Where the service can be reached, exactly one request must arrive, so a time-out or a
        // 500 must not cause a silent retry.
        const bool reached = failure != "no service" && failure != "refused connection";
        QCOMPARE(count(path), reached ? 1 : 0);
    }

    // Nothing typed or answered as a secret reaches the log or the settings file.
    void cleanupTestCase()
    {
        // The dialog is destroyed before the search, so anything its destructor writes or logs is
        // searched as well.
        delete d;
        d = nullptr;
        QFile f(UserManager::configFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray file = f.readAll();
        const QString lines = LogCapture::lines().join('\n');
        // initTestCase adds four secrets, so a larger number proves that cleanup collected at
        // least one token. Otherwise the search would pass without having looked for any.
        QVERIFY(secrets.size() > 4);
        for (const QByteArray &s : secrets) {
            // The secret is passed as the failure message, so a failing run tells which one was
            // found.
            QVERIFY2(!file.contains(s), s.constData());
            QVERIFY2(!lines.contains(QString::fromUtf8(s)), s.constData());
        }
        service->closeAll();
        // Runs the event loop for a moment so that the closed connections can be wound up before
        // the program ends.
        QTest::qWait(300);
    }
};

// QTEST_MAIN creates the QApplication that the widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestSignIn)
#include "tst_signin.moc"
