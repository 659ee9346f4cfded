/*
 * Runs the real main window against a local account service: a stored sign-in is restored and then
 * ended through the panel, after which a new one is made through the dialog. The service, the
 * settings, the ini file and the secret store are all prepared before the window is created. Both
 * tests use the same window, and the second needs the signed-out state that the first leaves
 * behind. A modal dialog keeps the clicking call from returning, so a timer running inside the
 * dialog's event loop answers it.
 */
#include "AccountBridge.h"
#include "AccountTestKit.h"
#include "FakeAccountService.h"
#include "MainWindow.h"
#include "UserInfoManager.h"
#include "UserManager.h"
#include "init_resources.h"
#include "managerprivate.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

using namespace acctest;

// The main window with the real account side behind its header.
class TestAccountWindow : public QObject
{
    Q_OBJECT

    Pki pki;
    FakeAccountService service;
    std::shared_ptr<MemoryStoreState> store = std::make_shared<MemoryStoreState>();
    std::unique_ptr<LogCapture> log;
    std::unique_ptr<MainWindow> w;
    // Filled by the connections of dialogSignIn(), which stay in place after that function
    // returns. The first test has a local list of the same name that hides this one.
    QStringList order;

    // Ends the process when the child is missing, so callers use the result without a null check.
    template <class T> T *child(const char *name)
    {
        T *c = w->findChild<T *>(QLatin1String(name));
        if (!c)
            qFatal("no child %s", name);
        return c;
    }

private slots:
    void initTestCase()
    {
        useOwnDataFolder(TONARIA_TEST_NAME);
        initTonariaResources();
        log.reset(new LogCapture);
        QString error;
        QVERIFY2(pki.make(&error), qPrintable(error));
        QVERIFY(service.start(pki.serverCert, pki.serverKey));
        writeSettings(service.host(), pki.caFile, service.signKey);
        // Wider than high, so the round picture can't be a plain copy, and in one colour that the
        // test can recognise at the centre.
        service.files["/head.png"] = pngBytes(200, 120, Qt::blue);
        service.addUser("13800000000", "pw", u8"小明");
        // Together with the ini values below, this token makes a complete stored sign-in, so the
        // window can sign in without showing the dialog.
        store->token = service.signIn("13800000000", "https://" + service.host() + "/head.png");
        UserManager::Instance()->setSecretStore(std::make_unique<MemorySecretStore>(store));

        QSettings ini(UserManager::configFile(), QSettings::IniFormat);
        ini.setValue("/User/Guid", "0123456789ABCDEF0123456789ABCDEF");
        ini.setValue("/User/Autologin", true);
        ini.setValue("/User/Account", "13800000000");
        ini.setValue("/User/LoginType", "mobile");
    }

    void storedSignInThenSignOut()
    {
        w.reset(new MainWindow);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto *head = child<QLabel>("headLabel");
        auto *name = child<QLabel>("nameLabel");
        QTRY_VERIFY_WITH_TIMEOUT(name->isVisible(), 20000);
        QCOMPARE(name->text(), QStringLiteral("小明"));
        QVERIFY(!child<QPushButton>("pushButton")->isVisible());
        // Once the avatar has come, the header shows it round.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(UserManager::headImagePath(false)), 20000);
        // The file can exist before the label has been redrawn from it, hence a second wait on the
        // picture itself.
        QTRY_VERIFY_WITH_TIMEOUT(
            qBlue(head->pixmap(Qt::ReturnByValue).toImage().pixel(50, 50)) == 255, 20000);
        const QImage round = head->pixmap(Qt::ReturnByValue).toImage();
        // The corner is outside the circle and must be transparent, the centre opaque.
        QCOMPARE(qAlpha(round.pixel(2, 2)), 0);
        QCOMPARE(qAlpha(round.pixel(50, 50)), 255);

        // The nickname comes from the service, so markup in it must be shown as typed and not
        // rendered.
        QCOMPARE(name->textFormat(), Qt::PlainText);

        // The real pointer over the header's account control opens the panel under it;
        // leaving the control closes it, the pop-up open or not.
        auto *panel = ManagerPrivate::instance()->panel();
        auto *control = child<QWidget>("widget");
        // Parks the pointer away from the header first, so that the next move really enters the
        // control.
        QCursor::setPos(w->mapToGlobal(QPoint(w->width() / 2, w->height() - 20)));
        QTest::qWait(200);
        QCursor::setPos(control->mapToGlobal(control->rect().center()));
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 5000);
        const QPoint corner = control->mapToGlobal(QPoint(0, 0));
        // The panel starts 144 pixels left of the control and 5 below it: a control at (800, 10)
        // with height 40 puts it at (656, 55).
        QCOMPARE(panel->pos(), QPoint(corner.x() - 144, corner.y() + control->height() + 5));
        QCursor::setPos(w->mapToGlobal(QPoint(20, w->height() - 20)));
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 5000);

        // Sign-out through the panel's link and the confirmation.
        QStringList order;
        auto *bridge = AccountBridge::instance();
        // Kept so that they can be cut before the function ends: the lambdas hold a reference to
        // the local list.
        QList<QMetaObject::Connection> links{
            connect(bridge, &AccountBridge::showShadow, this, [&order] { order << "showShadow"; }),
            connect(bridge, &AccountBridge::closeShadow, this,
                    [&order] { order << "closeShadow"; }),
            connect(bridge, &AccountBridge::updateUserInfo, this, [&order] {
                // Records the state at the moment of the signal, which shows that gUserInfo was
                // changed before the signal was sent.
                order << (gUserInfo->signedIn ? "updateUserInfo in" : "updateUserInfo out");
            })};
        QTimer answer;
        // Tries every 20 ms until a modal dialog is up. The click on logoutButton returns only
        // after that dialog has closed.
        connect(&answer, &QTimer::timeout, this, [&answer, &order] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            answer.stop();
            order << "dialog";
            QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton"), Qt::LeftButton);
        });
        answer.start(20);
        AccountBridge::instance()->showUserInfo(100, 100);
        QTest::mouseClick(panel->findChild<QPushButton *>("logoutButton"), Qt::LeftButton);
        for (const auto &l : links)
            disconnect(l);
        // The shadow has to be up before the dialog opens and may go only after the header has
        // been told of the sign-out.
        QCOMPARE(order, (QStringList{"showShadow", "dialog", "updateUserInfo out", "closeShadow"}));
        QVERIFY(child<QPushButton>("pushButton")->isVisible());
        QVERIFY(!head->isVisible() && !name->isVisible());
        QVERIFY(!gUserInfo->signedIn);
        QVERIFY(store->token.isEmpty());
    }

    void dialogSignIn()
    {
        // The window comes from the test before, so this one can't be run alone.
        QVERIFY(w);
        auto *bridge = AccountBridge::instance();
        connect(bridge, &AccountBridge::showShadow, this, [this] { order << "showShadow"; });
        connect(bridge, &AccountBridge::closeShadow, this, [this] { order << "closeShadow"; });
        connect(bridge, &AccountBridge::updateUserInfo, this, [this] {
            order << (gUserInfo->signedIn ? "updateUserInfo in" : "updateUserInfo out");
        });

        // What the dialog does once the service has accepted the user.
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&answer] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            answer.stop();
            auto user = UserManager::Instance();
            // The account data must be complete before notifyApp(), and that call comes before
            // accept(), so the header is updated while the shadow is still up.
            user->setUID(42);
            user->setLogin("13900000000", "dialog-token", u8"新用户", "", "mobile", false);
            user->notifyApp(10);
            dialog->accept();
        });
        answer.start(20);
        QTest::mouseClick(child<QPushButton>("pushButton"), Qt::LeftButton);
        QCOMPARE(order, (QStringList{"showShadow", "updateUserInfo in", "closeShadow"}));
        QCOMPARE(child<QLabel>("nameLabel")->text(), QStringLiteral("新用户"));
        QVERIFY(!child<QPushButton>("pushButton")->isVisible());
        QCOMPARE(store->token, QByteArray("dialog-token"));
    }

    void cleanupTestCase()
    {
        // Destroying the window first lets its last log lines be searched too.
        w.reset();
        for (const QString &l : LogCapture::lines()) {
            QVERIFY2(!l.contains("dialog-token") && !l.contains(service.signKey), qPrintable(l));
            // Users without a token are passed over, because every line contains the empty string.
            for (const auto &user : service.users)
                QVERIFY2(user.token.isEmpty() || !l.contains(user.token), qPrintable(l));
        }
    }
};

QTEST_MAIN(TestAccountWindow)
#include "tst_accountwindow.moc"
