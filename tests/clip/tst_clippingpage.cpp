// The cut page driven as a user would: songs added through the dialogs and
// drops (real ffprobe), the preview (real mpv) and the range controls.

#include "ClippingWidget.h"
#include "ClueFrame.h"
#include "ConfirmDialog.h"
#include "Doors.h"
#include "FolderDialogAnswer.h"
#include "InputItem.h"
#include "MenuDialog.h"
#include "MpvClient.h"
#include "PageAdder.h"
#include "PageTestKit.h"
#include "Paths.h"
#include "RangeSlider.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "VideoPlayer.h"
#include "VolumeFrame.h"
#include "init_resources.h"
#include "ui_ClippingWidget.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using pagekit::answerModals;

using Door = PageDoor<ClippingWidget>;

// Runs a real ClippingWidget, made afresh in each test by makePage(), and checks what its form,
// slider, hints and player show afterwards. Rows come in through drop(), which goes through the
// page's own adding and waits for it to end, or through inject(), which hands over a made-up
// profile and is checked without waiting. Door gives access to the page's inner parts, and an
// MpvClient on the player's socket tells what mpv itself is doing. The hint flags in gUserInfo are
// shared between tests, so init() sets them back before each one. cleanup() then waits until the
// mpv process of the destroyed page is gone.
class TestClippingPage : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    QString p(const QString &name) const { return dir.filePath(name); }

    // The page is shown at a fixed size, since the tests click, drag and measure positions in it.
    // A window that is not exposed only gives a warning: QVERIFY returns without a value and so
    // cannot stand in a function that returns the page.
    std::unique_ptr<ClippingWidget> makePage()
    {
        auto page = std::make_unique<ClippingWidget>();
        page->setObjectName("clip");
        page->setPageMode(0);
        page->resize(1280, 609);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get()))
            qWarning() << "page not exposed";
        return page;
    }
    static Ui::ClippingWidget *form(ClippingWidget &page) { return Door::ui(page); }
    static int rows(ClippingWidget &page) { return Door::ui(page)->inputList->count(); }
    // The InputItem is the widget laid over the list item, not the item itself. The result is null
    // if that widget is absent or of another type, and names() uses it unchecked, so i must be
    // below rows().
    static InputItem *row(ClippingWidget &page, int i)
    {
        return qobject_cast<InputItem *>(
            Door::ui(page)->inputList->itemWidget(Door::ui(page)->inputList->item(i)));
    }
    static QStringList names(ClippingWidget &page)
    {
        QStringList out;
        for (int i = 0; i < rows(page); ++i)
            out << row(page, i)->mediaProfile().fileName;
        return out;
    }
    // Gives an empty string when no input is current, so a comparison fails with a readable
    // message instead of dereferencing null.
    static QString currentName(ClippingWidget &page)
    {
        InputItem *r = Door::currentInput(page);
        return r ? r->mediaProfile().fileName : QString();
    }
    // A null button fails the test before it is dereferenced, but QVERIFY only leaves this helper:
    // the calling test still runs on to its next line.
    static void click(QAbstractButton *button)
    {
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton, {},
                          QPoint(button->width() / 2, button->height() / 2));
    }
    // QTRY keeps the event loop turning, which the adding needs to make progress. The adder gets
    // 30 seconds because real files are probed, and the MenuDialog children must be gone too, so
    // that a test does not go on with one still open.
    static void waitForAdd(ClippingWidget &page)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!Door::adder(page)->busy(), 30000);
        QTRY_VERIFY(page.findChildren<MenuDialog *>().isEmpty());
    }
    // Takes names relative to the temporary folder and returns only when the add is over. A test
    // that needs two overlapping drops has to call addDrap() itself.
    void drop(ClippingWidget &page, const QStringList &paths)
    {
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(p(path));
        page.addDrap(urls);
        waitForAdd(page);
    }
    // A profile the probe never saw: the page takes what it is given.
    static void inject(ClippingWidget &page, const QString &path, int durationMs)
    {
        // The duration is whatever the test asks for and need not match the file: long.wav holds
        // 20 s of sound but is also given as 80000 ms, which makes round quarters and tenths.
        MediaProfile profile;
        profile.filePath = path;
        profile.fileName = QFileInfo(path).fileName();
        profile.format = QFileInfo(path).suffix().toUpper();
        profile.durationMs = durationMs;
        // The profile goes out before the signal that ends the add, in the order of a real one.
        // Tests look at the page straight after this call, so they rely on both signals being
        // handled before emit returns.
        emit page.asyn_add_item(profile);
        emit page.asyn_add_finished(true);
    }
    // The caller owns the returned timer and must keep it alive until the dialog has been
    // answered. The title pointer is captured by value, so the string it points to has to outlive
    // the timer as well.
    static QTimer *answerFileDialog(const QString &folder, const QStringList &files,
                                    QString *title = nullptr)
    {
        return answerModals([=](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog);
            if (title)
                *title = dialog->windowTitle();
            // No files means the user cancels.
            if (files.isEmpty()) {
                dialog->reject();
                return;
            }
            // The folder is set before the names, because the names are bare and are resolved
            // against it.
            dialog->setDirectory(folder);
            // Several names go into the dialog's line edit as "a" "b", each quoted and split by
            // spaces, which is how Qt reads a multiple selection. A single name is entered without
            // quotes.
            QStringList quoted;
            for (const QString &f : files)
                quoted << '"' + f + '"';
            dialog->findChild<QLineEdit *>()->setText(files.size() == 1 ? files.first()
                                                                        : quoted.join(' '));
            // accept() is protected in QFileDialog but public in QDialog, so it is called through
            // the base class. It is virtual, so the file dialog's own version still runs and reads
            // the line edit.
            static_cast<QDialog *>(dialog)->accept();
        });
    }
    static int ms(const QTime &t) { return t.msecsSinceStartOfDay(); }

private slots:
    // Test mode is switched on first, so that standard paths asked for afterwards point to Qt's
    // test locations and not to the user's own folders.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(makePrivateFolder(appDataFolder()));
        initTonariaResources();
        testmedia::useSystemTools();
        // A folder that carries an audio suffix, with a song inside: adding "folder" must take
        // neither of them as a row.
        QDir(dir.path()).mkpath("folder/sub.mp3");
        for (const char *name : {"a.mp3", "b.mp3", "UPPER.MP3", "folder/x.mp3", "folder/y.wav",
                                 "folder/z.flac", "folder/sub.mp3/w.mp3"})
            QVERIFY(testmedia::tone(p(name), 3.0));
        // Real sound under a suffix that is no audio format. It is generated as WAV and renamed
        // afterwards, so only the name is odd and the content still probes as audio.
        QVERIFY(testmedia::tone(p("odd.wav"), 3.0));
        QVERIFY(QFile::rename(p("odd.wav"), p("odd.xyz")));
        // Long enough to still be playing while a test looks at positions, handles and auditions.
        QVERIFY(testmedia::tone(p("long.wav"), 20.0));
        // The opposite case to odd.xyz: a file the probe finds no audio in.
        QFile notes(p("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not audio");
    }

    // True means the hint has already been put away, so by default no hint gets in a test's way. A
    // test that wants hints sets the flags to false before it makes its page.
    void init()
    {
        gUserInfo->clueTip = true;
        gUserInfo->setTimeTip(true);
    }

    // The page is a local of the test and is destroyed before this runs. Its mpv may take a moment
    // to end, hence the retry; a player left behind fails the test that started it.
    void cleanup() { QTRY_VERIFY(testmedia::childProcesses("mpv").isEmpty()); }

    void emptyPage()
    {
        auto page = makePage();
        Ui::ClippingWidget *ui = form(*page);
        QCOMPARE(ui->stackedWidget->currentIndex(), 0);
        QCOMPARE(ui->stackedWidget_3->currentIndex(), 0);
        QVERIFY(!ui->startStaticButton->isEnabled());
        QVERIFY(!ui->widget_17->isEnabled());
        QCOMPARE(ui->progressSlider->mode, 0);
        // Index i stands for i + 2 parts: index 0 is 2 and index 8 is 10, which makes nine
        // entries.
        QCOMPARE(ui->countSelect->count(), 9);
        QCOMPARE(ui->countSelect->itemData(0).toInt(), 2);
        QCOMPARE(ui->countSelect->itemData(8).toInt(), 10);
        QCOMPARE(ui->outputPathLabel->text(), gUserInfo->outputFolder);
        QVERIFY(!page->isWorking());
        page->setWorking(true);
        QVERIFY(page->isWorking());
    }

    // The file dialog's paths are probed whatever their suffix; no row is made
    // current by the dialog itself.
    void fileDialog()
    {
        auto page = makePage();
        Ui::ClippingWidget *ui = form(*page);
        QString title;
        {
            // The answer is armed before the click because the modal dialog runs inside the click.
            // The block ends the timer as soon as the click returns, so it cannot answer a later
            // dialog.
            std::unique_ptr<QTimer> answer(
                answerFileDialog(dir.path(), {"odd.xyz", "notes.txt"}, &title));
            click(ui->addFileButton);
        }
        waitForAdd(*page);
        QCOMPARE(title, QString("请选择音频文件"));
        // Both files were chosen. notes.txt falls out at the probe, while odd.xyz stays because
        // its content is audio.
        QCOMPARE(names(*page), QStringList{"odd.xyz"});
        QCOMPARE(currentName(*page), QString("odd.xyz"));
        QCOMPARE(ui->stackedWidget->currentIndex(), 1);
        QVERIFY(Door::player(*page));

        // Rows but none current: cancelling the file dialog leaves it so.
        ui->inputList->setCurrentItem(nullptr);
        {
            std::unique_ptr<QTimer> answer(answerFileDialog(dir.path(), {}));
            click(ui->addFileButton);
        }
        QVERIFY(!ui->inputList->currentItem());
        // The folder dialog selects row 0 at once, even cancelled.
        testmedia::answerFolderDialog(QString());
        click(ui->addFolderButton);
        QCOMPARE(currentName(*page), QString("odd.xyz"));
    }

    // The rows come in reverse name order, z before y before x, and the first of them becomes
    // current. Neither the folder sub.mp3 nor the w.mp3 inside it is listed.
    void folderDialog()
    {
        auto page = makePage();
        testmedia::answerFolderDialog("folder", dir.path());
        click(form(*page)->addFolderButton);
        waitForAdd(*page);
        QCOMPARE(names(*page), (QStringList{"z.flac", "y.wav", "x.mp3"}));
        QCOMPARE(currentName(*page), QString("z.flac"));
    }

    void drops()
    {
        auto page = makePage();
        QSignalSpy notices(page.get(), &ClippingWidget::show_notexist);
        // The suffix check for drops ignores case.
        drop(*page, {"UPPER.MP3"});
        QCOMPARE(names(*page), QStringList{"UPPER.MP3"});
        QCOMPARE(notices.count(), 0);
        // Unlike the file dialog, a drop goes by suffix, so even odd.xyz with its real sound is
        // refused. Two refused files give one notice between them, and the space at the end of the
        // text belongs to it.
        drop(*page, {"notes.txt", "odd.xyz"});
        QCOMPARE(rows(*page), 1);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QString("当前格式不支持。 "));

        // A second drop while the first is adding is refused.
        QSignalSpy starts(page.get(), &ClippingWidget::asyn_add_start);
        QList<QUrl> first{QUrl::fromLocalFile(p("a.mp3"))};
        QList<QUrl> second{QUrl::fromLocalFile(p("b.mp3"))};
        // addDrap() is called directly, since drop() would wait for the first add to end and the
        // two would never overlap. One start signal and the missing b.mp3 show that the second
        // drop was refused, not queued.
        page->addDrap(first);
        page->addDrap(second);
        waitForAdd(*page);
        QCOMPARE(starts.count(), 1);
        QCOMPARE(names(*page), (QStringList{"UPPER.MP3", "a.mp3"}));
        // More adds keep the current row.
        QCOMPARE(currentName(*page), QString("UPPER.MP3"));
    }

    void removingAndClearing()
    {
        // Set before the page is made, so that the time hint comes up and its closing can be
        // checked further down.
        gUserInfo->setTimeTip(false);
        auto page = makePage();
        Ui::ClippingWidget *ui = form(*page);
        drop(*page, {"a.mp3", "b.mp3"});
        QCOMPARE(currentName(*page), QString("a.mp3"));
        QVERIFY(Door::range(*page)->timeHint() && !Door::range(*page)->timeHint()->isHidden());
        // A second connection to the same mpv, next to the page's own. Opening is retried because
        // the socket exists only once the process has set it up.
        MpvClient mpv;
        QTRY_VERIFY(mpv.open(Door::player(*page)->socketPath()));
        QTRY_VERIFY(mpv.get("path").toString().endsWith("a.mp3"));

        // The current row removed by its own button: the next one plays.
        click(row(*page, 0)->findChild<QPushButton *>("deleteButton"));
        QTRY_COMPARE(names(*page), QStringList{"b.mp3"});
        QCOMPARE(currentName(*page), QString("b.mp3"));
        // The socket path is asked for again, since the player behind the new current row need not
        // be the one the client was connected to.
        QTRY_VERIFY(mpv.open(Door::player(*page)->socketPath()));
        QTRY_VERIFY(mpv.get("path").toString().endsWith("b.mp3"));

        // Clearing asks; declining keeps everything.
        {
            // Rejecting the question stands for declining, and both the row and its preview must
            // survive it.
            std::unique_ptr<QTimer> answer(
                answerModals([](QWidget *m) { qobject_cast<QDialog *>(m)->reject(); }));
            click(ui->clearinButton);
        }
        QCOMPARE(rows(*page), 1);
        QVERIFY(Door::player(*page));

        // The last row removed: the big add button, the time hint closed, no preview.
        click(row(*page, 0)->findChild<QPushButton *>("deleteButton"));
        QTRY_COMPARE(rows(*page), 0);
        QCOMPARE(ui->stackedWidget->currentIndex(), 0);
        QVERIFY(!Door::range(*page)->timeHint());
        // -1 means that no timer is running, so a closed hint does not go on being moved.
        QCOMPARE(Door::range(*page)->timeHintTimerId(), -1);
        QVERIFY(!Door::player(*page));
        QVERIFY(!ui->widget_17->isEnabled());

        // A row is added again, because the page was emptied above and clearing needs something to
        // clear.
        drop(*page, {"a.mp3"});
        {
            std::unique_ptr<QTimer> answer(
                answerModals([](QWidget *m) { qobject_cast<QDialog *>(m)->accept(); }));
            click(ui->clearinButton);
        }
        QCOMPARE(rows(*page), 0);
        QCOMPARE(ui->stackedWidget->currentIndex(), 0);
        QVERIFY(!Door::player(*page));
    }

    void selectionFillsTheControls()
    {
        auto page = makePage();
        Ui::ClippingWidget *ui = form(*page);
        // With 80 s the expected values are easy to follow: the shortest split length is 8 s, a
        // tenth, the longest is the whole 1:20, and the one offered first is 20 s, a quarter.
        inject(*page, p("long.wav"), 80000);
        QCOMPARE(ui->progressSlider->minimum(), 0);
        QCOMPARE(ui->progressSlider->maximum(), 80000);
        QCOMPARE(ui->progressSlider->lowerValue(), 0);
        QCOMPARE(ui->progressSlider->upperValue(), 80000);
        QCOMPARE(ui->progressSlider->mode, 1);
        QCOMPARE(ui->timeEdit->minimumTime(), QTime(0, 0, 8));
        QCOMPARE(ui->timeEdit->maximumTime(), QTime(0, 1, 20));
        QCOMPARE(ui->timeEdit->time(), QTime(0, 0, 20));
        QCOMPARE(ui->timeEdit->text(), QString("00:00:20.000"));
        QCOMPARE(ui->totalTime->time(), QTime(0, 1, 20));
        QCOMPARE(ui->handEndTime_2->time(), QTime(0, 1, 20));
        // The proposed name takes the song's base name, adds _1 and ends in MP3 although the
        // source is a WAV.
        QCOMPARE(ui->lineEdit_2->text(), QString("long_1.MP3"));
        QVERIFY(ui->widget_17->isEnabled());

        MpvClient mpv;
        QTRY_VERIFY(mpv.open(Door::player(*page)->socketPath()));
        QTRY_VERIFY(mpv.timePos() > 0.3);
        // The default passed to toBool() is the opposite of what is expected, here and in the
        // checks below, so a missing answer from mpv cannot pass for the right one.
        QCOMPARE(mpv.get("pause").toBool(true), false);
        QTRY_VERIFY(ms(ui->currentTime->time()) > 300);
        QVERIFY(Door::playMovie(*page)->state() == QMovie::Running);
        click(ui->playCheck);
        QVERIFY(!ui->playCheck->isChecked());
        QTRY_COMPARE(mpv.get("pause").toBool(false), true);
        // While paused, the timer that reads the position is stopped too.
        QCOMPARE(Door::positionTimerId(*page), -1);
        click(ui->playCheck);
        QTRY_COMPARE(mpv.get("pause").toBool(true), false);

        click(ui->volumeButton);
        QVERIFY(Door::volumeFrame(*page) && Door::volumeFrame(*page)->isVisible());
        Door::volumeFrame(*page)->setValue(30);
        // The frame's value is doubled on its way to mpv: 30 becomes 60.
        QTRY_COMPARE(mpv.get("volume").toDouble(), 60.0);
        Door::volumeFrame(*page)->hide();

        // Leaving pauses and coming back resumes; left paused, it stays paused.
        page->setActive(false);
        QVERIFY(!ui->playCheck->isChecked());
        QTRY_COMPARE(mpv.get("pause").toBool(false), true);
        page->setActive(true);
        QVERIFY(ui->playCheck->isChecked());
        QTRY_COMPARE(mpv.get("pause").toBool(true), false);
        // Now the pause is the user's own. Leaving and coming back must not take it for the pause
        // that leaving makes, or playback would start unasked.
        click(ui->playCheck);
        page->setActive(false);
        page->setActive(true);
        QVERIFY(!ui->playCheck->isChecked());
        QTRY_COMPARE(mpv.get("pause").toBool(false), true);

        // Every selection of that file shows a quarter again.
        ui->timeEdit->setTime(QTime(0, 0, 30));
        // The new row does not become current by itself, so row 1 and then row 0 are selected to
        // make the page fill its controls again. The 30 s typed in is dropped for 80 s / 4 = 20 s.
        inject(*page, p("a.mp3"), 3000);
        ui->inputList->setCurrentRow(1);
        ui->inputList->setCurrentRow(0);
        QCOMPARE(ui->timeEdit->time(), QTime(0, 0, 20));
    }

    // The file goes missing after its row was made, and the page notices only when the row is
    // selected. It then drops the row, names the file in one notice and falls back to the row that
    // is left.
    void vanishedFile()
    {
        auto page = makePage();
        QVERIFY(QFile::copy(p("a.mp3"), p("gone.mp3")));
        inject(*page, p("a.mp3"), 3000);
        inject(*page, p("gone.mp3"), 3000);
        QVERIFY(QFile::remove(p("gone.mp3")));
        QSignalSpy notices(page.get(), &ClippingWidget::show_notexist);
        form(*page)->inputList->setCurrentRow(1);
        QTRY_COMPARE(names(*page), QStringList{"a.mp3"});
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QString("gone.mp3不存在"));
        QCOMPARE(currentName(*page), QString("a.mp3"));
    }

    void tabs()
    {
        gUserInfo->setTimeTip(false);
        auto page = makePage();
        Ui::ClippingWidget *ui = form(*page);
        // Without a row a tab only resets the slider.
        ui->tabWidget->setCurrentIndex(1);
        QCOMPARE(ui->progressSlider->mode, 0);
        ui->tabWidget->setCurrentIndex(0);
        inject(*page, p("long.wav"), 80000);
        QVERIFY(!Door::range(*page)->timeHint()->isHidden());
        QVERIFY(!ui->btnAudition->isHidden());

        ui->tabWidget->setCurrentIndex(1);
        QCOMPARE(ui->progressSlider->mode, 2);
        QCOMPARE(ui->progressSlider->partCount, 2);
        QVERIFY(ui->btnAudition->isHidden());
        QVERIFY(Door::range(*page)->timeHint()->isHidden());
        // Index 3 stands for 3 + 2 = 5 parts.
        ui->countSelect->setCurrentIndex(3);
        QCOMPARE(ui->progressSlider->partCount, 5);

        ui->tabWidget->setCurrentIndex(2);
        QCOMPARE(ui->progressSlider->mode, 3);
        // The split length comes from the time edit, which starts at a quarter: 80000 / 4 = 20000
        // ms.
        QCOMPARE(ui->progressSlider->splitLength, 20000);
        // 9 s lies above the 8 s minimum of this song, so the edit takes it as it is and the
        // slider follows with 9000.
        ui->timeEdit->setTime(QTime(0, 0, 9));
        QCOMPARE(ui->progressSlider->splitLength, 9000);
        QVERIFY(ui->btnAudition->isHidden());

        // Going back to the first tab must undo what the others did: mode 1 again, with the
        // audition button and the time hint back in view.
        ui->tabWidget->setCurrentIndex(0);
        QCOMPARE(ui->progressSlider->mode, 1);
        QVERIFY(!ui->btnAudition->isHidden());
        QVERIFY(!Door::range(*page)->timeHint()->isHidden());
    }

    void timesAndHandlesFollowEachOther()
    {
        auto page = makePage();
        Ui::ClippingWidget *ui = form(*page);
        RangeSlider *slider = ui->progressSlider;
        inject(*page, p("long.wav"), 20000);
        // A new start also moves the position there, so lower and current value both become 5000.
        ui->handStartTime_2->setTime(QTime(0, 0, 5));
        QCOMPARE(slider->lowerValue(), 5000);
        QCOMPARE(slider->currentValue(), 5000);
        ui->handEndTime_2->setTime(QTime(0, 0, 3)); // before the start: the start follows
        QCOMPARE(slider->upperValue(), 3000);
        QCOMPARE(slider->lowerValue(), 3000);
        QCOMPARE(ui->handStartTime_2->time(), QTime(0, 0, 3));
        ui->handStartTime_2->setTime(QTime(0, 0, 8)); // after the end: the end follows
        QCOMPARE(slider->upperValue(), 8000);
        QCOMPARE(ui->handEndTime_2->time(), QTime(0, 0, 8));
        ui->handEndTime_2->setTime(QTime(0, 0, 50)); // clamped to the song
        QCOMPARE(slider->upperValue(), 20000);
        QCOMPARE(ui->handEndTime_2->time(), QTime(0, 0, 20));
        // The other direction: moving a handle fills the time edits, down to the millisecond.
        slider->setLowerValue(1500);
        QCOMPARE(ui->handStartTime_2->time(), QTime(0, 0, 1, 500));
        slider->setUpperValue(2500);
        QCOMPARE(ui->handEndTime_2->time(), QTime(0, 0, 2, 500));

        // The clock buttons take the position.
        slider->setCurrentValue(4200);
        click(ui->rbtnend);
        QCOMPARE(slider->upperValue(), 4200);
        // 1200 is below the end of 4200 just set, so this click moves the start alone and does not
        // push the end along.
        slider->setCurrentValue(1200);
        click(ui->rbtnStart);
        QCOMPARE(slider->lowerValue(), 1200);
        QCOMPARE(ui->handStartTime_2->time(), QTime(0, 0, 1, 200));

        // A position tick while the slider is held changes nothing.
        emit slider->rangesliderPress();
        // 300 ms gives ticks time to come in. The release at the end is sent so that the page is
        // not left thinking the slider is still held.
        const int held = slider->currentValue();
        QTest::qWait(300);
        QCOMPARE(slider->currentValue(), held);
        emit slider->rangesliderRelease();
    }

    // Plays the range from 1 s to 2 s twice, starting from a paused player, and checks that it
    // stops by itself at the end of the range.
    void audition()
    {
        auto page = makePage();
        Ui::ClippingWidget *ui = form(*page);
        inject(*page, p("long.wav"), 20000);
        MpvClient mpv;
        QTRY_VERIFY(mpv.open(Door::player(*page)->socketPath()));
        QTRY_VERIFY(mpv.timePos() > 0.2);
        ui->progressSlider->setLowerValue(1000);
        ui->progressSlider->setUpperValue(2000);
        click(ui->playCheck); // paused: the audition plays
        QTRY_COMPARE(mpv.get("pause").toBool(false), true);
        // The clock starts before the click, so start-up counts too. A range of 1000 ms must be
        // over in under 1300 ms in the first round and under 2300 ms in the second.
        for (int round = 0; round < 2; ++round) {
            QElapsedTimer t;
            t.start();
            click(ui->btnAudition);
            QVERIFY(ui->playCheck->isChecked());
            QTRY_COMPARE(mpv.get("pause").toBool(true), false);
            QTRY_VERIFY_WITH_TIMEOUT(!Door::range(*page)->auditioning(), 5000);
            QVERIFY2(t.elapsed() < 1300 + 1000 * round, qPrintable(QString::number(t.elapsed())));
            QVERIFY(!ui->playCheck->isChecked());
            QTRY_COMPARE(mpv.get("pause").toBool(false), true);
            // The form shows the end of the range exactly, while mpv stops only near it and is
            // given 1.5 to 2.6 s.
            QCOMPARE(ui->currentTime->time(), QTime(0, 0, 2));
            const double at = mpv.timePos();
            QVERIFY2(at > 1.5 && at < 2.6, qPrintable(QString::number(at)));
        }
    }

    void hints()
    {
        gUserInfo->clueTip = false;
        gUserInfo->setTimeTip(false);
        auto page = makePage();
        Ui::ClippingWidget *ui = form(*page);
        inject(*page, p("long.wav"), 20000);
        inject(*page, p("a.mp3"), 3000);
        // Row 0 is selected a second time to show that the hints are reused and not made again for
        // each selection.
        ui->inputList->setCurrentRow(1);
        ui->inputList->setCurrentRow(0);
        QCOMPARE(page->findChildren<ClueFrame *>().size(), 2); // made once
        QVERIFY(Door::range(*page)->rangeHint() && Door::range(*page)->timeHint());
        QCOMPARE(Door::range(*page)->rangeHint()->kind(), 0);
        QCOMPARE(Door::range(*page)->timeHint()->kind(), 1);

        // The range hint bobs 0 .. 10 .. 0 below the slider, one step a tick.
        const int base =
            ui->progressSlider->mapTo(page.get(), QPoint(0, 0)).y() + ui->progressSlider->height();
        // Takes one sample per tick of the hint's timer, as the distance from the slider's lower
        // edge in page coordinates. The timer id is looked up through a function, so the recorder
        // uses whichever id is current.
        pagekit::TickRecorder ticks(
            Door::range(*page), [&] { return Door::range(*page)->rangeHintTimerId(); },
            [&] { return Door::range(*page)->rangeHint()->y() - base; });
        // Going 0 to 10 and back by ones takes 20 ticks, so 44 samples hold a whole cycle wherever
        // in the movement the recording began.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.samples.size() >= 44, 15000);
        QCOMPARE(pagekit::firstCycle(ticks.samples), pagekit::bobCycle());

        // Dragging a handle puts the range hint away for good.
        RangeSlider *slider = ui->progressSlider;
        // With the start at 0 its handle sits at the left edge, so the drag takes hold at x = 8
        // and pulls it right. The flag turning true in gUserInfo is what keeps the hint away
        // later.
        pagekit::drag(slider, QPoint(8, 20), QPoint(60, 20));
        QVERIFY(Door::range(*page)->rangeHint()->isHidden());
        QVERIFY(gUserInfo->clueTip);

        // Closing the time hint does the same for it.
        click(Door::range(*page)->timeHint()->findChild<QPushButton *>("pushButton"));
        QVERIFY(Door::range(*page)->timeHint()->isHidden());
        QVERIFY(gUserInfo->timeTip());
        QCOMPARE(Door::range(*page)->timeHintTimerId(), -1);
        // The same selection that showed the hints before must now leave them hidden. Both frames
        // still exist, so the count stays at two.
        ui->inputList->setCurrentRow(1);
        ui->inputList->setCurrentRow(0);
        QVERIFY(Door::range(*page)->rangeHint()->isHidden());
        QVERIFY(Door::range(*page)->timeHint()->isHidden());
        QCOMPARE(page->findChildren<ClueFrame *>().size(), 2);
    }

    // Durations too short to divide: in whole numbers 3 / 4 and 3 / 10 are both 0, and with 0 ms
    // the slider's range has no width at all.
    void tinySources_data()
    {
        QTest::addColumn<int>("duration");
        QTest::newRow("3 ms") << 3;
        QTest::newRow("0 ms") << 0;
    }
    void tinySources()
    {
        QFETCH(int, duration);
        auto page = makePage();
        Ui::ClippingWidget *ui = form(*page);
        inject(*page, p("a.mp3"), duration);
        // Ten parts are chosen on each tab, and grab() forces the page to paint at once, so the
        // drawing code runs in each of the three modes with these lengths. The last tab is 2,
        // which leaves mode 3 for the check below.
        for (int tab : {1, 2, 0, 2}) {
            ui->tabWidget->setCurrentIndex(tab);
            ui->countSelect->setCurrentIndex(8);
            page->grab();
        }
        QCOMPARE(ui->progressSlider->mode, 3);
        QCOMPARE(ui->progressSlider->maximum(), duration);
        // Called through Door because the button is hidden on this tab and could not be clicked.
        Door::on_btnAudition_clicked(*page);
        QTest::qWait(200);
        // The page is destroyed here, inside the test, so that its mpv is seen to end even after
        // an audition of a source this short.
        page.reset();
        QTRY_VERIFY(testmedia::childProcesses("mpv").isEmpty());
    }
};

// Supplies main() with a QApplication. The moc file is included below because the Q_OBJECT class
// lives in this source file and not in a header.
QTEST_MAIN(TestClippingPage)
#include "tst_clippingpage.moc"
