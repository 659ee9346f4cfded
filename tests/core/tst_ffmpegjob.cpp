/*
 * Tests a job that runs ffmpeg as a child process and learns its progress from a file that ffmpeg
 * writes along the way. The parsing is checked on fixed byte strings without a process, while the
 * run tests start ffmpeg, or a path where no program is, and follow the job until it is done,
 * failed, stopped or destroyed. The end of a run is seen in three ways: by polling, by a handler
 * called from the event loop, and by a blocking wait. initTestCase() makes the data folder and the
 * tone that the runs share. Some tests count ffmpeg child processes, so a run left over from one
 * test would upset a later one.
 */
#include "FfmpegJob.h"
#include "Paths.h"
#include "TestMedia.h"
#include "UserInfoManager.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <thread>

class TestFfmpegJob : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    // A 3 s tone, which is why the runs on it give 3000 as their duration in milliseconds. Its
    // name holds a space and a dash, so it must reach ffmpeg as one unsplit argument.
    QString input;

    // Polls as the rows do: failed() first, then progress(); returns 1 for done,
    // -1 for failed, 0 for still running at the deadline.
    static int pollUntilEnd(FfmpegJob &job, int timeoutMs, float *lastFraction = nullptr)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            // Failure is asked first, so a failed job returns here without touching lastFraction,
            // which keeps the value of the round before.
            if (job.failed())
                return -1;
            const float p = job.progress();
            if (lastFraction)
                *lastFraction = p;
            // An exact comparison works because 1.0 is the done mark itself, as the "end wins" row
            // below shows, and not a sum that might fall just short.
            if (p == 1.0f)
                return 1;
            QThread::msleep(20);
        }
        return 0;
    }

private slots:
    void initTestCase()
    {
        // Test mode sends the QStandardPaths locations to separate test folders, so it is switched
        // on before the first path is asked for.
        QStandardPaths::setTestModeEnabled(true);
        // Progress files are named inside this folder, so it has to exist before a job starts.
        QVERIFY(makePrivateFolder(appDataFolder()));
        testmedia::useSystemTools();
        input = dir.filePath(QStringLiteral("-in put.wav"));
        QVERIFY(testmedia::tone(input, 3.0));
    }

    void argumentsEndWithProgressTail()
    {
        // The arguments are ffmpeg's own list, the progress file, the program and the duration in
        // milliseconds. The job is not started, so "/tmp/p" is just text here.
        FfmpegJob job({"-i", "in.wav", "out.mp3"}, "/tmp/p", gUserInfo->ffmpegPath, 1000);
        // The job adds its options after the caller's output name. "-y" lets ffmpeg write over an
        // existing file instead of asking, which a child without a terminal could not answer.
        QCOMPARE(job.arguments(), QStringList({"-i", "in.wav", "out.mp3", "-hide_banner", "-y",
                                               "-progress", "/tmp/p"}));
    }

    void progressTail_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<int>("duration");
        QTest::addColumn<float>("last");
        QTest::addColumn<float>("expected");
        // ffmpeg gives out_time_ms in microseconds despite its name: 1500000 / 1000 = 1500 ms, and
        // 1500 of 3000 ms is 0.5.
        QTest::newRow("position") << QByteArray("out_time_ms=1500000\nout_time=00:00:01.500000\n"
                                                "progress=continue\n")
                                  << 3000 << 0.0f << 0.5f;
        // The position alone would give a fraction near zero, and the last value was 0.2, yet the
        // end mark makes it 1.0.
        QTest::newRow("end wins") << QByteArray("out_time_ms=100\nprogress=end\n") << 3000 << 0.2f
                                  << 1.0f;
        // The later of two reports counts: 600000 is 600 ms, and 600 / 3000 = 0.2. The first
        // report would have given 0.1.
        QTest::newRow("latest position") << QByteArray("out_time_ms=300000\nprogress=continue\n"
                                                       "out_time_ms=600000\nprogress=continue\n")
                                         << 3000 << 0.0f << 0.2f;
        // A tail can begin in the middle of a line. Taking "time_ms" for the full key would give
        // 0.5, so the last value 0.25 must stay.
        QTest::newRow("cut key keeps last")
            << QByteArray("time_ms=1500000\nprogress=continue\n") << 3000 << 0.25f << 0.25f;
        QTest::newRow("empty") << QByteArray() << 3000 << 0.4f << 0.4f;
        // With no duration there is nothing to divide by, so a position leaves the last value as
        // it was. The next row shows that the end mark still counts.
        QTest::newRow("zero duration") << QByteArray("out_time_ms=1500000\n") << 0 << 0.0f << 0.0f;
        QTest::newRow("zero duration end") << QByteArray("progress=end\n") << 0 << 0.0f << 1.0f;
        // The length is given because a plain C string would end at the zero byte: 20 bytes of
        // position line, 1 zero byte and 13 bytes of end line make 34. Reading past the zero byte
        // would give 1.0 instead of 0.5.
        QTest::newRow("after zero byte ignored")
            << QByteArray("out_time_ms=1500000\n\0progress=end\n", 34) << 3000 << 0.0f << 0.5f;
    }
    void progressTail()
    {
        QFETCH(QByteArray, tail);
        QFETCH(int, duration);
        QFETCH(float, last);
        QFETCH(float, expected);
        QCOMPARE(FfmpegJob::parseProgressTail(tail, duration, last), expected);
    }

    // The position the speed and volume rows show, from the same tail.
    void positionFromTail_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<float>("fraction");
        // The duration is 5000 ms for these rows, so 2500000 microseconds give position 2500 and
        // fraction 0.5.
        QTest::newRow("latest report") << QByteArray("out_time_ms=1250000\nprogress=continue\n"
                                                     "out_time_ms=2500000\nprogress=continue\n")
                                       << qint64(2500) << 0.5f;
        // The position may lie beyond the duration: 65250 ms is reported unchanged for a job of
        // 5000 ms, while the end mark sets the fraction to 1.0.
        QTest::newRow("end report keeps its position")
            << QByteArray("out_time_ms=65250000\nout_time=00:01:05.250000\nprogress=end\n")
            << qint64(65250) << 1.0f;
        QTest::newRow("no position yet")
            << QByteArray("out_time_ms=N/A\nprogress=continue\n") << qint64(-1) << 0.0f;
        // The two results differ here: the position is given as -1, but the fraction is not
        // clamped and comes out as about -0.0046.
        QTest::newRow("negative before the first frame")
            << QByteArray("out_time_ms=-23220\nprogress=continue\n") << qint64(-1)
            << -23220.0f / 1000.0f / 5000.0f;
        QTest::newRow("other keys only")
            << QByteArray("bitrate=N/A\nspeed=0x\nprogress=continue\n") << qint64(-1) << 0.0f;
    }
    void positionFromTail()
    {
        QFETCH(QByteArray, tail);
        QFETCH(qint64, position);
        QFETCH(float, fraction);
        // Starts at -1, the value that means no position is known.
        qint64 got = -1;
        QCOMPARE(FfmpegJob::parseProgressTail(tail, 5000, 0.0f, &got), fraction);
        QCOMPARE(got, position);
    }

    void progressFileNamesAreUnique()
    {
        QSet<QString> names;
        // A thousand names made in a tight loop fall within the same moments, so a name built from
        // the clock alone would repeat and the set would come out smaller.
        for (int i = 0; i < 1000; ++i)
            names.insert(FfmpegJob::newProgressFile());
        QCOMPARE(names.size(), 1000);
        QVERIFY(FfmpegJob::newProgressFile().startsWith(appDataFolder() + "/"));
    }

    void realRunIsDone()
    {
        const QString out = dir.filePath("done.mp3");
        // Kept outside the block, because the file is looked for again once the job has been
        // destroyed.
        const QString progressFile = FfmpegJob::newProgressFile();
        {
            FfmpegJob job({"-i", input, out}, progressFile, gUserInfo->ffmpegPath, 3000);
            // Before start() the progress is 0 and can be asked for without harm to the run that
            // follows.
            QCOMPARE(job.progress(), 0.0f);
            job.start();
            QCOMPARE(pollUntilEnd(job, 30000), 1);
            QVERIFY(!job.failed());
            QVERIFY(QFile::exists(out));
        }
        // The job takes its progress file with it when it is destroyed at the end of the block.
        QVERIFY(!QFile::exists(progressFile));
    }

    void badInputFails()
    {
        FfmpegJob job({"-i", dir.filePath("missing.wav"), dir.filePath("x.mp3")},
                      FfmpegJob::newProgressFile(), gUserInfo->ffmpegPath, 3000);
        // A job that has not been started counts as not failed, so failed() turns true through the
        // run itself.
        QVERIFY(!job.failed());
        job.start();
        QCOMPARE(pollUntilEnd(job, 30000), -1);
    }

    void missingProgramFails()
    {
        FfmpegJob job({"-i", input, dir.filePath("never.mp3")}, FfmpegJob::newProgressFile(),
                      dir.filePath("no-such-ffmpeg"), 3000);
        job.start();
        // A program that cannot be started shows up through failed() like a bad run does; start()
        // gives the caller nothing to check.
        QCOMPARE(pollUntilEnd(job, 5000), -1);
        QVERIFY(!QFile::exists(dir.filePath("never.mp3")));
    }

    void cleanExitWithoutEndMarkIsDone()
    {
        // "-h" exits 0 and never writes progress.
        FfmpegJob job({"-h"}, FfmpegJob::newProgressFile(), gUserInfo->ffmpegPath, 3000);
        job.start();
        // An exit code of 0 is enough for progress() to reach 1.0, even when no end mark was read.
        QCOMPARE(pollUntilEnd(job, 30000), 1);
    }

    void stopAndCancel()
    {
        FfmpegJob never({}, FfmpegJob::newProgressFile(), gUserInfo->ffmpegPath, 1000);
        // stop() tells whether it stopped something, so it is false for a job that never started.
        QVERIFY(!never.stop());

        // A real-time input keeps ffmpeg busy until it is stopped.
        FfmpegJob job({"-re", "-i", input, dir.filePath("cancel.wav")},
                      FfmpegJob::newProgressFile(), gUserInfo->ffmpegPath, 3000);
        job.start();
        float fraction = 0;
        // "-re" reads the 3 s tone at its natural speed, so after 300 ms the job must still be
        // running, which pollUntilEnd() reports as 0.
        QCOMPARE(pollUntilEnd(job, 300, &fraction), 0);
        QVERIFY(fraction < 1.0f);
        QVERIFY(job.stop());
        // The first stop() ended the run, so a second one finds nothing to stop and returns false.
        QVERIFY(!job.stop());
        // The process may take a moment to go after stop() has returned, hence the repeated check.
        QTRY_VERIFY(testmedia::childProcesses("ffmpeg").isEmpty());
        // A stopped job is not a failed one, so a caller that cancels sees no error.
        QVERIFY(!job.failed());
    }

    void endHandlerComesWithoutPolling_data()
    {
        QTest::addColumn<bool>("realProgram");
        QTest::addColumn<bool>("goodInput");
        QTest::newRow("done") << true << true;
        QTest::newRow("failed run") << true << false;
        QTest::newRow("failed start") << false << true;
    }
    void endHandlerComesWithoutPolling()
    {
        QFETCH(bool, realProgram);
        QFETCH(bool, goodInput);
        QObject context;
        int calls = 0;
        FfmpegJob job(
            {"-i", goodInput ? input : dir.filePath("missing.wav"), dir.filePath("handled.wav")},
            FfmpegJob::newProgressFile(),
            realProgram ? gUserInfo->ffmpegPath : dir.filePath("no-ffmpeg"), 3000);
        // The handler is set before start(), so even a start that fails at once has someone to
        // tell.
        job.setEndHandler(&context, [&] { ++calls; });
        job.start();
        // Neither progress() nor failed() is called while waiting. The event loop that this macro
        // runs must be enough to bring the call.
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 20000);
        // Only a real program with good input succeeds: the three rows expect false, true and
        // true.
        QCOMPARE(job.failed(), !(realProgram && goodInput));
        // Leaves time for a wrong second call to arrive before the count is checked again.
        QTest::qWait(100);
        QCOMPARE(calls, 1);
        QFile::remove(dir.filePath("handled.wav"));
    }

    void noEndHandlerAfterStopOrDelete()
    {
        QObject context;
        int calls = 0;
        auto job = std::make_unique<FfmpegJob>(
            QStringList{"-re", "-i", input, dir.filePath("stopped.wav")},
            FfmpegJob::newProgressFile(), gUserInfo->ffmpegPath, 3000);
        job->setEndHandler(&context, [&] { ++calls; });
        job->start();
        // False means the wait ran out: the real-time input lasts far longer than 200 ms.
        QVERIFY(!job->waitForEnd(200));
        job->stop();
        // Ended but not yet handled when the job goes: the call is dropped.
        auto quick = std::make_unique<FfmpegJob>(QStringList{}, FfmpegJob::newProgressFile(),
                                                 dir.filePath("no-ffmpeg"), 0);
        quick->setEndHandler(&context, [&] { ++calls; });
        quick->start();
        QVERIFY(quick->waitForEnd(5000));
        // waitForEnd() has seen the end, but the event loop has not run since, so the handler is
        // still due when the job is destroyed.
        quick.reset();
        // Runs the event loop, so that a call still queued from either job would be counted.
        QTest::qWait(300);
        QCOMPARE(calls, 0);
        QTRY_VERIFY(testmedia::childProcesses("ffmpeg").isEmpty());
    }

    void waitForEndOnAJobThread()
    {
        // These three start with the opposite of what is expected, so a value that the thread did
        // not set fails the test.
        bool ended = false;
        float progress = 0;
        bool failed = true;
        // This thread runs no event loop, so waitForEnd() has to follow the process by itself. The
        // results are checked after join(), back on the test's own thread.
        std::thread([&] {
            FfmpegJob job({"-i", input, dir.filePath("threaded.wav")}, FfmpegJob::newProgressFile(),
                          gUserInfo->ffmpegPath, 3000);
            job.start();
            ended = job.waitForEnd(30000);
            failed = job.failed();
            progress = job.progress();
        }).join();
        QVERIFY(ended);
        QVERIFY(!failed);
        QCOMPARE(progress, 1.0f);
    }

    void destroyWhileRunningLeavesNothing()
    {
        const QString progressFile = FfmpegJob::newProgressFile();
        auto job = std::make_unique<FfmpegJob>(
            QStringList{"-re", "-i", input, dir.filePath("destroyed.wav")}, progressFile,
            gUserInfo->ffmpegPath, 3000);
        job->start();
        // The progress file is made by ffmpeg, so its presence shows that the process is up and at
        // work before the job is destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(progressFile), 5000);
        QCOMPARE(testmedia::childProcesses("ffmpeg").size(), 1);
        job.reset();
        QTRY_VERIFY(testmedia::childProcesses("ffmpeg").isEmpty());
        QVERIFY(!QFile::exists(progressFile));
    }
};

// Runs the tests with a QCoreApplication, which gives the event loop without needing a display.
QTEST_GUILESS_MAIN(TestFfmpegJob)
#include "tst_ffmpegjob.moc"
