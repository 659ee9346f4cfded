// Local tool: pictures of every page's rows in their looks and states, to compare two builds.
//   rowshots <outdir>          writes PNGs
//   rowshots --compare A B     compares the PNGs of two folders
#include "BenchKit.h"
#include "MainWindow.h"
#include "MediaProbe.h"
#include "MediaProfile.h"
#include "PageTestKit.h"
#include "Paths.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"
#include "ConvertItem.h"
#include "InputItem.h"
#include "MergeItem.h"
#include "AtempoItem.h"
#include "NSItem.h"
#include "BGMItem.h"
#include "RecordItem.h"
#include "OutputItem.h"
#include "OutputSide.h"
#include "OutputPlan.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProgressBar>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QComboBox>
#include <QAbstractItemView>
#include <QCursor>
#include <QScreen>
#include <cstdio>
#include <QFont>

// Opens the main window on generated media and walks through its pages, one block per page: it
// lists rows, puts them into hovered, selected and job states, and saves a picture after each
// change. `out` is the folder that every shot writes to, so it is set before the first one. The
// states are mostly set on the rows directly, without a job; only the atempo and voice pages run
// one. Picture names must stay the same between builds, because the comparison pairs the files of
// two folders by name.
static QString out;
// Keeps the event loop going for a little over 150 ms, so that pending layout and paint work is
// done before a grab; 1000 is only the upper limit.
static void settle() { QElapsedTimer t; t.start(); testsupport::waitFor([&]{ return t.elapsed() > 150; }, 1000); }
// grab() renders the widget and its children into a pixmap instead of copying the screen, so
// windows on top do not show.
static void shot(QWidget *w, const QString &name) { settle(); w->grab().save(out + "/" + name + ".png"); }
// The event goes straight to the widget, so no real pointer is needed. sendEvent() delivers before
// it returns, which is why the event can live on the stack.
static void enter(QWidget *w) { QEvent e(QEvent::Enter); QApplication::sendEvent(w, &e); }
// Each enter() needs its leave(), or the row keeps its hovered look in the pictures that follow.
static void leave(QWidget *w) { QEvent e(QEvent::Leave); QApplication::sendEvent(w, &e); }
// Gives null when the row's widget is not a T. The callers use the result unchecked, so the row
// must exist and T must be the page's row class.
template <class T> static T *rowAt(QListWidget *l, int i) { return qobject_cast<T *>(l->itemWidget(l->item(i))); }

static int compare(const QString &a, const QString &b)
{
    int bad = 0, n = 0;
    // Folder A sets the list of names; a picture that exists only in B is not looked at.
    for (const QString &f : QDir(a).entryList({"*.png"})) {
        ++n;
        QImage x(a + "/" + f), y(b + "/" + f);
        if (y.isNull()) { std::printf("missing %s\n", qPrintable(f)); ++bad; continue; }
        // One common format, so that the pixel values of both sides can be compared directly.
        x = x.convertToFormat(QImage::Format_ARGB32); y = y.convertToFormat(QImage::Format_ARGB32);
        // Pictures of different sizes are reported and skipped, as the loop below uses x's bounds
        // for both images.
        if (x.size() != y.size()) { std::printf("size %s\n", qPrintable(f)); ++bad; continue; }
        int diff = 0; QRect box;
        for (int j = 0; j < x.height(); ++j) for (int i = 0; i < x.width(); ++i)
            if (x.pixel(i, j) != y.pixel(i, j)) { ++diff; box |= QRect(i, j, 1, 1); }
        // The box encloses all changed pixels: changes at 3,4 and 10,6 alone print as 2 px in 3,4
        // 8x3.
        if (diff) { std::printf("DIFF %s: %d px in %d,%d %dx%d\n", qPrintable(f), diff, box.x(), box.y(), box.width(), box.height()); ++bad; }
    }
    std::printf("%d of %d differ\n", bad, n);
    return bad ? 1 : 0;
}

int main(int argc, char *argv[])
{
    // Comparing needs no window, media or settings, so it returns before any of these are set up.
    if (argc > 3 && QString(argv[1]) == "--compare") { QGuiApplication app(argc, argv); return compare(argv[2], argv[3]); }
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    out = argv[1];
    QDir().mkpath(out);
    initTonariaResources();
    makePrivateFolder(appDataFolder());
    testmedia::useSystemTools();
    QTemporaryDir dir;
    pagekit::OwnSoundServer sound;
    sound.start(dir.filePath("sound"));
    const QString song = dir.filePath("晨光序曲 long name for the row to elide in the middle of it.mp3");
    const QString clip = dir.filePath("clip.mp4");
    testmedia::tone(song, 3.0);
    testmedia::generate(clip, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=3", "-f", "lavfi", "-i", "sine=duration=3", "-c:v", "mpeg4", "-c:a", "aac", "-shortest"});
    MediaProfile audio, video;
    // Each file is probed once and its profile serves all rows made from it, so rows of one page
    // differ by position and state, not by content.
    probeAudioFile(song, audio);
    probeVideoFile(clip, video);
    // Parks the real pointer in the corner of the screen, away from the rows, where it could add a
    // hover of its own.
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());

    MainWindow window;
    window.show();
    gUserInfo->clipTip = true;
    gUserInfo->mergeTip = true;
    // Pages are looked up by object name, and all nine have to exist before the first tab is
    // opened.
    testsupport::waitFor([&] {
        for (const char *name : {"clip", "merge", "extract", "convert", "atempo", "voice", "record", "ns", "bgm"})
            if (!window.findChild<QWidget *>(QLatin1String(name))) return false;
        return true; }, 30000);
    // Invokes the tab's `clicked` by name, so whatever is connected to it runs without a mouse
    // event, then returns the page once it has settled.
    auto page = [&](const char *tab, const char *name) {
        QMetaObject::invokeMethod(window.findChild<QWidget *>(tab), "clicked", Q_ARG(bool, false));
        settle();
        return window.findChild<QWidget *>(name);
    };
    // The calls are queued, so the rows appear only when the event loop runs. `n` is compared with
    // the list's whole count, which works because each list is filled once, from empty.
    auto add = [&](QWidget *p, QListWidget *l, const MediaProfile &m, int n) {
        for (int i = 0; i < n; ++i)
            QMetaObject::invokeMethod(p, "asyn_add_item_impl", Qt::QueuedConnection, Q_ARG(MediaProfile, m));
        testsupport::waitFor([&] { return l->count() >= n; }, 10000);
        settle();
    };

    { // convert
        QWidget *p = page("frame_4", "convert");
        auto *l = p->findChild<QListWidget *>("convertList");
        add(p, l, audio, 4);
        shot(l, "convert-0");
        if (qEnvironmentVariableIsSet("DUMPGEOM"))
            for (QWidget *w : rowAt<ConvertItem>(l, 0)->findChildren<QWidget *>())
                std::printf("G %s %d %d %d %d\n", qPrintable(w->objectName()), w->mapTo(rowAt<ConvertItem>(l, 0), QPoint()).x(), w->mapTo(rowAt<ConvertItem>(l, 0), QPoint()).y(), w->width(), w->height());
        auto *r1 = rowAt<ConvertItem>(l, 1), *r2 = rowAt<ConvertItem>(l, 2), *r3 = rowAt<ConvertItem>(l, 3);
        // The second picture shows the row after the pointer has gone, to be held against the
        // untouched one in convert-0.
        enter(r1); shot(l, "convert-hover");
        leave(r1); shot(l, "convert-left");
        // No job runs here, so the bar and its label are both set by hand. In the names of the
        // pictures below, state 1 is running, 2 is done and 3 is failed.
        r2->setState(1); r2->findChild<QProgressBar *>("progressBar")->setValue(42); r2->findChild<QLabel *>("labelProgress")->setText("42%");
        // Passes through the running state first, so the row comes to its end state from there and
        // not from 0.
        r3->setState(1); r3->setState(3);
        r1->setState(1); r1->setState(2);
        shot(l, "convert-states");
        // Prints each child's place relative to its row; children that the current state hides are
        // left out.
        if (qEnvironmentVariableIsSet("DUMPGEOM"))
            for (int r = 1; r < 4; ++r)
                for (QWidget *w : rowAt<ConvertItem>(l, r)->findChildren<QWidget *>())
                    if (w->isVisible())
                        std::printf("S%d %s %d %d %d %d\n", r, qPrintable(w->objectName()), w->mapTo(rowAt<ConvertItem>(l, r), QPoint()).x(), w->mapTo(rowAt<ConvertItem>(l, r), QPoint()).y(), w->width(), w->height());
        enter(r2); shot(l, "convert-running-hover"); leave(r2);
        enter(r3); shot(l, "convert-failed-hover"); leave(r3);
        l->setCurrentRow(2); shot(l, "convert-running-selected");
        l->setCurrentRow(3); shot(l, "convert-failed-selected");
        enter(r3); shot(l, "convert-failed-selected-hover"); leave(r3);
        l->setCurrentRow(1); shot(l, "convert-done-selected");
        // Row 1 is still selected here, so this shows state 0 after a finished one together with
        // the selection.
        r1->setState(0); shot(l, "convert-back");
        QMetaObject::invokeMethod(r1, "on_editButton_clicked");
        shot(l, "convert-rename");
        // Leaves no row in a running or finished state when the next tab is opened.
        r2->setState(0); r3->setState(0);
    }
    { // cut inputs and outputs
        QWidget *p = page("frame_1", "clip");
        auto *l = p->findChild<QListWidget *>("inputList");
        add(p, l, audio, 3);
        shot(l, "cut-0");
        enter(rowAt<InputItem>(l, 1)); shot(l, "cut-hover"); leave(rowAt<InputItem>(l, 1)); shot(l, "cut-left");
        l->setCurrentRow(2); shot(l, "cut-selected");
        // Without an output side on the page, the cutout pictures are left out and the run goes
        // on.
        if (auto *side = p->findChild<OutputSide *>()) {
            // Four ranges within the 3 s tone; the last one spans all of it. Row 0 stays in its
            // first state below, next to one row each in states 1, 2 and 3.
            side->addRows(audio, {{"a", 0, 1000}, {"b", 1000, 2000}, {"c", 2000, 3000}, {"d", 0, 3000}});
            auto *ol = p->findChild<QListWidget *>("outputList");
            shot(ol, "cutout-0");
            rowAt<OutputItem>(ol, 1)->setState(1); rowAt<OutputItem>(ol, 2)->setState(2); rowAt<OutputItem>(ol, 3)->setState(3);
            shot(ol, "cutout-states");
            rowAt<OutputItem>(ol, 1)->setState(0); rowAt<OutputItem>(ol, 2)->setState(0); rowAt<OutputItem>(ol, 3)->setState(0);
        }
    }
    { // extract
        QWidget *p = page("frame_3", "extract");
        auto *l = p->findChild<QListWidget *>("inputList");
        add(p, l, video, 3);
        // add() calls the page's row slot alone, so the end of the add is announced by hand, after
        // the rows have arrived.
        QMetaObject::invokeMethod(p, "asyn_add_finished_impl", Q_ARG(bool, true));
        settle();
        shot(l, "extract-0");
        enter(rowAt<InputItem>(l, 1)); shot(l, "extract-hover"); leave(rowAt<InputItem>(l, 1));
        l->setCurrentRow(2); shot(l, "extract-selected");
    }
    { // merge
        QWidget *p = page("frame_2", "merge");
        auto *l = p->findChild<QListWidget *>("mergeList");
        add(p, l, audio, 3);
        QMetaObject::invokeMethod(p, "asyn_add_finished_impl", Q_ARG(bool, true));
        settle();
        shot(l, "merge-0");
        enter(rowAt<MergeItem>(l, 1)); shot(l, "merge-hover"); leave(rowAt<MergeItem>(l, 1)); shot(l, "merge-left");
        l->setCurrentRow(2); shot(l, "merge-selected");
    }
    // Both pages use the same list name and row class, so the page's name in front keeps their
    // pictures apart.
    for (auto [tab, name] : {std::pair{"frameAtempo", "atempo"}, std::pair{"frameVoice", "voice"}}) {
        QWidget *p = page(tab, name);
        auto *l = p->findChild<QListWidget *>("atempoList");
        add(p, l, audio, 3);
        shot(l, QString(name) + "-0");
        enter(rowAt<AtempoItem>(l, 1)); shot(l, QString(name) + "-hover"); leave(rowAt<AtempoItem>(l, 1));
        l->setCurrentRow(2); shot(l, QString(name) + "-selected");
        // A real job on row 1, started through the slot of its button; state 2 marks its end.
        QMetaObject::invokeMethod(rowAt<AtempoItem>(l, 1), "on_btnAtempo_clicked");
        testsupport::waitFor([&] { return rowAt<AtempoItem>(l, 1)->state() == 2; }, 30000);
        shot(l, QString(name) + "-done");
    }
    { // noise
        QWidget *p = page("frameNS", "ns");
        auto *l = p->findChild<QListWidget *>("atempoList");
        add(p, l, audio, 4);
        shot(l, "ns-0");
        enter(rowAt<NSItem>(l, 1)); shot(l, "ns-hover"); leave(rowAt<NSItem>(l, 1));
        rowAt<NSItem>(l, 1)->setState(1); rowAt<NSItem>(l, 2)->setState(2); rowAt<NSItem>(l, 3)->setState(3);
        shot(l, "ns-states");
        // The combo box popup taken next is a window of its own, which a grab of the list would
        // miss, so it is reached through the box's view.
        l->setCurrentRow(3); shot(l, "ns-selected");
        { auto *c = rowAt<NSItem>(l, 0)->findChild<QComboBox *>("comboFormat"); c->showPopup(); settle(); shot(c->view()->window(), "ns-popup"); if (qEnvironmentVariableIsSet("FONTDBG")) std::printf("F combo %s | view %s | win %s | vp %s\n", qPrintable(c->font().toString()), qPrintable(c->view()->font().toString()), qPrintable(c->view()->window()->font().toString()), qPrintable(c->view()->viewport()->font().toString())); c->hidePopup(); }
        for (int i = 1; i < 4; ++i) rowAt<NSItem>(l, i)->setState(0);
    }
    { // music
        QWidget *p = page("frameBGM", "bgm");
        auto *l = p->findChild<QListWidget *>("atempoList");
        add(p, l, audio, 4);
        shot(l, "bgm-0");
        enter(rowAt<BGMItem>(l, 1)); shot(l, "bgm-hover"); leave(rowAt<BGMItem>(l, 1));
        // Only row 1 gets a music file, so the states picture has rows with and without one.
        rowAt<BGMItem>(l, 1)->setBgmProfile(audio);
        rowAt<BGMItem>(l, 1)->setState(1); rowAt<BGMItem>(l, 2)->setState(2); rowAt<BGMItem>(l, 3)->setState(3);
        shot(l, "bgm-states");
        l->setCurrentRow(3); shot(l, "bgm-selected");
        { auto *c = rowAt<BGMItem>(l, 0)->findChild<QComboBox *>("comboFormat"); c->showPopup(); settle(); shot(c->view()->window(), "bgm-popup"); c->hidePopup(); }
        for (int i = 1; i < 4; ++i) rowAt<BGMItem>(l, i)->setState(0);
    }
    { // record rows, listed as the page lists them
        QWidget *p = page("frameRecord", "record");
        auto *l = p->findChild<QListWidget *>("outputList");
        for (int i = 0; i < 4; ++i) {
            // These rows are built here, not by the page. The row gets the item's exact size, so
            // that the widget fills its place in the list.
            auto *item = new QListWidgetItem;
            item->setSizeHint(QSize(l->width(), 33));
            auto *row = new RecordItem;
            row->setFixedSize(item->sizeHint());
            row->setInfo(QString("录音%1.mp3").arg(i), dir.filePath("x.mp3"));
            l->addItem(item);
            // The item has to be in the list before a widget can be set on it; from then on the
            // list owns the widget.
            l->setItemWidget(item, row);
            // The index doubles as the state, so the four rows show states 0 to 3 in a single
            // picture.
            row->setState(i);
        }
        shot(l, "record-states");
    }
    std::printf("done\n");
    return 0;
}
