// The rows and names the output button makes of the chosen plan.

#include "OutputPlan.h"

#include <QTest>

using outputplan::Piece;
Q_DECLARE_METATYPE(QList<Piece>)

class TestOutputPlan : public QObject
{
    Q_OBJECT

private slots:
    void plans_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("lower");
        QTest::addColumn<int>("upper");
        QTest::addColumn<int>("parts");
        QTest::addColumn<int>("piece");
        QTest::addColumn<QList<Piece>>("rows");
        QTest::newRow("range") << 0 << "song_1.MP3" << 80000 << 1500 << 4000 << 2 << 0
                               << QList<Piece>{{"song_1.MP3", 1500, 4000}};
        QTest::newRow("three parts of 10 001 ms") << 1 << "song_1.MP3" << 10001 << 0 << 0 << 3 << 0
                                                  << QList<Piece>{{"song_1-1.MP3", 0, 3333},
                                                                  {"song_1-2.MP3", 3333, 6666},
                                                                  {"song_1-3.MP3", 6666, 10001}};
        QTest::newRow("pieces of 3000 from 10 000") << 2 << "" << 10000 << 0 << 0 << 2 << 3000
                                                    << QList<Piece>{{"song-1.MP3", 0, 3000},
                                                                    {"song-2.MP3", 3000, 6000},
                                                                    {"song-3.MP3", 6000, 9000},
                                                                    {"song-4.MP3", 9000, 10000}};
        QTest::newRow("pieces of 3000 from 9000")
            << 2 << "" << 9000 << 0 << 0 << 2 << 3000
            << QList<Piece>{
                   {"song-1.MP3", 0, 3000}, {"song-2.MP3", 3000, 6000}, {"song-3.MP3", 6000, 9000}};
        // The default piece length, a quarter of 6030 ms, leaves 2 ms: no file of it.
        QTest::newRow("remainder too short for a frame")
            << 2 << "" << 6030 << 0 << 0 << 2 << 1507
            << QList<Piece>{{"song-1.MP3", 0, 1507},
                            {"song-2.MP3", 1507, 3014},
                            {"song-3.MP3", 3014, 4521},
                            {"song-4.MP3", 4521, 6030}};
        QTest::newRow("remainder of one frame")
            << 2 << "" << 6058 << 0 << 0 << 2 << 3014
            << QList<Piece>{
                   {"song-1.MP3", 0, 3014}, {"song-2.MP3", 3014, 6028}, {"song-3.MP3", 6028, 6058}};
        QTest::newRow("a source shorter than the piece")
            << 2 << "" << 3 << 0 << 0 << 2 << 1000 << QList<Piece>{{"song-1.MP3", 0, 3}};
        QTest::newRow("no piece length") << 2 << "" << 9000 << 0 << 0 << 2 << 0 << QList<Piece>{};
        QTest::newRow("parts of nothing")
            << 1 << "" << 0 << 0 << 0 << 2 << 0
            << QList<Piece>{{"song-1.MP3", 0, 0}, {"song-2.MP3", 0, 0}};
    }
    void plans()
    {
        QFETCH(int, tab);
        QFETCH(QString, edited);
        QFETCH(int, duration);
        QFETCH(int, lower);
        QFETCH(int, upper);
        QFETCH(int, parts);
        QFETCH(int, piece);
        QFETCH(QList<Piece>, rows);
        const QList<Piece> got =
            outputplan::plan(tab, "song.mp3", edited, duration, lower, upper, parts, piece);
        QCOMPARE(got.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(got[i].name, rows[i].name);
            QCOMPARE(got[i].startMs, rows[i].startMs);
            QCOMPARE(got[i].endMs, rows[i].endMs);
        }
    }

    void names_data()
    {
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("piece");
        QTest::newRow("empty") << ""
                               << "My.Song.MP3"
                               << "My.Song-2.MP3";
        QTest::newRow("no dot") << "clip"
                                << "clip.MP3"
                                << "clip-2.MP3";
        QTest::newRow("mp3 kept") << "clip.mp3"
                                  << "clip.mp3"
                                  << "clip-2.MP3";
        QTest::newRow("other suffix") << "clip.wav"
                                      << "clip.wav.MP3"
                                      << "clip-2.MP3";
        QTest::newRow("folder refused") << "../x"
                                        << "My.Song.MP3"
                                        << "My.Song-2.MP3";
        QTest::newRow("dot dot") << ".."
                                 << "My.Song.MP3"
                                 << "My.Song-2.MP3";
        QTest::newRow("dot") << "."
                             << "My.Song.MP3"
                             << "My.Song-2.MP3";
        QTest::newRow("refused character") << "a:b"
                                           << "My.Song.MP3"
                                           << "My.Song-2.MP3";
    }
    void names()
    {
        QFETCH(QString, edited);
        QFETCH(QString, range);
        QFETCH(QString, piece);
        QCOMPARE(outputplan::rangeName("My.Song.flac", edited), range);
        QCOMPARE(outputplan::pieceName("My.Song.flac", edited, 2), piece);
    }
};

QTEST_MAIN(TestOutputPlan)
#include "tst_outputplan.moc"
