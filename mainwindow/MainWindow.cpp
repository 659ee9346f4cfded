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

namespace {

const char *const kQtCatalogue = ":/Res/STD/qt_zh_CN.qm";

} // namespace

int headerNameLabelWidth(int advance)
{
    if (advance < 40)
        return 52;
    if (advance <= 156)
        return advance + 12;
    return 168;
}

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

// The pages in middleStack's index order.
enum PageIndex
{
    ClipPage,
    MergePage,
    ExtractPage,
    ConvertPage,
    AtempoPage,
    VoicePage,
    RecordPage,
    NsPage,
    BgmPage,
    PageCount
};
const char *const kPageNames[PageCount] = {"clip",  "merge",  "extract", "convert", "atempo",
                                           "voice", "record", "ns",      "bgm"};

} // namespace

QWidget *MainWindow::pageAt(int index) const
{
    QWidget *const all[PageCount] = {pages.clip,    pages.merge,  pages.extract,
                                     pages.convert, pages.atempo, pages.voice,
                                     pages.record,  pages.ns,     pages.bgm};
    return index >= 0 && index < PageCount ? all[index] : nullptr;
}

template <class Page> Page *MainWindow::wirePage(Page *page, int index)
{
    page->setObjectName(QLatin1String(kPageNames[index]));
    connect(page, &Page::show_shadow, this, &MainWindow::show_shadow_impl);
    connect(page, &Page::hide_shadow, this, &MainWindow::hide_shadow_impl);
    connect(page, &Page::show_notexist, this, &MainWindow::show_notexist_impl);
    return page;
}

// Each page is made inside the stack: a page made on its own and moved in later is
// restyled widget by widget when it gets its parent. Only the start page is made
// before the window shows; the others follow one by one after its first paint, or
// at once when their tab is clicked.
void MainWindow::makePage(int index)
{
    if (pageAt(index) || index < 0 || index >= PageCount)
        return;
    QStackedWidget *stack = ui->middleStack;
    QWidget *page = nullptr;
    switch (index) {
    case ClipPage:
        page = pages.clip = wirePage(new ClippingWidget(stack), index);
        pages.clip->setPageMode(0);
        connect(pages.clip, &ClippingWidget::show_undo, this, &MainWindow::show_undo_impl);
        connect(pages.clip, &ClippingWidget::hide_undo, this, &MainWindow::hide_undo_impl);
        break;
    case MergePage:
        page = pages.merge = wirePage(new MergeWidget(stack), index);
        connect(pages.merge, &MergeWidget::merge_guide_show, this,
                &MainWindow::merge_guide_show_impl);
        break;
    case ExtractPage:
        page = pages.extract = wirePage(new ExtractWidget(stack), index);
        pages.extract->setPageMode(1);
        connect(pages.extract, &ExtractWidget::show_undo, this, &MainWindow::show_undo_impl);
        connect(pages.extract, &ExtractWidget::hide_undo, this, &MainWindow::hide_undo_impl);
        break;
    case ConvertPage:
        page = pages.convert = wirePage(new NewConvertWidget(stack), index);
        break;
    case AtempoPage:
    case VoicePage: {
        auto *speed = wirePage(new AtempoWidget(stack), index);
        (index == AtempoPage ? pages.atempo : pages.voice) = speed;
        speed->setMode(index == AtempoPage ? 0 : 1);
        connect(speed, &AtempoWidget::show_addfile, this, &MainWindow::show_addfile_impl);
        page = speed;
        break;
    }
    case RecordPage:
        page = pages.record = wirePage(new RecordWidget(stack), index);
        break;
    case NsPage:
        page = pages.ns = wirePage(new NoiseSuppression(stack), index);
        break;
    case BgmPage:
        page = pages.bgm = wirePage(new AddBGMWidget(stack), index);
        break;
    default:
        return;
    }
    int position = 0;
    for (int i = 0; i < index; ++i)
        position += pageAt(i) ? 1 : 0;
    stack->insertWidget(position, page);
}

void MainWindow::makeNextPage()
{
    for (int i = 0; i < PageCount; ++i) {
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
    MacHelper().setupNativeWindow(winId());

    gUserInfo->load();
    const QString stored = gUserInfo->outputFolder;
    gUserInfo->setOutputFolder(
        stored.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                         : stored);

    // The pages are built here, after the settings, so they see the final output folder.
    ui = new Ui::MainWindow;
    ui->setupUi(this);
    makePage(ConvertPage);
    ui->middleStack->setCurrentWidget(pages.convert);

    ui->widget->installEventFilter(this);
    ui->headerWidget->installEventFilter(this);
    windowHandle()->installEventFilter(this);

    setWindowTitle(QStringLiteral("朔铃音频转换器"));

    struct TabLook
    {
        SwitchFrame *tab;
        const char *gif;
        const char *icon;
        const char *title;
    };
    const TabLook looks[] = {
        {ui->frame_1, ":/Res/switch/ico_jianqie.gif", ":/Res/switch/btn_caiqie_01.png", "音频剪切"},
        {ui->frame_2, ":/Res/switch/ico_hebing.gif", ":/Res/switch/btn_hebing_01.png", "音频合并"},
        {ui->frame_3, ":/Res/switch/ico_tiqu.gif", ":/Res/switch/btn_tiqu_01.png", "音频提取"},
        {ui->frame_4, ":/Res/switch/ico_zhuanhuan.gif", ":/Res/switch/btn_zhuanhuan_01.png",
         "音频转换"},
        {ui->frameAtempo, ":/switch/Res/switch/ico_atempo.gif",
         ":/switch/Res/switch/btn_atempo.png", "音频变速"},
        {ui->frameVoice, ":/Res/switch/ico_voice.gif", ":/Res/switch/btn_voice.png", "音量调整"},
        {ui->frameRecord, ":/switch/Res/switch/ico_record.gif",
         ":/switch/Res/switch/btn_record.png", "音频录制"},
        {ui->frameNS, ":/1.3/Res/1.3/ns.gif", ":/ns/Res/ns/icon_ypjz.png", "音频降噪"},
        {ui->frameBGM, ":/1.3/Res/1.3/bgm.gif", ":/1.3/Res/1.3/icon_tjbjyy.png", "添加背景音"},
    };
    for (const TabLook &look : looks) {
        look.tab->setGif(QString::fromUtf8(look.gif));
        look.tab->setPixmap(QString::fromUtf8(look.icon));
        look.tab->setText(QString::fromUtf8(look.title));
        connect(look.tab, &SwitchFrame::clicked, this, &MainWindow::SwitchClicked);
    }
    for (SwitchFrame *tab :
         {ui->frame_1, ui->frame_2, ui->frame_3, ui->frame_4, ui->frameAtempo, ui->frameRecord})
        tab->setAnimated(false);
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
    ui->nameLabel->hide();
    ui->headLabel->hide();

    setAcceptDrops(true);

    connect(this, &MainWindow::show_shadow, this, &MainWindow::show_shadow_impl);
    connect(this, &MainWindow::hide_shadow, this, &MainWindow::hide_shadow_impl);

    AccountBridge *bridge = AccountBridge::instance();
    bridge->init(this);
    connect(bridge, &AccountBridge::updateUserInfo, this, &MainWindow::onUpdateUserInfo);
    connect(bridge, &AccountBridge::showShadow, this, &MainWindow::show_shadow_impl);
    connect(bridge, &AccountBridge::closeShadow, this, &MainWindow::hide_shadow_impl);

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
    delete ui;
    // The pages' stopped children get one bounded wait.
    ChildProcess::reapAll(1000);
}

QList<SwitchFrame *> MainWindow::tabs() const
{
    return {ui->frame_4,     ui->frame_1,    ui->frame_2, ui->frame_3, ui->frameRecord,
            ui->frameAtempo, ui->frameVoice, ui->frameNS, ui->frameBGM};
}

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
    auto *tab = qobject_cast<SwitchFrame *>(sender());
    if (!tab)
        return;

    if (currentTab == ui->frame_4)
        pages.convert->setActive(false);
    else if (currentTab == ui->frame_1)
        pages.clip->setActive(false);
    else if (currentTab == ui->frame_3)
        pages.extract->setActive(false);

    const QList<SwitchFrame *> order = {ui->frame_1,     ui->frame_2,     ui->frame_3,
                                        ui->frame_4,     ui->frameAtempo, ui->frameVoice,
                                        ui->frameRecord, ui->frameNS,     ui->frameBGM};
    makePage(order.indexOf(tab));

    currentTab = tab;
    for (SwitchFrame *t : tabs())
        t->setSelected(false);
    tab->setSelected(true);

    if (clipUndo)
        clipUndo->hide();
    if (extractUndo)
        extractUndo->hide();
    ui->stackedWidget->hide();

    if (tab == ui->frame_1) {
        pages.clip->setActive(true);
        ui->stackedWidget->setCurrentWidget(ui->ringEntry);
        ui->stackedWidget->show();
        ui->middleStack->setCurrentWidget(pages.clip);
        if (pages.clip->hasPendingUndo() && clipUndo)
            clipUndo->show();
        if (!gUserInfo->clipTip)
            startClipGuide();
    } else if (tab == ui->frame_3) {
        pages.extract->setActive(true);
        ui->middleStack->setCurrentWidget(pages.extract);
        if (pages.extract->hasPendingUndo() && extractUndo)
            extractUndo->show();
        if (!gUserInfo->clipTip)
            startClipGuide();
    } else if (tab == ui->frame_4) {
        pages.convert->setActive(true);
        ui->middleStack->setCurrentWidget(pages.convert);
    } else if (tab == ui->frame_2) {
        ui->middleStack->setCurrentWidget(pages.merge);
    } else if (tab == ui->frameAtempo) {
        ui->middleStack->setCurrentWidget(pages.atempo);
    } else if (tab == ui->frameVoice) {
        ui->middleStack->setCurrentWidget(pages.voice);
    } else if (tab == ui->frameRecord) {
        ui->middleStack->setCurrentWidget(pages.record);
    } else if (tab == ui->frameNS) {
        ui->middleStack->setCurrentWidget(pages.ns);
    } else if (tab == ui->frameBGM) {
        ui->middleStack->setCurrentWidget(pages.bgm);
    }
}

// ---- header ----

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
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
            const QPoint offset = me->screenPos().toPoint() - pos();
            dragX = offset.x();
            dragY = offset.y();
            dragging = true;
            me->accept();
            return true;
        }
        case QEvent::MouseMove: {
            auto *me = static_cast<QMouseEvent *>(event);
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

void MainWindow::onUpdateUserInfo()
{
    if (gUserInfo->signedIn) {
        qDebug() << "update head......" << gUserInfo->nickName
                 << QFile::exists(gUserInfo->headImagePath);
        QPixmap picture(gUserInfo->headImagePath);
        if (picture.isNull())
            picture = QPixmap(QStringLiteral(":/Res/status/txmr.png"));
        updateHeadimgImpl(picture);

        QFont font(QStringLiteral("Microsoft YaHei UI"));
        font.setPixelSize(15);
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
    help->move(corner.x() - help->width() / 2 + 15, corner.y() + ui->helpButton->height() + 5);
    help->showNormal();
    help->setFocus(Qt::OtherFocusReason);
    help->activateWindow();
}

void MainWindow::about_us_impl()
{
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
    addfileBanner->move((width() - addfileBanner->width()) / 2, 327);
    addfileBanner->show();
    if (addfileTimer != -1)
        killTimer(addfileTimer);
    addfileTimer = startTimer(3000, Qt::CoarseTimer);
}

void MainWindow::timerEvent(QTimerEvent *event)
{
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
    makePage(ClipPage);
    makePage(ExtractPage);
    pages.clip->setGuideHighlight(true);
    pages.extract->setGuideHighlight(true);
    auto *guide = new ClipFirstFrame(this);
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
    gUserInfo->clipTip = true;
}

void MainWindow::merge_guide_show_impl()
{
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
    connect(dialog, &RingDialog::show_notexist, this, &MainWindow::show_notexist_impl);
    dialog->exec();
    delete dialog;
    emit hide_shadow();
    setAcceptDrops(true);
}

// ---- drops and closing ----

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    QWidget *page = ui->middleStack->currentWidget();
    if (page == pages.convert)
        pages.convert->addDrap(urls);
    else if (page == pages.clip)
        pages.clip->addDrap(urls);
    else if (page == pages.merge)
        pages.merge->addDrap(urls);
    else if (page == pages.extract)
        pages.extract->addDrap(urls);
    else if (page == pages.atempo)
        pages.atempo->addDrap(urls);
    else if (page == pages.voice)
        pages.voice->addDrap(urls);
    else if (page == pages.ns)
        pages.ns->addDrap(urls);
    else if (page == pages.bgm)
        pages.bgm->addDrap(urls);
}

void MainWindow::on_closeButton_clicked()
{
    emit show_shadow();

    enum Busy
    {
        None,
        Cut,
        Merge,
        Extract,
        Convert
    };
    Busy busy = None;
    // A page not made yet has never run anything.
    if (pages.clip && pages.clip->isWorking())
        busy = Cut;
    else if (pages.merge && pages.merge->isWorking())
        busy = Merge;
    else if (pages.extract && pages.extract->isWorking())
        busy = Extract;
    else if (pages.convert->isWorking())
        busy = Convert;

    if (busy == None) {
        close();
        return;
    }

    auto *dialog = new ConfirmDialog(this);
    switch (busy) {
    case Cut:
        dialog->setCancelCutText();
        break;
    case Merge:
        dialog->setCancelMergeText();
        break;
    case Extract:
        dialog->setCancelExtractText();
        break;
    default:
        dialog->setCancelConvertText();
        break;
    }
    const int result = dialog->exec();
    delete dialog;
    if (result == QDialog::Accepted) {
        if (busy == Merge)
            pages.merge->abortAll();
        close();
    } else {
        emit hide_shadow();
    }
}
