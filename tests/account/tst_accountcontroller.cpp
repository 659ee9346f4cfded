/*
 * Drives the SDK's start-up, login dialog, user panel and avatar download against a local fake
 * service, and checks what a host program would see through its callbacks. Tests that need a
 * stored sign-in write it to the ini file and the in-memory secret store, call start(), then spin
 * the event loop until the recorded status list matches. init() rebuilds both singletons, the
 * service and the store for every test row, so no sign-in leaks into the next one. Tokens used
 * along the way collect in one list, and the final step searches the captured log and the data
 * folder for them.
 */
#include "AccountSdk.h"
#include "AccountTestKit.h"
#include "FakeAccountService.h"
#include "UserManager.h"
#include "init_resources.h"
#include "managerprivate.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSettings>
#include <QTest>
#include <QTimer>

using namespace acctest;

namespace {

// These live at file level because the SDK takes plain function pointers, which carry no context.
// init() empties them before each row.
QList<int> gStates;
int gBefore = 0;
int gAfter = 0;
QStringList gOrder;

// Status calls go into gOrder too, so a test can check their order relative to the modal
// callbacks. The five strings are ignored; tests read user details from UserManager instead.
void recordStatus(int state, const char *, const char *, const char *, const char *, const char *)
{
    gStates << state;
    gOrder << QStringLiteral("status %1").arg(state);
}
void before()
{
    ++gBefore;
    gOrder << "before";
}
void after()
{
    ++gAfter;
    gOrder << "after";
}
// Does nothing but must exist, since qskInit refuses a table in which this pointer is null.
void reserved() {}

const SdkCallbacks kCallbacks = {&recordStatus, &before, &after, &reserved};
const QByteArray kAccount = "13800000000";

// A file that can't be opened gives the same empty result as an empty file; avatarFailures relies
// on this for a deleted avatar.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestAccountController : public QObject
{
    Q_OBJECT

    Pki pki;
    // Null after the "service stopped" row has run, until the next init().
    std::unique_ptr<FakeAccountService> service;
    // Shared with the MemorySecretStore that UserManager owns, so tests can read the token
    // directly and it outlives a reset of UserManager.
    std::shared_ptr<MemoryStoreState> store;
    std::unique_ptr<LogCapture> log;
    std::unique_ptr<QWidget> window;
    // Not cleared by init(): it grows over the whole run for the scan in cleanupTestCase().
    QByteArrayList tokens;

    QByteArray avatarUrl(const QByteArray &path) const
    {
        return "https://" + service->host() + path;
    }

    // A machine that has run the program before; with `token`, a stored sign-in.
    void storeSignIn(const QByteArray &token)
    {
        QFile::remove(UserManager::configFile());
        // The values are on disk by the time this object is destroyed at the end of the function,
        // before the caller goes on to start().
        QSettings ini(UserManager::configFile(), QSettings::IniFormat);
        ini.setValue("/User/Guid", "0123456789ABCDEF0123456789ABCDEF");
        // With an empty token only the Guid is written, so start() finds a used machine but
        // nothing to restore.
        if (!token.isEmpty()) {
            ini.setValue("/User/Autologin", true);
            ini.setValue("/User/Account", QString::fromLatin1(kAccount));
            ini.setValue("/User/LoginType", "mobile");
        }
        // The token goes only to the secret store; the ini file gets the flag, account and login
        // type.
        store->token = token;
        tokens << token;
    }

    // A stored sign-in the service knows, with the avatar at `path`.
    void validSignIn(const QByteArray &headPortrait)
    {
        service->addUser(kAccount, "pw", u8"小明");
        storeSignIn(service->signIn(kAccount, headPortrait));
    }

    // Returns before the profile reply is in. Later states arrive through the event loop, so
    // callers must wait for them.
    bool start() { return qskInit(false, ":/qsk/rec.rcc", 0, window.get(), kCallbacks); }

    QString headPng() const { return UserManager::headImagePath(false); }

private slots:
    void initTestCase()
    {
        // Comes first, before any test asks UserManager for its config or avatar path.
        useOwnDataFolder(TONARIA_TEST_NAME);
        initTonariaResources();
        QString error;
        QVERIFY2(pki.make(&error), qPrintable(error));
        log.reset(new LogCapture);
    }

    void init()
    {
        // The old manager goes before the service it may still be talking to is replaced below.
        ManagerPrivate::resetInstance();
        UserManager::resetInstance();
        service.reset(new FakeAccountService);
        QVERIFY(service->start(pki.serverCert, pki.serverKey));
        writeSettings(service->host(), pki.caFile, service->signKey);
        store = std::make_shared<MemoryStoreState>();
        // The first Instance() call after the reset creates a new UserManager. It needs its store
        // before start() looks for a token.
        UserManager::Instance()->setSecretStore(std::make_unique<MemorySecretStore>(store));
        window.reset(new QWidget);
        gStates.clear();
        gOrder.clear();
        gBefore = gAfter = 0;
        // Without this, a test that stores nothing, such as analytics(), would not begin as a
        // first start.
        QFile::remove(UserManager::configFile());
        QFile::remove(headPng());
        // Deliberately not square and not 100 pixels high, so storedSignInRestored() can tell that
        // the saved picture was reshaped.
        service->files["/avatar.png"] = pngBytes(200, 120, Qt::red);
        service->files["/text"] = "no picture here";
    }

    void cleanup()
    {
        // The manager goes first because start() gave the SDK a raw pointer to the window.
        ManagerPrivate::resetInstance();
        window.reset();
        service.reset();
    }

    void storedSignInRestored()
    {
        validSignIn(avatarUrl("/avatar.png"));
        QVERIFY(start());
        QCOMPARE(gStates, QList<int>{0}); // signed out first, always
        // The 0 comes from start(), the first 10 from the accepted profile, and the second 10 once
        // the avatar is in. Tests whose avatar fails stop at 0, 10.
        QTRY_COMPARE_WITH_TIMEOUT(gStates, (QList<int>{0, 10, 10}), 20000);

        auto user = UserManager::Instance();
        QVERIFY(user->isLogin());
        QCOMPARE(user->getNickName(), QStringLiteral("小明"));
        QCOMPARE(user->getUID(), service->users[kAccount].uid);
        const QImage head(headPng());
        QCOMPARE(head.size(), QSize(100, 100));
        // A clear corner and an opaque red centre show that the 200 by 120 source was cut to a
        // round 100 by 100 picture.
        QCOMPARE(qAlpha(head.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(head.pixel(50, 50)), 255);
        QCOMPARE(qRed(head.pixel(50, 50)), 255);
        // Masking with the two read bits must leave nothing: neither group nor others may read the
        // avatar.
        QCOMPARE(QFileInfo(headPng()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        auto *avatar = ManagerPrivate::instance()->panel()->findChild<QLabel *>("labelHead");
        QVERIFY(!avatar->pixmap(Qt::ReturnByValue).isNull());

        // The profile request carries the device identity.
        const auto profile =
            std::find_if(service->received.begin(), service->received.end(),
                         [](const auto &r) { return r.path == "/api/v4/memprofile"; });
        // A failed QVERIFY leaves the function, so the end iterator is not dereferenced below.
        QVERIFY(profile != service->received.end());
        QCOMPARE(profile->value("deviceos"), QByteArray("macosmacos"));
        QCOMPARE(profile->value("devicetype"), QByteArray("PC"));
        QCOMPARE(profile->value("productid"), QByteArray("318"));
        // The same Guid that storeSignIn() wrote, so start-up reused the stored identity rather
        // than making a new one.
        QCOMPARE(profile->value("deviceid"), QByteArray("0123456789ABCDEF0123456789ABCDEF"));
        QCOMPARE(profile->value("usertoken"), store->token);
        QCOMPARE(profile->code, int(FakeAccountService::Ok));
    }

    // Any reply but a success signs out and clears the stored sign-in.
    void storedSignInRefused_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("invalid token") << "token";
        QTest::newRow("service stopped") << "stopped";
        QTest::newRow("no JSON") << "text";
    }
    void storedSignInRefused()
    {
        QFETCH(QString, how);
        service->addUser(kAccount, "pw");
        service->signIn(kAccount);
        // Only the "invalid token" row stores a token the service doesn't know. The other rows
        // store a good one, so the failure must come from the connection or the body.
        storeSignIn(how == "token" ? "not-the-token" : service->users[kAccount].token);
        if (how == "stopped") {
            service->close();
            service->closeAll();
            // Copied out before the service is destroyed; the key is written as a literal below
            // for the same reason.
            const QByteArray host = service->host();
            service.reset();
            writeSettings(host, pki.caFile, "TestSignKey0123456");
        } else if (how == "text") {
            // The reply has status 200, so the body alone has to cause the refusal.
            service->script("/api/v4/memprofile", {0, false, false, 200, "Bad Gateway"});
        }
        QVERIFY(start());
        // The first 0 is the one start() always reports, the second is the refusal.
        QTRY_COMPARE_WITH_TIMEOUT(gStates, (QList<int>{0, 0}), 30000);
        auto user = UserManager::Instance();
        QVERIFY(!user->isLogin() && !user->isAutoLogin());
        QCOMPARE(store->token, QByteArray());
        QSettings ini(UserManager::configFile(), QSettings::IniFormat);
        QCOMPARE(ini.value("/User/Account").toString(), QString());
        QCOMPARE(ini.value("/User/Autologin").toBool(), false);
    }

    void nothingStored()
    {
        storeSignIn(QByteArray());
        QVERIFY(start());
        // Gives an unwanted request or state time to appear; checking at once would prove nothing.
        QTest::qWait(300);
        QCOMPARE(gStates, QList<int>{0});
        QCOMPARE(service->count("/api/v4/memprofile"), 0);
    }

    // A reply sent before the user signed in or out elsewhere decides nothing.
    void staleProfileReply_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("sign-in in the dialog") << false;
        QTest::newRow("sign-out") << true;
    }
    void staleProfileReply()
    {
        QFETCH(bool, signOut);
        validSignIn(QByteArray());
        // Holds the reply back for 1500 ms, which leaves room to change the sign-in while it is
        // pending.
        service->script("/api/v4/memprofile", {1500, false, false, 200, QByteArray()});
        QVERIFY(start());
        // The change below must happen after the request has left, or the reply would not be
        // stale.
        QTRY_COMPARE_WITH_TIMEOUT(service->count("/api/v4/memprofile"), 1, 20000);
        auto user = UserManager::Instance();
        if (signOut) {
            emit ManagerPrivate::instance()->panel()->logout();
        } else {
            user->setUID(77);
            user->setLogin("13900000000", "other-token", "other", "", "mobile", false);
            user->notifyApp(10);
        }
        // Taken after the change has reported its own state, so any growth from here on comes from
        // the stale reply.
        const QList<int> states = gStates;
        QTRY_VERIFY_WITH_TIMEOUT(LogCapture::contains("start-up profile reply ignored"), 20000);
        QTest::qWait(100);
        QCOMPARE(gStates, states);
        QCOMPARE(user->isLogin(), !signOut);
        if (!signOut)
            QCOMPARE(user->getAccount(), QStringLiteral("13900000000"));
    }

    void avatarFailures_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("keepsFile");
        // An unreadable body or a timeout leaves the old avatar in place, while a 404 deletes it.
        // The 404 row has no log text and waits for the file to vanish instead.
        QTest::addColumn<QString>("logged");
        QTest::newRow("text body") << QByteArray("/text") << true << "avatar is no picture";
        QTest::newRow("404") << QByteArray("/missing.png") << false << "";
        QTest::newRow("6 s late") << QByteArray("/slow.png") << true << "---time out";
    }
    void avatarFailures()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, keepsFile);
        QFETCH(QString, logged);
        service->files["/slow.png"] = pngBytes(10, 10, Qt::red);
        service->script("/slow.png", {6000, false, false, 200, QByteArray()});
        // A known old file makes "kept" and "deleted" distinguishable at the end.
        QFile old(headPng());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old avatar");
        old.close();
        validSignIn(avatarUrl(path));
        QVERIFY(start());
        QTRY_COMPARE_WITH_TIMEOUT(gStates, (QList<int>{0, 10}), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(service->count(path), 1, 20000);
        if (!logged.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(LogCapture::contains(logged), 20000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(headPng()), 20000);
        // Once no download is running, a second 10 would already have been reported if the avatar
        // had counted as loaded.
        QTRY_COMPARE_WITH_TIMEOUT(ManagerPrivate::instance()->runningDownloads(), 0, 20000);
        QCOMPARE(gStates, (QList<int>{0, 10}));
        QCOMPARE(readFile(headPng()), keepsFile ? QByteArray("old avatar") : QByteArray());
    }

    void avatarNotHttps_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::newRow("http") << QByteArray("http://127.0.0.1:1/avatar.png");
        QTest::newRow("file") << QByteArray("file:///etc/passwd");
    }
    void avatarNotHttps()
    {
        QFETCH(QByteArray, url);
        validSignIn(url);
        QVERIFY(start());
        QTRY_COMPARE_WITH_TIMEOUT(gStates, (QList<int>{0, 10}), 20000);
        // Time for a download to start or a second 10 to arrive, neither of which may happen.
        QTest::qWait(300);
        QCOMPARE(gStates, (QList<int>{0, 10}));
        QCOMPARE(ManagerPrivate::instance()->runningDownloads(), 0);
        QVERIFY(!QFile::exists(headPng()));
        auto *avatar = ManagerPrivate::instance()->panel()->findChild<QLabel *>("labelHead");
        QVERIFY(!avatar->pixmap(Qt::ReturnByValue).isNull()); // the default picture
    }

    // An avatar still on its way when the program ends is abandoned at once.
    void shutdownAbortsDownload()
    {
        service->files["/slow.png"] = pngBytes(10, 10, Qt::red);
        service->script("/slow.png", {6000, false, false, 200, QByteArray()});
        validSignIn(avatarUrl("/slow.png"));
        QVERIFY(start());
        QTRY_COMPARE_WITH_TIMEOUT(service->count("/slow.png"), 1, 20000);
        // The request has reached the service and its reply is held for 6 seconds, so the download
        // is certainly in progress.
        QCOMPARE(ManagerPrivate::instance()->runningDownloads(), 1);
        QElapsedTimer t;
        t.start();
        ManagerPrivate::resetInstance();
        // The limit is half the 6000 ms delay, so a shutdown that waited for the reply would fail
        // here.
        QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
        QTest::qWait(200);
        QCOMPARE(gStates, (QList<int>{0, 10}));
    }

    void showLogin()
    {
        storeSignIn(QByteArray());
        QVERIFY(start());
        // Closed without signing in: one pair of callbacks, no state.
        QTimer::singleShot(0, this, [] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            qobject_cast<QDialog *>(QApplication::activeModalWidget())->reject();
        });
        // Blocks while the dialog is open. The timer above is set beforehand because it has to
        // fire inside the dialog's event loop to close it.
        qskShowLogin();
        QCOMPARE(gOrder, (QStringList{"status 0", "before", "after"}));

        // Signed in: nothing at all.
        auto user = UserManager::Instance();
        user->setLogin(kAccount, "t", "n", "", "mobile", false);
        gOrder.clear();
        qskShowLogin();
        QVERIFY(gOrder.isEmpty());
    }

    void panelShowsAndHides()
    {
        storeSignIn(QByteArray());
        QVERIFY(start());
        auto *panel = ManagerPrivate::instance()->panel();
        QVERIFY(panel && !panel->isVisible());
        // Keeps the pointer away from the panel shown at (400, 300), so hovering can't influence
        // when it hides.
        QCursor::setPos(5, 5);
        qskShowUserInfo(400, 300);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->pos(), QPoint(400, 300));
        QCOMPARE(panel->findChild<QLabel *>("labelNickname")->text(), QStringLiteral("未登录"));
        QCOMPARE(panel->findChild<QLabel *>("labelUID")->text(), QStringLiteral("（ID:0）"));
        qskCloseUserInfo();
        // Closing is delayed: the panel is still there right after the call and disappears a
        // little later.
        QVERIFY(panel->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 5000);
    }

    void missingCallback_data()
    {
        QTest::addColumn<int>("which");
        for (int i = 0; i < 4; ++i)
            QTest::newRow(qPrintable(QString::number(i))) << i;
    }
    void missingCallback()
    {
        QFETCH(int, which);
        SdkCallbacks callbacks = kCallbacks;
        // Three callbacks share one type and can be picked by index; userStatus has another
        // signature, so slot 0 stays null and is handled apart. For example, 2 clears afterModal.
        void (**members[])() = {nullptr, &callbacks.beforeModal, &callbacks.afterModal,
                                &callbacks.reservedCallback};
        if (which == 0)
            callbacks.userStatus = nullptr;
        else
            *members[which] = nullptr;
        QVERIFY(!qskInit(false, ":/qsk/rec.rcc", 0, window.get(), callbacks));
        // A refused table must leave no trace: no callbacks or window stored, no client created
        // and no state reported.
        auto user = UserManager::Instance();
        QVERIFY(!user->callbacks.userStatus && !user->parentWindow);
        QVERIFY(user->productName.isEmpty());
        QVERIFY(!ManagerPrivate::instance()->hasClient());
        QVERIFY(gStates.isEmpty());
    }

    void badPackage_data()
    {
        QTest::addColumn<bool>("null");
        QTest::newRow("none") << true;
        QTest::newRow("missing file") << false;
    }
    void badPackage()
    {
        QFETCH(bool, null);
        QVERIFY(
            !qskInit(false, null ? nullptr : "/nonexistent/rec.rcc", 0, window.get(), kCallbacks));
        // The two rows fail with different messages, which tells a null name from a file that
        // can't be loaded.
        QVERIFY(LogCapture::contains(null ? "init qt resource failed, file name is empty."
                                          : "init qt resource failed, may be file not found."));
        QVERIFY(gStates.isEmpty());
        QVERIFY(!ManagerPrivate::instance()->hasClient());
        qskShowUserInfo(10, 10); // no panel: nothing
        qskCloseUserInfo();
        QVERIFY(!ManagerPrivate::instance()->panel());
    }

    void analytics()
    {
        LogCapture::clear();
        QVERIFY(start()); // first start: no config yet
        QVERIFY(LogCapture::contains("registerSensors release"));
        QVERIFY(!LogCapture::contains("trackLaunch"));

        // Imitates a second run of the program: both singletons are new, but the config written by
        // the first start stays on disk. The new UserManager needs its secret store again.
        ManagerPrivate::resetInstance();
        UserManager::resetInstance();
        UserManager::Instance()->setSecretStore(std::make_unique<MemorySecretStore>(store));
        // Drops the first start's lines, so the registerSensors match below must come from the
        // second.
        LogCapture::clear();
        QVERIFY(start());
        QVERIFY(LogCapture::contains("registerSensors release"));
        QVERIFY(LogCapture::contains("trackLaunch"));
    }

    void cleanupTestCase()
    {
        ManagerPrivate::resetInstance();
        const QByteArray key = "TestSignKey0123456";
        for (const QString &l : LogCapture::lines()) {
            QVERIFY2(!l.contains(QString::fromLatin1(key)), qPrintable(l));
            for (const QByteArray &t : tokens) {
                // Skips the empty tokens that storeSignIn() also records, since every string
                // contains the empty string.
                if (t.size() > 4)
                    QVERIFY2(!l.contains(QString::fromLatin1(t)), qPrintable(l));
            }
        }
        // Drops the last path part, so "/a/b/c.ini" gives "/a/b", and the search covers everything
        // below the config folder, hidden files included.
        QDirIterator files(UserManager::configFile().section('/', 0, -2),
                           QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QByteArray text = readFile(files.next());
            for (const QByteArray &t : tokens) {
                if (t.size() > 4)
                    QVERIFY2(!text.contains(t), qPrintable(files.filePath()));
            }
        }
    }
};

// The moc include has to follow the class because Q_OBJECT is used in a source file rather than a
// header.
QTEST_MAIN(TestAccountController)
#include "tst_accountcontroller.moc"
