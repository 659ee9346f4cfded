// The ringtone dialog: which song a drop or a folder loads (real ffprobe), the
// looping preview (real mpv), saving a range (real ffmpeg), a failed save, the
// swallowed keys and closing in the middle of things.

#include "Adding.h"
#include "EndSound.h"
#include "MacHelper.h"
#include "MpvClient.h"
#include "Paths.h"
#include "RangeSlider.h"
#include "RingDialog.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "VideoPlayer.h"
#include "init_resources.h"

#include <QCheckBox>
#include <QDir>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>

namespace {

QStringList &logLines()
{
    static QStringList lines;
    return lines;
}

QtMessageHandler previousHandler = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    logLines() << text;
    if (previousHandler)
        previousHandler(type, context, text);
}

QStringList progressFiles()
{
    return QDir(appDataFolder()).entryList({"*_*"}, QDir::Files);
}

} // namespace

class TestRingDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString out;
    QStringList sounds;

    template <typename T> static T *child(RingDialog &d, const char *name)
    {
        T *w = d.findChild<T *>(name);
        if (!w)
            qFatal("no %s", name);
        return w;
    }

    static void drop(RingDialog &d, const QStringList &paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&d, &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&d, &event);
    }

    // Loads `song` by a drop and waits until the loading dialog has gone.
    static bool load(RingDialog &d, const QString &song)
    {
        drop(d, {song});
        return QTest::qWaitFor(
            [&] { return d.song().filePath == song && !QApplication::activeModalWidget(); }, 10000);
    }

    static QString socketOf(RingDialog &d) { return d.findChild<VideoPlayer *>()->socketPath(); }

private slots:
    void initTestCase()
    {
        previousHandler = qInstallMessageHandler(capture);
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(makePrivateFolder(appDataFolder()));
        initTonariaResources();
        testmedia::useSystemTools();
        for (const char *name : {"s10.mp3", "t3.mp3"})
            QVERIFY(testmedia::tone(dir.filePath(name), 3.0));
        QVERIFY(testmedia::tone(dir.filePath("song.mp3"), 60.0));
        QFile text(dir.filePath("notes.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a song");
        text.close();
        QVERIFY(QFile::copy(dir.filePath("notes.txt"), dir.filePath("x.ncm")));
        QVERIFY(QDir(dir.path()).mkpath("folder"));
        for (const char *name : {"a.mp3", "b.mp3", "c.ncm"})
            QVERIFY(QFile::copy(dir.filePath("t3.mp3"), dir.filePath(QString("folder/") + name)));
        out = dir.filePath("out");
        gUserInfo->setOutputFolder(out);
        endsound::setHandler([this](const QString &file) { sounds << file.section('/', -1); });
    }

    void cleanup()
    {
        QTRY_VERIFY(testmedia::childProcesses("ffmpeg").isEmpty());
        QTRY_VERIFY(testmedia::childProcesses("mpv").isEmpty());
        QCOMPARE(progressFiles(), QStringList());
        gUserInfo->setOutputFolder(out);
        gUserInfo->audioTip = true;
        sounds.clear();
    }

    // What one add request takes, without the dialog's threads.
    void whatAnAddTakes_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("loaded");
        const auto D = int(AddSource::Drop);
        QTest::newRow("first song of a drop")
            << D << QStringList{"notes.txt", "s10.mp3", "t3.mp3"} << QStringList{"s10.mp3"};
        QTest::newRow("folder then file")
            << D << QStringList{"folder", "t3.mp3"} << QStringList{"b.mp3", "t3.mp3"};
        QTest::newRow("only a protected file") << D << QStringList{"x.ncm"} << QStringList{};
        QTest::newRow("only text") << D << QStringList{"notes.txt"} << QStringList{};
        QTest::newRow("missing") << D << QStringList{"gone.mp3"} << QStringList{};
        QTest::newRow("folder dialog")
            << int(AddSource::Folders) << QStringList{"folder"} << QStringList{"b.mp3"};
        QTest::newRow("file dialog")
            << int(AddSource::Files) << QStringList{"t3.mp3"} << QStringList{"t3.mp3"};
    }
    void whatAnAddTakes()
    {
        QFETCH(int, source);
        QFETCH(QStringList, paths);
        QFETCH(QStringList, loaded);
        QStringList absolute;
        for (const QString &p : paths)
            absolute << dir.filePath(p);
        QStringList got;
        const AddResult result =
            runAdd(AddRules::Ring, AddSource(source), absolute, [&](const MediaProfile &p) {
                got << p.fileName;
                return true;
            });
        QCOMPARE(got, loaded);
        QCOMPARE(result.added, !loaded.isEmpty());
    }

    void dropOfNothingShowsTheBanner()
    {
        RingDialog d;
        d.show();
        QSignalSpy notice(&d, &RingDialog::show_notexist);
        drop(d, {dir.filePath("notes.txt"), dir.filePath("x.ncm")});
        QVERIFY(notice.wait(10000));
        QCOMPARE(notice.at(0).at(0).toString(), QString("当前格式不支持。 "));
        QCOMPARE(child<QStackedWidget>(d, "stackedWidget")->currentIndex(), 1);
    }

    void loadedSongLoopsItsRange()
    {
        RingDialog d;
        d.show();
        QVERIFY(load(d, dir.filePath("s10.mp3")));
        auto *slider = child<RangeSlider>(d, "progressSlider");
        const int length = slider->maximum();
        QVERIFY(qAbs(length - 3000) < 100);
        QCOMPARE(slider->minimum(), 0);
        QCOMPARE(slider->mode, 1);
        QCOMPARE(slider->lowerValue(), 0);
        QCOMPARE(slider->upperValue(), length);
        QCOMPARE(child<QTimeEdit>(d, "handStartTime")->time(), QTime(0, 0));
        QCOMPARE(child<QTimeEdit>(d, "handEndTime")->time(), QTime(0, 0).addMSecs(length));
        QCOMPARE(child<QPushButton>(d, "acceptButton")->text(), QString("保存"));
        QVERIFY(child<QCheckBox>(d, "playCheck")->isChecked());

        // A longer song: the range 2000-4000 loops.
        QVERIFY(load(d, dir.filePath("song.mp3")));
        child<QTimeEdit>(d, "handEndTime")->setTime(QTime(0, 0, 4));
        child<QTimeEdit>(d, "handStartTime")->setTime(QTime(0, 0, 2));
        QCOMPARE(slider->lowerValue(), 2000);
        QCOMPARE(slider->upperValue(), 4000);
        MpvClient mpv;
        QTRY_VERIFY_WITH_TIMEOUT(mpv.open(socketOf(d)), 10000);
        QTest::qWait(1200); // the next tick seeks into the range
        QElapsedTimer watch;
        watch.start();
        while (watch.elapsed() < 4000) {
            const double pos = mpv.timePos();
            QVERIFY2(pos >= 1.9 && pos <= 4.8, qPrintable(QString::number(pos)));
            QTest::qWait(150);
        }

        // Start typed after the end becomes the end, and the reverse.
        child<QTimeEdit>(d, "handStartTime")->setTime(QTime(0, 0, 5));
        QCOMPARE(slider->lowerValue(), 4000);
        QCOMPARE(child<QTimeEdit>(d, "handStartTime")->time(), QTime(0, 0, 4));
        child<QTimeEdit>(d, "handEndTime")->setTime(QTime(0, 0, 1));
        QCOMPARE(slider->upperValue(), 4000);

        // Stop pauses where it is; play resumes there.
        QTest::mouseClick(child<QPushButton>(d, "stopButton"), Qt::LeftButton);
        QTRY_COMPARE(mpv.get("pause").toBool(), true);
        const double paused = mpv.timePos();
        QTest::mouseClick(child<QCheckBox>(d, "playCheck"), Qt::LeftButton);
        QTRY_COMPARE(mpv.get("pause").toBool(), false);
        QVERIFY(mpv.timePos() >= paused - 0.1);
    }

    void savesTheRangeAndReveals()
    {
        QVERIFY(QDir().mkpath(out));
        QFile taken(out + "/song_1.MP3");
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        QStringList revealed;
        setRevealHandler([&](const QString &path) { revealed << path; });
        RingDialog d;
        d.show();
        QVERIFY(load(d, dir.filePath("song.mp3")));
        child<QTimeEdit>(d, "handEndTime")->setTime(QTime(0, 0, 40, 500));
        child<QTimeEdit>(d, "handStartTime")->setTime(QTime(0, 0, 10));
        logLines().clear();
        QSignalSpy end(&d, &RingDialog::succ);
        QSignalSpy rejected(&d, &QDialog::rejected);
        QTest::mouseClick(child<QPushButton>(d, "acceptButton"), Qt::LeftButton);
        QVERIFY(d.isSaving());
        QVERIFY(!child<QStackedWidget>(d, "stackedWidget")->isEnabled());
        QCOMPARE(child<QPushButton>(d, "acceptButton")->text(), QString("保存中"));
        QTest::mouseClick(child<QPushButton>(d, "closeButton"), Qt::LeftButton);
        drop(d, {dir.filePath("t3.mp3")});
        QVERIFY(end.wait(30000));
        QCOMPARE(end.at(0).at(0).toBool(), true);
        QCOMPARE(rejected.count(), 0);
        QVERIFY(d.isVisible());
        const QString target = out + "/song_2.MP3";
        const QStringList commands = logLines().filter("ffmpeg comment:");
        QCOMPARE(commands.size(), 1);
        // ffmpeg writes a temporary beside the name, moved there when it is done.
        QVERIFY2(commands.first().contains("-ss 00:00:10.000 -t 00:00:30.500 -f mp3 " + out +
                                           "/.song_2.MP3."),
                 qPrintable(commands.first()));
        const auto info = testmedia::probeStreams(target);
        QVERIFY(qAbs(info.value("duration").toDouble() - 30.5) <= 0.15);
        QCOMPARE(sounds, QStringList{"succ.wav"});
        QCOMPARE(child<QPushButton>(d, "acceptButton")->text(), QString("打开"));
        QVERIFY(child<QStackedWidget>(d, "stackedWidget")->isEnabled());
        // The drop during the save was refused: the song is still the same.
        QVERIFY(qAbs(child<RangeSlider>(d, "progressSlider")->maximum() - 60000) < 200);

        QTest::mouseClick(child<QPushButton>(d, "acceptButton"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(d, "acceptButton"), Qt::LeftButton);
        QCOMPARE(revealed, QStringList({target, target}));
        setRevealHandler({});
        QTest::mouseClick(child<QPushButton>(d, "closeButton"), Qt::LeftButton);
        QCOMPARE(rejected.count(), 1);
    }

    void failedSaveCanBeRetried()
    {
        QStringList revealed;
        setRevealHandler([&](const QString &path) { revealed << path; });
        QFile blocker(dir.filePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        gUserInfo->outputFolder = blocker.fileName(); // takes no file
        RingDialog d;
        d.show();
        QVERIFY(load(d, dir.filePath("t3.mp3")));
        QSignalSpy end(&d, &RingDialog::succ);
        QTest::mouseClick(child<QPushButton>(d, "acceptButton"), Qt::LeftButton);
        QVERIFY(end.wait(20000));
        QCOMPARE(end.at(0).at(0).toBool(), false);
        QCOMPARE(sounds, QStringList{"fail.wav"});
        QCOMPARE(child<QPushButton>(d, "acceptButton")->text(), QString("保存"));
        QCOMPARE(d.targetPath(), QString());
        QTest::mouseClick(child<QPushButton>(d, "acceptButton"), Qt::LeftButton);
        QCOMPARE(revealed, QStringList());
        QVERIFY(d.isSaving()); // that press saved again, it revealed nothing
        QVERIFY(end.wait(20000));

        const QString writable = dir.filePath("writable");
        gUserInfo->setOutputFolder(writable);
        end.clear();
        QTest::mouseClick(child<QPushButton>(d, "acceptButton"), Qt::LeftButton);
        QVERIFY(end.wait(20000));
        QCOMPARE(end.at(0).at(0).toBool(), true);
        QCOMPARE(d.targetPath(), writable + "/t3_1.MP3");
        QVERIFY(QFileInfo::exists(d.targetPath()));
        setRevealHandler({});
    }

    void keysDoNotCloseIt()
    {
        RingDialog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QVERIFY(load(d, dir.filePath("t3.mp3")));
        QSignalSpy finished(&d, &QDialog::finished);
        child<QPushButton>(d, "reAddButton")->setFocus();
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &d, key);
            QTest::keyClick(&d, key);
        }
        QTest::qWait(200);
        QCOMPARE(finished.count(), 0);
        QVERIFY(d.isVisible());
        QVERIFY(!QApplication::activeModalWidget()); // no file dialog came up
    }

    // Gone in the middle of a save: no ffmpeg, no partial file (cleanup checks
    // the children and progress files).
    void destroyedWhileSaving()
    {
        const QString folder = dir.filePath("cut-short");
        gUserInfo->setOutputFolder(folder);
        auto *d = new RingDialog;
        d->show();
        QVERIFY(load(*d, dir.filePath("song.mp3")));
        QTest::mouseClick(child<QPushButton>(*d, "acceptButton"), Qt::LeftButton);
        QVERIFY(d->isSaving());
        delete d;
        QTRY_COMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A ringtone of no length is refused with the page's message; nothing runs,
    // nothing is written.
    void emptyRangeRefused()
    {
        const QString folder = dir.filePath("empty-range");
        gUserInfo->setOutputFolder(folder);
        RingDialog d;
        d.show();
        QVERIFY(load(d, dir.filePath("t3.mp3")));
        child<QTimeEdit>(d, "handEndTime")->setTime(QTime(0, 0, 1));
        child<QTimeEdit>(d, "handStartTime")->setTime(QTime(0, 0, 1));
        QSignalSpy notices(&d, &RingDialog::show_notexist);
        QSignalSpy end(&d, &RingDialog::succ);
        QTest::mouseClick(child<QPushButton>(d, "acceptButton"), Qt::LeftButton);
        QVERIFY(!d.isSaving());
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QString("所选片段的长度为0，请重新选择范围"));
        QVERIFY(testmedia::childProcesses("ffmpeg").isEmpty());
        QCOMPARE(child<QPushButton>(d, "acceptButton")->text(), QString("保存"));
        QVERIFY(child<QStackedWidget>(d, "stackedWidget")->isEnabled());
        QTest::qWait(300);
        QCOMPARE(end.count(), 0);
        QCOMPARE(sounds, QStringList());
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void destroyedWhileLoading()
    {
        QPointer<RingDialog> d = new RingDialog;
        d->show();
        // Runs inside the loading dialog's own event loop.
        QTimer::singleShot(400, [d] {
            QVERIFY(QApplication::activeModalWidget());
            delete d.data();
        });
        drop(*d, {dir.filePath("song.mp3")});
        QTRY_VERIFY(!d);
        QTest::qWait(1500); // the worker's report goes to nobody
    }
};

QTEST_MAIN(TestRingDialog)
#include "tst_ringdialog.moc"
