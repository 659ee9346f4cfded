// The merge page against a plain shell loop running the same ten transcodes into
// PCM intermediates and the same join (one MP3 encode), one after another.
//
//   bench_mergepage [files] [seconds-of-audio] [rounds]     (defaults 10 30 5)
//
// Each round runs the page's merge and the shell loop, in turn one or the other
// first, so a drift of the machine's speed favours neither. The last line is the
// median of the rounds' ratios.
// Runs headless (offscreen) unless a display is chosen with QT_QPA_PLATFORM.

#include "BenchKit.h"
#include "CoverFrame.h"
#include "FfmpegJob.h"
#include "JobRun.h"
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

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using testsupport::shellQuoted;
using testsupport::waitFor;

// Builds one line of the shell script. Arguments are quoted one by one so that paths with spaces
// survive bash, and each line gets its own progress file. Input comes from /dev/null because
// ffmpeg otherwise listens for keys on stdin; its output is dropped, but its exit code still
// reaches the script's set -e.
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
    // Both variables are only defaults and yield to what the caller has set. The platform must be
    // chosen before QApplication is constructed, because the plugin is loaded there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*.debug=false");
    // From here on QStandardPaths answers with its test locations instead of the user's own, so
    // this has to precede the first path lookup.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int files = argc > 1 ? atoi(argv[1]) : 10;
    const double seconds = argc > 2 ? atof(argv[2]) : 30.0;
    const int rounds = argc > 3 ? atoi(argv[3]) : 5;

    initTonariaResources();
    registerMediaProfile();
    makePrivateFolder(appDataFolder());
    testmedia::useSystemTools();
    gUserInfo->audioTip = false;
    gUserInfo->mergeTip = true;
    QTemporaryDir dir;
    QList<MediaProfile> profiles;
    // Each input gets its own pitch: tone00.wav is 220 Hz, tone09.wav 400 Hz. The probed profiles
    // feed both the page and the shell script, in the same order.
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

    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        // The same command lines from a shell loop: the transcodes, the list, the join.
        QString script = QStringLiteral("set -e\ncd %1\n").arg(shellQuoted(appDataFolder()));
        // Bare file names are enough for the join list, since the list is written to the same
        // folder as the intermediates and ffmpeg's concat demuxer resolves relative names against
        // the list's folder.
        QStringList names;
        for (int i = 0; i < profiles.size(); ++i) {
            const QString out = QStringLiteral("%1/shell-%2.WAV").arg(appDataFolder()).arg(i);
            names << QFileInfo(out).fileName();
            // The rows write temporary names: the format is given.
            script += commandLine(jobrun::withOutputFormat(
                mergejobs::transcodeArguments(profiles[i].filePath, 0, profiles[i].durationMs, out),
                jobrun::muxerFor(mergejobs::intermediateExtension())));
        }
        const QString list = appDataFolder() + "/shell-list.txt";
        // The list text is used as printf's format, so its CR LF line ends are written as escapes
        // that printf turns back into the real bytes. Both placeholders are filled by one arg
        // call, so a percent sequence inside the list text is not taken for a placeholder.
        script +=
            QStringLiteral("printf '%1' > %2\n")
                .arg(QString::fromUtf8(mergejobs::concatList(names)).replace("\r\n", "\\r\\n"),
                     shellQuoted(list));
        const QString shellResult = dir.filePath(QStringLiteral("shell-out/r%1.mp3").arg(round));
        script += commandLine(jobrun::withOutputFormat(mergejobs::joinArguments(list, shellResult),
                                                       jobrun::muxerFor(".mp3")));
        // The clean-up runs inside the timed script, so its small cost counts towards the loop's
        // time.
        script += QStringLiteral("rm -f shell-*.WAV shell-list.txt\n");
        const QString scriptPath = dir.filePath("loop.sh");
        QFile f(scriptPath);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(script.toUtf8());
        // Closing flushes the script to disk before bash reads it.
        f.close();

        QElapsedTimer timer;
        qint64 shellMs = -1;
        // Uses the same timer as the page's run. That works because each side restarts it at its
        // own start and stores its figure before the other begins.
        const auto runShell = [&] {
            timer.restart();
            const int rc = QProcess::execute("/bin/bash", {scriptPath});
            shellMs = timer.elapsed();
            return rc == 0;
        };
        // Rounds 0, 2 and 4 run the page first, rounds 1 and 3 the loop.
        const bool shellFirst = round % 2 == 1;
        if (shellFirst && !runShell()) {
            std::fprintf(stderr, "the shell loop failed\n");
            return 1;
        }
        gUserInfo->outputFolder = dir.filePath("page-out");
        timer.restart();
        page.findChild<QPushButton *>("startStaticButton")->click();
        auto *cover = page.findChild<CoverFrame *>();
        auto *done = cover->findChild<QStackedWidget *>("upstackedWidget");
        // Index 1 of the stack is taken as the sign that the merge is done; the wait gives up
        // after ten minutes.
        if (!waitFor([&] { return done->currentIndex() == 1; }, 600000)) {
            std::fprintf(stderr, "the merge did not finish\n");
            return 1;
        }
        // Read before the result path is fetched and the OK button clicked, so neither counts as
        // merge time.
        const qint64 pageMs = timer.elapsed();
        const QString result = page.joinResultPath();
        cover->findChild<QPushButton *>("okButton")->click();
        if (!shellFirst && !runShell()) {
            std::fprintf(stderr, "the shell loop failed\n");
            return 1;
        }
        // Above 1 the page is slower: 6.0 s against 5.0 s gives 1.200. Pairing the two times
        // within a round keeps changes between rounds out of the ratio.
        ratios.push_back(double(pageMs) / double(shellMs));
        std::printf("round %d (%s first): page %.2f s, loop %.2f s, page/loop %.3f "
                    "(results %lld and %lld bytes)\n",
                    round + 1, shellFirst ? "loop" : "page", pageMs / 1000.0, shellMs / 1000.0,
                    ratios.back(), QFileInfo(result).size(), QFileInfo(shellResult).size());
        std::fflush(stdout);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("files %d x %.0f s, median of %d rounds\n", files, seconds, rounds);
    // With 5 rounds this is index 2, the third smallest; an even count takes the upper of the two
    // middle ratios.
    std::printf("ratio %.3f\n", ratios[ratios.size() / 2]);
    return 0;
}
