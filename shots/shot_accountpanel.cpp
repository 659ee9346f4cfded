// Not a test: pictures of the account panel and its sign-out question, for looking
// at them. Run under Xvfb:  shot_accountpanel <output folder>
// Writes panel-short.png, panel-long.png (the screen under the header with the panel
// open), panel-signed-out.png, confirm.png (the question over the dimmed window) and
// close-playing.png (the question's close button in the middle of its animation).

#include "AccountBridge.h"
#include "AccountTestKit.h"
#include "FakeAccountService.h"
#include "MainWindow.h"
#include "UserManager.h"
#include "init_resources.h"
#include "managerprivate.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <cstdio>

// Window id 0 stands for the whole screen, so `area` is in screen coordinates and windows lying on
// top of the main one are in the picture too.
static void grabScreen(const QString &path, const QRect &area)
{
    QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(path);
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    acctest::useOwnDataFolder("shot_accountpanel");
    initTonariaResources();

    acctest::Pki pki;
    QString error;
    FakeAccountService service;
    // The order matters: the service starts with the certificate and key that pki.make() has just
    // produced, and the || skips the start when making them failed.
    if (!pki.make(&error) || !service.start(pki.serverCert, pki.serverKey)) {
        std::fprintf(stderr, "no fake service: %s\n", qPrintable(error));
        return 1;
    }
    acctest::writeSettings(service.host(), pki.caFile, service.signKey);
    service.files["/head.png"] = acctest::portraitPng();
    service.addUser("13800000000", "pw", u8"小明");
    auto store = std::make_shared<acctest::MemoryStoreState>();
    const QByteArray head = "https://" + service.host() + "/head.png";
    store->token = service.signIn("13800000000", head);
    UserManager::Instance()->setSecretStore(std::make_unique<acctest::MemorySecretStore>(store));
    {
        // Closing this block destroys the QSettings object and so writes the file before
        // MainWindow is built.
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
    auto *headLabel = w.findChild<QLabel *>("headLabel");
    // Waits for the avatar file as well as the visible label, so the first picture does not show a
    // header that is still loading.
    if (!acctest::waitFor(
            [&] {
                return QFile::exists(UserManager::headImagePath(false)) && headLabel->isVisible();
            },
            20000))
        return 1;
    QTest::qWait(500);
    auto *panel = ManagerPrivate::instance()->panel();
    QWidget *control = w.findChild<QWidget *>("widget");
    // The top 400 pixels at full window width: enough for the header and the panel that opens
    // under it.
    const QRect area(w.x(), w.y(), w.width(), 400);

    // The real pointer onto the header's account control opens the panel.
    const auto hover = [&] {
        // The pointer first goes to the middle of the window, 20 pixels above its bottom edge.
        // Without this a second hover() would find the pointer already on the control, and no new
        // enter event would open the panel.
        QCursor::setPos(w.mapToGlobal(QPoint(w.width() / 2, w.height() - 20)));
        // Waits for the old panel to go, so that the visibility check below cannot be met by the
        // panel of the previous call. A timeout is not treated as an error here.
        acctest::waitFor([&] { return !panel->isVisible(); }, 3000);
        QCursor::setPos(control->mapToGlobal(control->rect().center()));
        acctest::waitFor([&] { return panel->isVisible(); }, 3000);
        QTest::qWait(400);
    };
    hover();
    grabScreen(out + "/panel-short.png", area);

    auto user = UserManager::Instance();
    // Same account, token and avatar as before, with just the nickname made long. The hover()
    // after it closes and reopens the panel for the second picture.
    user->setLogin("13800000000", QString::fromLatin1(store->token),
                   u8"一个非常非常长的音乐爱好者的昵称", QString::fromLatin1(head), "mobile", true);
    user->notifyApp(10);
    hover();
    grabScreen(out + "/panel-long.png", area);

    // The question, and its close button while the pointer is on it.
    QTimer answer;
    // Polls for the modal dialog from inside the event loop. The timer runs before the logout
    // button is clicked, so the question gets answered even while that click is still being
    // handled.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Must come before the waits below: QTest::qWait runs the event loop, and a timer still
        // active would enter this function again every 20 ms.
        answer.stop();
        QTest::qWait(400);
        grabScreen(out + "/confirm.png", QRect(w.pos(), w.size()));
        auto *close = dialog->findChild<QPushButton *>("closeButton");
        QCursor::setPos(close->mapToGlobal(close->rect().center()));
        // Kept short on purpose, as the picture has to catch the animation before it ends.
        QTest::qWait(60);
        const QPoint c = close->mapToGlobal(QPoint(0, 0));
        // The area starts 60 pixels left of the button and 10 above it, and is 100 by 46. A button
        // at (700, 300) gives a picture from (640, 290).
        grabScreen(out + "/close-playing.png", QRect(c - QPoint(60, 10), QSize(100, 46)));
        // Answers the question, so that the logout click below can finish and the signed-out panel
        // can be shown.
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton"), Qt::LeftButton);
    });
    answer.start(20);
    QTest::mouseClick(panel->findChild<QPushButton *>("logoutButton"), Qt::LeftButton);
    QTest::qWait(300);

    // The panel is opened by a direct call at a fixed offset from the window's corner, not by
    // moving the pointer as hover() does.
    AccountBridge::instance()->showUserInfo(w.x() + 600, w.y() + 60);
    QTest::qWait(400);
    grabScreen(out + "/panel-signed-out.png", area);
    return 0;
}
