/*
 * Takes the account state kept by UserManager through start, sign-in and sign-out with a secret
 * store held in memory, and checks what reaches the ini file, the store and the status callback. A
 * test prepares the ini file if it needs one, calls fresh() for a new instance, may put a token
 * into the store, and then calls load(), which takes in the stored state. A later program start is
 * imitated by calling fresh() again: the ini file survives that, while the store and the list of
 * recorded calls begin empty. The captured log is read once, after the last test.
 */
#include "AccountTestKit.h"
#include "UserManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

using namespace acctest;

namespace {

struct StatusCall
{
    int state;
    QString uid, nick, nick2, reserved, avatar;
};
// The callback gets no context argument, so its calls can only be collected in a variable of the
// whole file.
QList<StatusCall> gCalls;

void recordStatus(int state, const char *uid, const char *nick, const char *nick2,
                  const char *reserved, const char *avatar)
{
    // The strings are copied, so the records don't depend on the caller's buffers. A null pointer
    // becomes a null QString, which QCOMPARE takes as equal to an empty one.
    gCalls.append({state, QString::fromUtf8(uid), QString::fromUtf8(nick), QString::fromUtf8(nick2),
                   QString::fromUtf8(reserved), QString::fromUtf8(avatar)});
}
void noop() {}

QString configFile()
{
    return UserManager::configFile();
}

QByteArray fileText()
{
    // Reads the raw bytes instead of going through QSettings, so that a token is found under
    // whatever key it was written. A file that can't be opened reads as empty.
    QFile f(configFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeConfig(const QMap<QString, QVariant> &values)
{
    // Without the removal, keys from an earlier file would stay beside the new ones. The values
    // reach the disk when ini is destroyed on return, before the caller gets to load().
    QFile::remove(configFile());
    QSettings ini(configFile(), QSettings::IniFormat);
    for (auto it = values.begin(); it != values.end(); ++it)
        ini.setValue(it.key(), it.value());
}

} // namespace

class TestAccountState : public QObject
{
    Q_OBJECT

    std::shared_ptr<MemoryStoreState> store;
    // Captures from initTestCase() on, so that cleanupTestCase() can search the output of all the
    // tests.
    std::unique_ptr<LogCapture> log;

    // Replaces the singleton and gives it a new, empty store, but leaves load() to the caller. A
    // token meant to be found must be set between the two calls: set earlier, it would go into the
    // store that is dropped here.
    std::shared_ptr<UserManager> fresh(bool reachable = true)
    {
        UserManager::resetInstance();
        auto user = UserManager::Instance();
        // The state is shared with the MemorySecretStore handed over below, so a test can plant a
        // token and later see what the manager wrote.
        store = std::make_shared<MemoryStoreState>();
        store->reachable = reachable;
        user->setSecretStore(std::make_unique<MemorySecretStore>(store));
        user->callbacks = {&recordStatus, &noop, &noop, &noop};
        gCalls.clear();
        return user;
    }

private slots:
    void initTestCase()
    {
        // Has to come before the first use of configFile(), because init() deletes the file at
        // that path.
        useOwnDataFolder(TONARIA_TEST_NAME);
        log.reset(new LogCapture);
    }

    // Qt runs this before every test function and again before every data row, so no row sees the
    // file of the one before.
    void init() { QFile::remove(configFile()); }

    void firstStart()
    {
        auto user = fresh();
        user->load(1920);
        const QString guid = user->getGuid();
        QCOMPARE(guid.size(), 32);
        QCOMPARE(guid, guid.toUpper());
        QVERIFY(QRegExp("[0-9A-F]{32}").exactMatch(guid));
        QVERIFY(user->isFirst());
        QVERIFY(!user->isAutoLogin());
        QSettings ini(configFile(), QSettings::IniFormat);
        QCOMPARE(ini.value("/User/Guid").toString(), guid);
        // Only the owner may have rights on the file. Mode 0600 leaves nothing after the mask;
        // 0644 would leave the read bits of group and others.
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                            QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther;
        QCOMPARE(QFileInfo(configFile()).permissions() & others, QFile::Permissions());

        // The second start keeps it and is no first start.
        auto again = fresh();
        again->load(1920);
        QCOMPARE(again->getGuid(), guid);
        QVERIFY(!again->isFirst());
    }

    // A stored value is kept, unchanged, if it has 32 characters that are letters or digits.
    // Neither upper case nor the hexadecimal range is demanded of it, although a newly made one
    // has both.
    void storedGuid_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("kept");
        QTest::newRow("lower case") << "0123456789abcdef0123456789abcdef" << true;
        QTest::newRow("letters past F") << "ZZZZ456789ABCDEF0123456789ABCDEF" << true;
        QTest::newRow("36 with dashes") << "01234567-89ab-cdef-0123-456789abcdef" << false;
        QTest::newRow("31") << "0123456789ABCDEF0123456789ABCDE" << false;
        // This one is also 32 characters long (16, the blank, 15), so a check of the length alone
        // would keep it.
        QTest::newRow("a blank") << "0123456789ABCDEF 123456789ABCDEF" << false;
    }
    void storedGuid()
    {
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        writeConfig({{"/User/Guid", stored}});
        auto user = fresh();
        user->load(1920);
        // Replacing an unusable value counts as a first start, just as having none does.
        QCOMPARE(user->isFirst(), !kept);
        if (kept) {
            QCOMPARE(user->getGuid(), stored);
        } else {
            QCOMPARE(user->getGuid().size(), 32);
            QVERIFY(user->getGuid() != stored);
        }
        QCOMPARE(QSettings(configFile(), QSettings::IniFormat).value("/User/Guid").toString(),
                 user->getGuid());
    }

    // The first row has all that a restore needs; each other row takes away one piece, and then
    // nothing at all is restored.
    void storedSignIn_data()
    {
        QTest::addColumn<bool>("autologin");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<bool>("restored");
        QTest::newRow("complete") << true << "13800000000"
                                  << "mobile" << QByteArray("tok") << true;
        QTest::newRow("no login type") << true << "13800000000"
                                       << "" << QByteArray("tok") << false;
        QTest::newRow("no account") << true << ""
                                    << "mobile" << QByteArray("tok") << false;
        QTest::newRow("no token") << true << "13800000000"
                                  << "mobile" << QByteArray() << false;
        QTest::newRow("auto sign-in off") << false << "13800000000"
                                          << "mobile" << QByteArray("tok") << false;
    }
    void storedSignIn()
    {
        QFETCH(bool, autologin);
        QFETCH(QString, account);
        QFETCH(QString, type);
        QFETCH(QByteArray, token);
        QFETCH(bool, restored);
        writeConfig({{"/User/Autologin", autologin},
                     {"/User/Account", account},
                     {"/User/LoginType", type}});
        auto user = fresh();
        store->token = token;
        user->load(1920);
        QCOMPARE(user->isAutoLogin(), restored);
        QCOMPARE(user->getAccount(), restored ? account : QString());
        QCOMPARE(user->getLoginType(), restored ? type : QString());
        QCOMPARE(user->getLoginkey(), restored ? QString::fromUtf8(token) : QString());
        // Restoring only fills in the stored data. The user doesn't count as signed in until
        // setLogin() is called.
        QVERIFY(!user->isLogin());
    }

    // A token left in the file by an older version moves to the store.
    void loginKeyMigrates_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QByteArray>("inStore");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty store") << true << QByteArray() << "oldtoken";
        // The store's own token wins over the one in the file, which is dropped.
        QTest::newRow("store holds one") << true << QByteArray("newer") << "newer";
        // The old token is given up here: it can't be moved, and it is still removed from the
        // file, so the user has to sign in again.
        QTest::newRow("store unreachable") << false << QByteArray() << "";
    }
    void loginKeyMigrates()
    {
        QFETCH(bool, reachable);
        QFETCH(QByteArray, inStore);
        QFETCH(QString, expected);
        writeConfig({{"/User/Autologin", true},
                     {"/User/Account", "13800000000"},
                     {"/User/LoginType", "mobile"},
                     {"/User/LoginKey", "oldtoken"}});
        auto user = fresh(reachable);
        store->token = inStore;
        user->load(1920);
        QCOMPARE(user->getLoginkey(), expected);
        QCOMPARE(user->isAutoLogin(), !expected.isEmpty());
        if (reachable)
            QCOMPARE(store->token, expected.toUtf8());
        QVERIFY(!fileText().contains("LoginKey"));
        QVERIFY(!fileText().contains("oldtoken"));
    }

    void signInAndOut()
    {
        auto user = fresh();
        user->load(1920);
        const quint64 before = user->generation();
        const QString avatar = UserManager::headImagePath(false);
        QFile old(avatar);
        // An empty file is enough, since only its disappearance is checked.
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();

        // Too large for 32 bits: cut to them, it would come back as 410065409.
        user->setUID(9000000001LL);
        user->setLogin("13800000000", "sekrit-token-1", "", "", "mobile", false);
        QVERIFY(user->isLogin());
        QVERIFY(user->isAutoLogin()); // a sign-in is always restored next time
        // The nickname was passed empty, so the account name stands in for it.
        QCOMPARE(user->getNickName(), QStringLiteral("13800000000"));
        QVERIFY(!QFile::exists(avatar)); // no avatar address: the old picture goes
        QCOMPARE(user->getLocalHeadImage(), avatar);
        QVERIFY(user->generation() > before);
        QCOMPARE(store->token, QByteArray("sekrit-token-1"));
        QVERIFY(!fileText().contains("sekrit"));
        QSettings ini(configFile(), QSettings::IniFormat);
        QCOMPARE(ini.value("/User/Account").toString(), QStringLiteral("13800000000"));
        QCOMPARE(ini.value("/User/UID").toLongLong(), 9000000001LL);
        QVERIFY(gCalls.isEmpty()); // the caller notifies

        user->notifyApp(10);
        QCOMPARE(gCalls.size(), 1);
        QCOMPARE(gCalls[0].state, 10);
        QCOMPARE(gCalls[0].uid, QStringLiteral("9000000001"));
        QCOMPARE(gCalls[0].nick2, QStringLiteral("13800000000"));
        QCOMPARE(gCalls[0].avatar, avatar);

        // An address that is no https one counts as none.
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        user->setLogin("13800000000", "sekrit-token-1", "小明", "http://127.0.0.1/a.png", "mobile",
                       true);
        QVERIFY(!QFile::exists(avatar));
        QCOMPARE(user->getNickName(), QStringLiteral("小明"));

        const quint64 signedIn = user->generation();
        user->setLogout();
        QVERIFY(user->generation() > signedIn);
        QVERIFY(!user->isLogin() && !user->isAutoLogin());
        // Sign-out notifies by itself, unlike setLogin(). The two calls are notifyApp(10) and this
        // one; the second setLogin() added none.
        QCOMPARE(gCalls.size(), 2);
        QCOMPARE(gCalls[1].state, 0);
        QCOMPARE(gCalls[1].uid, QStringLiteral("0"));
        QCOMPARE(gCalls[1].nick, QString());
        QCOMPARE(gCalls[1].avatar, QString());
        QCOMPARE(store->token, QByteArray());
        QSettings after(configFile(), QSettings::IniFormat);
        QCOMPARE(after.value("/User/Account").toString(), QString());
        QCOMPARE(after.value("/User/Autologin").toBool(), false);

        // The next start finds no sign-in.
        auto next = fresh();
        next->load(1920);
        QVERIFY(!next->isAutoLogin());
    }

    // A store that cannot be reached keeps nothing, and the file gets no token either.
    void unreachableStore()
    {
        auto user = fresh(false);
        user->load(1920);
        user->setLogin("13800000000", "sekrit-token-2", "n", "", "mobile", true);
        QVERIFY(user->isLogin());
        QVERIFY(!fileText().contains("sekrit"));
        auto next = fresh(false);
        next->load(1920);
        QVERIFY(!next->isAutoLogin());
        QCOMPARE(next->getLoginkey(), QString());
    }

    void narrowScreen_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("clipTip");
        QTest::newRow("1279") << 1279 << true;
        QTest::newRow("1280") << 1280 << false;
    }
    void narrowScreen()
    {
        QFETCH(int, width);
        QFETCH(bool, clipTip);
        // The stored value is false, so a true after saving can only come from load() with a width
        // below 1280: 1279 turns it on, 1280 leaves it.
        writeConfig({{"/User/ClipTip", false}});
        auto user = fresh();
        user->load(width);
        user->save();
        QCOMPARE(QSettings(configFile(), QSettings::IniFormat).value("/User/ClipTip").toBool(),
                 clipTip);
    }

    // Other keys of the file, the sign-in dialog's included, stay as they were.
    void otherKeysKept()
    {
        // The first two keys stand outside the User group, so this LoginType is a different entry
        // from /User/LoginType and must not be overwritten by it.
        writeConfig({{"TelephoneNumber", "13900000000"}, {"LoginType", 2}, {"/User/Output", "/x"}});
        auto user = fresh();
        user->load(1920);
        user->save();
        QSettings ini(configFile(), QSettings::IniFormat);
        QCOMPARE(ini.value("TelephoneNumber").toString(), QStringLiteral("13900000000"));
        QCOMPARE(ini.value("LoginType").toInt(), 2);
        QCOMPARE(ini.value("/User/Output").toString(), QStringLiteral("/x"));
    }

    void cleanupTestCase()
    {
        // Works because the tokens passed to setLogin() contain "sekrit" and the migrated one is
        // "oldtoken"; a new test should keep to these words.
        for (const QString &l : LogCapture::lines())
            QVERIFY2(!l.contains("sekrit") && !l.contains("oldtoken"), qPrintable(l));
    }
};

QTEST_GUILESS_MAIN(TestAccountState)
#include "tst_accountstate.moc"
