/*
 * Runs the main window: a row of tabs over a stack of pages, plus the header, the overlays, file
 * drops and the closing question. What differs between pages sits in pageTable, whose function
 * pointers create a page, switch it on or off, hand it drops and ask whether it works, so the
 * window's code mostly loops over or indexes that table. Pages are created late, therefore pageAt
 * may return null and makePage has to come before a page is used. Clicks on tabs arrive in
 * SwitchClicked, and pages talk back through signals that wirePage connects.
 */
#include "MainWindow.h"

#include "AboutDialog.h"
#include "AccountBridge.h"
#include "AddBGMWidget.h"
#include "AddfileFrame.h"
#include "Adding.h"
#include "AtempoWidget.h"
#include "ChildProcess.h"
#include "ClipFirstFrame.h"
#include "ClipSecondFrame.h"
#include "ClipThirdFrame.h"
#include "ClippingWidget.h"
#include "ConfirmDialog.h"
#include "ExtractWidget.h"
#include "HelpFrame.h"
#include "JobThreads.h"
#include "MacHelper.h"
#include "MenuFrame.h"
#include "MergeGuideFrame.h"
#include "MergeWidget.h"
#include "NewConvertWidget.h"
#include "NoiseSuppressionWidget.h"
#include "NotExistFrame.h"
#include "RecordWidget.h"
#include "RingDialog.h"
#include "RoundAvatar.h"
#include "ShadowFrame.h"
#include "UndoFrame.h"
#include "UserInfoManager.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <iterator>

namespace {

const char *const kQtCatalogue = ":/Res/STD/qt_zh_CN.qm";

} // namespace

// Gives the label 12 px more than the text, held between 52 and 168: an advance of 39 gives 52,
// 100 gives 112, 156 gives 168, and 200 stays at 168.
int headerNameLabelWidth(int advance)
{
    if (advance < 40)
        return 52;
    if (advance <= 156)
        return advance + 12;
    return 168;
}

// Both limits hang together: 156 is the widest advance that headerNameLabelWidth still pads by 12
// within 168, so a name is elided exactly when it would no longer fit with its padding.
HeaderName fitHeaderName(const QString &nickName, const QFontMetrics &metrics)
{
    const int w = metrics.horizontalAdvance(nickName);
    const int width = headerNameLabelWidth(w);
    if (w <= 156)
        return {nickName, width};
    // Elided to the room the label's 8 px padding leaves, with the same slack the
    // short names get: elided to the full 168 px its last character was cut off.
    return {metrics.elidedText(nickName, Qt::ElideMiddle, 168 - 12), width};
}

namespace {

// The page protocol's calls on a page of a known class.
template <class Page> void activate(QWidget *page, bool active)
{
    // The cast is unchecked, here and in the two templates below. It holds only if a table entry
    // names the same class in these calls as the one its `make` creates.
    static_cast<Page *>(page)->setActive(active);
}

template <class Page> void dropOn(QWidget *page, QList<QUrl> &urls)
{
    static_cast<Page *>(page)->addDrap(urls);
}

template <class Page> bool working(QWidget *page)
{
    return static_cast<Page *>(page)->isWorking();
}

// The cut and extraction pages: their mode and their undo bar.
template <class Page> Page *setUpCutPage(Page *page, int mode, MainWindow *window)
{
    // Mode 0 is passed for the cut page and 1 for the extraction page. Both report to the same
    // undo slots, which tell them apart by sender().
    page->setPageMode(mode);
    QObject::connect(page, &Page::show_undo, window, &MainWindow::show_undo_impl);
    QObject::connect(page, &Page::hide_undo, window, &MainWindow::hide_undo_impl);
    return page;
}

// The speed and volume pages: their mode and their add-file banner.
AtempoWidget *setUpSpeedPage(AtempoWidget *page, int mode, MainWindow *window)
{
    // One class serves two tabs: the speed page gets mode 0 and the volume page mode 1, each as
    // its own instance.
    page->setMode(mode);
    QObject::connect(page, &AtempoWidget::show_addfile, window, &MainWindow::show_addfile_impl);
    return page;
}

// Whether a tab keeps the animation of its picture.
enum TabMotion
{
    Still,
    Animated
};

} // namespace

template <class Page> Page *MainWindow::wirePage(Page *page, const char *name)
{
    // A template, because the three signals are declared separately in each page class and not in
    // QWidget. A new page class must declare all three under these names or it will not compile
    // here.
    page->setObjectName(QLatin1String(name));
    connect(page, &Page::show_shadow, this, &MainWindow::show_shadow_impl);
    connect(page, &Page::hide_shadow, this, &MainWindow::hide_shadow_impl);
    connect(page, &Page::show_notexist, this, &MainWindow::show_notexist_impl);
    return page;
}

// All the window knows of one page. A call left null is one the window never makes
// on that page.
struct MainWindow::PageEntry
{
    // pageIndex looks entries up by this text, so a changed name must also change in calls such as
    // pageIndex("convert").
    const char *name; // the page's object name
    struct Tab
    {
        // A pointer to member, since the table is static while the form exists only once the
        // constructor has made it; `ui->*frame` yields the actual tab.
        SwitchFrame *Ui::MainWindow::*frame;
        const char *gif;
        const char *icon;
        const char *title;
        TabMotion motion;
    } tab;
    // Makes the page inside the stack, named `name`, keeps it in `pages` and wires it.
    QWidget *(*make)(MainWindow &window, const char *name);
    // Reads the same field of `pages` that `make` fills. If the two named different fields,
    // makePage would take the page for missing and build it again.
    QWidget *(*made)(const Pages &pages);          // null until made
    void (*setActive)(QWidget *page, bool active); // on leaving and on entering its tab
    void (*entered)(MainWindow &window);           // what else entering its tab shows
    void (*drop)(QWidget *page, QList<QUrl> &urls);
    // The question closing asks while the page works.
    struct Closing
    {
        // Null where the entry ends in {}, as for recording or speed; closing then passes over
        // that page without asking it anything.
        bool (*isWorking)(QWidget *page);
        void (ConfirmDialog::*question)();
        // Null for cutting, extraction and conversion; merging uses it to call abortAll once the
        // user has agreed to close.
        void (*confirmed)(QWidget *page); // before the window closes
    } closing;
};

// The pages in middleStack's index order, which is also the order in which closing
// asks them whether they work.
const MainWindow::PageEntry MainWindow::pageTable[] = {
    {"clip",
     {&Ui::MainWindow::frame_1, ":/Res/switch/ico_jianqie.gif", ":/Res/switch/btn_caiqie_01.png",
      "音频剪切", Still},
     [](MainWindow &w, const char *name) -> QWidget * {
         // wirePage runs first and returns the page with its own type, which lets setUpCutPage
         // reach the mode and undo signals. The pointer is stored in `pages` before makePage puts
         // the page into the stack.
         return w.pages.clip =
                    setUpCutPage(w.wirePage(new ClippingWidget(w.ui->middleStack), name), 0, &w);
     },
     [](const Pages &p) -> QWidget * { return p.clip; },
     activate<ClippingWidget>,
     [](MainWindow &w) { w.offerUndoAndGuide(w.pages.clip->hasPendingUndo(), w.clipUndo); },
     dropOn<ClippingWidget>,
     {working<ClippingWidget>, &ConfirmDialog::setCancelCutText, nullptr}},
    {"merge",
     {&Ui::MainWindow::frame_2, ":/Res/switch/ico_hebing.gif", ":/Res/switch/btn_hebing_01.png",
      "音频合并", Still},
     [](MainWindow &w, const char *name) -> QWidget * {
         // Besides the common signals, this page can ask for its guide, which is shown over the
         // whole window.
         auto *page = w.pages.merge = w.wirePage(new MergeWidget(w.ui->middleStack), name);
         connect(page, &MergeWidget::merge_guide_show, &w, &MainWindow::merge_guide_show_impl);
         return page;
     },
     [](const Pages &p) -> QWidget * { return p.merge; },
     nullptr,
     nullptr,
     dropOn<MergeWidget>,
     {working<MergeWidget>, &ConfirmDialog::setCancelMergeText,
      [](QWidget *page) { static_cast<MergeWidget *>(page)->abortAll(); }}},
    {"extract",
     {&Ui::MainWindow::frame_3, ":/Res/switch/ico_tiqu.gif", ":/Res/switch/btn_tiqu_01.png",
      "音频提取", Still},
     [](MainWindow &w, const char *name) -> QWidget * {
         return w.pages.extract =
                    setUpCutPage(w.wirePage(new ExtractWidget(w.ui->middleStack), name), 1, &w);
     },
     [](const Pages &p) -> QWidget * { return p.extract; },
     activate<ExtractWidget>,
     [](MainWindow &w) { w.offerUndoAndGuide(w.pages.extract->hasPendingUndo(), w.extractUndo); },
     dropOn<ExtractWidget>,
     {working<ExtractWidget>, &ConfirmDialog::setCancelExtractText, nullptr}},
    {"convert",
     {&Ui::MainWindow::frame_4, ":/Res/switch/ico_zhuanhuan.gif",
      ":/Res/switch/btn_zhuanhuan_01.png", "音频转换", Still},
     [](MainWindow &w, const char *name) -> QWidget * {
         // The start page: the constructor makes it by name and selects frame_4, the tab given in
         // this entry.
         return w.pages.convert = w.wirePage(new NewConvertWidget(w.ui->middleStack), name);
     },
     [](const Pages &p) -> QWidget * { return p.convert; },
     activate<NewConvertWidget>,
     nullptr,
     dropOn<NewConvertWidget>,
     {working<NewConvertWidget>, &ConfirmDialog::setCancelConvertText, nullptr}},
    {"atempo",
     {&Ui::MainWindow::frameAtempo, ":/switch/Res/switch/ico_atempo.gif",
      ":/switch/Res/switch/btn_atempo.png", "音频变速", Still},
     [](MainWindow &w, const char *name) -> QWidget * {
         return w.pages.atempo =
                    setUpSpeedPage(w.wirePage(new AtempoWidget(w.ui->middleStack), name), 0, &w);
     },
     [](const Pages &p) -> QWidget * { return p.atempo; },
     nullptr,
     nullptr,
     dropOn<AtempoWidget>,
     {}},
    {"voice",
     {&Ui::MainWindow::frameVoice, ":/Res/switch/ico_voice.gif", ":/Res/switch/btn_voice.png",
      "音量调整", Animated},
     [](MainWindow &w, const char *name) -> QWidget * {
         // The same class as the speed page but a separate object, so the two tabs keep separate
         // pointers and are found separately by pageIndexOf.
         return w.pages.voice =
                    setUpSpeedPage(w.wirePage(new AtempoWidget(w.ui->middleStack), name), 1, &w);
     },
     [](const Pages &p) -> QWidget * { return p.voice; },
     nullptr,
     nullptr,
     dropOn<AtempoWidget>,
     {}},
    {"record",
     {&Ui::MainWindow::frameRecord, ":/switch/Res/switch/ico_record.gif",
      ":/switch/Res/switch/btn_record.png", "音频录制", Still},
     [](MainWindow &w, const char *name) -> QWidget * {
         // Its `drop` is null, so files dropped while this page is in front are ignored by
         // dropEvent.
         return w.pages.record = w.wirePage(new RecordWidget(w.ui->middleStack), name);
     },
     [](const Pages &p) -> QWidget * { return p.record; },
     nullptr,
     nullptr,
     nullptr,
     {}},
    {"ns",
     {&Ui::MainWindow::frameNS, ":/1.3/Res/1.3/ns.gif", ":/ns/Res/ns/icon_ypjz.png", "音频降噪",
      Animated},
     [](MainWindow &w, const char *name) -> QWidget * {
         return w.pages.ns = w.wirePage(new NoiseSuppression(w.ui->middleStack), name);
     },
     [](const Pages &p) -> QWidget * { return p.ns; },
     nullptr,
     nullptr,
     dropOn<NoiseSuppression>,
     {}},
    {"bgm",
     {&Ui::MainWindow::frameBGM, ":/1.3/Res/1.3/bgm.gif", ":/1.3/Res/1.3/icon_tjbjyy.png",
      "添加背景音", Animated},
     [](MainWindow &w, const char *name) -> QWidget * {
         return w.pages.bgm = w.wirePage(new AddBGMWidget(w.ui->middleStack), name);
     },
     [](const Pages &p) -> QWidget * { return p.bgm; },
     nullptr,
     nullptr,
     dropOn<AddBGMWidget>,
     {}},
};

// Taken from the array itself, so a new entry is counted without further edits.
const int MainWindow::pageCount = int(std::size(pageTable));

// Null has two meanings here, an index out of range or a page not made yet; callers that need the
// page run makePage first.
QWidget *MainWindow::pageAt(int index) const
{
    return index >= 0 && index < pageCount ? pageTable[index].made(pages) : nullptr;
}

// An unknown name gives -1, which makePage and pageAt both accept and treat as no page.
int MainWindow::pageIndex(const char *name)
{
    for (int i = 0; i < pageCount; ++i)
        if (qstrcmp(pageTable[i].name, name) == 0)
            return i;
    return -1;
}

int MainWindow::pageIndexOf(const QWidget *page) const
{
    // The null test matters: without it a null page would equal the first entry whose page has not
    // been made, and its index would be returned.
    for (int i = 0; page && i < pageCount; ++i)
        if (pageAt(i) == page)
            return i;
    return -1;
}

int MainWindow::tabIndex(const SwitchFrame *tab) const
{
    // A null tab gives -1, which covers a sender that is no SwitchFrame as well as a window
    // without a current tab.
    for (int i = 0; tab && i < pageCount; ++i)
        if (ui->*pageTable[i].tab.frame == tab)
            return i;
    return -1;
}

// Each page is made inside the stack: a page made on its own and moved in later is
// restyled widget by widget when it gets its parent. Only the start page is made
// before the window shows; the others follow one by one after its first paint, or
// at once when their tab is clicked.
void MainWindow::makePage(int index)
{
    // Makes repeated calls harmless, so a tab click, the guide and the background pass may each
    // ask for the same page in any order.
    if (index < 0 || index >= pageCount || pageAt(index))
        return;
    const PageEntry &entry = pageTable[index];
    QWidget *page = entry.make(*this, entry.name);
    // The position counts only the made pages that come earlier in the table. With just convert
    // (index 3) made, clip goes to 0 and pushes convert to 1; atempo (index 4) then finds two
    // before it and goes to 2. The stack thus keeps table order however the pages arrive.
    int position = 0;
    for (int i = 0; i < index; ++i)
        position += pageAt(i) ? 1 : 0;
    ui->middleStack->insertWidget(position, page);
}

void MainWindow::makeNextPage()
{
    // Each pass scans from the start, so pages made by a click in the meantime are skipped. The
    // pass that finds none missing queues no further one, which ends the chain.
    for (int i = 0; i < pageCount; ++i) {
        if (!pageAt(i)) {
            makePage(i);
            // One page per pass, so input and painting go on in between.
            QTimer::singleShot(0, this, &MainWindow::makeNextPage);
            return;
        }
    }
}

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    auto *translator = new QTranslator(this);
    const bool loaded = translator->load(QString::fromLatin1(kQtCatalogue));
    QApplication::installTranslator(translator);
    qDebug() << "ok:" << loaded;

    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    // winId() forces the native window into being. windowHandle() returns null before that, and
    // the constructor installs an event filter on it further down.
    MacHelper().setupNativeWindow(winId());

    gUserInfo->load();
    const QString stored = gUserInfo->outputFolder;
    // An empty stored folder is replaced by the desktop; a stored one goes through the same
    // setter.
    gUserInfo->setOutputFolder(
        stored.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                         : stored);

    // The pages are built here, after the settings, so they see the final output folder.
    ui = new Ui::MainWindow;
    ui->setupUi(this);
    // Must precede setCurrentWidget, since pages.convert is null until the page is made.
    makePage(pageIndex("convert"));
    ui->middleStack->setCurrentWidget(pages.convert);

    // Three objects are watched for different reasons: `widget` for hovering over the account
    // area, headerWidget for dragging the window, and the native window for its first exposure.
    ui->widget->installEventFilter(this);
    ui->headerWidget->installEventFilter(this);
    windowHandle()->installEventFilter(this);

    setWindowTitle(QStringLiteral("朔铃音频转换器"));

    for (const PageEntry &entry : pageTable) {
        SwitchFrame *tab = ui->*entry.tab.frame;
        tab->setGif(QString::fromUtf8(entry.tab.gif));
        tab->setPixmap(QString::fromUtf8(entry.tab.icon));
        tab->setText(QString::fromUtf8(entry.tab.title));
        connect(tab, &SwitchFrame::clicked, this, &MainWindow::SwitchClicked);
        // Only Still tabs are changed; Animated ones keep whatever SwitchFrame does by default.
        if (entry.tab.motion == Still)
            tab->setAnimated(false);
    }
    // Selection, currentTab and the stack's current page are separate states. The constructor has
    // to set all three to the convert tab, because SwitchClicked brings them in step only on a
    // click.
    ui->frame_4->setSelected(true);

    ui->closeButton->setGif(QStringLiteral(":/Res/header/close.gif"));
    ui->minButton->setGif(QStringLiteral(":/Res/header/min.gif"));
    // The header buttons reach their on_..._clicked() slots through the form's
    // connection by name only, so each click runs its handler once.
    menu = new MenuFrame(this);
    connect(menu, &MenuFrame::about_us, this, &MainWindow::about_us_impl);
    menu->hide();
    help = new HelpFrame(this);
    help->hide();
    // The header starts in its signed-out look, which onUpdateUserInfo changes when the account
    // bridge reports.
    ui->nameLabel->hide();
    ui->headLabel->hide();

    setAcceptDrops(true);

    // The window's own signals end in the same slots as those of the pages and the account bridge,
    // so all of them drive one shadow.
    connect(this, &MainWindow::show_shadow, this, &MainWindow::show_shadow_impl);
    connect(this, &MainWindow::hide_shadow, this, &MainWindow::hide_shadow_impl);

    AccountBridge *bridge = AccountBridge::instance();
    bridge->init(this);
    connect(bridge, &AccountBridge::updateUserInfo, this, &MainWindow::onUpdateUserInfo);
    connect(bridge, &AccountBridge::showShadow, this, &MainWindow::show_shadow_impl);
    connect(bridge, &AccountBridge::closeShadow, this, &MainWindow::hide_shadow_impl);

    // Both ring entry buttons open the same dialog through one slot.
    connect(ui->ringEntryButton1, &QPushButton::clicked, this,
            &MainWindow::slot_ringEntryButton1_clicked);
    connect(ui->ringEntryButton2, &QPushButton::clicked, this,
            &MainWindow::slot_ringEntryButton1_clicked);

    currentTab = ui->frame_4;
    showRingEntryForTab();
}

MainWindow::~MainWindow()
{
    // Job and adding threads report to the pages: they end before the pages
    // go, each wait bounded so that a hanging child cannot hold the close.
    jobthreads::stopAll(1000);
    FileAdder::waitForWorkers(1500);
    gUserInfo->save();
    // Frees only the struct of widget pointers; the widgets themselves belong to their Qt parents.
    delete ui;
    // The pages' stopped children get one bounded wait.
    ChildProcess::reapAll(1000);
}

// The ring entry belongs to the cut tab, frame_1, alone. On other tabs the whole stacked widget is
// hidden, not just its page.
void MainWindow::showRingEntryForTab()
{
    if (currentTab == ui->frame_1) {
        ui->stackedWidget->setCurrentWidget(ui->ringEntry);
        ui->stackedWidget->show();
    } else {
        ui->stackedWidget->hide();
    }
}

// ---- tabs ----

void MainWindow::SwitchClicked(bool checked)
{
    Q_UNUSED(checked);
    // sender() is set only while a signal is being delivered, so calling this slot directly finds
    // no tab and returns without effect.
    auto *tab = qobject_cast<SwitchFrame *>(sender());
    const int index = tabIndex(tab);
    if (index < 0)
        return;

    // The page being left is told before currentTab changes, as afterwards nothing here would know
    // which one it was. Clicking the current tab again switches its page off and then on.
    const int left = tabIndex(currentTab);
    if (left >= 0 && pageTable[left].setActive && pageAt(left))
        pageTable[left].setActive(pageAt(left), false);

    // The background pass may not have reached this page yet; from here on pageAt(index) can be
    // used without a null test.
    makePage(index);

    currentTab = tab;
    for (const PageEntry &entry : pageTable)
        (ui->*entry.tab.frame)->setSelected(false);
    tab->setSelected(true);

    // Both bars go on every switch. The entry's `entered` call at the end shows the right one
    // again, which is why it has to come after this.
    if (clipUndo)
        clipUndo->hide();
    if (extractUndo)
        extractUndo->hide();

    const PageEntry &entry = pageTable[index];
    QWidget *page = pageAt(index);
    if (entry.setActive)
        entry.setActive(page, true);
    showRingEntryForTab();
    ui->middleStack->setCurrentWidget(page);
    if (entry.entered)
        entry.entered(*this);
}

// The cut and extraction tabs bring back their page's undo bar, and the guide
// until it has run to its end once.
void MainWindow::offerUndoAndGuide(bool pendingUndo, UndoFrame *undoBar)
{
    // A page may have something to undo while no bar exists yet, as the bar is created only by
    // show_undo_impl.
    if (pendingUndo && undoBar)
        undoBar->show();
    if (!gUserInfo->clipTip)
        startClipGuide();
}

// ---- header ----

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // pagesQueued lets just the first real exposure start the chain of page creation; an Expose
    // event is also sent when a window becomes hidden, hence the isExposed() test.
    if (watched == windowHandle() && event->type() == QEvent::Expose && !pagesQueued &&
        windowHandle()->isExposed()) {
        // After the paint that this exposure starts.
        pagesQueued = true;
        QTimer::singleShot(0, this, &MainWindow::makeNextPage);
    }
    if (event->type() == QEvent::Show)
        setAttribute(Qt::WA_Mapped, true);

    if (watched == ui->headerWidget) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() != Qt::LeftButton)
                break;
            // The grip is stored relative to the window's corner and subtracted again on each
            // move. With the window at (100, 100) and a press at (150, 110) the offset is (50,
            // 10); a pointer at (170, 130) then moves the window to (120, 120).
            const QPoint offset = me->screenPos().toPoint() - pos();
            dragX = offset.x();
            dragY = offset.y();
            dragging = true;
            me->accept();
            return true;
        }
        case QEvent::MouseMove: {
            auto *me = static_cast<QMouseEvent *>(event);
            // buttons() is compared as a whole, so a move with a second button held down does not
            // drag.
            if (!dragging || me->buttons() != Qt::LeftButton)
                break;
            move(me->screenPos().toPoint() - QPoint(dragX, dragY));
            me->accept();
            return true;
        }
        case QEvent::MouseButtonRelease:
            dragging = false;
            return true;
        default:
            break;
        }
    } else if (watched == ui->widget) {
        if (event->type() == QEvent::Enter) {
            // The account card takes screen coordinates: 144 px left of this area's corner and 5
            // px below its bottom edge.
            const QPoint corner = ui->widget->mapToGlobal(QPoint(0, 0));
            AccountBridge::instance()->showUserInfo(corner.x() - 144,
                                                    corner.y() + ui->widget->height() + 5);
        } else if (event->type() == QEvent::Leave) {
            AccountBridge::instance()->closeUserInfo();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::on_pushButton_clicked()
{
    AccountBridge::instance()->showLogin();
}

// Swaps the header between two looks: picture and name when signed in, the login button otherwise.
// It can run repeatedly, as each branch sets the visibility of all three widgets.
void MainWindow::onUpdateUserInfo()
{
    if (gUserInfo->signedIn) {
        qDebug() << "update head......" << gUserInfo->nickName
                 << QFile::exists(gUserInfo->headImagePath);
        QPixmap picture(gUserInfo->headImagePath);
        // A missing or unreadable picture file leaves the pixmap null, and the built-in avatar
        // takes its place.
        if (picture.isNull())
            picture = QPixmap(QStringLiteral(":/Res/status/txmr.png"));
        updateHeadimgImpl(picture);

        QFont font(QStringLiteral("Microsoft YaHei UI"));
        font.setPixelSize(15);
        // The name is measured with the font built here, not one read from the label, so the two
        // have to agree for the width to fit.
        const HeaderName name = fitHeaderName(gUserInfo->nickName, QFontMetrics(font));
        ui->nameLabel->setText(name.text);
        ui->nameLabel->setFixedWidth(name.width);

        ui->headLabel->show();
        ui->nameLabel->show();
        ui->pushButton->hide();
    } else {
        ui->pushButton->show();
        ui->headLabel->hide();
        ui->nameLabel->hide();
    }
    showRingEntryForTab();
}

void MainWindow::updateHeadimgImpl(QPixmap picture)
{
    const QPixmap round = roundAvatar(picture);
    // Lets the label scale the round picture to its own size, whatever size the picture has.
    ui->headLabel->setScaledContents(true);
    ui->headLabel->setPixmap(round);
    ui->headLabel->show();
}

void MainWindow::on_minButton_clicked()
{
    showMinimized();
}

void MainWindow::on_menuButton_clicked()
{
    const QPoint corner = ui->menuButton->mapToGlobal(QPoint(0, 0));
    // Placed in screen coordinates, 145 px left of the button's corner and 5 px below the button.
    // This is worked out on each click, because the window may have moved.
    menu->move(corner.x() - 145, corner.y() + ui->menuButton->height() + 5);
    menu->resetHover();
    menu->showSoundState();
    menu->showNormal();
    menu->setFocus(Qt::OtherFocusReason);
    menu->show();
    menu->activateWindow();
}

void MainWindow::on_helpButton_clicked()
{
    const QPoint corner = ui->helpButton->mapToGlobal(QPoint(0, 0));
    // Puts the pop-up's middle 15 px right of the button's left edge: a width of 100 starts it 35
    // px left of that edge.
    help->move(corner.x() - help->width() / 2 + 15, corner.y() + ui->helpButton->height() + 5);
    help->showNormal();
    help->setFocus(Qt::OtherFocusReason);
    help->activateWindow();
}

void MainWindow::about_us_impl()
{
    // exec() runs its own event loop, so the window would still receive drops while the dialog is
    // open. Drops and shadow are switched before it and restored after it, whichever way the
    // dialog ends.
    setAcceptDrops(false);
    emit show_shadow();
    auto *dialog = new AboutDialog(this);
    dialog->exec();
    delete dialog;
    emit hide_shadow();
    setAcceptDrops(true);
}

// ---- overlays ----

void MainWindow::show_shadow_impl()
{
    // Created on first use and then kept; the size is set on each show to match the window. Shows
    // are not counted, so a single hide removes the shadow however many callers asked for it.
    if (!shadow)
        shadow = new ShadowFrame(this);
    shadow->setFixedSize(size());
    shadow->show();
}

void MainWindow::hide_shadow_impl()
{
    if (shadow)
        shadow->hide();
}

void MainWindow::show_notexist_impl(QString text)
{
    if (notExistBanner) {
        notExistBanner->setText(text);
    } else {
        notExistBanner = new NotExistFrame(text, this);
        notExistBanner->move((width() - notExistBanner->width()) / 2, 58);
    }
    notExistBanner->show();
    // Killing the old timer restarts the three seconds: a second message two seconds after the
    // first stays its full time instead of vanishing after one.
    if (notExistTimer != -1)
        killTimer(notExistTimer);
    notExistTimer = startTimer(3000, Qt::CoarseTimer);
}

void MainWindow::show_addfile_impl(QString text)
{
    if (addfileBanner)
        addfileBanner->setText(text);
    else
        addfileBanner = new AddfileFrame(text, this);
    // Centred on each call from the current width, so a text that changes the banner's size does
    // not leave it off-centre.
    addfileBanner->move((width() - addfileBanner->width()) / 2, 327);
    addfileBanner->show();
    if (addfileTimer != -1)
        killTimer(addfileTimer);
    addfileTimer = startTimer(3000, Qt::CoarseTimer);
}

void MainWindow::timerEvent(QTimerEvent *event)
{
    // Qt timers repeat until killed, so killing them here makes them one-shot. Resetting to -1
    // tells the show slots that there is nothing left to kill.
    if (event->timerId() == notExistTimer) {
        killTimer(notExistTimer);
        notExistTimer = -1;
        if (notExistBanner)
            notExistBanner->hide();
    } else if (event->timerId() == addfileTimer) {
        killTimer(addfileTimer);
        addfileTimer = -1;
        if (addfileBanner)
            addfileBanner->hide();
    }
}

// Returns a reference to the member pointer, which lets show_undo_impl store a new bar through it.
// A sender other than the cut page counts as extraction; setUpCutPage connects only these two.
UndoFrame *&MainWindow::undoBarFor(QObject *page)
{
    return page == pages.clip ? clipUndo : extractUndo;
}

void MainWindow::show_undo_impl(int count)
{
    if (count <= 0)
        return;
    QObject *from = sender();
    const bool fromClip = from == pages.clip;
    UndoFrame *&bar = undoBarFor(from);
    // The bar is connected once, when it is created, to the page that asked for it. Later calls
    // only update the count, so one click on undo reaches the page once.
    if (!bar) {
        bar = new UndoFrame(this);
        if (fromClip) {
            connect(bar, &UndoFrame::cancel_undo, pages.clip, &ClippingWidget::undo_cancel_impl);
            connect(bar, &UndoFrame::undo, pages.clip, &ClippingWidget::undo_impl);
        } else {
            connect(bar, &UndoFrame::cancel_undo, pages.extract, &ExtractWidget::undo_cancel_impl);
            connect(bar, &UndoFrame::undo, pages.extract, &ExtractWidget::undo_impl);
        }
        bar->setGeometry((width() - bar->width()) / 2, 58, 188, 35);
    }
    bar->setCount(count);
    QWidget *page = fromClip ? static_cast<QWidget *>(pages.clip) : pages.extract;
    // A page may report while another tab is in front. Its bar is then prepared but left hidden,
    // and offerUndoAndGuide shows it when the tab is entered with an undo still pending.
    if (ui->middleStack->currentWidget() == page)
        bar->show();
}

void MainWindow::hide_undo_impl()
{
    UndoFrame *bar = undoBarFor(sender());
    if (bar)
        bar->hide();
}

void MainWindow::startClipGuide()
{
    // The guide highlights both pages, yet it can start before the background pass has made them;
    // without these calls the pointers below could be null.
    makePage(pageIndex("clip"));
    makePage(pageIndex("extract"));
    pages.clip->setGuideHighlight(true);
    pages.extract->setGuideHighlight(true);
    auto *guide = new ClipFirstFrame(this);
    // The guide is a chain: each frame's finished signal opens the next, and the third one ends in
    // clipthird_finished_impl.
    connect(guide, &ClipFirstFrame::clipfirst_finished, this, &MainWindow::clipfirst_finished_impl);
    guide->setFixedSize(size());
    guide->show();
}

void MainWindow::clipfirst_finished_impl()
{
    auto *guide = new ClipSecondFrame(this);
    guide->setFixedSize(size());
    connect(guide, &ClipSecondFrame::clipsecond_finished, this,
            &MainWindow::clipsecond_finished_impl);
    guide->show();
}

void MainWindow::clipsecond_finished_impl()
{
    auto *guide = new ClipThirdFrame(this);
    guide->setFixedSize(size());
    connect(guide, &ClipThirdFrame::clipthird_finished, this, &MainWindow::clipthird_finished_impl);
    guide->show();
}

void MainWindow::clipthird_finished_impl()
{
    setAcceptDrops(true);
    pages.clip->setGuideHighlight(false);
    pages.extract->setGuideHighlight(false);
    // Set only after the last frame, so a guide that was not completed is offered again on
    // entering the cut or extraction tab.
    gUserInfo->clipTip = true;
}

void MainWindow::merge_guide_show_impl()
{
    // Drops stay off until merge_guide_finished_impl turns them on again; a guide that never
    // signals its end would leave them off.
    setAcceptDrops(false);
    auto *guide = new MergeGuideFrame(this);
    guide->setFixedSize(size());
    connect(guide, &MergeGuideFrame::merge_guide_finished, this,
            &MainWindow::merge_guide_finished_impl);
    guide->show();
}

void MainWindow::merge_guide_finished_impl()
{
    setAcceptDrops(true);
    gUserInfo->mergeTip = true;
}

void MainWindow::slot_ringEntryButton1_clicked()
{
    qDebug() << "slot_ringEntryButton1_clicked" << 1646;
    setAcceptDrops(false);
    auto *dialog = new RingDialog(this);
    emit show_shadow();
    // Connected before exec(), because the dialog can only send messages while it is running. The
    // connection ends with the dialog's deletion.
    connect(dialog, &RingDialog::show_notexist, this, &MainWindow::show_notexist_impl);
    dialog->exec();
    delete dialog;
    emit hide_shadow();
    setAcceptDrops(true);
}

// ---- drops and closing ----

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags that carry a list of URLs are accepted; others get no drop on this window.
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    // A local copy, as the pages' addDrap takes a non-const reference.
    QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    QWidget *page = ui->middleStack->currentWidget();
    // The page in front gets the files, found by pointer and not by stack position, since
    // positions shift while pages are still being added.
    const int index = pageIndexOf(page);
    if (index >= 0 && pageTable[index].drop)
        pageTable[index].drop(page, urls);
}

void MainWindow::on_closeButton_clicked()
{
    // Raised before the search, so the shadow is already there behind a question; it is taken away
    // again only if the user declines.
    emit show_shadow();

    // A page not made yet has never run anything.
    const PageEntry *busy = nullptr;
    QWidget *busyPage = nullptr;
    // Stops at the first working page in table order. If cutting and conversion both run, only the
    // cutting question is asked, and agreeing to it closes the window for both.
    for (int i = 0; i < pageCount && !busy; ++i) {
        QWidget *page = pageAt(i);
        const PageEntry::Closing &closing = pageTable[i].closing;
        if (page && closing.isWorking && closing.isWorking(page)) {
            busy = &pageTable[i];
            busyPage = page;
        }
    }
    if (!busy) {
        close();
        return;
    }

    auto *dialog = new ConfirmDialog(this);
    (dialog->*busy->closing.question)();
    // The question's text is set before exec(), which blocks until the user answers. The result is
    // copied out so that the dialog can be deleted at once.
    const int result = dialog->exec();
    delete dialog;
    if (result == QDialog::Accepted) {
        if (busy->closing.confirmed)
            busy->closing.confirmed(busyPage);
        close();
    } else {
        emit hide_shadow();
    }
}
