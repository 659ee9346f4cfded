// Not a test: pictures of the speed and volume pages inside the main window, for
// looking at them. Run under Xvfb:  shot_atempopage <output folder>
// Writes <page>-empty.png, -rows.png, -running.png and -done.png for both pages,
// and screen-<page>-bulk.png (the bulk list open) and screen-<page>-running.png of the
// whole screen.

#include "AtempoItem.h"
#include "AtempoWidget.h"
#include "MainWindow.h"
#include "Paths.h"
#include "SwitchFrame.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "WaitFor.h"
#include "init_resources.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using testsupport::waitFor;

// Collects the row widgets in list order. An item whose widget is not an AtempoItem is left out,
// so an index here equals the list row just as long as none is skipped.
static QList<AtempoItem *> rowsOf(QListWidget *list)
{
    QList<AtempoItem *> rows;
    for (int i = 0; i < list->count(); ++i)
        if (auto *row = qobject_cast<AtempoItem *>(list->itemWidget(list->item(i))))
            rows << row;
    return rows;
}

int main(int argc, char *argv[])
{
    // Comes before any folder is asked for: in test mode QStandardPaths gives out separate test
    // locations, which keeps the user's own settings and data out of the run.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    initTonariaResources();
    makePrivateFolder(appDataFolder());
    testmedia::useSystemTools();

    // Declared before the window, so it is destroyed after it: the folder and the tones in it last
    // as long as the pages that use them.
    QTemporaryDir media;
    const QStringList names{"晨光序曲.mp3", "Field Recording 03.wav", "podcast-episode-12.flac",
                            "一首名字很长很长很长很长很长很长的钢琴练习曲 No.5.ogg",
                            "long-mix.flac"};
    for (int i = 0; i < names.size(); ++i) {
        // The first four tones last 20, 35, 50 and 65 seconds. The fifth lasts 600, so that its
        // row is still busy when the running picture is taken.
        const double seconds = i == 4 ? 600.0 : 20.0 + 15 * i;
        if (!testmedia::tone(media.filePath(names[i]), seconds, {"-ac", "2"}))
            return 1;
    }

    MainWindow w;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    gUserInfo->setOutputFolder(media.filePath("输出"));
    // Each name serves twice: as the object name of the page to look up and as the start of its
    // picture names. Both pages get the same five files.
    for (const char *pageName : {"atempo", "voice"}) {
        const QString name = QString::fromLatin1(pageName);
        QTest::mouseClick(
            w.findChild<SwitchFrame *>(name == "atempo" ? "frameAtempo" : "frameVoice"),
            Qt::LeftButton);
        auto *page = w.findChild<AtempoWidget *>(name);
        auto *list = page->findChild<QListWidget *>("atempoList");
        QTest::qWait(800);
        w.grab().save(out + "/" + name + "-empty.png");

        QList<QUrl> urls;
        for (const QString &n : names)
            urls << QUrl::fromLocalFile(media.filePath(n));
        page->addDrap(urls);
        // The modal check is there because a dialog still open after the last row was added would
        // block the clicks below. All five rows must be present, as rows[4] is used later.
        waitFor([&] { return list->count() == names.size() && !QApplication::activeModalWidget(); },
                30000);
        QList<AtempoItem *> rows = rowsOf(list);
        // A spread of values, one row unticked.
        rows[1]->batchDeal(0.5f);
        // Rows 1 and 2 get values on either side of 1.0, here 0.5 and 1.75, while the others keep
        // what they started with.
        rows[2]->batchDeal(1.75f);
        rows[3]->findChild<QCheckBox *>("checkBox")->click();
        QTest::qWait(600);
        w.grab().save(out + "/" + name + "-rows.png");
        auto *combo = page->findChild<QComboBox *>("cboxBulkDeal");
        combo->showPopup();
        QTest::qWait(600);
        // An open combo list is a window of its own, so page or window grabs would leave it out;
        // the whole screen is copied instead.
        QApplication::primaryScreen()->grabWindow(0).save(out + "/screen-" + name + "-bulk.png");
        combo->hidePopup();

        page->findChild<QPushButton *>("startStaticButton")->click();
        // State 1 is taken as running. The last row is watched because it is the long one, and the
        // extra 1.2 s lets it get some way before the picture.
        waitFor([&] { return rows[4]->state() == 1; }, 60000);
        QTest::qWait(1200);
        w.grab().save(out + "/" + name + "-running.png");
        QApplication::primaryScreen()->grabWindow(0).save(out + "/screen-" + name + "-running.png");
        // Waits for the row to leave state 1, whatever state follows, so a failed row ends the
        // wait as well. The limit is five minutes.
        waitFor([&] { return rows[4]->state() != 1; }, 300000);
        QTest::qWait(600);
        w.grab().save(out + "/" + name + "-done.png");
    }
    std::printf("%s\n", qPrintable(out));
    return 0;
}
