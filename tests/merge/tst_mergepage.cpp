// The merge page with the real ffmpeg: joins in list order and without gaps,
// reordering by buttons and by drag, cancel, failures that end the merge, and
// the guide.

#include "CoverFrame.h"
#include "EndSound.h"
#include "KPListWidget.h"
#include "MediaProbe.h"
#include "MergeItem.h"
#include "MergeJobs.h"
#include "MergeWidget.h"
#include "OutputNames.h"
#include "Paths.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include "PageTestKit.h"
#include "TimeText.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <csignal>
#include <memory>

// Runs whole merges on a real page with ffmpeg and checks the result files, the list and the
// leftovers. initTestCase creates sounds of known length and redirects the end sound and opened
// file links into this object; cleanupTestCase undoes that, and init clears the records before
// each test. Tests add rows, start by button and poll the cover until its done look, keeping the
// event loop alive meanwhile. The finished file is then measured by ffmpeg and ffprobe, with
// silence and length showing which part ended up where.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// Holds the state the tests share: the folder of source sounds, the output folder inside it, and
// the sounds and links recorded. Tests that count files compare listings from before and after,
// because the output folder is not emptied between them.
class TestMergePage : public QObject
{
    Q_OBJECT

    QTemporaryDir media;
    // Lies inside the temporary folder, so results that a test leaves behind are removed with it.
    QString out;
    // File names of the end sounds asked for since the last init, in order.
    QStringList sounds;
    UrlCatcher catcher;

    // A failed probe is only logged; the profile is returned all the same, and the test using it
    // then fails on its own checks.
    MediaProfile probed(const QString &name)
    {
        MediaProfile p;
        if (!probeAudioFile(media.path() + "/" + name, p))
            qWarning() << "probe failed" << name;
        return p;
    }
    static QStringList workFiles()
    {
        // The settings file is left out because it may stay. Sorting by name makes listings from
        // before and after a merge comparable.
        QStringList files = QDir(appDataFolder()).entryList(QDir::Files, QDir::Name);
        files.removeAll("config.ini");
        return files;
    }
    // Looks the row up anew on each call, as the list may have been reordered since. The index
    // must be a valid row.
    static MergeItem *row(MergeWidget &page, int i)
    {
        auto *list = page.findChild<KPListWidget *>("mergeList");
        return qobject_cast<MergeItem *>(list->itemWidget(list->item(i)));
    }
    // Shown file names from top to bottom, which is the order the join must follow.
    static QStringList order(MergeWidget &page)
    {
        QStringList names;
        for (int i = 0; i < page.findChild<KPListWidget *>("mergeList")->count(); ++i)
            names << row(page, i)->profile().fileName;
        return names;
    }
    static int footerPage(MergeWidget &page)
    {
        return page.findChild<QStackedWidget *>("footerstackedWidget")->currentIndex();
    }
    // Silences ffmpeg's silencedetect finds, as start and end in seconds.
    static QList<QPointF> silences(const QString &file)
    {
        QProcess p;
        // The null output throws the sound away; only the filter's messages matter, and ffmpeg
        // writes those to standard error. Quiet stretches under half a second are not reported.
        p.start("/usr/bin/ffmpeg", {"-hide_banner", "-nostats", "-i", file, "-af",
                                    "silencedetect=n=-50dB:d=0.5", "-f", "null", "-"});
        p.waitForFinished(30000);
        const QString log = QString::fromUtf8(p.readAllStandardError());
        QList<QPointF> found;
        // Pairs each start with the nearest end after it, across line breaks. The start may be
        // slightly negative or in exponent form, hence the wider character set and the qMax below.
        QRegularExpression re("silence_start: ([0-9.e-]+)[\\s\\S]*?silence_end: ([0-9.]+)");
        auto it = re.globalMatch(log);
        while (it.hasNext()) {
            const auto m = it.next();
            found << QPointF(qMax(0.0, m.captured(1).toDouble()), m.captured(2).toDouble());
        }
        return found;
    }
    // Exactly one silence, from `start` to `end` (the encoder's padding aside).
    static bool onlySilence(const QList<QPointF> &found, double start, double end)
    {
        // Both ends may be off by 0.15 s.
        if (found.size() != 1 || qAbs(found[0].x() - start) > 0.15 ||
            qAbs(found[0].y() - end) > 0.15) {
            qWarning() << "silences" << found;
            return false;
        }
        return true;
    }
    // The decoded length in seconds, from ffprobe's frames: the container's own
    // figure for an MP3 counts whole frames, the encoder's delay and padding too.
    static double decodedSeconds(const QString &file)
    {
        QProcess p;
        p.start("/usr/bin/ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                     "frame=nb_samples", "-of", "csv=p=0", file});
        p.waitForFinished(60000);
        qint64 samples = 0;
        // Each line is the sample count of one frame; the empty piece after the last line break
        // converts to 0.
        for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
            samples += line.trimmed().toLongLong();
        // Takes 44100 Hz for granted, the rate the rows are transcoded to: 88200 samples make 2.0
        // s.
        return double(samples) / 44100.0;
    }
    // The level in dB of the quietest 5 ms window of the decoded result and where
    // it lies; the first and last window are left out.
    static double quietestWindow(const QString &file, double *at)
    {
        QProcess p;
        // Decodes to raw 16-bit mono on standard output, so that the bytes can be read as an array
        // of samples.
        p.start("/usr/bin/ffmpeg",
                {"-v", "error", "-i", file, "-ac", "1", "-ar", "44100", "-f", "s16le", "-"});
        p.waitForFinished(60000);
        const QByteArray pcm = p.readAllStandardOutput();
        const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
        // 220 samples at 44100 Hz last 4.99 ms.
        const int window = 220;
        // Two bytes per sample; a last window that is not full is dropped.
        const int windows = int(pcm.size() / 2 / window);
        double quietest = 0;
        for (int w = 1; w + 1 < windows; ++w) {
            double sum = 0;
            for (int i = w * window; i < (w + 1) * window; ++i)
                sum += double(s[i]) * s[i];
            // Mean square against full scale, in dB. The floor of 1e-3 keeps the logarithm away
            // from zero: a window of pure zeros gives about -120 dB.
            const double db = 10 * std::log10(qMax(sum / window, 1e-3) / (32768.0 * 32768.0));
            // The search starts at 0 dB, full scale, so any quieter window replaces it. *at is
            // written only then, so the caller has to give it a value first.
            if (db < quietest) {
                quietest = db;
                *at = w * window / 44100.0;
            }
        }
        return quietest;
    }
    // Runs one merge of the page's rows to its done look; the result path.
    QString merge(MergeWidget &page, bool start = true)
    {
        // A caller that has already pressed start passes false and just waits for the end.
        if (start)
            page.findChild<QPushButton *>("startStaticButton")->click();
        auto *cover = page.findChild<CoverFrame *>();
        if (!cover)
            return QString();
        auto *up = cover->findChild<QStackedWidget *>("upstackedWidget");
        QElapsedTimer t;
        t.start();
        // Page 1 of the cover is the done look. qWait lets the jobs' signals arrive; after 60 s
        // without that look the path comes back empty, and so does the merge of a page that has no
        // cover.
        while (up->currentIndex() != 1 && t.elapsed() < 60000)
            QTest::qWait(20);
        return up->currentIndex() == 1 ? page.joinResultPath() : QString();
    }

private slots:
    void initTestCase()
    {
        initTonariaResources();
        registerMediaProfile();
        testmedia::useSystemTools();
        QVERIFY(makePrivateFolder(appDataFolder()));
        out = media.path() + "/out";
        QVERIFY(QDir().mkpath(out));
        gUserInfo->outputFolder = out;
        // With the tip set the page does not ask for the guide, which would otherwise interfere
        // when a second row is added.
        gUserInfo->mergeTip = true;
        gUserInfo->audioTip = true;
        // The sources last 1, 2 and 3 s and just one is silent, so the place of the silence in a
        // result tells the order of the join.
        QVERIFY(testmedia::generate(media.path() + "/sil1.wav",
                                    {"-f", "lavfi", "-i", "anullsrc=r=44100:cl=mono", "-t", "1"}));
        QVERIFY(testmedia::generate(media.path() + "/t2.wav",
                                    {"-f", "lavfi", "-i", "sine=frequency=440:duration=2"}));
        QVERIFY(testmedia::generate(media.path() + "/t3.wav",
                                    {"-f", "lavfi", "-i", "sine=frequency=880:duration=3"}));
        // Long enough that ffmpeg is still at work when a test cancels or kills it.
        QVERIFY(testmedia::tone(media.path() + "/long.wav", 600));
        QVERIFY(testmedia::tone(media.path() + "/m60.wav", 60));
        // Odd lengths and rates, so a part's end falls between samples.
        QVERIFY(testmedia::tone(media.path() + "/g440.wav", 7.001, {"-ac", "2"}));
        QVERIFY(testmedia::generate(
            media.path() + "/g48.wav",
            {"-f", "lavfi", "-i", "sine=frequency=523:sample_rate=48000:duration=1.337"}));
        QVERIFY(testmedia::generate(media.path() + "/g22.wav",
                                    {"-f", "lavfi", "-i",
                                     "sine=frequency=660:sample_rate=22050:duration=2.001", "-ac",
                                     "2"}));
        QVERIFY(testmedia::generate(media.path() + "/g880.mp3",
                                    {"-f", "lavfi", "-i", "sine=frequency=880:duration=4"}));
        // Records the file instead of playing it. The handler refers to this object, so
        // cleanupTestCase has to take it away again.
        endsound::setHandler([this](const QString &file) { sounds << file; });
        // File links opened by the page go to the catcher's slot, so no file manager starts during
        // the test.
        QDesktopServices::setUrlHandler("file", &catcher, "open");
    }
    void cleanupTestCase()
    {
        endsound::setHandler(nullptr);
        QDesktopServices::unsetUrlHandler("file");
    }
    void init()
    {
        // Runs before every test function and data row, so expected sounds and links count for one
        // case alone. The output folder is restored because one failure case changes it.
        sounds.clear();
        catcher.urls.clear();
        gUserInfo->outputFolder = out;
    }

    void coverValues_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("bar");
        // Transcoding fills the first half of the bar: (2 * 100 + 50) / 4 = 62.5 percent of the
        // rows, halved to 31.25 and shown as 31.
        QTest::newRow("third of four at half") << 2 << 4 << 50 << 31;
        QTest::newRow("first starts") << 0 << 3 << 0 << 0;
        // (2 * 100 + 100) / 3 = 100 percent of the rows is 50 on the bar, where the join takes
        // over.
        QTest::newRow("last ends") << 2 << 3 << 100 << 50;
    }
    void coverValues()
    {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(int, value);
        QFETCH(int, bar);
        QCOMPARE(mergejobs::transcodeCoverValue(index, count, value), bar);
        // The join fills the second half: 50 + 0.5 * 50 = 75.
        QCOMPARE(mergejobs::joinCoverValue(0.5f), 75);
        QCOMPARE(mergejobs::joinCoverValue(1.0f), 100);
    }

    void listAndJoinLines()
    {
        // The names carry no folder, since ffmpeg looks for relative names beside the list file.
        // The lines end in CR LF.
        QCOMPARE(mergejobs::concatList({"a-1.WAV", "b-2.WAV"}),
                 QByteArray("file a-1.WAV\r\nfile b-2.WAV\r\n"));
        QCOMPARE(mergejobs::joinArguments("/d/l.txt", "/o/r.mp3"),
                 (QStringList{"-f", "concat", "-i", "/d/l.txt", "-ab", "128k", "/o/r.mp3"}));
        // The name is made from the time of day, each field padded with zeros: 9:05:07 and 42 ms
        // give 09_05_07_042.
        QCOMPARE(mergejobs::resultName(QTime(9, 5, 7, 42)), QString("合并文件-09_05_07_042"));
    }

    // Three merges on one page, with the silent row first, moved last by buttons, then dragged to
    // the top and back down. Every step starts from the order the step before it left.
    void mergesInListOrder()
    {
        MergeWidget page;
        page.resize(1261, 637);
        page.show();
        auto *start = page.findChild<QPushButton *>("startStaticButton");
        QVERIFY(!start->isEnabled());
        for (const char *n : {"sil1.wav", "t2.wav", "t3.wav"}) {
            page.asyn_add_item_impl(probed(n));
            // Start stays disabled with one row and becomes available with the second.
            QCOMPARE(start->isEnabled(), n != QLatin1String("sil1.wav"));
        }
        const QStringList before = workFiles();
        // The list lives from the join's start to its end: read it while it is there.
        QFileSystemWatcher watcher({appDataFolder()});
        QByteArray listText;
        // The folder signals every file that comes or goes. The list path is empty outside a join,
        // so other changes are passed over, and the text of the last successful read is kept.
        connect(&watcher, &QFileSystemWatcher::directoryChanged, [&] {
            const QString list = page.joinListPath();
            QFile f(list);
            if (!list.isEmpty() && f.open(QIODevice::ReadOnly))
                listText = f.readAll();
        });
        QByteArray expected;
        // The rows are whole files, so each stem runs from 0 to the row's end. All three lengths
        // differ and no name is taken, hence the number 1 for each.
        for (int i = 0; i < 3; ++i)
            expected += "file " +
                        mergejobs::intermediateStem(0, row(page, i)->rangeEnd()).toUtf8() +
                        "-1.WAV\r\n";
        const QString first = merge(page);
        QCOMPARE(listText, expected);
        watcher.removePath(appDataFolder());
        QVERIFY(!first.isEmpty());
        QVERIFY(QFileInfo(first).fileName().startsWith("合并文件-"));
        QVERIFY(first.endsWith(".mp3"));
        const auto info = testmedia::probeStreams(first);
        // 1 + 2 + 3 = 6 s; the 0.2 s leave room for what the MP3 container adds.
        QVERIFY2(qAbs(info.value("duration").toDouble() - 6.0) < 0.2,
                 qPrintable(info.value("duration")));
        QCOMPARE(info.value("sample_rate"), QString("44100"));
        QCOMPARE(info.value("channels"), QString("2"));
        // Silence from 0 to 1 s proves that the silent row was joined first.
        QVERIFY(onlySilence(silences(first), 0, 1));
        QCOMPARE(workFiles(), before); // no intermediate, list or progress file
        QCOMPARE(footerPage(page), 0);
        // Compares the whole list, so a second sound would fail here as well.
        QCOMPARE(sounds, QStringList{gUserInfo->soundBase + "/succ.wav"});
        QVERIFY(!page.isWorking());

        // ok resets the rows; the silent row goes last by its down button.
        page.findChild<CoverFrame *>()->findChild<QPushButton *>("okButton")->click();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(row(page, i)->state(), int(MergeItem::New));
        // The signals are emitted directly, so the page's own bounds check is tested whatever
        // state the buttons are in.
        emit row(page, 2)->down(); // the last: nothing
        emit row(page, 0)->up();   // the first: nothing
        QCOMPARE(order(page), (QStringList{"sil1.wav", "t2.wav", "t3.wav"}));
        // The first move puts the silent row at index 1, so the second has to start from there to
        // bring it to index 2.
        emit row(page, 0)->down();
        emit row(page, 1)->down();
        QCOMPARE(order(page), (QStringList{"t2.wav", "t3.wav", "sil1.wav"}));
        const QString second = merge(page);
        // Each result gets its own name, so the first file must still be there after the second
        // merge.
        QVERIFY(!second.isEmpty() && second != first);
        // The two tones now come first, 2 + 3 = 5 s, and the silence follows from 5 to 6.
        QVERIFY(onlySilence(silences(second), 5, 6));
        QVERIFY(QFile::exists(first));

        // open resets too and shows the result's folder.
        page.findChild<CoverFrame *>()->findChild<QPushButton *>("openButton")->click();
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(out)});
        QCOMPARE(row(page, 2)->state(), int(MergeItem::New));

        // Dragging the silent row to the top moves the same row widget.
        auto *list = page.findChild<KPListWidget *>("mergeList");
        MergeItem *silent = row(page, 2);
        // moveCurrentTo acts on the current row, so select the row before calling it.
        list->setCurrentRow(2);
        QVERIFY(list->moveCurrentTo(list->visualItemRect(list->item(0)).center()));
        // Flush pending deletions, so a row widget that was replaced instead of moved would be
        // gone by now.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(list->count(), 3);
        // Compares pointers: the drag has to carry the same widget along and not build a copy.
        QCOMPARE(row(page, 0), silent);
        QCOMPARE(order(page), (QStringList{"sil1.wav", "t2.wav", "t3.wav"}));
        // Link marks follow within the refresh period.
        QTRY_VERIFY_WITH_TIMEOUT(row(page, 0)->findChild<QWidget *>("topLabel")->isHidden() &&
                                     !row(page, 2)->findChild<QWidget *>("topLabel")->isHidden() &&
                                     row(page, 2)->findChild<QWidget *>("bottonLabel")->isHidden(),
                                 2500);
        // Below the last row means the end.
        list->setCurrentRow(0);
        // A point 2 px above the viewport's lower edge, under the three rows.
        QVERIFY(list->moveCurrentTo(QPoint(20, list->viewport()->height() - 2)));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The same widget once more, now at the other end after a second move.
        QCOMPARE(row(page, 2), silent);
        const QString third = merge(page);
        QVERIFY(onlySilence(silences(third), 5, 6));
        page.findChild<CoverFrame *>()->findChild<QPushButton *>("okButton")->click();
    }

    // The rows' ranges follow each other without a gap: the result is as long as
    // the ranges together, and a continuous tone cut into parts and merged back
    // has no quiet window at its joints.
    void gaplessJoin_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QVector<int>>("ranges"); // start and end per file, -1: its end
        QTest::newRow("a tone cut into three") << QStringList{"g440.wav"} << QVector<int>{};
        // The ranges come in pairs, two per file: g440.wav plays from 1234 to 3456 ms, which is
        // 2.222 s. g48.wav occurs twice with different ranges.
        QTest::newRow("five parts of four sources")
            << QStringList{"g48.wav", "g22.wav", "g440.wav", "g48.wav", "g880.mp3"}
            << QVector<int>{0, -1, 0, -1, 1234, 3456, 111, 999, 500, 2500};
    }
    void gaplessJoin()
    {
        QFETCH(QStringList, files);
        QFETCH(QVector<int>, ranges);
        MergeWidget page;
        page.resize(1261, 637);
        page.show();
        double expected = 0;
        if (ranges.isEmpty()) {
            // As the edit dialog's "equal parts" hands them to the page.
            const MediaProfile tone = probed(files.first());
            // Each part starts where the one before it ends, so a stretch lost or repeated at a
            // joint changes the total length.
            for (const mergejobs::Piece &piece : mergejobs::equalParts(tone.durationMs, 3)) {
                page.item_add(tone, piece.start, piece.end, piece.index);
                expected += (piece.end - piece.start) / 1000.0;
            }
        } else {
            for (int i = 0; i < files.size(); ++i) {
                const MediaProfile p = probed(files[i]);
                // -1 stands for the file's own end, taken from the probed duration.
                const int end = ranges[2 * i + 1] < 0 ? p.durationMs : ranges[2 * i + 1];
                page.item_add(p, ranges[2 * i], end, 0);
                expected += (end - ranges[2 * i]) / 1000.0;
            }
        }
        const QString result = merge(page);
        QVERIFY(!result.isEmpty());
        const double length = decodedSeconds(result);
        // 3 ms is about 132 samples over the whole result, so even small gaps adding up over
        // several joints would be noticed.
        QVERIFY2(qAbs(length - expected) < 0.003,
                 qPrintable(QString("%1 s for %2 s of ranges").arg(length).arg(expected)));
        double at = -1;
        // The sources are steady tones, so a window below -40 dB means a gap. The message gives
        // its time, which points to the joint.
        const double quietest = quietestWindow(result, &at);
        QVERIFY2(quietest > -40, qPrintable(QString("%1 dB at %2 s").arg(quietest).arg(at)));
        page.findChild<CoverFrame *>()->findChild<QPushButton *>("okButton")->click();
        QFile::remove(result);
    }

    // Each arrow swaps the file and the range with the neighbour's; at the ends it
    // does nothing. The row widgets and the selection look stay where they are.
    void arrows_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("order");
        // The order string lists which file each position holds afterwards: moving b up in abcd
        // gives bacd.
        QTest::newRow("up, second row") << 1 << "upButton"
                                        << "bacd";
        QTest::newRow("up, third row") << 2 << "upButton"
                                       << "acbd";
        QTest::newRow("up, last row") << 3 << "upButton"
                                      << "abdc";
        // At the ends the order stays abcd, as there is no neighbour to swap with.
        QTest::newRow("up, first row") << 0 << "upButton"
                                       << "abcd";
        QTest::newRow("down, first row") << 0 << "downButton"
                                         << "bacd";
        QTest::newRow("down, third row") << 2 << "downButton"
                                         << "abdc";
        QTest::newRow("down, last row") << 3 << "downButton"
                                        << "abcd";
    }
    void arrows()
    {
        QFETCH(int, index);
        QFETCH(QString, button);
        QFETCH(QString, order);
        MergeWidget page;
        page.resize(1261, 637);
        page.show();
        // Row k holds k.wav with the range 100 k .. 1000 (k + 1) ms.
        const auto rangeOf = [](int k) { return qMakePair(100 * k, 1000 * (k + 1)); };
        for (int k = 0; k < 4; ++k) {
            MediaProfile p;
            p.fileName = QString(QChar('a' + k)) + ".wav";
            p.filePath = media.path() + "/" + p.fileName;
            p.durationMs = 10000;
            // The files do not exist; swapping rows needs just the profile and the range.
            page.item_add(p, rangeOf(k).first, rangeOf(k).second, 0);
        }
        auto *list = page.findChild<KPListWidget *>("mergeList");
        list->setCurrentRow(index);
        QList<MergeItem *> widgets;
        for (int i = 0; i < 4; ++i)
            widgets << row(page, i);
        // click() also works on a button that is hidden, so the arrows of the end rows are covered
        // too.
        row(page, index)->findChild<QPushButton *>(button)->click();
        for (int i = 0; i < 4; ++i) {
            // Turns the letter back into the number of the row it came from: in bacd position 0
            // holds b, so k is 1.
            const int k = order[i].toLatin1() - 'a';
            MergeItem *r = row(page, i);
            // The widgets must stay in place; file and range are what changes over.
            QCOMPARE(r, widgets[i]);
            QCOMPARE(r->profile().fileName, QString(order[i]) + ".wav");
            QCOMPARE(r->profile().filePath, media.path() + "/" + order[i] + ".wav");
            QCOMPARE(qMakePair(r->rangeStart(), r->rangeEnd()), rangeOf(k));
            QCOMPARE(r->findChild<QLabel *>("timeLabel")->text(),
                     timetext::text(rangeOf(k).second - rangeOf(k).first));
            // The selection belongs to the position, so it stays at the pressed row even though
            // that row now shows another file.
            QCOMPARE(r->isSelected(), i == index);
        }
    }

    void cancelDuringTranscodes()
    {
        // Stands for the result of an earlier merge, which a cancel must leave alone.
        QFile earlier(out + "/earlier.mp3");
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.close();
        MergeWidget page;
        page.resize(1261, 637);
        page.show();
        // The 600 s source keeps the transcode busy, so both answers below come while it runs.
        page.asyn_add_item_impl(probed("long.wav"));
        page.asyn_add_item_impl(probed("t2.wav"));
        const QStringList before = workFiles();
        page.findChild<QPushButton *>("startStaticButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!testmedia::childProcesses("ffmpeg").isEmpty(), 10000);
        QVERIFY(page.isWorking());
        auto *cover = page.findChild<CoverFrame *>();
        // Declined: it goes on.
        {
            // The answer has to be set up before the click, because the click opens a modal box
            // that waits for it. The block ends this timer before the next one with the opposite
            // answer starts.
            std::unique_ptr<QTimer> answer(pagekit::answerModals(
                [](QWidget *m) { QMetaObject::invokeMethod(m, "reject", Qt::QueuedConnection); }));
            cover->findChild<QPushButton *>("cancelButton")->click();
        }
        QVERIFY(page.isWorking());
        // Declining must leave the process itself running, not just the page's state.
        QVERIFY(!testmedia::childProcesses("ffmpeg").isEmpty());
        {
            std::unique_ptr<QTimer> answer(pagekit::answerModals(
                [](QWidget *m) { QMetaObject::invokeMethod(m, "accept", Qt::QueuedConnection); }));
            cover->findChild<QPushButton *>("cancelButton")->click();
        }
        // Checked without waiting: the page must be idle as soon as the confirmed click returns.
        QVERIFY(!page.isWorking());
        QVERIFY(!cover->isVisible());
        // The process needs a moment to disappear, so this check polls.
        QTRY_VERIFY_WITH_TIMEOUT(testmedia::childProcesses("ffmpeg").isEmpty(), 5000);
        QCOMPARE(workFiles(), before);
        QVERIFY(QFile::exists(earlier.fileName()));
        QCOMPARE(row(page, 0)->state(), int(MergeItem::New));
        earlier.remove();
    }

    // Rows that arrive while the rows transcode are joined too.
    void rowsAddedDuringTheTranscodes()
    {
        MergeWidget page;
        page.resize(1261, 637);
        page.show();
        page.asyn_add_item_impl(probed("m60.wav"));
        page.asyn_add_item_impl(probed("t2.wav"));
        page.findChild<QPushButton *>("startStaticButton")->click();
        // The first row must be running as soon as the click returns; its 60 s of sound leave time
        // for the third row to arrive.
        QVERIFY(row(page, 0)->state() == MergeItem::Running);
        page.asyn_add_item_impl(probed("t3.wav"));
        const QString result = merge(page, false);
        QVERIFY(!result.isEmpty());
        const double length = testmedia::probeStreams(result).value("duration").toDouble();
        // 60 + 2 + 3 = 65 s, so the late row is in the result.
        QVERIFY2(qAbs(length - 65.0) < 0.3, qPrintable(QString::number(length)));
        page.findChild<CoverFrame *>()->findChild<QPushButton *>("okButton")->click();
    }

    // Stopped while the join runs: the list and the partial result go too, an
    // earlier result stays.
    void stoppedDuringTheJoin_data()
    {
        QTest::addColumn<bool>("viaCover");
        QTest::newRow("cancel confirmed") << true;
        QTest::newRow("window closing") << false;
    }
    void stoppedDuringTheJoin()
    {
        QFETCH(bool, viaCover);
        MergeWidget page;
        page.resize(1261, 637);
        page.show();
        // Two rows of 60 s make the join long enough to be caught while it runs.
        page.asyn_add_item_impl(probed("m60.wav"));
        page.asyn_add_item_impl(probed("m60.wav"));
        // A complete merge first, so there is a real earlier result that the stop must not remove.
        const QString earlier = merge(page);
        QVERIFY(!earlier.isEmpty());
        page.findChild<CoverFrame *>()->findChild<QPushButton *>("okButton")->click();
        const QStringList before = workFiles();
        const QStringList outBefore = QDir(out).entryList(QDir::Files);

        QFileSystemWatcher watcher({appDataFolder()});
        QString list, result;
        std::unique_ptr<QTimer> answer;
        // Waits for the moment when the list is on disk and the page is still working. Once "list"
        // is filled the handler does nothing more, because the stop itself changes the folder and
        // would call it again.
        connect(&watcher, &QFileSystemWatcher::directoryChanged, [&] {
            if (!list.isEmpty() || page.joinListPath().isEmpty() ||
                !QFile::exists(page.joinListPath()) || !page.isWorking())
                return;
            // Note both paths before stopping, so the files can be looked for afterwards.
            list = page.joinListPath();
            result = page.joinResultPath();
            if (!viaCover) {
                page.abortAll();
                return;
            }
            // The timer is kept outside the handler and answers the box that the next click opens.
            answer.reset(pagekit::answerModals(
                [](QWidget *m) { QMetaObject::invokeMethod(m, "accept", Qt::QueuedConnection); }));
            page.findChild<CoverFrame *>()->findChild<QPushButton *>("cancelButton")->click();
        });
        page.findChild<QPushButton *>("startStaticButton")->click();
        auto *cover = page.findChild<CoverFrame *>();
        // The window's abort leaves the footer to the closing window.
        QTRY_VERIFY_WITH_TIMEOUT(!cover->isVisible(), 60000);
        // A confirmed cancel ends the page's work. abortAll leaves the page marked as working.
        QCOMPARE(page.isWorking(), !viaCover);
        // Without this check the test could pass on a merge that had simply finished.
        QVERIFY2(!list.isEmpty(), "the join was not caught running");
        QVERIFY(!QFile::exists(list));
        QVERIFY(!QFile::exists(result));
        QVERIFY(QFile::exists(earlier));
        QTRY_VERIFY_WITH_TIMEOUT(testmedia::childProcesses("ffmpeg").isEmpty(), 5000);
        QCOMPARE(workFiles(), before);
        // Comparing the whole folder also finds a partial result under a name not noted above.
        QCOMPARE(QDir(out).entryList(QDir::Files), outBefore);
        QFile::remove(earlier);
    }

    // Each failure ends the merge: fail sound, banner, no work file, nothing spinning.
    void failures_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("banner");
        // A failed row puts its file name before the message; failures of the output or the list
        // give the message alone.
        QTest::newRow("source vanished") << "vanish"
                                         << "gone.wav合并失败";
        QTest::newRow("read-only output") << "output"
                                          << "合并失败";
        QTest::newRow("unwritable list") << "list"
                                         << "合并失败";
        QTest::newRow("ffmpeg killed") << "kill"
                                       << "long.wav合并失败";
    }
    void failures()
    {
        QFETCH(QString, how);
        QFETCH(QString, banner);
        // A folder that takes no file, also for root, who writes into read-only folders.
        const QString locked = "/proc/no-such-folder";
        QFile::remove(media.path() + "/gone.wav");
        // A copy that can be deleted after it was probed, without losing the source other tests
        // need.
        QVERIFY(QFile::copy(media.path() + "/t2.wav", media.path() + "/gone.wav"));
        MergeWidget page;
        page.resize(1261, 637);
        page.show();
        page.asyn_add_item_impl(probed("t3.wav"));
        page.asyn_add_item_impl(probed(how == "kill" ? "long.wav" : "gone.wav"));
        // The last branch serves both "list" and "kill". In "kill" the merge already ends at the
        // second row's transcode, as its banner with the file name shows.
        if (how == "vanish")
            QFile::remove(media.path() + "/gone.wav");
        else if (how == "output")
            gUserInfo->outputFolder = locked;
        else
            page.setListFolder(locked);
        QSignalSpy notices(&page, &MergeWidget::show_notexist);
        // Taken before the start, so whatever the failed merge leaves behind shows up as a
        // difference.
        const QStringList before = workFiles();
        const QStringList outBefore = QDir(out).entryList(QDir::Files);
        page.findChild<QPushButton *>("startStaticButton")->click();
        if (how == "kill") {
            // The second row's transcode, killed from outside.
            QTRY_VERIFY_WITH_TIMEOUT(row(page, 1)->state() == int(MergeItem::Running) &&
                                         testmedia::childProcesses("ffmpeg").size() == 1,
                                     60000);
            ::kill(testmedia::childProcesses("ffmpeg").first(), SIGKILL);
        }
        // The notice marks the end of the failed merge, so the checks below wait for it.
        QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, 60000);
        const QString text = notices.first().first().toString();
        // Drops a folder in front of the file name. Without a slash lastIndexOf gives -1, so
        // mid(0) keeps the whole text.
        QCOMPARE(text.mid(text.lastIndexOf('/') + 1), banner);
        QCOMPARE(sounds, QStringList{gUserInfo->soundBase + "/fail.wav"});
        QVERIFY(!page.isWorking());
        QVERIFY(!page.findChild<CoverFrame *>()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(testmedia::childProcesses("ffmpeg").isEmpty(), 5000);
        QCOMPARE(workFiles(), before);
        QCOMPARE(QDir(out).entryList(QDir::Files), outBefore);
        // Every row must be back at New, including one that was already transcoded, so the merge
        // can be started again.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(row(page, i)->state(), int(MergeItem::New));
        QFile::remove(media.path() + "/gone.wav");
    }

    void removalAndClear()
    {
        MergeWidget page;
        page.resize(1261, 637);
        page.show();
        auto *stack = page.findChild<QStackedWidget *>("stackedWidget");
        auto *start = page.findChild<QPushButton *>("startStaticButton");
        // Page 0 of the stack is shown while there are no rows, page 1 as soon as there is one.
        QCOMPARE(stack->currentIndex(), 0);
        page.asyn_add_item_impl(probed("t2.wav"));
        page.asyn_add_item_impl(probed("t3.wav"));
        QCOMPARE(stack->currentIndex(), 1);
        QVERIFY(start->isEnabled());
        row(page, 0)->findChild<QPushButton *>("deleteButton")->click();
        // A removed row may wait for its deferred deletion, so deliver that before counting.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // One row is not enough to merge, so start is disabled again.
        QVERIFY(!start->isEnabled());
        QCOMPARE(order(page), QStringList{"t3.wav"});
        page.asyn_add_item_impl(probed("t2.wav"));
        {
            // Declining the question must keep both rows.
            std::unique_ptr<QTimer> answer(pagekit::answerModals(
                [](QWidget *m) { QMetaObject::invokeMethod(m, "reject", Qt::QueuedConnection); }));
            page.findChild<QPushButton *>("clearButton")->click();
        }
        QCOMPARE(order(page).size(), 2);
        QVERIFY(start->isEnabled());
        {
            std::unique_ptr<QTimer> answer(pagekit::answerModals(
                [](QWidget *m) { QMetaObject::invokeMethod(m, "accept", Qt::QueuedConnection); }));
            page.findChild<QPushButton *>("clearButton")->click();
        }
        // Accepting empties the list and brings the page back to its first state, with start
        // disabled.
        QCOMPARE(order(page).size(), 0);
        QCOMPARE(stack->currentIndex(), 0);
        QVERIFY(!start->isEnabled());
    }

    void guide_data()
    {
        QTest::addColumn<bool>("tipSet");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("guides");
        // Only the case with the tip unset, two rows and a successful add asks for the guide; the
        // other three each change one of these conditions.
        QTest::newRow("second row") << false << 2 << true << 1;
        QTest::newRow("tip set") << true << 2 << true << 0;
        QTest::newRow("one row") << false << 1 << true << 0;
        // A finished add that reports failure shows a notice and no guide, even though two rows
        // are there.
        QTest::newRow("empty add") << false << 2 << false << 0;
    }
    void guide()
    {
        QFETCH(bool, tipSet);
        QFETCH(int, rows);
        QFETCH(bool, ok);
        QFETCH(int, guides);
        gUserInfo->mergeTip = tipSet;
        // The page is not shown: the test only counts its signals.
        MergeWidget page;
        QSignalSpy guide(&page, &MergeWidget::merge_guide_show);
        QSignalSpy notices(&page, &MergeWidget::show_notexist);
        for (int i = 0; i < rows; ++i)
            page.asyn_add_item_impl(probed("t2.wav"));
        page.asyn_add_finished_impl(ok);
        QCOMPARE(guide.count(), guides);
        QCOMPARE(notices.count(), ok ? 0 : 1);
        if (!ok)
            QCOMPARE(notices.first().first().toString(), QString("当前格式不支持。 "));
        // The other tests rely on the tip being set, as initTestCase left it.
        gUserInfo->mergeTip = true;
    }
};

QTEST_MAIN(TestMergePage)
#include "tst_mergepage.moc"
