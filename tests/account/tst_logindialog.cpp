/*
 * Drives a sign-in dialog through its widgets and checks the pages it shows, the requests a fake
 * HTTP service receives, the ini file it leaves and the states passed to a status callback.
 * Replies reach the dialog in two ways: from the service, scripted per path and awaited with
 * polling checks, or straight from reply(), which emits the dialog's callback signal without a
 * request. The callback is registered once for the whole run, so init() empties the recorded
 * states, the scripts and the request log before each data row. Tests write the ini before they
 * open the dialog. Functions ending in _data supply the rows for the test of the same name.
 */
#include "LoginDialogFixture.h"
#include "WebInterfaceClient.h"
#include "curlhttp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using namespace acctest;

namespace {

// A file-level list, because the callback is a plain function without a context argument and can't
// reach the test object. init() must clear it, or states from an earlier row would leak into the
// exact comparisons.
QList<int> gStates;
// Keeps the state number alone; the five text arguments are ignored. The order of calls is kept
// too, so comparing with a list of one element also proves that no second call came.
void recordStatus(int state, const char *, const char *, const char *, const char *, const char *)
{
    gStates << state;
}

// QObject::receivers() is protected. The using-declaration makes it public here, so that buttons()
// can count the connections of a signal.
class ReceiverPeek : public QObject
{
public:
    using QObject::receivers;
};

// A file that can't be opened gives the same empty result as an empty file, so a comparison of two
// results doesn't tell these cases apart.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a sign-in reply with a chosen code and token. The uid 4000000001 is larger than
// 2147483647, the largest signed 32-bit value, so a uid squeezed into an int on the way would come
// out wrong in the comparison in passwordReplies().
QString signedInReply(int code, const QString &token = "tok-0123456789abcdef")
{
    return QStringLiteral("{\"code\":%1,\"message\":\"ok\",\"userinfo\":{\"usertoken\":\"%2\","
                          "\"nickname\":\"小明\",\"head_portrait\":\"\",\"username\":"
                          "\"13800000000\",\"uid\":4000000001}}")
        .arg(code)
        .arg(token);
}

} // namespace

// The sign-in dialog against the fake service, under Xvfb.
class TestLoginDialog : public QObject, LoginDialogFixture
{
    Q_OBJECT

    QWidget *page() { return child<QStackedWidget>("stackedWidget")->currentWidget(); }
    // The page of the inner stack, which keeps its own current page whatever the outer stack
    // shows. A check on it says nothing about page(), so tests that care compare both.
    QWidget *loginPage() { return child<QStackedWidget>("loginStack")->currentWidget(); }
    int captchas() { return service->count("/api/v4/imgverify"); }

    // Plays a server answer without any request. The type and object id pick the branch in the
    // dialog; the events processed afterwards let queued slots run, so a caller can check the
    // outcome on the next line.
    void reply(int type, int objectId, const QString &text)
    {
        emit d->webInterfaceCallback_signal(type, objectId, text);
        QCoreApplication::processEvents();
    }

private slots:
    // Runs once, ahead of every init(), which already uses the service.
    void initTestCase() { start(&recordStatus, std::make_shared<MemoryStoreState>()); }

    // QtTest calls this before each data row, not just before each test function, so rows can't
    // see one another's requests, scripts or states.
    void init()
    {
        gStates.clear();
        service->clearScripts();
        service->received.clear();
        // Starts from an ini without keys. The "absent" row of lastUsedMarker() and the check in
        // webSignIn() that no telephone number was stored both rely on it.
        writeIni({});
    }

    // Runs after a failed check too, since a failing QCOMPARE or QVERIFY just returns from the
    // test function. Closing the dialog here therefore covers the early exits.
    void cleanup() { closeDialog(); }

    void form_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cls");
        // Object names the form must provide, each with the class it must have or derive from. A
        // renamed widget fails its own row, as the name serves as the row's tag.
        const char *bound[][2] = {
            {"headerWidget", "QWidget"},
            {"stackedWidget", "QStackedWidget"},
            {"loginStack", "QStackedWidget"},
            {"labelRegistMsgErr", "QLabel"},
            {"registGetMessageButton", "QPushButton"},
            {"labelLoginMsgErr", "QLabel"},
            {"lineEditRegisPhone", "QLineEdit"},
            {"loginGetMessageButton", "QPushButton"},
            {"labelResetPwdErr", "QLabel"},
            {"registButton", "QPushButton"},
            {"resetGetMessageButton", "QPushButton"},
            {"lineEditLoginMsgPhone", "QLineEdit"},
            {"labelLoginPwdErr", "QLabel"},
            {"labelRegistCaptchaErr", "QLabel"},
            {"labelRegistPwdErr", "QLabel"},
            {"MessageLoginButton", "QPushButton"},
            {"labelRegistCaptcha", "QLabel"},
            {"PwdLoginButton", "QPushButton"},
            {"resetPwdButton", "QPushButton"},
            {"labelResetCaptcha", "QLabel"},
            {"labelLoginMsgCaptcha", "QLabel"},
            {"switchToLoginPwd", "QPushButton"},
            {"pageLogin", "QWidget"},
            {"label_qqLogin", "QLabel"},
            {"label_wechartLogin", "QLabel"},
            {"label_passwadLogin", "QLabel"},
            {"lineEditLoginMsgMsg", "QLineEdit"},
            {"QQButton", "QPushButton"},
            {"lineEditLoginPwdPhone", "QLineEdit"},
            {"lineEditLoginPwdPwd", "QLineEdit"},
            {"labelRegistPhoneErr", "QLabel"},
            {"label_phoneLogin", "QLabel"},
            {"lineEditLoginMsgCaptcha", "QLineEdit"},
            {"lineEditRegistCaptcha", "QLineEdit"},
            {"loginPwd", "QWidget"},
            {"loginMessage", "QWidget"},
            {"lineEditResetPwd", "QLineEdit"},
            {"WechatButton", "QPushButton"},
            {"returnButton", "QPushButton"},
            {"lineEditResetPhone", "QLineEdit"},
            {"lineEditResetCaptcha", "QLineEdit"},
            {"mainstackedWidget", "QStackedWidget"},
            {"loginRegist", "QWidget"},
            {"pageOther", "QWidget"},
            {"lineEditRegistPwd", "QLineEdit"},
            {"QQLogin", "QPushButton"},
            {"WechatLogin", "QPushButton"},
            {"lineEditResetMessage", "QLineEdit"},
            {"lineEditRegistMessage", "QLineEdit"},
            {"login", "QWidget"},
            {"pageResetSucc", "QWidget"},
            {"pageResetPwd", "QWidget"},
        };
        for (const auto &b : bound)
            QTest::newRow(b[0]) << b[0] << b[1];
        // Ties the table to a fixed size: each element is a pair of pointers, so the quotient is
        // the number of rows. Whoever adds or drops a name has to change the 52 as well.
        QCOMPARE(int(sizeof bound / sizeof bound[0]), 52);
    }
    void form()
    {
        QFETCH(QString, name);
        QFETCH(QString, cls);
        open();
        // Searched as a plain QWidget at any depth, so a widget of the wrong class is still found
        // and fails on the class check instead of looking absent. inherits() accepts subclasses,
        // which lets a specialised button pass as QPushButton.
        QWidget *w = d->findChild<QWidget *>(name);
        QVERIFY(w);
        QVERIFY(w->inherits(cls.toLatin1()));
    }

    // Every push button reaches its slot by name, and only that way.
    void buttons()
    {
        open();
        const QList<QPushButton *> all = d->findChildren<QPushButton *>();
        // The loop below would pass on any set of buttons, even an empty one, so the total is
        // pinned. A button added to the form needs a slot and a new total here.
        QCOMPARE(all.size(), 24);
        for (QPushButton *b : all) {
            // Builds the signature that Qt's connection by name looks for: a button named
            // closeButton gives on_closeButton_clicked(). The lookup is by exact text, so a slot
            // declared with a bool parameter wouldn't be found. An extra explicit connection would
            // raise the receiver count to 2 and run code twice for one click.
            const QByteArray slot = "on_" + b->objectName().toLatin1() + "_clicked()";
            QVERIFY2(d->metaObject()->indexOfSlot(slot) >= 0, slot.constData());
            // One connection: the one made by name.
            QCOMPARE(static_cast<ReceiverPeek *>(static_cast<QObject *>(b))
                         ->receivers(SIGNAL(clicked(bool))),
                     1);
        }
    }

    void lastUsedMarker_data()
    {
        QTest::addColumn<QVariant>("type");
        QTest::addColumn<QString>("marker");
        // An invalid QVariant stands for "no key": the test then skips writing and keeps the ini
        // from init().
        QTest::newRow("absent") << QVariant() << "";
        QTest::newRow("0") << QVariant(0) << "label_wechartLogin";
        QTest::newRow("1") << QVariant(1) << "label_qqLogin";
        QTest::newRow("2") << QVariant(2) << "label_passwadLogin";
        QTest::newRow("3") << QVariant(3) << "label_phoneLogin";
        // A number outside 0 to 3 marks none of the four sign-in ways.
        QTest::newRow("7") << QVariant(7) << "";
        // Text that is no number has to behave like 0, which is also what QVariant::toInt()
        // returns for it.
        QTest::newRow("x") << QVariant("x") << "label_wechartLogin";
    }
    void lastUsedMarker()
    {
        QFETCH(QVariant, type);
        QFETCH(QString, marker);
        if (type.isValid())
            writeIni({{"LoginType", type}});
        open();
        // All four labels are compared in each row, so a second marker shown by mistake fails as
        // well. With an empty marker each of them must be invisible. isVisible() also needs the
        // parents to be shown, so this has to run while pageOther is the current page.
        for (const char *m :
             {"label_wechartLogin", "label_qqLogin", "label_passwadLogin", "label_phoneLogin"})
            QCOMPARE(child<QLabel>(m)->isVisible(), marker == m);
        QCOMPARE(page(), child<QWidget>("pageOther"));
        // That something doesn't happen can only be checked after a delay: a request sent on
        // opening gets 300 ms to reach the service before the count is compared with zero.
        QTest::qWait(300);
        QCOMPARE(captchas(), 0);
    }

    // One row for each button that changes the page. An empty inner, defaultButton or
    // page-specific captcha label means there is nothing to expect: no inner page, no default
    // button, no captcha request. The column back says whether the return button shows, which is
    // so just for the reset and register pages.
    void switching_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("inner");
        QTest::addColumn<QString>("defaultButton");
        QTest::addColumn<bool>("back");
        QTest::addColumn<QString>("captcha");
        QTest::newRow("accountLogin") << "accountLogin"
                                      << "pageLogin"
                                      << "loginPwd"
                                      << "PwdLoginButton" << false << "";
        QTest::newRow("phoneLogin") << "phoneLogin"
                                    << "pageLogin"
                                    << "loginMessage"
                                    << "MessageLoginButton" << false << "labelLoginMsgCaptcha";
        QTest::newRow("switchToPwd") << "switchToPwd"
                                     << "pageLogin"
                                     << "loginPwd"
                                     << "PwdLoginButton" << false << "";
        QTest::newRow("switchToPwd_2") << "switchToPwd_2"
                                       << "pageLogin"
                                       << "loginPwd"
                                       << "PwdLoginButton" << false << "";
        QTest::newRow("switchToMessage") << "switchToMessage"
                                         << "pageLogin"
                                         << "loginMessage"
                                         << "MessageLoginButton" << false << "labelLoginMsgCaptcha";
        QTest::newRow("switchToMessage_2")
            << "switchToMessage_2"
            << "pageLogin"
            << "loginMessage"
            << "MessageLoginButton" << false << "labelLoginMsgCaptcha";
        QTest::newRow("switchResetPwd") << "switchResetPwd"
                                        << "pageResetPwd"
                                        << ""
                                        << "resetPwdButton" << true << "labelResetCaptcha";
        QTest::newRow("switchToRegist") << "switchToRegist"
                                        << "pageLogin"
                                        << "loginRegist"
                                        << "registButton" << true << "labelRegistCaptcha";
        QTest::newRow("backToLogin") << "backToLogin"
                                     << "pageLogin"
                                     << "loginPwd"
                                     << "PwdLoginButton" << false << "";
        QTest::newRow("switchToLoginPwd") << "switchToLoginPwd"
                                          << "pageLogin"
                                          << "loginPwd"
                                          << "PwdLoginButton" << false << "";
        QTest::newRow("returnButton") << "returnButton"
                                      << "pageLogin"
                                      << "loginPwd"
                                      << "PwdLoginButton" << false << "";
        // Despite its name this button leads back to pageOther and leaves the dialog open;
        // closeWindow, used in closing(), is the one that ends it.
        QTest::newRow("closeButton") << "closeButton"
                                     << "pageOther"
                                     << ""
                                     << "" << false << "";
    }
    void switching()
    {
        QFETCH(QString, button);
        QFETCH(QString, page);
        QFETCH(QString, inner);
        QFETCH(QString, defaultButton);
        QFETCH(bool, back);
        QFETCH(QString, captcha);
        open();
        // Fills each label whose name ends in Err, so that the check after the switch proves the
        // texts were cleared and not merely empty from the start.
        for (QLabel *l : d->findChildren<QLabel *>(QRegularExpression("Err$")))
            l->setText("old error");
        // click() needs the button to be enabled but not visible, so buttons on pages that aren't
        // shown can be pressed straight from the opening page.
        child<QPushButton>(button.toLatin1())->click();
        // The local variable page hides the method of that name, hence the explicit this.
        QCOMPARE(this->page(), child<QWidget>(page.toLatin1()));
        if (!inner.isEmpty())
            QCOMPARE(loginPage(), child<QWidget>(inner.toLatin1()));
        if (!defaultButton.isEmpty()) {
            auto *b = child<QPushButton>(defaultButton.toLatin1());
            QVERIFY(b->isDefault());
            // Focus depends on the window being activated, which the window system reports later,
            // so it is polled. The default flag is set within the click and can be checked at
            // once.
            QTRY_VERIFY_WITH_TIMEOUT(b->hasFocus(), 20000);
        }
        QCOMPARE(child<QPushButton>("returnButton")->isVisible(), back);
        for (QLabel *l : d->findChildren<QLabel *>(QRegularExpression("Err$")))
            QVERIFY2(l->text().isEmpty(), qPrintable(l->objectName()));
        if (captcha.isEmpty()) {
            QTest::qWait(300);
            QCOMPARE(captchas(), 0);
        } else {
            // Two waits, because the service counts the request before the picture has travelled
            // back and been decoded into the label.
            QTRY_COMPARE_WITH_TIMEOUT(captchas(), 1, 20000);
            auto *label = child<QLabel>(captcha.toLatin1());
            QTRY_VERIFY_WITH_TIMEOUT(!label->pixmap(Qt::ReturnByValue).isNull(), 20000);
            QCOMPARE(label->pixmap(Qt::ReturnByValue).size(), QSize(78, 30));
            // Checks that the request asks for the picture in the label's size, 78 by 30, so that
            // it needs no scaling. The service holds form values as bytes, so numbers are compared
            // as text.
            const auto &r = service->received.last();
            QCOMPARE(r.value("width"), QByteArray("78"));
            QCOMPARE(r.value("height"), QByteArray("30"));
            QCOMPARE(r.value("length"), QByteArray("4"));
            QCOMPARE(r.value("fontsize"), QByteArray("15"));
        }
    }

    void prefill_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("stored");
        QTest::newRow("password, stored") << "accountLogin"
                                          << "13912345678";
        QTest::newRow("SMS, stored") << "phoneLogin"
                                     << "13912345678";
        QTest::newRow("password, none") << "accountLogin"
                                        << "";
    }
    // The stored number must fill the phone field of both sign-in pages, whichever of the two is
    // opened. The row without a stored number proves that the fields otherwise stay empty.
    void prefill()
    {
        QFETCH(QString, button);
        QFETCH(QString, stored);
        if (!stored.isEmpty())
            writeIni({{"TelephoneNumber", stored}, {"LoginType", 2}});
        open();
        child<QPushButton>(button.toLatin1())->click();
        QCOMPARE(child<QLineEdit>("lineEditLoginPwdPhone")->text(), stored);
        QCOMPARE(child<QLineEdit>("lineEditLoginMsgPhone")->text(), stored);
    }

    void captchaRenewedByClick()
    {
        open();
        child<QPushButton>("phoneLogin")->click();
        auto *label = child<QLabel>("labelLoginMsgCaptcha");
        // Waits for the first picture, so that the click comes after request 1 has been answered
        // and the count of 2 below can only come from the click.
        QTRY_VERIFY_WITH_TIMEOUT(!label->pixmap(Qt::ReturnByValue).isNull(), 20000);
        // A QLabel has no click signal, so a press and a release are sent to it one after the
        // other.
        QTest::mousePress(label, Qt::LeftButton);
        QTest::mouseRelease(label, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(captchas(), 2, 20000);
        QCOMPARE(loginPage(), child<QWidget>("loginMessage"));
    }

    void captchaReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("shows");
        const QByteArray bigPng = noisePng(420, 420);
        // Guards the test data: if the picture didn't exceed the limit, the "oversized" row would
        // no longer test the limit. The size is measured on the decoded bytes, before base64 adds
        // about a third.
        QVERIFY(bigPng.size() > SignInFlow::kCaptchaLimit);
        const QByteArray small = pngBytes(78, 30, Qt::green).toBase64();
        // Has the expected 78 by 30 pixels and is a valid image, so the format is the one reason
        // left to refuse it.
        const QByteArray bmp = imageBytes(QImage(78, 30, QImage::Format_RGB32), "BMP");
        QTest::newRow("failure text")
            << QByteArray(u8"{\"code\":18001,\"message\":\"获取失败\"}") << false;
        // The image in the message decides, not the code: 18001 comes with plain text in the row
        // above and shows nothing, but with a picture here it must be shown.
        QTest::newRow("18001 with image")
            << "{\"code\":18001,\"message\":\"data:image/png;base64," + small + "\"}" << true;
        QTest::newRow("oversized")
            << "{\"code\":10000,\"message\":\"data:image/png;base64," + bigPng.toBase64() + "\"}"
            << false;
        QTest::newRow("not png, jpeg or gif")
            << "{\"code\":10000,\"message\":\"data:image/bmp;base64," + bmp.toBase64() + "\"}"
            << false;
        QTest::newRow("no JSON") << QByteArray("<html>busy</html>") << false;
    }
    void captchaReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, shows);
        open();
        child<QPushButton>("switchResetPwd")->click();
        auto *label = child<QLabel>("labelResetCaptcha");
        // Loads a good picture first. The label starts out without one, so without this step the
        // rows that expect an empty label would pass before any reply was handled.
        QTRY_VERIFY_WITH_TIMEOUT(!label->pixmap(Qt::ReturnByValue).isNull(), 20000);
        // Set after the first picture has arrived, so that the scripted body answers the second
        // request and not the first.
        service->script("/api/v4/imgverify", {0, false, false, 200, body});
        // Leaving the page and entering it again triggers a new request, which brings the count to
        // 2.
        child<QPushButton>("returnButton")->click();
        child<QPushButton>("switchResetPwd")->click();
        QTRY_COMPARE_WITH_TIMEOUT(captchas(), 2, 20000);
        if (shows) {
            // A non-null picture wouldn't be enough here, as the first one may still be in the
            // label. The green pixel shows that the new picture replaced it.
            QTRY_VERIFY_WITH_TIMEOUT(
                label->pixmap(Qt::ReturnByValue).toImage().pixel(1, 1) == qRgb(0, 255, 0), 20000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(label->pixmap(Qt::ReturnByValue).isNull(), 20000);
        }
    }

    // The whole code is compared: 75536 is no success (it is 10000 in 16 bits).
    void passwordReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("75536") << 200 << signedInReply(75536) << false;
        QTest::newRow("no JSON") << 200 << "Internal error" << false;
        // The code in the body decides, not the HTTP status: a 500 whose body carries 10000 still
        // signs in.
        QTest::newRow("HTTP 500 with 10000") << 500 << signedInReply(10000) << true;
    }
    void passwordReplies()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(bool, accepted);
        // A non-ASCII value that has nothing to do with signing in. It is read back at the end to
        // show that saving the account leaves other keys, and their encoding, intact.
        writeIni({{"/User/Output", u8"/home/用户/音乐"}});
        UserManager::Instance()->load(1920);
        open();
        child<QPushButton>("accountLogin")->click();
        child<QLineEdit>("lineEditLoginPwdPhone")->setText("13800000000");
        // Has to be scripted before the button is clicked, since the click sends the request.
        service->script("/api/v4/login", {0, false, false, status, body.toUtf8()});
        child<QLineEdit>("lineEditLoginPwdPwd")->setText("pw-secret-1");
        child<QPushButton>("PwdLoginButton")->click();
        // Set up after click() returns, so the one signal it must count comes with the reply and
        // not from the click itself.
        QSignalSpy closeWeb(d, &LoginDialog::close_web);
        if (accepted) {
            QTRY_COMPARE_WITH_TIMEOUT(d->result(), int(QDialog::Accepted), 20000);
            // Exactly one callback, with state 10; an extra state before or after it would make
            // the lists differ.
            QCOMPARE(gStates, QList<int>{10});
            QCOMPARE(closeWeb.size(), 1);
            auto user = UserManager::Instance();
            QCOMPARE(user->getUID(), 4000000001LL);
            QCOMPARE(user->getNickName(), QStringLiteral("小明"));
            QCOMPARE(user->getLoginType(), QStringLiteral("mobile"));
            QSettings ini(UserManager::configFile(), QSettings::IniFormat);
            // 2 is the value for which lastUsedMarker() expects label_passwadLogin, so this ties
            // what is saved to what the next start shows.
            QCOMPARE(ini.value("LoginType").toInt(), 2);
            QCOMPARE(ini.value("TelephoneNumber").toString(), QStringLiteral("13800000000"));
            // The account state's keys keep their text.
            QCOMPARE(ini.value("/User/Output").toString(), QStringLiteral("/home/用户/音乐"));
            // A second success (a late duplicate) changes nothing.
            reply(32, SignInFlow::PwdLoginId, signedInReply(10000, "tok-late"));
            // Still a single entry, so the late reply didn't reach the callback, and the check
            // below shows that its token didn't replace the first one.
            QCOMPARE(gStates, QList<int>{10});
            QVERIFY(user->getLoginkey() != QStringLiteral("tok-late"));
        } else {
            // A wrong code and a body that isn't JSON end in the same message for the user.
            QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>("labelLoginPwdErr")->text(),
                                      QStringLiteral("账号、密码错误"), 20000);
            // A QDialog starts with the result Rejected, so this proves that it wasn't accepted,
            // not that it was closed.
            QCOMPARE(d->result(), int(QDialog::Rejected));
            QVERIFY(gStates.isEmpty());
        }
    }

    // Each reply reaches its branch.
    void dispatch_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("objectId");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("page");
        // A code that is neither 10000 nor 19003, so it takes the general failure path of each
        // branch.
        const QString fail = "{\"code\":10060,\"message\":\"x\"}";
        QTest::newRow("sms 101 19003") << 30 << 101 << "{\"code\":19003}"
                                       << "labelRegistMsgErr"
                                       << "账号已被注册"
                                       << "loginRegist";
        QTest::newRow("sms 101 other") << 30 << 101 << fail << "labelRegistMsgErr"
                                       << "图片验证码输入错误"
                                       << "loginRegist";
        // No button has been clicked, yet 101 and 104 expect different inner pages. The SMS reply
        // itself must therefore bring up the page that shows its message.
        QTest::newRow("sms 104 other") << 30 << 104 << fail << "labelLoginMsgErr"
                                       << "图片验证码输入错误"
                                       << "loginMessage";
        QTest::newRow("sms 106 other") << 30 << 106 << fail << "labelResetPwdErr"
                                       << "图片验证码输入错误"
                                       << "pageResetPwd";
        // Unlike the SMS rows, a failed registration sets its label but stays on pageOther, the
        // page the dialog opened with.
        QTest::newRow("register fails") << 31 << 102 << fail << "labelRegistMsgErr"
                                        << "注册失败，请重新输入"
                                        << "pageOther";
        QTest::newRow("SMS sign-in fails") << 33 << 108 << fail << "labelLoginMsgErr"
                                           << "验证码错误"
                                           << "pageOther";
        // Object id 107 gets the password message and 108 the SMS message although both arrive as
        // type 33, so within this type the id picks the label.
        QTest::newRow("login 107 as type 33") << 33 << 107 << fail << "labelLoginPwdErr"
                                              << "账号、密码错误"
                                              << "pageOther";
        QTest::newRow("reset fails") << 34 << 109 << fail << "labelResetPwdErr"
                                     << "重设密码失败，请重新尝试"
                                     << "pageOther";
        QTest::newRow("reset done") << 34 << 109 << "{\"code\":10000}"
                                    << ""
                                    << ""
                                    << "pageResetSucc";
        // The id and code are those of the successful reset above; with an unknown type they must
        // change nothing.
        QTest::newRow("unknown type") << 77 << 109 << "{\"code\":10000}"
                                      << ""
                                      << ""
                                      << "pageOther";
    }
    void dispatch()
    {
        QFETCH(int, type);
        QFETCH(int, objectId);
        QFETCH(QString, body);
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(QString, page);
        open();
        reply(type, objectId, body);
        if (!label.isEmpty())
            QCOMPARE(child<QLabel>(label.toLatin1())->text(), text);
        // Names that begin with "login" belong to the inner stack and the others to the outer one.
        // "pageOther" is thus looked up with this->page(), "loginRegist" with loginPage().
        QWidget *shown = page.startsWith("login") ? loginPage() : this->page();
        QCOMPARE(shown, child<QWidget>(page.toLatin1()));
        QCOMPARE(d->result(), int(QDialog::Rejected));
        // None of the rows is a successful sign-in, so the callback must stay silent throughout.
        QVERIFY(gStates.isEmpty());
    }

    void webSignIn_data()
    {
        QTest::addColumn<int>("objectId");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("saved");
        // The saved numbers agree with the markers in lastUsedMarker(): 1 shows the QQ label and 0
        // the WeChat one.
        QTest::newRow("QQ") << 112 << "qq" << 1;
        QTest::newRow("WeChat") << 113 << "weixin" << 0;
    }
    void webSignIn()
    {
        QFETCH(int, objectId);
        QFETCH(QString, type);
        QFETCH(int, saved);
        open();
        reply(42, objectId, "{\"code\":11000}"); // not confirmed yet
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QStringList order;
        // Both signals append to one list in the order they are emitted, which two separate spies
        // couldn't show. The web view has to be told to close before the dialog reports
        // acceptance.
        connect(d, &LoginDialog::close_web, this, [&] { order << "close_web"; });
        connect(d, &QDialog::accepted, this, [&] { order << "accepted"; });
        reply(42, objectId, signedInReply(10000));
        QCOMPARE(order, (QStringList{"close_web", "accepted"}));
        QCOMPARE(UserManager::Instance()->getLoginType(), type);
        QSettings ini(UserManager::configFile(), QSettings::IniFormat);
        QCOMPARE(ini.value("LoginType").toInt(), saved);
        QVERIFY(!ini.contains("TelephoneNumber"));

        // A refused guid request gives the provider buttons back.
        open();
        // Puts the provider buttons in the state that the refusal has to undo; without it the
        // checks could pass on the state the dialog opened with.
        d->setOtherLoginStatus(false);
        reply(41, 111, "{\"code\":10060}");
        QVERIFY(child<QPushButton>("WechatButton")->isEnabled());
        QVERIFY(child<QPushButton>("QQLogin")->isEnabled());
    }

    void smsCountdown()
    {
        open();
        child<QPushButton>("phoneLogin")->click();
        auto *button = child<QPushButton>("loginGetMessageButton");
        QElapsedTimer t;
        // reply() processes events before it returns, and the clock starts after that. The first
        // tick can therefore measure slightly less than a second, which the lower bound of 700 ms
        // allows for.
        reply(30, 104, "{\"code\":10000,\"message\":\"sent\"}");
        t.start();
        QCOMPARE(child<QLabel>("labelLoginMsgErr")->text(), QStringLiteral("短信验证码发送成功"));
        QVERIFY(!button->isEnabled());
        // The caption stays during the first second while the button is already disabled; the
        // first number to appear is 59, not 60.
        QCOMPARE(button->text(), QStringLiteral("获取验证码"));
        QTRY_COMPARE_WITH_TIMEOUT(button->text(), QStringLiteral("59"), 5000);
        const qint64 first = t.elapsed();
        QVERIFY2(first >= 700 && first <= 2500, qPrintable(QString::number(first)));

        // A second code restarts the count; one timer steps it once a second.
        reply(30, 104, "{\"code\":10000,\"message\":\"sent\"}");
        t.restart();
        QTRY_COMPARE_WITH_TIMEOUT(button->text(), QStringLiteral("59"), 5000);
        QTest::qWait(2300);
        // Compares the ticks with the time since the restart. If 59 appears after 1.0 s, the wait
        // ends near 3.3 s, so expected is 3, the text is 57 and steps is 3. One tick less is
        // allowed, for one that is just due. Two timers running together would count down twice as
        // fast and fail.
        const int now = button->text().toInt();
        const int steps = 60 - now;
        const int expected = int(t.elapsed() / 1000);
        QVERIFY2(steps >= expected - 1 && steps <= expected, qPrintable(button->text()));

        // Switching pages clears the notice, not the count.
        child<QPushButton>("switchToPwd_2")->click();
        // The button must stay locked while the count runs, or changing pages would let a user
        // request another code early.
        QVERIFY(!button->isEnabled());
        QVERIFY(child<QLabel>("labelLoginMsgErr")->text().isEmpty());
        // The other pages' buttons are not touched (their whole count is the flow's test).
        QVERIFY(child<QPushButton>("registGetMessageButton")->isEnabled());
        QVERIFY(child<QPushButton>("resetGetMessageButton")->isEnabled());
    }

    void titleStripDrag()
    {
        open();
        auto *strip = child<QWidget>("widget");
        const QPoint start = d->pos();
        const QPoint local(150, 10);
        const QPoint global = strip->mapToGlobal(local);
        auto send = [&](QEvent::Type type, QPoint g, Qt::MouseButton b, Qt::MouseButtons held) {
            // The local position is worked out anew from the global one for each event. Once the
            // window has moved, the same global point lies elsewhere in the strip, just as in
            // events from the window system.
            QMouseEvent e(type, strip->mapFromGlobal(g), g, b, held, Qt::NoModifier);
            QCoreApplication::sendEvent(strip, &e);
        };
        send(QEvent::MouseButtonPress, global, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, global + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, global + QPoint(30, 20), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(d->pos(), start + QPoint(30, 20));
        // After the release a further move with no button held must leave the window where it was.
        send(QEvent::MouseMove, global + QPoint(90, 90), Qt::NoButton, Qt::NoButton);
        QCOMPARE(d->pos(), start + QPoint(30, 20));
    }

    void closing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("closeWindow") << false;
        QTest::newRow("Escape") << true;
    }
    void closing()
    {
        QFETCH(bool, escape);
        // Known values make any rewrite of the file visible, whether of these keys or of the
        // layout, since the bytes are compared.
        writeIni({{"TelephoneNumber", "13912345678"}, {"LoginType", 3}});
        const QByteArray before = fileBytes(UserManager::configFile());
        open();
        child<QPushButton>("accountLogin")->click();
        if (escape)
            QTest::keyClick(d, Qt::Key_Escape);
        else
            child<QPushButton>("closeWindow")->click();
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QVERIFY(!d->isVisible());
        // Deleted before the file is compared, so a write made by the destructor would be noticed
        // too. The pointer is cleared because cleanup() and cleanupTestCase() still run and the
        // latter deletes it.
        delete d;
        d = nullptr;
        QCOMPARE(fileBytes(UserManager::configFile()), before);
        QVERIFY(gStates.isEmpty());
        QVERIFY(!UserManager::Instance()->isLogin());
    }

    // A dialog going away with a request unanswered neither waits for it nor hears it.
    void destroyedWithReplyHeld()
    {
        open();
        FakeAccountService::Script hang;
        hang.hang = true;
        service->script("/api/v4/imgverify", hang);
        child<QPushButton>("phoneLogin")->click();
        // The request must have reached the service before the dialog goes; otherwise no reply
        // would be outstanding and the test would prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(captchas(), 1, 20000);
        QElapsedTimer t;
        t.start();
        delete d;
        d = nullptr;
        // Waiting for the held reply would take the request's 10 s time-out.
        QVERIFY2(t.elapsed() < velmora::qsk::curlhttp::PostTimeoutMs / 2,
                 qPrintable(QString::number(t.elapsed())));
        // Ends the held connection after the dialog is gone. The half second of event processing
        // that follows gives a late callback the chance to arrive, and one that still used the
        // dialog would show up here.
        service->closeAll();
        QTest::qWait(500);
    }

    // Looks through the log lines captured during the run for private data. The patterns match the
    // token and password used in the tests above, so whoever changes those values must change the
    // patterns too, or the search finds nothing. Captcha pictures are recognised by the word
    // base64 in their data URL.
    void cleanupTestCase()
    {
        delete d;
        d = nullptr;
        for (const QString &l : LogCapture::lines()) {
            QVERIFY2(!l.contains("tok-") && !l.contains("base64") && !l.contains("pw-secret") &&
                         !l.contains(QString::fromLatin1(service->signKey)),
                     qPrintable(l));
        }
    }
};

// Supplies main() with the application object the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestLoginDialog)
#include "tst_logindialog.moc"
