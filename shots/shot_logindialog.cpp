// Not a test: pictures of the sign-in dialog's pages over the main window, for
// looking at them. Run under Xvfb:  shot_logindialog <output folder>
// Writes start-<type>.png for each last-used marker, password.png, sms.png
// (captcha and countdown), register.png, reset.png, reset-done.png, error.png,
// and screen-start.png (what the screen shows, not only what Qt paints).

#include "AccountTestKit.h"
#include "FakeAccountService.h"
#include "MainWindow.h"
#include "UserManager.h"
#include "init_resources.h"
#include "loginmanager.h"
#include "managerprivate.h"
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

// Opens the sign-in dialog over the main window once for each stored marker, then leads a single
// dialog through the password, message, register and reset pages. The open lambda prepares the
// settings file and shows a dialog, and shot waits and saves what the dialog paints. Captcha
// pictures are waited for, while the service's answers to the message, reset and password steps
// are emitted by hand on the dialog's callback signal. The fake service and its keys are declared
// before the window, so they outlive it.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    acctest::Pki pki;
    FakeAccountService service;
    const QString out = acctest::startShot(argc, argv, "shot_logindialog", pki, service);
    if (out.isEmpty())
        return 1;
    initTonariaResources();
    // Replaced before the window is built, since building it starts the account side.
    UserManager::Instance()->setSecretStore(std::make_unique<acctest::MemorySecretStore>(
        std::make_shared<acctest::MemoryStoreState>()));

    MainWindow w; // starts the account side, which registers its package
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;

    auto shot = [&](Dialog &d, const QString &name) {
        QTest::qWait(400);
        d.grab().save(out + "/" + name + ".png");
    };
    // Writes the phone number and the marker before the dialog is constructed, so that it finds
    // them when it starts. A negative type removes the marker, which stands for a first use. The
    // caller deletes the returned dialog.
    auto open = [&](int loginType) {
        QSettings ini(UserManager::configFile(), QSettings::IniFormat);
        ini.setValue("TelephoneNumber", "13912345678");
        if (loginType < 0)
            ini.remove("LoginType");
        else
            ini.setValue("LoginType", loginType);
        // Puts the values on disk now, so that another QSettings object on the same file can read
        // them.
        ini.sync();
        auto *d = new Dialog(&w);
        d->show();
        if (!QTest::qWaitForWindowExposed(d))
            std::fprintf(stderr, "dialog not exposed\n");
        return d;
    };

    // Type -1 is saved as start-none.png, the others as start-0.png to start-3.png.
    for (int type : {-1, 0, 1, 2, 3}) {
        Dialog *d = open(type);
        shot(*d, QStringLiteral("start-%1")
                     .arg(type < 0 ? QStringLiteral("none") : QString::number(type)));
        if (type == 2) {
            QTest::qWait(300);
            w.screen()->grabWindow(0).save(out + "/screen-start.png");
        }
        // Deleted at once; as a child of the window it would otherwise stay open under the next
        // dialog.
        delete d;
    }

    Dialog *d = open(2);
    d->findChild<QPushButton *>("accountLogin")->click();
    d->findChild<QLineEdit *>("lineEditLoginPwdPwd")->setText("secret1");
    shot(*d, "password");

    d->findChild<QPushButton *>("switchToMessage")->click();
    auto *captcha = d->findChild<QLabel *>("labelLoginMsgCaptcha");
    // The captcha arrives some time after the page change; until then the label's pixmap is null.
    acctest::waitFor([&] { return !captcha->pixmap(Qt::ReturnByValue).isNull(); }, 20000);
    d->findChild<QLineEdit *>("lineEditLoginMsgCaptcha")->setText("7K3P");
    // Hands the dialog a finished answer without pressing its send button, so the picture does not
    // depend on the captcha text being right.
    emit d->webInterfaceCallback_signal(30, 104, "{\"code\":10000,\"message\":\"sent\"}");
    // Long enough for a countdown in seconds to move about three steps before the picture.
    QTest::qWait(3300);
    shot(*d, "sms");

    d->findChild<QPushButton *>("switchToRegist")->click();
    acctest::waitFor(
        [&] {
            return !d->findChild<QLabel *>("labelRegistCaptcha")
                        ->pixmap(Qt::ReturnByValue)
                        .isNull();
        },
        20000);
    shot(*d, "register");

    d->findChild<QPushButton *>("switchResetPwd")->click();
    acctest::waitFor(
        [&] {
            return !d->findChild<QLabel *>("labelResetCaptcha")->pixmap(Qt::ReturnByValue).isNull();
        },
        20000);
    shot(*d, "reset");
    // Again an answer with no request behind it: code 10000 takes the reset page to its finished
    // state.
    emit d->webInterfaceCallback_signal(34, 109, "{\"code\":10000}");
    shot(*d, "reset-done");

    d->findChild<QPushButton *>("switchToLoginPwd")->click();
    // Replaces the number that open() stored, so the error is shown beside a different one.
    d->findChild<QLineEdit *>("lineEditLoginPwdPhone")->setText("13800000000");
    emit d->webInterfaceCallback_signal(32, 107, "{\"code\":10062,\"message\":\"wrong\"}");
    shot(*d, "error");
    delete d;
    return 0;
}
