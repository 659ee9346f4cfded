/*
 * Runs jobs through jobthreads and checks how they are counted, joined and stopped. One test
 * drives real ffmpeg processes that answer the stop flag, one uses a job that returns by itself,
 * and one uses a job that ignores the flag. The count behind jobthreads::running() belongs to the
 * whole process, so each test ends by expecting zero, which the next one starts from.
 */
#include "FfmpegJob.h"
#include "JobThreads.h"
#include "Paths.h"
#include "TestMedia.h"
#include "UserInfoManager.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

class TestJobThreads : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString input;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(makePrivateFolder(appDataFolder()));
        testmedia::useSystemTools();
        input = dir.filePath("in.wav");
        QVERIFY(testmedia::tone(input, 20.0));
    }

    void stopAllEndsRunningJobs()
    {
        std::atomic_int running{0}, stoppedByFlag{0};
        for (int i = 0; i < 3; ++i) {
            const QString out = dir.filePath(QString("out%1.wav").arg(i));
            // out is copied because the loop's string is gone by the time the thread reads it.
            // With -re ffmpeg reads the 20 second tone at its natural speed, so the jobs are still
            // busy when stopAll is called.
            jobthreads::start([&, out](const std::atomic_bool &stop) {
                // As the pages' job threads do: poll, and stop ffmpeg on the flag.
                FfmpegJob job({"-re", "-i", input, out}, FfmpegJob::newProgressFile(),
                              gUserInfo->ffmpegPath, 20000);
                job.start();
                ++running;
                while (!job.waitForEnd(200)) {
                    if (stop) {
                        job.stop();
                        ++stoppedByFlag;
                        return;
                    }
                }
            });
        }
        QTRY_COMPARE_WITH_TIMEOUT(running.load(), 3, 10000);
        // A job counts itself right after start(), so the child processes are awaited separately.
        QTRY_COMPARE_WITH_TIMEOUT(testmedia::childProcesses("ffmpeg").size(), 3, 10000);
        QCOMPARE(jobthreads::running(), 3);
        QElapsedTimer t;
        t.start();
        QVERIFY(jobthreads::stopAll(5000));
        QVERIFY(t.elapsed() < 5000);
        QCOMPARE(stoppedByFlag.load(), 3);
        QCOMPARE(jobthreads::running(), 0);
        QTRY_VERIFY(testmedia::childProcesses("ffmpeg").isEmpty());
    }

    void endedJobsAreJoined()
    {
        std::atomic_bool done{false};
        jobthreads::start([&](const std::atomic_bool &) { done = true; });
        QTRY_VERIFY(done.load());
        QTRY_COMPARE(jobthreads::running(), 0);
        QVERIFY(jobthreads::stopAll(0));
    }

    void stopAllIsBounded()
    {
        // A job that never looks at its flag cannot hold the close.
        auto release = std::make_shared<std::atomic_bool>(false);
        // The thread may outlive this function, so it holds its own share of the release flag.
        jobthreads::start([release](const std::atomic_bool &) {
            while (!*release)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        QElapsedTimer t;
        t.start();
        // False reports that the job did not end within 200 ms; it is no longer counted in
        // running() all the same.
        QVERIFY(!jobthreads::stopAll(200));
        QVERIFY(t.elapsed() < 3000);
        QCOMPARE(jobthreads::running(), 0);
        *release = true;
    }
};

QTEST_GUILESS_MAIN(TestJobThreads)
#include "tst_jobthreads.moc"
