/*
 * Checks a range slider in three ways: its pure geometry functions against tables, its setters and
 * mouse handling by the signals they emit, and its painting by the pixels of a grabbed image. The
 * widget tests swap plain coloured pixmaps in for the drawn art and fix the size, so that
 * positions can be worked out by hand: with a width of 216, x = 8 + (value - minimum) * 200 /
 * span, truncated. A signal log is attached to the slider, a press, moves and a release are sent,
 * and the log is emptied after a step so that the next comparison sees just what followed. Order
 * matters in these comparisons, both for signals and for the lists of marks.
 */
#include "RangeSlider.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <climits>

using IntList = QVector<int>;
// Test table cells are stored by meta type, so the lists of expected marks need a type known to
// Qt's meta system before addColumn and QFETCH can carry them.
Q_DECLARE_METATYPE(IntList)

namespace {

// These three colours must stay different from each other and from the bar colours (white, yellow
// and grey) because the painting tests tell items apart by exact colour alone.
const QColor kDivision(255, 0, 0);
const QColor kMarker(0, 200, 0);
const QColor kHandle(0, 0, 255);

// Pixmaps need a running application object, so they are made on demand here rather than as
// globals beside the colours.
QPixmap solid(int w, int h, const QColor &c)
{
    QPixmap p(w, h);
    p.fill(c);
    return p;
}

// Known solid images in place of the drawn art, so the grabbed picture shows
// exactly where each item went.
class PaintedSlider : public RangeSlider
{
public:
    explicit PaintedSlider(bool withImages = true)
    {
        // The sizes matter to the expected numbers: a marker 14 wide reaches 7 px to either side
        // of its centre, a handle 8 wide sits entirely on one side of its value's x, and a
        // division mark covers two columns.
        if (withImages) {
            lowerHandleImage = solid(8, 12, kHandle);
            upperHandleImage = solid(8, 12, kHandle);
            markerImage = solid(14, 20, kMarker);
            divisionImage = solid(2, 20, kDivision);
        } else {
            // Null pixmaps replace whatever the base constructor left in these members, so the
            // painting code has to cope with having no art.
            lowerHandleImage = upperHandleImage = markerImage = divisionImage = QPixmap();
        }
        // The track is the width less 8 px at either end, 216 - 16 = 200. With a range of 0 to
        // 1000 one pixel is therefore worth 5, which the drag tests rely on.
        setFixedSize(216, 26); // track length 200
    }
};

// Every signal of the slider in the order it arrived.
class SignalLog : public QObject
{
public:
    // Entries look like "lower(300)" for signals with a value and like "press" for those recorded
    // without one.
    QStringList entries;
    explicit SignalLog(RangeSlider *s)
    {
        // Returns a handler that outlives this local lambda. It copies the name pointer, which
        // stays valid because string literals are passed in.
        auto one = [this](const char *name) {
            return [this, name](int v) { entries << QStringLiteral("%1(%2)").arg(name).arg(v); };
        };
        auto none = [this](const char *name) { return [this, name] { entries << name; }; };
        // Passing the log as context object ends the connections when the log is destroyed. In the
        // tests the log is declared after the slider and so goes first. Signals emitted before the
        // log was created are not recorded, which is why most tests set up their values before
        // creating it.
        connect(s, &RangeSlider::lowerValueChanged, this, one("lower"));
        connect(s, &RangeSlider::upperValueChanged, this, one("upper"));
        connect(s, &RangeSlider::currentValueChanged, this, one("current"));
        connect(s, &RangeSlider::rangeChanged, this,
                [this](int a, int b) { entries << QStringLiteral("range(%1,%2)").arg(a).arg(b); });
        connect(s, &RangeSlider::rangesliderDrag, this, one("drag"));
        connect(s, &RangeSlider::rangesliderPress, this, none("press"));
        connect(s, &RangeSlider::rangesliderRelease, this, none("release"));
        connect(s, &RangeSlider::lowerValueRelease, this, one("lowerRelease"));
        connect(s, &RangeSlider::upperValueRelease, this, one("upperRelease"));
        connect(s, &RangeSlider::dragValueChange, this, none("dragChange"));
    }
    QStringList take()
    {
        // Reading also empties the log, so a call made only for its side effect discards the
        // signals of a setup step.
        QStringList e = entries;
        entries.clear();
        return e;
    }
};

// Builds the move event by hand so that the caller chooses which buttons count as held. A move has
// no button of its own, hence NoButton, while the held ones go in the buttons argument. sendEvent
// delivers at once, so the resulting signals are in the log when this returns.
void moveHeld(QWidget *w, int x, int y, Qt::MouseButtons buttons = Qt::LeftButton)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(x, y), w->mapToGlobal(QPoint(x, y)), Qt::NoButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void press(QWidget *w, int x, int y, Qt::MouseButton b = Qt::LeftButton)
{
    QTest::mousePress(w, b, Qt::NoModifier, QPoint(x, y));
}

void release(QWidget *w, int x, int y, Qt::MouseButton b = Qt::LeftButton)
{
    QTest::mouseRelease(w, b, Qt::NoModifier, QPoint(x, y));
}

// The x positions on row `y` whose pixel has colour `c`.
QSet<int> columnsOf(const QImage &img, int y, const QColor &c)
{
    // Columns are image pixels, which equal widget coordinates only at a device pixel ratio of 1.
    // The match is exact, so a blended or antialiased edge pixel would not be counted.
    QSet<int> xs;
    for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, y) == c)
            xs.insert(x);
    return xs;
}

} // namespace

// Qt Test runs the private slots as tests and uses a slot with the suffix _data to fill the table
// for the test of the same name. The widget tests build a fresh slider each time, so no state
// passes from one to the next.
class TestRangeSlider : public QObject
{
    Q_OBJECT
private slots:
    void valueToX_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("x");
        // A span of 0 must not lead to a division by zero; the result is the start of the track.
        QTest::newRow("span 0 puts everything at 8") << 0 << 0 << 0 << 216 << 8;
        QTest::newRow("minimum") << 0 << 0 << 1000 << 216 << 8;
        QTest::newRow("maximum") << 1000 << 0 << 1000 << 216 << 208;
        QTest::newRow("middle") << 500 << 0 << 1000 << 216 << 108;
        // 333 * 200 / 1000 = 66.6 is cut to 66, and 8 + 66 = 74.
        QTest::newRow("truncated") << 333 << 0 << 1000 << 216 << 74;
        QTest::newRow("minimum above 0") << 150 << 100 << 200 << 116 << 58;
        // 7200000 * 200 is 1440000000, which still fits in an int, but positions further along a
        // file of this length would not. The result is 133.3 cut to 133, plus 8.
        QTest::newRow("long file") << 7200000 << 0 << 10800000 << 216 << 141;
    }
    void valueToX()
    {
        QFETCH(int, value);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, width);
        QFETCH(int, x);
        QCOMPARE(rangeslider::valueToX(value, minimum, maximum - minimum, width), x);
    }

    void xToValue_data()
    {
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("span");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("track start") << 8 << 0 << 1000 << 216 << true << 0;
        QTest::newRow("track end") << 208 << 0 << 1000 << 216 << true << 1000;
        // The function itself does not limit its result to the range: (308 - 8) * 1000 / 200 =
        // 1500. The drag test for the marker depends on this, as its drag signal carries such a
        // value.
        QTest::newRow("beyond the end, unclamped") << 308 << 0 << 1000 << 216 << true << 1500;
        QTest::newRow("before the start") << 0 << 0 << 1000 << 216 << true << -40;
        // With no span, any position gives the minimum, and the call still counts as successful.
        QTest::newRow("span 0") << 150 << 40 << 0 << 216 << true << 40;
        // The track is 1 px long here, so the product 99992 * INT_MAX is far beyond int and the
        // result has to stop at INT_MAX instead of wrapping.
        QTest::newRow("saturated") << 100000 << 0 << INT_MAX << 17 << true << INT_MAX;
        QTest::newRow("track of 1 px") << 9 << 0 << 10 << 17 << true << 10;
        // A width of 16 leaves a track of 0 px, where no value can be worked out; the function
        // reports that by returning false.
        QTest::newRow("no track") << 8 << 0 << 1000 << 16 << false << 0;
        QTest::newRow("negative track") << 8 << 0 << 1000 << 3 << false << 0;
    }
    void xToValue()
    {
        QFETCH(int, g);
        QFETCH(int, minimum);
        QFETCH(int, span);
        QFETCH(int, width);
        QFETCH(bool, ok);
        QFETCH(int, value);
        int v = 0;
        QCOMPARE(rangeslider::xToValue(g, minimum, span, width, &v), ok);
        // On failure only the return value is checked; the 0 in those rows is not an expected
        // output.
        if (ok)
            QCOMPARE(v, value);
    }

    void divisionMarks_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("partCount");
        QTest::addColumn<int>("splitLength");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<IntList>("marks");
        // Width 216: the track is 200 px, end marks at 6 and 208.
        QTest::newRow("2: one part") << 2 << 216 << 1 << 0 << 1000 << IntList{6, 208};
        // The list starts with the two end marks, at 8 - 2 and at width - 8, followed by the inner
        // marks from left to right. Inner marks start 1 px before their position so that the 2 px
        // image is centred: 8 + 50 - 1 = 57.
        QTest::newRow("2: four parts")
            << 2 << 216 << 4 << 0 << 1000 << IntList{6, 208, 57, 107, 157};
        // The step is truncated before it is multiplied: 200 / 3 gives 66, so the second mark is
        // at 8 + 132 - 1 = 139, not 140.
        QTest::newRow("2: three parts") << 2 << 216 << 3 << 0 << 1000 << IntList{6, 208, 73, 139};
        QTest::newRow("2: zero parts") << 2 << 216 << 0 << 0 << 1000 << IntList{6, 208};
        QTest::newRow("2: negative parts") << 2 << 216 << -3 << 0 << 1000 << IntList{6, 208};
        // The step truncates to 0 px, so the inner marks would all fall on x = 7. One mark is
        // expected there instead of a million equal ones.
        QTest::newRow("2: more parts than pixels")
            << 2 << 216 << 1000000 << 0 << 1000 << IntList{6, 208, 7};
        // The end mark still follows the width, 10 - 8 = 2, and lands left of the first one;
        // without a track there are no inner marks.
        QTest::newRow("2: no track") << 2 << 10 << 4 << 0 << 1000 << IntList{6, 2};
        // A piece of 3000 is 3000 * 200 / 10000 = 60 px, giving 67, 127 and 187. The next would be
        // at 247, past the end.
        QTest::newRow("3: 3000 of 10000")
            << 3 << 216 << 0 << 3000 << 10000 << IntList{6, 208, 67, 127, 187};
        QTest::newRow("3: 2500 of 10000")
            << 3 << 216 << 0 << 2500 << 10000 << IntList{6, 208, 57, 107, 157};
        QTest::newRow("3: longer than the file")
            << 3 << 216 << 0 << 12000 << 10000 << IntList{6, 208};
        // A piece as long as the file would end exactly on the end mark, so no inner mark is
        // added.
        QTest::newRow("3: exactly the file") << 3 << 216 << 0 << 10000 << 10000 << IntList{6, 208};
        QTest::newRow("3: zero length") << 3 << 216 << 0 << 0 << 10000 << IntList{6, 208};
        QTest::newRow("3: zero-length file") << 3 << 216 << 0 << 1000 << 0 << IntList{6, 208};
        QTest::newRow("3: no track") << 3 << 16 << 0 << 3000 << 10000 << IntList{6, 8};
        // 2000000000 * 200 needs more than 32 bits. The step is 186 px, and 8 + 186 - 1 = 193.
        QTest::newRow("3: product beyond int")
            << 3 << 216 << 0 << 2000000000 << INT_MAX << IntList{6, 208, 193};
        QTest::newRow("3: millisecond pieces of a long file")
            << 3 << 216 << 0 << 1 << 2000000000 << IntList{6, 208, 7};
    }
    void divisionMarks()
    {
        QFETCH(int, mode);
        QFETCH(int, width);
        QFETCH(int, partCount);
        QFETCH(int, splitLength);
        QFETCH(int, maximum);
        QFETCH(IntList, marks);
        QCOMPARE(rangeslider::divisionMarks(mode, width, partCount, splitLength, maximum), marks);
    }

    // Follows one slider through a chain of calls, each depending on the range and values left by
    // the previous ones, so the steps cannot be reordered without changing the expected signals.
    void settersClampSwapAndAlwaysEmit()
    {
        RangeSlider s;
        SignalLog log(&s);
        QCOMPARE(s.minimumSizeHint(), QSize(44, 14));

        s.setMinimum(10); // above maximum 0: swapped
        QCOMPARE(log.take(), QStringList{"range(0,10)"});
        s.setMaximum(-5); // below minimum 0: swapped
        QCOMPARE(log.take(), QStringList{"range(-5,0)"});
        // The minimum is applied first, while the maximum is still 0 from the step before, and the
        // maximum second. Hence two range signals, the first with an intermediate range.
        s.setRange(0, 1000);
        QCOMPARE(log.take(), QStringList({"range(0,0)", "range(0,1000)"}));

        // Setting the lower value also moves the current value, and the current signal comes
        // first. Setting the upper value leaves the current value alone.
        s.setLowerValue(2000);
        QCOMPARE(log.take(), QStringList({"current(1000)", "lower(1000)"}));
        s.setUpperValue(-3);
        QCOMPARE(log.take(), QStringList{"upper(0)"});
        QCOMPARE(s.lowerValue(), 1000); // setters do not order the values
        QCOMPARE(s.upperValue(), 0);
        s.setCurrentValue(1000); // unchanged, still announced
        QCOMPARE(log.take(), QStringList{"current(1000)"});

        s.setRange(0, 100); // values are not clamped again
        QCOMPARE(s.currentValue(), 1000);
        // Drops the range signals of setRange so that the next comparison sees only the current
        // value.
        log.take();
        s.setCurrentValue(-7);
        QCOMPARE(log.take(), QStringList{"current(0)"});
    }

    // The distance between the press and the marker's centre is kept for the whole drag, so the
    // marker does not jump under the pointer.
    void dragMarker()
    {
        PaintedSlider s;
        s.show();
        s.setRange(0, 1000);
        s.setCurrentValue(500); // x = 108
        SignalLog log(&s);

        press(&s, 110, 10);
        QCOMPARE(log.take(), QStringList{"press"});
        moveHeld(&s, 160, 10); // offset 2: g = 158
        QCOMPARE(log.take(), QStringList({"current(750)", "drag(750)"}));
        // g = 400 gives (400 - 8) * 5 = 1960. The current value is limited to the maximum of 1000,
        // while the drag signal passes on the unlimited number.
        moveHeld(&s, 402, 10);
        QCOMPARE(log.take(), QStringList({"current(1000)", "drag(1960)"}));
        moveHeld(&s, 300, 10, Qt::NoButton); // tracking without a button
        QVERIFY(log.take().isEmpty());
        release(&s, 402, 10);
        QCOMPARE(log.take(), QStringList{"release"});
        moveHeld(&s, 100, 10); // nothing grabbed any more
        QVERIFY(log.take().isEmpty());
        QCOMPARE(s.currentValue(), 1000);
    }

    // The lower handle lies left of its value's x. The grab offset is taken from the middle of the
    // handle, here 44, so pressing at 44 gives offset 0 and a move to 68 gives (68 - 8) * 5 = 300.
    void dragLowerHandle()
    {
        PaintedSlider s;
        s.show();
        s.setRange(0, 1000);
        s.setUpperValue(600); // x = 128
        s.setLowerValue(200); // x = 48, lower handle 40..48
        SignalLog log(&s);

        press(&s, 44, 20);
        QCOMPARE(log.take(), QStringList{"press"});
        moveHeld(&s, 68, 20); // offset 0: value 300
        QCOMPARE(log.take(), QStringList({"current(300)", "lower(300)", "dragChange"}));
        // (200 - 8) * 5 = 960 lies beyond the upper value, so the lower value, and the current
        // value with it, becomes 600.
        moveHeld(&s, 200, 20); // past the upper handle: stops at it
        QCOMPARE(log.take(), QStringList({"current(600)", "lower(600)", "dragChange"}));
        QCOMPARE(s.lowerValue(), 600);
        release(&s, 200, 20);
        QCOMPARE(log.take(), QStringList{"release"});
    }

    // The upper handle lies right of its value's x, with its middle at 132, so a press at 130 has
    // offset -2 and g is the pointer's x plus 2. Unlike the lower handle it does not move the
    // current value, and it reports its final value on release.
    void dragUpperHandle()
    {
        PaintedSlider s;
        s.show();
        s.setRange(0, 1000);
        s.setUpperValue(600); // x = 128, upper handle 128..136
        s.setLowerValue(200); // x = 48
        SignalLog log(&s);

        press(&s, 130, 20);
        QVERIFY(log.take().isEmpty()); // no press signal for the upper handle
        moveHeld(&s, 150, 20);         // offset -2: g = 152, value 720
        QCOMPARE(log.take(), QStringList({"upper(720)", "dragChange"}));
        moveHeld(&s, 137, 20); // g = 139: value 655
        QCOMPARE(log.take(), QStringList({"upper(655)", "dragChange"}));
        moveHeld(&s, 20, 20); // before the lower handle: stops at it
        QCOMPARE(log.take(), QStringList({"upper(200)", "dragChange"}));
        release(&s, 20, 20);
        QCOMPARE(log.take(), QStringList{"upperRelease(200)"});
    }

    // The lower value already equals its limit, so a move further right changes nothing: neither
    // the lower nor the current signal comes, but dragChange still does.
    void blockedHandleMoveStillReportsDrag()
    {
        PaintedSlider s;
        s.show();
        s.setRange(0, 1000);
        s.setUpperValue(600);
        s.setLowerValue(600); // both at x = 128
        SignalLog log(&s);
        press(&s, 120, 20); // lower handle 120..128 (upper starts at 128)
        QCOMPARE(log.take(), QStringList{"press"});
        // offset -4: g = 131 proposes 615, right of the upper value, refused
        moveHeld(&s, 127, 20);
        QCOMPARE(log.take(), QStringList{"dragChange"});
        QCOMPARE(s.lowerValue(), 600);
    }

    // Lower handle 100..108 and upper handle 108..116 meet at x = 108. The absent press signal and
    // the upperRelease on release show which one was taken.
    void sharedEdgeGrabsUpperHandle()
    {
        PaintedSlider s;
        s.show();
        s.setRange(0, 1000);
        s.setUpperValue(500);
        s.setLowerValue(500); // both at x = 108
        // Setting the lower value took the current value to 500 as well, which would put the
        // marker at the same x; this moves it back to the track start.
        s.setCurrentValue(0);
        SignalLog log(&s);
        press(&s, 108, 20);
        QVERIFY(log.take().isEmpty());
        release(&s, 108, 20);
        QCOMPARE(log.take(), QStringList{"upperRelease(500)"});
    }

    // A press beside the marker steps the current value by a hundredth of the span, truncated but
    // at least 1: 12345 / 100 gives 123, and 50 / 100 gives 1. It works only in a band of 7 px
    // either side of the middle row, 13, so rows 6 to 20 count. An offset of 9 px is just clear of
    // the marker's half width of 7.
    void pressBesideMarker_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("dx"); // from the marker's centre
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("delta");
        QTest::newRow("span 50, left") << 50 << -9 << 13 << -1;
        QTest::newRow("span 12345, left") << 12345 << -9 << 13 << -123;
        QTest::newRow("span 12345, right") << 12345 << 9 << 13 << 123;
        QTest::newRow("top of the band") << 12345 << -9 << 6 << -123;
        QTest::newRow("bottom of the band") << 12345 << -9 << 20 << -123;
        QTest::newRow("above the band") << 12345 << -9 << 5 << 0;
        QTest::newRow("below the band") << 12345 << -9 << 21 << 0;
    }
    void pressBesideMarker()
    {
        QFETCH(int, maximum);
        QFETCH(int, dx);
        QFETCH(int, y);
        QFETCH(int, delta);
        PaintedSlider s; // height 26
        s.show();
        s.setRange(0, maximum);
        s.setLowerValue(0); // handles out of the way at x = 0..16
        // The current value must be set after the lower value, which would otherwise overwrite it.
        const int start = maximum / 2;
        s.setCurrentValue(start);
        // Taken from the slider's own mapping because of truncation: for 12345 the start is 6172
        // and x is 107, not 108.
        const int x = rangeslider::valueToX(start, 0, maximum, s.width());
        SignalLog log(&s);
        press(&s, x + dx, y);
        QCOMPARE(s.currentValue(), start + delta);
        QStringList expected;
        if (delta != 0)
            expected << QStringLiteral("current(%1)").arg(start + delta);
        // The step is announced before the press, and the press comes even when the row is outside
        // the band and nothing changed.
        expected << "press";
        QCOMPARE(log.take(), expected);
        moveHeld(&s, x + 50, y); // nothing was grabbed
        QCOMPARE(log.take(), QStringList());
        release(&s, x + 50, y);
        QCOMPARE(log.take(), QStringList{"release"});
    }

    void otherButtonsDoNotPress()
    {
        PaintedSlider s;
        s.show();
        s.setRange(0, 1000);
        SignalLog log(&s);
        // The current value is 0, so this point is on the marker, where a left press would have
        // been reported.
        press(&s, 8, 10, Qt::RightButton);
        QVERIFY(log.take().isEmpty());
    }

    void zeroLengthFileIgnoresDragsAndPaints()
    {
        PaintedSlider s;
        // 12 - 16 is negative, so positions cannot be turned into values. The marker can still be
        // pressed and released, but the move in between must emit nothing.
        s.setFixedSize(12, 26); // no track at all
        s.show();
        s.setRange(0, 0);
        SignalLog log(&s);
        press(&s, 8, 10); // on the marker
        moveHeld(&s, 40, 10);
        release(&s, 40, 10);
        QCOMPARE(log.take(), QStringList({"press", "release"}));
        // Part count and piece length of 0 together with a span of 0 cover the divisions in the
        // painting code; the check is only that painting finishes and gives an image.
        for (int mode : {0, 1, 2, 3}) {
            s.mode = mode;
            s.partCount = 0;
            s.splitLength = 0;
            QVERIFY(!s.grab().isNull());
        }
    }

    void paintsWithoutImages()
    {
        // The art may be missing: nothing but the bars is drawn then.
        PaintedSlider s(false);
        s.setRange(0, 1000);
        s.setUpperValue(800);
        s.setLowerValue(200);
        for (int mode : {0, 1, 2, 3}) {
            s.mode = mode;
            s.partCount = 4;
            s.splitLength = 300;
            const QImage img = s.grab().toImage();
            // Column 150 is inside the range (48 to 168) but past the current value, which
            // followed the lower value to x = 48. So it is yellow in mode 1 and plain track grey
            // otherwise. It also avoids the mark positions of modes 2 and 3.
            QCOMPARE(img.pixelColor(150, 12),
                     mode == 1 ? QColor(255, 228, 0) : QColor(154, 154, 154));
        }
    }

    void paintsFreshSliderAtTrackStart()
    {
        PaintedSlider s;
        const QImage img = s.grab().toImage();
        // span 0: the marker is centred on x = 8, drawn from x = 1
        QCOMPARE(columnsOf(img, 5, kMarker),
                 QSet<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
        QCOMPARE(img.pixelColor(100, 12), QColor(154, 154, 154));
    }

    void paintsBarsAndHandles()
    {
        PaintedSlider s;
        s.setRange(0, 1000);
        s.setUpperValue(800);   // x = 168
        s.setLowerValue(200);   // x = 48
        // Set last, since setting the lower value moves the current value too.
        s.setCurrentValue(500); // x = 108
        s.mode = 1;
        const QImage img = s.grab().toImage();
        const int y = 12;                                       // (26 - 2) / 2
        QCOMPARE(img.pixelColor(20, y), QColor(255, 255, 255)); // played, before the range
        QCOMPARE(img.pixelColor(60, y), QColor(255, 228, 0));   // range over the played part
        QCOMPARE(img.pixelColor(167, y), QColor(255, 228, 0));
        QCOMPARE(img.pixelColor(170, y), QColor(154, 154, 154)); // track after the range
        QCOMPARE(img.pixelColor(108, y), kMarker);
        // Handles stand outside the range like brackets.
        QSet<int> handles = columnsOf(img, 20, kHandle);
        // The lower handle ends at column 47, just before x = 48, and the upper one begins at 168,
        // so neither covers the range itself.
        QCOMPARE(handles, QSet<int>({40, 41, 42, 43, 44, 45, 46, 47, 168, 169, 170, 171, 172, 173,
                                     174, 175}));
        // The 12 px handles fill rows 14 to 25, directly below the 2 px bar in rows 12 and 13. Row
        // 0 serves as the background sample, so the test does not depend on the style's window
        // colour.
        QCOMPARE(img.pixelColor(44, 11), img.pixelColor(44, 0)); // above: background
        QCOMPARE(img.pixelColor(44, 14), kHandle);
        QCOMPARE(img.pixelColor(44, 25), kHandle);

        s.mode = 0;
        const QImage plain = s.grab().toImage();
        QVERIFY(columnsOf(plain, 20, kHandle).isEmpty());
        // In mode 0 there is no range bar, so the played part, which reaches x = 108, shows white
        // where mode 1 had yellow.
        QCOMPARE(plain.pixelColor(60, y), QColor(255, 255, 255));
    }

    // Uses the same positions as the geometry table for width 216, but sorted, since the painted
    // columns are compared as a set.
    void paintsDivisionMarks_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("partCount");
        QTest::addColumn<int>("splitLength");
        QTest::addColumn<IntList>("marks");
        QTest::newRow("mode 0") << 0 << 4 << 3000 << IntList{};
        QTest::newRow("mode 1") << 1 << 4 << 3000 << IntList{};
        QTest::newRow("mode 2, four parts") << 2 << 4 << 0 << IntList{6, 57, 107, 157, 208};
        QTest::newRow("mode 2, one part") << 2 << 1 << 0 << IntList{6, 208};
        QTest::newRow("mode 3, 3000") << 3 << 0 << 3000 << IntList{6, 67, 127, 187, 208};
        QTest::newRow("mode 3, 2500") << 3 << 0 << 2500 << IntList{6, 57, 107, 157, 208};
        QTest::newRow("mode 3, 12000") << 3 << 0 << 12000 << IntList{6, 208};
        QTest::newRow("mode 3, 0") << 3 << 0 << 0 << IntList{6, 208};
        QTest::newRow("other mode") << 7 << 4 << 3000 << IntList{};
    }
    void paintsDivisionMarks()
    {
        QFETCH(int, mode);
        QFETCH(int, partCount);
        QFETCH(int, splitLength);
        QFETCH(IntList, marks);
        PaintedSlider s;
        s.setRange(0, 10000);
        // Centres the marker on x = 208, the place of the last mark, whose two columns are still
        // expected in the division colour.
        s.setCurrentValue(10000);
        s.mode = mode;
        s.partCount = partCount;
        s.splitLength = splitLength;
        const QImage img = s.grab().toImage();
        QSet<int> expected;
        for (int x : marks)
            expected << x << x + 1;
        // Marks span rows 3..22; row 4 is away from the track.
        QCOMPARE(columnsOf(img, 4, kDivision), expected);
        // The 20 px image is centred in the height of 26, so it starts at row 3 and row 22 is its
        // last; row 23 must be free of it.
        QCOMPARE(columnsOf(img, 22, kDivision), expected);
        QVERIFY(columnsOf(img, 23, kDivision).isEmpty());
    }
};

// Supplies main() with an application object, which widgets and pixmaps need. The moc include
// after it is required because a class with Q_OBJECT is defined in this source file rather than in
// a header.
QTEST_MAIN(TestRangeSlider)
#include "tst_rangeslider.moc"
