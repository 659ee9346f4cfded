// Speed and volume rows against the real ffmpeg: what each value does to a
// tone, the names the outputs take, and how the row's buttons follow its state.

#include "AtempoItem.h"
#include "AtempoOptions.h"
#include "MacHelper.h"
#include "MediaProbe.h"
#include "OutputNames.h"
#include "Paths.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// mean_volume of a file in dB, by ffmpeg's volumedetect.
double meanVolume(const QString &path)
{
    // A separate process reads the file, so the result does not depend on anything the row under
    // test reports about itself.
    QProcess p;
    // The null muxer with "-" as its target decodes the whole file and writes no output.
    p.start(QStringLiteral("/usr/bin/ffmpeg"),
            {"-hide_banner", "-nostats", "-i", path, "-af", "volumedetect", "-f", "null", "-"});
    p.waitForFinished(60000);
    // ffmpeg writes its log, volumedetect's figures included, to standard error.
    const QString err = QString::fromUtf8(p.readAllStandardError());
    const auto m = QRegularExpression("mean_volume: (-?[0-9.]+) dB").match(err);
    // Without a match the result is NAN, and since every ordered comparison with NAN is false, a
    // tolerance check on it fails. A 0 would read as a real level of 0 dB.
    return m.hasMatch() ? m.captured(1).toDouble() : NAN;
}

// Hash of the whole content, used to show that a later run left an earlier output byte for byte as
// it was, which name and size could not show.
QByteArray digest(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

} // namespace

// initTestCase makes one source tone, then each case builds its own row with makeRow, starts it
// through startJob or its own button, and waits with runToEnd. The checks read state() as 0 for
// ready, 1 for running, 2 for done and 3 for failed. The two starts differ in their signals:
// startJob reports through succ or fail, the row's own button through neither.
class TestAtempoItem : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Filled once by initTestCase. Cases that need other values change a copy, because later cases
    // still read this one.
    MediaProfile song;
    // Measured from the generated file, so that everyValue compares two volumedetect readings with
    // each other and not with a calculated level.
    double songVolume = 0;
    // Counts up through the whole run and is not reset between cases. failuresShow also uses it to
    // name its copy of the input.
    int folders = 0;

    // Builds a row without a parent, so the returned pointer is its sole owner and the row goes
    // away when the case ends.
    std::unique_ptr<AtempoItem> makeRow(bool volume, const MediaProfile &media)
    {
        auto row = std::make_unique<AtempoItem>();
        row->setFixedSize(1200, 49);
        row->setMedia(media);
        row->volumeMode = volume;
        // The range covers the whole file, so the length of an output depends on the speed alone.
        row->setTimeRange(0, media.durationMs);
        return row;
    }

    // A fresh output folder, so each case names its outputs from (0).
    QString freshOutput()
    {
        const QString folder = dir.filePath(QStringLiteral("out%1").arg(++folders));
        gUserInfo->setOutputFolder(folder);
        return folder;
    }

    // Buttons are numbered from 1 to 7, and a number stands for a position, not a value: button 4
    // is 1.25 on a speed row but 1.50 on a volume row.
    static QRadioButton *radio(AtempoItem *row, int n)
    {
        return row->findChild<QRadioButton *>(QStringLiteral("radioButton%1").arg(n));
    }

    // This label holds the clock position of a run and, after a failure, the failure text.
    static QString outText(AtempoItem *row)
    {
        return row->findChild<QLabel *>("labelOutTime")->text();
    }

    // Runs the event loop until the state leaves 1. It returns true for a failed job as well, and
    // at once for a row that is not running, so callers check the state themselves.
    static bool runToEnd(AtempoItem *row)
    {
        return QTest::qWaitFor([row] { return row->state() != 1; }, 60000);
    }

private slots:
    void initTestCase()
    {
        // Must come before the first folder is asked for: from here on QStandardPaths gives test
        // locations instead of the user's own.
        QStandardPaths::setTestModeEnabled(true);
        initTonariaResources();
        makePrivateFolder(appDataFolder());
        testmedia::useSystemTools();
        // 6 s at -20 dBFS (RMS), loud enough for 3x without clipping.
        const QString path = dir.filePath("song.wav");
        // A sine with peak 0.1414214 has an RMS of 0.1414214 / sqrt(2) = 0.1, which is -20 dB.
        // Three times the peak is about 0.42, still below full scale at 1.0.
        QVERIFY(testmedia::generate(
            path, {"-f", "lavfi", "-i", "aevalsrc=0.1414214*sin(2*PI*440*t):s=44100:d=6"}));
        QVERIFY(probeAudioFile(path, song));
        QCOMPARE(song.baseName, QStringLiteral("song"));
        songVolume = meanVolume(path);
        // Also fails when no level could be read. A failure here keeps the other cases from
        // running, as they all rest on this tone.
        QVERIFY(std::abs(songVolume + 20.0) < 0.3);
    }

    // The filters are compared as text, so the number of decimals counts: "0.5" has one, "1.50"
    // has two.
    void commandLine_data()
    {
        QTest::addColumn<bool>("volume");
        QTest::addColumn<int>("radio");
        QTest::addColumn<QString>("filter");
        QTest::newRow("speed 0.5") << false << 1 << "atempo=0.5";
        QTest::newRow("speed 1.25") << false << 4 << "atempo=1.25";
        QTest::newRow("volume 0.5") << true << 1 << "volume=0.5";
        QTest::newRow("volume 1.50") << true << 4 << "volume=1.50";
        QTest::newRow("volume 3.00") << true << 7 << "volume=3.00";
    }
    void commandLine()
    {
        QFETCH(bool, volume);
        QFETCH(int, radio);
        QFETCH(QString, filter);
        MediaProfile media = song;
        // The file does not exist and need not, since the arguments are built and compared but no
        // job is started. The leading dash checks that such a name reaches ffmpeg inside a full
        // path, where it cannot be read as an option.
        media.filePath = "/music/-dash.wav";
        auto row = makeRow(volume, media);
        // The fetched variable hides the method of the same name, hence this->.
        this->radio(row.get(), radio)->click();
        QCOMPARE(row->ffmpegArguments("/out/-dash(0).mp3"),
                 QStringList(
                     {"-i", "/music/-dash.wav", "-filter:a", filter, "-vn", "/out/-dash(0).mp3"}));
    }

    // A file, a dangling link and another row's name are passed over.
    void outputNames()
    {
        const QString folder = freshOutput();
        QVERIFY(QDir().mkpath(folder));
        // The three obstacles differ in kind: (0) is a real file, (1) a link whose target does not
        // exist, which a plain existence check reports as absent, and (2) a name with nothing on
        // disk, known just from its reservation.
        QFile(folder + "/song(0).mp3").open(QIODevice::WriteOnly);
        QFile::link(folder + "/nowhere", folder + "/song(1).mp3");
        outputnames::reserveOutputPath(folder + "/song(2).mp3");
        auto row = makeRow(false, song);
        row->startJob();
        // The name is fixed and reserved as soon as the job starts, before ffmpeg has finished, so
        // another row starting meanwhile can see that it is taken.
        QCOMPARE(row->outputPath(), folder + "/song(3).mp3");
        QVERIFY(outputnames::isOutputPathReserved(row->outputPath()));
        QVERIFY(runToEnd(row.get()));
        QCOMPARE(row->state(), 2);
        QVERIFY(QFileInfo(folder + "/song(3).mp3").size() > 0);
        // The reservation ends with the job; from then on the file itself keeps the name taken.
        QVERIFY(!outputnames::isOutputPathReserved(row->outputPath()));
        // Writing through the dangling link would have created its target.
        QVERIFY(!QFileInfo::exists(folder + "/nowhere"));
        // This reservation was made by the test and belongs to no row, so it has to be given back
        // here.
        outputnames::releaseOutputPath(folder + "/song(2).mp3");
    }

    // Every value of both modes, on a real tone.
    void everyValue_data()
    {
        QTest::addColumn<bool>("volume");
        QTest::addColumn<int>("radio");
        QTest::addColumn<double>("factor");
        // Both lists are in button order. They agree up to 1.0 and part at the fourth button, 1.25
        // against 1.5.
        const double speeds[] = {0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0};
        const double volumes[] = {0.5, 0.75, 1.0, 1.5, 2.0, 2.5, 3.0};
        for (int i = 0; i < 7; ++i) {
            QTest::newRow(qPrintable(QString("speed %1").arg(speeds[i])))
                << false << i + 1 << speeds[i];
            QTest::newRow(qPrintable(QString("volume %1").arg(volumes[i])))
                << true << i + 1 << volumes[i];
        }
    }
    void everyValue()
    {
        QFETCH(bool, volume);
        QFETCH(int, radio);
        QFETCH(double, factor);
        const QString folder = freshOutput();
        auto row = makeRow(volume, song);
        this->radio(row.get(), radio)->click();
        QSignalSpy succ(row.get(), &AtempoItem::succ);
        row->startJob();
        // The state changes within startJob itself, before the event loop runs again.
        QCOMPARE(row->state(), 1);
        QVERIFY(runToEnd(row.get()));
        QCOMPARE(row->state(), 2);
        QCOMPARE(succ.count(), 1);
        QCOMPARE(row->outputPath(), folder + "/song(0).mp3");
        const auto info = testmedia::probeStreams(row->outputPath());
        QCOMPARE(info.value("codec_name"), QStringLiteral("mp3"));
        const double duration = info.value("duration").toDouble();
        // Speed divides the length, so 0.75 turns 6 s into 8 s, while volume leaves it at 6 s.
        const double expected = volume ? 6.0 : 6.0 / factor;
        // MP3 holds whole frames of about 26 ms at 44.1 kHz, so the length cannot match exactly.
        // The tolerance leaves room for a few of them.
        QVERIFY2(std::abs(duration - expected) < 0.1, qPrintable(QString::number(duration)));
        if (volume) {
            // A factor becomes 20 * log10(factor) dB: 0.5 gives about -6.0 dB and 3.0 about +9.5
            // dB. Taking the difference removes the level of the source.
            const double change = meanVolume(row->outputPath()) - songVolume;
            QVERIFY2(std::abs(change - 20.0 * std::log10(factor)) < 0.5,
                     qPrintable(QString::number(change)));
        }
        // The last position reported stays, as a clock text.
        QVERIFY2(QRegularExpression("^00:00:\\d\\d\\.\\d{3}$").match(outText(row.get())).hasMatch(),
                 qPrintable(outText(row.get())));
    }

    void anotherValueWritesTheNextName()
    {
        const QString folder = freshOutput();
        auto row = makeRow(false, song);
        row->startJob();
        QVERIFY(runToEnd(row.get()));
        QCOMPARE(row->state(), 2);
        const QString first = folder + "/song(0).mp3";
        const QByteArray firstBytes = digest(first);

        // Choosing a different value on a done row makes it ready again: the state, the clock and
        // the value label all change before the next start.
        radio(row.get(), 5)->click();
        QCOMPARE(row->state(), 0);
        QCOMPARE(outText(row.get()), QStringLiteral("00:00:00.000"));
        QCOMPARE(row->findChild<QLabel *>("labelAtempo")->text(), QStringLiteral("1.50倍"));
        row->startJob();
        QVERIFY(runToEnd(row.get()));
        QCOMPARE(row->outputPath(), folder + "/song(1).mp3");
        // The second run took a new name, so the first output must be unchanged.
        QCOMPARE(digest(first), firstBytes);
        const double duration =
            testmedia::probeStreams(row->outputPath()).value("duration").toDouble();
        // 6 s at 1.50 times the speed last 4 s.
        QVERIFY(std::abs(duration - 4.0) < 0.1);
    }

    // Button 3 is the one a new speed row starts with, so its first click changes nothing either.
    // Button 4 is a real change before the run.
    void sameValueKeepsADoneRowDone_data()
    {
        QTest::addColumn<bool>("volume");
        QTest::addColumn<int>("radio");
        QTest::newRow("speed 1.00") << false << 3;
        QTest::newRow("volume 1.50") << true << 4;
    }
    void sameValueKeepsADoneRowDone()
    {
        QFETCH(bool, volume);
        QFETCH(int, radio);
        freshOutput();
        auto row = makeRow(volume, song);
        this->radio(row.get(), radio)->click();
        row->startJob();
        QVERIFY(runToEnd(row.get()));
        const QString shown = outText(row.get());
        // A click on the button already chosen must not count as a change, or the finished result
        // would be reset.
        this->radio(row.get(), radio)->click();
        QCOMPARE(row->state(), 2);
        QCOMPARE(outText(row.get()), shown);
        // The bulk number of the same radio does the same.
        row->batchDeal(atempo::bulkNumber(radio));
        QCOMPARE(row->state(), 2);
    }

    // A bulk number picks a button by its place on the speed scale, in both modes. So 1.25 picks
    // button 4, which means 1.50 on a volume row, and 2.0 picks button 7, which means 3.00.
    void bulkNumbers_data()
    {
        QTest::addColumn<bool>("volume");
        QTest::addColumn<float>("number");
        QTest::addColumn<int>("radio");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");
        QTest::newRow("speed 1.25") << false << 1.25f << 4 << "1.25"
                                    << "1.25倍";
        QTest::newRow("volume 1.25") << true << 1.25f << 4 << "1.50"
                                     << "1.50倍";
        // The value and the label can differ in form: the value is "0.5" while the label shows two
        // decimals.
        QTest::newRow("speed 0.5") << false << 0.5f << 1 << "0.5"
                                   << "0.50倍";
        QTest::newRow("volume 2.0") << true << 2.0f << 7 << "3.00"
                                    << "3.00倍";
        QTest::newRow("1.1 changes nothing") << false << 1.1f << 3 << "1.00"
                                             << "1.00倍";
        // 3.0 is a volume value but not a number on the speed scale, so it matches no button and
        // the row keeps button 3.
        QTest::newRow("3.0 changes nothing") << true << 3.0f << 3 << "1.00"
                                             << "1.00倍";
    }
    void bulkNumbers()
    {
        QFETCH(bool, volume);
        QFETCH(float, number);
        QFETCH(int, radio);
        QFETCH(QString, value);
        QFETCH(QString, label);
        auto row = makeRow(volume, song);
        row->batchDeal(number);
        QVERIFY(this->radio(row.get(), radio)->isChecked());
        QCOMPARE(row->valueText(), value);
        QCOMPARE(row->findChild<QLabel *>("labelAtempo")->text(), label);
    }

    void ownButtonRunEmitsNothing()
    {
        const QString folder = freshOutput();
        auto row = makeRow(true, song);
        QSignalSpy succ(row.get(), &AtempoItem::succ);
        QSignalSpy fail(row.get(), &AtempoItem::fail);
        QSignalSpy removed(row.get(), &AtempoItem::remove);
        auto *action = row->findChild<QPushButton *>("btnAtempo");
        row->setSelected(true); // the delete button shows on the selected row
        auto *remove = row->findChild<QPushButton *>("deleteButton");
        action->click();
        QCOMPARE(row->state(), 1);
        // A click on delete during a run must not emit remove; the count is checked after the run.
        remove->click();
        action->click(); // a running job cannot be cancelled
        QVERIFY(runToEnd(row.get()));
        QCOMPARE(row->state(), 2);
        QCOMPARE(succ.count() + fail.count(), 0);
        QCOMPARE(removed.count(), 0);

        // Done: the button shows the file.
        QString revealed;
        // The handler refers to a local variable, so it is cleared again right after the click and
        // before any check can leave the function.
        setRevealHandler([&](const QString &path) { revealed = path; });
        action->click();
        setRevealHandler({});
        QCOMPARE(revealed, QDir::toNativeSeparators(folder + "/song(0).mp3"));
        // The same button that did nothing during the run works once the row is done.
        remove->click();
        QCOMPARE(removed.count(), 1);
    }

    // A failure shows on the row, started by the page or by its own button, and
    // leaves no file; its button runs it again, alone.
    void failuresShow_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("ownButton");
        // Two ways to start times three causes give six rows.
        for (bool own : {false, true}) {
            const char *by = own ? ", own button" : "";
            QTest::addRow("input deleted%s", by) << "input" << own;
            QTest::addRow("output folder takes no file%s", by) << "folder" << own;
            QTest::addRow("no ffmpeg%s", by) << "ffmpeg" << own;
        }
    }
    void failuresShow()
    {
        QFETCH(QString, cause);
        QFETCH(bool, ownButton);
        QString folder = freshOutput();
        // Each case gets its own copy because one cause deletes it. freshOutput has just raised
        // the counter, so the name is new.
        const QString path = dir.filePath(QString("gone%1.wav").arg(folders));
        QVERIFY(QFile::copy(dir.filePath("song.wav"), path));
        MediaProfile media;
        // Probed while the file still exists, so the row starts with a valid profile and the
        // failure comes from the run.
        QVERIFY(probeAudioFile(path, media));
        auto row = makeRow(false, media);
        const QString ffmpeg = gUserInfo->ffmpegPath;
        if (cause == "input")
            QFile::remove(path);
        if (cause == "folder") {
            // A plain file where the output folder should be.
            QDir(folder).removeRecursively();
            QVERIFY(QFile(folder).open(QIODevice::WriteOnly));
        }
        if (cause == "ffmpeg")
            gUserInfo->ffmpegPath = dir.filePath("no-ffmpeg");
        QSignalSpy succ(row.get(), &AtempoItem::succ);
        QSignalSpy fail(row.get(), &AtempoItem::fail);
        QSignalSpy removed(row.get(), &AtempoItem::remove);
        auto *action = row->findChild<QPushButton *>("btnAtempo");
        if (ownButton)
            action->click();
        else
            row->startJob();
        // Restored straight after the start, since a failed check returns from the function and
        // would leave the wrong path for later cases.
        gUserInfo->ffmpegPath = ffmpeg;
        QVERIFY(runToEnd(row.get()));
        QCOMPARE(row->state(), 3);
        QVERIFY(!row->hasJob());
        QCOMPARE(outText(row.get()), QStringLiteral("处理失败"));
        // A failure is reported to the page just when the page started the job.
        QCOMPARE(fail.count(), ownButton ? 0 : 1);
        QCOMPARE(succ.count(), 0);
        // In the folder case this path is a plain file, so there is no folder to list.
        if (cause != "folder")
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        row->setSelected(true);
        row->findChild<QPushButton *>("deleteButton")->click();
        // A failed row does not emit remove, even when it is selected.
        QCOMPARE(removed.count(), 0);

        // Its button runs it again, alone.
        if (cause == "folder")
            folder = freshOutput();
        if (!QFileInfo::exists(path))
            QVERIFY(QFile::copy(dir.filePath("song.wav"), path));
        action->click();
        QCOMPARE(row->state(), 1);
        QCOMPARE(outText(row.get()), QStringLiteral("00:00:00.000"));
        QVERIFY(runToEnd(row.get()));
        QCOMPARE(row->state(), 2);
        // The number is (0) again, so the failed attempt used up no name.
        QCOMPARE(row->outputPath(), folder + "/" + media.baseName + "(0).mp3");
        // The counts are those from before the retry, also when the page made the first start.
        QCOMPARE(fail.count(), ownButton ? 0 : 1);
        QCOMPARE(succ.count(), 0);
    }

    void longFileNamesAreElided()
    {
        MediaProfile media = song;
        // Sixty wide characters do not fit the label. The middle gives way to an ellipsis, so the
        // suffix stays readable.
        media.fileName = QString(60, QChar(0x6D4B)) + ".wav";
        auto row = makeRow(false, media);
        const QString shown = row->findChild<QLabel *>("labelFileName")->text();
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(shown.endsWith(".wav"));
        auto short_ = makeRow(false, song);
        QCOMPARE(short_->findChild<QLabel *>("labelFileName")->text(), QStringLiteral("song.wav"));
        QCOMPARE(short_->findChild<QLabel *>("labelFileTime")->text(),
                 QStringLiteral("00:00:06.000"));
    }
};

// The rows are widgets and need an application object, which this macro creates before it runs the
// cases.
QTEST_MAIN(TestAtempoItem)
#include "tst_atempoitem.moc"
