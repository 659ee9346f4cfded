/*
 * Drives a complete MainWindow through its tab bar, nine stacked pages, banners, guides, drops,
 * closing questions and header. openWindow() writes a settings file, creates the window and waits
 * for all the pages; cleanup() deletes it after each test. Widgets are found by object name,
 * signals are emitted on behalf of pages, and the lines caught by LogCapture tell which page was
 * called. gUserInfo is global and outlives the windows, while the settings file is written by the
 * window's destructor, so tests of saving delete the window before they read the file.
 */
#include "AccountBridge.h"
#include "AddBGMWidget.h"
#include "AddfileFrame.h"
#include "AtempoWidget.h"
#include "ClipFirstFrame.h"
#include "ClipSecondFrame.h"
#include "ClipThirdFrame.h"
#include "ClippingWidget.h"
#include "ConfirmDialog.h"
#include "ExtractWidget.h"
#include "HelpFrame.h"
#include "LogCapture.h"
#include "MainWindow.h"
#include "MenuFrame.h"
#include "MergeGuideFrame.h"
#include "MergeWidget.h"
#include "NewConvertWidget.h"
#include "NoiseSuppressionWidget.h"
#include "NotExistFrame.h"
#include "OutputItem.h"
#include "OutputSide.h"
#include "Paths.h"
#include "RecordWidget.h"
#include "RingDialog.h"
#include "ShadowFrame.h"
#include "SwitchFrame.h"
#include "TestMedia.h"
#include "UndoFrame.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Gives a test the number of connections to a signal.
class ReceiverPeek : public QObject
{
public:
    using QObject::receivers;
};

// Connections to clicked() and clicked(bool) together: both forms share one signal.
int clickReceivers(QObject *button)
{
    // receivers() is protected in QObject and becomes reachable through the using-declaration
    // above. That class adds no data and no virtual functions; the cast serves only to call the
    // inherited function.
    return static_cast<ReceiverPeek *>(button)->receivers(SIGNAL(clicked(bool)));
}

// Runs `answer` on each modal dialog that opens while the returned timer lives.
QTimer *answerModals(const std::function<void(QWidget *)> &answer)
{
    // A modal dialog blocks its caller in exec(), yet timers still fire in the inner event loop,
    // so polling every 20 ms can reach it. The caller owns the timer, which has no parent, and
    // deleting it ends the answering. Whatever `answer` captures by reference must outlive the
    // timer.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [answer] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && !modal->property("answered").toBool()) {
            // Marked before the call, because the answer may itself run the event loop and the
            // dialog may stay visible for several ticks. Without the mark it would be answered
            // twice.
            modal->setProperty("answered", true);
            answer(modal);
        }
    });
    timer->start();
    return timer;
}

// The middle of the log line a page writes when files are handed to it: page name, this text,
// number of files, as in "clip addDrap 2".
const QString kAddDrap = QStringLiteral(" addDrap ");

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
    QScopedPointer<LogCapture> log;
    // The window under test, owned here. A test that deletes it early and makes no new one must
    // set this to nullptr, or cleanup() would delete it a second time.
    MainWindow *w = nullptr;
    QTemporaryDir work;

    // Searches below `w`, so a window must exist. A missing name ends the program, which lets
    // callers skip null checks.
    template <class T> T *child(const char *name)
    {
        T *c = w->findChild<T *>(QLatin1String(name));
        if (!c)
            qFatal("no child %s", name);
        return c;
    }
    QWidget *currentPage() { return child<QStackedWidget>("middleStack")->currentWidget(); }
    // The click is delivered to the tab itself, so it works even while a guide or shadow covers
    // the window.
    void clickTab(const char *name) { QTest::mouseClick(child<SwitchFrame>(name), Qt::LeftButton); }

    // Starts from an empty file, so a setting not written here has no stored value in the next
    // window. The file is saved when the QSettings object is destroyed, before any window is made.
    static void writeConfig(bool clipTip, const QString &output = QString())
    {
        QFile::remove(UserInfoManager::configFile());
        QSettings s(UserInfoManager::configFile(), QSettings::IniFormat);
        s.setIniCodec("GBK");
        s.setValue(QStringLiteral("/User/ClipTip"), clipTip);
        if (!output.isEmpty())
            s.setValue(QStringLiteral("/User/Output"), output);
    }
    // Reads the settings through a QSettings object of its own, and so shows what has been saved,
    // not what gUserInfo holds at the moment. A missing key gives an invalid QVariant, whose
    // toBool() is false.
    static QVariant stored(const char *key)
    {
        QSettings s(UserInfoManager::configFile(), QSettings::IniFormat);
        s.setIniCodec("GBK");
        return s.value(QLatin1String(key));
    }
    // With the default `clipTip` of true the cut and extract tabs open without their guide; the
    // guide tests pass false.
    void openWindow(bool clipTip = true)
    {
        writeConfig(clipTip);
        // Cleared before the constructor runs, so lines logged while the window is set up are kept
        // for the test.
        LogCapture::clear();
        w = new MainWindow;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // The pages other than the start page follow the first paint.
        QTRY_COMPARE_WITH_TIMEOUT(child<QStackedWidget>("middleStack")->count(), 9, 20000);
    }
    // A real one-row batch on the conversion page, long enough to outlast the test.
    void startConversion()
    {
        auto *convert = child<NewConvertWidget>("convert");
        gUserInfo->setOutputFolder(work.filePath("out"));
        const QString input = work.filePath("long.flac");
        // The ten-minute tone is made once and used again by later rows, since `work` lives as
        // long as the test object.
        if (!QFileInfo::exists(input))
            QVERIFY(testmedia::tone(input, 600.0));
        QList<QUrl> urls{QUrl::fromLocalFile(input)};
        convert->addDrap(urls);
        auto *start = convert->findChild<QPushButton *>("startStaticButton");
        // The start button is not ready as soon as the file is added, so the click has to wait
        // until it is enabled.
        QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 30000);
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_VERIFY(convert->isWorking());
        // The page's own flag is not enough: the test continues only once an ffmpeg child process
        // is really running.
        QTRY_VERIFY(!testmedia::childProcesses("ffmpeg").isEmpty());
    }
    static bool wideScreen()
    {
        return QGuiApplication::primaryScreen()->geometry().width() >= 1280;
    }

private slots:
    void initTestCase()
    {
        // Test mode has to be on before appDataFolder() is asked for, because that folder is
        // removed recursively just below.
        QStandardPaths::setTestModeEnabled(true);
        initTonariaResources();
        QDir(appDataFolder()).removeRecursively();
        testmedia::useSystemTools();
        log.reset(new LogCapture);
    }

    void cleanup()
    {
        // Runs after a failed test as well, so the next one does not inherit a window. Deleting a
        // null pointer does nothing.
        delete w;
        w = nullptr;
    }

    void construction()
    {
        openWindow();
        QCOMPARE(w->size(), QSize(1280, 720));
        // A maximum equal to the size keeps the window from growing.
        QCOMPARE(w->maximumSize(), QSize(1280, 720));
        QCOMPARE(w->windowTitle(), QStringLiteral("朔铃音频转换器"));
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(child<QStackedWidget>("middleStack")->size(), QSize(1280, 609));
        QCOMPARE(currentPage(), child<QWidget>("convert"));
        QVERIFY(child<SwitchFrame>("frame_4")->isSelected());
        QVERIFY(!child<QWidget>("stackedWidget")->isVisible());
        QVERIFY(child<QPushButton>("pushButton")->isVisible());
        QVERIFY(!child<QLabel>("headLabel")->isVisible());
        QVERIFY(!child<QLabel>("nameLabel")->isVisible());
        QVERIFY(w->acceptDrops());
        // One catalogue of Qt's own texts, installed whether or not it loaded.
        QCOMPARE(LogCapture::matching("ok:"), QStringList{"ok: true"});
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("取消"));

        // Each page is set up once, before any input.
        QCOMPARE(LogCapture::matching("clip setPageMode"), QStringList{"clip setPageMode 0"});
        QCOMPARE(LogCapture::matching("extract setPageMode"), QStringList{"extract setPageMode 1"});
        QCOMPARE(LogCapture::matching("voice setMode"), QStringList{"voice setMode 1"});
        QCOMPARE(LogCapture::matching("atempo setMode"), QStringList{"atempo setMode 0"});
        // The start page logs under this name when it is made active or inactive, and neither may
        // happen while the window is being built.
        QVERIFY(LogCapture::matching("NewConvertWidget").isEmpty());
    }

    // A stored folder wins; without one the desktop folder is taken. The windows are never shown,
    // so the choice must already be made in the constructor.
    void outputFolder()
    {
        QTemporaryDir dir;
        writeConfig(true, dir.path());
        w = new MainWindow;
        QCOMPARE(gUserInfo->outputFolder, dir.path());
        delete w;

        writeConfig(true);
        // gUserInfo still holds the first window's folder, which would hide whether the default is
        // applied.
        gUserInfo->outputFolder.clear(); // as in a fresh process
        w = new MainWindow;
        QCOMPARE(
            gUserInfo->outputFolder,
            QDir(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)).absolutePath());
    }

    // The first window holds only the start page; a tab clicked before its page
    // was made gets it at once, in its place in the stack.
    void pagesMadeLater()
    {
        writeConfig(true);
        w = new MainWindow;
        auto *middle = child<QStackedWidget>("middleStack");
        // The remaining pages follow the first paint and the window is not shown yet, so at this
        // point a page can come only from a click on its tab.
        QCOMPARE(middle->count(), 1);
        QCOMPARE(currentPage()->objectName(), QStringLiteral("convert"));
        clickTab("frameNS");
        QCOMPARE(middle->count(), 2);
        QCOMPARE(currentPage()->objectName(), QStringLiteral("ns"));
        clickTab("frame_2");
        QCOMPARE(middle->count(), 3);
        // In the full order merge comes before convert and ns after it. With just these three
        // made, they stand at 0, 1 and 2, so a new page is inserted by its rank and not appended.
        QCOMPARE(middle->indexOf(child<QWidget>("merge")), 0);
        QCOMPARE(middle->indexOf(child<QWidget>("ns")), 2);
        w->show();
        QTRY_COMPARE_WITH_TIMEOUT(middle->count(), 9, 20000);
        // Pages are now inserted before and after the current one, which shifts indexes; the page
        // on show must stay the same.
        QCOMPARE(currentPage()->objectName(), QStringLiteral("merge"));
        QCOMPARE(middle->indexOf(child<QWidget>("ns")), 7);
    }

    void stackAndTabOrder()
    {
        openWindow();
        // The stack order differs from the tab bar's order below: the first tab, frame_4, belongs
        // to the page at index 3. A tab's position therefore cannot serve as a page index.
        const QStringList stack = {"clip",  "merge",  "extract", "convert", "atempo",
                                   "voice", "record", "ns",      "bgm"};
        const QStringList classes = {"ClippingWidget",   "MergeWidget",      "ExtractWidget",
                                     "NewConvertWidget", "AtempoWidget",     "AtempoWidget",
                                     "RecordWidget",     "NoiseSuppression", "AddBGMWidget"};
        auto *middle = child<QStackedWidget>("middleStack");
        QCOMPARE(middle->count(), 9);
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(middle->widget(i)->objectName(), stack[i]);
            QCOMPARE(QString::fromLatin1(middle->widget(i)->metaObject()->className()), classes[i]);
        }
        const char *bar[] = {"frame_4",     "frame_1",    "frame_2", "frame_3", "frameRecord",
                             "frameAtempo", "frameVoice", "frameNS", "frameBGM"};
        const QStringList titles = {"音频转换", "音频剪切", "音频合并", "音频提取",  "音频录制",
                                    "音频变速", "音量调整", "音频降噪", "添加背景音"};
        // Starts below any valid x, so the first tab passes; each later one must then lie further
        // right than the one before.
        int lastX = -1;
        for (int i = 0; i < 9; ++i) {
            auto *tab = child<SwitchFrame>(bar[i]);
            QVERIFY2(tab->x() > lastX, bar[i]);
            QVERIFY(tab->width() >= 110);
            lastX = tab->x();
            QCOMPARE(tab->findChild<QLabel *>("labelText")->text(), titles[i]);
        }
    }

    // Covers the tabs other than frame_4, which is current when the window opens and serves as the
    // way back.
    void tabSwitching_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("page");
        QTest::newRow("cut") << "frame_1"
                             << "clip";
        QTest::newRow("merge") << "frame_2"
                               << "merge";
        QTest::newRow("extract") << "frame_3"
                                 << "extract";
        QTest::newRow("record") << "frameRecord"
                                << "record";
        QTest::newRow("speed") << "frameAtempo"
                               << "atempo";
        QTest::newRow("volume") << "frameVoice"
                                << "voice";
        QTest::newRow("noise") << "frameNS"
                               << "ns";
        QTest::newRow("music") << "frameBGM"
                               << "bgm";
    }
    void tabSwitching()
    {
        QFETCH(QString, tab);
        QFETCH(QString, page);
        openWindow();
        clickTab(qPrintable(tab));
        QCOMPARE(currentPage()->objectName(), page);
        // Looks at all tabs, not just the clicked one, so a tab left selected by mistake is found
        // too.
        for (SwitchFrame *t : w->findChildren<SwitchFrame *>())
            QCOMPARE(t->isSelected(), t->objectName() == tab);
        QCOMPARE(child<QWidget>("stackedWidget")->isVisible(), tab == "frame_1");

        clickTab("frame_4");
        QCOMPARE(currentPage(), child<QWidget>("convert"));
        QVERIFY(!child<QWidget>("stackedWidget")->isVisible());
        QVERIFY(child<SwitchFrame>("frame_4")->isSelected());
        QVERIFY(!child<SwitchFrame>(qPrintable(tab))->isSelected());
    }

    void setActiveOnLeavingAndEntering()
    {
        openWindow();
        struct Step
        {
            const char *tab;
            QStringList calls;
        };
        // The steps build on each other: each starts from the page the previous one left open.
        // Only convert, clip and extract are told, so going from frame_3 to frame_2 gives a single
        // line, for leaving extract.
        const Step steps[] = {
            {"frame_1", {"convert setActive false", "clip setActive true"}},
            {"frame_1", {}}, // the current tab again: nothing
            {"frame_3", {"clip setActive false", "extract setActive true"}},
            {"frame_2", {"extract setActive false"}},
            {"frameNS", {}},
            {"frameRecord", {}},
            {"frame_4", {"convert setActive true"}},
        };
        for (const Step &step : steps) {
            LogCapture::clear();
            clickTab(step.tab);
            QStringList calls;
            // The convert page logs its own fixed phrase.
            for (const QString &l : LogCapture::lines()) {
                // Brings two log forms to one. "NewConvertWidget " is 17 characters long, so
                // "NewConvertWidget true" becomes "convert setActive true".
                if (l.contains(" setActive "))
                    calls << l;
                else if (l.startsWith("NewConvertWidget "))
                    calls << "convert setActive " + l.mid(17);
            }
            QCOMPARE(calls, step.calls);
        }
    }

    void notExistBanner()
    {
        openWindow();
        // A whole path is passed, but the banner must show only the file name, "first.mp3".
        emit child<NewConvertWidget>("convert")->show_notexist("/tmp/some folder/first.mp3");
        auto banners = w->findChildren<NotExistFrame *>();
        QCOMPARE(banners.size(), 1);
        NotExistFrame *banner = banners.first();
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->findChild<QLabel *>("label")->text(), QStringLiteral("first.mp3"));
        QCOMPARE(banner->pos(), QPoint((1280 - banner->width()) / 2, 58));
        const QPoint placed = banner->pos();
        const int firstWidth = banner->width();

        // Puts the second call 1000 ms after the first, so the two 3000 ms periods end at clearly
        // different moments.
        QTest::qWait(1000);
        emit child<RecordWidget>("record")->show_notexist("当前格式不支持，这是一条更长的提示文字");
        QElapsedTimer since;
        since.start();
        QCOMPARE(w->findChildren<NotExistFrame *>().size(), 1);
        QVERIFY(banner->width() != firstWidth);
        // The second text changes the width, but a banner already on show keeps its place and is
        // not centred again. The add-file banner behaves differently: it is centred for each text.
        QCOMPARE(banner->pos(), placed);
        // The first call's timer would hide it 2000 ms from here; the second
        // call's 3000 ms hold (timers run late under load, never much early).
        QTRY_VERIFY_WITH_TIMEOUT(!banner->isVisible(), 15000);
        // 2850 is 3000 less 5%, the amount by which a coarse Qt timer may fire early. A hide by
        // the first call's timer would come at about 2000 and fail.
        QVERIFY2(since.elapsed() >= 2850, qPrintable(QString::number(since.elapsed())));
    }

    void addfileBanner()
    {
        openWindow();
        clickTab("frameAtempo");
        emit child<AtempoWidget>("atempo")->show_addfile("请至少选择一个文件");
        auto *banner = w->findChild<AddfileFrame *>();
        QVERIFY(banner && banner->isVisible());
        QCOMPARE(banner->pos(), QPoint((1280 - banner->width()) / 2, 327));
        const int firstWidth = banner->width();

        // "atempo" and "voice" are two pages of the same class. Both must be connected, and both
        // must use the one banner.
        emit child<AtempoWidget>("voice")->show_addfile("请至少选择一个文件，然后再开始处理");
        QCOMPARE(w->findChildren<AddfileFrame *>().size(), 1);
        QVERIFY(banner->width() > firstWidth);
        // The second text is wider, so x has to be worked out again from the new width for the
        // banner to stay centred.
        QCOMPARE(banner->pos(), QPoint((1280 - banner->width()) / 2, 327));
        QElapsedTimer since;
        since.start();
        QTRY_VERIFY_WITH_TIMEOUT(!banner->isVisible(), 15000);
        QVERIFY2(since.elapsed() >= 2850, qPrintable(QString::number(since.elapsed())));
    }

    void shadow()
    {
        openWindow();
        emit child<MergeWidget>("merge")->hide_shadow(); // before any show: nothing
        // Hiding first must not create the frame.
        QVERIFY(!w->findChild<ShadowFrame *>());

        emit child<ClippingWidget>("clip")->show_shadow();
        auto *shadow = w->findChild<ShadowFrame *>();
        QVERIFY(shadow && shadow->isVisible());
        QCOMPARE(shadow->geometry(), QRect(0, 0, 1280, 720));
        // childAt() returns the topmost widget at the point, so the shadow must lie above the
        // pages and not merely be visible.
        QCOMPARE(w->childAt(640, 400), static_cast<QWidget *>(shadow));

        // No nesting: the account side's dialog and a page dialog, one hide each.
        emit AccountBridge::instance()->showShadow();
        QCOMPARE(w->findChildren<ShadowFrame *>().size(), 1);
        // Two shows are ended by this one hide, which comes from a page that had asked for
        // neither. A counter of shows would leave the window dimmed.
        emit child<AddBGMWidget>("bgm")->hide_shadow();
        QVERIFY(!shadow->isVisible());
        emit child<NoiseSuppression>("ns")->show_shadow();
        QVERIFY(shadow->isVisible());
        emit AccountBridge::instance()->closeShadow();
        QVERIFY(!shadow->isVisible());
    }

    void aboutDialogDimsAndRefusesDrops()
    {
        openWindow();
        // The second round starts from what the first left behind, so drops and shadow must have
        // been restored and the dialog must open again.
        for (int round = 0; round < 2; ++round) {
            bool seen = false;
            QScopedPointer<QTimer> answer(answerModals([&](QWidget *modal) {
                seen = true;
                QVERIFY(modal->inherits("AboutDialog"));
                // Checked while the dialog is open. A failed QVERIFY here returns from the lambda
                // only, not from the test.
                QVERIFY(!w->acceptDrops());
                auto *shadow = w->findChild<ShadowFrame *>();
                QVERIFY(shadow && shadow->isVisible());
                QCOMPARE(modal->findChild<QLabel *>("versionLabel")->text(),
                         QStringLiteral("版本号：1.5.0.0"));
                QTest::mouseClick(modal->findChild<QPushButton *>("closeButton"), Qt::LeftButton);
            }));
            // The slot runs the dialog's own event loop, so emit returns only after the timer has
            // closed it and `seen` can be checked at once.
            emit w->findChild<MenuFrame *>()->about_us();
            QVERIFY(seen);
            QVERIFY(w->acceptDrops());
            QVERIFY(!w->findChild<ShadowFrame *>()->isVisible());
            // Polls, so that a dialog whose deletion is left to the event loop has time to go.
            QTRY_VERIFY(w->findChildren<QDialog *>().isEmpty());
        }
    }

    void ringtoneDialog()
    {
        openWindow();
        clickTab("frame_1");
        // Both buttons lead to the same slot, which is why the expected log line names the first
        // button in either round.
        for (const char *button : {"ringEntryButton1", "ringEntryButton2"}) {
            LogCapture::clear();
            int opened = 0;
            QScopedPointer<QTimer> answer(answerModals([&](QWidget *modal) {
                ++opened;
                auto *ring = qobject_cast<RingDialog *>(modal);
                QVERIFY(ring);
                QVERIFY(!w->acceptDrops());
                QVERIFY(w->findChild<ShadowFrame *>()->isVisible());
                // Emitted while the dialog is open: the window must pass it on to its own banner,
                // which is looked for after the dialog has closed.
                emit ring->show_notexist("/music/ring.mp3");
                qobject_cast<QDialog *>(modal)->reject();
            }));
            QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
            // Leaves time for a second dialog, should one click open two, before `opened` is
            // compared with 1.
            QTest::qWait(100);
            QCOMPARE(opened, 1);
            QCOMPARE(LogCapture::matching("slot_ringEntryButton1_clicked"),
                     QStringList{"slot_ringEntryButton1_clicked 1646"});
            QVERIFY(w->acceptDrops());
            QVERIFY(!w->findChild<ShadowFrame *>()->isVisible());
            QVERIFY(w->findChild<NotExistFrame *>()->isVisible());
            QTRY_VERIFY(!w->findChild<RingDialog *>());
        }
    }

    // Adds `n` output rows to a page and removes them by their own buttons: the page
    // then offers them for undo.
    static void removeRows(OutputSide *side, int n)
    {
        // The file need not exist, as these rows are only listed and deleted.
        MediaProfile p;
        p.filePath = "/nonexistent/x.mp3";
        p.fileName = "x.mp3";
        QList<outputplan::Piece> pieces;
        for (int i = 0; i < n; ++i)
            pieces.append({"x.MP3", 0, 1000});
        side->addRows(p, pieces);
        // The last index is worked out anew in each pass because the list shrinks with every
        // deletion.
        for (int i = 0; i < n; ++i)
            side->row(side->rowCount() - 1)->on_deleteButton_clicked();
    }

    // Follows two undo bars, one for each page. A bar is seen only while its page is current, but
    // its count and its offer live on when another tab is opened.
    void undoBars()
    {
        openWindow();
        auto *clip = child<ClippingWidget>("clip");
        auto *extract = child<ExtractWidget>("extract");
        // An offer of zero files must not even create a bar.
        emit clip->show_undo(0);
        QVERIFY(w->findChildren<UndoFrame *>().isEmpty());

        // Offered while another page is current: counted, not shown.
        removeRows(clip->outputSide(), 2);
        QCOMPARE(w->findChildren<UndoFrame *>().size(), 1);
        UndoFrame *clipBar = w->findChildren<UndoFrame *>().first();
        QVERIFY(!clipBar->isVisible());
        QCOMPARE(clipBar->findChild<QLabel *>("label")->text(), QStringLiteral("已删除2个文件。"));
        // Centred for its own width: (1280 - 188) / 2 puts it at x = 546.
        QCOMPARE(clipBar->geometry(), QRect((1280 - 188) / 2, 58, 188, 35));

        clickTab("frame_1");
        QVERIFY(clipBar->isVisible());
        removeRows(clip->outputSide(), 1);
        // The counts add up while the offer stands: 2 from before plus 1 gives 3.
        QCOMPARE(clipBar->findChild<QLabel *>("label")->text(), QStringLiteral("已删除3个文件。"));

        removeRows(extract->outputSide(), 1);
        QCOMPARE(w->findChildren<UndoFrame *>().size(), 2);
        // Both bars have the same class and the same child names, so the new one is found as the
        // one that is not clipBar.
        UndoFrame *extractBar = nullptr;
        for (UndoFrame *bar : w->findChildren<UndoFrame *>())
            if (bar != clipBar)
                extractBar = bar;
        QVERIFY(!extractBar->isVisible());

        clickTab("frame_3");
        QVERIFY(extractBar->isVisible());
        QVERIFY(!clipBar->isVisible());
        emit extract->hide_undo();
        QVERIFY(!extractBar->isVisible());

        // The cut page's offer still stands: its bar comes back with its count.
        clickTab("frame_1");
        QVERIFY(clipBar->isVisible());
        QCOMPARE(clipBar->findChild<QLabel *>("label")->text(), QStringLiteral("已删除3个文件。"));
        LogCapture::clear();
        // "pushButton" takes the deletion back and "pushButton_2" gives up the offer; the log
        // lines show which of the two calls the page received.
        QTest::mouseClick(clipBar->findChild<QPushButton *>("pushButton"), Qt::LeftButton);
        QCOMPARE(LogCapture::matching("clip undo"), QStringList{"clip undo_impl"});
        QVERIFY(!clipBar->isVisible());
        // After the undo the offer is spent, so leaving the page and coming back must not bring
        // the bar back.
        clickTab("frame_2");
        clickTab("frame_1");
        QVERIFY(!clipBar->isVisible());

        clickTab("frame_3");
        removeRows(extract->outputSide(), 3);
        QVERIFY(extractBar->isVisible());
        // hide_undo() took the bar off the screen but did not reset its count: 1 from before plus
        // 3 gives 4.
        QCOMPARE(extractBar->findChild<QLabel *>("label")->text(),
                 QStringLiteral("已删除4个文件。"));
        LogCapture::clear();
        QTest::mouseClick(extractBar->findChild<QPushButton *>("pushButton_2"), Qt::LeftButton);
        QCOMPARE(LogCapture::matching("extract undo"), QStringList{"extract undo_cancel_impl"});
        QVERIFY(LogCapture::matching("clip undo").isEmpty());
    }

    // Goes through the three guide steps by their own buttons. The tip counts as seen, and is
    // saved, only after the last step.
    void guideChainRunsOnce()
    {
        if (!wideScreen())
            QSKIP("the guides need a screen at least 1280 px wide");
        openWindow(false);
        QVERIFY(!gUserInfo->clipTip);
        clickTab("frame_1");
        // The guide is opened from the cut tab, yet both pages it speaks of are highlighted.
        QCOMPARE(LogCapture::matching("clip setGuideHighlight"),
                 QStringList{"clip setGuideHighlight true"});
        QCOMPARE(LogCapture::matching("extract setGuideHighlight"),
                 QStringList{"extract setGuideHighlight true"});
        auto *first = w->findChild<ClipFirstFrame *>();
        QVERIFY(first && first->isVisible());
        QCOMPARE(first->size(), w->size());
        // A press inside the framed rectangle reaches the guide, not the page beneath.
        QWidget *hit = w->childAt(100, 200);
        QVERIFY(hit == first || first->isAncestorOf(hit));

        QTest::mouseClick(first->findChild<QPushButton *>("pushButton"), Qt::LeftButton);
        QVERIFY(!first->isVisible());
        auto *second = w->findChild<ClipSecondFrame *>();
        QVERIFY(second && second->isVisible());
        QCOMPARE(second->size(), w->size());
        QTest::mouseClick(second->findChild<QPushButton *>("pushButton_2"), Qt::LeftButton);
        auto *third = w->findChild<ClipThirdFrame *>();
        QVERIFY(third && third->isVisible() && !second->isVisible());
        // Still false at the third step, so closing the program here would show the guide again at
        // the next start.
        QVERIFY(!gUserInfo->clipTip);
        LogCapture::clear();
        QTest::mouseClick(third->findChild<QPushButton *>("pushButton_2"), Qt::LeftButton);
        QVERIFY(!third->isVisible());
        QVERIFY(gUserInfo->clipTip);
        QVERIFY(w->acceptDrops());
        QCOMPARE(LogCapture::matching("clip setGuideHighlight"),
                 QStringList{"clip setGuideHighlight false"});
        QCOMPARE(LogCapture::matching("extract setGuideHighlight"),
                 QStringList{"extract setGuideHighlight false"});

        clickTab("frame_3");
        clickTab("frame_1");
        // Guide frames are not deleted when hidden, so a count of one proves that no second guide
        // was made.
        QCOMPARE(w->findChildren<ClipFirstFrame *>().size(), 1);

        // Saved by the window's destructor: the next start shows no guide.
        delete w;
        w = nullptr;
        QCOMPARE(stored("/User/ClipTip").toBool(), true);
        // Made by hand because openWindow() would rewrite the settings file and wipe out the value
        // just saved.
        w = new MainWindow;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        clickTab("frame_1");
        QVERIFY(!w->findChild<ClipFirstFrame *>());
    }

    // As long as the guide is not finished, each visit to the extract or cut tab creates a new
    // first frame: frame_3 makes one, frame_1 the second, and frame_2 adds none.
    void unfinishedGuideStartsAgain()
    {
        if (!wideScreen())
            QSKIP("the guides need a screen at least 1280 px wide");
        openWindow(false);
        clickTab("frame_3");
        QCOMPARE(w->findChildren<ClipFirstFrame *>().size(), 1);
        clickTab("frame_1");
        QCOMPARE(w->findChildren<ClipFirstFrame *>().size(), 2);
        clickTab("frame_2");
        QCOMPARE(w->findChildren<ClipFirstFrame *>().size(), 2);
        delete w;
        w = nullptr;
        QCOMPARE(stored("/User/ClipTip").toBool(), false);
    }

    void mergeGuide()
    {
        openWindow();
        clickTab("frame_2");
        emit child<MergeWidget>("merge")->merge_guide_show();
        auto *guide = w->findChild<MergeGuideFrame *>();
        QVERIFY(guide && guide->isVisible());
        QCOMPARE(guide->size(), w->size());
        QVERIFY(!w->acceptDrops());
        // Showing the guide is not enough; mergeTip turns true only when its button is pressed.
        QVERIFY(!gUserInfo->mergeTip);
        QTest::mouseClick(guide->findChild<QPushButton *>("pushButton"), Qt::LeftButton);
        QVERIFY(!guide->isVisible());
        QVERIFY(w->acceptDrops());
        QVERIFY(gUserInfo->mergeTip);
        delete w;
        w = nullptr;
        QCOMPARE(stored("/User/MergeTip").toBool(), true);
    }

    void dropsGoToTheCurrentPage_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("page");
        QTest::newRow("convert") << "frame_4"
                                 << "convert";
        QTest::newRow("cut") << "frame_1"
                             << "clip";
        QTest::newRow("merge") << "frame_2"
                               << "merge";
        QTest::newRow("extract") << "frame_3"
                                 << "extract";
        QTest::newRow("speed") << "frameAtempo"
                               << "atempo";
        QTest::newRow("volume") << "frameVoice"
                                << "voice";
        QTest::newRow("noise") << "frameNS"
                               << "ns";
        QTest::newRow("music") << "frameBGM"
                               << "bgm";
        QTest::newRow("record takes nothing") << "frameRecord"
                                              << "";
    }
    void dropsGoToTheCurrentPage()
    {
        QFETCH(QString, tab);
        QFETCH(QString, page);
        openWindow();
        // The conversion page is already current in a new window, so its row needs no click.
        if (tab != "frame_4")
            clickTab(qPrintable(tab));
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile("/tmp/a.mp3"), QUrl::fromLocalFile("/tmp/-b.mp3")});
        QDragEnterEvent enter(QPoint(640, 400), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(w, &enter);
        // Accepted on the recording page too; that page simply gets nothing when the drop follows.
        QVERIFY(enter.isAccepted());
        LogCapture::clear();
        QDropEvent drop(QPointF(640, 400), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &drop);
        QStringList routed;
        // Collects the lines of all pages, so a drop that also reached a page in the background
        // would fail.
        for (const QString &l : LogCapture::lines())
            if (l.contains(kAddDrap))
                routed << l;
        QCOMPARE(routed, page.isEmpty() ? QStringList() : QStringList{page + kAddDrap + "2"});
    }

    void dropsWithoutFilesAreRefused()
    {
        openWindow();
        QMimeData text;
        text.setText(QStringLiteral("just words"));
        QDragEnterEvent enter(QPoint(640, 400), Qt::CopyAction, &text, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(w, &enter);
        QVERIFY(!enter.isAccepted());

        QMimeData empty;
        // An empty URI list still has the URL format, so hasUrls() is true while urls() is empty.
        // A check of the format alone would let this drop through, and the drop handler itself has
        // to cope with no files.
        empty.setData(QStringLiteral("text/uri-list"), QByteArray());
        LogCapture::clear();
        QDropEvent drop(QPointF(640, 400), Qt::CopyAction, &empty, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &drop);
        for (const QString &l : LogCapture::lines())
            QVERIFY2(!l.contains(kAddDrap), qPrintable(l));
    }

    // `busy` names the working pages, `confirm` the answer given, and `question` the only text
    // that may be asked, empty for none. Pages are asked about in the order cut, merge, extract,
    // convert, and just the first busy one: with clip and convert both busy, only the cut question
    // appears.
    void closing_data()
    {
        QTest::addColumn<QStringList>("busy");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("question");
        QTest::newRow("nothing busy") << QStringList() << true << QString();
        QTest::newRow("cut first")
            << QStringList{"clip", "convert"} << true << "确定要取消剪切吗？";
        QTest::newRow("merge refused") << QStringList{"merge"} << false << "确定要取消合并吗？";
        QTest::newRow("merge confirmed")
            << QStringList{"merge", "extract"} << true << "确定要取消合并吗？";
        QTest::newRow("extract before convert")
            << QStringList{"extract", "convert"} << true << "确定要取消提取吗？";
        QTest::newRow("convert refused") << QStringList{"convert"} << false << "确定要取消转换吗？";
    }
    void closing()
    {
        QFETCH(QStringList, busy);
        QFETCH(bool, confirm);
        QFETCH(QString, question);
        openWindow();
        auto *merge = child<MergeWidget>("merge");
        // Three pages are merely flagged as busy, while the conversion page gets a real batch from
        // startConversion().
        child<ClippingWidget>("clip")->setWorking(busy.contains("clip"));
        merge->setWorking(busy.contains("merge"));
        child<ExtractWidget>("extract")->setWorking(busy.contains("extract"));
        if (busy.contains("convert"))
            startConversion();

        QStringList asked;
        // Stays in place until the test ends, so an unexpected second question would be answered
        // and recorded in `asked` as well, instead of blocking the test.
        QScopedPointer<QTimer> answer(answerModals([&](QWidget *modal) {
            QVERIFY(modal->inherits("ConfirmDialog"));
            QVERIFY(w->findChild<ShadowFrame *>()->isVisible());
            asked << modal->findChild<QLabel *>("textLabel")->text();
            // The names mislead: "pushButton" confirms and lets the window close, while
            // "acceptButton" refuses and keeps it open.
            QTest::mouseClick(
                modal->findChild<QPushButton *>(confirm ? "pushButton" : "acceptButton"),
                Qt::LeftButton);
        }));
        LogCapture::clear();
        QTest::mouseClick(child<QPushButton>("closeButton"), Qt::LeftButton);
        QTest::qWait(100);

        QCOMPARE(asked, question.isEmpty() ? QStringList() : QStringList{question});
        QCOMPARE(w->isVisible(), !confirm);
        // Confirming the merge question must stop the merge exactly once. The "merge refused" row
        // expects no such call, and nor do questions about other pages.
        const bool abortExpected = confirm && question == "确定要取消合并吗？";
        QCOMPARE(LogCapture::matching("merge abortAll").size(), abortExpected ? 1 : 0);
        if (!confirm) {
            QVERIFY(!w->findChild<ShadowFrame *>()->isVisible());
            // A refusal must leave the work running, not only the window open.
            QCOMPARE(merge->isWorking(), busy.contains("merge"));
        }
    }

    void settingsSavedByDestructor()
    {
        openWindow();
        gUserInfo->mergeTip = true;
        gUserInfo->audioTip = true;
        // openWindow() has just rewritten the file without this key, and a change to gUserInfo
        // stays in memory until the window is destroyed.
        QCOMPARE(stored("/User/AudioTip").toBool(), false);
        delete w;
        w = nullptr;
        QCOMPARE(stored("/User/MergeTip").toBool(), true);
        QCOMPARE(stored("/User/AudioTip").toBool(), true);
    }

    // Guards against a button wired twice, for example by slot name and by an explicit connect(),
    // which would run its action twice on one click.
    void eachButtonConnectedOnce()
    {
        openWindow();
        for (const char *name : {"pushButton", "minButton", "menuButton", "helpButton",
                                 "closeButton", "ringEntryButton1", "ringEntryButton2"})
            QVERIFY2(clickReceivers(child<QPushButton>(name)) == 1, name);

        LogCapture::clear();
        // The sign-in button runs the account side's dialog, dimmed around.
        QSignalSpy dim(AccountBridge::instance(), &AccountBridge::showShadow);
        QSignalSpy undim(AccountBridge::instance(), &AccountBridge::closeShadow);
        // Has to be in place before the click, as mouseClick() does not return until the dialog
        // has been closed.
        std::unique_ptr<QTimer> closer(
            answerModals([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); }));
        QTest::mouseClick(child<QPushButton>("pushButton"), Qt::LeftButton);
        QCOMPARE(dim.size(), 1);
        QCOMPARE(undim.size(), 1);
    }

    void signedInHeader()
    {
        openWindow();
        QTemporaryDir dir;
        const QString avatar = dir.filePath("head.png");
        // Deliberately not square, so stretching can be told from scaling that keeps the
        // proportions.
        QImage wide(60, 30, QImage::Format_ARGB32);
        wide.fill(Qt::red);
        QVERIFY(wide.save(avatar));

        AccountBridge::onUserStatusChanged(AccountBridge::SignedIn, "7", "小明", "小明", "",
                                           avatar.toUtf8().constData());
        QVERIFY(gUserInfo->signedIn);
        auto *head = child<QLabel>("headLabel");
        auto *name = child<QLabel>("nameLabel");
        QVERIFY(head->isVisible() && name->isVisible());
        QVERIFY(!child<QPushButton>("pushButton")->isVisible());
        QCOMPARE(name->text(), QStringLiteral("小明"));
        // The two-character name falls under the label's minimum width of 52.
        QCOMPARE(name->width(), 52);
        QCOMPARE(head->size(), QSize(32, 32));
        // Stretched to a square, then cut to a circle.
        const QImage round = head->pixmap(Qt::ReturnByValue).toImage();
        QCOMPARE(round.size(), QSize(100, 100));
        // The circle has its centre near (50, 50) and a radius of 50. The point (2, 2) is about 68
        // away and so transparent, while (50, 2) is 48 away and still red. With its proportions
        // kept, the 60 x 30 picture would be only 50 high and leave (50, 2) uncovered.
        QCOMPARE(qAlpha(round.pixel(2, 2)), 0);
        QCOMPARE(qAlpha(round.pixel(97, 97)), 0);
        QCOMPARE(round.pixel(50, 50), qRgb(255, 0, 0));
        QCOMPARE(round.pixel(50, 2), qRgb(255, 0, 0));
        QCOMPARE(round.pixel(2, 50), qRgb(255, 0, 0));

        // A missing avatar file gives the default picture.
        AccountBridge::onUserStatusChanged(AccountBridge::SignedIn, "7", "小明", "小明", "",
                                           "/nonexistent/head.png");
        QVERIFY(!head->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(head->pixmap(Qt::ReturnByValue).toImage().pixel(50, 50) != qRgb(255, 0, 0));

        // Signing out passes null for all the texts, so the callback must not read them in this
        // state.
        AccountBridge::onUserStatusChanged(AccountBridge::SignedOut, nullptr, nullptr, nullptr,
                                           nullptr, nullptr);
        QVERIFY(!gUserInfo->signedIn);
        QVERIFY(child<QPushButton>("pushButton")->isVisible());
        QVERIFY(!head->isVisible() && !name->isVisible());
        QVERIFY(!child<QWidget>("stackedWidget")->isVisible());
    }

    void headerDrag()
    {
        openWindow();
        auto *header = child<QWidget>("headerWidget");
        // The global point is worked out from the header's position at the moment of sending, so
        // it follows a window that has already moved.
        auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButton button,
                        Qt::MouseButtons held) {
            QMouseEvent e(type, local, header->mapToGlobal(local), button, held, Qt::NoModifier);
            QApplication::sendEvent(header, &e);
        };
        const QPoint start = w->pos();
        send(QEvent::MouseButtonPress, {300, 20}, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, {340, 50}, Qt::NoButton, Qt::LeftButton);
        // The pointer went from (300, 20) to (340, 50), and the window must move by the same 40
        // and 30.
        QCOMPARE(w->pos(), start + QPoint(40, 30));
        send(QEvent::MouseButtonRelease, {340, 50}, Qt::LeftButton, Qt::NoButton);
        const QPoint moved = w->pos();
        // The event still claims a held left button, so the drag must have been ended by the
        // release and not be judged by the button state alone.
        send(QEvent::MouseMove, {400, 60}, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(w->pos(), moved);

        // The right button does not drag.
        send(QEvent::MouseButtonPress, {300, 20}, Qt::RightButton, Qt::RightButton);
        send(QEvent::MouseMove, {360, 40}, Qt::NoButton, Qt::RightButton);
        send(QEvent::MouseButtonRelease, {360, 40}, Qt::RightButton, Qt::NoButton);
        QCOMPARE(w->pos(), moved);
    }

    void popupsOpenUnderTheirButtons()
    {
        openWindow();
        auto *menuButton = child<QPushButton>("menuButton");
        auto *menu = w->findChild<MenuFrame *>();
        QVERIFY(menu && !menu->isVisible());
        QTest::mouseClick(menuButton, Qt::LeftButton);
        QTRY_VERIFY(menu->isVisible());
        const QPoint m = menuButton->mapToGlobal(QPoint(0, 0));
        // The popup's position is in screen coordinates, hence mapToGlobal(). It opens 145 px left
        // of the button's left edge and 31 px below its top.
        QCOMPARE(menu->pos(), QPoint(m.x() - 145, m.y() + 26 + 5));
        QVERIFY(!menu->findChild<QWidget *>("widget_2")->isVisible());
        // Closed before the next popup is tried, so the two do not influence each other.
        menu->hide();

        auto *helpButton = child<QPushButton>("helpButton");
        auto *help = w->findChild<HelpFrame *>();
        QVERIFY(help && !help->isVisible());
        QTest::mouseClick(helpButton, Qt::LeftButton);
        QTRY_VERIFY(help->isVisible());
        const QPoint h = helpButton->mapToGlobal(QPoint(0, 0));
        QCOMPARE(help->pos(), QPoint(h.x() - 40, h.y() + 26 + 5));
        help->hide();
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
