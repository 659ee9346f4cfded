// Not a test: pictures of the cut page inside the main window, for looking at it.
// Run under Xvfb:  shot_clippage <output folder>
// Writes empty.png, tab0.png (both hints), tab1.png, tab2.png and volume.png.

#include "MainWindow.h"
#include "Paths.h"
#include "SwitchFrame.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

// Builds the real main window on a throwaway profile, opens the cut page, adds two generated tones
// and saves a picture at each stage. Settings and resources have to be in place before the window
// is built, and the fixed waits between steps let the page settle before it is grabbed. waitFor()
// polls a condition while events keep running.
static bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(20);
    // Asked once more, so a condition that came true during the last wait still counts.
    return done();
}

int main(int argc, char *argv[])
{
    // Comes before any path is looked up, so the standard folders point to Qt's test locations and
    // not to the user's own data.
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
        // Leaving this block destroys `s`, which writes the file out before MainWindow is built.
        QSettings s(UserInfoManager::configFile(), QSettings::IniFormat);
        s.setIniCodec("GBK");
        s.setValue("/User/ClipTip", true);
    }

    QTemporaryDir media;
    const QStringList names{"晨光序曲（现场版）.mp3", "Field Recording 03.wav"};
    // Lengths of 80 s and 120 s, so the two rows show different times.
    for (int i = 0; i < names.size(); ++i)
        if (!testmedia::tone(media.filePath(names[i]), 80.0 + 40 * i))
            return 1;

    MainWindow w;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    gUserInfo->setOutputFolder(media.filePath("输出"));
    QTest::mouseClick(w.findChild<SwitchFrame *>("frame_1"), Qt::LeftButton);
    QWidget *page = w.findChild<QWidget *>("clip");
    QTest::qWait(800);
    w.grab().save(out + "/empty.png");

    QList<QUrl> urls;
    for (const QString &name : names)
        urls << QUrl::fromLocalFile(media.filePath(name));
    // Called by name, so the argument type must be spelled as the slot declares it. A mismatch is
    // found at run time, not by the compiler.
    QMetaObject::invokeMethod(page, "addDrap", Q_ARG(QList<QUrl> &, urls));
    // Adding goes on in the background. After 30 s the pictures are taken whether both rows have
    // come or not.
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
    // Takes the pixels from the screen, which includes any separate window lying over the page.
    // w.grab() would draw the main window's own widgets alone.
    QGuiApplication::primaryScreen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(out + "/volume.png");
    return 0;
}
