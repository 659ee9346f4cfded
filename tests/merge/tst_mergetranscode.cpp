// A merge row's transcode with the real ffmpeg: the intermediate's format and
// length, progress measured against the range, stop, failures and clean-up.

#include "MergeItem.h"
#include "MergeJobs.h"
#include "Paths.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include <sys/stat.h>

// Runs MergeItem rows through real ffmpeg transcodes and checks their signals, state, output and
// leftover files. Setup creates the data folder and one long tone that several tests read as their
// source. A test typically gives a row a profile and a range, calls startTranscode, then lets the
// event loop spin in a QTRY macro until a signal, a process or a file shows the outcome. The tests
// share the data folder, so those concerned with clean-up compare its listing with one taken
// beforehand instead of expecting it empty.
class TestMergeTranscode : public QObject
{
    Q_OBJECT

    QTemporaryDir media;
    QString tone; // 600 s, mono

    // The duration is the caller's word and the path is not opened, so a profile can describe a
    // pipe or a file that does not exist.
    static MediaProfile profileOf(const QString &path, int durationMs)
    {
        MediaProfile p;
        p.filePath = path;
        p.fileName = QFileInfo(path).fileName();
        p.durationMs = durationMs;
        return p;
    }
    // Sorting by name makes two listings comparable with ==. QDir::System adds entries that are
    // not regular files, such as pipes or broken links.
    static QStringList dataFiles()
    {
        return QDir(appDataFolder()).entryList(QDir::Files | QDir::System, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        initTonariaResources();
        testmedia::useSystemTools();
        QVERIFY(makePrivateFolder(appDataFolder()));
        tone = media.path() + "/tone.wav";
        // The length must agree with the 600000 ms that the tests pass to profileOf for this file.
        QVERIFY(testmedia::generate(tone, {"-f", "lavfi", "-i",
                                           "sine=frequency=440:sample_rate=16000:duration=600",
                                           "-ac", "1"}));
    }

    void rangeIntoIntermediate()
    {
        MergeItem row;
        row.setProfile(profileOf(tone, 600000));
        row.setRange(60000, 180000);
        QSignalSpy progress(&row, &MergeItem::progress);
        QSignalSpy succ(&row, &MergeItem::succ);
        QSignalSpy fail(&row, &MergeItem::fail);
        row.startTranscode();
        QCOMPARE(row.state(), int(MergeItem::Running));
        QVERIFY(!row.canStart());
        QVERIFY(row.intermediatePath().isEmpty());
        // Either signal ends the wait, so a failed transcode is reported by the next line at once,
        // not after two minutes.
        QTRY_VERIFY_WITH_TIMEOUT(succ.count() == 1 || fail.count(), 120000);
        QCOMPARE(fail.count(), 0);
        QVERIFY(row.isDone());
        const QString out = row.intermediatePath();
        QCOMPARE(QFileInfo(out).absolutePath(), QFileInfo(appDataFolder()).absoluteFilePath());
        // The name carries the range: 60000 ms gives 00_01_00_000 and 180000 ms gives
        // 00_03_00_000, followed by a running number.
        QCOMPARE(QFileInfo(out).fileName(), QString("00_01_00_000-00_03_00_000-1.WAV"));

        QList<int> values;
        for (const QList<QVariant> &args : progress)
            values << args.at(0).toInt();
        QVERIFY(!values.isEmpty());
        QCOMPARE(values.last(), 100);
        // Strictly rising: a repeated value such as 40, 40 fails as well as a step back.
        for (int i = 1; i < values.size(); ++i)
            QVERIFY2(values[i] > values[i - 1], qPrintable(QString::number(values[i])));
        // The source is 16 kHz mono, so the rate and channel count can only come from a
        // conversion.
        const auto info = testmedia::probeStreams(out);
        QCOMPARE(info.value("sample_rate"), QString("44100"));
        QCOMPARE(info.value("channels"), QString("2"));
        QCOMPARE(info.value("codec_name"), QString("pcm_s16le"));
        // PCM holds the range to the sample: 120 s at 44.1 kHz, no encoder delay.
        QCOMPARE(info.value("duration").toDouble(), 120.0);

        // Keeps the event loop running past the end, so a second succ would be caught.
        QTest::qWait(1200);
        QCOMPARE(succ.count(), 1);
        row.removeIntermediate();
        QVERIFY(!QFile::exists(out));
        QVERIFY(row.intermediatePath() == out); // kept after removal
    }

    // A range of a fifth of a long source: against the whole source the values
    // would stay at 20 or below until the end. PCM is written faster than the
    // row polls, so the source comes through a pipe at 100 times its pace.
    void progressAgainstTheRange()
    {
        const QString pipe = media.path() + "/long.wav";
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        QProcess writer;
        // Opening a pipe for writing blocks until a reader opens it, so the data starts to flow
        // with the row's ffmpeg. The pipe already exists at that path, hence -y.
        writer.start("/usr/bin/ffmpeg", {"-v", "quiet", "-readrate", "100", "-f", "lavfi", "-i",
                                         "sine=frequency=440:sample_rate=8000:duration=1800", "-ac",
                                         "1", "-f", "wav", "-y", pipe});
        QVERIFY(writer.waitForStarted());
        MergeItem row;
        row.setProfile(profileOf(pipe, 1800000));
        row.setRange(60000, 420000);
        QSignalSpy progress(&row, &MergeItem::progress);
        QSignalSpy succ(&row, &MergeItem::succ);
        row.startTranscode();
        QTRY_VERIFY_WITH_TIMEOUT(succ.count() == 1, 180000);
        // The writer ends on the closed pipe.
        QTRY_COMPARE_WITH_TIMEOUT(writer.state(), QProcess::NotRunning, 30000);
        QList<int> values;
        for (const QList<QVariant> &args : progress)
            values << args.at(0).toInt();
        QCOMPARE(values.last(), 100);
        bool beyondTheSource = false;
        // The final 100 is left out because it would pass under either measure. The range is 360 s
        // of 1800 s, or 20 percent, and even its end at 420 s is only 23 percent of the source, so
        // 25 is out of reach unless progress is measured against the range.
        for (int v : values.mid(0, values.size() - 1))
            beyondTheSource |= v >= 25;
        QVERIFY2(beyondTheSource, qPrintable(QString("%1 values").arg(values.size())));
        QCOMPARE(testmedia::probeStreams(row.intermediatePath()).value("duration").toDouble(),
                 360.0);
        row.removeIntermediate();
        QFile::remove(pipe);
    }

    void stopKillsFfmpeg()
    {
        const QStringList before = dataFiles();
        MergeItem row;
        row.setProfile(profileOf(tone, 600000));
        row.setRange(0, 600000);
        row.startTranscode();
        // Stopping only after the process is visible makes sure there is one to kill.
        QTRY_VERIFY_WITH_TIMEOUT(!testmedia::childProcesses("ffmpeg").isEmpty(), 10000);
        row.stopTranscode();
        // The state is back to New as soon as stopTranscode returns, while the process gets up to
        // 5 s to disappear.
        QCOMPARE(row.state(), int(MergeItem::New));
        QTRY_VERIFY_WITH_TIMEOUT(testmedia::childProcesses("ffmpeg").isEmpty(), 5000);
        row.removeIntermediate();
        QTRY_COMPARE(dataFiles(), before); // progress file and intermediate gone
    }

    void missingSourceFails()
    {
        const QStringList before = dataFiles();
        MergeItem row;
        row.setProfile(profileOf(media.path() + "/gone.wav", 10000));
        row.setRange(0, 10000);
        QSignalSpy succ(&row, &MergeItem::succ);
        QSignalSpy fail(&row, &MergeItem::fail);
        row.startTranscode();
        QTRY_VERIFY_WITH_TIMEOUT(testmedia::childProcesses("ffmpeg").isEmpty(), 10000);
        // The clock starts once no ffmpeg child is seen, so the 2 s limit covers the delay in
        // reporting the failure, not ffmpeg's own run.
        QElapsedTimer sinceEnd;
        sinceEnd.start();
        QTRY_COMPARE_WITH_TIMEOUT(fail.count(), 1, 10000);
        QVERIFY2(sinceEnd.elapsed() < 2000, qPrintable(QString::number(sinceEnd.elapsed())));
        QCOMPARE(succ.count(), 0);
        QCOMPARE(row.state(), int(MergeItem::New));
        QCOMPARE(dataFiles(), before);
    }

    void noFreeNameFailsWithoutFfmpeg()
    {
        const QString base = appDataFolder() + "/" + mergejobs::intermediateStem(1000, 2000);
        // Empty files take the numbers 1 to 999 for this range, leaving the row no name to use.
        for (int i = 1; i <= 999; ++i) {
            QFile f(base + QString("-%1.WAV").arg(i));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Taken after the fillers are written, so the later comparison shows that none was removed
        // and nothing was added.
        const QStringList before = dataFiles();
        MergeItem row;
        row.setProfile(profileOf(tone, 600000));
        row.setRange(1000, 2000);
        QSignalSpy fail(&row, &MergeItem::fail);
        row.startTranscode();
        // Checked right after the start and again after fail, so a process launched at either
        // point would show.
        QVERIFY(testmedia::childProcesses("ffmpeg").isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(fail.count(), 1, 5000);
        QVERIFY(testmedia::childProcesses("ffmpeg").isEmpty());
        QCOMPARE(row.state(), int(MergeItem::New));
        QCOMPARE(dataFiles(), before);
        for (int i = 1; i <= 999; ++i)
            QFile::remove(base + QString("-%1.WAV").arg(i));
    }

    void destroyedWhileRunning()
    {
        const QStringList before = dataFiles();
        // Held by pointer so that the test can choose the moment of destruction.
        auto row = std::make_unique<MergeItem>();
        row->setProfile(profileOf(tone, 600000));
        row->setRange(0, 600000);
        row->startTranscode();
        QTRY_VERIFY_WITH_TIMEOUT(!testmedia::childProcesses("ffmpeg").isEmpty(), 10000);
        // Waits for a new file to appear, otherwise the destructor might have nothing to clean up.
        QTRY_VERIFY_WITH_TIMEOUT(dataFiles().size() > before.size(), 10000);
        // Neither stopTranscode nor removeIntermediate is called, so ending the process and
        // deleting the files is left to the destructor.
        row.reset();
        QTRY_VERIFY_WITH_TIMEOUT(testmedia::childProcesses("ffmpeg").isEmpty(), 5000);
        QTRY_COMPARE(dataFiles(), before);
    }
};

QTEST_MAIN(TestMergeTranscode)
#include "tst_mergetranscode.moc"
