// A 10-minute file to AMR 12.20k through the conversion row (ffmpeg's decode,
// then the in-process encoder) against the same decode and encode run as two
// commands one after the other; prints the encoder's speed and the ratio.
//
//   bench_amr [minutes]

#include "AmrEncoder.h"
#include "ConvertItem.h"
#include "MediaProbe.h"
#include "Paths.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

// Makes one stereo 44.1 kHz sine, then times three things in turn: the row's whole job, the decode
// and encode as two commands, and the encoder called in this process. With the default 10 minutes
// the input lasts 600 s.
int main(int argc, char *argv[])
{
    // Must come before the QApplication is constructed, as Qt loads its platform plugin there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double minutes = argc > 1 ? atof(argv[1]) : 10.0;
    initTonariaResources();
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    gUserInfo->ffmpegPath = ffmpeg;
    QTemporaryDir dir;
    makePrivateFolder(appDataFolder());
    gUserInfo->workFolder = dir.filePath(QStringLiteral("work/"));
    QDir().mkpath(gUserInfo->workFolder);
    gUserInfo->setOutputFolder(dir.filePath(QStringLiteral("row")));

    const QString input = dir.filePath(QStringLiteral("in.wav"));
    QProcess::execute(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i",
                               QStringLiteral("sine=frequency=440:duration=%1").arg(minutes * 60),
                               "-ac", "2", "-ar", "44100", input});
    MediaProfile profile;
    probeAudioFile(input, profile);

    QElapsedTimer timer;
    timer.start();
    ConvertItem row(nullptr);
    row.setMedia(profile);
    row.SetOutputFormat(QStringLiteral("AMR"));
    row.setBitrate(QStringLiteral("12.20k"));
    // The spy is connected before startJob, so that the row's end cannot pass unrecorded; the
    // signal's first argument tells whether the job succeeded.
    QSignalSpy end(&row, &ConvertItem::succ);
    row.startJob();
    // Gives up after 600000 ms, which is 10 minutes. On a timeout the || stops there, so at(0) is
    // not read from an empty spy.
    if (!end.wait(600000) || !end.at(0).at(0).toBool()) {
        fprintf(stderr, "row failed\n");
        return 1;
    }
    const qint64 rowMs = timer.elapsed();

    const QString pcm = dir.filePath(QStringLiteral("loop.pcm"));
    const QString out = dir.filePath(QStringLiteral("loop.amr"));
    timer.restart();
    QProcess::execute(ffmpeg, {"-i", input, "-ac", "1", "-ar", "8000", "-f", "s16le", pcm,
                               "-hide_banner", "-loglevel", "error", "-y"});
    const qint64 decodeMs = timer.elapsed();
    QProcess::execute(QStringLiteral(AMR_ENCODE), {pcm, out, QStringLiteral("12.20k")});
    // The timer runs on through both commands, so the encode's share is a difference: a decode of
    // 900 ms and a total of 2500 ms print as encode 1600.
    const qint64 loopMs = timer.elapsed();

    timer.restart();
    // Reads the loop.pcm left by the decode above, so it has to come after it; no process start is
    // in this time.
    amr::encodeFile(pcm, dir.filePath(QStringLiteral("alone.amr")), 7);
    const qint64 encodeMs = timer.elapsed();

    printf("audio %.0f s; row %lld ms; commands %lld ms (decode %lld, encode %lld)\n", minutes * 60,
           rowMs, loopMs, decodeMs, loopMs - decodeMs);
    // Audio length over encoding time, both in ms: 10 minutes are 600000 ms, and an encode of 3000
    // ms gives 200x. The lower bound of 1 avoids a division by zero.
    printf("encoder alone %lld ms: %.0fx real time\n", encodeMs,
           minutes * 60000.0 / double(std::max<qint64>(1, encodeMs)));
    printf("ratio %.3f\n", double(rowMs) / double(loopMs));
    return 0;
}
