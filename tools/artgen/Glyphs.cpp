/*
 * Draws named icons with QPainter on a grid 24 units wide and high, y growing downwards.
 * drawGlyph() looks the name up in table(), scales the painter so that the grid fills the box, and
 * passes painter, colour and stroke on as one G. The entries mix G's helpers, which set pen and
 * brush themselves, with direct painter calls, which use whatever was set last and so depend on
 * the order of steps. A new icon is one more table entry, which glyphNames() then lists too.
 */
#include "Glyphs.h"

#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace art {
namespace {

// Borrows the painter for one drawGlyph() call. The stroke w is in grid units and scales with the
// box: 2 becomes 4 pixels in a box of 48 by 48.
struct G
{
    QPainter &p;
    QColor c;
    qreal w;

    // Outline mode. Clearing the brush matters: after fill() or solid(), the next closed shape
    // would otherwise be filled in. A negative width stands for the glyph's own stroke.
    void pen(qreal width = -1)
    {
        QPen pn(c, width < 0 ? w : width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pn);
        p.setBrush(Qt::NoBrush);
    }
    // Fill mode. Without a pen the shape keeps its exact size; a stroke would add half its width
    // all round.
    void fill()
    {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
    }
    void line(qreal x1, qreal y1, qreal x2, qreal y2)
    {
        pen();
        p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    // Leaves the line open. An outline that should close repeats its first point at the end, as
    // "pencil" does.
    void poly(std::initializer_list<QPointF> pts)
    {
        pen();
        p.drawPolyline(QVector<QPointF>(pts).constData(), int(pts.size()));
    }
    // The stroke lies half outside the points, so the shape grows by 0.3 w on each side: 0.6 units
    // for a stroke of 2. Brush and thinner pen stay set afterwards, so a direct painter call that
    // wants an outline needs pen() first.
    void solid(std::initializer_list<QPointF> pts)
    {
        // Filled and stroked with a round join so that small shapes keep soft corners.
        QPen pn(c, w * 0.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pn);
        p.setBrush(c);
        p.drawPolygon(QVector<QPointF>(pts).constData(), int(pts.size()));
    }
    void dot(qreal x, qreal y, qreal r)
    {
        fill();
        p.drawEllipse(QPointF(x, y), r, r);
    }
    void ring(qreal x, qreal y, qreal r)
    {
        pen();
        p.drawEllipse(QPointF(x, y), r, r);
    }
    // An open arrow head at tip, pointing along angle (degrees, screen: 0 right, 90 down).
    void head(QPointF tip, qreal angle, qreal len = 4.2)
    {
        const qreal a = qDegreesToRadians(angle);
        // `back` runs from the tip against the direction, `side` across it. For "arrow-right", tip
        // (19.5, 12), angle 0 and length 5.5 give back (-5.5, 0) and side (0, 4.675), so the wings
        // end at (14, 16.675) and (14, 7.325).
        const QPointF back(-qCos(a) * len, -qSin(a) * len);
        const QPointF side(-qSin(a) * len * 0.85, qCos(a) * len * 0.85);
        poly({tip + back + side, tip, tip + back - side});
    }
};

// Spans x 3.5 to 12.5 and leaves the right half free for the arcs of "volume"; "speaker" has no
// arcs and moves it by 1.5 towards the middle.
void speakerBody(G &g, qreal dx = 0)
{
    g.solid({{3.5 + dx, 9},
             {7.5 + dx, 9},
             {12.5 + dx, 5},
             {12.5 + dx, 19},
             {7.5 + dx, 15},
             {3.5 + dx, 15}});
}

// Positions and sizes scale with s but the stroke does not, so a small note keeps the line weight
// of the rest of its icon.
void noteAt(G &g, qreal x, qreal y, qreal s)
{
    // Stem top at (x, y), head below-left; s scales the whole note.
    g.line(x, y, x, y + 10 * s);
    QPainterPath flag;
    flag.moveTo(x, y);
    flag.cubicTo(x + 2.5 * s, y + 0.8 * s, x + 4.2 * s, y + 2.2 * s, x + 4 * s, y + 4.6 * s);
    g.pen();
    g.p.drawPath(flag);
    // Turning about the head's own centre needs the origin moved there first. restore() undoes the
    // move and also brings back the outline pen that fill() replaces.
    g.p.save();
    g.p.translate(x - 2.1 * s, y + 10.4 * s);
    g.p.rotate(-20);
    g.fill();
    // The half width of 2.6 s exceeds the 2.1 s between centre and stem, so the head overlaps the
    // stem and leaves no gap.
    g.p.drawEllipse(QPointF(0, 0), 2.6 * s, 2.0 * s);
    g.p.restore();
}

using Fn = void (*)(G &);

// Built on the first call and kept from then on. The values are plain function pointers, so an
// entry's lambda cannot capture anything; what it needs comes in through G.
const QMap<QString, Fn> &table()
{
    static const QMap<QString, Fn> t = {
        {"close",
         [](G &g) {
             g.line(7, 7, 17, 17);
             g.line(17, 7, 7, 17);
         }},
        {"minus", [](G &g) { g.line(6, 12, 18, 12); }},
        {"plus",
         [](G &g) {
             g.line(12, 5, 12, 19);
             g.line(5, 12, 19, 12);
         }},
        {"tick",
         [](G &g) {
             g.poly({{4.5, 12.5}, {9.5, 17.5}, {19.5, 6.5}});
         }},
        {"tri-right",
         [](G &g) {
             g.solid({{3, 2}, {21, 12}, {3, 22}});
         }},
        {"chevron-down",
         [](G &g) {
             g.poly({{6, 9}, {12, 15}, {18, 9}});
         }},
        {"arrow-right",
         [](G &g) {
             g.line(4, 12, 19.5, 12);
             g.head({19.5, 12}, 0, 5.5);
         }},
        {"play",
         [](G &g) {
             g.solid({{8.5, 6}, {18.5, 12}, {8.5, 18}});
         }},
        {"pause",
         [](G &g) {
             g.fill();
             g.p.drawRoundedRect(QRectF(7, 6, 3.6, 12), 1, 1);
             g.p.drawRoundedRect(QRectF(13.4, 6, 3.6, 12), 1, 1);
         }},
        {"stop",
         [](G &g) {
             g.fill();
             g.p.drawRoundedRect(QRectF(7.5, 7.5, 9, 9), 1.5, 1.5);
         }},
        {"speaker", [](G &g) { speakerBody(g, 1.5); }},
        {"volume",
         [](G &g) {
             speakerBody(g);
             // speakerBody() leaves the thinner pen of solid() behind; this returns to the full
             // stroke for the arcs.
             g.pen();
             // drawArc() counts in sixteenths of a degree, from 3 o'clock and counterclockwise:
             // from 50 degrees below the horizontal to 50 above it.
             g.p.drawArc(QRectF(10, 8, 8, 8), -50 * 16, 100 * 16);
             g.p.drawArc(QRectF(8, 4.5, 15, 15), -50 * 16, 100 * 16);
         }},
        {"question",
         [](G &g) {
             g.ring(12, 12, 9);
             QPainterPath q;
             q.moveTo(9.3, 9.8);
             q.cubicTo(9.3, 6.6, 14.7, 6.6, 14.7, 9.6);
             q.cubicTo(14.7, 11.6, 12, 11.9, 12, 14.2);
             g.pen();
             g.p.drawPath(q);
             // Sized by the stroke, so the dot stays in proportion to the line above it: radius
             // 1.24 for a stroke of 2.
             g.dot(12, 17.2, g.w * 0.62);
         }},
        {"clock",
         [](G &g) {
             g.ring(12, 12, 8.5);
             g.poly({{12, 7}, {12, 12}, {15.5, 14}});
         }},
        {"hamburger",
         [](G &g) {
             g.line(5, 7, 19, 7);
             g.line(5, 12, 19, 12);
             g.line(5, 17, 19, 17);
         }},
        {"user",
         [](G &g) {
             g.dot(12, 8.5, 4.2);
             QPainterPath b;
             b.moveTo(4, 21);
             // The curve peaks at y 16.35 (a quarter of 21 plus three quarters of 14.8), clear of
             // the head, which ends at 12.7.
             b.cubicTo(4, 14.8, 20, 14.8, 20, 21);
             b.closeSubpath();
             g.fill();
             g.p.drawPath(b);
         }},
        {"trash",
         [](G &g) {
             g.line(4.5, 7, 19.5, 7);
             g.poly({{9.5, 7}, {9.5, 4.5}, {14.5, 4.5}, {14.5, 7}});
             g.poly({{6.5, 7}, {7.5, 19.5}, {16.5, 19.5}, {17.5, 7}});
             g.line(10.5, 10.5, 10.5, 16);
             g.line(13.5, 10.5, 13.5, 16);
         }},
        {"copyright",
         [](G &g) {
             g.ring(12, 12, 9);
             g.pen();
             // Starts at the upper right and runs 270 degrees counterclockwise, leaving a quarter
             // open on the right: the letter C.
             g.p.drawArc(QRectF(8, 8, 8, 8), 45 * 16, 270 * 16);
         }},
        {"pencil",
         [](G &g) {
             g.poly({{15, 5}, {19, 9}, {9, 19}, {5, 19}, {5, 15}, {15, 5}});
             g.line(12.5, 7.5, 16.5, 11.5);
         }},
        {"gear",
         [](G &g) {
             QPainterPath path;
             const int teeth = 8;
             // Each tooth has its top at radius 9.6 from -11 to +11 degrees and a valley at 7.2
             // from +17 to +28; the next tooth starts at 45 - 11 = 34. The 45 below is the pitch
             // for eight teeth, so changing `teeth` means changing it too.
             for (int i = 0; i < teeth; ++i) {
                 const qreal a = i * 360.0 / teeth;
                 auto pt = [](qreal deg, qreal r) {
                     const qreal t = qDegreesToRadians(deg);
                     return QPointF(12 + r * qCos(t), 12 + r * qSin(t));
                 };
                 if (i == 0)
                     path.moveTo(pt(a - 11, 9.6));
                 else
                     path.lineTo(pt(a - 11, 9.6));
                 path.lineTo(pt(a + 11, 9.6));
                 path.lineTo(pt(a + 17, 7.2));
                 path.lineTo(pt(a + 45 - 17, 7.2));
             }
             path.closeSubpath();
             path.addEllipse(QPointF(12, 12), 3.2, 3.2);
             // Points inside both the outline and the circle count as outside, which leaves the
             // hub as a hole showing the background.
             path.setFillRule(Qt::OddEvenFill);
             g.fill();
             g.p.drawPath(path);
         }},
        {"scissors",
         [](G &g) {
             g.ring(7, 17.5, 3);
             g.ring(17, 17.5, 3);
             g.line(9, 15.2, 17.5, 3.5);
             g.line(15, 15.2, 6.5, 3.5);
         }},
        {"cycle",
         [](G &g) {
             // Two arcs chasing each other clockwise, each ending in a solid head.
             auto at = [](qreal deg, qreal r) {
                 const qreal t = qDegreesToRadians(deg);
                 return QPointF(12 + r * qCos(t), 12 + r * qSin(t));
             };
             // The two passes are half a turn apart. With y downwards a growing angle runs
             // clockwise: the first arc goes from 200 to 315, its head from 322 to 336, and the
             // second arc starts at 380, that is 20.
             for (qreal from : {200.0, 20.0}) {
                 QPainterPath arc;
                 arc.moveTo(at(from, 7.5));
                 for (qreal d = from; d <= from + 115; d += 5)
                     arc.lineTo(at(d, 7.5));
                 // Needed in each pass: the brush left by solid() would fill the second arc.
                 g.pen();
                 g.p.drawPath(arc);
                 const qreal end = from + 122;
                 const QPointF tip = at(end + 14, 7.5);
                 g.solid({at(end, 4.4), at(end, 10.6), tip});
             }
         }},
        {"merge",
         [](G &g) {
             g.poly({{4, 5}, {8, 5}, {12.5, 12}});
             g.poly({{4, 19}, {8, 19}, {12.5, 12}});
             g.line(12.5, 12, 20, 12);
             g.head({20, 12}, 0, 4);
         }},
        {"extract",
         [](G &g) {
             g.pen();
             g.p.drawRoundedRect(QRectF(2.5, 3.5, 13, 10), 2, 2);
             g.solid({{7.6, 6.4}, {11, 8.5}, {7.6, 10.6}});
             noteAt(g, 17.5, 10, 0.8);
         }},
        {"mic",
         [](G &g) {
             g.pen();
             g.p.drawRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
             // The lower half of a circle around (12, 11) with radius 6.5. It reaches down to y
             // 17.5, where the stand begins.
             g.p.drawArc(QRectF(5.5, 4.5, 13, 13), 180 * 16, 180 * 16);
             g.line(12, 17.5, 12, 20.5);
             g.line(8.5, 20.5, 15.5, 20.5);
         }},
        {"gauge",
         [](G &g) {
             g.pen();
             // Runs from the lower right over the top to the lower left, open for 120 degrees at
             // the bottom. Its centre (12, 13) is also the foot of the needle.
             g.p.drawArc(QRectF(3.5, 4.5, 17, 17), -30 * 16, 240 * 16);
             g.line(12, 13, 16.5, 8.5);
             g.dot(12, 13, g.w * 0.9);
         }},
        {"denoise",
         [](G &g) {
             QPainterPath w;
             w.moveTo(2.5, 12);
             w.lineTo(4, 8);
             w.lineTo(5.5, 16);
             w.lineTo(7, 9);
             w.lineTo(8.5, 14.5);
             w.lineTo(10, 12);
             w.cubicTo(12, 6.5, 14, 6.5, 15.5, 12);
             w.cubicTo(17, 17.5, 19, 17.5, 21.5, 12);
             g.pen();
             g.p.drawPath(w);
         }},
        {"note",
         [](G &g) {
             g.fill();
             g.p.save();
             g.p.translate(7.2, 17.6);
             g.p.rotate(-20);
             g.p.drawEllipse(QPointF(0, 0), 3, 2.3);
             g.p.restore();
             g.p.save();
             g.p.translate(16.2, 15.6);
             g.p.rotate(-20);
             g.p.drawEllipse(QPointF(0, 0), 3, 2.3);
             g.p.restore();
             g.line(9.8, 17, 9.8, 6.5);
             g.line(18.8, 15, 18.8, 4.5);
             // The flat cap ends the beam at the stems' centre lines; a round one would stick out
             // past them by half the beam's width.
             QPen pn(g.c, g.w * 1.5, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
             g.p.setPen(pn);
             g.p.drawLine(QPointF(9.8, 6.2), QPointF(18.8, 4.2));
         }},
        {"note-plus",
         [](G &g) {
             noteAt(g, 10, 3.5, 1.05);
             g.line(18, 12, 18, 20);
             g.line(14, 16, 22, 16);
         }},
        {"phone-note",
         [](G &g) {
             g.pen();
             g.p.drawRoundedRect(QRectF(5, 2, 14, 20), 3, 3);
             g.line(10.5, 19, 13.5, 19);
             noteAt(g, 13, 6, 0.62);
         }},
        {"folder-plus",
         [](G &g) {
             g.poly({{3, 18.5}, {3, 5.5}, {9, 5.5}, {11, 8}, {21, 8}, {21, 18.5}, {3, 18.5}});
             g.line(12, 10.5, 12, 16.5);
             g.line(9, 13.5, 15, 13.5);
         }},
        {"file-plus",
         [](G &g) {
             // One stroke draws the sheet and then the folded corner: back at (14, 3), it goes on
             // down to (14, 7) and across to (18, 7).
             g.poly({{14, 3}, {6, 3}, {6, 21}, {18, 21}, {18, 7}, {14, 3}, {14, 7}, {18, 7}});
             g.line(12, 10.5, 12, 17);
             g.line(8.8, 13.8, 15.2, 13.8);
         }},
        {"warn",
         [](G &g) {
             g.line(12, 6.5, 12, 13.5);
             g.dot(12, 17.3, g.w * 0.65);
         }},
        {"arrow-left",
         [](G &g) {
             g.line(19, 12, 5.5, 12);
             g.head({5, 12}, 180, 5);
         }},
        {"phone",
         [](G &g) {
             g.pen();
             g.p.drawRoundedRect(QRectF(7, 3, 10, 18), 2.2, 2.2);
             g.line(10.5, 6, 13.5, 6);
             g.dot(12, 17.6, g.w * 0.6);
         }},
        {"lock",
         [](G &g) {
             g.pen();
             g.p.drawRoundedRect(QRectF(5, 10.5, 14, 10.5), 2, 2);
             QPainterPath shackle;
             shackle.moveTo(8.5, 10.5);
             shackle.lineTo(8.5, 7.5);
             // The negative sweep runs clockwise, from the left post over the top to the right
             // one; a positive one would hang the bow downwards.
             shackle.arcTo(QRectF(8.5, 4, 7, 7), 180, -180);
             shackle.lineTo(15.5, 10.5);
             g.p.drawPath(shackle);
             g.line(12, 14.5, 12, 17);
         }},
        {"captcha",
         [](G &g) {
             g.pen();
             g.p.drawRoundedRect(QRectF(3, 6, 18, 12), 2, 2);
             QPainterPath wave;
             wave.moveTo(6, 14);
             wave.cubicTo(8, 8, 10, 8, 12, 12);
             wave.cubicTo(14, 16, 16, 16, 18, 10);
             g.p.drawPath(wave);
         }},
        {"penguin",
         [](G &g) {
             // Our own penguin: round body, two eyes, a beak and two feet.
             g.pen();
             g.p.drawEllipse(QRectF(6, 2.5, 12, 17));
             g.dot(10, 8, g.w * 0.55);
             g.dot(14, 8, g.w * 0.55);
             g.solid({{10.6, 10.8}, {13.4, 10.8}, {12, 12.6}});
             g.line(5.5, 13, 3.5, 16);
             g.line(18.5, 13, 20.5, 16);
             g.line(8, 21.5, 11, 21.5);
             g.line(13, 21.5, 16, 21.5);
         }},
        {"chat",
         [](G &g) {
             // Two speech bubbles, the front one overlapping the back one.
             g.pen();
             QPainterPath back;
             back.addEllipse(QRectF(2.5, 3, 13, 10.5));
             g.p.drawPath(back);
             g.line(5.5, 12, 4.5, 15.5);
             g.line(4.5, 15.5, 8, 13.2);
             g.dot(6.8, 8.2, g.w * 0.5);
             g.dot(11.2, 8.2, g.w * 0.5);
             g.p.save();
             g.p.setPen(Qt::NoPen);
             // Erases the back bubble where the front one will lie, with a margin of 0.8 units,
             // down to transparency, including anything painted there before this icon. The
             // ellipse covers its area because dot() left a brush set. restore() must follow
             // before the next stroke, or that would erase as well.
             g.p.setCompositionMode(QPainter::CompositionMode_Clear);
             g.p.drawEllipse(QRectF(9.2, 9.2, 13.6, 10.6));
             g.p.restore();
             g.pen();
             g.p.drawEllipse(QRectF(10, 10, 12, 9));
             g.line(19.5, 18.3, 20.5, 21);
             g.line(20.5, 21, 17.5, 18.9);
             g.dot(14, 14.5, g.w * 0.45);
             g.dot(18, 14.5, g.w * 0.45);
         }},
        {"info",
         [](G &g) {
             // The "warn" mark turned upside down: its dot at y 17.3 becomes 24 - 17.3 = 6.7.
             g.dot(12, 6.7, g.w * 0.65);
             g.line(12, 10.5, 12, 17.5);
         }},
    };
    return t;
}

} // namespace

// Returns false for an unknown name before touching the painter. Otherwise the painter gets its
// transform, pen, brush and hints back afterwards. A box that is not square stretches shapes and
// strokes alike.
bool drawGlyph(QPainter &p, const QString &name, const QRectF &box, const QColor &colour,
               qreal stroke)
{
    // value() gives a null pointer for a name not in the table.
    const auto fn = table().value(name);
    if (!fn)
        return false;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    p.scale(box.width() / 24.0, box.height() / 24.0);
    G g{p, colour, stroke};
    fn(g);
    p.restore();
    return true;
}

// In alphabetical order, as QMap keeps its keys sorted.
QStringList glyphNames()
{
    return table().keys();
}

} // namespace art
