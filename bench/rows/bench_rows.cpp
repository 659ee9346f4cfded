// The rows alone: a page's own lister fed with made-up profiles of one short file,
// a chunk per pass of the event loop, without the probes. Prints the main thread's
// CPU and the resident memory per row and the time to clear them.
//
//   bench_rows [rows] [page] [rows-per-chunk]     (defaults 1000 convert 10)

#include "AddBGMWidget.h"
#include "AtempoWidget.h"
#include "BenchKit.h"
#include "ClippingWidget.h"
#include "Doors.h"
#include "ExtractWidget.h"
#include "MainWindow.h"
#include "MediaProfile.h"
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
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// The page's own lister of the rows that arrived together.
template <class Page> bool addRows(QWidget *page, const QList<MediaProfile> &profiles)
{
    // The cast gives null for a page of another class; nothing is listed then, and the false
    // result lets the caller try the next class.
    auto *p = qobject_cast<Page *>(page);
    if (p)
        PageDoor<Page>::listRows(*p, profiles);
    return p;
}

void addRows(QWidget *page, const QList<MediaProfile> &profiles)
{
    // The || chain stops at the first class that fits, so the profiles are listed once.
    addRows<NewConvertWidget>(page, profiles) || addRows<ClippingWidget>(page, profiles) ||
        addRows<ExtractWidget>(page, profiles) || addRows<AtempoWidget>(page, profiles) ||
        addRows<NoiseSuppression>(page, profiles) || addRows<AddBGMWidget>(page, profiles) ||
        addRows<MergeWidget>(page, profiles);
}

// `chunk` rows per pass of the event loop, as an add request lists them. A function
// of its own, so a profiler can count it alone.
Q_NEVER_INLINE void listRows(QWidget *page, QListWidget *list, const MediaProfile &profile,
                             int rows, int chunk)
{
    int sent = 0;
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] {
        // The last chunk is cut to what is left: 25 rows in chunks of 10 go out as 10, 10 and 5.
        // So `sent` lands exactly on `rows`, which the equality test that stops the timer relies
        // on.
        const int n = std::min(chunk, rows - sent);
        QList<MediaProfile> chunkRows;
        for (int i = 0; i < n; ++i)
            chunkRows << profile;
        addRows(page, chunkRows);
        sent += n;
        if (sent == rows)
            feed.stop();
    });
    // An interval of 0 fires once per pass of the event loop, so the page can handle its own
    // events between two chunks.
    feed.start(0);
    testsupport::waitFor([&] { return list->count() >= rows; }, 600000);
    // Work that the last rows have posted is done here, so that it still falls within the caller's
    // measurement.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 1000;
    const QString pageName = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("convert");
    // A chunk of 0 would never advance `sent`, and the feed would run until the wait gives up.
    const int chunk = argc > 3 ? std::max(1, atoi(argv[3])) : 10;
    const rowbench::PageInfo *info = rowbench::pageInfo(pageName);
    // The row count divides the figures at the end, so it has to be at least 1.
    if (!info || rows < 1) {
        std::fprintf(stderr, "usage: bench_rows [rows] [page]\n");
        return 2;
    }
    initTonariaResources();
    makePrivateFolder(appDataFolder());
    testmedia::useSystemTools();
    QTemporaryDir dir;
    pagekit::OwnSoundServer sound;
    sound.start(dir.filePath("sound"));
    // The extract page gets a clip with video, the others a song; the profile below leaves its
    // base name and PCM codec empty for the clip.
    const bool video = pageName == QLatin1String("extract");
    const QString file = dir.filePath(video ? "clip.mp4" : "song.mp3");
    const bool made = rowbench::makeSource(file, video, 2.0);
    if (!made)
        return 1;

    MainWindow window;
    window.show();
    gUserInfo->clipTip = true;
    gUserInfo->mergeTip = true;
    const rowbench::OpenPage open = rowbench::openPage(window, *info);
    if (!open.list || !open.clear)
        return 1;

    // Filled in by hand instead of by a probe; the duration matches the 2 s source made above.
    MediaProfile profile;
    profile.filePath = file;
    profile.fileName = QFileInfo(file).fileName();
    profile.baseName = video ? QString() : QFileInfo(file).completeBaseName();
    profile.format = QFileInfo(file).suffix().toUpper();
    profile.durationMs = 2000;
    profile.bitrate = QStringLiteral("128 kb/s");
    profile.sizeText = QStringLiteral("0.03MB");
    profile.pcmCodec = video ? QString() : QStringLiteral("pcm_s16le");

    // Both baselines are read once the window and the page are open, so their cost is not charged
    // to the rows.
    const double rssBefore = rowbench::residentKib();
    const double cpuStart = rowbench::threadCpuMs();
    QElapsedTimer timer;
    timer.start();
    listRows(open.page, open.list, profile, rows, chunk);
    const double cpuMs = rowbench::threadCpuMs() - cpuStart;
    const qint64 wallMs = timer.elapsed();
    // Memory is read before the clearing, while the rows still exist.
    const double rssAfter = rowbench::residentKib();

    const qint64 clearMs = rowbench::clearTimed(open.clear);

    // The list has been cleared by now, so a count of 0 is the good case and prints the number of
    // rows; -1 tells that some were left.
    std::printf("%s page, %d rows in %lld ms\n", info->name, open.list->count() == 0 ? rows : -1,
                wallMs);
    std::printf("clear-ms %lld\n", clearMs);
    std::printf("cpu-per-row-ms %.2f\n", cpuMs / rows);
    // A growth of 50000 KiB over 1000 rows prints as 50.0.
    std::printf("memory-per-row-kib %.1f\n", (rssAfter - rssBefore) / rows);
    return 0;
}
