// Not a test: pictures of the sign-in flows against the fake service, for
// looking at them. Run under Xvfb:  shot_signin <output folder>
// Writes password-error.png, password-refused.png, sms-error.png,
// sms-sent.png (notice and countdown), register-error.png, reset-error.png,
// reset-done.png, screen-reset-done.png (the screen) and header-signed-in.png.

#include "AccountTestKit.h"
#include "FakeAccountService.h"
#include "MainWindow.h"
#include "UserManager.h"
#include "init_resources.h"
#include "loginmanager.h"
#include "ui_LoginDialog.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <cstdio>

using Dialog = LoginManager<Ui::LoginDialog>;

// Walks one sign-in dialog through its flows against the fake service: a refused password, a
// message code, registration, a password reset and at last a successful sign-in. Unlike canned
// answers, these come from requests that the dialog itself sends, so the texts waited for show
// what the service said. One account is used from start to end, and the reset changes the password
// that the final sign-in needs. The small lambdas find widgets by name, act on them and wait for
// the results.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    acctest::Pki pki;
    FakeAccountService service;
    const QString out = acctest::startShot(argc, argv, "shot_signin", pki, service);
    if (out.isEmpty())
        return 1;
    initTonariaResources();
    UserManager::Instance()->setSecretStore(std::make_unique<acctest::MemorySecretStore>(
        std::make_shared<acctest::MemoryStoreState>()));
    // The account that the password, message and reset flows use; it must exist before the first
    // of them.
    service.addUser("13912345678", "secret1", u8"音乐爱好者小明");

    MainWindow w;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;

    auto *d = new Dialog(&w);
    d->show();
    if (!QTest::qWaitForWindowExposed(d))
        return 1;
    auto edit = [&](const char *name) { return d->findChild<QLineEdit *>(name); };
    auto label = [&](const char *name) { return d->findChild<QLabel *>(name); };
    // Sends a press and a release to the button, as a user's mouse would, instead of calling its
    // click().
    auto click = [&](const char *name) {
        QTest::mouseClick(d->findChild<QPushButton *>(name), Qt::LeftButton);
    };
    auto shot = [&](const QString &name) {
        QTest::qWait(400);
        d->grab().save(out + "/" + name + ".png");
    };
    auto captchaShown = [&](const char *name) {
        acctest::waitFor([&] { return !label(name)->pixmap(Qt::ReturnByValue).isNull(); }, 20000);
    };
    // Waits for the exact text, which is how the flows below know that an answer has arrived.
    auto textIs = [&](const char *name, const QString &text) {
        acctest::waitFor([&] { return label(name)->text() == text; }, 20000);
    };

    click("accountLogin");
    // Ten digits, one short of a full number, so the first press shows the input error. The 8
    // typed later completes 13912345678.
    QTest::keyClicks(edit("lineEditLoginPwdPhone"), "1391234567");
    click("PwdLoginButton");
    shot("password-error");
    QTest::keyClicks(edit("lineEditLoginPwdPhone"), "8");
    // The number is now complete and known, so it is the service that refuses, and its answer has
    // to be waited for.
    QTest::keyClicks(edit("lineEditLoginPwdPwd"), "wrong-pw");
    click("PwdLoginButton");
    textIs("labelLoginPwdErr", QStringLiteral("账号、密码错误"));
    shot("password-refused");

    click("switchToMessage");
    captchaShown("labelLoginMsgCaptcha");
    edit("lineEditLoginMsgPhone")->setText("13912345678");
    // Three of the captcha's four characters bring the error; the P typed afterwards makes it 7K3P
    // and the same button sends the message.
    QTest::keyClicks(edit("lineEditLoginMsgCaptcha"), "7K3");
    click("loginGetMessageButton");
    shot("sms-error");
    QTest::keyClicks(edit("lineEditLoginMsgCaptcha"), "P");
    click("loginGetMessageButton");
    textIs("labelLoginMsgErr", QStringLiteral("短信验证码发送成功"));
    // Lets a countdown in seconds move on about two steps.
    QTest::qWait(2600);
    shot("sms-sent");

    click("switchToPwd_2");
    click("switchToRegist");
    captchaShown("labelRegistCaptcha");
    QTest::keyClicks(edit("lineEditRegisPhone"), "13700000000");
    // Five characters and no captcha, so the press shows an input error.
    QTest::keyClicks(edit("lineEditRegistPwd"), "12345");
    click("registGetMessageButton");
    shot("register-error");

    click("returnButton");
    click("switchResetPwd");
    captchaShown("labelResetCaptcha");
    QTest::keyClicks(edit("lineEditResetPhone"), "13912345678");
    QTest::keyClicks(edit("lineEditResetCaptcha"), "7K3P");
    // Pressed before a message code or a new password is entered, to show the page's error.
    click("resetPwdButton");
    shot("reset-error");
    click("resetGetMessageButton");
    textIs("labelResetPwdErr", QStringLiteral("短信验证码发送成功"));
    // The code is taken from the fake service, so this must follow the notice that it was sent.
    QTest::keyClicks(edit("lineEditResetMessage"), service.sentSmsCode("13912345678", "forgetpwd"));
    QTest::keyClicks(edit("lineEditResetPwd"), "secret2");
    click("resetPwdButton");
    // The button back to the password page becomes visible when the reset is finished.
    acctest::waitFor([&] { return d->findChild<QPushButton *>("switchToLoginPwd")->isVisible(); },
                     20000);
    shot("reset-done");
    w.screen()->grabWindow(0).save(out + "/screen-reset-done.png");

    click("switchToLoginPwd");
    // setText replaces the wrong password left in the field, where typed keys would be added to
    // it. The number is not entered again.
    edit("lineEditLoginPwdPwd")->setText("secret2");
    click("PwdLoginButton");
    // The dialog object is still there after it is accepted, so its result can be read; it is
    // deleted just below, before the header is pictured.
    acctest::waitFor([&] { return d->result() == QDialog::Accepted; }, 20000);
    delete d;
    QTest::qWait(800);
    w.grab().save(out + "/header-signed-in.png");
    return 0;
}
