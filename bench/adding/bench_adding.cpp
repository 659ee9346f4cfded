// Adding a folder of short MP3 files to the conversion page, from the drop until
// the last row is listed, against ffprobe over the same files run by
// "xargs -P<cores>" plus the adder's 1 s pause. The last line is "ratio <page/loop>".
//
//   bench_adding [files] [seconds-of-audio]     (defaults 200 2)
//
// Runs headless (offscreen) unless a display is chosen with QT_QPA_PLATFORM.

#include "MainWindow.h"
#include "NewConvertWidget.h"
#include "Paths.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "WaitFor.h"
#include "init_resources.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <ctime>

namespace {

// CPU time of the calling (main) thread: the page's own cost, whatever the load.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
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

    initTonariaResources();
    makePrivateFolder(appDataFolder());
    testmedia::useSystemTools();
    QTemporaryDir dir;
    const QString folder = dir.filePath("in");
    QDir().mkpath(folder);
    const QString source = dir.filePath("source.mp3");
    if (!testmedia::tone(source, seconds))
        return 1;
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        const QString path = QStringLiteral("%1/song%2.mp3").arg(folder).arg(i, 4, 10, QChar('0'));
        if (!QFile::copy(source, path))
            return 1;
        paths << path;
    }

    MainWindow window;
    window.show();
    gUserInfo->audioTip = false;
    auto *page = window.findChild<NewConvertWidget *>("convert");
    auto *list = page->findChild<QListWidget *>("convertList");
    QTest::qWait(200);

    QElapsedTimer timer;
    timer.start();
    const double cpuStart = threadCpuMs();
    QList<QUrl> urls{QUrl::fromLocalFile(folder)};
    page->addDrap(urls);
    testsupport::waitFor([&] { return list->count() >= files; }, 600000);
    const qint64 pageMs = timer.elapsed();
    const double cpuMs = threadCpuMs() - cpuStart;
    if (list->count() != files) {
        std::fprintf(stderr, "adding failed: %d rows\n", list->count());
        return 1;
    }
    // Let the add finish before the window goes.
    testsupport::waitFor([] { return !QApplication::activeModalWidget(); }, 600000);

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

    std::printf("%d x %.0f s MP3 as a folder: page %lld ms until the last row, xargs -P%d "
                "ffprobe + 1 s pause %lld ms\n",
                files, seconds, pageMs, cores, loopMs);
    std::printf("main-thread CPU until the last row: %.0f ms, %.1f ms per row\n", cpuMs,
                cpuMs / files);
    std::printf("ratio %.3f\n", double(pageMs) / double(loopMs));
    return 0;
}
