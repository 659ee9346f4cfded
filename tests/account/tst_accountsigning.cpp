// Request signing, bodies, the time-reply parse, the offset rule, host choice
// and the settings file: the parts of the client that need no network.
#include "AccountTestKit.h"
#include "Paths.h"
#include "RequestSigning.h"
#include "ServiceSettings.h"
#include "WebInterfaceClient.h"
#include "curlhttp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTest>

using namespace velmora::qsk;

class tst_AccountSigning : public QObject
{
    Q_OBJECT
private slots:
    // Set up first because settingsFile deletes and rewrites the settings file in the data folder.
    void initTestCase() { acctest::useOwnDataFolder(TONARIA_TEST_NAME); }

    void signingText()
    {
        // The imgverify request of the sign-in dialog: width is the last key,
        // so the constant follows its value directly.
        const RequestParams p{
            {"width", "78"},      {"height", "30"},           {"length", "4"},
            {"fontsize", "15"},   {"deviceid", "DEV"},        {"deviceos", "macosmacos"},
            {"devicetype", "PC"}, {"language", "zh-cn"},      {"productid", "318"},
            {"softname", "N"},    {"softversion", "2.6.0.0"}, {"timestamp", "1700000000"},
        };
        // The parameters are given unsorted and must come out in key order, with the key appended
        // without a separator. The namespace is spelled out because the test method of the same
        // name would otherwise hide the function.
        QCOMPARE(velmora::qsk::signingText(p, "KEY"),
                 QByteArray("deviceid=DEV&deviceos=macosmacos&devicetype=PC&fontsize=15&height=30&"
                            "language=zh-cn&length=4&productid=318&softname=N&softversion=2.6.0.0&"
                            "timestamp=1700000000&width=78KEY"));
        // Values stand unescaped; an empty value leaves "key=".
        QCOMPARE(velmora::qsk::signingText({{"b", "x\"y\\z&w"}, {"a", ""}}, "K"),
                 QByteArray("a=&b=x\"y\\z&wK"));
    }

    void digest()
    {
        // Without parameters the signed text is the key alone, so this is the well-known MD5 of
        // "abc" in lower-case hex.
        QCOMPARE(datasign({}, "abc"), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
        // The Chinese name is digested as its UTF-8 bytes.
        QCOMPARE(datasign({{"softname", acctest::kSoftName}}, "K"),
                 QByteArray("b3d2dddb45dae5e2217a463019f43b5c"));
    }

    void body_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("plain") << QByteArray("abc") << QByteArray("\"abc\"");
        // Numbers are quoted like other values, so the body carries the same text that was signed.
        QTest::newRow("number stays a string") << QByteArray("78") << QByteArray("\"78\"");
        QTest::newRow("empty") << QByteArray() << QByteArray("\"\"");
        QTest::newRow("quote and backslash")
            << QByteArray("p\"a\\ss") << QByteArray("\"p\\\"a\\\\ss\"");
        QTest::newRow("controls") << QByteArray("a\nb\tc\x01")
                                  << QByteArray("\"a\\nb\\tc\\u0001\"");
        QTest::newRow("utf-8 as is") << acctest::kSoftName << "\"" + acctest::kSoftName + "\"";
        QTest::newRow("slash not escaped") << QByteArray("a/b") << QByteArray("\"a/b\"");
    }
    void body()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, json);
        // account moves ahead of password by key order, but datasign is appended last, although it
        // would sort between them.
        const QByteArray b = jsonBody({{"password", value}, {"account", "u"}}, "SIG");
        QCOMPARE(b, "{\"account\":\"u\",\"password\":" + json + ",\"datasign\":\"SIG\"}");
        // Reading the body back proves that it is valid JSON and that the escaping lost nothing.
        const QJsonObject o = QJsonDocument::fromJson(b).object();
        QCOMPARE(o.value("password").toString().toUtf8(), value);
    }

    // The parser looks for the exact text {"code":10000,"utctime": anywhere in the reply and reads
    // the number after it. "Found" means only that this text was there: a quoted or absent number
    // still counts as found, with time 0. Spaced JSON fails because the text differs, though its
    // meaning is the same.
    void serverTimeParse_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("found");
        QTest::addColumn<qint64>("time");
        QTest::newRow("compact") << QByteArray("{\"code\":10000,\"utctime\":1700000000}") << true
                                 << qint64(1700000000);
        QTest::newRow("after other text")
            << QByteArray("xx {\"code\":10000,\"utctime\":1700000000,\"m\":1}") << true
            << qint64(1700000000);
        // A blank before the number is skipped and a minus sign is read.
        QTest::newRow("blank and sign")
            << QByteArray("{\"code\":10000,\"utctime\": -5}") << true << qint64(-5);
        QTest::newRow("quoted number")
            << QByteArray("{\"code\":10000,\"utctime\":\"1700000000\"}") << true << qint64(0);
        QTest::newRow("prefix alone")
            << QByteArray("{\"code\":10000,\"utctime\":") << true << qint64(0);
        QTest::newRow("too short")
            << QByteArray("{\"code\":10000,\"utctime\"") << false << qint64(0);
        QTest::newRow("other code")
            << QByteArray("{\"code\":10001,\"utctime\":1700000000}") << false << qint64(0);
        QTest::newRow("spaced json")
            << QByteArray("{\"code\": 10000, \"utctime\": 1700000000}") << false << qint64(0);
    }
    void serverTimeParse()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, found);
        QFETCH(qint64, time);
        qint64 t = 0;
        QCOMPARE(curlhttp::parseServerTime(reply.toStdString(), &t), found);
        // Without a match the time column is only a filler and is not compared.
        if (found)
            QCOMPARE(t, time);
    }

    void errorReply()
    {
        // The number runs straight into the text, so the reply is not valid JSON and a transport
        // error of 7 cannot pass for a code from the service.
        QCOMPARE(curlhttp::errorReply(7), std::string("{\"code\":7curl_easy_perform error }"));
        QJsonParseError e;
        QJsonDocument::fromJson(QByteArray::fromStdString(curlhttp::errorReply(28)), &e);
        QVERIFY(e.error != QJsonParseError::NoError); // readers find no "code"
    }

    // A difference under 120 seconds either way is ignored. From 120 on, the whole difference is
    // used and not just the excess: 119 gives 0, 120 gives 120.
    void offsetRule_data()
    {
        QTest::addColumn<qint64>("ahead");
        QTest::addColumn<qint64>("offset");
        QTest::newRow("100 ahead") << qint64(100) << qint64(0);
        QTest::newRow("119 ahead") << qint64(119) << qint64(0);
        QTest::newRow("120 ahead") << qint64(120) << qint64(120);
        QTest::newRow("130 ahead") << qint64(130) << qint64(130);
        QTest::newRow("119 behind") << qint64(-119) << qint64(0);
        QTest::newRow("120 behind") << qint64(-120) << qint64(-120);
        QTest::newRow("130 behind") << qint64(-130) << qint64(-130);
    }
    void offsetRule()
    {
        QFETCH(qint64, ahead);
        QFETCH(qint64, offset);
        // applyServerTime compares with the clock itself. If the second changed in between, 120
        // ahead would measure as 119 and give 0, so such a round is repeated.
        for (;;) { // keep the clock from ticking between the two readings
            const qint64 before = QDateTime::currentSecsSinceEpoch();
            WebInterfaceClient::applyServerTime(before + ahead);
            if (QDateTime::currentSecsSinceEpoch() == before)
                break;
        }
        QCOMPARE(WebInterfaceClient::serverTimeOffset(), offset);
        // No server time at all leaves the local clock alone.
        WebInterfaceClient::applyServerTime(0);
        QCOMPARE(WebInterfaceClient::serverTimeOffset(), qint64(0));
    }

    void hostChoice_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("url");
        QTest::newRow("default") << 0 << QByteArray("https://api.one/api/v4/login");
        QTest::newRow("alternate") << 1 << QByteArray("https://api.two/api/v4/login");
        QTest::newRow("test") << 2 << QByteArray("https://test.three:8443/api/v4/login");
        // A mode without a host of its own falls back to the default, as 0 does.
        QTest::newRow("other mode") << 7 << QByteArray("https://api.one/api/v4/login");
    }
    void hostChoice()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, url);
        AccountServiceSettings s;
        s.apiHost = "api.one";
        s.alternateHost = "api.two";
        s.testHost = "test.three:8443";
        // Only the host changes, together with its port if it has one; the scheme and path stay as
        // they were.
        QCOMPARE(WebInterfaceClient::rewriteHost("https://api.one/api/v4/login", mode, s), url);
    }

    void settingsFile()
    {
        const QString file = AccountServiceSettings::defaultFile();
        QCOMPARE(file, appDataFolder() + "/qskSet.ini");
        // With no file, load has to return empty fields and not fail.
        QFile::remove(file);
        AccountServiceSettings none = AccountServiceSettings::load();
        QVERIFY(none.apiHost.isEmpty() && none.signKey.isEmpty() && none.caFile.isEmpty());

        {
            // The inner block destroys ini at its end, which writes the file before load reads it.
            QSettings ini(file, QSettings::IniFormat);
            ini.setValue("Service/ApiHost", "api.example:8443");
            ini.setValue("Service/AlternateHost", "evil.example/steal?x=");
            ini.setValue("Service/TestHost", "user@test.example");
            ini.setValue("Service/SignKey", "abcdefghijklmnopqr");
            ini.setValue("Service/CaFile", "certs/ca.pem");
        }
        const AccountServiceSettings s = AccountServiceSettings::load();
        // A port is allowed in a host and is kept.
        QCOMPARE(s.apiHost, QByteArray("api.example:8443"));
        QVERIFY(s.alternateHost.isEmpty()); // a host that would change the URL is refused
        QVERIFY(s.testHost.isEmpty());
        QCOMPARE(s.signKey, QByteArray("abcdefghijklmnopqr"));
        // A relative certificate path is taken from the settings file's folder and not from the
        // working directory.
        QCOMPARE(s.caFile, QFileInfo(file).absolutePath() + "/certs/ca.pem");
        QFile::remove(file);
    }
};

// Nothing here needs a display, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(tst_AccountSigning)
#include "tst_accountsigning.moc"
