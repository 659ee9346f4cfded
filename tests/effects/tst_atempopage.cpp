// The speed and volume pages: their two modes, the ticks, the bulk value, the
// batch over ticked rows, clearing, adding, and the pictures they show.

#include "AtempoItem.h"
#include "AtempoWidget.h"
#include "Doors.h"
#include "MediaProbe.h"
#include "OutputNames.h"
#include "PageAdder.h"
#include "PageTestKit.h"
#include "Paths.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Door = PageDoor<AtempoWidget>;

// Drives real speed and volume pages through the child widgets they own, looked up by object name,
// and through Door, which reaches members that are otherwise closed. The profiles probed in
// initTestCase() feed addRows(), which fills a page without waiting for the adder; jobs then run
// for real, so tests that start them wait on row states, end counts or ffmpeg child processes. Row
// states are compared as numbers: 0 idle, 1 running, 2 done, 3 failed. The output folder lives in
// the shared gUserInfo, so a test that writes results calls freshOutput() before starting a job.
class TestAtempoPage : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Filled once in initTestCase() and then handed to pages as they are; a test that needs a
    // different profile changes a copy.
    MediaProfile shortSong;
    MediaProfile longSong;
    // Raised before use, so the first output folder is "out1" and no two tests count each other's
    // files.
    int folders = 0;

    // Mode 0 is the speed page and 1 the volume page. The caller owns the page, so it goes, with
    // its rows, when the test's pointer leaves scope.
    std::unique_ptr<AtempoWidget> makePage(int mode)
    {
        // The page has no parent, so the unique_ptr is its one owner.
        auto page = std::make_unique<AtempoWidget>();
        page->setObjectName(mode ? "voice" : "atempo");
        page->setMode(mode);
        page->resize(1261, 637);
        page->show();
        return page;
    }

    // Calls the page's two add handlers directly, one call per row and then the closing call, so
    // the rows exist on return. It may be called repeatedly on a page to append rows of different
    // media in a chosen order.
    static void addRows(AtempoWidget *page, const MediaProfile &media, int n)
    {
        for (int i = 0; i < n; ++i)
            Door::asyn_add_item_impl(*page, media);
        Door::asyn_add_finished_impl(*page, true);
    }

    static QListWidget *list(AtempoWidget *page)
    {
        return page->findChild<QListWidget *>("atempoList");
    }

    // Looks the row up by its present position. Deleting a row shifts the ones after it, so a test
    // that deletes must ask again instead of keeping an index.
    static AtempoItem *row(AtempoWidget *page, int i)
    {
        return qobject_cast<AtempoItem *>(list(page)->itemWidget(list(page)->item(i)));
    }
    // Goes through the row's own button, so that the page's count and select-all box follow as
    // they would for a user. The pointer must not be used afterwards.
    static void deleteRow(AtempoItem *row)
    {
        row->findChild<QPushButton *>("deleteButton")->click();
    }

    // Searches inside widget_3 because the rows also have a child named "checkBox", as tick()
    // shows; a search from the page itself could return a row's box.
    static QCheckBox *selectAll(AtempoWidget *page)
    {
        return page->findChild<QWidget *>("widget_3")->findChild<QCheckBox *>("checkBox");
    }

    // A click toggles, so it is sent only when the box differs from the wanted state. Clicking,
    // unlike setChecked(), also emits clicked(), as a user's action does.
    static void tick(AtempoItem *r, bool on)
    {
        auto *box = r->findChild<QCheckBox *>("checkBox");
        if (box->isChecked() != on)
            box->click();
    }

    // 0 while no batch runs, 1 while one does.
    static int footer(AtempoWidget *page)
    {
        return page->findChild<QStackedWidget *>("footerstackedWidget")->currentIndex();
    }

    // setCurrentIndex() alone never emits activated(), which QComboBox sends for a user's choice,
    // so the signal is emitted by hand after the index has moved.
    static void chooseBulk(AtempoWidget *page, int index)
    {
        auto *combo = page->findChild<QComboBox *>("cboxBulkDeal");
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    // The page's own running count, which the tests compare with the boxes to catch the two
    // drifting apart.
    static int ticked(AtempoWidget *page) { return Door::tickedCount(*page); }

    // Changes a global setting that stays in force for later tests until the next call.
    QString freshOutput()
    {
        const QString folder = dir.filePath(QStringLiteral("out%1").arg(++folders));
        gUserInfo->setOutputFolder(folder);
        return folder;
    }

private slots:
    // Test mode comes first, so standard paths asked for afterwards resolve to Qt's test locations
    // and not to the user's own. If a check here fails, Qt Test runs none of the tests.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        initTonariaResources();
        makePrivateFolder(appDataFolder());
        testmedia::useSystemTools();
        QVERIFY(testmedia::tone(dir.filePath("short.wav"), 4.0));
        QVERIFY(probeAudioFile(dir.filePath("short.wav"), shortSong));
        // Long enough that its job is still running when the list is cleared.
        QVERIFY(testmedia::tone(dir.filePath("long.wav"), 600.0));
        QVERIFY(probeAudioFile(dir.filePath("long.wav"), longSong));
    }

    // Both lists start at 0.50 but part at entry 3: speed goes on in steps of 0.25 up to 2.00,
    // volume in steps of 0.50 up to 3.00.
    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("startImage");
        QTest::newRow("speed") << 0 << QStringList{"0.50倍", "0.75倍", "1.00倍", "1.25倍",
                                                   "1.50倍", "1.75倍", "2.00倍"}
                               << "播放速度"
                               << "AtempoAll2.png";
        QTest::newRow("volume") << 1 << QStringList{"0.50倍", "0.75倍", "1.00倍", "1.50倍",
                                                    "2.00倍", "2.50倍", "3.00倍"}
                                << "音量调整"
                                << "volume/btn_qbqbtz_02.png";
    }
    void modes()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, entries);
        QFETCH(QString, column);
        QFETCH(QString, startImage);
        auto page = makePage(mode);
        auto *combo = page->findChild<QComboBox *>("cboxBulkDeal");
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        QCOMPARE(texts, entries);
        // Entry 2 is "1.00倍" in both lists, so a new page starts at no change.
        QCOMPARE(combo->currentIndex(), 2);
        // Holds in both modes: on the volume page entry 3 reads "1.50倍" yet carries 1.25, so there
        // the text and the item data must not be taken for the same number.
        QCOMPARE(combo->itemData(3).toFloat(), 1.25f);
        QCOMPARE(page->findChild<QLabel *>("labelFileSpeed")->text(), column);
        QVERIFY(
            page->findChild<QPushButton *>("startStaticButton")->styleSheet().contains(startImage));
        QVERIFY(!page->findChild<QPushButton *>("startStaticButton")->isEnabled());
        QCOMPARE(page->findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 0);
        // A new, empty page has the box unticked; a page emptied row by row keeps it ticked, as
        // ticks() checks.
        QVERIFY(!selectAll(page.get())->isChecked());

        // The entry "1.50倍" writes "1.50" on both pages, through different radios.
        addRows(page.get(), shortSong, 1);
        // Looked up by text because the position differs: 4 on the speed page, 3 on the volume
        // page.
        chooseBulk(page.get(), texts.indexOf("1.50倍"));
        QCOMPARE(row(page.get(), 0)->valueText(), QStringLiteral("1.50"));
        QVERIFY(row(page.get(), 0)
                    ->findChild<QRadioButton *>(mode ? "radioButton4" : "radioButton5")
                    ->isChecked());
    }

    // With no row ticked, both Start and the bulk box must refuse with a notice and change
    // nothing.
    void noneTicked()
    {
        auto page = makePage(0);
        QSignalSpy notices(page.get(), &AtempoWidget::show_addfile);
        addRows(page.get(), shortSong, 2);
        QVERIFY(selectAll(page.get())->isChecked());
        // Accepted, since both rows are still ticked: they take 1.50 and the box stays at 4. This
        // gives the refusal below a value other than the default to fall back to.
        chooseBulk(page.get(), 4);
        selectAll(page.get())->click();
        QCOMPARE(ticked(page.get()), 0);
        QVERIFY(!row(page.get(), 0)->isChecked());

        page->findChild<QPushButton *>("startStaticButton")->click();
        // Counts from the page's creation, so it also proves that the accepted bulk choice above
        // raised no notice.
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.last().first().toString(), QStringLiteral("请至少选择一个文件"));
        QCOMPARE(row(page.get(), 0)->state(), 0);
        QCOMPARE(footer(page.get()), 0);

        // Entry 6 is 2.00. It is refused, so the box returns to 4, the last accepted entry, and
        // the row keeps 1.50.
        chooseBulk(page.get(), 6);
        QCOMPARE(notices.count(), 2);
        QCOMPARE(page->findChild<QComboBox *>("cboxBulkDeal")->currentIndex(), 4);
        QCOMPARE(row(page.get(), 0)->valueText(), QStringLiteral("1.50"));
    }

    // The count, the select-all box and the row boxes must agree after each way of changing them:
    // a row's box, the select-all box and removal.
    void ticks()
    {
        auto page = makePage(1);
        addRows(page.get(), shortSong, 3);
        QCOMPARE(ticked(page.get()), 3);
        QVERIFY(selectAll(page.get())->isChecked());
        tick(row(page.get(), 1), false);
        QCOMPARE(ticked(page.get()), 2);
        QVERIFY(!selectAll(page.get())->isChecked());
        tick(row(page.get(), 1), true);
        QCOMPARE(ticked(page.get()), 3);
        QVERIFY(selectAll(page.get())->isChecked());
        selectAll(page.get())->click();
        QCOMPARE(ticked(page.get()), 0);
        selectAll(page.get())->click();
        QCOMPARE(ticked(page.get()), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY(row(page.get(), i)->isChecked());

        // Removing: an unticked row leaves the count, the last row leaves the box ticked.
        tick(row(page.get(), 0), false);
        // Three rows with two ticked become two rows with two ticked, so the select-all box turns
        // ticked again without being clicked.
        deleteRow(row(page.get(), 0));
        QCOMPARE(list(page.get())->count(), 2);
        QCOMPARE(ticked(page.get()), 2);
        QVERIFY(selectAll(page.get())->isChecked());
        // Row 0 is looked up anew on each pass, because the next row moves into its place.
        for (int left = 2; left > 0; --left)
            deleteRow(row(page.get(), 0));
        QCOMPARE(list(page.get())->count(), 0);
        QCOMPARE(ticked(page.get()), 0);
        QVERIFY(selectAll(page.get())->isChecked());
        QVERIFY(!page->findChild<QPushButton *>("startStaticButton")->isEnabled());
        QCOMPARE(page->findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 0);
    }

    // One bulk choice meets four kinds of row: done, running, unticked and idle. Only the done and
    // the idle row may take the value.
    void bulkSkipsRunningAndUnticked()
    {
        freshOutput();
        auto page = makePage(0);
        addRows(page.get(), shortSong, 1);
        addRows(page.get(), longSong, 1);
        addRows(page.get(), shortSong, 2);
        AtempoItem *done = row(page.get(), 0), *running = row(page.get(), 1),
                   *unticked = row(page.get(), 2), *idle = row(page.get(), 3);
        done->findChild<QPushButton *>("btnAtempo")->click();
        // Waits for the row to leave state 1 rather than to reach 2, so that a failed job shows at
        // once in the next check instead of using up the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(done->state() != 1, 60000);
        QCOMPARE(done->state(), 2);
        running->findChild<QPushButton *>("btnAtempo")->click();
        tick(unticked, false);
        chooseBulk(page.get(), 6);
        // A new value makes the finished result out of date, so the done row goes back to idle.
        QCOMPARE(done->state(), 0);
        QCOMPARE(done->valueText(), QStringLiteral("2.00"));
        QCOMPARE(running->valueText(), QStringLiteral("1.00"));
        QCOMPARE(unticked->valueText(), QStringLiteral("1.00"));
        QCOMPARE(idle->valueText(), QStringLiteral("2.00"));
        // Proves that the long job was still running when the value was chosen; had it ended, the
        // unchanged 1.00 above would say nothing.
        QCOMPARE(running->state(), 1);
    }

    // Only ticked idle rows run, one at a time; a row ticked meanwhile joins.
    void batch()
    {
        // All four results come from the same song, so finding four files at the end also shows
        // that each job got a name of its own.
        const QString folder = freshOutput();
        auto page = makePage(0);
        addRows(page.get(), shortSong, 5);
        pagekit::RowEnds ends;
        for (int i = 0; i < 5; ++i)
            ends.watch(row(page.get(), i));
        tick(row(page.get(), 1), false);
        tick(row(page.get(), 4), false);
        // Ticked once the first row has ended, before the batch has passed it.
        connect(row(page.get(), 0), &AtempoItem::succ, this,
                [&] { tick(row(page.get(), 1), true); });
        // The timer looks at the rows every 5 ms and keeps the highest number found running
        // together, which must be exactly 1.
        int most = 0;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, [&] {
            int running = 0;
            for (int i = 0; i < 5; ++i)
                running += row(page.get(), i)->state() == 1;
            most = qMax(most, running);
        });
        sampler.start(5);
        page->findChild<QPushButton *>("startStaticButton")->click();
        QCOMPARE(footer(page.get()), 1);
        QCOMPARE(row(page.get(), 0)->state(), 1);
        // A second click while the batch runs must start nothing more; the highest count and the
        // number of files below would show it.
        page->findChild<QPushButton *>("startStaticButton")->click();
        // Rows 0, 2 and 3 were ticked at the start and row 1 joins when row 0 succeeds, which
        // makes four ends. Row 4 stays unticked and idle.
        QTRY_VERIFY_WITH_TIMEOUT(ends.count >= 4, 120000);
        QCOMPARE(footer(page.get()), 0);
        sampler.stop();
        QCOMPARE(most, 1);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(row(page.get(), i)->state(), 2);
        QCOMPARE(row(page.get(), 4)->state(), 0);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 4);
    }

    void failedRowDoesNotStopTheBatch()
    {
        freshOutput();
        auto page = makePage(1);
        // A copy of a good profile that points at a file that doesn't exist, so the row is added
        // normally and fails only when its job runs.
        MediaProfile missing = shortSong;
        missing.filePath = dir.filePath("missing.wav");
        missing.baseName = "missing";
        addRows(page.get(), missing, 1);
        addRows(page.get(), shortSong, 1);
        pagekit::RowEnds ends;
        ends.watch(row(page.get(), 0));
        ends.watch(row(page.get(), 1));
        page->findChild<QPushButton *>("startStaticButton")->click();
        // Counts ends of either kind: the first row's failure and the second row's success.
        QTRY_VERIFY_WITH_TIMEOUT(ends.count >= 2, 60000);
        QCOMPARE(footer(page.get()), 0);
        QCOMPARE(row(page.get(), 0)->state(), 3);
        QCOMPARE(row(page.get(), 1)->state(), 2);
    }

    // Clearing must stop the running job, remove its temporary file and free its reserved name,
    // besides emptying the list.
    void clearingDuringABatch()
    {
        const QString folder = freshOutput();
        auto page = makePage(0);
        QSignalSpy dims(page.get(), &AtempoWidget::show_shadow);
        page->findChild<QPushButton *>("clearButton")->click();
        QCOMPARE(dims.count(), 0); // an empty list asks nothing

        addRows(page.get(), longSong, 2);
        // Entry 0 is 0.50 speed, which turns 600 s of input into 1200 s of output and keeps ffmpeg
        // busy longer. It also moves the box off 2, so its reset can be seen later.
        chooseBulk(page.get(), 0);
        page->findChild<QPushButton *>("startStaticButton")->click();
        // Two rows are ticked, but one process is expected, as a batch runs one row at a time.
        QTRY_VERIFY_WITH_TIMEOUT(testmedia::childProcesses("ffmpeg").size() == 1, 20000);
        // The name is held while ffmpeg writes its temporary.
        QVERIFY(outputnames::isOutputPathReserved(folder + "/long(0).mp3"));
        // Must be queued before the click: the confirmation is modal and holds the click until it
        // is answered, so the timer fires inside the dialog's own event loop.
        QTimer::singleShot(0, [] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            qobject_cast<QDialog *>(QApplication::activeModalWidget())->accept();
        });
        page->findChild<QPushButton *>("clearButton")->click();
        QCOMPARE(dims.count(), 1);
        QCOMPARE(list(page.get())->count(), 0);
        // The list empties at once, while the process and its files go a little later, hence the
        // waits. The reserved name is checked after both.
        QTRY_VERIFY_WITH_TIMEOUT(testmedia::childProcesses("ffmpeg").isEmpty(), 10000);
        // Hidden files are listed too, so that a temporary with a leading dot would be noticed.
        QTRY_VERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(!outputnames::isOutputPathReserved(folder + "/long(0).mp3"));
        QCOMPARE(footer(page.get()), 0);
        QCOMPARE(page->findChild<QComboBox *>("cboxBulkDeal")->currentIndex(), 2);
        QVERIFY(!selectAll(page.get())->isChecked());
        QCOMPARE(page->findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 0);
        auto *start = page->findChild<QPushButton *>("startStaticButton");
        // Clearing leaves Start enabled and the select-all box unticked, the opposite of deleting
        // the rows one by one in ticks(). A click then only brings the notice.
        QVERIFY(start->isEnabled());
        QSignalSpy notices(page.get(), &AtempoWidget::show_addfile);
        start->click();
        QCOMPARE(notices.count(), 1);
    }

    void addingByDrop()
    {
        const QString in = dir.filePath("drop");
        QDir().mkpath(in);
        QVERIFY(testmedia::tone(in + "/a.mp3", 1.0));
        QVERIFY(testmedia::tone(in + "/b.wav", 1.0));
        // Creates an empty file of an unsupported type. Inside the dropped folder it is passed
        // over silently; dropped by itself it brings the notice.
        QFile(in + "/notes.txt").open(QIODevice::WriteOnly);
        auto page = makePage(0);
        QSignalSpy notExist(page.get(), &AtempoWidget::show_notexist);
        QList<QUrl> urls{QUrl::fromLocalFile(in)};
        page->addDrap(urls);
        // If this drop were accepted as well, the list would hold four rows instead of two.
        page->addDrap(urls); // refused while the first is being added
        QTRY_VERIFY_WITH_TIMEOUT(!Door::adder(*page)->busy(), 30000);
        QCOMPARE(list(page.get())->count(), 2);
        QVERIFY(selectAll(page.get())->isChecked());
        QCOMPARE(notExist.count(), 0);
        QVERIFY(list(page.get())->currentRow() == 0);

        QList<QUrl> text{QUrl::fromLocalFile(in + "/notes.txt")};
        page->addDrap(text);
        QTRY_VERIFY_WITH_TIMEOUT(!Door::adder(*page)->busy(), 30000);
        QCOMPARE(notExist.count(), 1);
        QCOMPARE(notExist.first().first().toString(), QStringLiteral("当前格式不支持。 "));
        QCOMPARE(list(page.get())->count(), 2);

        // A choice of protected files only is skipped without the notice.
        emit Door::adder(*page)->asyn_add_finished(false, true);
        // Still the one notice from notes.txt.
        QCOMPARE(notExist.count(), 1);
    }

    // The pictures the pages and rows name, at the sizes their widgets have.
    void art_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        const QString a = ":/Atempo/Res/AtempoWidget/";
        // The path doubles as the row's name, so a failure names its picture.
        auto add = [](const QString &p, int w, int h) {
            QTest::newRow(qPrintable(p)) << p << QSize(w, h);
        };
        for (int i = 1; i <= 4; ++i) {
            add(a + QString("AtempoAll%1.png").arg(i), 157, 45);
            add(a + QString("volume/btn_qbqbtz_0%1.png").arg(i), 157, 45);
        }
        for (int i = 1; i <= 3; ++i) {
            add(QString(":/open/Res/open/btn_bs_0%1.png").arg(i), 534, 410);
            add(QString(":/open/Res/open/btn_volume_0%1.png").arg(i), 534, 410);
            add(a + QString("Atempo/btn_zh_0%1.png").arg(i), 102, 34);
            add(a + QString("volume/btn_tz_0%1.png").arg(i), 102, 34);
            add(a + QString("Atempoing/btn_atempoing_0%1.png").arg(i), 102, 34);
            add(a + QString("volume/btn_tzz_0%1.png").arg(i), 102, 34);
            add(a + QString("Open/btn_open_%1.png").arg(i), 102, 34);
            add(a + QString("Open/btnClose%1.png").arg(i), 18, 18);
        }
        add(":/Res/add/btn_qklb_01.png", 78, 20);
        add(":/Res/add/btn_qklb_02.png", 78, 20);
        add(a + "line01.png", 180, 16);
        add(a + "disable.png", 16, 16);
        add(a + "blue.png", 16, 16);
        add(a + "Atempoing.gif", 157, 45);
        add(a + "volume/volume.gif", 157, 45);
    }
    void art()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QImageReader reader(path);
        QVERIFY2(reader.canRead(), qPrintable(path));
        // Compares the size the reader reports for the file, without decoding the picture first.
        QCOMPARE(reader.size(), size);
        if (path.endsWith(".gif"))
            QVERIFY(reader.imageCount() > 1);
    }
};

// Creates a QApplication, which the widgets need.
QTEST_MAIN(TestAtempoPage)
#include "tst_atempopage.moc"
