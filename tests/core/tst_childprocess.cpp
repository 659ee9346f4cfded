/*
 * Runs real child processes and checks how their end is reported, how they are stopped and that
 * none is left. Most cases cover both ways of starting: with channels through QProcess, and quiet
 * without them. A stopped child is handed to a reaper shared by the whole program, which kills it
 * if it outlasts the grace after SIGTERM. The tests that hand over children therefore wait until
 * reaping() is back at 0 or call reapAll(), so that the next count starts clean. Pids are noted
 * before a stop, as the object no longer gives its process afterwards.
 */
#include "ChildProcess.h"
#include "TestMedia.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <thread>

class TestChildProcess : public QObject
{
    Q_OBJECT

    static QString helper() { return QStringLiteral(CHILD_HELPER); }

    // A zombie counts as alive: a child nobody reaped is a fault.
    static bool alive(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }
    // Whether the process's signal mask `field` ("SigIgn:", "SigCgt:") holds SIGTERM.
    static bool termIn(qint64 pid, const QByteArray &field)
    {
        // The file is gone once the process is reaped, and the answer is then false. Callers poll,
        // so a false that comes too early is simply asked again.
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        // The mask is hexadecimal with signal n at bit n - 1. SIGTERM is 15 on Linux, so bit 14
        // counts: 0000000000004000 shifted right by 14 gives 1.
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(field))
                return (line.mid(field.size()).trimmed().toULongLong(nullptr, 16) >>
                        (SIGTERM - 1)) &
                       1;
        return false;
    }
    // For quiet children, which have no channel to bring the helper's ready line to the test.
    static bool ignoresTerm(qint64 pid) { return termIn(pid, "SigIgn:"); }

    // Starts the helper that ignores SIGTERM and waits until it said so.
    static bool startStubborn(ChildProcess &child)
    {
        // The helper prints its line only after it has set SIGTERM to be ignored. A stop before
        // that would end it at once, and the tests of the grace would measure nothing.
        child.start(helper(), {"ignore-term"});
        QProcess *p = child.process();
        return p->waitForReadyRead(10000) && p->readAll().startsWith("ready");
    }

private slots:
    void ends_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("failedToStart");
        QTest::addColumn<bool>("crashed");
        // A value of -1 means that ends() does not compare the exit code, as after a crash or a
        // failed start.
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("quiet");
        // Each case with channels (QProcess) and quiet (spawned without channels).
        for (bool quiet : {false, true}) {
            const char *suffix = quiet ? ", quiet" : "";
            QTest::addRow("exit 0%s", suffix)
                << "true" << QStringList() << true << false << false << 0 << quiet;
            QTest::addRow("exit 1%s", suffix)
                << "false" << QStringList() << false << false << false << 1 << quiet;
            QTest::addRow("missing program%s", suffix)
                << "/no/such/program" << QStringList() << false << true << false << -1 << quiet;
            QTest::addRow("crash%s", suffix)
                << helper() << QStringList{"crash"} << false << false << true << -1 << quiet;
            // An argument is never read by a shell.
            QTest::addRow("no shell%s", suffix)
                << "test" << QStringList{"a;b", "=", "a;b"} << true << false << false << 0 << quiet;
        }
    }
    void ends()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(bool, ok);
        QFETCH(bool, failedToStart);
        QFETCH(bool, crashed);
        QFETCH(int, exitCode);
        QFETCH(bool, quiet);
        const auto start = [&](ChildProcess &c) {
            quiet ? c.startQuiet(program, args) : c.start(program, args);
        };

        // With an event loop: one ended() signal.
        ChildProcess child;
        // Attached before the start, so that a signal sent from within start() is counted too, as
        // a missing program may cause one.
        QSignalSpy ended(&child, &ChildProcess::ended);
        start(child);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        QCOMPARE(ended.at(0).at(0).toBool(), ok);
        QVERIFY(child.hasEnded());
        QCOMPARE(child.succeeded(), ok);
        QCOMPARE(child.failedToStart(), failedToStart);
        QCOMPARE(child.crashed(), crashed);
        if (exitCode >= 0)
            QCOMPARE(child.exitCode(), exitCode);
        // Time for a wrong second signal to arrive: QProcess reports a crash through both
        // errorOccurred and finished, yet ended() may come only once.
        QTest::qWait(50);
        QCOMPARE(ended.count(), 1);

        // On a thread without an event loop, by waiting.
        bool threadOk = !ok, threadEnded = false, threadFailedToStart = false;
        int signals_ = 0;
        // The object is made, used and destroyed inside the thread. The connection has no receiver
        // object, so its lambda runs in the emitting thread, and the plain variables are read only
        // after join().
        std::thread([&] {
            ChildProcess c;
            QObject::connect(&c, &ChildProcess::ended, [&] { ++signals_; });
            start(c);
            threadEnded = c.waitForEnd(10000);
            threadOk = c.succeeded();
            threadFailedToStart = c.failedToStart();
            // One more pump after the end must not send the signal again; the count below stays at
            // 1.
            c.pump();
        }).join();
        QVERIFY(threadEnded);
        QCOMPARE(threadOk, ok);
        QCOMPARE(threadFailedToStart, failedToStart);
        QCOMPARE(signals_, 1);
    }

    void collectsOutput_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("crashed");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("output and error apart")
            << "sh" << QStringList{"-c", "echo out; echo err >&2; exit 3"} << true << false << 3
            << QByteArray("out\n") << QByteArray("err\n");
        // More than a pipe holds: it is read while the child writes.
        QTest::newRow("large output") << "head" << QStringList{"-c", "300000", "/dev/zero"} << true
                                      << false << 0 << QByteArray(300000, '\0') << QByteArray();
        // A shell would replace $HOME and end the command at the semicolon. Here echo gets both as
        // plain text and prints them unchanged.
        QTest::newRow("no shell") << "echo" << QStringList{"$HOME;", "-x"} << true << false << 0
                                  << QByteArray("$HOME; -x\n") << QByteArray();
        QTest::newRow("missing program") << "/no/such/program" << QStringList() << false << false
                                         << -1 << QByteArray() << QByteArray();
        QTest::newRow("crash") << helper() << QStringList{"crash"} << true << true << -1
                               << QByteArray() << QByteArray();
    }
    void collectsOutput()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(bool, started);
        QFETCH(bool, crashed);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        // Never set, so only the limit of 30 seconds could cut a run short.
        const std::atomic_bool stop{false};
        const CollectedRun run = collectOutput(program, args, 30000, stop);
        QCOMPARE(run.started, started);
        // A program that could not be started counts as not ended here, whereas
        // ChildProcess::hasEnded() is true after a failed start.
        QCOMPARE(run.ended, started);
        QCOMPARE(run.crashed, crashed);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out, out);
        QCOMPARE(run.err, err);
    }

    // A child that outlives its time or the stop is killed and reaped.
    void collectingEnds_data()
    {
        QTest::addColumn<bool>("byStop");
        QTest::newRow("time ran out") << false;
        QTest::newRow("stopped") << true;
    }
    void collectingEnds()
    {
        QFETCH(bool, byStop);
        std::atomic_bool stop{false};
        QTemporaryDir dir;
        const QString pidFile = dir.filePath("pid");
        // The stop comes once the child runs.
        std::thread stopper([&] {
            // Without byStop the loop is left at once and false is stored, so only the time limit
            // can end the run. With it, the wait for the marker file gives up after 6000 steps of
            // 10 ms, about 60 seconds, well before the run's own limit of 120.
            for (int i = 0; byStop && i < 6000 && !QFile::exists(pidFile + ".done"); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            stop = byStop;
        });
        // The argument after the script becomes $0, the path of the pid file. The marker is made
        // after the echo, so the output is already written when the stop comes. The exec keeps the
        // shell's pid, so the noted pid is that of the sleep, and killing it leaves no grandchild.
        const CollectedRun run = collectOutput(
            "sh",
            {"-c", "echo $$ > \"$0\"; echo started; touch \"$0.done\"; exec sleep 300", pidFile},
            byStop ? 120000 : 5000, stop);
        // Joined before the checks: a failing one returns from the function, and destroying a
        // thread that was not joined ends the whole program.
        stopper.join();
        QVERIFY(run.started);
        QVERIFY(!run.ended);
        QCOMPARE(run.out, QByteArray("started\n"));
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Signal 0 still reaches a zombie, so this fails for a child that was killed but not
        // reaped.
        QVERIFY(!alive(file.readAll().trimmed().toLongLong()));
    }

    void neverStarted()
    {
        ChildProcess child;
        // With no child there is nothing to wait for, and both calls answer true at once. Their
        // true therefore does not mean success, which succeeded() tells separately.
        QVERIFY(child.pump());
        QVERIFY(child.waitForEnd(0));
        QVERIFY(!child.succeeded());
        child.stop();
    }

    void stubbornChildIsKilledAfterTheGrace()
    {
        auto child = std::make_unique<ChildProcess>();
        QVERIFY(startStubborn(*child));
        // Has to be read now, because process() is null after the stop.
        const qint64 pid = child->process()->processId();
        QSignalSpy ended(child.get(), &ChildProcess::ended);
        QElapsedTimer t;
        t.start();
        child->stop();
        // The stop handed it over rather than waiting for it.
        QVERIFY(t.elapsed() < ChildProcess::kStopGraceMs);
        QVERIFY(alive(pid));
        QCOMPARE(ChildProcess::reaping(), 1);
        QVERIFY(!child->process());
        QTRY_VERIFY_WITH_TIMEOUT(!alive(pid), 10000);
        // The lower bound shows that the child was given the whole grace. The clock was started
        // before the stop, so a kill after the full grace cannot measure short.
        QVERIFY(t.elapsed() >= ChildProcess::kStopGraceMs);
        QTRY_COMPARE(ChildProcess::reaping(), 0);
        // A child ended by stop() is not reported as ended; the signal is for children that end
        // without it.
        QCOMPARE(ended.count(), 0);
        child.reset();
    }

    // A quiet child that ignores SIGTERM: handed to the reaper, killed after the grace.
    void stubbornQuietChildIsKilledAfterTheGrace()
    {
        auto child = std::make_unique<ChildProcess>();
        child->startQuiet(helper(), {"ignore-term"});
        const qint64 pid = child->processId();
        QVERIFY(pid > 0);
        // The pid exists before the helper has set its signals, and a SIGTERM in that gap would
        // end it without the grace.
        QTRY_VERIFY_WITH_TIMEOUT(ignoresTerm(pid), 10000);
        QSignalSpy ended(child.get(), &ChildProcess::ended);
        QElapsedTimer t;
        t.start();
        child->stop();
        QVERIFY(t.elapsed() < ChildProcess::kStopGraceMs);
        QVERIFY(alive(pid));
        QCOMPARE(ChildProcess::reaping(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!alive(pid), 10000);
        QVERIFY(t.elapsed() >= ChildProcess::kStopGraceMs);
        QTRY_COMPARE(ChildProcess::reaping(), 0);
        QCOMPARE(ended.count(), 0);
    }

    // The files a stopped child writes go once it is gone, also one it makes on its
    // way out: removed at the stop, they would be made again.
    void leftoversGoWithTheChild_data()
    {
        QTest::addColumn<bool>("quiet");
        QTest::newRow("with channels") << false;
        QTest::newRow("quiet") << true;
    }
    void leftoversGoWithTheChild()
    {
        QFETCH(bool, quiet);
        QTemporaryDir dir;
        const QString existing = dir.filePath("existing"), late = dir.filePath("late");
        // The temporary QFile closes at the end of the statement and leaves an empty file behind.
        QVERIFY(QFile(existing).open(QIODevice::WriteOnly));
        ChildProcess child;
        if (quiet)
            child.startQuiet(helper(), {"file-on-term", late});
        else
            child.start(helper(), {"file-on-term", late});
        // Ready once the helper itself catches SIGTERM: the forked copy of this test
        // catches it too, until its exec.
        const auto ready = [&child] {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(child.processId()));
            // Until the exec the copy shows the test's own command line, so finding the argument
            // proves that the helper has taken over. The second condition then proves that its
            // handler is set.
            return child.processId() > 0 && cmdline.open(QIODevice::ReadOnly) &&
                   cmdline.readAll().contains("file-on-term") &&
                   termIn(child.processId(), "SigCgt:");
        };
        QTRY_VERIFY_WITH_TIMEOUT(ready(), 10000);
        const qint64 pid = child.processId();
        // The second file does not exist yet: the helper makes it about 0.1 seconds after it
        // notices SIGTERM.
        child.stop({existing, late});
        QTRY_VERIFY_WITH_TIMEOUT(!alive(pid), 10000);
        // The child's end comes before the removal of its files, so a dead pid alone does not mean
        // they are gone.
        QTRY_VERIFY(!QFile::exists(late));
        QVERIFY(!QFile::exists(existing));
        QTRY_COMPARE(ChildProcess::reaping(), 0);
    }

    void terminateIsEnoughForMost()
    {
        auto child = std::make_unique<ChildProcess>();
        // Plain sleep does not ignore SIGTERM and ends without needing the kill.
        child->start("sleep", {"30"});
        QVERIFY(child->process()->waitForStarted(10000));
        const qint64 pid = child->process()->processId();
        child.reset(); // the destructor stops
        QTRY_VERIFY_WITH_TIMEOUT(!alive(pid), 5000);
        QTRY_COMPARE(ChildProcess::reaping(), 0);
    }

    void noChildLeftAfterShutdown()
    {
        QList<qint64> pids;
        {
            // The end of this block destroys all four objects and so hands four children to the
            // reaper. Three of them ignore SIGTERM, one of those being quiet.
            ChildProcess a, b, c;
            QVERIFY(startStubborn(a));
            QVERIFY(startStubborn(b));
            c.start("sleep", {"30"});
            QVERIFY(c.process()->waitForStarted(10000));
            ChildProcess d;
            d.startQuiet(helper(), {"ignore-term"});
            QTRY_VERIFY_WITH_TIMEOUT(ignoresTerm(d.processId()), 10000);
            pids << a.process()->processId() << b.process()->processId() << c.process()->processId()
                 << d.processId();
        }
        // Shorter than the grace: the rest are killed when the wait runs out.
        QVERIFY(ChildProcess::reapAll(100));
        QCOMPARE(ChildProcess::reaping(), 0);
        for (qint64 pid : pids)
            QVERIFY(!alive(pid));
        // The pids cover only this slot's children; the search by name also finds one left over
        // from an earlier slot.
        QVERIFY(testmedia::childProcesses("child_helper").isEmpty());
        QVERIFY(testmedia::childProcesses("sleep").isEmpty());
        // Nothing to wait for: at once.
        QVERIFY(ChildProcess::reapAll(0));
    }

    void stopFromAJobThread()
    {
        // Stays 0 if the helper never got ready, which separates a failed start from a failed
        // stop.
        qint64 pid = 0;
        std::thread([&] {
            ChildProcess c;
            if (startStubborn(c)) {
                pid = c.process()->processId();
                c.stop();
            }
        }).join();
        QVERIFY(pid > 0);
        // Called from the main thread for a child that another thread started and stopped: the
        // reaper is not tied to the thread that handed the child over.
        QVERIFY(ChildProcess::reapAll(5000));
        QVERIFY(!alive(pid));
    }

    // A child dies with the thread that started it: a program that dies (a
    // crash, kill -9) leaves none behind. (That case: tst_runfiles.)
    void childEndsWithItsThread()
    {
        ChildProcess child;
        // The object belongs to the test's thread and lives on; only the thread that made the
        // start ends. The sleep would last 300 seconds, so an end within 5 comes from that
        // thread's end.
        std::thread([&] { child.startQuiet("sleep", {"300"}); }).join();
        QVERIFY(child.processId() > 0);
        QVERIFY(child.waitForEnd(5000));
        // The child did not exit by itself but died of a signal, which counts as a crash.
        QVERIFY(child.crashed());
    }
};

QTEST_GUILESS_MAIN(TestChildProcess)
#include "tst_childprocess.moc"
