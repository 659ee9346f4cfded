#include "ChildProcess.h"
#include "TestMedia.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <thread>

class TestChildProcess : public QObject
{
    Q_OBJECT

    static QString helper() { return QStringLiteral(CHILD_HELPER); }

    static bool alive(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

    // Starts the helper that ignores SIGTERM and waits until it said so.
    static bool startStubborn(ChildProcess &child)
    {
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
        QTest::addColumn<int>("exitCode");
        QTest::newRow("exit 0") << "true" << QStringList() << true << false << false << 0;
        QTest::newRow("exit 1") << "false" << QStringList() << false << false << false << 1;
        QTest::newRow("missing program")
            << "/no/such/program" << QStringList() << false << true << false << -1;
        QTest::newRow("crash") << helper() << QStringList{"crash"} << false << false << true << -1;
        // An argument is never read by a shell.
        QTest::newRow("no shell") << "test" << QStringList{"a;b", "=", "a;b"} << true << false
                                  << false << 0;
    }
    void ends()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(bool, ok);
        QFETCH(bool, failedToStart);
        QFETCH(bool, crashed);
        QFETCH(int, exitCode);

        // With an event loop: one ended() signal.
        ChildProcess child;
        QSignalSpy ended(&child, &ChildProcess::ended);
        child.start(program, args);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        QCOMPARE(ended.at(0).at(0).toBool(), ok);
        QVERIFY(child.hasEnded());
        QCOMPARE(child.succeeded(), ok);
        QCOMPARE(child.failedToStart(), failedToStart);
        QCOMPARE(child.crashed(), crashed);
        if (exitCode >= 0)
            QCOMPARE(child.exitCode(), exitCode);
        QTest::qWait(50);
        QCOMPARE(ended.count(), 1);

        // On a thread without an event loop, by waiting.
        bool threadOk = !ok, threadEnded = false, threadFailedToStart = false;
        int signals_ = 0;
        std::thread([&] {
            ChildProcess c;
            QObject::connect(&c, &ChildProcess::ended, [&] { ++signals_; });
            c.start(program, args);
            threadEnded = c.waitForEnd(10000);
            threadOk = c.succeeded();
            threadFailedToStart = c.failedToStart();
            c.pump();
        }).join();
        QVERIFY(threadEnded);
        QCOMPARE(threadOk, ok);
        QCOMPARE(threadFailedToStart, failedToStart);
        QCOMPARE(signals_, 1);
    }

    void neverStarted()
    {
        ChildProcess child;
        QVERIFY(child.pump());
        QVERIFY(child.waitForEnd(0));
        QVERIFY(!child.succeeded());
        child.stop();
    }

    void stubbornChildIsKilledAfterTheGrace()
    {
        auto child = std::make_unique<ChildProcess>();
        QVERIFY(startStubborn(*child));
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
        QVERIFY(t.elapsed() >= ChildProcess::kStopGraceMs);
        QTRY_COMPARE(ChildProcess::reaping(), 0);
        QCOMPARE(ended.count(), 0);
        child.reset();
    }

    void terminateIsEnoughForMost()
    {
        auto child = std::make_unique<ChildProcess>();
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
            ChildProcess a, b, c;
            QVERIFY(startStubborn(a));
            QVERIFY(startStubborn(b));
            c.start("sleep", {"30"});
            QVERIFY(c.process()->waitForStarted(10000));
            pids << a.process()->processId() << b.process()->processId()
                 << c.process()->processId();
        }
        // Shorter than the grace: the rest are killed when the wait runs out.
        QVERIFY(ChildProcess::reapAll(100));
        QCOMPARE(ChildProcess::reaping(), 0);
        for (qint64 pid : pids)
            QVERIFY(!alive(pid));
        QVERIFY(testmedia::childProcesses("child_helper").isEmpty());
        QVERIFY(testmedia::childProcesses("sleep").isEmpty());
        // Nothing to wait for: at once.
        QVERIFY(ChildProcess::reapAll(0));
    }

    void stopFromAJobThread()
    {
        qint64 pid = 0;
        std::thread([&] {
            ChildProcess c;
            if (startStubborn(c)) {
                pid = c.process()->processId();
                c.stop();
            }
        }).join();
        QVERIFY(pid > 0);
        QVERIFY(ChildProcess::reapAll(5000));
        QVERIFY(!alive(pid));
    }
};

QTEST_GUILESS_MAIN(TestChildProcess)
#include "tst_childprocess.moc"
