// The noise-suppression page's batch against a plain shell loop that runs, per
// file, the same two ffmpeg command lines around the engine (as a small command)
// and the copy into the output folder.
//
//   bench_nspage [files] [seconds-of-audio]     (defaults 20 30)
//
// Runs headless (offscreen) unless a display is chosen with QT_QPA_PLATFORM.

#include "EffectBench.h"
#include "EffectJob.h"
#include "FfmpegJob.h"
#include "JobRun.h"
#include "JobThreads.h"
#include "NSItem.h"
#include "NoiseSuppressionWidget.h"
#include "NsJob.h"
#include "Paths.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using effectbench::commandLine;
using effectbench::quoted;
using effectbench::waitFor;

// Generates the WAV takes, hands their folder to one page and waits for a row per file, then times
// both sides in each round: first the page's batch, then a bash script with the matching commands.
// The page and its rows live through all rounds, so the rows go back to state 0 before each batch,
// while the loop gets a new output folder every time. The medians of both sides make the ratio on
// the last line. A failed generation, a timeout or a failed script ends the run with 1 and no
// ratio.
int main(int argc, char *argv[])
{
    // Qt chooses its platform plugin while QApplication is constructed, so the variable has to be
    // set before that; a value from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int files = argc > 1 ? atoi(argv[1]) : 20;
    const double seconds = argc > 2 ? atof(argv[2]) : 30.0;
    // With 3 rounds the median is the second of the sorted times; with 4 it is the third, as index
    // 4 / 2 is 2.
    const int rounds = argc > 3 ? atoi(argv[3]) : 3;
    const QString cleaner = QCoreApplication::applicationDirPath() + "/ns_clean";

    initTonariaResources();
    makePrivateFolder(appDataFolder());
    testmedia::useSystemTools();
    QTemporaryDir dir;
    const QString inputs = dir.filePath("in");
    QDir().mkpath(inputs);
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        // The number is padded to two digits: take00.wav up to take19.wav for 20 files. The tone
        // below rises with it, from 220 Hz to 600 Hz.
        const QString path =
            QStringLiteral("%1/take%2.wav").arg(inputs).arg(i, 2, 10, QLatin1Char('0'));
        if (!testmedia::generate(
                path,
                {"-f", "lavfi", "-i",
                 QStringLiteral("anoisesrc=amplitude=0.05:duration=%1").arg(seconds), "-f", "lavfi",
                 "-i",
                 QStringLiteral("sine=frequency=%1:duration=%2").arg(220 + 20 * i).arg(seconds),
                 "-filter_complex", "amix=inputs=2", "-ac", "2", "-ar", "44100"}))
            return 1;
        paths << path;
    }
    gUserInfo->workFolder = dir.filePath("work/");
    QDir().mkpath(gUserInfo->workFolder);
    gUserInfo->setOutputFolder(dir.filePath("page-out"));

    NoiseSuppression page;
    page.resize(1297, 623);
    page.show();
    auto *list = page.findChild<QListWidget *>("atempoList");
    auto *footer = page.findChild<QStackedWidget *>("footerstackedWidget");
    QList<QUrl> urls{QUrl::fromLocalFile(inputs)};
    page.addDrap(urls);
    // A full list is not enough: a modal dialog that is still open counts as an unfinished add.
    if (!waitFor([&] { return list->count() == files && !QApplication::activeModalWidget(); },
                 120000)) {
        std::fprintf(stderr, "adding failed: %d rows\n", list->count());
        return 1;
    }
    QTest::qWait(100);

    std::vector<qint64> pageTimes, loopTimes;
    const QString work = dir.filePath("shell-work");
    QDir().mkpath(work);
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < list->count(); ++i)
            qobject_cast<NSItem *>(list->itemWidget(list->item(i)))->setState(0);
        QElapsedTimer timer;
        timer.start();
        page.findChild<QPushButton *>("startStaticButton")->click();
        // Index 0 means that no batch is running. The click must have moved the footer off it
        // before this first check, or the wait would end at once and time nothing.
        if (!waitFor([&] { return footer->currentIndex() == 0; }, 1200000)) {
            std::fprintf(stderr, "batch did not finish\n");
            return 1;
        }
        pageTimes.push_back(timer.elapsed());
        // Comes after the time is taken, so it does not count for the page, and before the loop,
        // so that the two do not overlap.
        jobthreads::stopAll(5000);

        // The same steps from a shell loop: first pass, engine, the MP3 pass into the
        // output folder, clean-up.
        const QString shellOut = dir.filePath(QStringLiteral("shell-out-%1").arg(round));
        QDir().mkpath(shellOut);
        QString script;
        for (int i = 0; i < paths.size(); ++i) {
            const QString wav = QStringLiteral("%1/%2.wav").arg(work).arg(i);
            const QString clean = QStringLiteral("%1/%2_ns.wav").arg(work).arg(i);
            const QString mp3 = QStringLiteral("%1/take%2.mp3").arg(shellOut).arg(i);
            script +=
                commandLine(gUserInfo->ffmpegPath, nsjob::firstPassArguments(paths[i], wav), true);
            // Passed as no ffmpeg run: the extra options would break the engine command's fixed
            // count of three arguments, and its exit code 2 would stop the script.
            script += commandLine(cleaner, {wav, clean, QString::number(nsjob::policyForLevel(3))},
                                  false);
            script += commandLine(gUserInfo->ffmpegPath,
                                  jobrun::withOutputFormat(effectjob::mp3PassArguments(clean, mp3),
                                                           jobrun::muxerFor(".mp3")),
                                  true);
            script += QStringLiteral("rm -f %1 %2\n").arg(quoted(wav), quoted(clean));
        }
        loopTimes.push_back(effectbench::runLoop(dir.filePath("loop.sh"), script));
        if (loopTimes.back() < 0) {
            std::fprintf(stderr, "shell loop failed\n");
            return 1;
        }
    }
    const qint64 pageMs = effectbench::median(pageTimes);
    const qint64 shellMs = effectbench::median(loopTimes);
    // The page's folder collects the outputs of all rounds, while the loop's count is taken from
    // round 0 alone.
    const int pageOutputs = QDir(dir.filePath("page-out")).entryList(QDir::Files).size();
    const QString shellOut = dir.filePath("shell-out-0");
    const int shellOutputs = QDir(shellOut).entryList(QDir::Files).size();
    std::printf("batch of %d x %.0f s WAV -> clean MP3: page %lld ms (median of %d, %d outputs), "
                "shell loop %lld ms (%d outputs)\n",
                files, seconds, pageMs, rounds, pageOutputs, shellMs, shellOutputs);
    // Below 1 the page was faster: 9000 ms against 10000 ms gives 0.900.
    std::printf("ratio %.3f\n", double(pageMs) / double(shellMs));
    return 0;
}
