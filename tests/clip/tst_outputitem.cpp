// Fragment rows of the cut and extraction pages: their arguments and names, real
// ffmpeg runs, their looks, copies and reveals.

#include "../convert/ConvertTestKit.h"
#include "ChildProcess.h"
#include "FragmentJob.h"
#include "MacHelper.h"
#include "OutputItem.h"
#include "OutputNames.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Runs single OutputItem rows, and the naming and argument code beneath them, against the real
// ffmpeg. makeRow() builds a row for a range in milliseconds, startJob() starts it, and a spy on
// succ tells when and how it ended. Two sources are made once: a short one whose halves can be
// told apart by loudness, and a long one that keeps ffmpeg busy. init() gives each test, and each
// data row, a new output folder, so counters start at 1; cleanup() checks after each that no
// process or progress file is left.
class TestOutputItem : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString source;     // 5 s of silence, then 5 s of tone
    QString longSource; // for runs that are still going
    QString outFolder;
    // Raised before each test and data row, which gives out1, out2 and so on. failures() also uses
    // it to give its copies of the source different names.
    int folderCount = 0;

    // Finds a widget by type and object name at any depth. A missing name ends the whole test
    // program through qFatal, so callers can use the result without a null check.
    template <class T> static T *child(QWidget &w, const char *name)
    {
        T *c = w.findChild<T *>(QString::fromLatin1(name));
        if (!c)
            qFatal("no %s", name);
        return c;
    }
    static QString text(OutputItem &row, const char *label)
    {
        return child<QLabel>(row, label)->text();
    }
    // Creates an empty file, or empties one that exists. The folder must be there already, or the
    // program ends.
    static void touch(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
    }
    // Hidden ones too: a run's temporary counts.
    QStringList outputs() const
    {
        // The System flag is what makes QDir list links that point nowhere as well. A folder that
        // does not exist gives an empty list.
        return QDir(outFolder).entryList(QDir::Files | QDir::System | QDir::Hidden);
    }

    // Mode 0 is cutting and 1 is extracting. The profile is read from the file at this point, so
    // the source must exist here even if the test removes it before the run.
    std::unique_ptr<OutputItem> makeRow(const QString &path, const QString &name, int startMs,
                                        int endMs, int mode = 0)
    {
        auto row = std::make_unique<OutputItem>();
        row->setMode(mode);
        row->setSegment(convertkit::profileOf(path), name, startMs, endMs);
        return row;
    }

    // Waits for the end of a run; false when none came.
    static bool ended(QSignalSpy &spy) { return !spy.isEmpty() || spy.wait(60000); }

    // Takes the peak from ffmpeg's log on standard error: "max_volume: -18.1 dB" gives -18.1. If
    // no such line is found the result is 1000, which no check for silence can pass.
    static double maxVolume(const QString &path)
    {
        QProcess p;
        p.start("/usr/bin/ffmpeg",
                {"-hide_banner", "-i", path, "-af", "volumedetect", "-f", "null", "-"});
        p.waitForFinished(30000);
        const QRegularExpression re("max_volume: (-?[0-9.]+) dB");
        const auto m = re.match(QString::fromUtf8(p.readAllStandardError()));
        return m.hasMatch() ? m.captured(1).toDouble() : 1000;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(makePrivateFolder(appDataFolder()));
        initTonariaResources();
        testmedia::useSystemTools();
        source = dir.filePath("song.wav");
        // The concat filter joins two mono inputs at 44100 Hz into 10 seconds with the border at
        // 5000 ms. A cut from the wrong place therefore shows in its loudness.
        QVERIFY(testmedia::generate(source, {"-f", "lavfi", "-i", "anullsrc=r=44100:cl=mono:d=5",
                                             "-f", "lavfi", "-i",
                                             "sine=frequency=440:sample_rate=44100:duration=5",
                                             "-filter_complex", "[0:a][1:a]concat=n=2:v=0:a=1"}));
        longSource = dir.filePath("long.flac");
        // Ten minutes of sound give the tests time to look at a run, copy its row or destroy it
        // before ffmpeg is done.
        QVERIFY(testmedia::tone(longSource, 600.0));
    }

    void init()
    {
        outFolder = dir.filePath(QString("out%1").arg(++folderCount));
        gUserInfo->setOutputFolder(outFolder);
        // Repeated for each test because failures() sets the ffmpeg path to a file that does not
        // exist.
        testmedia::useSystemTools();
    }

    // Every path ends with no ffmpeg running, no progress file and no reservation left.
    void cleanup()
    {
        // A stopped child may need a moment to go away after its row is destroyed, so its absence
        // is awaited and not demanded at once. Progress files are looked at only afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(testmedia::childProcesses("ffmpeg").isEmpty(), 10000);
        QCOMPARE(convertkit::progressFiles(), QStringList());
    }

    void arguments_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("startMs");
        QTest::addColumn<int>("endMs");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("expected");
        // The value after -t is a length, not an end: 4000 - 1500 = 2500 ms, written as
        // 00:00:02.500.
        QTest::newRow("range")
            << "/Music/song.mp3" << 1500 << 4000 << "/Out/song_1_1.MP3"
            << QStringList{"-i",           "/Music/song.mp3",  "-ss", "00:00:01.500", "-t",
                           "00:00:02.500", "/Out/song_1_1.MP3"};
        QTest::newRow("zero length")
            << "/a.mp3" << 7000 << 7000 << "/o/a_1.MP3"
            << QStringList{"-i", "/a.mp3",       "-ss",       "00:00:07.000",
                           "-t", "00:00:00.000", "/o/a_1.MP3"};
        // With an empty output the argument is left out altogether, not passed as an empty string.
        // 61001 ms is one minute, one second and one millisecond.
        QTest::newRow("no free name")
            << "/a.mp3" << 0 << 61001 << ""
            << QStringList{"-i", "/a.mp3", "-ss", "00:00:00.000", "-t", "00:01:01.001"};
        // 90000000 ms is 25 hours. The hours must count on past 24, which a time of day such as
        // QTime cannot do.
        QTest::newRow("past a day")
            << "/a.mp3" << 90000000 << 90061001 << "/o/a_1.MP3"
            << QStringList{"-i", "/a.mp3",       "-ss",       "25:00:00.000",
                           "-t", "00:01:01.001", "/o/a_1.MP3"};
        // A relative name with a leading dash looks like an option on a command line. The expected
        // input is the absolute path, which begins with a slash.
        QTest::newRow("a dash name stays a file")
            << "-x.mp3" << 0 << 1000 << "/o/x_1.MP3"
            << QStringList{"-i",        QDir::current().absoluteFilePath("-x.mp3"),
                           "-ss",       "00:00:00.000",
                           "-t",        "00:00:01.000",
                           "/o/x_1.MP3"};
    }
    void arguments()
    {
        QFETCH(QString, input);
        QFETCH(int, startMs);
        QFETCH(int, endMs);
        QFETCH(QString, output);
        QFETCH(QStringList, expected);
        QCOMPARE(fragment::arguments(input, startMs, endMs, output), expected);
    }

    void naming_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("present"); // "@x" is a dangling link, "#x" reserved
        QTest::addColumn<QString>("chosen");
        // A number already in the name is not raised; another counter is added after it, so song_1
        // becomes song_1_1.
        QTest::newRow("counter on a counted name")
            << "song_1.MP3" << QStringList{} << "song_1_1.MP3";
        QTest::newRow("first two taken")
            << "song_1.MP3" << QStringList{"song_1_1.MP3", "song_1_2.MP3"} << "song_1_3.MP3";
        // The counter is added even when the folder is empty, and a name without an extension gets
        // .MP3.
        QTest::newRow("bare name is never used") << "clip" << QStringList{} << "clip_1.MP3";
        // Only the last dot separates the extension, so the stem here is a.b and the counter goes
        // behind it.
        QTest::newRow("last dot") << "a.b.MP3" << QStringList{} << "a.b_1.MP3";
        // The folder part is cut off the name, so the result stays inside the output folder.
        QTest::newRow("folder dropped") << "../x" << QStringList{} << "x_1.MP3";
        // QFile::exists() says false for a link whose target is missing, yet the name is in use.
        // It has to be skipped like that of a normal file.
        QTest::newRow("dangling link") << "s.MP3" << QStringList{"@s_1.MP3"} << "s_2.MP3";
        // No file exists under this name; another job has merely claimed it. That is enough to
        // move on to the next number.
        QTest::newRow("reserved") << "s.MP3" << QStringList{"#s_1.MP3"} << "s_2.MP3";
    }
    void naming()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, present);
        QFETCH(QString, chosen);
        QDir().mkpath(outFolder);
        QStringList reserved;
        for (const QString &p : present) {
            // A leading mark is dropped to get the file name: "@s_1.MP3" stands for s_1.MP3, while
            // a name that begins with a letter or digit is kept whole.
            const QString path = outFolder + "/" + p.mid(p[0].isLetterOrNumber() ? 0 : 1);
            if (p.startsWith('@'))
                QVERIFY(QFile::link(outFolder + "/nowhere", path));
            else if (p.startsWith('#')) {
                reserved << path;
                outputnames::reserveOutputPath(path);
            } else
                touch(path);
        }
        // The source path is only a placeholder here. Nothing is run; the claim below uses just
        // the folder, stem, extension and rule of the request.
        const JobRun::Request request = fragment::request("/a.mp3", 0, 1000, outFolder, name, 1000);
        jobrun::OutputClaim claim;
        QVERIFY(claim.claim(request.folder, request.stem, request.extension, request.rule));
        QCOMPARE(claim.path(), QDir(outFolder).absoluteFilePath(chosen));
        // The claim reserves the chosen path, which keeps a second job off it until the claim is
        // discarded.
        QVERIFY(outputnames::isOutputPathReserved(claim.path()));
        claim.discard();
        // Reservations are not tied to this test's folder or objects, so the ones made by hand are
        // given back by hand.
        for (const QString &r : reserved)
            outputnames::releaseOutputPath(r);
    }

    void allNamesTaken()
    {
        QDir().mkpath(outFolder);
        // Takes each number the counter can reach, from 1 to 999.
        for (int i = 1; i <= 999; ++i)
            touch(QString("%1/x_%2.MP3").arg(outFolder).arg(i));
        const JobRun::Request request =
            fragment::request("/a.mp3", 0, 1000, outFolder, "x.MP3", 1000);
        jobrun::OutputClaim claim;
        // With 999 in use the claim has to fail; it may neither go on to 1000 nor overwrite a
        // file.
        QVERIFY(!claim.claim(request.folder, request.stem, request.extension, request.rule));
    }

    // A range of no length is refused before ffmpeg runs; no file is written.
    void emptyRangeRefused()
    {
        auto row = makeRow(source, "e.MP3", 3000, 3000);
        QSignalSpy end(row.get(), &OutputItem::succ);
        row->startJob();
        // Checked straight after startJob(), before any event is handled: a child started for this
        // range would already be in the list.
        QVERIFY(testmedia::childProcesses("ffmpeg").isEmpty());
        QVERIFY(ended(end));
        QCOMPARE(end.at(0).at(0).toBool(), false);
        QCOMPARE(row->state(), 3);
        QCOMPARE(outputs(), QStringList());
    }

    // Halves of the fixture: the silent half and the tone half end up where they belong.
    void realCuts()
    {
        // Both rows ask for the same name in the same folder and run at the same time, so the
        // counter has to keep their files apart.
        auto first = makeRow(source, "song_1.MP3", 0, 5000);
        auto second = makeRow(source, "song_1.MP3", 5000, 10000);
        QSignalSpy firstEnd(first.get(), &OutputItem::succ);
        QSignalSpy secondEnd(second.get(), &OutputItem::succ);
        QSignalSpy started(first.get(), &OutputItem::isRunning);
        first->startJob();
        // The signal and the new state are there as soon as startJob() returns, without a turn of
        // the event loop.
        QCOMPARE(started.count(), 1);
        QCOMPARE(first->state(), 1);
        QVERIFY(first->isJobRunning());
        // Both buttons are locked during the run, so it can be neither started twice nor removed
        // under way.
        QVERIFY(!child<QPushButton>(*first, "actionButton")->isEnabled());
        QVERIFY(!child<QPushButton>(*first, "deleteButton")->isEnabled());
        // The first run has not ended yet, so its name is held by the claim alone. The second row
        // must still move on to song_1_2.
        second->startJob();
        QVERIFY(ended(firstEnd));
        QVERIFY(ended(secondEnd));
        QTest::qWait(700); // a late poll must not end the row twice
        QCOMPARE(firstEnd.count(), 1);
        QCOMPARE(secondEnd.count(), 1);
        QCOMPARE(firstEnd.at(0).at(0).toBool(), true);
        QCOMPARE(secondEnd.at(0).at(0).toBool(), true);
        QVERIFY(first->isDone() && second->isDone());

        QCOMPARE(first->outputName(), QString("song_1_1.MP3"));
        QCOMPARE(second->outputName(), QString("song_1_2.MP3"));
        QCOMPARE(text(*first, "outputLabel"), QString("song_1_1.MP3"));
        QCOMPARE(first->writtenPath(), outFolder + "/song_1_1.MP3");
        for (const auto *row : {first.get(), second.get()}) {
            const double d =
                testmedia::probeStreams(row->writtenPath()).value("duration").toDouble();
            QVERIFY2(qAbs(d - 5.0) <= 0.15, qPrintable(QString::number(d)));
        }
        // The first half is silence and the second a sine that peaks at about -18 dB. Limits of
        // -60 and -20 show that each range came from its own half.
        QVERIFY(maxVolume(first->writtenPath()) < -60);
        QVERIFY(maxVolume(second->writtenPath()) > -20);
        // Once the file is finished it holds the name itself, so the reservation is given back.
        QVERIFY(!outputnames::isOutputPathReserved(first->writtenPath()));
    }

    // Each failure ends the row failed once and leaves no file behind.
    void failures_data()
    {
        // The first column selects the trouble that failures() prepares; the mode only changes the
        // wording, since cutting and extracting have their own text for a failure.
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("shown");
        QTest::newRow("source deleted") << "source" << 0 << "剪切失败";
        QTest::newRow("source deleted, extract") << "source" << 1 << "提取失败";
        QTest::newRow("all names taken") << "names" << 0 << "剪切失败";
        QTest::newRow("no ffmpeg") << "ffmpeg" << 1 << "提取失败";
    }
    void failures()
    {
        QFETCH(QString, cause);
        QFETCH(int, mode);
        QFETCH(QString, shown);
        // QFile::copy() does not overwrite, so each data row needs its own name for the copy.
        const QString copy = dir.filePath(QString("copy%1.wav").arg(folderCount));
        QVERIFY(QFile::copy(source, copy));
        // The row is made while the copy still exists, and the trouble comes after it. The failure
        // therefore belongs to the run and not to reading the profile.
        auto row = makeRow(copy, "c.MP3", 0, 2000, mode);
        QDir().mkpath(outFolder);
        if (cause == "source")
            QVERIFY(QFile::remove(copy));
        if (cause == "names")
            for (int i = 1; i <= 999; ++i)
                touch(QString("%1/c_%2.MP3").arg(outFolder).arg(i));
        if (cause == "ffmpeg")
            gUserInfo->ffmpegPath = dir.filePath("no-such-ffmpeg");
        // The folder is not empty in each case: the one with all names taken starts with 999
        // files. The contents are therefore compared with this list and not with nothing.
        const QStringList before = outputs();
        QSignalSpy end(row.get(), &OutputItem::succ);
        row->startJob();
        QVERIFY(ended(end));
        // Leaves time for a late report, which would show as a second signal in the count below.
        QTest::qWait(700);
        QCOMPARE(end.count(), 1);
        QCOMPARE(end.at(0).at(0).toBool(), false);
        QCOMPARE(row->state(), 3);
        QCOMPARE(text(*row, "stateLabel"), shown);
        QCOMPARE(outputs(), before);
        // A failed row can be started again, so its button has to be usable once more.
        QVERIFY(child<QPushButton>(*row, "actionButton")->isEnabled());
    }

    // A failed run took its file with it, so the rerun names from the renamed row.
    void failedRowStartsAgain()
    {
        const QString copy = dir.filePath("again.wav");
        QVERIFY(QFile::copy(source, copy));
        auto row = makeRow(copy, "song_1.MP3", 0, 1000);
        // Moving the source away makes the first run fail, and moving it back later lets the
        // second succeed with the same row.
        QVERIFY(QFile::rename(copy, copy + ".away"));
        QSignalSpy end(row.get(), &OutputItem::succ);
        QSignalSpy clicked(row.get(), &OutputItem::start_clicked);
        row->startJob();
        QVERIFY(ended(end));
        QCOMPARE(row->outputName(), QString("song_1_1.MP3"));
        QVERIFY(!row->startedByOwnButton());
        QVERIFY(QFile::rename(copy + ".away", copy));
        // ended() returns at once when the spy already holds a signal. Without this the end of the
        // first run would pass for that of the second.
        end.clear();
        QTest::mouseClick(child<QPushButton>(*row, "actionButton"), Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(row->startedByOwnButton());
        QVERIFY(ended(end));
        QCOMPARE(end.at(0).at(0).toBool(), true);
        // Each run adds a counter to the name the row shows: song_1 became song_1_1 in the failed
        // run and song_1_1_1 in this one.
        QCOMPARE(row->outputName(), QString("song_1_1_1.MP3"));
        QCOMPARE(outputs(), QStringList{"song_1_1_1.MP3"});
    }

    void destroyedWhileRunning()
    {
        auto row = makeRow(longSource, "long.MP3", 0, 600000);
        row->startJob();
        const QString path = outFolder + "/long_1.MP3";
        // Waiting for the first bytes makes sure that the row is destroyed in the middle of
        // writing, when there is a partial file to remove.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(row->writingPath()).size() > 0, 20000);
        // ffmpeg writes a temporary: nothing stands under the result's name yet.
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!testmedia::childProcesses("ffmpeg").isEmpty());
        row.reset();
        // The name is free again as soon as the row is gone, although ffmpeg itself may still need
        // time to stop.
        QVERIFY(!outputnames::isOutputPathReserved(path));
        QTRY_VERIFY_WITH_TIMEOUT(testmedia::childProcesses("ffmpeg").isEmpty(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(outputs(), QStringList(), 5000);
        // Waits past the grace period for stopping a child. A process that went on writing until
        // then could otherwise bring a file back after the check above.
        QTest::qWait(ChildProcess::kStopGraceMs + 300);
        QCOMPARE(outputs(), QStringList());
    }

    void revealsWhatItWrote()
    {
        QStringList revealed;
        // The handler writes to a local list by reference, so it must be taken out again before
        // this function ends.
        setRevealHandler([&](const QString &p) { revealed << p; });
        auto row = makeRow(source, "r.MP3", 0, 500);
        QSignalSpy end(row.get(), &OutputItem::succ);
        row->startJob();
        QVERIFY(ended(end));
        const QString written = outFolder + "/r_1.MP3";
        // The output folder is changed between the run and the click. The row has to reveal the
        // path it wrote, not one built from the present setting.
        gUserInfo->setOutputFolder(dir.filePath("elsewhere"));
        QSignalSpy clicked(row.get(), &OutputItem::start_clicked);
        QTest::mouseClick(child<QPushButton>(*row, "actionButton"), Qt::LeftButton);
        setRevealHandler({});
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(revealed, QStringList{QDir::toNativeSeparators(written)});
        // The button of a finished row still reports the click, but it must not start a second
        // run, so the state stays at 2.
        QCOMPARE(row->state(), 2);
        // A copy (undo) still reveals the same file.
        OutputItem copy;
        row->copyTo(&copy);
        QCOMPARE(copy.state(), 2);
        QCOMPARE(copy.writtenPath(), written);
    }

    void looks_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("buttons");
        const char *idle = ":/Res/clip/13.png", *ok = ":/Res/clip/ico_successful.png",
                   *bad = ":/Res/clip/ico_fai.png";
        // States 0 to 3 are idle, running, done and failed. The last column is the start of the
        // button's image paths; both modes share the same images once done.
        QTest::newRow("cut idle") << 0 << 0 << "未剪切" << idle << ":/Res/clip/btn_qie_";
        QTest::newRow("cut running") << 0 << 1 << "剪切中" << idle << ":/Res/clip/btn_qie01_";
        QTest::newRow("cut done") << 0 << 2 << "已剪切" << ok << ":/Res/clip/btn_qie02_";
        QTest::newRow("cut failed") << 0 << 3 << "剪切失败" << bad << ":/Res/clip/btn_qie03_";
        QTest::newRow("extract idle") << 1 << 0 << "未提取" << idle << ":/Res/extract/btn_tiqu_";
        QTest::newRow("extract running")
            << 1 << 1 << "提取中" << idle << ":/Res/extract/btn_zhong_";
        QTest::newRow("extract done") << 1 << 2 << "已提取" << ok << ":/Res/clip/btn_qie02_";
        QTest::newRow("extract failed") << 1 << 3 << "提取失败" << bad << ":/Res/extract/btn_ctq_";
    }
    void looks()
    {
        QFETCH(int, mode);
        QFETCH(int, state);
        QFETCH(QString, shown);
        QFETCH(QString, icon);
        QFETCH(QString, buttons);
        OutputItem row;
        row.setMode(mode);
        // 3 - state turns 0, 1, 2, 3 into 3, 2, 1, 0, which is never the state under test. The
        // look checked below thus always comes from a change.
        row.setState(3 - state); // the look follows the last state set
        row.setState(state);
        QCOMPARE(text(row, "stateLabel"), shown);
        QCOMPARE(child<QLabel>(row, "icoLabel")->styleSheet(),
                 QString("#icoLabel { image: url(%1);}").arg(icon));
        const QString sheet = child<QPushButton>(row, "actionButton")->styleSheet();
        // The three images of the button all have to belong to the same state: a sheet changed
        // only in part would leave an old picture for one of them.
        for (const char *s : {"01", "02", "03"})
            QVERIFY2(sheet.contains(buttons + s + ".png"), qPrintable(sheet));
        QCOMPARE(child<QPushButton>(row, "actionButton")->isEnabled(), state != 1);
        QCOMPARE(child<QPushButton>(row, "deleteButton")->isEnabled(), state != 1);
        // Only an idle row may be started as part of a batch check like this one; done and failed
        // rows answer no, even though their buttons are enabled.
        QCOMPARE(row.canStart(), state == 0);
    }

    void segmentLabels()
    {
        // The profile is filled in by hand with a path that does not exist: the labels need only
        // its fields, not the file.
        MediaProfile p;
        p.filePath = "/nonexistent/x.mp3";
        p.fileName = QString("很长的源文件名").repeated(5) + ".mp3";
        OutputItem row;
        QSignalSpy removed(&row, &OutputItem::remove);
        // The row is set to failed first, to show that a new segment puts it back to idle.
        row.setState(3);
        row.setSegment(p, "a.MP3", 65250, 90000);
        QCOMPARE(row.state(), 0);
        // 65250 ms is 1 minute, 5 seconds and 250 ms. The label separates the milliseconds with a
        // colon, unlike the dot in ffmpeg's arguments.
        QCOMPARE(text(row, "timeLabel"), QString("00:01:05:250-00:01:30:000"));
        QCOMPARE(text(row, "outputLabel"), QString("a.MP3"));
        // The source name has 35 wide characters before its extension, too many for the label, so
        // it is cut with an ellipsis (U+2026) to at most 160 px.
        QVERIFY(text(row, "inputLabel").contains(QChar(0x2026)));
        auto *input = child<QLabel>(row, "inputLabel");
        QVERIFY(input->fontMetrics().horizontalAdvance(input->text()) <= 160);
        QVERIFY(row.isChecked());
        // The row only reports the wish to be removed. It is a local object here and stays alive
        // after the click.
        QTest::mouseClick(child<QPushButton>(row, "deleteButton"), Qt::LeftButton);
        QCOMPARE(removed.count(), 1);
    }

    // The label shows the chosen name whole, however long.
    void chosenNameUnelided()
    {
        const QString name = QString("很长的片段名").repeated(5) + ".MP3";
        auto row = makeRow(source, name, 0, 300);
        QVERIFY(text(*row, "outputLabel").contains(QChar(0x2026)));
        QSignalSpy end(row.get(), &OutputItem::succ);
        row->startJob();
        // The new text is there directly after startJob(), because the name is chosen at the start
        // of the run and not at its end.
        QCOMPARE(text(*row, "outputLabel"), QString(name).replace(".MP3", "_1.MP3"));
        // The run is seen through to its end so that the row is not destroyed while ffmpeg is
        // still writing.
        QVERIFY(ended(end));
    }

    void copies()
    {
        auto running = makeRow(longSource, "k.MP3", 1000, 2000, 1);
        // A new segment leaves the row checked, so clearing the mark here shows that the copy
        // takes over the row's own setting.
        running->setChecked(false);
        running->startJob();
        OutputItem copy;
        running->copyTo(&copy);
        // The run stays with the original: the copy is idle and can be started. Its name, however,
        // is the one chosen for the run, k_1.MP3.
        QCOMPARE(copy.state(), 0);
        QCOMPARE(copy.mode(), 1);
        QVERIFY(!copy.isChecked());
        QCOMPARE(copy.outputName(), QString("k_1.MP3"));
        QCOMPARE(copy.startMs(), 1000);
        QCOMPARE(copy.endMs(), 2000);
        QCOMPARE(text(copy, "stateLabel"), QString("未提取"));
        QVERIFY(!copy.startedByOwnButton());
        // Stopped only once ffmpeg runs: a child stopped before its exec would
        // report through this test's own signal handler.
        QTRY_VERIFY(!testmedia::childProcesses("ffmpeg").isEmpty());
        // Destroying the row stops its ffmpeg, and cleanup() then checks that the process and its
        // progress file are gone.
        running.reset();
    }
};

// Supplies main() and the application object for the rows' widgets. The moc output has to be
// included after it, because the class is declared in this source file.
QTEST_MAIN(TestOutputItem)
#include "tst_outputitem.moc"
