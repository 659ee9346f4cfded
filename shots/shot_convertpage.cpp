// Not a test: pictures of the conversion page inside the main window, for looking
// at it. Run under Xvfb:  shot_convertpage <output folder>
// Writes empty.png, adddialog.png (the whole screen), rows.png, running.png,
// done.png and the settings pages.

#include "MainWindow.h"
#include "NewConvertWidget.h"
#include "Paths.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "WaitFor.h"
#include "init_resources.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

// Drives the main window through one conversion of five generated tones and saves a picture at
// each stage. main makes the media first, opens the window, shows the file dialog, then hands the
// files to the page with addDrap, starts the run and polls the row widgets for progress. The
// pauses run the event loop, so timers, painting and the conversion go on during them. The steps
// share one window and each picture shows what the earlier steps left, so their order matters. At
// the end the same page is used for the five format panels.
static void settle(int ms)
{
    QTest::qWait(ms);
}

using testsupport::waitFor;

int main(int argc, char *argv[])
{
    // Comes before the folders are asked for: from here on QStandardPaths answers with its test
    // locations instead of the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    initTonariaResources();
    makePrivateFolder(appDataFolder());
    testmedia::useSystemTools();
    gUserInfo->soundBase = QStringLiteral("qrc:/Res/STD/");

    QTemporaryDir media;
    const QStringList names{"晨光序曲.mp3", "Field Recording 03.wav", "podcast-episode-12.flac",
                            "钢琴练习曲 No.5.ogg", "long-mix.flac"};
    for (int i = 0; i < names.size(); ++i) {
        // Gives 20, 35, 50 and 65 seconds for the first four files and 900 for the last, so that
        // one is still converting when running.png is taken.
        const double seconds = i == 4 ? 900.0 : 20.0 + 15 * i;
        if (!testmedia::tone(media.filePath(names[i]), seconds, {"-ac", "2"}))
            return 1;
    }

    MainWindow w;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    // The results go below the temporary folder, which is removed when media is destroyed.
    gUserInfo->setOutputFolder(media.filePath("输出"));
    auto *page = w.findChild<NewConvertWidget *>("convert");
    settle(800);
    w.grab().save(out + "/empty.png");

    // The add-file dialog over the window, in the folder of the media.
    QFile(media.filePath("notes.txt")).open(QIODevice::WriteOnly);
    // Armed before the click below, because a modal dialog keeps click() from returning until it
    // closes. The timer fires inside the dialog's own loop, and reject() then lets the click
    // return with no file chosen.
    QTimer::singleShot(300, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->setDirectory(media.path());
        settle(1500);
        // Window 0 is the whole screen, so the dialog and the window behind it are both in the
        // picture; w.grab() would paint the main window alone.
        QGuiApplication::primaryScreen()->grabWindow(0).save(out + "/adddialog.png");
        dialog->reject();
    });
    page->findChild<QPushButton *>("addFileButton")->click();
    settle(300);

    QList<QUrl> urls;
    for (const QString &name : names)
        urls << QUrl::fromLocalFile(media.filePath(name));
    page->addDrap(urls);
    // With five names the wait ends at the sixth widget called widget_2, or after 30 seconds.
    waitFor([&] { return page->findChildren<QWidget *>("widget_2").size() > names.size(); }, 30000);
    settle(2500);
    w.grab().save(out + "/rows.png");

    auto *start = page->findChild<QPushButton *>("startStaticButton");
    start->click();
    // Counts the ConvertItem rows whose inner stack stands at page 2. The class is matched by its
    // meta-object name and the page is read as a property, so neither needs a cast.
    auto rowsDone = [&] {
        int done = 0;
        for (QWidget *row : page->findChildren<QWidget *>()) {
            if (row->metaObject()->className() != QByteArray("ConvertItem"))
                continue;
            auto *stack = row->findChild<QWidget *>("stackedWidget");
            if (stack && stack->property("currentIndex").toInt() == 2)
                ++done;
        }
        return done;
    };
    // Four rows finished out of five is the moment wanted here: the short tones are through and
    // the long one remains.
    waitFor([&] { return rowsDone() >= 4; }, 60000);
    if (auto *list = page->findChild<QAbstractItemView *>("convertList"))
        list->scrollToBottom();
    settle(700);
    w.grab().save(out + "/running.png");
    waitFor([&] { return rowsDone() == 5; }, 120000);
    settle(500);
    w.grab().save(out + "/done.png");

    // Each settings page of the current row.
    auto *combo = page->findChild<QComboBox *>("formatSelect");
    // Found in two steps because the rows also hold a child called stackedWidget, and a search
    // from the page could return one of those.
    auto *panel = page->findChild<QWidget *>("widget_31")->findChild<QWidget *>("stackedWidget");
    for (const char *format : {"WAV", "FLAC", "AAC", "OGG", "AMR"}) {
        // findData matches the item's stored data, not its visible text. The short pause after it
        // lets the panel change before it is painted.
        combo->setCurrentIndex(combo->findData(QString::fromLatin1(format)));
        settle(200);
        panel->grab().save(out + "/panel-" + QString::fromLatin1(format).toLower() + ".png");
    }
    std::printf("%s\n", qPrintable(out));
    return 0;
}
