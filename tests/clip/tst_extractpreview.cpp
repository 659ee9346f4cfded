// The extraction page's own player: selection, seeking, the range and its audition,
// on generated clips played through the test's sound server.

#include "ClueFrame.h"
#include "DemuxThread.h"
#include "Doors.h"
#include "EndSound.h"
#include "ExtractWidget.h"
#include "InputItem.h"
#include "MenuDialog.h"
#include "OutputItem.h"
#include "OutputSide.h"
#include "PageAdder.h"
#include "PageTestKit.h"
#include "Paths.h"
#include "RangeSlider.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"
#include "ui_ExtractWidget.h"

#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

#include <memory>

namespace {

// Counts seeks and plays nothing: a player whose file has no length.
class NoLengthPlayer : public DemuxThread
{
public:
    // The base class is not called, so a call here leaves only a higher count behind. That lets a
    // test prove that no seek was asked for, without a file or a running demuxer.
    void Seek(double) override { ++seeks; }
    int seeks = 0;
};

// Threads of this process that run a part of the player.
int playerThreads()
{
    // Linux lists each thread of a process as a folder under /proc/self/task, and its comm file
    // holds the thread's name. The count covers the whole process, so a thread left by an earlier
    // test function shows up here too.
    int n = 0;
    for (const QString &task :
         QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + task + "/comm");
        // A thread may end between the listing and this open. Its folder is then gone, and the
        // thread rightly counts as not running.
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        // The kernel ends the name with a newline, which would make the comparisons below fail. It
        // also cuts names after 15 characters; the longest one looked for, DemuxThread, has 11.
        const QByteArray name = comm.readAll().trimmed();
        n += name == "DemuxThread" || name == "VideoThread" || name == "AudioThread";
    }
    return n;
}

QString ffprobe(const QStringList &args)
{
    QProcess p;
    p.start("/usr/bin/ffprobe", QStringList{"-v", "error"} + args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The mean volume in dB that volumedetect finds.
double meanVolume(const QString &path)
{
    // The null muxer throws the decoded sound away. The figures of volumedetect go to standard
    // error with the rest of ffmpeg's log, so that is the channel read below.
    QProcess p;
    p.start("/usr/bin/ffmpeg",
            {"-hide_banner", "-nostats", "-i", path, "-af", "volumedetect", "-f", "null", "-"});
    p.waitForFinished(30000);
    const QString log = QString::fromUtf8(p.readAllStandardError());
    const int at = log.indexOf("mean_volume:");
    // The label is 12 characters long, so the text kept from " -21.1 dB" starts with a space:
    // section 0 is empty and section 1 is "-21.1". Without a label the result is -1000, which
    // fails the caller's check for more than -30.
    return at < 0 ? -1000 : log.mid(at + 12).section(' ', 1, 1).toDouble();
}

} // namespace

using Door = PageDoor<ExtractWidget>;

// Drives a real ExtractWidget through its visible controls, and reads inner state such as the
// player, the range and the adder through Door. Nearly every test gets its page from makePage() or
// playing(), feeds it with drop(), and then waits on pts(), the player's clock, because probing,
// opening and decoding go on in the background. The clips are made once in initTestCase() and
// shared, so a test that deletes a video works on a copy. The hint flags live in the global
// gUserInfo and are reset before each test; tests that extract use their own output folders.
class TestExtractPreview : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    QString p(const QString &name) const { return dir.filePath(name); }

    // Returns a shown page of a fixed size with nothing in its list. A window that is not exposed
    // in time only gives a warning, so later visibility or picture checks may then fail for that
    // reason.
    std::unique_ptr<ExtractWidget> makePage()
    {
        auto page = std::make_unique<ExtractWidget>();
        page->setObjectName("extract");
        page->setPageMode(1);
        page->resize(1280, 609);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get()))
            qWarning() << "page not exposed";
        return page;
    }
    static Ui::ExtractWidget *ui(ExtractWidget &page) { return Door::ui(page); }
    static DemuxThread *player(ExtractWidget &page) { return Door::player(page); }
    // The player's position in milliseconds, or -1 while the page has no player. Waits such as pts
    // > 0 therefore simply go on until a player exists and has moved.
    static qint64 pts(ExtractWidget &page)
    {
        return Door::player(page) ? qint64(Door::player(page)->pts) : -1;
    }
    // Hands the named fixtures to the page as a drag would, in the given order. The QTRY macros
    // return from this helper alone when they fail: the failure is recorded, but the caller runs
    // on.
    void drop(ExtractWidget &page, const QStringList &names)
    {
        QList<QUrl> urls;
        for (const QString &name : names)
            urls << QUrl::fromLocalFile(p(name));
        page.addDrap(urls);
        // Adding goes on after addDrap() returns. Rows can be counted or selected only when the
        // adder is idle, and the dialog must also be gone before the test clicks on the page.
        QTRY_VERIFY_WITH_TIMEOUT(!Door::adder(page)->busy(), 30000);
        QTRY_VERIFY(page.findChildren<MenuDialog *>().isEmpty());
    }
    // Opens clip.mp4 and waits until it plays.
    std::unique_ptr<ExtractWidget> playing()
    {
        auto page = makePage();
        drop(*page, {"clip.mp4"});
        // On failure QTRY_VERIFY expands to a plain return, which does not compile in a function
        // that returns a page. The lambda gives it a void function to leave; the page is returned
        // either way.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(pts(*page) > 200, 10000); }();
        return page;
    }

private slots:
    void initTestCase()
    {
        // This comes before the first use of the data folder, because QStandardPaths hands out its
        // separate test locations only from here on.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(makePrivateFolder(appDataFolder()));
        initTonariaResources();
        testmedia::useSystemTools();
        endsound::setHandler([](const QString &) {});
        // The fixtures are put together from these argument lists: 5 seconds of moving picture at
        // 25 frames a second and 5 seconds of a 440 Hz tone.
        const QStringList picture{"-f", "lavfi", "-i", "testsrc=duration=5:size=320x240:rate=25"};
        const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:duration=5"};
        const QStringList h264{"-c:v", "libx264", "-pix_fmt", "yuv420p"};
        QVERIFY(
            testmedia::generate(p("clip.mp4"), picture + tone + h264 + QStringList{"-c:a", "aac"}));
        // An option before -i limits only the input that follows, so the first -t 3 shortens the
        // picture but not the tone. The second one stands on the output side and cuts both to 3
        // seconds.
        QVERIFY(testmedia::generate(p("short.mp4"), QStringList{"-t", "3"} + picture + tone + h264 +
                                                        QStringList{"-c:a", "aac", "-t", "3"}));
        QVERIFY(testmedia::generate(p("vonly.mp4"), picture + h264));
        QVERIFY(testmedia::generate(p("aonly.mka"), tone + QStringList{"-c:a", "flac"}));
        // Plain text under a video's name. The file is closed, and so flushed, when fake goes out
        // of scope at the end of this function.
        QFile fake(p("bad.mp4"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("not a video");
    }

    void init()
    {
        // Closing or using a hint sets these flags for good, and hintsGoForGood() does so on
        // purpose. Without the reset, the tests after it would find no hints on their pages.
        gUserInfo->clueTip = false;
        gUserInfo->setTimeTip(false);
    }

    void selectionPlays()
    {
        auto page = playing();
        Ui::ExtractWidget *f = ui(*page);
        QCOMPARE(f->stackedWidget_4->currentIndex(), 0);
        QVERIFY(f->playCheck->isChecked());
        QCOMPARE(f->lineEdit->text(), QString("clip_1.MP3"));
        // A newly opened video starts with its whole length as the range, and the end field shows
        // the same value as the upper handle.
        QCOMPARE(f->progressSlider->upperValue(), f->progressSlider->maximum());
        QCOMPARE(f->handEndTime->time(), QTime(0, 0).addMSecs(f->progressSlider->maximum()));
        // The clock runs in real time.
        const qint64 p0 = pts(*page);
        // One second of waiting should move the clock by about 1000 ms. The bounds of 700 and 1400
        // leave room for coarse clock steps and a busy machine, yet a stalled clock or one at
        // double speed still fails.
        QTest::qWait(1000);
        const qint64 step = pts(*page) - p0;
        QVERIFY2(step > 700 && step < 1400, qPrintable(QString::number(step)));
        // The picture is on the view: testsrc is far from black.
        const QImage shown = f->videoShow->grab().toImage();
        QVERIFY(!shown.isNull());
        QVERIFY(qGray(shown.pixel(shown.width() / 4, shown.height() / 4)) > 40);
        // Leaving the tab pauses, coming back resumes; paused stays paused.
        page->setActive(false);
        QVERIFY(!f->playCheck->isChecked());
        page->setActive(true);
        QVERIFY(f->playCheck->isChecked());
        // This pause comes from the user, not from leaving the tab. The next two calls leave and
        // come back, and the page has to tell the two kinds of pause apart.
        QTest::mouseClick(f->playCheck, Qt::LeftButton);
        QVERIFY(!f->playCheck->isChecked());
        page->setActive(false);
        page->setActive(true);
        QVERIFY(!f->playCheck->isChecked());
        // The volume reaches the player.
        Door::update_volume(*page, 30);
        QCOMPARE(player(*page)->GetVolume(), 30.0f);
    }

    void unplayable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("no sound") << "vonly.mp4";
        QTest::newRow("no picture") << "aonly.mka";
        QTest::newRow("not a video") << "bad.mp4";
    }

    void unplayable()
    {
        QFETCH(QString, name);
        auto page = makePage();
        QSignalSpy notices(page.get(), &ExtractWidget::show_notexist);
        // The drop takes what the probe accepts; the player refuses the rest when selected.
        drop(*page, {name, "clip.mp4"});
        // One row is left whichever way the bad file went: never taken in by the drop, or taken in
        // and removed when the player refused it.
        QTRY_COMPARE_WITH_TIMEOUT(ui(*page)->inputList->count(), 1, 5000);
        // The refusal may be worded in two ways. The general format message is accepted as it is;
        // any other first notice must end with the text about a video that cannot be played or has
        // no sound. No notice at all is accepted too.
        if (!notices.isEmpty() && notices.first().first().toString() != "当前格式不支持。 ")
            QVERIFY(notices.first().first().toString().endsWith("不能播放或者没有音频"));
        // The next row is opened.
        QTRY_VERIFY_WITH_TIMEOUT(pts(*page) > 0, 10000);
        QCOMPARE(ui(*page)->lineEdit->text(), QString("clip_1.MP3"));
    }

    void missingFile()
    {
        // The test deletes this file, so it works on a copy; the other tests still need clip.mp4.
        QVERIFY(QFile::copy(p("clip.mp4"), p("gone.mp4")));
        auto page = makePage();
        QSignalSpy notices(page.get(), &ExtractWidget::show_notexist);
        drop(*page, {"clip.mp4", "gone.mp4"});
        QTRY_VERIFY_WITH_TIMEOUT(pts(*page) > 0, 10000);
        QVERIFY(QFile::remove(p("gone.mp4")));
        // The video was present when it was added, so it has a normal row. Only this selection
        // makes the page open the file and find it gone.
        ui(*page)->inputList->setCurrentRow(1);
        QTRY_COMPARE_WITH_TIMEOUT(ui(*page)->inputList->count(), 1, 5000);
        // The spy keeps one argument list per emission, so the wanted notice is compared as a list
        // of one string, and it may stand anywhere among the notices.
        QVERIFY(notices.contains(QVariantList{QString("gone.mp4不存在")}));
        // The row left is opened again.
        QTRY_COMPARE_WITH_TIMEOUT(ui(*page)->lineEdit->text(), QString("clip_1.MP3"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(pts(*page) > 0, 10000);
    }

    void rangeAndSeeks()
    {
        auto page = playing();
        Ui::ExtractWidget *f = ui(*page);
        RangeSlider *slider = f->progressSlider;
        // The time fields and the handles follow each other.
        f->handStartTime->setTime(QTime(0, 0).addMSecs(1000));
        QCOMPARE(slider->lowerValue(), 1000);
        slider->setUpperValue(2000);
        QCOMPARE(f->handEndTime->time(), QTime(0, 0).addMSecs(2000));
        // The start is moved past the end: 3000 against 2000. The upper handle is carried along to
        // 3000 instead of the range turning round.
        f->handStartTime->setTime(QTime(0, 0).addMSecs(3000));
        QCOMPARE(slider->upperValue(), 3000);
        // The same from the other side: an end of 1500 is below the start of 3000 and pulls the
        // lower handle down to 1500.
        f->handEndTime->setTime(QTime(0, 0).addMSecs(1500));
        QCOMPARE(slider->lowerValue(), 1500);
        // A release seeks to the marker.
        slider->setCurrentValue(3500);
        // The signal is emitted by hand in place of a mouse release. Playback goes on after the
        // seek, so the position only has to come within 400 ms of 3500.
        emit slider->rangesliderRelease();
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(pts(*page) - 3500) < 400, 5000);
        // The audition stops at the upper handle.
        f->handStartTime->setTime(QTime(0, 0).addMSecs(1000));
        f->handEndTime->setTime(QTime(0, 0).addMSecs(2000));
        QTest::mouseClick(f->btnAudition, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!f->playCheck->isChecked(), 3000);
        // The clock must have reached the upper handle: a pause before 2000 would cut the audition
        // short.
        QVERIFY2(pts(*page) >= 2000, qPrintable(QString::number(pts(*page))));
        // A range up to the end is ended by the end of the file, and stays paused.
        f->handEndTime->setTime(QTime(0, 0).addMSecs(slider->maximum()));
        // The range is the last 800 ms; a maximum of 5000 would give 4200 to 5000. Here the file
        // can run out before the clock passes the upper handle, so the end of the file has to
        // finish the audition as well.
        f->handStartTime->setTime(QTime(0, 0).addMSecs(slider->maximum() - 800));
        QTest::mouseClick(f->btnAudition, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!f->playCheck->isChecked(), 6000);
        QVERIFY(!Door::range(*page)->auditioning());
        // The position is taken once playback has stopped and compared a second later. A player
        // that started over or ran on would be further than 300 ms away.
        const qint64 at = pts(*page);
        QTest::qWait(1000);
        QVERIFY(!f->playCheck->isChecked());
        QVERIFY2(qAbs(pts(*page) - at) < 300, qPrintable(QString::number(pts(*page))));
        // Stop pauses at the start.
        QTest::mouseClick(f->playCheck, Qt::LeftButton);
        // The audition left the player paused, so it is started again first; otherwise the check
        // after the stop button would prove nothing.
        QVERIFY(f->playCheck->isChecked());
        QTest::mouseClick(f->stopButton, Qt::LeftButton);
        QVERIFY(!f->playCheck->isChecked());
        QCOMPARE(slider->currentValue(), 0);
        // The marker is at 0 at once, but the player seeks in its own time, so its clock is given
        // up to 5 seconds to follow.
        QTRY_VERIFY_WITH_TIMEOUT(pts(*page) < 300, 5000);
    }

    // The guide highlights the range while it runs. Once it has ended with a video
    // selected, the time fields still follow the handles, and the fragment is the
    // range they show.
    void fieldsFollowTheHandlesAfterTheGuide()
    {
        gUserInfo->setOutputFolder(p("out_guide"));
        auto page = makePage();
        // The highlight is on while the videos are added and the first one opens, and goes off
        // only when that one plays. This order gives the case under test: a guide that ends with a
        // video already selected.
        page->setGuideHighlight(true);
        drop(*page, {"clip.mp4", "short.mp4"});
        QTRY_VERIFY_WITH_TIMEOUT(pts(*page) > 200, 10000);
        page->setGuideHighlight(false);
        Ui::ExtractWidget *f = ui(*page);
        RangeSlider *slider = f->progressSlider;
        QCOMPARE(slider->mode, 1); // the handles stay in sight
        const auto shown = [](QTimeEdit *edit) { return edit->time().msecsSinceStartOfDay(); };
        // Gives the x of a time on the slider at its present width, so the drags below do not
        // depend on the page's layout.
        const auto x = [&](int ms) {
            return rangeslider::valueToX(ms, 0, slider->maximum(), slider->width());
        };

        // The press lands 4 px outside the range's edge, on the outer side of the handle. A drag
        // ends on a pixel and not on an exact millisecond, so the value is only bounded, while
        // field and handle must agree exactly.
        pagekit::drag(slider, {x(0) - 4, 20}, {x(1000), 20});
        QVERIFY2(slider->lowerValue() > 500, qPrintable(QString::number(slider->lowerValue())));
        QCOMPARE(shown(f->handStartTime), slider->lowerValue());
        pagekit::drag(slider, {x(slider->maximum()) + 4, 20}, {x(3000), 20});
        QVERIFY2(slider->upperValue() < 3500, qPrintable(QString::number(slider->upperValue())));
        QCOMPARE(shown(f->handEndTime), slider->upperValue());
        // The clock button puts the end at the marker.
        QTest::mouseClick(f->playCheck, Qt::LeftButton);
        // The click before this paused playback. With the clock running, the marker could move on
        // from 2500 before the button reads it.
        slider->setCurrentValue(2500);
        QTest::mouseClick(f->rbtnend, Qt::LeftButton);
        QCOMPARE(slider->upperValue(), 2500);
        QCOMPARE(shown(f->handEndTime), 2500);
        // The expected range is read from the fields, as the user sees it, and then compared with
        // the row and with the length of the written file.
        const int start = shown(f->handStartTime);
        const int end = shown(f->handEndTime);

        QTest::mouseClick(f->outputButton, Qt::LeftButton);
        OutputSide *side = page->outputSide();
        QCOMPARE(side->rowCount(), 1);
        QCOMPARE(side->row(0)->startMs(), start);
        QCOMPARE(side->row(0)->endMs(), end);
        QTest::mouseClick(f->startStaticButton, Qt::LeftButton);
        // Index 0 is awaited as the sign that the batch is over. Only then is the row's state
        // final and the file ready to be measured.
        QTRY_VERIFY_WITH_TIMEOUT(f->stackedWidget_3->currentIndex() == 0, 30000);
        QCOMPARE(side->row(0)->state(), 2);
        const double seconds = ffprobe({"-show_entries", "format=duration", "-of", "csv=p=0",
                                        p("out_guide/clip_1_1.MP3")})
                                   .toDouble();
        // MP3 is stored in frames, so the length cannot match to the millisecond. A range of 1000
        // to 2500, for instance, may give 1.35 to 1.65 seconds.
        QVERIFY2(qAbs(seconds - (end - start) / 1000.0) <= 0.15,
                 qPrintable(QString::number(seconds)));

        // Each selection shows its own video's whole length.
        for (int row : {1, 0}) {
            // Row 1 comes first because row 0 is the current one, and setting the current row
            // again would signal no change.
            f->inputList->setCurrentRow(row);
            QTRY_VERIFY_WITH_TIMEOUT(pts(*page) > 0, 10000);
            QCOMPARE(shown(f->handStartTime), 0);
            QCOMPARE(shown(f->handEndTime), slider->maximum());
        }
    }

    void hintsComeOnceAndBob()
    {
        auto page = makePage();
        Ui::ExtractWidget *f = ui(*page);
        drop(*page, {"clip.mp4", "short.mp4"});
        QTRY_VERIFY_WITH_TIMEOUT(pts(*page) > 0, 10000);
        QVERIFY(Door::range(*page)->rangeHint() && Door::range(*page)->timeHint());
        QCOMPARE(Door::range(*page)->rangeHint()->kind(), 0);
        QCOMPARE(Door::range(*page)->timeHint()->kind(), 1);
        QVERIFY(Door::range(*page)->rangeHint()->isVisible() &&
                Door::range(*page)->timeHint()->isVisible());
        f->inputList->setCurrentRow(1);
        f->inputList->setCurrentRow(0);
        QCOMPARE(page->findChildren<ClueFrame *>().size(), 2); // made once

        // Both bob 0 .. 10 .. 0 px below their places, one step a tick.
        const QPoint slider = f->progressSlider->mapTo(page.get(), QPoint(0, 0));
        // The hints' x() and y() are compared with these points, so the controls' corners are
        // mapped to the page's coordinates first.
        const QPoint start = f->rbtnStart->mapTo(page.get(), QPoint(0, 0));
        {
            // Each sample is the distance of the hint's top from the slider's lower edge, taken on
            // ticks of the timer whose id the first function returns. The samples are thus plain
            // offsets from 0 to 10.
            pagekit::TickRecorder range(
                Door::range(*page), [&] { return Door::range(*page)->rangeHintTimerId(); },
                [&] {
                    return Door::range(*page)->rangeHint()->y() - slider.y() -
                           f->progressSlider->height();
                });
            pagekit::TickRecorder time(
                Door::range(*page), [&] { return Door::range(*page)->timeHintTimerId(); },
                [&] {
                    return Door::range(*page)->timeHint()->y() - start.y() - f->rbtnend->height();
                });
            // Going from 0 to 10 and back takes some 20 steps. With 44 samples a whole cycle is
            // included wherever in the movement the recording began.
            QTRY_VERIFY_WITH_TIMEOUT(range.samples.size() >= 44 && time.samples.size() >= 44,
                                     20000);
            QCOMPARE(pagekit::firstCycle(range.samples), pagekit::bobCycle());
            QCOMPARE(pagekit::firstCycle(time.samples), pagekit::bobCycle());
            QCOMPARE(Door::range(*page)->rangeHint()->x(), slider.x() - 3);
            // The right edge of the hint lies 25 px to the right of the start button's left edge.
            // With the button at 400 and a hint 100 wide, x is 325.
            QCOMPARE(Door::range(*page)->timeHint()->x(),
                     start.x() + 25 - Door::range(*page)->timeHint()->width());
        }

        // An emptied list hides the range hint for the run and forgets the time hint,
        // which the next video brings back.
        {
            // The timer has to exist before the click, since a modal dialog keeps the click from
            // returning until it is answered. It is deleted at the end of the block, so later
            // dialogs are not accepted unasked.
            std::unique_ptr<QTimer> answer(pagekit::answerModals(
                [](QWidget *modal) { qobject_cast<QDialog *>(modal)->accept(); }));
            QTest::mouseClick(f->clearinButton, Qt::LeftButton);
        }
        QCOMPARE(f->inputList->count(), 0);
        QVERIFY(Door::range(*page)->rangeHint()->isHidden());
        QVERIFY(!Door::range(*page)->timeHint());
        QCOMPARE(Door::range(*page)->timeHintTimerId(), -1);
        drop(*page, {"clip.mp4"});
        QTRY_VERIFY_WITH_TIMEOUT(pts(*page) > 0, 10000);
        QVERIFY(Door::range(*page)->rangeHint()->isHidden());
        QVERIFY(Door::range(*page)->timeHint() && Door::range(*page)->timeHint()->isVisible());
    }

    void hintsGoForGood_data()
    {
        QTest::addColumn<bool>("drag");
        QTest::newRow("close buttons") << false;
        QTest::newRow("handle dragged") << true;
    }

    void hintsGoForGood()
    {
        QFETCH(bool, drag);
        {
            auto page = playing();
            Ui::ExtractWidget *f = ui(*page);
            QVERIFY(Door::range(*page)->rangeHint() && Door::range(*page)->timeHint());
            // Only the slider's own drags count.
            Door::slot_dragValueChange(*page);
            QVERIFY(Door::range(*page)->rangeHint()->isVisible());
            QVERIFY(!gUserInfo->clueTip);
            if (drag) {
                RangeSlider *slider = f->progressSlider;
                // The x of value 0 is where the lower handle stands in a new range. The drag runs
                // from 4 px left of it to 40 px right.
                const int x = rangeslider::valueToX(0, 0, slider->maximum(), slider->width());
                pagekit::drag(slider, {x - 4, 20}, {x + 40, 20});
            } else {
                QTest::mouseClick(
                    Door::range(*page)->rangeHint()->findChild<QPushButton *>("pushButton"),
                    Qt::LeftButton);
                QCOMPARE(Door::range(*page)->rangeHintTimerId(), -1);
            }
            QVERIFY(Door::range(*page)->rangeHint()->isHidden());
            QVERIFY(gUserInfo->clueTip);
            QTest::mouseClick(
                Door::range(*page)->timeHint()->findChild<QPushButton *>("pushButton"),
                Qt::LeftButton);
            QVERIFY(Door::range(*page)->timeHint()->isHidden());
            QVERIFY(gUserInfo->timeTip());
            QCOMPARE(Door::range(*page)->timeHintTimerId(), -1);
            // Selecting nothing first makes the return to row 0 a real change, which runs the
            // selection code again. Hints that were closed must not come back with it.
            f->inputList->setCurrentRow(-1);
            f->inputList->setCurrentRow(0);
            QVERIFY(Door::range(*page)->rangeHint()->isHidden() &&
                    Door::range(*page)->timeHint()->isHidden());
            QCOMPARE(page->findChildren<ClueFrame *>().size(), 2);
        }
        // The flags are kept with the settings: the next run's page shows neither bubble.
        gUserInfo->save();
        // The values in memory are cleared after the save, so the check below can pass only if
        // load() brings them back from the stored settings.
        gUserInfo->clueTip = false;
        gUserInfo->setTimeTip(false);
        gUserInfo->load(1920);
        QVERIFY(gUserInfo->clueTip && gUserInfo->timeTip());
        // The first page was destroyed at the end of the block above, so this one is built purely
        // from the loaded flags. It must not even create the bubbles.
        auto page = playing();
        QVERIFY(page->findChildren<ClueFrame *>().isEmpty());
    }

    void extraction()
    {
        gUserInfo->setOutputFolder(p("out"));
        {
            auto page = playing();
            Ui::ExtractWidget *f = ui(*page);
            f->handEndTime->setTime(QTime(0, 0).addMSecs(3000));
            f->handStartTime->setTime(QTime(0, 0).addMSecs(1000));
            QTest::mouseClick(f->outputButton, Qt::LeftButton);
            OutputSide *side = page->outputSide();
            QCOMPARE(side->rowCount(), 1);
            QTest::mouseClick(f->startStaticButton, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(f->stackedWidget_3->currentIndex() == 0, 30000);
            QCOMPARE(side->row(0)->state(), 2);
        }
        const QString out = p("out/clip_1_1.MP3");
        // ffprobe prints fields in its own order, not in the order asked for, hence the codec name
        // before the type. A single line also shows that the picture was not carried into the
        // file.
        QCOMPARE(ffprobe({"-show_entries", "stream=codec_type,codec_name", "-of", "csv=p=0", out}),
                 QString("mp3,audio"));
        const double seconds =
            ffprobe({"-show_entries", "format=duration", "-of", "csv=p=0", out}).toDouble();
        // The range of 1000 to 3000 ms should give 2 seconds; 1.85 to 2.15 is accepted.
        QVERIFY2(qAbs(seconds - 2.0) <= 0.15, qPrintable(QString::number(seconds)));
        QVERIFY2(meanVolume(out) > -30, qPrintable(QString::number(meanVolume(out))));
        // The page leaves no player thread and no ffmpeg behind.
        QTRY_COMPARE_WITH_TIMEOUT(playerThreads(), 0, 3000);
        // The page was destroyed at the end of the block, and its threads were given up to 3
        // seconds to end. By now no child process may be left either.
        QVERIFY(testmedia::childProcesses("ffmpeg").isEmpty());
        // Progress files are named <ms>_<counter>, without an extension.
        const QStringList left = QDir(appDataFolder())
                                     .entryList(QDir::Files)
                                     .filter(QRegularExpression("^[0-9]+_[0-9]+$"));
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    }

    void batchWithAVanishedVideo()
    {
        gUserInfo->setOutputFolder(p("out3"));
        for (const char *name : {"v1.mp4", "v2.mp4", "v3.mp4"})
            QVERIFY(QFile::copy(p("clip.mp4"), p(name)));
        auto page = makePage();
        Ui::ExtractWidget *f = ui(*page);
        drop(*page, {"v1.mp4", "v2.mp4", "v3.mp4"});
        QCOMPARE(f->inputList->count(), 3);
        // Every video gets a fragment of its own, from its start to 1500 ms. The wait for the
        // clock makes sure that the video is open before its range is set.
        for (int i = 0; i < 3; ++i) {
            f->inputList->setCurrentRow(i);
            QTRY_VERIFY_WITH_TIMEOUT(pts(*page) > 0, 10000);
            f->handEndTime->setTime(QTime(0, 0).addMSecs(1500));
            QTest::mouseClick(f->outputButton, Qt::LeftButton);
        }
        OutputSide *side = page->outputSide();
        QCOMPARE(side->rowCount(), 3);
        // The video disappears after its fragment was queued and before the batch starts, so the
        // failure happens in the middle of the run.
        QVERIFY(QFile::remove(p("v2.mp4")));
        QTest::mouseClick(f->startStaticButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(f->stackedWidget_3->currentIndex() == 0, 60000);
        QCOMPARE(side->row(0)->state(), 2);
        // Only the row of the missing video fails. State 2 for the row after it proves that the
        // batch went on.
        QCOMPARE(side->row(1)->state(), 3);
        QCOMPARE(side->row(2)->state(), 2);
    }

    void noLengthNeverSeeks()
    {
        auto page = playing();
        Ui::ExtractWidget *f = ui(*page);
        Door::closePlayer(*page);
        auto *standIn = new NoLengthPlayer;
        Door::player(*page) = standIn;
        // A release, an audition and a changed start field follow one another, and none of them
        // may lead to a seek when the player has no length.
        emit f->progressSlider->rangesliderRelease();
        QTest::mouseClick(f->btnAudition, Qt::LeftButton);
        f->handStartTime->setTime(QTime(0, 0).addMSecs(700));
        QCOMPARE(standIn->seeks, 0);
        page.reset();
    }
};

// Supplies main() with an application object, which the widgets need. The moc file is included
// below because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestExtractPreview)
#include "tst_extractpreview.moc"
