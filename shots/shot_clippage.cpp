// Not a test: pictures of the cut page inside the main window, for looking at it.
// Run under Xvfb:  shot_clippage <output folder>
// Writes empty.png, tab0.png (both hints), tab1.png, tab2.png, volume.png, batch.png
// (rows in every state while the batch runs), after.png, undo.png, and of the
// extraction page extract_empty.png, extract_videos.png (a video playing, both hints),
// extract_range.png (a range chosen) and extract_banner.png (a video without sound).

#include "ClippingWidget.h"
#include "ExtractWidget.h"
#include "MainWindow.h"
#include "OutputItem.h"
#include "OutputSide.h"
#include "Paths.h"
#include "RangeSlider.h"
#include "SwitchFrame.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "WaitFor.h"
#include "init_resources.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

using testsupport::waitFor;

int main(int argc, char *argv[])
{
    // Has to precede the settings and data folder lines below, so that they work in Qt's test
    // locations and not on the user's own files. The removal of the settings file relies on this.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    initTonariaResources();
    makePrivateFolder(appDataFolder());
    testmedia::useSystemTools();
    {
        // The guide chain seen, the page's own hints not yet.
        QFile::remove(UserInfoManager::configFile());
        // The file was removed first, so ClipTip is the one key in it and the hints count as not
        // yet shown. The block ends before MainWindow is built, which gets the value written to
        // disk in time.
        QSettings s(UserInfoManager::configFile(), QSettings::IniFormat);
        // The codec is set before the first value is written, so that the whole file is in one
        // encoding.
        s.setIniCodec("GBK");
        s.setValue("/User/ClipTip", true);
    }

    // Outlives the window, being declared before it, so the songs stay on disk until the pages are
    // gone.
    QTemporaryDir media;
    const QStringList names{"晨光序曲（现场版）.mp3", "Field Recording 03.wav"};
    // The two songs last 80 and 120 seconds, long enough for the ranges cut from them below.
    for (int i = 0; i < names.size(); ++i)
        if (!testmedia::tone(media.filePath(names[i]), 80.0 + 40 * i))
            return 1;

    MainWindow w;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    gUserInfo->setOutputFolder(media.filePath("输出"));
    QTest::mouseClick(w.findChild<SwitchFrame *>("frame_1"), Qt::LeftButton);
    auto *page = w.findChild<ClippingWidget *>("clip");
    QTest::qWait(800);
    w.grab().save(out + "/empty.png");

    QList<QUrl> urls;
    for (const QString &name : names)
        urls << QUrl::fromLocalFile(media.filePath(name));
    page->addDrap(urls);
    // Counts the name labels in the whole page as a sign that the files have been taken in. A
    // timeout is not checked; the pictures are then taken of what is there.
    waitFor([&] { return page->findChildren<QWidget *>("nameLabel").size() == names.size(); },
            30000);
    QTest::qWait(2500);
    w.grab().save(out + "/tab0.png");
    auto *tabs = page->findChild<QTabWidget *>("tabWidget");
    tabs->setCurrentIndex(1);
    QTest::qWait(500);
    w.grab().save(out + "/tab1.png");
    tabs->setCurrentIndex(2);
    QTest::qWait(500);
    w.grab().save(out + "/tab2.png");
    tabs->setCurrentIndex(0);
    QTest::mouseClick(page->findChild<QPushButton *>("volumeButton"), Qt::LeftButton);
    QTest::qWait(600);
    const QRect frame = w.frameGeometry();
    // The volume slider is a popup window, so the screen is copied. frameGeometry() is used to
    // take in the title bar and borders as well.
    QGuiApplication::primaryScreen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(out + "/volume.png");
    // Giving the main window the focus back makes the popup lose it, and the popup hides itself on
    // that.
    w.activateWindow();
    QTest::qWait(300);

    // Output rows: one cut, one whose song is gone, one long one running, one unticked.
    if (!testmedia::tone(media.filePath("长时间录音.wav"), 1800.0) ||
        !QFile::copy(media.filePath(names[1]), media.filePath("gone.wav")))
        return 1;
    // These become inputs 2 and 3, after the two songs already listed. gone.wav has to exist for
    // now, or it could not be added.
    QList<QUrl> more{QUrl::fromLocalFile(media.filePath("长时间录音.wav")),
                     QUrl::fromLocalFile(media.filePath("gone.wav"))};
    page->addDrap(more);
    waitFor([&] { return page->findChildren<QWidget *>("nameLabel").size() == 4; }, 30000);
    QTest::qWait(1500);
    auto *inputs = page->findChild<QListWidget *>("inputList");
    auto *slider = page->findChild<RangeSlider *>("progressSlider");
    auto *output = page->findChild<QPushButton *>("outputButton");
    // Adds one output row for a range in milliseconds. The input is selected first because the
    // slider belongs to the selected song: addRange(0, 5000, 25000) cuts seconds 5 to 25 of the
    // first one, 20 seconds in all.
    const auto addRange = [&](int input, int from, int to) {
        inputs->setCurrentRow(input);
        slider->setLowerValue(from);
        slider->setUpperValue(to);
        output->click();
    };
    // The order of the calls sets the output rows: row 0 is the plain cut, row 1 comes from
    // gone.wav (input 3), row 2 is the 30 minute recording (input 2) and row 3 comes from input 1.
    // The row numbers below count on this.
    addRange(0, 5000, 25000);
    addRange(3, 0, 2000);
    addRange(2, 0, 1800000);
    addRange(1, 10000, 40000);
    auto *side = page->findChild<OutputSide *>();
    side->row(3)->setChecked(false);
    // Deleted after its range was added and before the start, so that the batch meets a row whose
    // source no longer exists.
    QFile::remove(media.filePath("gone.wav"));
    page->findChild<QPushButton *>("startStaticButton")->click();
    // Row 2 is the 1800 second recording, chosen because it stays in state 1, running, long enough
    // for a picture.
    waitFor([&] { return side->row(2)->state() == 1; }, 60000);
    QTest::qWait(1500);
    w.grab().save(out + "/batch.png");
    // State 2 is taken as finished. The wait lasts five minutes at most.
    waitFor([&] { return side->row(2)->state() == 2; }, 300000);
    QTest::qWait(800);
    w.grab().save(out + "/after.png");
    // The higher row goes first. Deleting row 0 first would move the others up, and row(1) would
    // then be the long recording instead of the gone song.
    side->row(1)->on_deleteButton_clicked();
    side->row(0)->on_deleteButton_clicked();
    QTest::qWait(600);
    w.grab().save(out + "/undo.png");

    QTest::mouseClick(w.findChild<SwitchFrame *>("frame_3"), Qt::LeftButton);
    auto *extract = w.findChild<ExtractWidget *>("extract");
    QTest::qWait(800);
    w.grab().save(out + "/extract_empty.png");
    QList<QUrl> videos;
    for (const char *v : {"旅行记录 2023.mp4", "会议录像.mkv"}) {
        const QString path = media.filePath(QString::fromUtf8(v));
        // Makes a 20 second test picture at 10 frames a second with a sine tone as its sound. The
        // sound track matters here: the file without one is made separately further down.
        if (!testmedia::generate(path,
                                 {"-f", "lavfi", "-i", "testsrc=duration=20:size=320x240:rate=10",
                                  "-f", "lavfi", "-i", "sine=duration=20", "-c:v", "mpeg4", "-c:a",
                                  "aac", "-shortest"}))
            return 1;
        videos << QUrl::fromLocalFile(path);
    }
    extract->addDrap(videos);
    waitFor([&] { return extract->findChildren<QWidget *>("nameLabel").size() == 2; }, 30000);
    QTest::qWait(2000);
    // Copies the screen at the window's position, because w.grab() would miss separate windows
    // such as popups and whatever another process draws into the window.
    const auto shoot = [&](const QString &name) {
        QGuiApplication::primaryScreen()
            ->grabWindow(0, w.x(), w.y(), w.frameGeometry().width(), w.frameGeometry().height())
            .save(out + "/" + name);
    };
    shoot("extract_videos.png");
    // The range runs from 4 s to 12.5 s, so 8.5 s out of the 20. Both ends lie inside the video,
    // and the start stays below the end after each of the two calls.
    extract->findChild<QTimeEdit *>("handStartTime")->setTime(QTime(0, 0, 4));
    extract->findChild<QTimeEdit *>("handEndTime")->setTime(QTime(0, 0, 12, 500));
    QTest::qWait(1500);
    shoot("extract_range.png");
    const QString silent = media.filePath(QString::fromUtf8("无声视频.mp4"));
    // There is no audio input in this command, so the file has a picture track and no sound.
    if (!testmedia::generate(silent, {"-f", "lavfi", "-i",
                                      "testsrc=duration=5:size=320x240:rate=10", "-c:v", "mpeg4"}))
        return 1;
    QList<QUrl> silentOnly{QUrl::fromLocalFile(silent)};
    extract->addDrap(silentOnly);
    auto *videoList = extract->findChild<QListWidget *>("inputList");
    // The list itself is counted this time: two videos plus the silent one make three. Selecting
    // row 2, the third, before it exists would have no effect.
    waitFor([&] { return videoList->count() == 3; }, 30000);
    videoList->setCurrentRow(2);
    QTest::qWait(700);
    shoot("extract_banner.png");
    return 0;
}
