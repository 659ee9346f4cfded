// Plays a generated 1280x720 clip to its end in the in-process player, then the same clip
// in ffplay, in windows of the same size under the same display and sound server, and
// prints the CPU time each took. Run it where the tests run (an X display and a sound
// server), e.g. scripts/test's environment:
//
//   bench_inprocplayer [seconds]

#include "DemuxThread.h"
#include "ImageDisplay.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

double cpuSeconds(int who)
{
    rusage use{};
    getrusage(who, &use);
    return use.ru_utime.tv_sec + use.ru_stime.tv_sec +
           (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? atoi(argv[1]) : 20;
    const QSize window(640, 360);
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString ffplay = QStandardPaths::findExecutable(QStringLiteral("ffplay"));
    if (ffmpeg.isEmpty() || ffplay.isEmpty()) {
        fprintf(stderr, "ffmpeg and ffplay are needed\n");
        return 1;
    }
    const int made = QProcess::execute(
        ffmpeg, {"-v",
                 "error",
                 "-y",
                 "-f",
                 "lavfi",
                 "-i",
                 QStringLiteral("testsrc2=size=1280x720:rate=25:duration=%1").arg(seconds),
                 "-f",
                 "lavfi",
                 "-i",
                 QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds),
                 "-ac",
                 "2",
                 "-c:v",
                 "libx264",
                 "-preset",
                 "veryfast",
                 "-pix_fmt",
                 "yuv420p",
                 "-c:a",
                 "aac",
                 clip});
    if (made != 0) {
        fprintf(stderr, "could not make the clip\n");
        return 1;
    }

    // In-process: from Open to the end of the file.
    ImageDisplay view;
    view.resize(window);
    view.show();
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    const double ourStart = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer wall;
    wall.start();
    {
        DemuxThread player;
        QObject::connect(&player, &DemuxThread::sendEnd, &loop, &QEventLoop::quit);
        player.Start();
        if (!player.Open(clip.toUtf8().constData(), &view)) {
            fprintf(stderr, "the player did not open the clip\n");
            return 1;
        }
        player.SetVolume(50);
        QTimer::singleShot((seconds + 20) * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        player.SetPause(true);
        player.Close();
    }
    const double ourCpu = cpuSeconds(RUSAGE_SELF) - ourStart;
    const double ourWall = wall.elapsed() / 1000.0;
    view.hide();

    // ffplay: the whole run of the child.
    const double childStart = cpuSeconds(RUSAGE_CHILDREN);
    wall.restart();
    QProcess play;
    play.start(ffplay,
               {"-hide_banner", "-loglevel", "error", "-autoexit", "-x",
                QString::number(window.width()), "-y", QString::number(window.height()), clip});
    if (!play.waitForFinished((seconds + 30) * 1000) || play.exitCode() != 0) {
        fprintf(stderr, "ffplay failed: %s\n", play.readAllStandardError().constData());
        return 1;
    }
    const double ffplayCpu = cpuSeconds(RUSAGE_CHILDREN) - childStart;
    const double ffplayWall = wall.elapsed() / 1000.0;

    printf("clip: %d s, 1280x720 H.264 25 fps + AAC stereo, window %dx%d\n", seconds,
           window.width(), window.height());
    printf("in-process player: %.2f s CPU over %.2f s (%.0f%% of one core)\n", ourCpu, ourWall,
           100 * ourCpu / ourWall);
    printf("ffplay:            %.2f s CPU over %.2f s (%.0f%% of one core)\n", ffplayCpu,
           ffplayWall, 100 * ffplayCpu / ffplayWall);
    // CPU time of the in-process player over ffplay's.
    printf("ratio %.2f\n", ourCpu / ffplayCpu);
    return 0;
}
