// The cut and extraction pages' batches against a plain shell loop over the same
// ffmpeg command lines: each of two generated songs split into equal parts, all parts
// cut; then ranges of 20 s of two generated videos, the sound of each extracted.
//
//   bench_clippages [songs] [seconds-per-song] [parts] [ranges]   (defaults 2 300 10 10)
//
// The extraction page plays its preview in its own player: run it where the tests run
// (an X display and a sound server). The last line is the larger of the two ratios.

#include "BenchKit.h"
#include "ClippingWidget.h"
#include "ExtractWidget.h"
#include "FfmpegJob.h"
#include "FragmentJob.h"
#include "OutputItem.h"
#include "OutputSide.h"
#include "Paths.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

#include <cstdio>

namespace {

using testsupport::shellQuoted;
using testsupport::waitFor;

// Runs the same command lines as `side`'s rows one after another in a shell; its time
// in ms, or -1.
qint64 shellLoop(OutputSide *side, const QString &folder, const QString &name)
{
    // The loop has a folder of its own because it reuses the rows' output names; in a shared
    // folder it could overwrite the page's files.
    const QString shellOut = folder + QStringLiteral("/") + name + QStringLiteral("-shell-out");
    QDir().mkpath(shellOut);
    // With set -e bash stops at the first command that fails and returns its code, which turns the
    // result into -1 below.
    QString script = QStringLiteral("set -e\n");
    // Source, range and name are read from the rows themselves, so both sides do the same cuts.
    for (int i = 0; i < side->rowCount(); ++i) {
        const OutputItem *r = side->row(i);
        // As the rows run them: the format given, since a row writes a temporary name.
        QStringList args = jobrun::withOutputFormat(
            fragment::arguments(r->mediaProfile().filePath, r->startMs(), r->endMs(),
                                shellOut + QLatin1Char('/') + r->outputName()),
            jobrun::muxerFor(".MP3"));
        // Progress reporting costs ffmpeg some work, so the loop's commands carry it as well.
        args << "-hide_banner"
             << "-y"
             << "-progress" << FfmpegJob::newProgressFile();
        QStringList quoted{shellQuoted(gUserInfo->ffmpegPath)};
        for (const QString &a : args)
            quoted << shellQuoted(a);
        // ffmpeg reads keys from its standard input, so that is taken from /dev/null; its messages
        // are dropped.
        script += quoted.join(QLatin1Char(' ')) + QStringLiteral(" </dev/null >/dev/null 2>&1\n");
    }
    const QString scriptPath = folder + QStringLiteral("/") + name + QStringLiteral("-loop.sh");
    QFile f(scriptPath);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    f.write(script.toUtf8());
    // Closing flushes the script to disk before bash opens it.
    f.close();
    QElapsedTimer timer;
    timer.start();
    const int rc = QProcess::execute("/bin/bash", {scriptPath});
    const qint64 ms = timer.elapsed();
    // Clean-up after the time is read. It goes by name alone, an underscore and no dot: "a_1" is
    // removed, "a_1.txt" stays.
    for (const QString &p : QDir(appDataFolder()).entryList(QDir::Files))
        if (p.contains(QLatin1Char('_')) && !p.contains(QLatin1Char('.')))
            QFile::remove(appDataFolder() + QLatin1Char('/') + p);
    return rc == 0 ? ms : -1;
}

// Starts `side`'s batch with the page's start button; the batch's time in ms, or -1 when
// it did not finish or a row did not end done.
qint64 runBatch(QWidget &page, OutputSide *side)
{
    auto *footer = page.findChild<QStackedWidget *>("stackedWidget_3");
    QElapsedTimer timer;
    timer.start();
    page.findChild<QPushButton *>("startStaticButton")->click();
    // The footer's return to page 0 marks the end of the batch; 900000 ms are 15 minutes.
    if (!waitFor([&] { return footer->currentIndex() == 0; }, 900000)) {
        std::fprintf(stderr, "batch did not finish\n");
        return -1;
    }
    // Taken before the rows are checked, so that the check is not measured.
    const qint64 ms = timer.elapsed();
    // The footer tells only that the batch is over. A row that ended in another state than 2 did
    // not do its work, and its time would flatter the page.
    for (int i = 0; i < side->rowCount(); ++i)
        if (side->row(i)->state() != 2) {
            std::fprintf(stderr, "row %d ended in state %d\n", i, side->row(i)->state());
            return -1;
        }
    return ms;
}

// Generates two videos, adds the ranges through the page's own controls, then times the page's
// batch and the shell loop over the resulting rows. Returns 0 and sets *ratio on success; on
// failure it returns 1 and leaves *ratio as it was.
int extractionBench(const QString &folder, int ranges, double *ratio)
{
    const int videos = 2;
    // Division rounded up, so that the videos together hold at least the ranges asked for: 10
    // gives 5 each; 7 gives 4, and the second video then supplies only 3.
    const int perVideo = (ranges + videos - 1) / videos;
    const int rangeMs = 20000;
    const QString inputs = folder + QStringLiteral("/videos");
    QDir().mkpath(inputs);
    for (int i = 0; i < videos; ++i) {
        // One second more than the ranges need: 5 ranges of 20 s give 101 s, so the last one,
        // ending at 100 s, lies inside the video.
        const QString seconds = QString::number(perVideo * rangeMs / 1000 + 1);
        if (!testmedia::generate(
                QStringLiteral("%1/video%2.mp4").arg(inputs).arg(i),
                {"-f", "lavfi", "-i",
                 QStringLiteral("testsrc=size=320x240:rate=25:duration=") + seconds, "-f", "lavfi",
                 "-i", QStringLiteral("sine=frequency=%1:duration=").arg(440 + 110 * i) + seconds,
                 "-ac", "2", "-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac"}))
            return 1;
    }
    ExtractWidget page;
    page.setObjectName("extract");
    page.setPageMode(1);
    page.resize(1280, 609);
    page.show();
    gUserInfo->setOutputFolder(folder + QStringLiteral("/extract-out"));
    auto *inputList = page.findChild<QListWidget *>("inputList");
    QList<QUrl> urls{QUrl::fromLocalFile(inputs)};
    page.addDrap(urls);
    if (!waitFor([&] { return inputList->count() == videos && !QApplication::activeModalWidget(); },
                 120000)) {
        std::fprintf(stderr, "adding videos failed: %d rows\n", inputList->count());
        return 1;
    }
    auto *start = page.findChild<QTimeEdit *>("handStartTime");
    auto *end = page.findChild<QTimeEdit *>("handEndTime");
    auto *output = page.findChild<QPushButton *>("outputButton");
    int made = 0;
    // `made` counts over both videos and ends both loops, which keeps an uneven number of ranges
    // exact.
    for (int i = 0; i < videos && made < ranges; ++i) {
        inputList->setCurrentRow(i);
        for (int k = 0; k < perVideo && made < ranges; ++k, ++made) {
            // The end is moved before the start, so that within a video the range stays valid at
            // each step. From 0-20 s to 20-40 s, moving the start first would make it meet the old
            // end at 20 s.
            end->setTime(QTime(0, 0).addMSecs((k + 1) * rangeMs));
            start->setTime(QTime(0, 0).addMSecs(k * rangeMs));
            output->click();
        }
    }
    // The preview is paused: the batch alone is measured.
    auto *play = page.findChild<QCheckBox *>("playCheck");
    // click() rather than setChecked(), as only a click also emits clicked() to the page.
    if (play->isChecked())
        play->click();
    OutputSide *side = page.outputSide();
    // A click that added no row would leave the batch with less work than the printed line claims.
    if (side->rowCount() != ranges) {
        std::fprintf(stderr, "%d extraction rows\n", side->rowCount());
        return 1;
    }
    // Lets the event loop deal with what the clicks left pending before the timer starts.
    QTest::qWait(300);
    const qint64 pageMs = runBatch(page, side);
    // The shell loop is skipped after a failed batch. A shell time of 0 is refused too, as it is
    // the divisor.
    const qint64 shellMs = pageMs < 0 ? -1 : shellLoop(side, folder, QStringLiteral("extract"));
    if (pageMs < 0 || shellMs <= 0) {
        std::fprintf(stderr, "extraction runs failed\n");
        return 1;
    }
    *ratio = double(pageMs) / double(shellMs);
    std::printf("%d ranges of %d s from %d videos: page %lld ms, shell loop %lld ms, ratio %.3f\n",
                side->rowCount(), rangeMs / 1000, videos, pageMs, shellMs, *ratio);
    return 0;
}

} // namespace

// Runs the cut bench here and then the extraction bench, in one process and one temporary folder.
// Each part first compares its row count with the number asked for, so a ratio always stands for
// the full amount of work.
int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    // Sends Qt's writable standard paths to test locations; it has to come before the data folder
    // is made below.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int songs = argc > 1 ? atoi(argv[1]) : 2;
    const double seconds = argc > 2 ? atof(argv[2]) : 300.0;
    const int parts = argc > 3 ? atoi(argv[3]) : 10;
    const int ranges = argc > 4 ? atoi(argv[4]) : 10;

    initTonariaResources();
    makePrivateFolder(appDataFolder());
    testmedia::useSystemTools();
    gUserInfo->audioTip = false;
    gUserInfo->clueTip = true;
    gUserInfo->setTimeTip(true);
    QTemporaryDir dir;
    const QString inputs = dir.filePath("in");
    QDir().mkpath(inputs);
    for (int i = 0; i < songs; ++i) {
        const QString path = QStringLiteral("%1/song%2.wav").arg(inputs).arg(i);
        if (!testmedia::generate(
                path,
                {"-f", "lavfi", "-i",
                 QStringLiteral("sine=frequency=%1:duration=%2").arg(330 + 110 * i).arg(seconds),
                 "-ac", "2"}))
            return 1;
    }

    ClippingWidget page;
    page.setPageMode(0);
    page.resize(1280, 609);
    page.show();
    gUserInfo->setOutputFolder(dir.filePath("page-out"));
    auto *inputList = page.findChild<QListWidget *>("inputList");
    QList<QUrl> urls{QUrl::fromLocalFile(inputs)};
    page.addDrap(urls);
    if (!waitFor([&] { return inputList->count() == songs && !QApplication::activeModalWidget(); },
                 120000)) {
        std::fprintf(stderr, "adding failed: %d rows\n", inputList->count());
        return 1;
    }
    // Each song in equal parts, as the user chooses them.
    auto *tabs = page.findChild<QTabWidget *>("tabWidget");
    auto *count = page.findChild<QComboBox *>("countSelect");
    auto *output = page.findChild<QPushButton *>("outputButton");
    // The song is selected before its parts are added, since the output button works on the page's
    // current choice.
    for (int i = 0; i < songs; ++i) {
        inputList->setCurrentRow(i);
        tabs->setCurrentIndex(1);
        // findData returns -1 for a number the combo box does not offer, which clears the
        // selection. So `parts` has to be one of its entries; the row count below is the check.
        count->setCurrentIndex(count->findData(parts));
        output->click();
    }
    // The preview is paused: the batch alone is measured.
    auto *play = page.findChild<QCheckBox *>("playCheck");
    if (play->isChecked())
        play->click();
    OutputSide *side = page.outputSide();
    // Two songs in 10 parts must give 20 rows.
    if (side->rowCount() != songs * parts) {
        std::fprintf(stderr, "%d rows\n", side->rowCount());
        return 1;
    }
    QTest::qWait(300);

    const qint64 pageMs = runBatch(page, side);
    // Runs after the batch because it takes its command lines from the same rows, and the two must
    // not compete for the processor.
    const qint64 shellMs = pageMs < 0 ? -1 : shellLoop(side, dir.path(), QStringLiteral("cut"));
    if (pageMs < 0 || shellMs <= 0) {
        std::fprintf(stderr, "cut runs failed\n");
        return 1;
    }
    std::printf(
        "%d fragments of %.0f s from %d songs of %.0f s: page %lld ms, shell loop %lld ms\n",
        side->rowCount(), seconds / parts, songs, seconds, pageMs, shellMs);
    const double cutRatio = double(pageMs) / double(shellMs);
    std::printf("cut ratio %.3f\n", cutRatio);
    double extractRatio = 0;
    // With 0 ranges the extraction is left out; its ratio stays 0, and the maximum below is then
    // the cut ratio.
    if (ranges > 0 && extractionBench(dir.path(), ranges, &extractRatio) != 0)
        return 1;
    // The larger ratio is the slower page against its loop, so one good page cannot hide a poor
    // one.
    std::printf("ratio %.3f\n", qMax(cutRatio, extractRatio));
    return 0;
}
