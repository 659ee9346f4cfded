// Screenshot gallery of the shared widgets: shows each widget in each look on a
// stand-in main window and writes PNGs into the folder given as the argument.

#include "AddfileFrame.h"
#include "ButtonAgent.h"
#include "ClipFirstFrame.h"
#include "ClipSecondFrame.h"
#include "ClipThirdFrame.h"
#include "ConfirmDialog.h"
#include "GifButton.h"
#include "MenuDialog.h"
#include "NotExistFrame.h"
#include "NotSupportDialog.h"
#include "ShadowFrame.h"
#include "SwitchFrame.h"
#include "UndoFrame.h"
#include "init_resources.h"
#ifdef TONARIA_GALLERY_MERGE
#include "CoverFrame.h"
#include "MergeEditDialog.h"
#include "MergeItem.h"
#include <QTabWidget>
#endif

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

QString outDir;

void save(const QPixmap &pix, const QString &name)
{
    pix.save(outDir + "/" + name + ".png");
}

void settle()
{
    // Showing a widget posts layout and paint events that can post more in turn, so several passes
    // are made.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The widget stays visible afterwards, so a caller that reuses its parent has to hide or close it.
QPixmap shot(QWidget *w)
{
    w->show();
    settle();
    return w->grab();
}

// Draws a frameless dialog centred over the window picture, as the user sees it.
QPixmap over(const QPixmap &window, QWidget *dialog)
{
    // The painter works on a copy, so the same window picture can be passed in again for the next
    // dialog.
    QPixmap out = window;
    const QPixmap d = shot(dialog);
    QPainter p(&out);
    // A dialog 400 wide on a window 1280 wide is drawn at x = 440.
    p.drawPixmap((out.width() - d.width()) / 2, (out.height() - d.height()) / 2, d);
    return out;
}

struct Tab
{
    const char *title, *icon;
};
// The order counts: main selects the first tab and puts the pointer on the third by their index.
const Tab kTabs[] = {
    {"音频转换", ":/Res/switch/btn_zhuanhuan_01.png"},
    {"音频剪切", ":/Res/switch/btn_caiqie_01.png"},
    {"音频合并", ":/Res/switch/btn_hebing_01.png"},
    {"音频提取", ":/Res/switch/btn_tiqu_01.png"},
    {"音频录制", ":/switch/Res/switch/btn_record.png"},
    {"音频变速", ":/switch/Res/switch/btn_atempo.png"},
    {"音量调整", ":/Res/switch/btn_voice.png"},
    {"音频降噪", ":/ns/Res/ns/icon_ypjz.png"},
    {"添加背景音", ":/1.3/Res/1.3/icon_tjbjyy.png"},
};

QLabel *picture(const QString &path, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(QPixmap(path));
    return l;
}

// The base has to end just before the number: ":/Res/header/btn_caidan_" leads to the 01, 02 and
// 03 pictures for rest, hover and pressed.
QPushButton *imageButton(const QString &base, QSize size, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setFixedSize(size);
    b->setStyleSheet("QPushButton{border-image:url(" + base +
                     "01.png);}"
                     "QPushButton:hover{border-image:url(" +
                     base +
                     "02.png);}"
                     "QPushButton:pressed{border-image:url(" +
                     base + "03.png);}");
    return b;
}

// A stand-in for the main window: header, switch bar and a cut-page-like body, so the
// overlays can be seen where they will stand.
QWidget *standInWindow(QList<SwitchFrame *> *tabs)
{
    // Has no parent, so the caller owns it and must delete it. The widgets made below are its
    // descendants and go with it.
    auto *win = new QWidget;
    win->setFixedSize(1280, 720);
    // These rules select by object name, so they take effect only through the setObjectName calls
    // further down.
    win->setStyleSheet("#header{background:#FF24283B;} #switch{background:#2C344A;}"
                       "#middle{background:#53576A;} #header QLabel{color:#FFFFFF;"
                       "font:15px \"Microsoft YaHei UI\";}");
    auto *v = new QVBoxLayout(win);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *header = new QWidget(win);
    header->setObjectName("header");
    header->setFixedHeight(50);
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(12, 0, 12, 0);
    h->setSpacing(8);
    h->addWidget(picture(":/Res/logo/32.png", header));
    h->addWidget(new QLabel("朔铃音频转换器", header));
    h->addStretch();
    h->addWidget(imageButton(":/Res/header/btn_denglu_", {96, 26}, header));
    h->addSpacing(30);
    // Written out here because its pictures end in _1 and _2 and there is none for pressed, which
    // does not fit the naming in imageButton.
    auto *help = new QPushButton(header);
    help->setFixedSize(82, 26);
    help->setStyleSheet("QPushButton{border-image:url(:/1.3/Res/1.3/icon_bzzx_1.png);}"
                        "QPushButton:hover{border-image:url(:/1.3/Res/1.3/icon_bzzx_2.png);}");
    h->addWidget(help);
    h->addSpacing(10);
    h->addWidget(imageButton(":/Res/header/btn_caidan_", {55, 26}, header));
    h->addSpacing(10);
    for (const char *gif : {":/Res/header/min.gif", ":/Res/header/close.gif"}) {
        auto *b = new GifButton(header);
        b->setFixedSize(28, 26);
        b->setGif(gif);
        h->addWidget(b);
    }
    v->addWidget(header);
    auto *bar = new QWidget(win);
    bar->setObjectName("switch");
    bar->setFixedHeight(61);
    auto *bh = new QHBoxLayout(bar);
    bh->setContentsMargins(0, 0, 0, 0);
    bh->setSpacing(0);
    for (const Tab &t : kTabs) {
        // The bar owns the tabs. The list handed back only points at them and must not be used
        // once the window is deleted.
        auto *tab = new SwitchFrame(bar);
        tab->setMinimumWidth(110);
        tab->setPixmap(t.icon);
        tab->setText(t.title);
        bh->addWidget(tab);
        *tabs << tab;
    }
    bh->addStretch();
    auto *ring = new QPushButton("手机铃声制作小工具", bar);
    ring->setIcon(QIcon(":/ns/Res/ns/icon_lszz.png"));
    ring->setStyleSheet("border:none; color:#66DEFC; padding-left:8px;");
    bh->addWidget(ring);
    bh->addSpacing(10);
    v->addWidget(bar);
    // Body: input list and preview on top, output list below, as on the cut page.
    auto *middle = new QWidget(win);
    middle->setObjectName("middle");
    middle->setStyleSheet("QLabel{background:#2B3245; color:#8188A1;"
                          "font:14px \"Microsoft YaHei UI\";}");
    auto *g = new QVBoxLayout(middle);
    g->setContentsMargins(9, 6, 8, 6);
    g->setSpacing(6);
    auto *top = new QHBoxLayout;
    auto *addArea = new QLabel("文件列表", middle);
    addArea->setAlignment(Qt::AlignCenter);
    addArea->setFixedWidth(528);
    auto *preview = new QLabel(middle);
    preview->setPixmap(QPixmap(":/Res/convert/pic_mo.png"));
    preview->setAlignment(Qt::AlignCenter);
    top->addWidget(addArea);
    top->addWidget(preview);
    // The stretch gives this part what the rest leaves over: 720 less 50 and 61 is 609 for the
    // body, and less margins of 12, spacing of 6 and the output list of 300 that is 291.
    g->addLayout(top, 1);
    auto *out = new QLabel("输出列表", middle);
    out->setAlignment(Qt::AlignCenter);
    out->setFixedHeight(300);
    g->addWidget(out);
    v->addWidget(middle);
    return win;
}

#ifdef TONARIA_GALLERY_MERGE
// Merge rows in their looks and link marks, the cover in both looks over a page,
// and the edit dialog on each tab.
void mergeShots(const QPixmap &dimmed)
{
    // Declared before its rows and their parent, so the rows are deleted when the function ends.
    QWidget list;
    list.setStyleSheet("background:#2B3245;");
    auto *layout = new QVBoxLayout(&list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const char *names[] = {
        "第一首.mp3",
        "一首名字很长很长很长很长很长很长很长很长很长很长很长很长的歌曲（现场版）.flac",
        "悬停的一行.wav", "最后一首_2.mp3"};
    QList<MergeItem *> rows;
    for (int i = 0; i < 4; ++i) {
        auto *row = new MergeItem(&list);
        row->setFixedSize(1114, 49);
        MediaProfile p;
        p.fileName = names[i];
        row->setProfile(p);
        // The ends run from 61234 to 244936, so each row has a different length to show.
        row->setRange(0, 61234 * (i + 1));
        // Each row starts with both link marks; the first then loses its top ones and the last its
        // bottom ones, which leaves a chain that is closed at both ends.
        row->showLinks();
        layout->addWidget(row);
        rows << row;
    }
    rows.first()->hideTopLinks();
    rows.last()->hideBottomLinks();
    rows[1]->setSelected(true);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(rows[2], &enter);
    // Exactly the height of four rows, so the layout has no space left to spread between them.
    list.resize(1114, 4 * 49);
    save(shot(&list), "merge_rows");

    QWidget single;
    single.setStyleSheet("background:#2B3245;");
    auto *one = new MergeItem(&single);
    one->setFixedSize(1114, 49);
    one->setRange(0, 1000);
    one->showLinks();
    // A row on its own has no neighbour on either side, so both link marks are taken away.
    one->hideTopLinks();
    one->hideBottomLinks();
    single.resize(1114, 49);
    save(shot(&single), "merge_row_single");

    QLabel page;
    // The cut starts at 111, the header's 50 plus the bar's 61, and so leaves out both.
    page.setPixmap(dimmed.copy(0, 111, 1261, 637));
    page.resize(1261, 637);
    CoverFrame cover(&page);
    cover.setFixedSize(page.size());
    cover.setProgress(31);
    // qWait keeps events running, unlike a plain sleep, so timers can fire before the shot.
    QTest::qWait(600);
    save(shot(&page), "merge_cover_running");
    cover.showDone("/home/user/Desktop/合并文件-10_21_07_042.mp3");
    save(shot(&page), "merge_cover_done");

    for (int tab = 0; tab < 3; ++tab) {
        // A new dialog for each tab, so nothing set for one shot carries over into the next.
        MergeEditDialog d;
        MediaProfile p;
        p.fileName = "一首歌.mp3";
        p.filePath = "/nonexistent/一首歌.mp3";
        p.durationMs = 200000;
        d.setMedia(p, 30000, 150000);
        // The tab widget is looked up by object name; renaming it in the dialog would make this a
        // call on a null pointer.
        d.findChild<QTabWidget *>("tabWidget")->setCurrentIndex(tab);
        save(over(dimmed, &d), QString("merge_edit_tab%1").arg(tab + 1));
    }
}
#endif

} // namespace

// Declared by hand instead of through a header, so the signature must be kept in step with the
// definition or linking fails.
void galleryClipRows(const QString &outDir);
#ifdef TONARIA_GALLERY_CONVERT
// Only declared and called under the same macro, so a build without it does not need the function
// at link time.
void galleryConvertRows(const QString &outDir);
#endif

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Has to come before the window is built, as its pictures and style sheets read resource
    // paths.
    initTonariaResources();
    // Without an argument the pictures go to "gallery" under the working folder.
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    QDir().mkpath(outDir);

    QList<SwitchFrame *> tabs;
    QWidget *win = standInWindow(&tabs);
    tabs[0]->setSelected(true);
    // One event object serves the other hover shots in main too.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(tabs[2], &enter); // the merge tab under the pointer
    const QPixmap window = shot(win);
    save(window, "window");
    // The strip starts below the header of 50 and is as high as the switch bar.
    save(window.copy(0, 50, 1280, 61), "tabs");

    // Header close button: at rest and at the end of its hover animation.
    {
        GifButton b;
        b.setFixedSize(28, 26);
        b.setStyleSheet("background:#24283B;");
        b.setGif(":/Res/header/close.gif");
        QPixmap rest = shot(&b);
        QApplication::sendEvent(&b, &enter);
        // Gives the hover animation time to run before the second picture is taken.
        QTest::qWait(400);
        QPixmap hover = b.grab();
        // Two buttons of 28 with a gap of 8 make 64, so the second one starts at 36.
        QPixmap both(64, 26);
        both.fill(QColor("#24283B"));
        QPainter p(&both);
        p.drawPixmap(0, 0, rest);
        p.drawPixmap(36, 0, hover);
        p.end();
        save(both.scaled(both.size() * 3), "close_button");
    }

    // A child of the window, which deletes it later.
    auto *shadow = new ShadowFrame(win);
    shadow->setFixedSize(win->size());
    shadow->show();
    settle();
    // Grabbing the window also draws its visible children, so the shadow ends up in the picture.
    const QPixmap dimmed = win->grab();
    save(dimmed, "shadow");
    // Hidden again so that the notices and guides below appear over the undimmed window.
    shadow->hide();

    {
        ConfirmDialog d;
        save(over(dimmed, &d), "confirm_default");
    }
    for (int v = 0; v < 4; ++v) {
        ConfirmDialog d;
        // The names follow the order of the switch below; changing one without the other would
        // save a picture under the wrong name.
        const char *names[] = {"cut", "merge", "extract", "convert"};
        switch (v) {
        case 0:
            d.setCancelCutText();
            break;
        case 1:
            d.setCancelMergeText();
            break;
        case 2:
            d.setCancelExtractText();
            break;
        default:
            d.setCancelConvertText();
            break;
        }
        save(shot(&d), QString("confirm_%1").arg(names[v]));
    }
    {
        NotSupportDialog d;
        save(over(dimmed, &d), "notsupport");
    }
    {
        MenuDialog d;
        // Four pictures of 130 and three gaps of 10 make 550, which is why the drawing steps by
        // 140.
        QPixmap sheet(130 * 4 + 30, 110);
        sheet.fill(QColor("#53576A"));
        QPainter p(&sheet);
        for (int i = 0; i < 4; ++i) {
            p.drawPixmap(i * 140, 0, shot(&d));
            // Lets 320 ms pass between two shots, so the four pictures show different moments.
            QTest::qWait(40 * 8);
        }
        p.end();
        save(sheet, "loading");
        save(over(dimmed, &d), "loading_over_window");
    }

    // Notices and the undo bar where the main window puts them.
    {
        // The notices live on the stack although they have a parent. They are destroyed at the end
        // of the block and leave the window's list of children then, so the window does not delete
        // them a second time.
        UndoFrame undo(win);
        undo.setCount(3);
        undo.setGeometry((1280 - undo.width()) / 2, 58, 188, 35);
        NotExistFrame missing("/home/user/音乐/一首名字很长很长的歌曲（现场版）.mp3", win);
        missing.move((1280 - missing.width()) / 2, 110);
        NotExistFrame unsupported("当前格式不支持", win);
        unsupported.move((1280 - unsupported.width()) / 2, 160);
        // Eight repeats make the name far too long for the notice, so that it has to be shortened.
        NotExistFrame elided(QString("/tmp/") + QString("很长的文件名").repeated(8) + ".wav", win);
        elided.move((1280 - elided.width()) / 2, 210);
        AddfileFrame addfile("请至少选择一个文件", win);
        addfile.move((1280 - addfile.width()) / 2, 327);
        AddfileFrame addlong(QString("一个很长的提示").repeated(6), win);
        addlong.move((1280 - addlong.width()) / 2, 390);
        // Children added to a window that is already visible stay hidden until they are shown
        // themselves.
        for (QWidget *w :
             QList<QWidget *>{&undo, &missing, &unsupported, &elided, &addfile, &addlong})
            w->show();
        settle();
        save(win->grab(), "notices");
    }

    // The three guides over the window.
    {
        ClipFirstFrame g1(win);
        g1.setFixedSize(win->size());
        // shot() is called here to show the guide and settle; what is saved is the whole window
        // with the guide on it.
        save(shot(&g1).isNull() ? QPixmap() : win->grab(), "guide_1");
        // Each guide is closed before the next one opens, or they would be stacked in the later
        // pictures.
        g1.close();
        ClipSecondFrame g2(win);
        g2.setFixedSize(win->size());
        g2.show();
        settle();
        save(win->grab(), "guide_2");
        g2.close();
        ClipThirdFrame g3(win);
        g3.setFixedSize(win->size());
        g3.show();
        settle();
        save(win->grab(), "guide_3");
        g3.close();
    }

    // A label turned into a button: its style follows "mousestate".
    {
        QWidget host;
        host.setStyleSheet("background:#2B3245;");
        auto *l = new QLabel("ButtonAgent", &host);
        l->setFixedSize(140, 40);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet("QLabel{color:#CFD0E5; border:1px solid #4A5168; border-radius:4px;}"
                         "QLabel[mousestate=\"hover\"]{background:#42495D; color:#FFFFFF;}"
                         "QLabel[mousestate=\"pressed\"]{background:#396FFE; color:#FFFFFF;}");
        new ButtonAgent(l);
        host.resize(140 * 3 + 20, 40);
        // Three pictures of 140 and two gaps of 10 make 440, so they start at 0, 150 and 300.
        QPixmap strip(440, 40);
        strip.fill(QColor("#2B3245"));
        QPainter p(&strip);
        // The three shots build on each other: rest has to be taken before Enter is sent, and the
        // press follows while the label still counts as hovered.
        p.drawPixmap(0, 0, shot(&host).copy(0, 0, 140, 40));
        QApplication::sendEvent(l, &enter);
        p.drawPixmap(150, 0, host.grab().copy(0, 0, 140, 40));
        // The position lies inside the label. The button is given twice, as the one that caused
        // the event and as the set held down.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(l, &press);
        p.drawPixmap(300, 0, host.grab().copy(0, 0, 140, 40));
        p.end();
        save(strip, "buttonagent");
    }
#ifdef TONARIA_GALLERY_MERGE
    // Needs only the dimmed picture, not the window itself.
    mergeShots(dimmed);
#endif
    // Takes the tabs and the shadow with it, so neither may be used after this.
    delete win;
    galleryClipRows(outDir);
#ifdef TONARIA_GALLERY_CONVERT
    galleryConvertRows(outDir);
#endif
    return 0;
}
