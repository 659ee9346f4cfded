#include "AccountTestKit.h"
#include "SecretStore.h"
#include "UserManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace acctest;

namespace {

// A session bus with nothing on it but what this test starts: no service is
// activated from the system's service files, so no desktop keyring answers.
const char kBusConfig[] = "<busconfig>\n"
                          "  <type>session</type>\n"
                          "  <listen>unix:dir=%1</listen>\n"
                          "  <auth>EXTERNAL</auth>\n"
                          "  <policy context=\"default\">\n"
                          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                          "    <allow eavesdrop=\"true\"/>\n"
                          "    <allow own=\"*\"/>\n"
                          "  </policy>\n"
                          "</busconfig>\n";

void stop(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(5000))
        p.kill();
    p.waitForFinished(5000);
}

} // namespace

// The token against a real Secret Service: a gnome-keyring of this test's
// own, on a session bus of its own, with its keyrings in a throw-away home.
// Nothing here depends on the bus the test was started with, and the
// desktop's keyring is never reached.
class TestSecretStore : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    QProcess bus;
    QProcess keyring;
    QByteArray busAddress;

    // The items of our schema, read from the service itself rather than through our store.
    int storedItems()
    {
        QDBusInterface service("org.freedesktop.secrets", "/org/freedesktop/secrets",
                               "org.freedesktop.Secret.Service", QDBusConnection::sessionBus());
        QMap<QString, QString> attributes{{"xdg:schema", "org.tonaria.Account"}};
        const QDBusMessage reply = service.call("SearchItems", QVariant::fromValue(attributes));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
            return -1;
        int n = 0;
        for (const QVariant &list : reply.arguments())
            n += qdbus_cast<QList<QDBusObjectPath>>(list).size();
        return n;
    }

private slots:
    void initTestCase()
    {
        useOwnDataFolder(TONARIA_TEST_NAME);
        qDBusRegisterMetaType<QMap<QString, QString>>();
        QVERIFY(home.isValid());
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty())
            QFAIL("dbus-daemon missing (scripts/setup installs it)");
        QDir(home.path()).mkpath("bus");
        QDir(home.path()).mkpath("data");
        QDir(home.path()).mkpath("runtime");
        QFile::setPermissions(home.path() + "/runtime", QFileDevice::ReadOwner |
                                                            QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner);
        QFile config(home.path() + "/bus.conf");
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QString::fromLatin1(kBusConfig).arg(home.path() + "/bus").toUtf8());
        config.close();
        bus.start(daemon, {"--config-file=" + config.fileName(), "--nofork", "--print-address"});
        QVERIFY(bus.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(bus.canReadLine(), 20000);
        busAddress = bus.readLine().trimmed();
        QVERIFY(!busAddress.isEmpty());
        // Read by libsecret and Qt when they first connect, which is after this.
        qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress);
    }

    // Runs first: no bus at all. Every call fails at once and stores nothing.
    void unreachable()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tonaria-bus");
        auto store = makeSystemSecretStore();
        QElapsedTimer t;
        t.start();
        QVERIFY(!store->write("tok-unreachable"));
        QByteArray token = "x";
        QVERIFY(!store->read(&token));
        QVERIFY(token.isEmpty());
        QVERIFY(t.elapsed() < 11000);
        qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress);
    }

    void desktopStore()
    {
        const QString daemon = QStandardPaths::findExecutable("gnome-keyring-daemon");
        if (daemon.isEmpty())
            QFAIL("gnome-keyring-daemon missing (scripts/setup installs it)");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromLatin1(busAddress));
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.path() + "/data");
        env.insert("XDG_RUNTIME_DIR", home.path() + "/runtime");
        keyring.setProcessEnvironment(env);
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
        QCOMPARE(storedItems(), 1);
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

        // Signing out takes the item away, not only its value from our reading.
        next->setLogout();
        QCOMPARE(storedItems(), 0);
        QVERIFY(store->read(&token));
        QVERIFY(token.isEmpty());
    }

    void cleanupTestCase()
    {
        stop(keyring);
        stop(bus);
    }
};

QTEST_GUILESS_MAIN(TestSecretStore)
#include "tst_secretstore.moc"
