// The recorder's join of a recording's segments (concat of the list, output
// claimed, segment folder removed afterwards) against the same concat command
// line and removal run by a shell, round by round in one run.
//
//   bench_recorderjoin [rounds] [segments] [seconds-per-segment]

#include "CaptureConfig.h"
#include "OutputNames.h"
#include "Paths.h"
#include "RecordPrivate.h"
#include "UserInfoManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <climits>
#include <cstdio>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// A fresh segment folder holding copies of `segments`, its list written.
bool prepareRecording(CaptureConfig &config, const QStringList &segments, const QString &output)
{
    if (!prepareSegmentFolder(config))
        return false;
    for (const QString &s : segments) {
        const QString name = QFileInfo(s).fileName();
        if (!QFile::copy(s, config.m_segmentDir + QLatin1Char('/') + name))
            return false;
        config.m_segments << name;
    }
    config.m_outputFile = output;
    writeConcatList(config);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? atoi(argv[1]) : 10;
    const int count = argc > 2 ? atoi(argv[2]) : 10;
    const double seconds = argc > 3 ? atof(argv[3]) : 30.0;
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    gUserInfo->ffmpegPath = ffmpeg;
    QTemporaryDir dir;

    // Segments as the capture writes them: MP3 from a 48 kHz stereo source.
    QStringList segments;
    for (int i = 1; i <= count; ++i) {
        const QString path =
            dir.filePath(QStringLiteral("Rec%1.mp3").arg(i, 4, 10, QLatin1Char('0')));
        const int rc = QProcess::execute(
            ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i",
                     QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2")
                         .arg(300 + 40 * i)
                         .arg(seconds),
                     "-ac", "2", "-c:a", "mp3", "-aq", "10", path});
        if (rc != 0) {
            fprintf(stderr, "could not make segment %d\n", i);
            return 1;
        }
        segments << path;
    }

    qInstallMessageHandler(quiet);
    RecordPrivate recorder;
    // One shell per round runs the same concat line and the removal.
    const QString script = QStringLiteral(
        "cd \"$2\" && \"$1\" -f concat -i \"$2/textfile.txt\" -c copy -y \"$3\" 2>/dev/null "
        "&& rm -rf \"$2\"");
    // Rounds alternate, so that both sides see the same load on a shared machine.
    qint64 recorderMs = 0;
    qint64 shellMs = 0;
    qint64 recorderMin = LLONG_MAX;
    qint64 shellMin = LLONG_MAX;
    for (int r = 0; r < rounds; ++r) {
        CaptureConfig config;
        const QString output = dir.filePath(QStringLiteral("recorder_%1.mp3").arg(r));
        if (!prepareRecording(config, segments, output))
            return 1;
        outputnames::reserveOutputPath(output);
        QElapsedTimer t;
        t.start();
        recorder.startJoin(config);
        while (recorder.runningJoins() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        recorderMs += t.elapsed();
        recorderMin = qMin(recorderMin, t.elapsed());
        if (QFileInfo(output).size() == 0 || QFileInfo::exists(config.m_segmentDir)) {
            qInstallMessageHandler(nullptr);
            fprintf(stderr, "recorder join %d failed\n", r);
            return 1;
        }

        CaptureConfig shellConfig;
        const QString shellOutput = dir.filePath(QStringLiteral("shell_%1.mp3").arg(r));
        if (!prepareRecording(shellConfig, segments, shellOutput))
            return 1;
        t.restart();
        const int rc =
            QProcess::execute(QStringLiteral("/bin/sh"),
                              {"-c", script, "sh", ffmpeg, shellConfig.m_segmentDir, shellOutput});
        shellMs += t.elapsed();
        shellMin = qMin(shellMin, t.elapsed());
        if (rc != 0 || QFileInfo(shellOutput).size() == 0) {
            qInstallMessageHandler(nullptr);
            fprintf(stderr, "shell join %d failed\n", r);
            return 1;
        }
    }
    qInstallMessageHandler(nullptr);

    printf("joins: %d rounds of %d segments x %.0f s (MP3, stream copy)\n", rounds, count, seconds);
    printf("recorder: %lld ms total, %.1f ms each\n", recorderMs, double(recorderMs) / rounds);
    printf("shell:    %lld ms total, %.1f ms each\n", shellMs, double(shellMs) / rounds);
    printf("fastest round: recorder %lld ms, shell %lld ms\n", recorderMin, shellMin);
    printf("ratio %.3f\n", double(recorderMs) / double(shellMs));
    return 0;
}
