// Time-outs take the transport's real 10 s and 20 s, so they run on their own:
// a POST that times out is answered with the error reply and never sent
// again; the time request, which is safe to repeat, is sent until it is
// answered.
#include "AccountTestKit.h"
#include "FakeAccountService.h"
#include "WebInterfaceClient.h"
#include "curlhttp.h"

#include <QElapsedTimer>
#include <QSslSocket>
#include <QTest>

using acctest::ReplySink;

class tst_AccountTimeouts : public QObject
{
    Q_OBJECT

    acctest::Pki pki;
    FakeAccountService *fake = nullptr;

    static int indexOf(const ReplySink &sink, int objectId)
    {
        for (int i = 0; i < sink.replies.size(); ++i) {
            if (sink.replies[i].objectId == objectId)
                return i;
        }
        return -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QSslSocket::supportsSsl());
        acctest::useOwnDataFolder(TONARIA_TEST_NAME);
        QString error;
        QVERIFY2(pki.make(&error), qPrintable(error));
        fake = new FakeAccountService(this);
        QVERIFY(fake->start(pki.serverCert, pki.serverKey));
        acctest::writeSettings(fake->host(), pki.caFile, "TestSignKey0123456");
    }

    void postFailsTimeRequestRepeats()
    {
        FakeAccountService::Script hang;
        hang.hang = true;
        fake->script("/api/v4/getutctime", hang); // only the first time request
        fake->script("/api/v4/login", hang);
        fake->addUser("13800000000", "secret");

        ReplySink sink;
        auto client = acctest::makeClient(&sink); // sends its own time request
        QElapsedTimer t;
        t.start();
        client->requestUtcTime(1004); // queued behind it on the same worker
        client->requestLogin("13800000000", "secret", 107);

        QTRY_VERIFY_WITH_TIMEOUT(indexOf(sink, 107) >= 0, 16000);
        QVERIFY2(t.elapsed() >= 9500, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(sink.replies[indexOf(sink, 107)].text,
                 QString("{\"code\":28curl_easy_perform error }"));

        QTRY_VERIFY_WITH_TIMEOUT(indexOf(sink, 1004) >= 0, 30000);
        QVERIFY(t.elapsed() >= 19500);
        QVERIFY(sink.replies[indexOf(sink, 1004)].text.startsWith("{\"code\":10000,\"utctime\":"));
        QVERIFY(velmora::qsk::curlhttp::serverTime() > 0);
        // The timed-out time request, its repeat, then 1004; the repeat of the
        // constructor's request is answered to nobody.
        QCOMPARE(fake->count("/api/v4/getutctime"), 3);
        QTest::qWait(500);
        QCOMPARE(sink.replies.size(), 2);
        QCOMPARE(fake->count("/api/v4/login"), 1);
    }
};

QTEST_GUILESS_MAIN(tst_AccountTimeouts)
#include "tst_accounttimeouts.moc"
