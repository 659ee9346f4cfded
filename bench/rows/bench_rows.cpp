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
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double residentKib()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1024.0 : 0;
}

struct PageInfo
{
    const char *name, *object, *tab, *list, *clear;
};

const PageInfo kPages[] = {
    {"convert", "convert", "frame_4", "convertList", "clearButton"},
    {"cut", "clip", "frame_1", "inputList", "clearinButton"},
    {"merge", "merge", "frame_2", "mergeList", "clearButton"},
    {"extract", "extract", "frame_3", "inputList", "clearinButton"},
    {"speed", "atempo", "frameAtempo", "atempoList", "clearButton"},
    {"volume", "voice", "frameVoice", "atempoList", "clearButton"},
    {"noise", "ns", "frameNS", "atempoList", "clearButton"},
    {"music", "bgm", "frameBGM", "atempoList", "clearButton"},
};

// The page's own lister of the rows that arrived together.
template <class Page> bool addRows(QWidget *page, const QList<MediaProfile> &profiles)
{
    auto *p = qobject_cast<Page *>(page);
    if (p)
        PageDoor<Page>::listRows(*p, profiles);
    return p;
}

void addRows(QWidget *page, const QList<MediaProfile> &profiles)
{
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
        const int n = std::min(chunk, rows - sent);
        QList<MediaProfile> chunkRows;
        for (int i = 0; i < n; ++i)
            chunkRows << profile;
        addRows(page, chunkRows);
        sent += n;
        if (sent == rows)
            feed.stop();
    });
    feed.start(0);
    testsupport::waitFor([&] { return list->count() >= rows; }, 600000);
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
    const int chunk = argc > 3 ? std::max(1, atoi(argv[3])) : 10;
    const PageInfo *info = nullptr;
    for (const PageInfo &p : kPages)
        if (pageName == QLatin1String(p.name))
            info = &p;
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
    const bool video = pageName == QLatin1String("extract");
    const QString file = dir.filePath(video ? "clip.mp4" : "song.mp3");
    const bool made = video
                          ? testmedia::generate(file, {"-f", "lavfi", "-i",
                                                       "testsrc=size=160x120:rate=10:duration=2",
                                                       "-f", "lavfi", "-i", "sine=duration=2",
                                                       "-c:v", "mpeg4", "-c:a", "aac", "-shortest"})
                          : testmedia::tone(file, 2.0);
    if (!made)
        return 1;

    MainWindow window;
    window.show();
    gUserInfo->clipTip = true;
    gUserInfo->mergeTip = true;
    QWidget *tab = window.findChild<QWidget *>(QLatin1String(info->tab));
    // The other pages are made after the first paint; all of them before measuring.
    const auto pagesMade = [&] {
        for (const char *name :
             {"clip", "merge", "extract", "convert", "atempo", "voice", "record", "ns", "bgm"})
            if (!window.findChild<QWidget *>(QLatin1String(name)))
                return false;
        return true;
    };
    testsupport::waitFor(pagesMade, 30000);
    QWidget *page = window.findChild<QWidget *>(QLatin1String(info->object));
    if (!tab || !page)
        return 1;
    QTest::mouseClick(tab, Qt::LeftButton);
    auto *list = page->findChild<QListWidget *>(QLatin1String(info->list));
    auto *clear = page->findChild<QAbstractButton *>(QLatin1String(info->clear));
    if (!list || !clear)
        return 1;
    QElapsedTimer settle;
    settle.start();
    testsupport::waitFor([&] { return settle.elapsed() > 500; }, 1000);

    MediaProfile profile;
    profile.filePath = file;
    profile.fileName = QFileInfo(file).fileName();
    profile.baseName = video ? QString() : QFileInfo(file).completeBaseName();
    profile.format = QFileInfo(file).suffix().toUpper();
    profile.durationMs = 2000;
    profile.bitrate = QStringLiteral("128 kb/s");
    profile.sizeText = QStringLiteral("0.03MB");
    profile.pcmCodec = video ? QString() : QStringLiteral("pcm_s16le");

    const double rssBefore = residentKib();
    const double cpuStart = threadCpuMs();
    QElapsedTimer timer;
    timer.start();
    listRows(page, list, profile, rows, chunk);
    const double cpuMs = threadCpuMs() - cpuStart;
    const qint64 wallMs = timer.elapsed();
    const double rssAfter = residentKib();

    QElapsedTimer clearTimer;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || clearTimer.isValid())
            return;
        clearTimer.start();
        dialog->accept();
    });
    answer.start(20);
    clear->click();
    answer.stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    const qint64 clearMs = clearTimer.isValid() ? clearTimer.elapsed() : -1;

    std::printf("%s page, %d rows in %lld ms\n", info->name, list->count() == 0 ? rows : -1,
                wallMs);
    std::printf("clear-ms %lld\n", clearMs);
    std::printf("cpu-per-row-ms %.2f\n", cpuMs / rows);
    std::printf("memory-per-row-kib %.1f\n", (rssAfter - rssBefore) / rows);
    return 0;
}
