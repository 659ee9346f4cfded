// The merge page against a plain shell loop running the same ten transcodes and
// the same join, one after another.
//
//   bench_mergepage [files] [seconds-of-audio] [rounds]     (defaults 10 30 2)
//
// Page and loop take turns for each round; the ratio is of the summed times.
// Runs headless (offscreen) unless a display is chosen with QT_QPA_PLATFORM.

#include "BenchKit.h"
#include "CoverFrame.h"
#include "FfmpegJob.h"
#include "MediaProbe.h"
#include "MergeJobs.h"
#include "MergeWidget.h"
#include "Paths.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

using testsupport::shellQuoted;

QString commandLine(const QStringList &args)
{
    QStringList quoted{shellQuoted(gUserInfo->ffmpegPath)};
    for (const QString &a : args)
        quoted << shellQuoted(a);
    quoted << "-hide_banner"
           << "-y"
           << "-progress" << shellQuoted(FfmpegJob::newProgressFile());
    return quoted.join(QLatin1Char(' ')) + QStringLiteral(" </dev/null >/dev/null 2>&1\n");
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int files = argc > 1 ? atoi(argv[1]) : 10;
    const double seconds = argc > 2 ? atof(argv[2]) : 30.0;
    const int rounds = argc > 3 ? atoi(argv[3]) : 2;

    initTonariaResources();
    registerMediaProfile();
    makePrivateFolder(appDataFolder());
    testmedia::useSystemTools();
    gUserInfo->audioTip = false;
    gUserInfo->mergeTip = true;
    QTemporaryDir dir;
    QList<MediaProfile> profiles;
    for (int i = 0; i < files; ++i) {
        const QString path = dir.filePath(QStringLiteral("tone%1.wav").arg(i, 2, 10, QChar('0')));
        MediaProfile p;
        if (!testmedia::generate(
                path,
                {"-f", "lavfi", "-i",
                 QStringLiteral("sine=frequency=%1:duration=%2").arg(220 + 20 * i).arg(seconds),
                 "-ac", "2"}) ||
            !probeAudioFile(path, p))
            return 1;
        profiles << p;
    }
    QDir().mkpath(dir.filePath("page-out"));
    QDir().mkpath(dir.filePath("shell-out"));

    MergeWidget page;
    page.resize(1261, 637);
    page.show();
    for (const MediaProfile &p : profiles)
        page.asyn_add_item_impl(p);

    qint64 pageMs = 0, shellMs = 0;
    for (int round = 0; round < rounds; ++round) {
        gUserInfo->outputFolder = dir.filePath("page-out");
        QElapsedTimer timer;
        timer.start();
        page.findChild<QPushButton *>("startStaticButton")->click();
        auto *cover = page.findChild<CoverFrame *>();
        auto *done = cover->findChild<QStackedWidget *>("upstackedWidget");
        while (done->currentIndex() != 1 && timer.elapsed() < 600000)
            QTest::qWait(2);
        pageMs += timer.elapsed();
        if (done->currentIndex() != 1) {
            std::fprintf(stderr, "the merge did not finish\n");
            return 1;
        }
        const QString result = page.joinResultPath();
        cover->findChild<QPushButton *>("okButton")->click();

        // The same command lines from a shell loop: the transcodes, the list, the join.
        QString script = QStringLiteral("set -e\ncd %1\n").arg(shellQuoted(appDataFolder()));
        QStringList names;
        for (int i = 0; i < profiles.size(); ++i) {
            const QString out = QStringLiteral("%1/shell-%2.MP3").arg(appDataFolder()).arg(i);
            names << QFileInfo(out).fileName();
            script += commandLine(mergejobs::transcodeArguments(profiles[i].filePath, 0,
                                                                profiles[i].durationMs, out));
        }
        const QString list = appDataFolder() + "/shell-list.txt";
        script +=
            QStringLiteral("printf '%1' > %2\n")
                .arg(QString::fromUtf8(mergejobs::concatList(names)).replace("\r\n", "\\r\\n"),
                     shellQuoted(list));
        script += commandLine(mergejobs::joinArguments(
            list, dir.filePath(QStringLiteral("shell-out/r%1.mp3").arg(round))));
        script += QStringLiteral("rm -f shell-*.MP3 shell-list.txt\n");
        const QString scriptPath = dir.filePath("loop.sh");
        QFile f(scriptPath);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(script.toUtf8());
        f.close();
        timer.restart();
        const int rc = QProcess::execute("/bin/bash", {scriptPath});
        shellMs += timer.elapsed();
        if (rc != 0) {
            std::fprintf(stderr, "the shell loop failed\n");
            return 1;
        }
        std::printf("round %d: page %.2f s, loop %.2f s (result %s, %lld bytes)\n", round + 1,
                    pageMs / 1000.0, shellMs / 1000.0, qPrintable(QFileInfo(result).fileName()),
                    QFileInfo(result).size());
    }
    std::printf("files %d x %.0f s, rounds %d: page %.2f s, shell loop %.2f s\n", files, seconds,
                rounds, pageMs / 1000.0, shellMs / 1000.0);
    std::printf("ratio %.3f\n", double(pageMs) / double(shellMs));
    return 0;
}
