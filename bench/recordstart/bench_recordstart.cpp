// The GUI thread's longest stall around each press of the record page's
// buttons: start, pause, resume and stop, round by round. A 1 ms timer on the
// thread notes the longest gap between its ticks from a press until the next
// one, so work that a press leaves to later events counts too. Run it where the
// tests run (a display and a sound server), e.g. scripts/test's environment:
//
//   bench_recordstart [rounds]
//
// The last line is the longest stall over the 50 ms that the thread may lose.

#include "BenchKit.h"
#include "RecordPrivate.h"
#include "RecordSDK.h"
#include "RecordWidget.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

struct Press
{
    const char *name;
    qint64 longestCall = 0;
    qint64 longestStall = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    qInstallMessageHandler(quiet);
    initTonariaResources();
    testmedia::useSystemTools();
    QTemporaryDir out;
    gUserInfo->setOutputFolder(out.path());

    RecordWidget page;
    page.resize(1280, 560);
    page.show();
    auto *startButton = page.findChild<QPushButton *>(QStringLiteral("btnStartRecord"));
    auto *stopButton = page.findChild<QPushButton *>(QStringLiteral("btnStopRecord"));

    // The event loop's heartbeat.
    qint64 windowGap = 0;
    QElapsedTimer sinceTick;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        windowGap = qMax(windowGap, sinceTick.elapsed());
        sinceTick.restart();
    });
    testsupport::waitFor([] { return false; }, 500);
    sinceTick.start();
    heartbeat.start();

    Press presses[] = {{"start"}, {"pause"}, {"resume"}, {"stop"}};
    Press *open = nullptr;
    // Closes the window of the previous press: its stall is the longest gap since.
    const auto close = [&] {
        if (open)
            open->longestStall = qMax(open->longestStall, qMax(windowGap, sinceTick.elapsed()));
        open = nullptr;
    };
    const auto press = [&](Press &p, QPushButton *button) {
        close();
        windowGap = 0;
        QElapsedTimer call;
        call.start();
        button->click();
        p.longestCall = qMax(p.longestCall, call.elapsed());
        open = &p;
    };
    const auto settle = [&](int state, int ms) {
        if (!testsupport::waitFor([&] { return page.recordState() == state; }, 20000)) {
            fprintf(stderr, "the page did not reach state %d\n", state);
            return false;
        }
        testsupport::waitFor([] { return false; }, ms);
        return true;
    };

    for (int r = 0; r < rounds; ++r) {
        press(presses[0], startButton);
        if (!settle(1, 1500))
            return 1;
        press(presses[1], startButton);
        if (!settle(2, 700))
            return 1;
        press(presses[2], startButton);
        if (!settle(1, 1500))
            return 1;
        press(presses[3], stopButton);
        if (!settle(0, 300))
            return 1;
        testsupport::waitFor([&] { return page.recorder()->backEnd()->runningJoins() == 0; },
                             30000);
        close();
        testsupport::waitFor([] { return false; }, 300);
    }
    heartbeat.stop();

    printf("rounds: %d (start, record 1.5 s, pause, resume, record 1.5 s, stop)\n", rounds);
    qint64 longest = 0;
    for (const Press &p : presses) {
        printf("%-6s longest GUI-thread stall %4lld ms (the press itself %4lld ms)\n", p.name,
               p.longestStall, p.longestCall);
        longest = qMax(longest, p.longestStall);
    }
    printf("longest GUI-thread stall around a start press: %lld ms\n", presses[0].longestStall);
    printf("ratio %.3f\n", double(longest) / 50.0);
    return 0;
}
