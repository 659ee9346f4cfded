#pragma once

// What the benchmarks of listed rows share: the pages and their lists, the page
// opened in the main window, the main thread's CPU, the resident memory and a
// timed clearing of the list.

#include "MainWindow.h"
#include "TestMedia.h"
#include "WaitFor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <ctime>
#include <unistd.h>

namespace rowbench {

struct PageInfo
{
    const char *name;   // the argument
    const char *object; // the page's object name
    const char *tab;    // its switch-bar tab
    const char *list;
    const char *clear;
};

inline const PageInfo *pageInfo(const QString &name)
{
    static const PageInfo pages[] = {
        {"convert", "convert", "frame_4", "convertList", "clearButton"},
        {"cut", "clip", "frame_1", "inputList", "clearinButton"},
        {"merge", "merge", "frame_2", "mergeList", "clearButton"},
        {"extract", "extract", "frame_3", "inputList", "clearinButton"},
        {"speed", "atempo", "frameAtempo", "atempoList", "clearButton"},
        {"volume", "voice", "frameVoice", "atempoList", "clearButton"},
        {"noise", "ns", "frameNS", "atempoList", "clearButton"},
        {"music", "bgm", "frameBGM", "atempoList", "clearButton"},
    };
    for (const PageInfo &p : pages)
        if (name == QLatin1String(p.name))
            return &p;
    return nullptr;
}

// CPU time of the calling (main) thread: the page's own cost, whatever the load.
inline double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

inline double residentKib()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1024.0 : 0;
}

// A short file to list: a tone, or for the extraction page a small video.
inline bool makeSource(const QString &path, bool video, double seconds)
{
    const QString length = QString::number(seconds);
    return video ? testmedia::generate(path, {"-f", "lavfi", "-i",
                                              "testsrc=size=160x120:rate=10:duration=" + length,
                                              "-f", "lavfi", "-i", "sine=duration=" + length,
                                              "-c:v", "mpeg4", "-c:a", "aac", "-shortest"})
                 : testmedia::tone(path, seconds);
}

struct OpenPage
{
    QWidget *page = nullptr;
    QListWidget *list = nullptr;
    QAbstractButton *clear = nullptr;
};

// The page of `info`, its tab clicked, once every page is made (the others come
// after the first paint) and the window has settled; null members when missing.
inline OpenPage openPage(MainWindow &window, const PageInfo &info)
{
    const auto pagesMade = [&] {
        for (const char *name :
             {"clip", "merge", "extract", "convert", "atempo", "voice", "record", "ns", "bgm"})
            if (!window.findChild<QWidget *>(QLatin1String(name)))
                return false;
        return true;
    };
    testsupport::waitFor(pagesMade, 30000);
    OpenPage open;
    QWidget *tab = window.findChild<QWidget *>(QLatin1String(info.tab));
    open.page = window.findChild<QWidget *>(QLatin1String(info.object));
    if (!tab || !open.page)
        return OpenPage();
    QTest::mouseClick(tab, Qt::LeftButton);
    open.list = open.page->findChild<QListWidget *>(QLatin1String(info.list));
    open.clear = open.page->findChild<QAbstractButton *>(QLatin1String(info.clear));
    QElapsedTimer settle;
    settle.start();
    testsupport::waitFor([&] { return settle.elapsed() > 500; }, 1000);
    return open;
}

// Clicks `clear` and answers its question; the time from the answer until the
// rows are gone, or -1 when no question came.
inline qint64 clearTimed(QAbstractButton *clear)
{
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
    return clearTimer.isValid() ? clearTimer.elapsed() : -1;
}

} // namespace rowbench
