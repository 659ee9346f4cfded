// The noise-suppression page and its rows driven as a user would, with real
// ffmpeg jobs on their job threads.

#include "ConfirmDialog.h"
#include "Doors.h"
#include "EffectPageKit.h"
#include "JobThreads.h"
#include "MediaProbe.h"
#include "MenuDialog.h"
#include "NSItem.h"
#include "NoiseSuppressionWidget.h"
#include "NsTestKit.h"
#include "PageTestKit.h"
#include "init_resources.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>

#include <memory>

using effectkit::button;
using effectkit::failureLineShown;
using effectkit::footer;
using effectkit::list;
using effectkit::profileOf;

// Clicks the page's buttons by object name and reads back two numbers: a row's state (0 idle, 1
// running, 2 done, 3 failed) and the footer (1 while a batch runs, 0 otherwise). Rows are mostly
// added through addRow and then started by the footer button as a batch or by their own button
// alone. Jobs report from other threads, so the waits use the QTRY macros, which keep the event
// loop turning. cleanup waits for every job thread, so none runs on into the next test's folders.
class TestNsPage : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    int runs = 0;
    QString song;     // 3 s tone
    QString longSong; // 60 s tone, for runs that must still be going

    QString p(const QString &name) const { return dir.filePath(name); }

    // The caller owns the page, which lets pageDestroyedDuringAJob delete it in the middle of a
    // run.
    std::unique_ptr<NoiseSuppression> makePage()
    {
        auto page = std::make_unique<NoiseSuppression>();
        page->setObjectName("ns");
        page->resize(1297, 623);
        page->show();
        return page;
    }

    // Hands over a finished profile, so the row is there when this returns. Dropping a file with
    // addDrap takes the longer way through the loading dialog and has to be waited for.
    static void addRow(NoiseSuppression &page, const QString &path)
    {
        PageDoor<NoiseSuppression>::asyn_add_item_impl(page, profileOf(path));
    }

    static NSItem *row(NoiseSuppression &page, int i) { return effectkit::row<NSItem>(page, i); }
    static QList<int> states(NoiseSuppression &page) { return effectkit::states<NSItem>(page); }
    // Waits up to 60 s with the event loop running, so queued reports are delivered meanwhile. On
    // a timeout the macro returns from this helper only; the caller goes on, with the test marked
    // as failed.
    static void waitForJobs() { QTRY_COMPARE_WITH_TIMEOUT(jobthreads::running(), 0, 60000); }

    // The wait comes first because a job still running has work files that would be counted as
    // leftovers.
    static void verifyNothingLeft()
    {
        waitForJobs();
        nskit::verifyNothingLeft();
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        initTonariaResources();
        QVERIFY(dir.isValid());
        // Both tones lie directly in the temporary folder, outside the numbered ones, so they are
        // made once and serve all tests.
        song = p("song.wav");
        longSong = p("long.flac");
        QVERIFY(testmedia::tone(song, 3.0));
        QVERIFY(testmedia::tone(longSong, 60.0));
    }

    void init() { nskit::useFolders(dir, QString::number(++runs)); }
    // Runs even when a check has ended the test early, which is when a job is most likely to be
    // still going.
    void cleanup() { waitForJobs(); }

    // Each way a job fails ends its row failed, with the failure line and one
    // fail(), and leaves no file behind.
    void failures_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("random bytes named .mp3") << "bytes";
        QTest::newRow("no ffmpeg") << "ffmpeg";
        QTest::newRow("output folder is a file") << "folder";
        QTest::newRow("all names taken") << "names";
    }
    // Each cause spoils one thing before the page is built and leaves the rest as in a good run.
    // The checks after the click are the same for all, whichever stage of the job fails.
    void failures()
    {
        QFETCH(QString, cause);
        QString input = song;
        QStringList existing;
        if (cause == "bytes") {
            input = p(QString::number(runs) + "/x.mp3");
            QByteArray noise(20000, 0);
            // A fixed pattern instead of random numbers, so every run sees the same bytes: 13
            // first, then (7919 + 13) % 251 = 151, repeating every 251 bytes.
            for (int i = 0; i < noise.size(); ++i)
                noise[i] = char((i * 7919 + 13) % 251);
            nskit::writeBytes(input, noise);
        } else if (cause == "ffmpeg") {
            gUserInfo->ffmpegPath = p("missing/ffmpeg");
        } else if (cause == "folder") {
            // The path exists but is a plain file, so nothing can be created beneath it.
            const QString file = p(QString::number(runs) + "/not-a-folder");
            nskit::writeBytes(file, "x");
            gUserInfo->outputFolder = file;
        } else {
            // song.mp3 and song_1.mp3 to song_999.mp3 make 1000 taken names. The job must then
            // fail, neither counting further nor overwriting one.
            existing << "song.mp3";
            for (int i = 1; i <= 999; ++i)
                existing << QString("song_%1.mp3").arg(i);
            for (const QString &name : existing)
                nskit::writeBytes(gUserInfo->outputFolder + "/" + name, "taken");
        }
        auto page = makePage();
        addRow(*page, input);
        NSItem *r = row(*page, 0);
        // The spies must exist before the click, or a report could be missed.
        QSignalSpy succ(r, &NSItem::succ), fail(r, &NSItem::fail);
        QElapsedTimer t;
        t.start();
        button(page.get(), "startStaticButton")->click();
        QCOMPARE(footer(*page), 1);
        // Either signal ends the wait, so a job that wrongly succeeds shows up in the comparisons
        // below and not as a timeout. Without ffmpeg there is nothing to process, hence the
        // shorter limit.
        QTRY_VERIFY_WITH_TIMEOUT(succ.count() + fail.count() > 0,
                                 cause == "ffmpeg" ? 10000 : 30000);
        QCOMPARE(r->state(), 3);
        QVERIFY(failureLineShown(r));
        QCOMPARE(fail.count(), 1);
        QCOMPARE(succ.count(), 0);
        QCOMPARE(footer(*page), 0);
        QVERIFY(r->isEnabled());
        // In the folder case the output path is a file and has no entries to list. Elsewhere both
        // lists are sorted, because song_10.mp3 sorts before song_2.mp3 while the names were made
        // in number order.
        if (cause != "folder") {
            QStringList expected = existing;
            expected.sort();
            QStringList present = nskit::filesIn(gUserInfo->outputFolder);
            present.sort();
            QCOMPARE(present, expected);
        }
        verifyNothingLeft();
        testmedia::useSystemTools();
    }

    // A level or format change sends a finished row back to idle; the same choice
    // keeps it.
    void changesReset_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("expected");
        // A new row starts at level 3, so choosing radioButton3 changes nothing and the finished
        // state stays.
        QTest::newRow("done, same level") << 2 << "radioButton3" << 2;
        QTest::newRow("done, level 4") << 2 << "radioButton4" << 0;
        QTest::newRow("failed, level 1") << 3 << "radioButton1" << 0;
        QTest::newRow("failed, WAV to MP3") << 3 << "MP3" << 0;
        // Counts as the same format because the test sets the box to WAV before it sets the state.
        QTest::newRow("done, same format") << 2 << "WAV" << 2;
        QTest::newRow("idle, level 2") << 0 << "radioButton2" << 0;
    }
    void changesReset()
    {
        QFETCH(int, state);
        QFETCH(QString, change);
        QFETCH(int, expected);
        NSItem r;
        r.show();
        auto *combo = r.findChild<QComboBox *>("comboFormat");
        // The format has to be set before the state: a format change resets a finished row, so the
        // other order would lose the state under test.
        combo->setCurrentIndex(combo->findData("WAV"));
        r.setState(state);
        // The radio buttons' names end in their level, so radioButton4 must give level 4. The
        // click goes near the left edge because a radio button reacts on its indicator and text,
        // not across its whole width.
        if (change.startsWith("radio")) {
            auto *radio = r.findChild<QRadioButton *>(change);
            QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, 8));
            QVERIFY(radio->isChecked());
            QCOMPARE(r.level(), change.right(1).toInt());
        } else {
            combo->setCurrentIndex(combo->findData(change));
            QCOMPARE(r.formatText(), change);
        }
        QCOMPARE(r.state(), expected);
        // The failure line shows in state 3 only, so a reset has to remove it as well.
        QCOMPARE(failureLineShown(&r), expected == 3);
    }

    // The row's own button runs it without continuing or ending a batch.
    void ownButton()
    {
        auto page = makePage();
        addRow(*page, song);
        NSItem *r = row(*page, 0);
        QSignalSpy succ(r, &NSItem::succ), fail(r, &NSItem::fail);
        button(r, "btnNS")->click();
        // click() returns only after the handler ran, so the row is already running here; the
        // footer stays 0 because no batch was started.
        QCOMPARE(r->state(), 1);
        QVERIFY(!r->isEnabled());
        QCOMPARE(footer(*page), 0);
        // Waits on the state, since a run from the row's own button sends neither succ nor fail.
        // Those signals drive the batch, and waiting for them here would time out.
        QTRY_VERIFY_WITH_TIMEOUT(r->state() != 1, 30000);
        QCOMPARE(r->state(), 2);
        QCOMPARE(succ.count() + fail.count(), 0);
        QCOMPARE(r->outputPath(), gUserInfo->outputFolder + "/song.mp3");
        QVERIFY(QFileInfo(r->outputPath()).size() > 0);
        QCOMPARE(footer(*page), 0);
        verifyNothingLeft();
    }

    // Three rows, the second failing: the third still runs, then the footer is idle.
    void batchGoesOnAfterAFailure()
    {
        const QString bad = p(QString::number(runs) + "/bad.mp3");
        nskit::writeBytes(bad, "no audio here");
        auto page = makePage();
        pagekit::RowEnds ends;
        for (const QString &f : {song, bad, song}) {
            addRow(*page, f);
            // The new row is the last one, at index count - 1. It is watched before the start so
            // that no end is missed.
            ends.watch(row(*page, list(*page)->count() - 1));
        }
        button(page.get(), "startStaticButton")->click();
        QCOMPARE(footer(*page), 1);
        // A batch runs one row at a time: only the first has started, the others are still idle.
        QCOMPARE(states(*page), (QList<int>{1, 0, 0}));
        QTRY_VERIFY_WITH_TIMEOUT(ends.count >= 3, 60000);
        QCOMPARE(footer(*page), 0);
        QCOMPARE(states(*page), (QList<int>{2, 3, 2}));
        // The first and third rows share an input, so the third takes the next free name. The
        // failed row adds no file.
        QCOMPARE(nskit::filesIn(gUserInfo->outputFolder), (QStringList{"song.mp3", "song_1.mp3"}));
        // Start again with nothing idle: nothing runs.
        button(page.get(), "startStaticButton")->click();
        QCOMPARE(footer(*page), 0);
        QCOMPARE(states(*page), (QList<int>{2, 3, 2}));
        verifyNothingLeft();
    }

    // A file dropped during a batch is processed by it.
    void rowAddedDuringABatchRuns()
    {
        auto page = makePage();
        // The 60 s tone keeps the batch busy while the dropped file is being loaded.
        addRow(*page, longSong);
        button(page.get(), "startStaticButton")->click();
        QList<QUrl> urls{QUrl::fromLocalFile(song)};
        page->addDrap(urls);
        // The loading dialog stays up a while: on a fast machine both rows may
        // have ended when it goes, so the batch's end is what is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(list(*page)->count(), 2, 30000);
        QTRY_VERIFY(page->findChildren<MenuDialog *>().isEmpty());
        // A footer of 0 with both rows done means that the batch took in the row added after its
        // start.
        QTRY_COMPARE_WITH_TIMEOUT(footer(*page), 0, 120000);
        QCOMPARE(states(*page), (QList<int>{2, 2}));
        verifyNothingLeft();
    }

    // Clearing right after the start keeps the started row and its batch.
    void clearKeepsTheRunningRow()
    {
        auto page = makePage();
        for (const QString &f : {longSong, song, song})
            addRow(*page, f);
        NSItem *started = row(*page, 0);
        pagekit::RowEnds ends;
        ends.watch(started);
        button(page.get(), "startStaticButton")->click();
        // Must be in place before the click on clear, which does not return until its confirmation
        // is answered. A modal of another type fails the check and is not accepted, because
        // QVERIFY leaves the lambda at once.
        std::unique_ptr<QTimer> yes(pagekit::answerModals([](QWidget *modal) {
            QVERIFY(qobject_cast<ConfirmDialog *>(modal));
            static_cast<QDialog *>(modal)->accept();
        }));
        button(page.get(), "clearButton")->click();
        // The two idle rows are gone. The one left must be the same object, not a new row for the
        // same file.
        QCOMPARE(list(*page)->count(), 1);
        QCOMPARE(row(*page, 0), started);
        QCOMPARE(footer(*page), 1);
        QTRY_VERIFY_WITH_TIMEOUT(ends.count >= 1, 60000);
        QCOMPARE(started->state(), 2);
        QCOMPARE(footer(*page), 0);
        // Removing the last row shows the big add button; the footer stays as it is.
        button(started, "deleteButton")->click();
        QCOMPARE(page->findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 0);
        QVERIFY(!button(page.get(), "startStaticButton")->isEnabled());
        verifyNothingLeft();
    }

    // The page may go while its jobs run: their reports go to nobody.
    void pageDestroyedDuringAJob()
    {
        auto page = makePage();
        addRow(*page, longSong);
        addRow(*page, song);
        button(page.get(), "startStaticButton")->click();
        // The batch is busy with row 0, so this starts a second job beside it and two jobs outlive
        // the page.
        button(row(*page, 1), "btnNS")->click();
        QTest::qWait(50);
        page.reset();
        waitForJobs();
        // Turns the event loop once more after the threads have ended, so a report still queued
        // for the deleted page or its rows would be delivered now, within this test.
        QTest::qWait(100);
        verifyNothingLeft();
    }
};

QTEST_MAIN(TestNsPage)
#include "tst_nspage.moc"
