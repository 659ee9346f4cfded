// Not a test: pictures of the record page inside the main window, for looking
// at it. Run under Xvfb with a sound server:  shot_recordpage <output folder> [W H]
// Writes idle, recording, paused, two-rows, tips and forbid PNGs.

#include "ForbidDlg.h"
#include "MainWindow.h"
#include "Paths.h"
#include "RecordPrivate.h"
#include "RecordSDK.h"
#include "RecordWidget.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "WaitFor.h"
#include "init_resources.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using testsupport::waitFor;

// Records twice through the main window's record page and saves pictures of the idle, recording,
// paused and finished states, then of the tips and of the dialog that refuses a change during a
// recording. The start button begins, pauses and resumes, so the meaning of a press depends on
// those before it. Presses are carried out on another thread, and pressStart waits for each to be
// done. Finished recordings are joined in the background, which is waited for as well.
int main(int argc, char *argv[])
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // Without both numbers the size is 1280 by 720.
    const QSize size = argc > 3 ? QSize(atoi(argv[2]), atoi(argv[3])) : QSize(1280, 720);
    // Part of each file name, as in idle-1280x720.png, so runs in several sizes can share a
    // folder.
    const QString tag = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
    QDir().mkpath(out);
    initTonariaResources();
    makePrivateFolder(appDataFolder());
    testmedia::useSystemTools();

    QTemporaryDir media;
    MainWindow w;
    w.resize(size);
    // screenShot cuts its picture from the screen's top left corner, so the window has to stand
    // there.
    w.move(0, 0);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    gUserInfo->setOutputFolder(media.filePath("录音"));
    QTest::mouseClick(w.findChild<QWidget *>("frameRecord"), Qt::LeftButton);
    auto *page = w.findChild<RecordWidget *>("record");
    auto shot = [&](const char *name) {
        QTest::qWait(400);
        w.grab().save(out + "/" + name + tag + ".png");
    };
    // Takes the pixels from the screen, because the tips and the dialog may be windows of their
    // own, which w.grab() would leave out.
    auto screenShot = [&](const char *name) {
        QTest::qWait(400);
        QApplication::primaryScreen()
            ->grabWindow(0, 0, 0, size.width(), size.height())
            .save(out + "/" + name + tag + ".png");
    };
    auto *start = page->findChild<QPushButton *>("btnStartRecord");
    auto *stop = page->findChild<QPushButton *>("btnStopRecord");
    // The recorder carries a press out on its own thread.
    auto pressStart = [&] {
        start->click();
        // Returning earlier would let the next press or stop come while this one is still pending.
        waitFor([&] { return !page->pressPending(); }, 60000);
    };
    shot("idle");

    pressStart();
    QTest::qWait(3300);
    shot("recording");
    // The second press pauses; the third, below, resumes the same recording.
    pressStart();
    QTest::qWait(800);
    shot("paused");
    pressStart();
    QTest::qWait(1200);
    stop->click();
    // Starts the second recording straight after the stop, so the list ends with two rows.
    pressStart();
    QTest::qWait(2200);
    stop->click();
    page->waitForRecorder();
    // The rows are pictured once no join is running, so both recordings are complete.
    waitFor([&] { return page->recorder()->backEnd()->runningJoins() == 0; }, 60000);
    shot("two-rows");

    // Called directly, so the pointer need not be moved over the tips.
    page->slotEnterTips();
    screenShot("tips");
    page->slotLeaveTips();

    pressStart();
    // Armed before the format change, because the dialog may hold the code below in its own loop.
    // The timer then takes the picture and accepts the dialog, which lets the run go on.
    QTimer::singleShot(800, [&] {
        screenShot("forbid");
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *dlg = qobject_cast<ForbidDlg *>(t))
                dlg->accept();
    });
    auto *format = page->findChild<QComboBox *>("comboFormat");
    // Raises the signal that a user's choice raises; setCurrentIndex would not emit activated.
    QMetaObject::invokeMethod(format, "activated", Q_ARG(QString, QStringLiteral("WAV")));
    // Ends the third recording and waits for its join before main returns and the temporary folder
    // is removed.
    stop->click();
    page->waitForRecorder();
    waitFor([&] { return page->recorder()->backEnd()->runningJoins() == 0; }, 60000);
    return 0;
}
