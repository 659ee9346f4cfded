// The conversion page's batch against a plain shell loop over the same ffmpeg
// command lines, and (with rows > 0) the program's peak memory with many rows
// in the list. The last line is "ratio <page/loop>".
//
//   bench_convertpage [files] [seconds-of-audio] [rows] [rounds]   (defaults 20 5 0 5)
//
// Each round is a process of its own: the page batch and the shell loop, in turn
// one or the other first. The last line is the median of the rounds' ratios, as
// the machine's speed drifts between runs.
//
// Runs headless (offscreen) unless a display is chosen with QT_QPA_PLATFORM.

#include "BenchKit.h"
#include "ConvertItem.h"
#include "FfmpegJob.h"
#include "MainWindow.h"
#include "NewConvertWidget.h"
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
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using testsupport::shellQuoted;

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QList<ConvertItem *> rowsOf(QListWidget *list)
{
    QList<ConvertItem *> rows;
    for (int i = 0; i < list->count(); ++i)
        if (auto *row = qobject_cast<ConvertItem *>(list->itemWidget(list->item(i))))
            rows << row;
    return rows;
}

using testsupport::waitFor;

} // namespace

// Runs this bench `rounds` times as child processes and prints each round's lines
// and the median ratio.
int runRounds(int argc, char *argv[], int rounds)
{
    QCoreApplication app(argc, argv);
    QStringList args;
    for (int i = 1; i < std::min(argc, 4); ++i)
        args << QString::fromLocal8Bit(argv[i]);
    while (args.size() < 3)
        args << (args.size() == 0 ? "20" : args.size() == 1 ? "5" : "0");
    args << "1";
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    args + QStringList{QString::number(r % 2)});
        if (!child.waitForFinished(900000) || child.exitCode() != 0) {
            std::fprintf(stderr, "round %d failed\n", r + 1);
            return 1;
        }
        const QStringList lines =
            QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("ratio ")))
                ratios.push_back(line.mid(6).toDouble());
            else
                std::printf("round %d: %s\n", r + 1, qPrintable(line));
        }
        std::printf("round %d: page/loop %.3f\n", r + 1, ratios.empty() ? 0.0 : ratios.back());
        std::fflush(stdout);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("ratio %.3f\n", ratios[ratios.size() / 2]);
    return 0;
}

int main(int argc, char *argv[])
{
    const int rounds = argc > 4 ? atoi(argv[4]) : 5;
    if (rounds > 1)
        return runRounds(argc, argv, rounds);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*.debug=false");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int files = argc > 1 ? atoi(argv[1]) : 20;
    const double seconds = argc > 2 ? atof(argv[2]) : 5.0;
    const int manyRows = argc > 3 ? atoi(argv[3]) : 0;
    const bool shellFirst = argc > 5 && atoi(argv[5]) != 0;

    initTonariaResources();
    makePrivateFolder(appDataFolder());
    testmedia::useSystemTools();
    QTemporaryDir dir;
    const QString inputs = dir.filePath("in");
    QDir().mkpath(inputs);
    for (int i = 0; i < files; ++i) {
        const QString path =
            QStringLiteral("%1/tone%2.wav").arg(inputs).arg(i, 2, 10, QLatin1Char('0'));
        if (!testmedia::generate(
                path,
                {"-f", "lavfi", "-i",
                 QStringLiteral("sine=frequency=%1:duration=%2").arg(220 + 20 * i).arg(seconds),
                 "-ac", "2"}))
            return 1;
    }

    MainWindow window;
    window.show();
    gUserInfo->audioTip = false;
    gUserInfo->setOutputFolder(dir.filePath("page-out"));
    auto *page = window.findChild<NewConvertWidget *>("convert");
    auto *list = page->findChild<QListWidget *>("convertList");
    auto *start = page->findChild<QPushButton *>("startStaticButton");
    const long baseKiB = peakKiB();

    QList<QUrl> urls{QUrl::fromLocalFile(inputs)};
    page->addDrap(urls);
    if (!waitFor([&] { return list->count() == files && !QApplication::activeModalWidget(); },
                 120000)) {
        std::fprintf(stderr, "adding failed: %d rows\n", list->count());
        return 1;
    }
    QTest::qWait(100);

    // The same command lines, each with the options the job runner adds, one after
    // another from a shell loop.
    gUserInfo->setOutputFolder(dir.filePath("shell-out"));
    QString script = QStringLiteral("set -e\n");
    for (ConvertItem *row : rowsOf(list)) {
        QStringList args = row->ffmpegArguments();
        args << "-hide_banner"
             << "-y"
             << "-progress" << FfmpegJob::newProgressFile();
        QStringList quoted{shellQuoted(gUserInfo->ffmpegPath)};
        for (const QString &a : args)
            quoted << shellQuoted(a);
        script += quoted.join(QLatin1Char(' ')) + QStringLiteral(" </dev/null >/dev/null 2>&1\n");
    }
    gUserInfo->setOutputFolder(dir.filePath("page-out"));
    const QString scriptPath = dir.filePath("loop.sh");
    QFile f(scriptPath);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write(script.toUtf8());
    f.close();

    QElapsedTimer timer;
    qint64 shellMs = -1;
    const auto runShell = [&] {
        timer.restart();
        const int rc = QProcess::execute("/bin/bash", {scriptPath});
        shellMs = timer.elapsed();
        return rc == 0;
    };
    // Rounds alternate which side goes first, so a drift of the machine's speed
    // during a round favours neither.
    if (shellFirst && !runShell()) {
        std::fprintf(stderr, "shell loop failed\n");
        return 1;
    }
    timer.start();
    start->click();
    const auto allDone = [&] {
        for (ConvertItem *row : rowsOf(list))
            if (row->state() != 2)
                return false;
        return true;
    };
    if (!waitFor(allDone, 600000)) {
        std::fprintf(stderr, "batch did not finish\n");
        return 1;
    }
    const qint64 pageMs = timer.elapsed();
    if (!shellFirst && !runShell()) {
        std::fprintf(stderr, "shell loop failed\n");
        return 1;
    }
    const int shellOutputs = QDir(dir.filePath("shell-out")).entryList(QDir::Files).size();

    std::printf("batch of %d x %.0f s WAV -> MP3: page %lld ms, shell loop %lld ms "
                "(%d shell outputs)\n",
                files, seconds, pageMs, shellMs, shellOutputs);
    const double ratio = double(pageMs) / double(shellMs);
    if (manyRows <= 0) {
        std::printf("ratio %.3f\n", ratio);
        return 0;
    }

    // Many rows: a folder of links to one short file.
    const QString many = dir.filePath("many");
    QDir().mkpath(many);
    const QString source = dir.filePath("short.mp3");
    testmedia::tone(source, 2.0);
    for (int i = 0; i < manyRows; ++i)
        QFile::link(source,
                    QStringLiteral("%1/song%2.mp3").arg(many).arg(i, 4, 10, QLatin1Char('0')));
    const long beforeKiB = peakKiB();
    QList<QUrl> manyUrls{QUrl::fromLocalFile(many)};
    timer.restart();
    page->addDrap(manyUrls);
    if (!waitFor(
            [&] { return list->count() == files + manyRows && !QApplication::activeModalWidget(); },
            600000)) {
        std::fprintf(stderr, "adding many failed: %d rows\n", list->count());
        return 1;
    }
    const qint64 addMs = timer.elapsed();
    // Scroll through the whole list once, as a user would.
    for (int i = 0; i < list->count(); i += 4) {
        list->scrollToItem(list->item(i));
        QApplication::processEvents();
    }
    std::printf("peak memory: %.1f MiB at start, %.1f MiB before the %d rows, %.1f MiB with %d "
                "rows in the list (added in %lld ms)\n",
                baseKiB / 1024.0, beforeKiB / 1024.0, manyRows, peakKiB() / 1024.0, list->count(),
                addMs);
    std::printf("ratio %.3f\n", ratio);
    return 0;
}
