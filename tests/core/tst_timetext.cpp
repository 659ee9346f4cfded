/*
 * Compares timetext::text() in its three styles with fixed texts, one table row for each position
 * in milliseconds. The styles differ in their separators, while the digits stay the same.
 */
#include "TimeText.h"

#include <QTest>

class TestTimeText : public QObject
{
    Q_OBJECT

private slots:
    void texts_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("colons");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("zero") << qint64(0) << "00:00:00.000"
                              << "00:00:00:000"
                              << "00_00_00_000";
        // 185250 is 3 * 60000 + 5 * 1000 + 250.
        QTest::newRow("3 min 5.25 s") << qint64(185250) << "00:03:05.250"
                                      << "00:03:05:250"
                                      << "00_03_05_250";
        // 3723004 is 3600000 + 2 * 60000 + 3 * 1000 + 4; the last part is padded to three digits.
        QTest::newRow("hours") << qint64(3723004) << "01:02:03.004"
                               << "01:02:03:004"
                               << "01_02_03_004";
        // A position past a day is not a time of day: it never wraps.
        QTest::newRow("25 h") << qint64(25) * 3600000 << "25:00:00.000"
                              << "25:00:00:000"
                              << "25_00_00_000";
        // 90061001 is 25 * 3600000 + 60000 + 1000 + 1, so every field is non-zero.
        QTest::newRow("25 h 1 min 1.001 s") << qint64(90061001) << "25:01:01.001"
                                            << "25:01:01:001"
                                            << "25_01_01_001";
        // The hours grow to a third digit, and 59999 ms stays 59.999 s instead of rounding up to a
        // minute.
        QTest::newRow("a hundred hours") << qint64(100) * 3600000 + 59999 << "100:00:59.999"
                                         << "100:00:59:999"
                                         << "100_00_59_999";
        // Without the clamp, the remainders of -1500 would put minus signs into the text.
        QTest::newRow("negative counts as 0") << qint64(-1500) << "00:00:00.000"
                                              << "00:00:00:000"
                                              << "00_00_00_000";
    }
    void texts()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, clock);
        QFETCH(QString, colons);
        QFETCH(QString, stamp);
        QCOMPARE(timetext::text(ms), clock);
        QCOMPARE(timetext::text(ms, timetext::Style::ColonMillis), colons);
        QCOMPARE(timetext::text(ms, timetext::Style::FileStamp), stamp);
    }
};

QTEST_APPLESS_MAIN(TestTimeText)
#include "tst_timetext.moc"
