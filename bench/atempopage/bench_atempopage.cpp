// The speed page's and the volume page's batches against a plain shell loop over
// the same ffmpeg command lines (the mean of one loop before and one after each batch).
//
//   bench_atempopage [files] [seconds-of-audio]     (defaults 20 30)
//
// Runs headless (offscreen) unless a display is chosen with QT_QPA_PLATFORM.

#include "AtempoItem.h"
#include "AtempoWidget.h"
#include "BenchKit.h"
#include "FfmpegJob.h"
#include "JobRun.h"
#include "MainWindow.h"
#include "Paths.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

using testsupport::shellQuoted;

QList<AtempoItem *> rowsOf(QListWidget *list)
{
    QList<AtempoItem *> rows;
    for (int i = 0; i < list->count(); ++i)
        if (auto *row = qobject_cast<AtempoItem *>(list->itemWidget(list->item(i))))
            rows << row;
    return rows;
}

using testsupport::waitFor;

struct Timing
{
    qint64 pageMs = -1;
    qint64 shellMs = -1;
};

// The rows' command lines, each with the options the runner adds, one after
// another from a shell loop writing into `folder`.
qint64 runShellLoop(const QList<AtempoItem *> &rows, const QString &folder, const QString &work)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QString script = QStringLiteral("set -e\n");
    int n = 0;
    for (AtempoItem *row : rows) {
        // The rows write temporary names: the format is given.
        QStringList args = jobrun::withOutputFormat(
            row->ffmpegArguments(QStringLiteral("%1/%2.mp3").arg(folder).arg(n++)),
            jobrun::muxerFor(".mp3"));
        args << "-hide_banner"
             << "-y"
             << "-progress" << FfmpegJob::newProgressFile();
        QStringList quoted{shellQuoted(gUserInfo->ffmpegPath)};
        for (const QString &a : args)
            quoted << shellQuoted(a);
        script += quoted.join(QLatin1Char(' ')) + QStringLiteral(" </dev/null >/dev/null 2>&1\n");
    }
    const QString scriptPath = work + "/loop.sh";
    QFile f(scriptPath);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    f.write(script.toUtf8());
    f.close();
    QElapsedTimer timer;
    timer.start();
    if (QProcess::execute("/bin/bash", {scriptPath}) != 0) {
        std::fprintf(stderr, "shell loop failed\n");
        return -1;
    }
    return timer.elapsed();
}

// One page: add the folder and set the bulk entry; then the shell loop, the
// page's batch and the shell loop again, so that a change of the machine's load
// during the run weighs on both sides alike.
Timing runPage(AtempoWidget *page, const QString &inputs, int files, int bulkIndex,
               const QString &work)
{
    Timing t;
    QDir().mkpath(work);
    gUserInfo->setOutputFolder(work + "/page-out");
    auto *list = page->findChild<QListWidget *>("atempoList");
    auto *start = page->findChild<QPushButton *>("startStaticButton");
    auto *combo = page->findChild<QComboBox *>("cboxBulkDeal");
    QList<QUrl> urls{QUrl::fromLocalFile(inputs)};
    page->addDrap(urls);
    if (!waitFor([&] { return list->count() == files && !QApplication::activeModalWidget(); },
                 120000)) {
        std::fprintf(stderr, "adding failed: %d rows\n", list->count());
        return t;
    }
    combo->setCurrentIndex(bulkIndex);
    emit combo->activated(bulkIndex);
    QTest::qWait(100);
    const QList<AtempoItem *> rows = rowsOf(list);

    const qint64 before = runShellLoop(rows, work + "/shell-out", work);
    QElapsedTimer timer;
    timer.start();
    start->click();
    const auto allDone = [&] {
        for (AtempoItem *row : rows)
            if (row->state() != 2)
                return false;
        return true;
    };
    if (!waitFor(allDone, 600000)) {
        std::fprintf(stderr, "batch did not finish\n");
        return t;
    }
    t.pageMs = timer.elapsed();
    const qint64 after = runShellLoop(rows, work + "/shell-out", work);
    if (before >= 0 && after >= 0)
        t.shellMs = (before + after) / 2;
    return t;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int files = argc > 1 ? atoi(argv[1]) : 20;
    const double seconds = argc > 2 ? atof(argv[2]) : 30.0;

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
    // The pages other than the start page are made after the window's first paint.
    if (!waitFor([&] { return window.findChild<QWidget *>("voice") != nullptr; }, 30000))
        return 1;
    // Speed 1.50 and volume 2.00: the fifth entry of each page.
    const Timing speed = runPage(window.findChild<AtempoWidget *>("atempo"), inputs, files, 4,
                                 dir.filePath("speed"));
    const Timing volume = runPage(window.findChild<AtempoWidget *>("voice"), inputs, files, 4,
                                  dir.filePath("volume"));
    if (speed.pageMs < 0 || speed.shellMs < 0 || volume.pageMs < 0 || volume.shellMs < 0)
        return 1;
    const double speedRatio = double(speed.pageMs) / double(speed.shellMs);
    const double volumeRatio = double(volume.pageMs) / double(volume.shellMs);
    std::printf("speed page: %d x %.0f s WAV -> MP3 at 1.50x: page %lld ms, shell loop %lld ms, "
                "ratio %.3f\n",
                files, seconds, speed.pageMs, speed.shellMs, speedRatio);
    std::printf("volume page: %d x %.0f s WAV -> MP3 at 2.00x: page %lld ms, shell loop %lld ms, "
                "ratio %.3f\n",
                files, seconds, volume.pageMs, volume.shellMs, volumeRatio);
    std::printf("ratio %.3f\n", qMax(speedRatio, volumeRatio));
    return 0;
}
