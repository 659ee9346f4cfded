// The speed and volume runner: its progress-file reading, its results for real
// runs of ffmpeg and of small stand-in programs, and what it leaves behind.

#include "AtempoJob.h"
#include "FfmpegJob.h"
#include "Paths.h"
#include "TestMedia.h"
#include "UserInfoManager.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A message handler is a plain function pointer and cannot carry state, so the lines are kept in
// this shared list.
QStringList &captured()
{
    static QStringList lines;
    return lines;
}

// Keeps debug lines; messages of other types are dropped while it is installed.
void capture(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtDebugMsg)
        captured() << text;
}

} // namespace

// Most run cases follow one path: take a progress file, start the job, wait with waitEnded, then
// ask failed() and progress(). progress() returns 0 for no result yet, 1 for done and -1 for
// failed, and fills in the last position.
class TestAtempoJob : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // A stand-in for ffmpeg: writes `report` into the progress file (its last
    // argument) and exits with `code`.
    QString script(const QString &name, const QByteArray &report, int code)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n");
        // The empty loop leaves the last argument in $last, which works because AtempoJob appends
        // the progress file at the end. The report is printf's format string, so it must hold no
        // percent sign or single quote. An empty report writes nothing.
        if (!report.isEmpty())
            f.write("for last; do :; done\nprintf '" + report + "' > \"$last\"\n");
        f.write("exit " + QByteArray::number(code) + "\n");
        // Closed before it is run: this flushes the text, and a system may refuse to execute a
        // file that is still open for writing.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Returns whether the end was reported in time, not whether the run succeeded. The handler
    // refers to a local variable, so it is meant to fire within this call.
    static bool waitEnded(AtempoJob &job, int ms = 60000)
    {
        bool ended = false;
        QObject context;
        job.setEndHandler(&context, [&] { ended = true; });
        return QTest::qWaitFor([&] { return ended; }, ms);
    }

private slots:
    void initTestCase()
    {
        // Set before the data folder is asked for, so that QStandardPaths gives test locations.
        QStandardPaths::setTestModeEnabled(true);
        makePrivateFolder(appDataFolder());
        testmedia::useSystemTools();
        QVERIFY(testmedia::tone(dir.filePath("in.wav"), 3.0));
    }

    void parsesTheProgressFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("end");
        QTest::addColumn<QString>("time");
        // The out_time_ms key starts like out_time but holds a plain number, so the parser has to
        // tell the two apart.
        const QByteArray first =
            "out_time_ms=1250000\nout_time=00:00:01.250000\nprogress=continue\n";
        const QByteArray second =
            "out_time_ms=2500000\nout_time=00:00:02.500000\nprogress=continue\n";
        QTest::newRow("empty") << QByteArray() << false << QString();
        QTest::newRow("no report yet") << QByteArray("\n") << false << QString();
        // With several reports in the file the last position counts, cut from microseconds to
        // milliseconds.
        QTest::newRow("continue reports") << first + second << false << "00:00:02.500";
        QTest::newRow("end report") << first + "out_time=00:01:05.250000\nprogress=end\n"
                                    << true << "00:01:05.250";
        QTest::newRow("end without newline")
            << first + "out_time=00:01:05.250000\nprogress=end" << true << "00:01:05.250";
        // ffmpeg may be in the middle of a write when the file is read. An incomplete position is
        // passed over and the one before it, 1.250, stands.
        QTest::newRow("cut position line") << first + "out_time=00:00:0" << false << "00:00:01.250";
        // "progress=en" is not yet the end marker, but the complete position above it already
        // counts.
        QTest::newRow("cut end line")
            << first + "out_time=00:00:03.000000\nprogress=en" << false << "00:00:03.000";
        QTest::newRow("no position yet")
            << QByteArray("out_time=N/A\nprogress=continue\n") << false << QString();
        // A negative time yields no text, just like N/A.
        QTest::newRow("negative position")
            << QByteArray("out_time=-00:00:00.023220\nprogress=continue\n") << false << QString();
        QTest::newRow("other keys only")
            << QByteArray("bitrate=N/A\nspeed=0x\nprogress=continue\n") << false << QString();
    }
    void parsesTheProgressFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, end);
        QFETCH(QString, time);
        QString got;
        // Starts from an empty text, the case in which the parser fills in a position.
        QCOMPARE(AtempoJob::parseProgress(text, got), end);
        QCOMPARE(got, time);
        // A text the caller already holds stays.
        QString held = QStringLiteral("held");
        AtempoJob::parseProgress(text, held);
        QCOMPARE(held, QStringLiteral("held"));
    }

    void addsTheFourOptions()
    {
        AtempoJob job({"-i", "-a.wav"}, "/p/f", "/usr/bin/ffmpeg");
        QCOMPARE(job.arguments(),
                 QStringList({"-i", "-a.wav", "-hide_banner", "-y", "-progress", "/p/f"}));
    }

    void pollBeforeStart()
    {
        const QString file = dir.filePath("unstarted");
        QFile(file).open(QIODevice::WriteOnly);
        {
            // The inner scope destroys the job before the check on its file below.
            AtempoJob job({}, file, "/usr/bin/ffmpeg");
            QString text = QStringLiteral("kept");
            // Before the start the job counts as neither done nor failed, and the caller's text is
            // left alone.
            QCOMPARE(job.progress(text), 0);
            QCOMPARE(text, QStringLiteral("kept"));
            QVERIFY(!job.failed());
            QVERIFY(!job.stop());
        }
        // Its progress file goes with the job, started or not.
        QVERIFY(!QFileInfo::exists(file));
    }

    void realRunIsDone()
    {
        const QString out = dir.filePath("out.mp3");
        const QString progressFile = FfmpegJob::newProgressFile();
        AtempoJob job({"-i", dir.filePath("in.wav"), "-filter:a", "atempo=2.00", "-vn", out},
                      progressFile, gUserInfo->ffmpegPath);
        job.start();
        QVERIFY(waitEnded(job));
        QVERIFY(!job.failed());
        QString text;
        // The result and the last position can still be read after the process has ended.
        QCOMPARE(job.progress(text), 1);
        // 3 s at double speed give 1.5 s, so the seconds are 0 or 1, depending on the last
        // position ffmpeg reported.
        QVERIFY2(QRegularExpression("^00:00:0[01]\\.\\d{3}$").match(text).hasMatch(),
                 qPrintable(text));
        // The job still exists here, so the file was removed at the end of the run and not by the
        // destructor.
        QVERIFY(!QFileInfo::exists(progressFile));
        QVERIFY(QFileInfo(out).size() > 0);
    }

    // Stand-ins end the way a real ffmpeg can, with or without a last report.
    void endedRuns_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("time");
        // The doubled backslash puts a literal \n into the script, where printf turns it into a
        // line break.
        const QByteArray end = "out_time=00:00:04.500000\\nprogress=end\\n";
        QTest::newRow("end marker, exit 0") << end << 0 << 1 << false << "00:00:04.500";
        // The exit code decides failed(), but progress() stays at 0 here because the report says
        // end. A caller that polls progress() alone would not learn of this failure.
        QTest::newRow("end marker, then exit 1") << end << 1 << 0 << true << "00:00:04.500";
        // Without any report, exit code 0 is enough for done, and the text stays empty.
        QTest::newRow("no file, exit 0") << QByteArray() << 0 << 1 << false << QString();
        QTest::newRow("no file, exit 1") << QByteArray() << 1 << -1 << true << QString();
        QTest::newRow("reports without end, exit 0")
            << QByteArray("out_time=00:00:01.000000\\nprogress=continue\\n") << 0 << 1 << false
            << "00:00:01.000";
    }
    void endedRuns()
    {
        QFETCH(QByteArray, report);
        QFETCH(int, code);
        QFETCH(int, result);
        QFETCH(bool, failed);
        QFETCH(QString, time);
        const QString program = script(QTest::currentDataTag(), report, code);
        const QString progressFile = FfmpegJob::newProgressFile();
        AtempoJob job({}, progressFile, program);
        job.start();
        QVERIFY(waitEnded(job));
        QCOMPARE(job.failed(), failed);
        QString text;
        QCOMPARE(job.progress(text), result);
        QCOMPARE(text, time);
    }

    void missingProgramFailsWithItsLog()
    {
        AtempoJob job({}, FfmpegJob::newProgressFile(), dir.filePath("no-such-ffmpeg"));
        job.start();
        QVERIFY(waitEnded(job));
        QVERIFY(job.failed());
        captured().clear();
        // Installed just around progress(), so the lines counted are those logged by this call.
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        QString text;
        const int result = job.progress(text);
        // Put back before the checks, since a failed one returns at once and would leave the
        // handler in place.
        qInstallMessageHandler(previous);
        QCOMPARE(result, -1);
        QCOMPARE(captured().size(), 5);
        QVERIFY(captured().first().startsWith("GetProgress"));
        QVERIFY(text.isEmpty());
    }

    void destroyedWhileRunning()
    {
        const QString progressFile = FfmpegJob::newProgressFile();
        // -re reads the source at its own pace, so 120 s of tone keep ffmpeg running through the
        // checks. Without it the run could be over before the job is deleted.
        auto *job = new AtempoJob(
            {"-re", "-f", "lavfi", "-i", "sine=duration=120", "-vn", dir.filePath("long.mp3")},
            progressFile, gUserInfo->ffmpegPath);
        job->start();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(progressFile), 20000);
        QCOMPARE(testmedia::childProcesses("ffmpeg").size(), 1);
        QString text;
        QCOMPARE(job->progress(text), 0);
        QVERIFY(!job->failed());
        delete job;
        // The file must be gone as soon as the destructor returns, while the process is given some
        // time to disappear.
        QVERIFY(!QFileInfo::exists(progressFile));
        QTRY_VERIFY_WITH_TIMEOUT(testmedia::childProcesses("ffmpeg").isEmpty(), 10000);
    }
};

QTEST_MAIN(TestAtempoJob)
#include "tst_atempojob.moc"
