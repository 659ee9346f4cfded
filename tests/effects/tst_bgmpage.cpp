// The background-music page and its rows driven as a user would: music picks
// through the file dialog and the probe, and real ffmpeg mixes on job threads.

#include "AddBGMWidget.h"
#include "BGMItem.h"
#include "ConfirmDialog.h"
#include "Doors.h"
#include "EffectPageKit.h"
#include "JobThreads.h"
#include "MediaProbe.h"
#include "MenuDialog.h"
#include "NsTestKit.h"
#include "PageTestKit.h"
#include "WaitFor.h"
#include "init_resources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>

#include <memory>

using effectkit::button;
using effectkit::failureLineShown;
using effectkit::footer;
using effectkit::list;
using effectkit::profileOf;

class TestBgmPage : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    int runs = 0;
    QString song;     // 3 s tone
    QString longSong; // 60 s tone, for runs that must still be going
    QString music;    // 1 s tone

    QString here(const QString &name) const
    {
        return dir.filePath(QString::number(runs) + "/" + name);
    }

    std::unique_ptr<AddBGMWidget> makePage()
    {
        auto page = std::make_unique<AddBGMWidget>();
        page->setObjectName("bgm");
        page->resize(1297, 623);
        page->show();
        return page;
    }
    // A row for `input`, with `musicFile` as its music when given.
    static BGMItem *addRow(AddBGMWidget &page, const QString &input,
                           const QString &musicFile = QString())
    {
        PageDoor<AddBGMWidget>::asyn_add_item_impl(page, profileOf(input));
        BGMItem *r = row(page, list(page)->count() - 1);
        if (!musicFile.isEmpty())
            r->setBgmProfile(profileOf(musicFile));
        return r;
    }

    static BGMItem *row(AddBGMWidget &page, int i) { return effectkit::row<BGMItem>(page, i); }
    static QList<int> states(AddBGMWidget &page) { return effectkit::states<BGMItem>(page); }
    static void setFormat(BGMItem *r, const char *format)
    {
        auto *combo = r->findChild<QComboBox *>("comboFormat");
        combo->setCurrentIndex(combo->findData(QString::fromLatin1(format)));
    }
    static void waitForJobs() { QTRY_COMPARE_WITH_TIMEOUT(jobthreads::running(), 0, 60000); }
    static void verifyNothingLeft()
    {
        waitForJobs();
        nskit::verifyNothingLeft();
    }
    static bool loadingShown(AddBGMWidget &page)
    {
        return !page.findChildren<MenuDialog *>().isEmpty();
    }

    // Picks `file` in the row's music dialog; `during` runs while the pick's probe is
    // under way (the loading dialog is up).
    static void pick(BGMItem *r, const QString &file, const std::function<void()> &during = {})
    {
        std::unique_ptr<QTimer> answer(pagekit::answerModals([file, during](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("请选择音频文件"));
            dialog->setDirectory(QFileInfo(file).absolutePath());
            dialog->findChild<QLineEdit *>()->setText(QFileInfo(file).fileName());
            static_cast<QDialog *>(dialog)->accept();
            if (during)
                QTimer::singleShot(100, during);
        }));
        button(r, "selectBGM")->click();
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        initTonariaResources();
        QVERIFY(dir.isValid());
        song = dir.filePath("song.wav");
        longSong = dir.filePath("long.wav");
        music = dir.filePath("music.wav");
        QVERIFY(testmedia::tone(song, 3.0));
        QVERIFY(testmedia::tone(longSong, 60.0));
        QVERIFY(testmedia::generate(
            music, {"-f", "lavfi", "-i", "sine=frequency=3000:sample_rate=44100:duration=1"}));
    }

    void init() { nskit::useFolders(dir, QString::number(++runs)); }
    void cleanup() { waitForJobs(); }

    // Each way a mix fails ends its row failed, with the failure line and one fail(),
    // and leaves no file behind.
    void failures_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("no ffmpeg") << "ffmpeg";
        QTest::newRow("unreadable music") << "music";
        QTest::newRow("failed mp3 pass") << "mp3";
        QTest::newRow("all names taken") << "names";
    }
    void failures()
    {
        QFETCH(QString, cause);
        QString musicFile = music;
        QStringList existing;
        const QString log = here("ffmpeg.log");
        if (cause == "ffmpeg") {
            gUserInfo->ffmpegPath = here("missing/ffmpeg");
        } else if (cause == "music") {
            musicFile = here("bgm.mp3");
            nskit::writeBytes(musicFile, QByteArray(5000, 'k'));
        } else {
            nskit::fakeFfmpeg(here("ffmpeg"), log);
            gUserInfo->ffmpegPath = here("ffmpeg");
        }
        if (cause == "names") {
            existing << "song.mp3";
            for (int i = 1; i <= 999; ++i)
                existing << QString("song_%1.mp3").arg(i);
            for (const QString &name : existing)
                nskit::writeBytes(gUserInfo->outputFolder + "/" + name, "taken");
        }
        auto page = makePage();
        BGMItem *r = addRow(*page, song);
        // A picked file the probe refuses still makes a row's music here.
        MediaProfile m;
        m.filePath = musicFile;
        m.fileName = QFileInfo(musicFile).fileName();
        r->setBgmProfile(m);
        QSignalSpy succ(r, &BGMItem::succ), fail(r, &BGMItem::fail);
        button(page.get(), "startStaticButton")->click();
        QCOMPARE(footer(*page), 1);
        QCOMPARE(r->state(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(succ.count() + fail.count() > 0,
                                 cause == "ffmpeg" ? 10000 : 30000);
        QCOMPARE(r->state(), 3);
        QVERIFY(failureLineShown(r));
        QCOMPARE(fail.count(), 1);
        QCOMPARE(succ.count(), 0);
        QCOMPARE(footer(*page), 0);
        QStringList present = nskit::filesIn(gUserInfo->outputFolder);
        existing.sort();
        QCOMPARE(present, existing);
        if (cause == "names")
            QVERIFY(!QFile::exists(log)); // no ffmpeg ran
        verifyNothingLeft();
        testmedia::useSystemTools();
    }

    // Without music, or with music gone from the disk, the row's button only says so.
    void notices_data()
    {
        QTest::addColumn<bool>("withMusic");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no music") << false << "请添加背景音乐";
        QTest::newRow("music deleted") << true << "背景音频%1不存在，请重新添加。";
    }
    void notices()
    {
        QFETCH(bool, withMusic);
        QFETCH(QString, notice);
        auto page = makePage();
        const QString gone = here("gone.wav");
        QVERIFY(testmedia::tone(gone, 1.0));
        BGMItem *r = addRow(*page, song, withMusic ? gone : QString());
        QFile::remove(gone);
        QSignalSpy banner(page.get(), &AddBGMWidget::show_notexist);
        button(r, "btnBGM")->click();
        QCOMPARE(banner.count(), 1);
        QCOMPARE(banner.first().first().toString(),
                 notice.contains("%1") ? notice.arg(gone) : notice);
        QCOMPARE(r->state(), 0);
        QCOMPARE(jobthreads::running(), 0);
    }

    // A done row stays done with new music and goes back to idle when its music is
    // removed or its format changes; a failed row with music reruns on its own.
    void rowStates()
    {
        auto page = makePage();
        BGMItem *r = addRow(*page, song, music);
        QSignalSpy succ(r, &BGMItem::succ), fail(r, &BGMItem::fail);
        button(r, "btnBGM")->click();
        QTRY_VERIFY_WITH_TIMEOUT(r->state() != 1, 30000);
        QCOMPARE(r->state(), 2);
        QCOMPARE(r->outputPath(), gUserInfo->outputFolder + "/song.mp3");
        r->setBgmProfile(profileOf(song));
        QCOMPARE(r->state(), 2);
        setFormat(r, "MP3");
        QCOMPARE(r->state(), 2);
        setFormat(r, "WAV");
        QCOMPARE(r->state(), 0);
        r->setState(3);
        button(r, "btnBGM")->click();
        QCOMPARE(r->state(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(r->state() != 1, 30000);
        QCOMPARE(r->state(), 2);
        QCOMPARE(succ.count() + fail.count(), 0);
        button(r, "removeButton")->click();
        QVERIFY(r->hasNoBgm());
        QCOMPARE(r->state(), 0);
        QCOMPARE(footer(*page), 0);
        verifyNothingLeft();
    }

    // Three rows, the second without music: one notice, the first and the third
    // mixed, the second left idle.
    void batchSkipsRowsWithoutMusic()
    {
        auto page = makePage();
        pagekit::RowEnds ends;
        ends.watch(addRow(*page, song, music));
        ends.watch(addRow(*page, song));
        ends.watch(addRow(*page, song, music));
        QSignalSpy banner(page.get(), &AddBGMWidget::show_notexist);
        button(page.get(), "startStaticButton")->click();
        QCOMPARE(banner.count(), 1);
        QCOMPARE(banner.first().first().toString(), QString("请添加背景音乐"));
        QCOMPARE(footer(*page), 1);
        QTRY_VERIFY_WITH_TIMEOUT(ends.count >= 2, 60000);
        QCOMPARE(footer(*page), 0);
        QCOMPARE(states(*page), (QList<int>{2, 0, 2}));
        QCOMPARE(banner.count(), 1);
        QCOMPARE(nskit::filesIn(gUserInfo->outputFolder), (QStringList{"song.mp3", "song_1.mp3"}));
        verifyNothingLeft();
    }

    // The picked music reaches the row that asked, and only while it is still that
    // row; the loading dialog closes in every case.
    void picks_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("kept") << "";
        QTest::newRow("row removed") << "remove";
        QTest::newRow("row removed, new row added") << "replace";
    }
    void picks()
    {
        QFETCH(QString, meanwhile);
        auto page = makePage();
        BGMItem *r = addRow(*page, song);
        AddBGMWidget *p = page.get();
        QSignalSpy finished(p, &AddBGMWidget::asyn_add_finished);
        pick(r, music, [p, r, meanwhile, input = song] {
            if (meanwhile.isEmpty())
                return;
            button(r, "deleteButton")->click();
            if (meanwhile == "replace")
                addRow(*p, input);
        });
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        QCOMPARE(finished.first().first().toBool(), true);
        QTRY_VERIFY(!loadingShown(*page));
        if (meanwhile.isEmpty()) {
            QCOMPARE(list(*page)->count(), 1);
            QVERIFY(!r->hasNoBgm());
            QCOMPARE(r->bgmProfile().filePath, music);
            QCOMPARE(r->findChild<QLabel *>("BGMLabel")->text(), QString("music.wav"));
        } else {
            QCOMPARE(list(*page)->count(), meanwhile == "replace" ? 1 : 0);
            if (meanwhile == "replace")
                QVERIFY(row(*page, 0)->hasNoBgm());
        }
        // The page takes new requests again.
        QList<QUrl> urls{QUrl::fromLocalFile(song)};
        page->addDrap(urls);
        QTRY_COMPARE_WITH_TIMEOUT(list(*page)->count(), meanwhile == "remove" ? 1 : 2, 30000);
        QTRY_VERIFY(!loadingShown(*page));
    }

    // The picker lists a folder's audio files, and takes a name with double quotes
    // typed into it.
    void pickerListsAudioFiles()
    {
        const QString folder = here("picks");
        const QString quoted = folder + "/say \"hi\".wav";
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(music, quoted));
        QVERIFY(QFile::copy(music, folder + "/other.mp3"));
        nskit::writeBytes(folder + "/notes.txt", "text");
        auto page = makePage();
        BGMItem *r = addRow(*page, song);
        QStringList listed;
        std::unique_ptr<QTimer> answer(pagekit::answerModals([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog);
            const auto close = qScopeGuard([dialog] {
                if (dialog->isVisible())
                    dialog->reject();
            });
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
            dialog->setDirectory(folder);
            auto *model = dialog->findChild<QFileSystemModel *>();
            QTRY_COMPARE(model->rowCount(model->index(folder)), 2);
            for (int i = 0; i < 2; ++i)
                listed << model->index(i, 0, model->index(folder)).data().toString();
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText(QFileInfo(quoted).fileName());
            auto *open = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open);
            QTRY_VERIFY(open->isEnabled());
            open->click();
        }));
        button(r, "selectBGM")->click();
        listed.sort();
        QCOMPARE(listed, QStringList({"other.mp3", "say \"hi\".wav"}));
        QTRY_COMPARE_WITH_TIMEOUT(r->bgmProfile().filePath, quoted, 30000);
        QTRY_VERIFY(!loadingShown(*page));
    }

    // The page-wide switch passes over a running row; new rows copy it.
    void loopSwitchDuringARun()
    {
        auto page = makePage();
        BGMItem *running = addRow(*page, longSong, music);
        BGMItem *idle = addRow(*page, song, music);
        button(running, "btnBGM")->click();
        QCOMPARE(running->state(), 1);
        auto *loop = page->findChild<QCheckBox *>("loopCheckBox");
        QTest::mouseClick(loop, Qt::LeftButton, {}, QPoint(15, 9));
        QVERIFY(loop->isChecked());
        QVERIFY(!running->loop());
        QVERIFY(idle->loop());
        QVERIFY(addRow(*page, song)->loop());
        waitForJobs();
    }

    // Clearing during a batch keeps only the running row, and Start stays enabled.
    void clearKeepsTheRunningRow()
    {
        auto page = makePage();
        BGMItem *started = addRow(*page, longSong, music);
        addRow(*page, song, music);
        addRow(*page, song);
        pagekit::RowEnds ends;
        ends.watch(started);
        button(page.get(), "startStaticButton")->click();
        std::unique_ptr<QTimer> yes(pagekit::answerModals([](QWidget *modal) {
            QVERIFY(qobject_cast<ConfirmDialog *>(modal));
            static_cast<QDialog *>(modal)->accept();
        }));
        button(page.get(), "clearButton")->click();
        QCOMPARE(list(*page)->count(), 1);
        QCOMPARE(row(*page, 0), started);
        QVERIFY(button(page.get(), "startStaticButton")->isEnabled());
        QCOMPARE(footer(*page), 1);
        QTRY_VERIFY_WITH_TIMEOUT(ends.count >= 1, 60000);
        QCOMPARE(footer(*page), 0);
        QCOMPARE(started->state(), 2);
        verifyNothingLeft();
    }

    // The page may go while a pick's probe runs and while its jobs run.
    void pageDestroyedDuringAPick()
    {
        auto page = makePage();
        BGMItem *r = addRow(*page, song);
        bool probing = false;
        pick(r, music, [&page, &probing] {
            // The loading dialog comes once the worker has begun, which a busy
            // machine can hold back past the answer's own delay.
            probing = testsupport::waitFor(
                [&page] { return !page->findChildren<MenuDialog *>().isEmpty(); }, 30000);
            page.reset();
        });
        QTRY_VERIFY_WITH_TIMEOUT(!page, 30000);
        QVERIFY(probing);
        QTest::qWait(1500); // the worker's report goes to nobody
    }
    void pageDestroyedDuringAJob()
    {
        auto page = makePage();
        addRow(*page, longSong, music);
        BGMItem *own = addRow(*page, song, music);
        button(page.get(), "startStaticButton")->click();
        button(own, "btnBGM")->click();
        QTest::qWait(50);
        page.reset();
        waitForJobs();
        QTest::qWait(100);
        verifyNothingLeft();
    }
};

QTEST_MAIN(TestBgmPage)
#include "tst_bgmpage.moc"
