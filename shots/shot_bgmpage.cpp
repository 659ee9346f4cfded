// Not a test: pictures of the background-music page inside the main window, for
// looking at it. Run under Xvfb:  shot_bgmpage <output folder>
// Writes empty.png, rows.png, running.png and done.png.

#include "AddBGMWidget.h"
#include "BGMItem.h"
#include "MainWindow.h"
#include "MediaProbe.h"
#include "Paths.h"
#include "SwitchFrame.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "WaitFor.h"
#include "init_resources.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using testsupport::waitFor;

int main(int argc, char *argv[])
{
    // Set before any standard folder is looked up, so the run uses Qt's test locations and leaves
    // the user's own data alone.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    initTonariaResources();
    makePrivateFolder(appDataFolder());
    testmedia::useSystemTools();

    QTemporaryDir media;
    // The work folder lies inside the temporary one and goes away with it. The path keeps its
    // closing slash, and the folder is created here before the window starts.
    gUserInfo->workFolder = media.filePath("work/");
    QDir().mkpath(gUserInfo->workFolder);
    const QStringList names{"晨间播报.mp3", "读书会-第三期-完整版录音.wav", "vlog-voiceover.flac",
                            "采访片段.ogg"};
    // The voices last 20, 50, 80 and 110 seconds, all longer than the 8 second music made below.
    for (int i = 0; i < names.size(); ++i)
        if (!testmedia::tone(media.filePath(names[i]), 20.0 + 30 * i, {"-ac", "2"}))
            return 1;
    const QString music = media.filePath("轻快钢琴背景音乐.mp3");
    const QString broken = media.filePath("损坏的配乐.mp3");
    if (!testmedia::tone(music, 8.0))
        return 1;
    // 4096 letters x under an .mp3 name: a file that exists and can be opened but holds no audio,
    // for the row that is meant to fail.
    QFile bad(broken);
    bad.open(QIODevice::WriteOnly);
    bad.write(QByteArray(4096, 'x'));
    bad.close();

    MainWindow w;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    gUserInfo->setOutputFolder(media.filePath("输出"));
    QTest::mouseClick(w.findChild<SwitchFrame *>("frameBGM"), Qt::LeftButton);
    auto *page = w.findChild<AddBGMWidget *>("bgm");
    auto *list = page->findChild<QListWidget *>("atempoList");
    QTest::qWait(800);
    w.grab().save(out + "/empty.png");

    QList<QUrl> urls;
    for (const QString &name : names)
        urls << QUrl::fromLocalFile(media.filePath(name));
    page->addDrap(urls);
    // Goes on once all files have rows and no modal dialog is left over the page. The row pointers
    // used below depend on the rows being there.
    waitFor([&] { return list->count() == names.size() && !QApplication::activeModalWidget(); },
            30000);
    // Looks the widget up anew on each call, so no pointer is kept; it gives null if the item
    // holds something other than a BGMItem.
    auto row = [&](int i) { return qobject_cast<BGMItem *>(list->itemWidget(list->item(i))); };
    MediaProfile m;
    probeAudioFile(music, m);
    row(0)->setBgmProfile(m);
    row(2)->setBgmProfile(m);
    // Row 2 is the looping case: 80 seconds of voice against 8 seconds of music. Row 0 has the
    // same music without this call, and row 1 has no music.
    row(2)->setLoop(true);
    // Filled in by hand with just a path and a name, since probing the broken file would find no
    // audio to describe.
    MediaProfile b;
    b.filePath = broken;
    b.fileName = QFileInfo(broken).fileName();
    row(3)->setBgmProfile(b);
    QTest::qWait(500);
    w.grab().save(out + "/rows.png");

    auto *footer = page->findChild<QStackedWidget *>("footerstackedWidget");
    page->findChild<QPushButton *>("startStaticButton")->click();
    QTest::qWait(300);
    w.grab().save(out + "/running.png");
    // Footer page 0 is taken as the sign that the batch is over, with a limit of two minutes.
    waitFor([&] { return footer->currentIndex() == 0; }, 120000);
    list->setCurrentRow(1);
    QTest::qWait(3500); // past the banner
    w.grab().save(out + "/done.png");
    std::printf("%s\n", qPrintable(out));
    return 0;
}
