#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace testsupport {

// Waits in a real event loop, which wakes at once for a child's end or a thread's
// signal, until `done` holds or `ms` have passed; the one wait of the tests, the
// screenshot programs and the benchmarks. QTest::qWait sleeps between its rounds
// of events, which holds every event back by up to 10 ms: a benchmark that waits
// with it measures that sleep once per job.
inline bool waitFor(const std::function<bool()> &done, int ms)
{
    if (done())
        return true;
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        // As qWait does: objects whose deletion was asked for outside any event
        // loop go now, not only when the application's own loop runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done() || elapsed.elapsed() >= ms)
            loop.quit();
    });
    tick.start(5);
    loop.exec();
    return done();
}

} // namespace testsupport
