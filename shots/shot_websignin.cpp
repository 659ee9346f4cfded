// Not a test: pictures of the web sign-in dialog on each local page, and of
// the sign-in dialog with its provider buttons disabled behind it.
// Run under Xvfb:  shot_websignin <output folder>
// Writes login-disabled.png, wechat-scan.png, wechat-confirmed.png,
// qq-confirmed.png and screen-wechat.png (what the screen shows).

#include "AccountTestKit.h"
#include "FakeAccountService.h"
#include "MainWindow.h"
#include "ServiceSettings.h"
#include "Startup.h"
#include "UserManager.h"
#include "WebPageServer.h"
#include "init_resources.h"
#include "loginmanager.h"
#include "ui_LoginDialog.h"
#include "weblogindialog.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

using Dialog = LoginManager<Ui::LoginDialog>;
using acctest::waitFor;

// Runs `then` inside the web dialog's loop once one shows.
class Hook : public QObject
{
public:
    // The work for the next web dialog; empty when nothing is waiting.
    std::function<void(WebLoginDialog *)> then;
    // Installed on the application, so it sees the events of all objects on its thread and picks
    // out the Show of a web dialog. It returns false so that the events go on to their receivers.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        auto *web = qobject_cast<WebLoginDialog *>(o);
        if (web && e->type() == QEvent::Show && then) {
            // Taken out before it is run, so a second Show does not run it again. A moved-from
            // function has no defined content, hence the explicit null.
            auto run = std::move(then);
            then = nullptr;
            // A timer of zero runs the function after the Show has been handled, inside the
            // dialog's loop. With web as its context, it is dropped if the dialog is destroyed
            // first.
            QTimer::singleShot(0, web, [run, web] { run(web); });
        }
        return false;
    }
};

// Signs in twice through the web dialog, once for each provider button, with pages and answers
// served locally. Pressing a button opens the web dialog, whose loop holds the code here, so the
// pictures are taken by a function left in the hook beforehand. The settings that point to the
// local page server must be written before the window is built. Each round has a sign-in dialog of
// its own and ends when that dialog is accepted.
int main(int argc, char *argv[])
{
    // As the program starts: its renderers, and the web view module loaded by the dialog.
    startup::chooseRenderers();
    QApplication app(argc, argv);
    acctest::Pki pki;
    FakeAccountService service;
    const QString out = acctest::startShot(argc, argv, "shot_websignin", pki, service);
    // The client id is the same one written to the settings below; the two have to agree.
    WebPageServer pages(&service, "13900000000", "101706");
    if (out.isEmpty() || !pages.start())
        return 1;
    initTonariaResources();
    {
        // Kept in a block of its own, so that the QSettings object is destroyed, and its values
        // written, before the window is built.
        QSettings ini(AccountServiceSettings::defaultFile(), QSettings::IniFormat);
        ini.setValue("Service/WebSignInHost", QString::fromLatin1(pages.host()));
        ini.setValue("Service/QQSignInHost", QString::fromLatin1(pages.host()));
        ini.setValue("Service/QQClientId", "101706");
    }
    UserManager::Instance()->setSecretStore(std::make_unique<acctest::MemorySecretStore>(
        std::make_shared<acctest::MemoryStoreState>()));

    MainWindow w;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    Hook hook;
    app.installEventFilter(&hook);

    // Cuts the window's frame, title bar included, out of the screen, so the web page appears as
    // it is really shown.
    auto screenShot = [](QWidget *win, const QString &file) {
        QTest::qWait(600);
        const QRect r = win->frameGeometry();
        win->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).save(file);
    };
    // Recognises a page by its title, read as a property so that no web view header is needed.
    // Gives false when there is no view or the title has not come within 30 seconds.
    auto pageShown = [](WebLoginDialog *web, const QString &title) {
        auto *view = web->findChild<QWidget *>("axWidget");
        return view && waitFor([&] { return view->property("title") == title; }, 30000);
    };

    {
        Dialog d(&w);
        d.show();
        if (!QTest::qWaitForWindowExposed(&d))
            return 1;
        // Set before the button is pressed, since the web dialog may open within that very click.
        hook.then = [&](WebLoginDialog *web) {
            // The sign-in dialog is painted while the web dialog is open, which is when its
            // provider buttons are disabled.
            d.grab().save(out + "/login-disabled.png");
            if (!pageShown(web, "scan"))
                std::fprintf(stderr, "scan page not shown\n");
            screenShot(web, out + "/wechat-scan.png");
            QTest::qWait(300);
            const QRect r = w.frameGeometry();
            w.screen()
                ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
                .save(out + "/screen-wechat.png");
            // Hold the confirming poll so the confirmed page can be seen.
            FakeAccountService::Script hold;
            // Put in place before the page is confirmed; a quick answer would close the web dialog
            // before its confirmed page could be pictured.
            hold.delayMs = 3000;
            for (int i = 0; i < 3; ++i)
                service.script("/api/v4/wechatstate", hold);
            auto *view = web->findChild<QWidget *>("axWidget");
            // The click goes to the view's focus proxy, the inner widget that takes the page's
            // input, at the place where the local page has its confirm button.
            QTest::mouseClick(view->focusProxy(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(WebPageServer::kConfirmX, WebPageServer::kConfirmY));
            if (!pageShown(web, "confirmed"))
                std::fprintf(stderr, "confirmed page not shown\n");
            screenShot(web, out + "/wechat-confirmed.png");
        };
        d.findChild<QPushButton *>("WechatButton")->click();
        waitFor([&] { return d.result() == QDialog::Accepted; }, 60000);
    }
    {
        // Here the delay is set up before the dialog opens, because this page comes up confirmed
        // without a click from the hook.
        FakeAccountService::Script hold;
        hold.delayMs = 3000;
        for (int i = 0; i < 3; ++i)
            service.script("/api/v4/wechatstate", hold);
        Dialog d(&w);
        d.show();
        if (!QTest::qWaitForWindowExposed(&d))
            return 1;
        // The first function was cleared when it ran, so this round needs its own.
        hook.then = [&](WebLoginDialog *web) {
            if (!pageShown(web, "qq-confirmed"))
                std::fprintf(stderr, "QQ page not shown\n");
            screenShot(web, out + "/qq-confirmed.png");
        };
        d.findChild<QPushButton *>("QQButton")->click();
        // Allows a minute for the delayed answer to arrive and the dialog to be accepted.
        waitFor([&] { return d.result() == QDialog::Accepted; }, 60000);
    }
    return 0;
}
