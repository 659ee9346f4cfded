// The merge row without ffmpeg: command lines and names, the index suffix, the
// time label, its looks and link marks.

#include "MergeItem.h"
#include "MergeJobs.h"
#include "OutputNames.h"
#include "init_resources.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

// Tests the merge row and the helpers behind it without starting a process. The helper tests
// follow the path a job takes: a range becomes a file stem, the stem a free output path, and that
// path the last argument of the command line. The row tests build a MergeItem, set its profile,
// range or selection, and read the result from its child widgets by object name. Most rows are
// never shown, so checks rely on properties, pixmaps and hidden flags; one test paints a row for
// its colours.
class TestMergeItem : public QObject
{
    Q_OBJECT

    static QImage picture(const QLabel *label)
    {
        // Both helpers convert to one format because QImage treats pictures in different formats
        // as unequal, even with the same pixels.
        return label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
    }
    static QImage resource(const char *path)
    {
        return QImage(QString::fromLatin1(path)).convertToFormat(QImage::Format_ARGB32);
    }

private slots:
    void initTestCase() { initTonariaResources(); }

    void arguments_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QStringList>("taken"); // names already in the folder
        QTest::addColumn<QString>("ss");
        QTest::addColumn<QString>("t");
        QTest::addColumn<QString>("name");
        // The -t value is a length, not an end time: 90500 - 60000 = 30500 ms, written
        // 00:00:30.500. The file name carries both ends of the range.
        QTest::newRow("range") << 60000 << 90500 << QStringList() << "00:01:00.000"
                               << "00:00:30.500"
                               << "00_01_00_000-00_01_30_500-1.WAV";
        // With number 1 in use, the search goes on to -2.
        QTest::newRow("first taken")
            << 60000 << 90500 << QStringList{"00_01_00_000-00_01_30_500-1.WAV"} << "00:01:00.000"
            << "00:00:30.500"
            << "00_01_00_000-00_01_30_500-2.WAV";
        // QFile::exists follows links and answers false when the target is gone, so that test
        // alone would take this name for a free one.
        QTest::newRow("dangling link taken")
            << 60000 << 90500 << QStringList{"link:00_01_00_000-00_01_30_500-1.WAV"}
            << "00:01:00.000"
            << "00:00:30.500"
            << "00_01_00_000-00_01_30_500-2.WAV";
        QTest::newRow("whole 3 min") << 0 << 180000 << QStringList() << "00:00:00.000"
                                     << "00:03:00.000"
                                     << "00_00_00_000-00_03_00_000-1.WAV";
        // Past a day the hours go on: a wrapped "-ss 01:00:00.000" would cut the wrong part.
        QTest::newRow("past a day") << 90000000 << 90030500 << QStringList() << "25:00:00.000"
                                    << "00:00:30.500"
                                    << "25_00_00_000-25_00_30_500-1.WAV";
    }
    void arguments()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QStringList, taken);
        QFETCH(QString, ss);
        QFETCH(QString, t);
        QFETCH(QString, name);
        QTemporaryDir dir;
        for (const QString &n : taken) {
            // An entry with the "link:" prefix becomes a symbolic link to a target that does not
            // exist; mid(5) drops the prefix.
            if (n.startsWith("link:"))
                QVERIFY(QFile::link(dir.path() + "/gone", dir.path() + "/" + n.mid(5)));
            else {
                QFile f(dir.path() + "/" + n);
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
        }
        // The same two steps as a real job: stem from the range, then the first free number in the
        // folder.
        const QString path = outputnames::freeOutputPath(
            dir.path(), mergejobs::intermediateStem(start, end), mergejobs::intermediateExtension(),
            outputnames::NameRule::dashed());
        QCOMPARE(path, dir.path() + "/" + name);
        const QStringList args = mergejobs::transcodeArguments("/music/-a.wav", start, end, path);
        // Every part gets the same 2 channels and 44100 Hz, so they can be joined. Placed after
        // -i, -ss cuts the decoded sound, and -rf64 auto lets a WAV grow past the 4 GB its plain
        // header can describe.
        QCOMPARE(args, (QStringList{"-i", "/music/-a.wav", "-ac", "2", "-ar", "44100", "-rf64",
                                    "auto", "-ss", ss, "-t", t, path}));
    }

    // Numbers end at 999. When all are taken the path comes back empty, and a caller has to handle
    // that instead of overwriting a file.
    void allNamesTaken()
    {
        QTemporaryDir dir;
        const QString stem = mergejobs::intermediateStem(0, 1000);
        for (int i = 1; i <= 999; ++i) {
            QFile f(dir.path() + "/" + stem + QString("-%1.WAV").arg(i));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(outputnames::freeOutputPath(dir.path(), stem, mergejobs::intermediateExtension(),
                                            outputnames::NameRule::dashed())
                    .isEmpty());
    }

    void progressAgainstTheRange_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("length");
        QTest::newRow("range") << 60000 << 180000 << 120000;
        // An empty or reversed range counts as 1 ms, not 0 or -1000, so progress can be divided by
        // it.
        QTest::newRow("empty range") << 5000 << 5000 << 1;
        QTest::newRow("reversed") << 5000 << 4000 << 1;
    }
    void progressAgainstTheRange()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, length);
        QCOMPARE(mergejobs::rangeLength(start, end), length);
    }

    void percent_data()
    {
        QTest::addColumn<float>("progress");
        QTest::addColumn<int>("value");
        QTest::newRow("quarter") << 0.25f << 25;
        // The value is cut, not rounded: 99.9 gives 99, so 100 shows only when the end is reached.
        QTest::newRow("almost") << 0.999f << 99;
        QTest::newRow("end") << 1.0f << 100;
        // Progress outside 0 to 1 is clamped: 120 becomes 100, and -50 in the next row becomes 0.
        QTest::newRow("past the range") << 1.2f << 100;
        QTest::newRow("negative") << -0.5f << 0;
    }
    void percent()
    {
        QFETCH(float, progress);
        QFETCH(int, value);
        QCOMPARE(mergejobs::percent(progress), value);
    }

    void indexLabel_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        // Zero and negative numbers mean no suffix.
        QTest::newRow("zero") << "song.mp3" << 0 << "song.mp3";
        QTest::newRow("negative") << "song.mp3" << -1 << "song.mp3";
        // The suffix goes before the last dot only, so earlier dots stay part of the name.
        QTest::newRow("two dots") << "a.b.mp3" << 1 << "a.b_1.mp3";
        // A suffix already in the name is kept and the new one is added after it.
        QTest::newRow("second suffix") << "song_1.mp3" << 3 << "song_1_3.mp3";
        QTest::newRow("no extension") << "song" << 2 << "song_2";
    }
    void indexLabel()
    {
        QFETCH(QString, name);
        QFETCH(int, n);
        QFETCH(QString, expected);
        MergeItem row;
        MediaProfile p;
        p.fileName = name;
        p.filePath = "/music/" + name;
        row.setProfile(p);
        row.setIndexLabel(n);
        QCOMPARE(row.profile().fileName, expected);
        // Only the shown name changes. The path must go on naming the source on disk, or the row
        // could no longer be transcoded.
        QCOMPARE(row.profile().filePath, "/music/" + name);
        QCOMPARE(row.findChild<QLabel *>("nameLabel")->text(), expected);
    }

    void labels()
    {
        MergeItem row;
        row.setRange(60000, 90500);
        // The label shows the length of the range, 90500 - 60000 = 30500 ms, not where it starts.
        QCOMPARE(row.findChild<QLabel *>("timeLabel")->text(), QString("00:00:30.500"));
        QCOMPARE(row.rangeStart(), 60000);
        QCOMPARE(row.rangeEnd(), 90500);
        // A long name is elided in the middle, keeping its end.
        MediaProfile p;
        // 200 letters plus "-end.mp3" make 208 characters, too many for the label.
        p.fileName = QString(200, 'x') + "-end.mp3";
        row.setProfile(p);
        const QString shown = row.findChild<QLabel *>("nameLabel")->text();
        QVERIFY(shown.size() < p.fileName.size());
        // 0x2026 is the ellipsis character that Qt puts in place of the cut text.
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(shown.endsWith("-end.mp3"));
        // Eliding touches the label only; the profile keeps the full name.
        QCOMPARE(row.profile().fileName, p.fileName);
    }

    void looks()
    {
        MergeItem row;
        auto *inner = row.findChild<QWidget *>("widget");
        auto *icon = row.findChild<QLabel *>("label");
        // The highlight consists of a property on the inner widget and another icon. Both must be
        // on for true, and a warning is logged when just one of them is.
        auto highlighted = [&] {
            const bool dark = inner->property("highlight").toBool();
            const bool pic = picture(icon) == resource(":/Res/merge/ico_videos.png");
            if (dark != pic)
                qWarning() << "background and icon disagree";
            return dark && pic;
        };
        QCOMPARE(picture(icon), resource(":/Res/merge/ico_video.png"));
        QVERIFY(!highlighted());
        // The events are sent by hand, so the test does not depend on where the real pointer is.
        QEvent enter(QEvent::Enter), leave(QEvent::Leave);
        QApplication::sendEvent(&row, &enter);
        QVERIFY(highlighted());
        QApplication::sendEvent(&row, &leave);
        QVERIFY(!highlighted());
        row.setSelected(true);
        QVERIFY(highlighted());
        QApplication::sendEvent(&row, &enter);
        QApplication::sendEvent(&row, &leave);
        QVERIFY(highlighted()); // a selected row keeps its highlight
        row.setSelected(false);
        QVERIFY(!highlighted());
    }

    // The colours reach the screen also inside a list that paints every child.
    void drawnColours()
    {
        QWidget list;
        // A style sheet on a parent applies to its children as well, so the row's own colours have
        // to win over this one.
        list.setStyleSheet("background-color: #2B3245;");
        // The row belongs to the list widget through its parent and is deleted with it.
        auto *row = new MergeItem(&list);
        row->setFixedSize(1114, 49);
        row->setSelected(true); // before the first show, as the page does
        list.resize(1114, 49);
        list.show();
        // Pending style and paint work is processed first; the colour is then read from a fresh
        // grab.
        auto colourAt = [&](int x, int y) {
            QApplication::processEvents();
            return QColor(list.grab().toImage().pixel(x, y)).name();
        };
        QCOMPARE(colourAt(700, 25), QString("#363f54"));
        // A second height close to the upper edge shows that the highlight is not limited to the
        // middle of the row.
        QCOMPARE(colourAt(700, 5), QString("#363f54"));
        QCOMPARE(
            QColor(row->findChild<QLabel *>("timeLabel")->palette().color(QPalette::WindowText))
                .name(),
            QString("#cfd0e5"));
        row->setSelected(false);
        // Without the selection the list's own background shows, the same #2B3245 as in the style
        // sheet above.
        QCOMPARE(colourAt(700, 25), QString("#2b3245"));
        QCOMPARE(
            QColor(row->findChild<QLabel *>("timeLabel")->palette().color(QPalette::WindowText))
                .name(),
            QString("#838eab"));
    }

    void linkMarks_data()
    {
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("last");
        QTest::addColumn<QString>("shown"); // t b u d p: top, bottom, up, down, position
        QTest::newRow("middle") << false << false << "tbudp";
        // The first row has no neighbour above, so it keeps only the bottom and down marks. Either
        // end also loses the position mark, which is why "p" occurs only in the middle.
        QTest::newRow("first") << true << false << "bd";
        QTest::newRow("last") << false << true << "tu";
        QTest::newRow("single") << true << true << "";
    }
    void linkMarks()
    {
        QFETCH(bool, first);
        QFETCH(bool, last);
        QFETCH(QString, shown);
        MergeItem row;
        // Start with marks hidden, so showLinks has to bring them back when a row is no longer the
        // first.
        row.hideTopLinks(); // a row that was first before
        row.showLinks();
        if (first)
            row.hideTopLinks();
        if (last)
            row.hideBottomLinks();
        const QList<QPair<char, const char *>> parts = {{'t', "topLabel"},
                                                        {'b', "bottonLabel"},
                                                        {'u', "upButton"},
                                                        {'d', "downButton"},
                                                        {'p', "labelPosition"}};
        // isHidden reports the widget's own flag. isVisible would be false for each child here,
        // since the row itself is not shown.
        for (const auto &part : parts)
            QVERIFY2(row.findChild<QWidget *>(part.second)->isHidden() !=
                         shown.contains(QLatin1Char(part.first)),
                     part.second);
    }

    void buttons()
    {
        MergeItem row;
        // The SIGNAL strings allow the signals to stand in one table beside their button names.
        const QList<QPair<const char *, const char *>> pairs = {{"upButton", SIGNAL(up())},
                                                                {"downButton", SIGNAL(down())},
                                                                {"editButton", SIGNAL(edit())},
                                                                {"deleteButton", SIGNAL(remove())}};
        for (const auto &pair : pairs) {
            QSignalSpy spy(&row, pair.second);
            QTest::mouseClick(row.findChild<QPushButton *>(pair.first), Qt::LeftButton);
            // Exactly one signal per click; a doubled connection would give two.
            QVERIFY2(spy.count() == 1, pair.first);
        }
    }

    // Stopping or cleaning up a row that has no job must do nothing, so callers need not check
    // first.
    void stateWithoutJob()
    {
        MergeItem row;
        QVERIFY(row.canStart());
        QVERIFY(!row.isDone());
        QVERIFY(row.intermediatePath().isEmpty());
        row.stopTranscode();
        QCOMPARE(row.state(), int(MergeItem::New));
        row.removeIntermediate(); // no path: no error
    }
};

QTEST_MAIN(TestMergeItem)
#include "tst_mergeitem.moc"
