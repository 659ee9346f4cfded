/*
 * Checks the rules behind web sign-in as plain functions, without a window or a network. The table
 * tests feed tags, hosts and addresses to the websignin functions, with settings built in memory;
 * the last test sends values through an INI file to the loader instead. One accepted tag serves as
 * the base from which rejected ones are cut or extended, and an empty expected address stands for
 * a provider that is not configured.
 */
#include "ServiceSettings.h"
#include "websignin.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using websignin::Provider;

namespace {

// 32 ASCII letters and digits, the form isLoginTag() accepts.
const QString kTag = QStringLiteral("Ab3dEf6hIj9lMn2pQr5tUv8xYz1B4D7F");

// The arguments are the web host, the QQ host and the client id, in that order; an empty one
// stands for a missing setting.
AccountServiceSettings settings(const QByteArray &web, const QByteArray &qq, const QByteArray &id)
{
    AccountServiceSettings s;
    s.webSignInHost = web;
    s.qqSignInHost = qq;
    s.qqClientId = id;
    return s;
}

} // namespace

// Tags, page addresses, navigation rules and the web sign-in settings.
class TestWebSignInLogic : public QObject
{
    Q_OBJECT
private slots:
    void tags_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("taken");
        QTest::newRow("service form") << kTag << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("path") << QStringLiteral("../x") << false;
        QTest::newRow("31") << kTag.left(31) << false;
        QTest::newRow("33") << kTag + "a" << false;
        // Replacing the last character keeps the length at 32, so only the character can be the
        // cause. Unicode counts this one as a letter and the next as a digit, so a check that is
        // not limited to ASCII would let them through.
        QTest::newRow("non-ASCII letter") << kTag.left(31) + QChar(0xE9) << false;
        QTest::newRow("full-width digit") << kTag.left(31) + QChar(0xFF11) << false;
        QTest::newRow("query") << kTag.left(31) + "&" << false;
    }
    void tags()
    {
        QFETCH(QString, tag);
        QFETCH(bool, taken);
        QCOMPARE(websignin::isLoginTag(tag), taken);
        // Complete for both providers, so that the tag alone decides whether an address comes out.
        const auto s = settings("web.example.com", "graph.example.com", "101");
        QCOMPARE(websignin::pageUrl(Provider::Wechat, s, tag).isValid(), taken);
        QCOMPARE(websignin::pageUrl(Provider::QQ, s, tag).isValid(), taken);
    }

    void pages_data()
    {
        QTest::addColumn<int>("provider");
        QTest::addColumn<QByteArray>("web");
        QTest::addColumn<QByteArray>("qq");
        QTest::addColumn<QByteArray>("clientId");
        QTest::addColumn<QString>("expected");
        // The redirect address follows at the end, and the tag travels inside it as its state.
        const QString qqTail = "/oauth2.0/show?which=Login&display=pc&client_id=101"
                               "&response_type=token&scope=all&redirect_uri=";
        // WeChat needs the web host alone; the other two settings stay empty here.
        QTest::newRow("WeChat") << int(Provider::Wechat) << QByteArray("web.example.com")
                                << QByteArray() << QByteArray()
                                << "https://web.example.com/scanlogin/" + kTag;
        QTest::newRow("QQ") << int(Provider::QQ) << QByteArray("web.example.com")
                            << QByteArray("graph.example.com") << QByteArray("101")
                            << "https://graph.example.com" + qqTail +
                                   "https://web.example.com/scanlogin/qqlogin?state=" + kTag;
        // The scheme is chosen for each host separately: both are loopback here, so the page and
        // its redirect use plain http and keep their ports.
        QTest::newRow("QQ loopback redirect")
            << int(Provider::QQ) << QByteArray("127.0.0.1:8080") << QByteArray("[::1]:81")
            << QByteArray("101")
            << "http://[::1]:81" + qqTail + "http://127.0.0.1:8080/scanlogin/qqlogin?state=" + kTag;
        // The host is matched without regard to case and comes out in lower case.
        QTest::newRow("localhost")
            << int(Provider::Wechat) << QByteArray("LocalHost") << QByteArray() << QByteArray()
            << "http://localhost/scanlogin/" + kTag;
        QTest::newRow("127.0.0.2 is not loopback")
            << int(Provider::Wechat) << QByteArray("127.0.0.2:9") << QByteArray() << QByteArray()
            << "https://127.0.0.2:9/scanlogin/" + kTag;
        // QQ needs the web host as well, because the redirect leads back to it.
        QTest::newRow("no web host")
            << int(Provider::QQ) << QByteArray() << QByteArray("graph.example.com")
            << QByteArray("101") << QString();
        QTest::newRow("no QQ host") << int(Provider::QQ) << QByteArray("web.example.com")
                                    << QByteArray() << QByteArray("101") << QString();
        QTest::newRow("no client id")
            << int(Provider::QQ) << QByteArray("web.example.com") << QByteArray("graph.example.com")
            << QByteArray() << QString();
        QTest::newRow("bad port") << int(Provider::Wechat) << QByteArray("web.example.com:x")
                                  << QByteArray() << QByteArray() << QString();
    }
    void pages()
    {
        QFETCH(int, provider);
        QFETCH(QByteArray, web);
        QFETCH(QByteArray, qq);
        QFETCH(QByteArray, clientId);
        QFETCH(QString, expected);
        const auto s = settings(web, qq, clientId);
        const QUrl url = websignin::pageUrl(Provider(provider), s, kTag);
        // An invalid QUrl turns into an empty string, so the same comparison covers the rows that
        // expect no address.
        QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
        // isConfigured() has to agree with pageUrl(): true exactly where an address can be built.
        QCOMPARE(websignin::isConfigured(Provider(provider), s), !expected.isEmpty());
    }

    // https may lead to any host, plain http to loopback alone; other schemes are refused.
    void navigation_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://any.example.org/step" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:5000/x" << true;
        QTest::newRow("http v6 loopback") << "http://[::1]/x" << true;
        QTest::newRow("http localhost") << "http://localhost/x" << true;
        QTest::newRow("http outside") << "http://127.0.0.2/x" << false;
        QTest::newRow("http host") << "http://example.com/" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("unknown scheme") << "tonariax://open" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("data") << "data:text/html,x" << false;
    }
    void navigation()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(websignin::isAllowedNavigation(QUrl(url)), allowed);
    }

    void settingsFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("qskSet.ini");
        {
            QSettings ini(file, QSettings::IniFormat);
            // The surrounding spaces are dropped on loading and the port is kept.
            ini.setValue("Service/WebSignInHost", " web.example.com:8443 ");
            ini.setValue("Service/QQSignInHost", "graph.example.com/evil?x=");
            // The id need not be a number: letters after the digits are accepted.
            ini.setValue("Service/QQClientId", "101abc");
        }
        auto s = AccountServiceSettings::load(file);
        QCOMPARE(s.webSignInHost, QByteArray("web.example.com:8443"));
        QCOMPARE(s.qqSignInHost, QByteArray()); // a path is no host
        QCOMPARE(s.qqClientId, QByteArray("101abc"));
        // A query separator, full-width digits and a space. An id goes into the address's query,
        // where the first could add a parameter.
        for (const char *bad : {"10&x=1", "１０１", "101 2"}) {
            // The temporary writes its value at the end of the statement, before load() reads the
            // file.
            QSettings(file, QSettings::IniFormat).setValue("Service/QQClientId", QString(bad));
            QCOMPARE(AccountServiceSettings::load(file).qqClientId, QByteArray());
        }
        // A missing file gives empty settings, just as rejected values do.
        const auto none = AccountServiceSettings::load(dir.filePath("missing.ini"));
        QVERIFY(none.webSignInHost.isEmpty() && none.qqSignInHost.isEmpty() &&
                none.qqClientId.isEmpty());
    }
};

// Runs with a core application, so the test needs no display.
QTEST_GUILESS_MAIN(TestWebSignInLogic)
#include "tst_websigninlogic.moc"
