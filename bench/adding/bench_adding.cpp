// Adding a folder of short files to one page, from the drop until the last row is
// listed and the loading dialog is gone, against ffprobe over the same files run by
// "xargs -P<cores>" plus the adder's 1 s pause; then clearing the list. Prints the
// clearing time, the page's main-thread CPU and resident memory per row, and last
// "ratio <page/loop>".
//
//   bench_adding [files] [seconds-of-audio] [page]     (defaults 200 2 convert)
//
// page: convert cut merge extract speed volume noise music (the extraction page
// gets short videos). Runs headless (offscreen) unless a display is chosen with
// QT_QPA_PLATFORM, with a sound server of its own for the previews.

#include "AddBGMWidget.h"
#include "AtempoWidget.h"
#include "BenchKit.h"
#include "ClippingWidget.h"
#include "ExtractWidget.h"
#include "MainWindow.h"
#include "MergeWidget.h"
#include "NewConvertWidget.h"
#include "NoiseSuppressionWidget.h"
#include "PageTestKit.h"
#include "Paths.h"
#include "RowBench.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <cstdio>

namespace {

template <class Page> bool dropOn(QWidget *page, QList<QUrl> &urls)
{
    auto *p = qobject_cast<Page *>(page);
    if (p)
        p->addDrap(urls);
    return p;
}

void drop(QWidget *page, QList<QUrl> &urls)
{
    dropOn<NewConvertWidget>(page, urls) || dropOn<ClippingWidget>(page, urls) ||
        dropOn<ExtractWidget>(page, urls) || dropOn<MergeWidget>(page, urls) ||
        dropOn<AtempoWidget>(page, urls) || dropOn<NoiseSuppression>(page, urls) ||
        dropOn<AddBGMWidget>(page, urls);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int files = argc > 1 ? atoi(argv[1]) : 200;
    const double seconds = argc > 2 ? atof(argv[2]) : 2.0;
    const QString pageName = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("convert");
    const rowbench::PageInfo *info = rowbench::pageInfo(pageName);
    if (!info || files < 1) {
        std::fprintf(stderr, "usage: bench_adding [files] [seconds-of-audio] "
                             "[convert|cut|merge|extract|speed|volume|noise|music]\n");
        return 2;
    }
    const bool video = pageName == QLatin1String("extract");

    initTonariaResources();
    makePrivateFolder(appDataFolder());
    testmedia::useSystemTools();
    QTemporaryDir dir;
    // Previews play into a sound server of the benchmark's own.
    pagekit::OwnSoundServer sound;
    if (!sound.start(dir.filePath("sound")))
        std::fprintf(stderr, "no sound server of its own\n");
    const QString folder = dir.filePath("in");
    QDir().mkpath(folder);
    const QString suffix = video ? QStringLiteral(".mp4") : QStringLiteral(".mp3");
    const QString source = dir.filePath("source") + suffix;
    const bool made = rowbench::makeSource(source, video, seconds);
    if (!made)
        return 1;
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        const QString path =
            QStringLiteral("%1/song%2").arg(folder).arg(i, 4, 10, QChar('0')) + suffix;
        if (!QFile::copy(source, path))
            return 1;
        paths << path;
    }

    gUserInfo->audioTip = false;
    MainWindow window;
    window.show();
    // No first-use guides over the page.
    gUserInfo->clipTip = true;
    gUserInfo->mergeTip = true;
    const rowbench::OpenPage open = rowbench::openPage(window, *info);
    if (!open.list || !open.clear) {
        std::fprintf(stderr, "no page %s with its list and clear button\n", info->object);
        return 1;
    }
    QWidget *page = open.page;
    QListWidget *list = open.list;

    const double rssBefore = rowbench::residentKib();
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = rowbench::threadCpuMs();
    // The window hands a drop to its current page.
    QList<QUrl> urls{QUrl::fromLocalFile(folder)};
    drop(page, urls);
    // The user waits for the rows and for the loading dialog to go.
    testsupport::waitFor(
        [&] { return list->count() >= files && !QApplication::activeModalWidget(); }, 600000);
    const qint64 pageMs = timer.elapsed();
    const double cpuMs = rowbench::threadCpuMs() - cpuStart;
    if (list->count() != files) {
        std::fprintf(stderr, "adding failed: %d rows\n", list->count());
        return 1;
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const double rssAfter = rowbench::residentKib();

    // Clearing, from the confirmation until the list is empty and its rows are gone.
    const qint64 clearMs = rowbench::clearTimed(open.clear);
    if (list->count() != 0) {
        std::fprintf(stderr, "clearing failed: %d rows\n", list->count());
        return 1;
    }

    const int cores = QThread::idealThreadCount();
    QProcess xargs;
    xargs.setStandardOutputFile(QProcess::nullDevice());
    xargs.setStandardErrorFile(QProcess::nullDevice());
    timer.restart();
    xargs.start(QStringLiteral("xargs"),
                {QStringLiteral("-0"), QStringLiteral("-n"), QStringLiteral("1"),
                 QStringLiteral("-P"), QString::number(cores), gUserInfo->ffprobePath});
    xargs.write(paths.join(QChar('\0')).toLocal8Bit() + '\0');
    xargs.closeWriteChannel();
    if (!xargs.waitForFinished(600000) || xargs.exitCode() != 0) {
        std::fprintf(stderr, "xargs failed\n");
        return 1;
    }
    const qint64 loopMs = timer.elapsed() + 1000;

    std::printf("%s page, %d x %.0f s %s as a folder: page %lld ms until the last row, "
                "xargs -P%d ffprobe + 1 s pause %lld ms\n",
                info->name, files, seconds, video ? "MP4" : "MP3", pageMs, cores, loopMs);
    std::printf("clear-ms %lld\n", clearMs);
    std::printf("cpu-per-row-ms %.2f\n", cpuMs / files);
    std::printf("memory-per-row-kib %.1f\n", (rssAfter - rssBefore) / files);
    std::printf("ratio %.3f\n", double(pageMs) / double(loopMs));
    return 0;
}
