// Not a test: pictures of the noise-suppression page inside the main window, for
// looking at it. Run under Xvfb:  shot_nspage <output folder>
// Writes empty.png, rows.png, running.png and done.png.

#include "Doors.h"
#include "MainWindow.h"
#include "MediaProfile.h"
#include "NoiseSuppressionWidget.h"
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

// Runs five files through the noise-suppression page and saves pictures of it empty, filled,
// working and finished. Four files are generated tones and go in through addDrap; the fifth holds
// no audio and is put in the list directly, so that one job fails beside the good ones. The end of
// the run is read from the footer's page, not from the rows. The work and output folders both lie
// in the temporary folder.
int main(int argc, char *argv[])
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    initTonariaResources();
    makePrivateFolder(appDataFolder());
    testmedia::useSystemTools();

    QTemporaryDir media;
    // Set and created before the window is built. The closing slash belongs to the value, so a
    // file name can be appended to it directly.
    gUserInfo->workFolder = media.filePath("work/");
    QDir().mkpath(gUserInfo->workFolder);
    const QStringList names{"晨光序曲.mp3", "街头采访-嘈杂环境下的一段很长的录音.wav",
                            "podcast-episode-12.flac", "坏文件.mp3", "会议录音.ogg"};
    for (int i = 0; i < names.size(); ++i) {
        const QString path = media.filePath(names[i]);
        // The fourth file is 4096 letters x under an mp3 name. The others are tones of 20, 60, 100
        // and 180 seconds.
        if (i == 3) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray(4096, 'x'));
        } else if (!testmedia::tone(path, 20.0 + 40 * i, {"-ac", "2"})) {
            return 1;
        }
    }

    MainWindow w;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    gUserInfo->setOutputFolder(media.filePath("输出"));
    QTest::mouseClick(w.findChild<SwitchFrame *>("frameNS"), Qt::LeftButton);
    auto *page = w.findChild<NoiseSuppression *>("ns");
    auto *list = page->findChild<QListWidget *>("atempoList");
    QTest::qWait(800);
    w.grab().save(out + "/empty.png");

    QList<QUrl> urls;
    for (const QString &name : names)
        urls << QUrl::fromLocalFile(media.filePath(name));
    // All five are offered, but the wait below expects four rows, and also that no modal window is
    // left open.
    page->addDrap(urls);
    // The probe refuses the bad file: add it by hand, so that its job fails.
    waitFor([&] { return list->count() == names.size() - 1 && !QApplication::activeModalWidget(); },
            30000);
    // Only the path, name and size text are filled in; the other fields keep their defaults, as no
    // probe has read this file.
    MediaProfile bad;
    bad.filePath = media.filePath(names[3]);
    bad.fileName = names[3];
    bad.sizeText = "0.00MB";
    PageDoor<NoiseSuppression>::asyn_add_item_impl(*page, bad);
    QTest::qWait(500);
    w.grab().save(out + "/rows.png");

    auto *footer = page->findChild<QStackedWidget *>("footerstackedWidget");
    page->findChild<QPushButton *>("startStaticButton")->click();
    // Gives the footer time to leave its idle page; if it still showed page 0, the wait below
    // would end at once.
    QTest::qWait(300);
    w.grab().save(out + "/running.png");
    // Footer page 0 is taken as the end of the run, with up to two minutes allowed for the jobs.
    waitFor([&] { return footer->currentIndex() == 0; }, 120000);
    // Selects the second row, so that done.png also shows how a selected row looks.
    list->setCurrentRow(1);
    QTest::qWait(500);
    w.grab().save(out + "/done.png");
    std::printf("%s\n", qPrintable(out));
    return 0;
}
