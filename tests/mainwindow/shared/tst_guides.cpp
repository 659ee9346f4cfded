// First-use guides over a 1280 x 720 window: the framed rectangle and dark bands
// stand where the cut page's parts are, presses never reach the page beneath, and the
// button closes the guide before it reports.

#include "ClipFirstFrame.h"
#include "ClipSecondFrame.h"
#include "ClipThirdFrame.h"
#include "init_resources.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The page beneath: white, counting the presses it gets.
class Page : public QWidget
{
public:
    using QWidget::QWidget;
    // Counts presses that got through to the page, so a test can tell that a guide let none pass.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// A fixed 1280 x 720 window whose white page fills it. The page and the guides are children of
// `top`, which sits inside this struct, so they are destroyed along with it and need no delete.
struct Window
{
    QWidget top;
    // Members are built in declaration order, so `top` already exists when the page takes it as
    // parent.
    Page *page = new Page(&top);
    Window()
    {
        top.setFixedSize(1280, 720);
        page->setGeometry(0, 0, 1280, 720);
        page->setStyleSheet("background: #FFFFFF;");
        // Asks the widget to paint its style sheet background, which Qt does not promise for a
        // QWidget subclass. The pixel checks need real white beneath the bands.
        page->setAttribute(Qt::WA_StyledBackground);
        top.show();
    }
    // The guide is made after the page under the same parent, so it stacks above it. A child added
    // to a visible window stays hidden until show(), and events are run so that its layout has
    // settled before a test reads positions.
    template <class G> G *cover()
    {
        auto *g = new G(&top);
        g->setFixedSize(top.size());
        g->show();
        QCoreApplication::processEvents();
        return g;
    }
    // Maps the widget's corner into window coordinates, so a nested frame compares directly with
    // window positions. An unknown name gives a null rectangle, which fails the comparison instead
    // of crashing.
    QRect rectOf(QWidget *guide, const char *name)
    {
        QWidget *w = guide->findChild<QWidget *>(name);
        return w ? QRect(w->mapTo(&top, QPoint(0, 0)), w->size()) : QRect();
    }
};

} // namespace

class TestGuides : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTonariaResources(); }

    void framedRectangles()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));
        auto *g1 = w.cover<ClipFirstFrame>();
        // A QRect built from two points includes both corners: (9, 102) to (544, 375) is 536 wide
        // and 274 high.
        QCOMPARE(w.rectOf(g1, "frame_5"), QRect(QPoint(9, 102), QPoint(544, 375)));
        QCOMPARE(w.rectOf(g1, "frame_7").size(), QSize(348, 194));
        g1->close();

        auto *g2 = w.cover<ClipSecondFrame>();
        QCOMPARE(w.rectOf(g2, "frame_6"), QRect(QPoint(543, 100), QPoint(1271, 377)));
        QCOMPARE(w.rectOf(g2, "frame_8").topLeft(), QPoint(358, 378));
        QCOMPARE(w.rectOf(g2, "frame_9").topLeft(), QPoint(822, 378));
        g2->close();

        auto *g3 = w.cover<ClipThirdFrame>();
        QCOMPARE(w.rectOf(g3, "frame").height(), 178);
        // 372 + 348 is 720, so this frame reaches the window's lower edge.
        QCOMPARE(w.rectOf(g3, "frame_3"), QRect(0, 372, 1280, 348));
        QCOMPARE(w.rectOf(g3, "frame_9").topLeft(), QPoint(812, 372 - 194));
    }

    // What the user sees: dark bands, a white outline, the page clear inside it.
    void bandsAreDrawn_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QPoint>("dark");
        QTest::addColumn<QPoint>("clear");
        QTest::addColumn<QPoint>("outline");
        // Steps 1 and 2 sample the left edge of the framed rectangle (x = 9 and x = 543), step 3
        // the top edge of its lower area (y = 372).
        QTest::newRow("1") << 1 << QPoint(700, 50) << QPoint(300, 240) << QPoint(9, 240);
        QTest::newRow("2") << 2 << QPoint(100, 600) << QPoint(900, 240) << QPoint(543, 240);
        QTest::newRow("3") << 3 << QPoint(100, 100) << QPoint(640, 600) << QPoint(640, 372);
    }
    void bandsAreDrawn()
    {
        QFETCH(int, step);
        QFETCH(QPoint, dark);
        QFETCH(QPoint, clear);
        QFETCH(QPoint, outline);
        Window w;
        // The cover<> calls return unrelated pointer types, and the conditional operator needs a
        // common one; the casts give it QWidget.
        QWidget *g = step == 1   ? static_cast<QWidget *>(w.cover<ClipFirstFrame>())
                     : step == 2 ? static_cast<QWidget *>(w.cover<ClipSecondFrame>())
                                 : w.cover<ClipThirdFrame>();
        Q_UNUSED(g);
        // grab() renders the widgets into a pixmap, so this test need not wait for the window to
        // be exposed.
        const QImage img = w.top.grab().toImage();
        // White under black at alpha 180 of 255 leaves 75.
        QVERIFY2(qAbs(qRed(img.pixel(dark)) - 75) <= 3,
                 qPrintable(QString::number(qRed(img.pixel(dark)))));
        QCOMPARE(QColor(img.pixel(clear)), QColor(Qt::white));
        QCOMPARE(QColor(img.pixel(outline)), QColor(Qt::white));
        // One pixel outside the outline must be dark already: (8, 240) for step 1, but (640, 371)
        // for step 3, whose sampled edge is horizontal.
        QVERIFY(qRed(img.pixel(outline - QPoint(step == 3 ? 0 : 1, step == 3 ? 1 : 0))) < 100);
    }

    void pressesStayOnTheGuide()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));
        // Clicking on the window rather than on a widget leaves the choice of receiver to Qt's own
        // hit testing, which is what is being tested.
        QTest::mouseClick(w.top.windowHandle(), Qt::LeftButton, {}, QPoint(300, 240));
        QCOMPARE(w.page->presses, 1); // the page takes presses when uncovered
        w.cover<ClipFirstFrame>();
        QTest::mouseClick(w.top.windowHandle(), Qt::LeftButton, {}, QPoint(300, 240));
        QTest::mouseClick(w.top.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(w.page->presses, 1);
    }

    void buttonClosesThenReports_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
        QTest::newRow("3") << 3;
    }
    void buttonClosesThenReports()
    {
        QFETCH(int, step);
        Window w;
        QWidget *g = nullptr;
        bool hidden = false;
        // Captures `g` by reference because it is assigned only after the connection; the click
        // that runs this comes later still.
        auto record = [&] { hidden = !g->isVisible(); };
        if (step == 1) {
            auto *f = w.cover<ClipFirstFrame>();
            connect(f, &ClipFirstFrame::clipfirst_finished, record);
            g = f;
        } else if (step == 2) {
            auto *f = w.cover<ClipSecondFrame>();
            connect(f, &ClipSecondFrame::clipsecond_finished, record);
            g = f;
        } else {
            auto *f = w.cover<ClipThirdFrame>();
            connect(f, &ClipThirdFrame::clipthird_finished, record);
            g = f;
        }
        // Turns null if the guide is destroyed, which a plain pointer could not show.
        QPointer<QWidget> guard(g);
        auto *button = g->findChild<QPushButton *>(step == 1 ? "pushButton" : "pushButton_2");
        QVERIFY(button);
        QCOMPARE(button->size(), QSize(100, 36));
        QVERIFY(g->isVisible());
        // click() emits before it returns, so `hidden` is settled on the next line. It starts
        // false, so a signal that did not come fails as well.
        button->click();
        QVERIFY(hidden); // closed before the signal went out
        QCoreApplication::processEvents();
        QVERIFY(guard); // closed, not deleted
        QCOMPARE(g->parentWidget(), &w.top);
    }
};

QTEST_MAIN(TestGuides)
#include "tst_guides.moc"
