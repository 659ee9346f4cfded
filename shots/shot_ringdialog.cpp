// Not a test: pictures of the ringtone dialog in its states, for looking at it.
// Run under Xvfb:  shot_ringdialog <output folder>
// Writes ring_start.png, ring_playing.png, ring_saving.png, ring_saved.png, ring_failed.png.

#include "EndSound.h"
#include "Paths.h"
#include "RingDialog.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QApplication>
#include <QDir>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

// Leads the ringtone dialog from its empty state through playing, saving and saved to a failed
// save, with a picture of each. drop gives it a generated song by sending the drag events straight
// to the dialog, and shoot waits briefly and saves what it paints. The same dialog is used
// throughout, so the second save starts from the state the first one left.
static void drop(RingDialog &d, const QString &path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // A drop is normally preceded by an enter event, in which a widget accepts or refuses the
    // data. Both events are sent synchronously, so the local mime data outlives their handling.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&d, &enter);
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&d, &event);
}

static void shoot(QWidget &w, const QString &file)
{
    QTest::qWait(300);
    w.grab().save(file);
}

int main(int argc, char *argv[])
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const QString outDir = argc > 1 ? argv[1] : QStringLiteral(".");
    initTonariaResources();
    makePrivateFolder(appDataFolder());
    testmedia::useSystemTools();
    endsound::setHandler([](const QString &) {});
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("我的歌 song.mp3"));
    testmedia::tone(song, 60.0);
    gUserInfo->setOutputFolder(dir.filePath(QStringLiteral("out")));

    RingDialog d;
    d.show();
    shoot(d, outDir + "/ring_start.png");
    drop(d, song);
    // The path alone is not enough: the modal window shown while the song loads must be gone too,
    // or it would block the clicks that follow.
    if (!QTest::qWaitFor(
            [&] { return d.song().filePath == song && !QApplication::activeModalWidget(); }, 10000))
        return 1;
    // Selects 10 to 40.5 seconds, a ringtone of 30.5 seconds out of the 60 second song.
    d.findChild<QTimeEdit *>("handEndTime")->setTime(QTime(0, 0, 40, 500));
    d.findChild<QTimeEdit *>("handStartTime")->setTime(QTime(0, 0, 10));
    QTest::qWait(1500);
    shoot(d, outDir + "/ring_playing.png");
    auto *accept = d.findChild<QPushButton *>("acceptButton");
    accept->click();
    // Taken about 300 ms after the click, through the pause in shoot, while the save is under way.
    shoot(d, outDir + "/ring_saving.png");
    if (!QTest::qWaitFor([&] { return !d.isSaving(); }, 20000))
        return 1;
    shoot(d, outDir + "/ring_saved.png");
    // Written to the field itself, past the setter used above.
    gUserInfo->outputFolder = song; // a file: nothing can be saved there
    // Moves the start by one second, so the second save has a new range of 29.5 seconds to write.
    d.findChild<QTimeEdit *>("handStartTime")->setTime(QTime(0, 0, 11));
    accept->click();
    if (!QTest::qWaitFor([&] { return !d.isSaving(); }, 20000))
        return 1;
    shoot(d, outDir + "/ring_failed.png");
    return 0;
}
