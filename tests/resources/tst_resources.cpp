/*
 * Checks that files built into the binary open under their ":/Res" paths and hold the right kind
 * of content. QTest runs initTestCase before the other slots, so both init calls come before any
 * path is opened.
 */
#include "init_resources.h"

#include <QFile>
#include <QTest>
#include <QTranslator>

class TestResources : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initTonariaResources();
        initTonariaBundle();
    }

    void qtTextsInChinese()
    {
        QTranslator translator;
        QVERIFY(translator.load(":/Res/STD/qt_zh_CN.qm"));
        QCOMPARE(translator.translate("QPlatformTheme", "Cancel"), QString("取消"));
    }

    void endSoundsAreWav_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("succ") << ":/Res/STD/succ.wav";
        QTest::newRow("fail") << ":/Res/STD/fail.wav";
    }
    void endSoundsAreWav()
    {
        QFETCH(QString, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A WAV file starts with "RIFF", a four-byte size and "WAVE", so exactly 12 bytes make
        // endsWith land on the format tag.
        const QByteArray head = f.read(12);
        QVERIFY(head.startsWith("RIFF") && head.endsWith("WAVE"));
        QVERIFY(f.size() > 20000); // a quarter of a second and more at 44.1 kHz
    }

    void bundleIsZip()
    {
        QFile f(":/Res/ffmpeg/STD.zip");
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The signature of a zip entry's header; an archive without entries starts differently and
        // fails here.
        QCOMPARE(f.read(4), QByteArray("PK\x03\x04"));
    }
};

QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
