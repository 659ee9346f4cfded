// Not a test: pictures of the merge page inside the main window, for looking at
// it. Run under Xvfb:  shot_mergepage <output folder> [width height]
// Writes empty, guide, rows, running, done and failed .png.

#include "CoverFrame.h"
#include "MainWindow.h"
#include "MergeGuideFrame.h"
#include "MergeItem.h"
#include "MergeWidget.h"
#include "Paths.h"
#include "SwitchFrame.h"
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
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>

using testsupport::waitFor;

// Merges four generated tones through the main window's merge page and saves a picture at each
// stage. Files are added in two batches so that the guide can be pictured between them, then a
// real pointer drag moves the last row to the top. One merge is run to its end, and a second is
// started after a source file has been deleted, to show the failure. The stages share the page and
// its list, so each relies on the ones before it.
int main(int argc, char *argv[])
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // A size needs both numbers: with the folder and a width alone argc is 3, the size stays
    // invalid and the window keeps its own.
    const QSize size = argc > 3 ? QSize(atoi(argv[2]), atoi(argv[3])) : QSize();
    QDir().mkpath(out);
    initTonariaResources();
    makePrivateFolder(appDataFolder());
    testmedia::useSystemTools();

    QTemporaryDir media;
    const QStringList names{"晨光序曲.mp3", "Field Recording 03.wav", "long-mix.flac",
                            "钢琴练习曲 No.5.ogg"};
    // The lengths are 20, 35, 900 and 65 seconds; the long third file keeps the merge going while
    // running.png is taken.
    for (int i = 0; i < names.size(); ++i)
        if (!testmedia::tone(media.filePath(names[i]), i == 2 ? 900.0 : 20.0 + 15 * i))
            return 1;

    MainWindow w;
    if (size.isValid())
        w.resize(size);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    gUserInfo->setOutputFolder(media.filePath("输出"));
    gUserInfo->mergeTip = false;
    QTest::mouseClick(w.findChild<SwitchFrame *>("frame_2"), Qt::LeftButton);
    auto *page = w.findChild<MergeWidget *>("merge");
    QTest::qWait(800);
    w.grab().save(out + "/empty.png");

    // Adds files as a drop would and returns when the modal window shown meanwhile has gone. The
    // first pause gives that window time to appear; without it the check could pass before it
    // opened.
    auto add = [&](const QStringList &files) {
        QList<QUrl> urls;
        for (const QString &name : files)
            urls << QUrl::fromLocalFile(media.filePath(name));
        page->addDrap(urls);
        QTest::qWait(300);
        waitFor([&] { return !QApplication::activeModalWidget(); }, 30000);
        QTest::qWait(500);
    };
    // Only two files at first, so that the guide is seen and closed before the other two go in.
    add(names.mid(0, 2));
    auto *guide = w.findChild<MergeGuideFrame *>();
    // The guide may be absent or hidden; the run then goes on without guide.png.
    if (guide && guide->isVisible()) {
        w.grab().save(out + "/guide.png");
        guide->findChild<QPushButton *>("pushButton")->click();
    }
    add(names.mid(2));
    QTest::qWait(2200); // the link marks' refresh
    w.grab().save(out + "/rows.png");

    // A real drag with the pointer: the last row to the top.
    auto *list = page->findChild<QListWidget *>("mergeList");
    // Gives a screen position, since xdotool knows nothing of widgets: 200 pixels into the list
    // and dy from the middle of row i.
    auto centre = [&](int i, int dy) {
        const QRect r = list->visualItemRect(list->item(i));
        return list->viewport()->mapToGlobal(QPoint(200, r.center().y() + dy));
    };
    // From the middle of the fourth row to ten pixels above the middle of the first, so the
    // release falls toward the top row's upper edge.
    const QPoint from = centre(3, 0), to = centre(0, -10);
    QStringList xdo{"mousemove",
                    QString::number(from.x()),
                    QString::number(from.y()),
                    "sleep",
                    "0.4",
                    "mousedown",
                    "1",
                    "sleep",
                    "0.4"};
    for (int k = 1; k <= 6; ++k) {
        // Six even steps. For a distance of -180 pixels they fall at -30, -60 and so on to -180;
        // multiplying before dividing makes the last one land exactly on the target.
        const QPoint at = from + (to - from) * k / 6;
        xdo << "mousemove" << QString::number(at.x()) << QString::number(at.y()) << "sleep"
            << "0.15";
    }
    xdo << "sleep"
        << "0.4"
        << "mouseup"
        << "1";
    // Started detached because this process must keep handling events while the pointer moves;
    // waiting for the tool to end would block the drag. Its pauses add up to 2.1 seconds, well
    // within the five that follow.
    QProcess::startDetached("xdotool", xdo);
    QTest::qWait(5000);
    QStringList order;
    // The order is read from the row widgets after the drag and printed, so the move can be
    // checked without the picture.
    for (int i = 0; i < list->count(); ++i)
        order << qobject_cast<MergeItem *>(list->itemWidget(list->item(i)))->profile().fileName;
    std::printf("after the drag: %s\n", qPrintable(order.join(" | ")));
    QTest::qWait(2200);
    w.grab().save(out + "/dragged.png");

    page->findChild<QPushButton *>("startStaticButton")->click();
    auto *cover = page->findChild<CoverFrame *>();
    auto *bar = cover->findChild<QProgressBar *>("progressBar");
    // At least 28, not exactly 28, because the bar may step over a value between two looks.
    waitFor([&] { return bar->value() >= 28; }, 60000);
    w.grab().save(out + "/running.png");
    waitFor([&] { return !page->isWorking(); }, 180000);
    QTest::qWait(500);
    w.grab().save(out + "/done.png");

    cover->findChild<QPushButton *>("okButton")->click();
    // The row stays in the list while its file is gone, so the next run meets a missing source.
    // The finished run's cover is closed first, to get back to the start button.
    QFile::remove(media.filePath(names[1]));
    page->findChild<QPushButton *>("startStaticButton")->click();
    waitFor([&] { return !page->isWorking(); }, 60000);
    QTest::qWait(300);
    w.grab().save(out + "/failed.png");
    std::printf("%s\n", qPrintable(out));
    return 0;
}
