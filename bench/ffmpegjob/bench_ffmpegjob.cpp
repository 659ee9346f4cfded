// Runs N short conversions one after another through FfmpegJob polled every
// 20 ms, then the same command lines run directly, and prints the ratio of the
// total wall times.
//
//   bench_ffmpegjob [N] [seconds-of-audio]

#include "FfmpegJob.h"
#include "Paths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

// Converts the same generated WAV n times through FfmpegJob and n times with a bare QProcess,
// strictly one at a time, so the ratio at the end shows what the job wrapper and its polling add.
// The input is made before either clock starts. Any failed conversion ends the program with 1,
// since a partial total would spoil the ratio.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? atoi(argv[1]) : 20;
    const double seconds = argc > 2 ? atof(argv[2]) : 5.0;
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    QTemporaryDir dir;
    makePrivateFolder(appDataFolder());

    const QString input = dir.filePath(QStringLiteral("in.wav"));
    QProcess::execute(ffmpeg,
                      {"-v", "error", "-y", "-f", "lavfi", "-i",
                       QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), input});
    // The job gets its length in whole milliseconds: 2.5 s becomes 2500.
    const int durationMs = int(seconds * 1000);

    auto argsFor = [&](int i, const QString &tag) {
        return QStringList{"-i", input, "-b:a", "128k",
                           dir.filePath(QStringLiteral("%1_%2.mp3").arg(tag).arg(i))};
    };

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < n; ++i) {
        FfmpegJob job(argsFor(i, "job"), FfmpegJob::newProgressFile(), ffmpeg, durationMs);
        job.start();
        // Failure is tested before progress, so a failed job cannot keep the loop waiting for 1.0.
        // The sleep is part of the measured cost: a conversion that ends 1 ms after a poll is
        // noticed about 19 ms later.
        for (;;) {
            if (job.failed()) {
                fprintf(stderr, "job %d failed\n", i);
                return 1;
            }
            if (job.progress() == 1.0f)
                break;
            QThread::msleep(20);
        }
    }
    const qint64 jobMs = timer.elapsed();

    timer.restart();
    for (int i = 0; i < n; ++i) {
        QStringList args = argsFor(i, "direct");
        args << "-hide_banner"
             << "-y";
        QProcess p;
        p.start(ffmpeg, args);
        // -1 lifts QProcess's default 30 s limit, so long clips are timed to their end.
        p.waitForFinished(-1);
        if (p.exitCode() != 0) {
            fprintf(stderr, "direct run %d failed\n", i);
            return 1;
        }
    }
    const qint64 directMs = timer.elapsed();

    printf("conversions: %d x %.1f s of audio to MP3\n", n, seconds);
    printf("through FfmpegJob (20 ms poll): %lld ms total, %.1f ms each\n", jobMs,
           double(jobMs) / n);
    printf("direct ffmpeg runs:             %lld ms total, %.1f ms each\n", directMs,
           double(directMs) / n);
    // Through the job runner over the direct runs.
    printf("ratio %.3f\n", double(jobMs) / double(directMs));
    return 0;
}
