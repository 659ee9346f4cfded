// The background-music page's batch against a plain shell loop of the same two
// ffmpeg command lines per file (the mix into a work WAV, its MP3 pass).
//
//   bench_bgmpage [files] [seconds-of-audio]     (defaults 20 30)
//
// Runs headless (offscreen) unless a display is chosen with QT_QPA_PLATFORM.

#include "AddBGMWidget.h"
#include "BGMItem.h"
#include "BgmJob.h"
#include "EffectBench.h"
#include "EffectJob.h"
#include "JobRun.h"
#include "JobThreads.h"
#include "MediaProbe.h"
#include "Paths.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

using effectbench::commandLine;
using effectbench::waitFor;

// Fills the page with generated takes once, then in each round times the page's batch and a shell
// loop over the same files. Each side is judged by the median of its rounds. Any setup step, batch
// or loop that is seen to fail ends the run with 1 and no ratio.
int main(int argc, char *argv[])
{
    // A platform chosen by the caller is kept. Both variables are set before the QApplication,
    // which reads the platform when it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    // Qt then returns test locations for the writable standard paths, so this has to precede the
    // first use of such a path.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int files = argc > 1 ? atoi(argv[1]) : 20;
    const double seconds = argc > 2 ? atof(argv[2]) : 30.0;
    // A third argument sets the number of rounds, 3 by default.
    const int rounds = argc > 3 ? atoi(argv[3]) : 3;

    initTonariaResources();
    makePrivateFolder(appDataFolder());
    testmedia::useSystemTools();
    QTemporaryDir dir;
    const QString inputs = dir.filePath("in");
    QDir().mkpath(inputs);
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        const QString path =
            QStringLiteral("%1/take%2.wav").arg(inputs).arg(i, 2, 10, QLatin1Char('0'));
        if (!testmedia::tone(path, seconds, {"-ac", "2"}))
            return 1;
        paths << path;
    }
    const QString music = dir.filePath("music.mp3");
    // The music lasts 7 s, so a 30 s take needs it more than four times over and the looping is
    // really exercised.
    if (!testmedia::generate(music, {"-f", "lavfi", "-i", "sine=frequency=880:duration=7"}))
        return 1;
    MediaProfile musicProfile;
    if (!probeAudioFile(music, musicProfile))
        return 1;
    gUserInfo->workFolder = dir.filePath("work/");
    QDir().mkpath(gUserInfo->workFolder);
    gUserInfo->setOutputFolder(dir.filePath("page-out"));

    AddBGMWidget page;
    page.resize(1297, 623);
    page.show();
    auto *list = page.findChild<QListWidget *>("atempoList");
    auto *footer = page.findChild<QStackedWidget *>("footerstackedWidget");
    QList<QUrl> urls{QUrl::fromLocalFile(inputs)};
    page.addDrap(urls);
    // The rows appear while the event loop runs. Waiting for the modal window to go as well keeps
    // the later clicks from being blocked by it.
    if (!waitFor([&] { return list->count() == files && !QApplication::activeModalWidget(); },
                 120000)) {
        std::fprintf(stderr, "adding failed: %d rows\n", list->count());
        return 1;
    }
    // Each row gets the same music with looping on, to match the mix arguments built for the shell
    // loop below; a change here has to be made there too.
    for (int i = 0; i < list->count(); ++i) {
        auto *row = qobject_cast<BGMItem *>(list->itemWidget(list->item(i)));
        row->setBgmProfile(musicProfile);
        row->setLoop(true);
    }
    QTest::qWait(100);

    std::vector<qint64> pageTimes, loopTimes;
    const QString work = dir.filePath("shell-work");
    QDir().mkpath(work);
    // The same rows serve all rounds, so their state is put back to 0 before the timer starts.
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < list->count(); ++i)
            qobject_cast<BGMItem *>(list->itemWidget(list->item(i)))->setState(0);
        QElapsedTimer timer;
        timer.start();
        page.findChild<QPushButton *>("startStaticButton")->click();
        // The batch counts as over when the footer is back on its page 0; the limit of 1200000 ms
        // is 20 minutes.
        if (!waitFor([&] { return footer->currentIndex() == 0; }, 1200000)) {
            std::fprintf(stderr, "batch did not finish\n");
            return 1;
        }
        pageTimes.push_back(timer.elapsed());
        // Comes after the page's time is taken, so it is not counted, and before the shell loop,
        // which is to run on its own.
        jobthreads::stopAll(5000);

        // The same two command lines per file from a shell loop, and the work WAV removed.
        const QString shellOut = dir.filePath(QStringLiteral("shell-out-%1").arg(round));
        QDir().mkpath(shellOut);
        QString script;
        for (int i = 0; i < paths.size(); ++i) {
            const QString wav = QStringLiteral("%1/%2.wav").arg(work).arg(i);
            const QString mp3 = QStringLiteral("%1/take%2.mp3").arg(shellOut).arg(i);
            // The mix writes the WAV that the next command reads, so the order within a file is
            // fixed: for file 0, mix into 0.wav, encode to take0.mp3, remove 0.wav.
            script += commandLine(gUserInfo->ffmpegPath,
                                  bgmjob::mixArguments(paths[i], music, true, wav), true);
            script += commandLine(gUserInfo->ffmpegPath,
                                  jobrun::withOutputFormat(effectjob::mp3PassArguments(wav, mp3),
                                                           jobrun::muxerFor(".mp3")),
                                  true);
            // Removing the WAV is part of the timed script, and it keeps the loop down to one work
            // file at a time.
            script += QStringLiteral("rm -f %1\n").arg(effectbench::quoted(wav));
        }
        loopTimes.push_back(effectbench::runLoop(dir.filePath("loop.sh"), script));
        // A negative time marks a failed loop and must not reach the median.
        if (loopTimes.back() < 0) {
            std::fprintf(stderr, "shell loop failed\n");
            return 1;
        }
    }
    // The median keeps one disturbed round from deciding the result: 900, 950 and 1400 ms give
    // 950.
    const qint64 pageMs = effectbench::median(pageTimes);
    const qint64 shellMs = effectbench::median(loopTimes);
    // The output counts are printed for the reader to judge and are not checked. The page writes
    // to one folder in all rounds, while the shell count covers round 0 alone, so the two need not
    // be equal.
    const int pageOutputs = QDir(dir.filePath("page-out")).entryList(QDir::Files).size();
    const QString shellOut = dir.filePath("shell-out-0");
    const int shellOutputs = QDir(shellOut).entryList(QDir::Files).size();
    std::printf("batch of %d x %.0f s WAV with looped music -> MP3: page %lld ms (median of %d, "
                "%d outputs), shell loop %lld ms (%d outputs)\n",
                files, seconds, pageMs, rounds, pageOutputs, shellMs, shellOutputs);
    std::printf("ratio %.3f\n", double(pageMs) / double(shellMs));
    return 0;
}
