// The GUI thread's longest stall while the preview plays, pauses, resumes, seeks,
// loops at its end time and switches files: a 1 ms timer on the thread notes the
// longest gap between its ticks, and each controller call is timed as well. Run it
// where the tests run (a sound server), e.g. scripts/test's environment:
//
//   bench_preview [seconds]
//
// The last line is the longest stall over the 50 ms that the thread may lose.

#include "UserInfoManager.h"
#include "VideoPlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

bool makeTone(const QString &path, int hz)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
             QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("sine=frequency=%1:duration=8").arg(hz), path});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(4, atoi(argv[1])) : 12;
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.wav"));
    const QString b = dir.filePath(QStringLiteral("-b tone.wav"));
    if (!makeTone(a, 440) || !makeTone(b, 660)) {
        fprintf(stderr, "cannot make the test tones\n");
        return 1;
    }
    gUserInfo->setPlayerFolder(QStringLiteral("/usr/bin"));

    VideoPlayer player(WId(-1));
    qint64 longestCall = 0;
    QString slowestCall;
    const auto timed = [&](const char *name, const std::function<void()> &call) {
        QElapsedTimer t;
        t.start();
        call();
        if (t.elapsed() > longestCall) {
            longestCall = t.elapsed();
            slowestCall = QString::fromLatin1(name);
        }
    };

    // The event loop's heartbeat.
    qint64 longestGap = 0;
    QElapsedTimer sinceTick;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longestGap = qMax(longestGap, sinceTick.elapsed());
        sinceTick.restart();
    });

    // A page's day: a 1.5 s loop, pause and resume, seeks, another file, volume.
    int step = 0;
    QTimer script;
    script.setInterval(500);
    QObject::connect(&script, &QTimer::timeout, [&] {
        switch (step++ % 12) {
        case 0:
            timed("play", [&] { player.play(a, QTime(0, 0, 1, 500)); });
            timed("setVolume", [&] { player.setVolume(40); });
            break;
        case 3:
            timed("pause", [&] { player.pause(false); });
            break;
        case 4:
            timed("resume", [&] { player.pause(true); });
            break;
        case 5:
            timed("setCurrent", [&] { player.setCurrent(300); });
            break;
        case 7:
            timed("play other", [&] { player.play(b, QTime(0, 0, 1)); });
            timed("setVolume", [&] { player.setVolume(60); });
            break;
        case 9:
            timed("stop", [&] {
                player.setCurrent(0);
                player.stop();
            });
            break;
        case 10:
            timed("resume", [&] { player.pause(true); });
            break;
        default:
            timed("refresh", [&] { player.refresh(); });
        }
    });

    QTimer::singleShot(0, [&] {
        sinceTick.start();
        heartbeat.start();
        script.start();
    });
    QTimer::singleShot(seconds * 1000, [&] {
        heartbeat.stop();
        script.stop();
        timed("quit", [&] { player.quit(); });
        app.quit();
    });
    app.exec();

    printf("run: %d s, %d steps (play, loop at the end time, pause, resume, seek, "
           "another file, stop)\n",
           seconds, step);
    printf("longest controller call: %lld ms (%s)\n", longestCall, qPrintable(slowestCall));
    printf("longest GUI-thread stall: %lld ms\n", longestGap);
    printf("ratio %.3f\n", double(qMax(longestGap, longestCall)) / 50.0);
    return 0;
}
