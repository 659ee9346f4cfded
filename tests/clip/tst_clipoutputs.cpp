// The cut page's output side as a user drives it: rows from the plans, the batch
// with real ffmpeg and end sounds, removal with undo, clearing and ticking.

#include "../convert/ConvertTestKit.h"
#include "ClippingWidget.h"
#include "Doors.h"
#include "EndSound.h"
#include "InputItem.h"
#include "MacHelper.h"
#include "OutputItem.h"
#include "OutputSide.h"
#include "PageTestKit.h"
#include "RangeSlider.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"
#include "ui_ClippingWidget.h"

#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Door = PageDoor<ClippingWidget>;

// Plays the cut page from input to written file. inject() adds an input through the page's own
// signals, addRange() turns a slider range into an output row, and the start button or a row's own
// button runs ffmpeg on it. Row states are compared as numbers: 0 idle, 1 running, 2 done, 3
// failed. The tones are shared by the tests, while init() gives each test a new output folder and
// an empty sound list, and cleanup() checks that no process or progress file outlives it. PageDoor
// gives access to the page's form.
class TestClipOutputs : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    // File names of the end sounds in the order they were asked for, filled by the handler set in
    // initTestCase().
    QStringList sounds;
    // Counts up across the tests, so each one gets its own folder: out1, out2 and so on.
    int outCount = 0;

    QString p(const QString &name) const { return dir.filePath(name); }

    std::unique_ptr<ClippingWidget> makePage()
    {
        auto page = std::make_unique<ClippingWidget>();
        page->setObjectName("clip");
        page->setPageMode(0);
        page->resize(1280, 609);
        page->show();
        // A warning instead of QVERIFY, whose bare return wouldn't compile in a function that
        // returns a page.
        if (!QTest::qWaitForWindowExposed(page.get()))
            qWarning() << "page not exposed";
        return page;
    }
    static Ui::ClippingWidget *form(ClippingWidget &page) { return Door::ui(page); }
    static OutputSide *side(ClippingWidget &page) { return page.outputSide(); }
    static OutputItem *row(ClippingWidget &page, int i) { return side(page)->row(i); }
    static int rows(ClippingWidget &page) { return side(page)->rowCount(); }
    // All states as one list, so a single comparison checks each row and the number of rows
    // together.
    static QStringList states(ClippingWidget &page)
    {
        QStringList out;
        for (int i = 0; i < rows(page); ++i)
            out << QString::number(row(page, i)->state());
        return out;
    }
    static QStringList names(ClippingWidget &page)
    {
        QStringList out;
        for (int i = 0; i < rows(page); ++i)
            out << row(page, i)->outputName();
        return out;
    }
    // Stands in for the background reading of a file. The duration is whatever the caller states,
    // not the tone's true length, which lets a test use 10001 ms or 0 ms. The finished signal
    // closes the addition, so it comes last.
    static void inject(ClippingWidget &page, const QString &path, int durationMs)
    {
        MediaProfile profile;
        profile.filePath = path;
        profile.fileName = QFileInfo(path).fileName();
        profile.durationMs = durationMs;
        emit page.asyn_add_item(profile);
        emit page.asyn_add_finished(true);
    }
    // One range row of input `index`, from `startMs` to `endMs`.
    static void addRange(ClippingWidget &page, int index, int startMs, int endMs)
    {
        // The click on the output button works from the current input and the slider's present
        // range, so both are set before it. It also needs the first tab open, as on the second one
        // the same button splits the input into equal parts.
        form(page)->inputList->setCurrentRow(index);
        form(page)->progressSlider->setLowerValue(startMs);
        form(page)->progressSlider->setUpperValue(endMs);
        QTest::mouseClick(form(page)->outputButton, Qt::LeftButton);
    }
    // A click on a disabled button does nothing, so callers that expect an effect need the button
    // enabled.
    static void clickRow(OutputItem *r, const char *button)
    {
        QTest::mouseClick(r->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
    }
    // Speaks of the batch alone. A row started by its own button can still be running while this
    // is true, and page.isWorking() covers that case.
    static bool footerIdle(ClippingWidget &page)
    {
        return form(page)->stackedWidget_3->currentIndex() == 0;
    }
    QStringList outputs() const
    {
        // Hidden files are listed too, so a leftover working file with a leading dot would make
        // the comparison fail.
        return QDir(gUserInfo->outputFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // The most batch ffmpeg processes seen at once, sampled every few ms.
    struct Watch
    {
        QTimer timer;
        int most = 0;
        void start()
        {
            // The samples are taken from the event loop, so they come while a test waits and not
            // during a blocking call. The lambda holds `this`, so a started Watch has to stay
            // where it is.
            QObject::connect(&timer, &QTimer::timeout, [this] {
                most = qMax(most, testmedia::childProcesses("ffmpeg").size());
            });
            timer.start(3);
        }
    };

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(makePrivateFolder(appDataFolder()));
        initTonariaResources();
        testmedia::useSystemTools();
        gUserInfo->clueTip = true;
        gUserInfo->setTimeTip(true);
        for (const char *name : {"a.wav", "b.wav", "c.wav"})
            QVERIFY(testmedia::tone(p(name), 4.0));
        // Ten minutes of sound, so that cutting all of it is still going on while a test acts on
        // other rows.
        QVERIFY(testmedia::tone(p("long.flac"), 600.0));
        // Records the end sounds instead of playing them, cut down to the part after the last
        // slash, such as "succ.wav".
        endsound::setHandler([this](const QString &file) { sounds << file.section('/', -1); });
    }

    void init()
    {
        // Set again before each test because quietWithoutTheSoundSetting() turns it off.
        gUserInfo->audioTip = true;
        // With a new folder outputs() lists just this test's files, and file names left by an
        // earlier test can't influence the new ones.
        gUserInfo->setOutputFolder(p(QString("out%1").arg(++outCount)));
        sounds.clear();
    }

    void cleanup()
    {
        // The test's page is gone by now, but a process it stopped may need a moment to end, hence
        // a wait of up to 10 s and not a single look.
        QTRY_VERIFY_WITH_TIMEOUT(testmedia::childProcesses("ffmpeg").isEmpty(), 10000);
        QCOMPARE(convertkit::progressFiles(), QStringList());
    }

    void rowsFromThePlans()
    {
        auto page = makePage();
        Ui::ClippingWidget *ui = form(*page);
        QVERIFY(!ui->startStaticButton->isEnabled());
        // No input: nothing.
        QTest::mouseClick(ui->outputButton, Qt::LeftButton);
        QCOMPARE(rows(*page), 0);
        // 10001 doesn't divide by 3, which brings out how the parts are rounded further down.
        inject(*page, p("a.wav"), 10001);
        QCOMPARE(ui->lineEdit_2->text(), QString("a_1.MP3"));
        addRange(*page, 0, 1500, 4000);
        ui->tabWidget->setCurrentIndex(1);
        ui->countSelect->setCurrentIndex(1); // 3 parts
        QTest::mouseClick(ui->outputButton, Qt::LeftButton);
        QCOMPARE(names(*page), (QStringList{"a_1.MP3", "a_1-1.MP3", "a_1-2.MP3", "a_1-3.MP3"}));
        // One third of 10001 is 3333 when rounded down, so the last part starts at 2 * 3333 =
        // 6666. It ends at 10001 and not at 9999: the last part takes the remainder.
        QCOMPARE(row(*page, 3)->startMs(), 6666);
        QCOMPARE(row(*page, 3)->endMs(), 10001);
        QVERIFY(ui->startStaticButton->isEnabled());
        QCOMPARE(row(*page, 0)->size(), QSize(ui->outputList->width(), 33));
        QCOMPARE(row(*page, 0)->mode(), 0);

        // A gone input adds nothing.
        QVERIFY(QFile::copy(p("a.wav"), p("gone.wav")));
        inject(*page, p("gone.wav"), 4000);
        ui->inputList->setCurrentRow(1);
        QVERIFY(QFile::remove(p("gone.wav")));
        ui->tabWidget->setCurrentIndex(0);
        QTest::mouseClick(ui->outputButton, Qt::LeftButton);
        // Still the one range row and its three parts. The file is looked for when the row is to
        // be made, not just when the input is added.
        QCOMPARE(rows(*page), 4);
    }

    // A range of no length (both handles together, parts of a source of no
    // length) is refused with the page's message: no row, nothing written.
    void emptyRangesRefused()
    {
        auto page = makePage();
        Ui::ClippingWidget *ui = form(*page);
        QSignalSpy notices(page.get(), &ClippingWidget::show_notexist);
        inject(*page, p("a.wav"), 4000);
        // Both handles at 2000 ms leave a range of 0 ms.
        addRange(*page, 0, 2000, 2000);
        QCOMPARE(rows(*page), 0);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QString("所选片段的长度为0，请重新选择范围"));
        QVERIFY(!ui->startStaticButton->isEnabled());

        // A source of 0 ms makes each of its parts empty.
        inject(*page, p("b.wav"), 0);
        ui->inputList->setCurrentRow(1);
        ui->tabWidget->setCurrentIndex(1);
        QTest::mouseClick(ui->outputButton, Qt::LeftButton);
        QCOMPARE(rows(*page), 0);
        // One more notice for the whole click, not one for each part.
        QCOMPARE(notices.count(), 2);
        QTest::mouseClick(ui->startStaticButton, Qt::LeftButton);
        QVERIFY(testmedia::childProcesses("ffmpeg").isEmpty());
        QCOMPARE(outputs(), QStringList());
    }

    // Three ticked rows, the second's source gone: done, failed, done, one at a time.
    void batch()
    {
        auto page = makePage();
        Ui::ClippingWidget *ui = form(*page);
        // A copy, so that deleting it later leaves b.wav in place for the other tests.
        QVERIFY(QFile::copy(p("b.wav"), p("b2.wav")));
        inject(*page, p("a.wav"), 4000);
        inject(*page, p("b2.wav"), 4000);
        inject(*page, p("c.wav"), 4000);
        addRange(*page, 0, 0, 2000);
        addRange(*page, 1, 1000, 3000);
        addRange(*page, 2, 500, 1500);
        addRange(*page, 0, 2000, 3000);
        row(*page, 3)->setChecked(false); // skipped
        // Deleted after its row was made. Done earlier, the page would have refused the row and
        // the batch would have nothing to fail on.
        QVERIFY(QFile::remove(p("b2.wav")));
        Watch watch;
        watch.start();
        QTest::mouseClick(ui->startStaticButton, Qt::LeftButton);
        // The footer changes within the click itself, so no waiting is needed before these checks.
        QCOMPARE(ui->stackedWidget_3->currentIndex(), 1);
        QVERIFY(!ui->clearoutButton->isEnabled());
        QVERIFY(page->isWorking());
        QTRY_VERIFY_WITH_TIMEOUT(footerIdle(*page), 60000);
        // A failed row doesn't stop the batch: the third row is still cut after the second has
        // failed. The unticked fourth stays idle.
        QCOMPARE(states(*page), (QStringList{"2", "3", "2", "0"}));
        // One sound for each row that ran, in row order, and none for the skipped one.
        QCOMPARE(sounds, (QStringList{"succ.wav", "fail.wav", "succ.wav"}));
        // Exactly 1 says two things: the sampling did catch ffmpeg at work, and no two processes
        // were seen side by side.
        QCOMPARE(watch.most, 1);
        QVERIFY(ui->clearoutButton->isEnabled());
        QVERIFY(!page->isWorking());
        // The failed row leaves no file behind, not even a hidden one.
        QCOMPARE(outputs(), (QStringList{"a_1_1.MP3", "c_1_1.MP3"}));
        for (const QString &name : outputs()) {
            const double d = testmedia::probeStreams(gUserInfo->outputFolder + "/" + name)
                                 .value("duration")
                                 .toDouble();
            // The first row ran from 0 to 2000 ms, so 2.0 s, and the third from 500 to 1500 ms, so
            // 1.0 s. The tolerance is needed because MP3 is written in whole frames with some
            // padding.
            QVERIFY2(qAbs(d - (name.startsWith('a') ? 2.0 : 1.0)) <= 0.15, qPrintable(name));
        }
    }

    void quietWithoutTheSoundSetting()
    {
        gUserInfo->audioTip = false;
        auto page = makePage();
        inject(*page, p("a.wav"), 4000);
        addRange(*page, 0, 0, 500);
        QTest::mouseClick(form(*page)->startStaticButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(footerIdle(*page), 60000);
        QCOMPARE(states(*page), QStringList{"2"});
        QCOMPARE(sounds, QStringList());
    }

    void ticksAndOwnButtons()
    {
        auto page = makePage();
        Ui::ClippingWidget *ui = form(*page);
        inject(*page, p("long.flac"), 600000);
        inject(*page, p("a.wav"), 4000);
        addRange(*page, 0, 0, 600000); // long: still running while the others act
        addRange(*page, 1, 0, 1000);
        addRange(*page, 1, 1000, 2000);
        addRange(*page, 1, 2000, 3000);
        row(*page, 2)->setChecked(false);

        // Nothing ticked: nothing runs.
        ui->checkBox->click();
        // Three rows were ticked and one not. The click on the common check box unticks them all.
        QVERIFY(!row(*page, 0)->isChecked() && !row(*page, 3)->isChecked());
        QTest::mouseClick(ui->startStaticButton, Qt::LeftButton);
        QVERIFY(footerIdle(*page));
        QCOMPARE(states(*page), (QStringList{"0", "0", "0", "0"}));
        ui->checkBox->click();
        // The second click ticks every row, including the one unticked by hand before, so that one
        // has to be unticked again.
        QVERIFY(row(*page, 2)->isChecked());
        row(*page, 2)->setChecked(false);

        QTest::mouseClick(ui->startStaticButton, Qt::LeftButton);
        // The first row runs as soon as the click returns, and the other ticked rows wait for it.
        QCOMPARE(states(*page), (QStringList{"1", "0", "0", "0"}));
        // Unticked while waiting: passed over later.
        row(*page, 3)->setChecked(false);
        // The third row by its own button, beside the batch; its end starts nothing.
        QSignalSpy third(row(*page, 2), &OutputItem::succ);
        // The row was left out of the batch by its tick, but its own button starts it all the
        // same, so two rows now run side by side.
        clickRow(row(*page, 2), "actionButton");
        QCOMPARE(states(*page), (QStringList{"1", "0", "1", "0"}));
        QTRY_VERIFY_WITH_TIMEOUT(!third.isEmpty(), 30000);
        // The second row is ticked and still waiting. The end of a row started by hand must not
        // move the batch on.
        QCOMPARE(states(*page), (QStringList{"1", "0", "2", "0"}));
        QVERIFY(!ui->clearoutButton->isEnabled()); // the batch row still runs
        QVERIFY(page->isWorking());
        // The long row removed is impossible while it runs: its buttons are off.
        QVERIFY(!row(*page, 0)->findChild<QPushButton *>("deleteButton")->isEnabled());
    }

    void undo()
    {
        QStringList revealed;
        // The handler writes to a local list, so it has to be taken away again before this
        // function ends.
        setRevealHandler([&](const QString &path) { revealed << path; });
        auto page = makePage();
        Ui::ClippingWidget *ui = form(*page);
        inject(*page, p("a.wav"), 4000);
        // Four separate ranges of 400 ms: 0 to 400, 500 to 900, 1000 to 1400 and 1500 to 1900.
        for (int i = 0; i < 4; ++i)
            addRange(*page, 0, i * 500, i * 500 + 400);
        clickRow(row(*page, 1), "actionButton");
        QTRY_COMPARE_WITH_TIMEOUT(row(*page, 1)->state(), 2, 30000);
        // Kept now, to show later that a row brought back by undo still knows the file it wrote.
        const QString written = row(*page, 1)->writtenPath();

        QSignalSpy shown(page.get(), &ClippingWidget::show_undo);
        QSignalSpy hidden(page.get(), &ClippingWidget::hide_undo);
        const QString n0 = row(*page, 0)->outputName(), n1 = row(*page, 1)->outputName(),
                      n2 = row(*page, 2)->outputName();
        // Removed from the bottom up, so the remaining indexes stay right whether a row leaves the
        // list at once or a little later.
        clickRow(row(*page, 2), "deleteButton");
        clickRow(row(*page, 1), "deleteButton");
        clickRow(row(*page, 0), "deleteButton");
        // The signal carries the number of rows undo would bring back, and removals in quick
        // succession add up.
        QCOMPARE(shown.last().at(0).toInt(), 3);
        QVERIFY(page->hasPendingUndo());
        QTRY_COMPARE(rows(*page), 1);
        page->undo_impl();
        QCOMPARE(rows(*page), 4);
        // Restored rows go to the end of the list in the order they were removed, not to their old
        // places: the untouched row first, then n2, n1, n0.
        QCOMPARE(names(*page).mid(1), (QStringList{n2, n1, n0}));
        // The finished row keeps its state through removal and undo. It now stands third.
        QCOMPARE(states(*page), (QStringList{"0", "0", "2", "0"}));
        QVERIFY(!page->hasPendingUndo());
        QVERIFY(ui->startStaticButton->isEnabled());
        // On a finished row this button shows the written file instead of starting a cut.
        clickRow(row(*page, 2), "actionButton");
        QCOMPARE(revealed, QStringList{QDir::toNativeSeparators(written)});
        // The sweep finds nothing left and hides the bar.
        QTRY_VERIFY_WITH_TIMEOUT(!hidden.isEmpty(), 3000);

        // Without undo: the bar goes 5 to 6 s after the last removal.
        hidden.clear();
        clickRow(row(*page, 0), "deleteButton");
        QTest::qWait(1500);
        clickRow(row(*page, 0), "deleteButton");
        QElapsedTimer last;
        // Timed from the second removal, 1.5 s after the first. If the first one counted, the bar
        // would go 3.5 to 4.5 s after this point, below the lower bound.
        last.start();
        QTRY_VERIFY_WITH_TIMEOUT(!hidden.isEmpty(), 9000);
        QVERIFY2(last.elapsed() >= 4900 && last.elapsed() <= 6500,
                 qPrintable(QString::number(last.elapsed())));
        QVERIFY(!page->hasPendingUndo());
        // Once the time has run out there is nothing to bring back, so the call changes nothing: 4
        // rows less 2 removed leaves 2.
        page->undo_impl();
        QCOMPARE(rows(*page), 2);

        // Cancel drops them.
        clickRow(row(*page, 1), "deleteButton");
        page->undo_cancel_impl();
        QVERIFY(!page->hasPendingUndo());
        page->undo_impl();
        // The row left is the finished one (n1), which is why the state after the clearing is 2
        // and its button shows the file.
        QCOMPARE(rows(*page), 1);

        // Clear, then undo.
        shown.clear();
        QTest::mouseClick(ui->clearoutButton, Qt::LeftButton);
        // Clearing empties the list within the click, whereas rows removed one by one were waited
        // for above.
        QCOMPARE(rows(*page), 0);
        QVERIFY(!ui->startStaticButton->isEnabled());
        QCOMPARE(shown.last().at(0).toInt(), 1);
        page->undo_impl();
        QCOMPARE(rows(*page), 1);
        QCOMPARE(states(*page), QStringList{"2"});
        clickRow(row(*page, 0), "actionButton");
        QCOMPARE(revealed.size(), 2);
        QCOMPARE(revealed.last(), QDir::toNativeSeparators(written));
        // Drops the handler, which refers to the local list `revealed`.
        setRevealHandler({});
    }

    // A batch ends while a row of its own button runs: clearing kills that row
    // and takes its file; undo brings it back idle.
    void clearWhileOwnRowRuns()
    {
        auto page = makePage();
        Ui::ClippingWidget *ui = form(*page);
        inject(*page, p("long.flac"), 600000);
        inject(*page, p("a.wav"), 4000);
        addRange(*page, 0, 0, 600000);
        addRange(*page, 1, 0, 500);
        // Keeps the long row out of the batch, so the batch can end while this row goes on.
        row(*page, 0)->setChecked(false);
        clickRow(row(*page, 0), "actionButton");
        QTest::mouseClick(ui->startStaticButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(footerIdle(*page), 30000);
        QCOMPARE(states(*page), (QStringList{"1", "2"}));
        // A running row blocks clearing while it belongs to the batch, as in ticksAndOwnButtons(),
        // but not when it was started by its own button.
        QVERIFY(ui->clearoutButton->isEnabled());
        QVERIFY(page->isWorking());
        // Waits until ffmpeg has really written something. Otherwise there might be no partial
        // file yet, and its removal would prove nothing.
        QTRY_VERIFY(QFileInfo(row(*page, 0)->writingPath()).size() > 0);
        QTest::mouseClick(ui->clearoutButton, Qt::LeftButton);
        page->undo_impl();
        // Undo brings back both rows. The killed one is idle, neither failed nor running, and the
        // finished one keeps its state.
        QCOMPARE(states(*page), (QStringList{"0", "2"}));
        QVERIFY(!page->isWorking());
        QTRY_VERIFY_WITH_TIMEOUT(testmedia::childProcesses("ffmpeg").isEmpty(), 10000);
        // The process and its file may take a moment to go after the click, hence the wait. The
        // finished row's file stays, as clearing the list doesn't delete results.
        QTRY_COMPARE_WITH_TIMEOUT(outputs(), QStringList{"a_1_1.MP3"}, 5000);
    }
};

QTEST_MAIN(TestClipOutputs)
#include "tst_clipoutputs.moc"
