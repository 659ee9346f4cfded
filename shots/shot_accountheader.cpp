// Not a test: pictures of the main window's header with the account side behind
// it, for looking at it. Run under Xvfb:  shot_accountheader <output folder>
// Writes signed-in.png (after the avatar came), panel.png (the account panel
// open under the header) and signed-out.png.

#include "AccountBridge.h"
#include "AccountTestKit.h"
#include "FakeAccountService.h"
#include "MainWindow.h"
#include "UserManager.h"
#include "init_resources.h"
#include "managerprivate.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    acctest::Pki pki;
    FakeAccountService service;
    const QString out = acctest::startShot(argc, argv, "shot_accountheader", pki, service);
    // An empty folder name means the set-up did not succeed, so the program ends before any window
    // is made.
    if (out.isEmpty())
        return 1;
    initTonariaResources();
    service.files["/head.png"] = acctest::portraitPng();
    service.addUser("13800000000", "pw", u8"音乐爱好者小明");
    auto store = std::make_shared<acctest::MemoryStoreState>();
    // The avatar address points at the fake service, which answers it from the "/head.png" entry
    // filled above. The token goes into the store before the window exists, so the saved login is
    // complete by then.
    store->token = service.signIn("13800000000", "https://" + service.host() + "/head.png");
    UserManager::Instance()->setSecretStore(std::make_unique<acctest::MemorySecretStore>(store));
    {
        // The inner block matters: QSettings writes its values out at the latest when it is
        // destroyed, so they are on disk before MainWindow is built.
        QSettings ini(UserManager::configFile(), QSettings::IniFormat);
        ini.setValue("/User/Guid", "0123456789ABCDEF0123456789ABCDEF");
        ini.setValue("/User/Autologin", true);
        ini.setValue("/User/Account", "13800000000");
        ini.setValue("/User/LoginType", "mobile");
    }

    MainWindow w;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    auto *head = w.findChild<QLabel *>("headLabel");
    // Both conditions are needed: the avatar file has been saved and the label is showing. After
    // 20 s without both, no picture is written.
    if (!acctest::waitFor(
            [&] { return QFile::exists(UserManager::headImagePath(false)) && head->isVisible(); },
            20000))
        return 1;
    QTest::qWait(500);
    w.grab().save(out + "/signed-in.png");

    QWidget *control = w.findChild<QWidget *>("widget");
    const QPoint corner = control->mapToGlobal(QPoint(0, 0));
    QCursor::setPos(corner + QPoint(10, 10));
    // The panel goes 144 pixels left of the control and 5 below it. A control at (500, 20) that is
    // 30 high gives (356, 55).
    AccountBridge::instance()->showUserInfo(corner.x() - 144, corner.y() + control->height() + 5);
    QTest::qWait(500);
    // This copies the screen, because w.grab() renders just the window's own child widgets and
    // would miss a panel lying over it.
    w.screen()->grabWindow(0, w.x(), w.y(), w.width(), 300).save(out + "/panel.png");
    ManagerPrivate::instance()->panel()->grab().save(out + "/panel-alone.png");

    // Emitting the panel's signal directly runs what is connected to it without a click on a
    // button.
    emit ManagerPrivate::instance()->panel()->logout();
    QTest::qWait(500);
    w.grab().save(out + "/signed-out.png");
    return 0;
}
