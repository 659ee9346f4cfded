// A program that converts and previews as the conversion page does, for the
// test that kills it: a long conversion and an mpv preview, then it waits.
//   killed_run_helper <input> <output folder> <work folder>
// prints "data <folder>", "result <path>", "temp <path>", "ffmpeg <pid>",
// "mpv <pid>" and "ready".
#include "ConvertItem.h"
#include "MediaProbe.h"
#include "Paths.h"
#include "RunFiles.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "VideoPlayer.h"

#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    QStandardPaths::setTestModeEnabled(true);
    makePrivateFolder(appDataFolder());
    testmedia::useSystemTools();
    gUserInfo->workFolder = runfiles::begin(appDataFolder(), QString::fromLocal8Bit(argv[3]));
    gUserInfo->setOutputFolder(QString::fromLocal8Bit(argv[2]));
    const QString input = QString::fromLocal8Bit(argv[1]);

    MediaProfile profile;
    if (!probeAudioFile(input, profile))
        return 3;
    ConvertItem row;
    row.setMedia(profile);
    row.SetOutputFormat(QStringLiteral("MP3"));
    row.startJob();
    VideoPlayer player(WId(1));
    player.play(input);

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QList<int> ffmpeg = testmedia::childProcesses(QStringLiteral("ffmpeg"));
        const QList<int> mpv = testmedia::childProcesses(QStringLiteral("mpv"));
        if (ffmpeg.isEmpty() || mpv.isEmpty() || QFileInfo(row.writingPath()).size() <= 0)
            return;
        poll.stop();
        std::printf("data %s\nresult %s\ntemp %s\nffmpeg %d\nmpv %d\nready\n",
                    qPrintable(appDataFolder()), qPrintable(row.outputPath()),
                    qPrintable(row.writingPath()), ffmpeg.first(), mpv.first());
        std::fflush(stdout);
    });
    poll.start(20);
    return app.exec();
}
