#include "AccountTestKit.h"
#include "SecretStore.h"
#include "UserManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace acctest;

// The token against the desktop's Secret Service: a gnome-keyring of this
// test's own, unlocked with an empty password in the private home folder.
class TestSecretStore : public QObject
{
    Q_OBJECT

    QProcess keyring;

private slots:
    void initTestCase() { useOwnDataFolder(TONARIA_TEST_NAME); }

    // Runs first: no bus at all. Every call fails at once and stores nothing.
    void unreachable()
    {
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tonaria-bus");
        auto store = makeSystemSecretStore();
        QElapsedTimer t;
        t.start();
        QVERIFY(!store->write("tok-unreachable"));
        QByteArray token = "x";
        QVERIFY(!store->read(&token));
        QVERIFY(token.isEmpty());
        QVERIFY(t.elapsed() < 11000);
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    }

    void desktopStore()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no session bus (scripts/test gives one)");
        const QString daemon = QStandardPaths::findExecutable("gnome-keyring-daemon");
        if (daemon.isEmpty())
            QFAIL("gnome-keyring-daemon missing (scripts/setup installs it)");
        keyring.start(daemon, {"--replace", "--foreground", "--unlock", "--components=secrets"});
        QVERIFY(keyring.waitForStarted());
        keyring.write("tonaria-test"); // a throw-away password for a throw-away keyring
        keyring.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(
                                     "org.freedesktop.secrets"),
                                 20000);

        auto store = makeSystemSecretStore();
        QVERIFY(store->write("tok-first"));
        QVERIFY(store->write("tok-second")); // replaces: one item
        QByteArray token;
        QVERIFY(store->read(&token));
        QCOMPARE(token, QByteArray("tok-second"));

        // The account state keeps its sign-in there between starts.
        UserManager::resetInstance();
        auto user = UserManager::Instance();
        user->load(1920);
        user->setLogin("13800000000", "tok-signed-in", "n", "", "mobile", false);
        UserManager::resetInstance();
        auto next = UserManager::Instance();
        next->load(1920);
        QVERIFY(next->isAutoLogin());
        QCOMPARE(next->getLoginkey(), QStringLiteral("tok-signed-in"));
        QFile ini(UserManager::configFile());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(!ini.readAll().contains("tok-"));

        next->setLogout();
        QVERIFY(store->read(&token));
        QVERIFY(token.isEmpty());
    }

    void cleanupTestCase()
    {
        if (keyring.state() != QProcess::NotRunning) {
            keyring.terminate();
            if (!keyring.waitForFinished(5000))
                keyring.kill();
            keyring.waitForFinished(5000);
        }
    }
};

QTEST_GUILESS_MAIN(TestSecretStore)
#include "tst_secretstore.moc"
