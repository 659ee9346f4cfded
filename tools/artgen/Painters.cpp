/*
 * Draws one manifest entry into a transparent image by running the painter that the entry names.
 * drawEntry looks the name up in painters(), wraps the entry, frame and error string in a Job and
 * hands it to the painter with an antialiased QPainter. Painters read sizes and parameters through
 * Job, whose helpers apply defaults and pick values by state, and they animate from Job's t() or
 * u(). A problem is stored in the error string only while that is empty, so the first message
 * wins; drawing goes on, and drawEntry then drops the image.
 */
#include "Painters.h"

#include "Glyphs.h"

#include <QFontMetricsF>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace art {
namespace {

// The program's palette.
const QColor kInk("#CFD0E5");    // light text
const QColor kMuted("#8188A1");  // secondary text
const QColor kPanel("#32394C");  // panels
const QColor kHover("#42495D");  // hovered panels
const QColor kPage("#2B3245");   // list and page background
const QColor kLine("#4A5168");   // outlines on dark
const QColor kBlue("#396FFE");   // accent
const QColor kBlueHi("#5990FF"); // accent, hovered
const QColor kBlueLo("#2355EB"); // accent, pressed
const QColor kCyan("#66DEFC");   // second accent
const QColor kScreen("#151C2F"); // preview picture background

// What a painter gets for one picture. It holds the entry by reference and the caller's error
// string by pointer, so it must not outlive the drawEntry call that builds it.
struct Job
{
    const Entry &e;
    int frame;  // frame of an animation or of a {00..32} sequence
    int frames; // number of such frames
    QString *error;
    QMap<QString, QString> preset; // values a style supplies when the line does not

    int w() const { return e.size.width(); }
    int h() const { return e.size.height(); }
    // Stops one step short of 1, so a loop does not show its first picture twice: with 4 frames it
    // gives 0, 0.25, 0.5 and 0.75.
    qreal t() const { return frames > 1 ? qreal(frame) / frames : 0; }       // 0 <= t < 1
    // Reaches 1 on the last frame, for movements that run once: 5 frames give 0, 0.25, 0.5, 0.75
    // and 1. A single frame counts as the end, not the start.
    qreal u() const { return frames > 1 ? qreal(frame) / (frames - 1) : 1; } // 0 .. 1

    QString raw(const QString &key) const
    {
        // A key on the manifest line hides the preset even when its value is empty. So border= on
        // a button drops the style's border: colour() then finds nothing and takes its default.
        return e.params.contains(key) ? e.params.value(key) : preset.value(key);
    }
    bool has(const QString &key) const { return !raw(key).isEmpty(); }
    QString str(const QString &key, const QString &def = QString()) const
    {
        const QString v = raw(key);
        return v.isEmpty() ? def : v;
    }
    // Text that is not a number falls back to def without an error, unlike a bad colour.
    qreal num(const QString &key, qreal def) const
    {
        bool ok = false;
        const qreal v = raw(key).toDouble(&ok);
        return ok ? v : def;
    }
    // A comma list is read by state (normal, hover, pressed, disabled); a shorter list
    // repeats its last value.
    QString byState(const QString &key) const
    {
        const QStringList l = raw(key).split(QLatin1Char(','));
        // With the three-item list none,#42495D,#32394C, state 3 reads index min(3, 2) = 2, the
        // pressed colour. An absent key splits into one empty string, so the index stays at 0 and
        // the result is empty.
        return l.value(qMin(e.state, l.size() - 1)).trimmed();
    }
    QColor colour(const QString &key, const QColor &def) const
    {
        if (!has(key))
            return def;
        const QString v = byState(key);
        if (v == QLatin1String("none"))
            return Qt::transparent;
        const QColor c(v);
        if (!c.isValid() && error->isEmpty())
            *error = QStringLiteral("bad colour \"%1\" for %2").arg(v, key);
        return c.isValid() ? c : def;
    }
    void glyph(QPainter &p, const QString &name, const QRectF &box, const QColor &c,
               qreal stroke) const
    {
        if (!drawGlyph(p, name, box, c, stroke) && error->isEmpty())
            *error = QStringLiteral("unknown glyph \"%1\"").arg(name);
    }
};

QFont font(qreal px, bool bold = false)
{
    QFont f(artFontFamily());
    f.setPixelSize(qRound(px));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferDefaultHinting);
    return f;
}

// Text centred on (cx, cy) by its ink box, so Chinese and Latin sit alike.
void centredText(QPainter &p, const QString &text, const QFont &f, const QColor &c, qreal cx,
                 qreal cy)
{
    const QFontMetricsF fm(f);
    const qreal x = cx - fm.horizontalAdvance(text) / 2;
    // Centred on the line box, so Chinese and Latin captions sit alike.
    const qreal y = cy + (fm.ascent() - fm.descent()) / 2;
    p.setPen(c);
    p.setFont(f);
    p.drawText(QPointF(x, y), text);
}

QPainterPath rounded(const QRectF &r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(
        a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
        a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

qreal ease(qreal t)
{
    return t < 0.5 ? 2 * t * t : 1 - qPow(-2 * t + 2, 2) / 2;
}

// --- painters ------------------------------------------------------------------

const QMap<QString, QMap<QString, QString>> &buttonStyles()
{
    // Values are lists in state order. Where a list has three items the disabled state repeats
    // pressed, and a single item serves every state.
    static const QMap<QString, QMap<QString, QString>> s = {
        {"primary",
         {{"fill", "#396FFE,#5990FF,#2355EB,#4A5168"}, {"fg", "#FFFFFF,#FFFFFF,#FFFFFF,#8188A1"}}},
        {"secondary",
         {{"fill", "#32394C,#42495D,#2B3245,#32394C"},
          {"border", "#4A5168,#5A6178,#4A5168,#3A4155"},
          {"fg", "#CFD0E5,#FFFFFF,#CFD0E5,#6B7390"}}},
        {"ghost", {{"fill", "none,#42495D,#32394C"}, {"fg", "#CFD0E5,#FFFFFF,#CFD0E5"}}},
        {"light",
         {{"fill", "#FFFFFF,#EDF1FF,#DCE5FF"},
          {"border", "#396FFE"},
          {"fg", "#396FFE,#396FFE,#2355EB"}}},
        {"link", {{"fill", "none"}, {"fg", "#8188A1,#CFD0E5,#396FFE"}}},
    };
    return s;
}

void paintButton(QPainter &p, Job &j)
{
    const QString style = j.str("style", "primary");
    if (!buttonStyles().contains(style) && j.error->isEmpty())
        *j.error = QStringLiteral("unknown button style \"%1\"").arg(style);
    // Must be set before the first colour() call below, or the style's values would not be found.
    // An unknown style leaves it empty; the error set above makes drawEntry discard the picture.
    j.preset = buttonStyles().value(style);
    const qreal radius = j.num("radius", 2);
    // Half a pixel in on each side, so a 1 px pen centred on the path fills whole pixels instead
    // of smearing over two and losing half outside the image.
    const QRectF r(0.5, 0.5, j.w() - 1, j.h() - 1);
    const QColor fill = j.colour("fill", Qt::transparent);
    const QColor border = j.colour("border", Qt::transparent);
    const QColor fg = j.colour("fg", Qt::white);
    p.fillPath(rounded(r, radius), fill);
    if (border.alpha()) {
        p.setPen(QPen(border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(rounded(r, radius));
    }
    const QString text = j.str("text");
    const QString icon = j.str("icon");
    const QFont f = font(j.num("font", 14), j.num("bold", 0) > 0);
    const qreal iconSize = j.num("iconsize", qMin(16.0, j.h() - 2.0));
    // The gap counts only between an icon and a text; with either alone it would push that one off
    // centre.
    const qreal gap = (text.isEmpty() || icon.isEmpty()) ? 0 : j.num("gap", 5);
    const qreal textW = text.isEmpty() ? 0 : QFontMetricsF(f).horizontalAdvance(text);
    const qreal total = (icon.isEmpty() ? 0 : iconSize) + gap + textW;
    // Icon, gap and text are centred as one block. At width 100 with a 16 px icon, gap 5 and text
    // 39, total is 60, so the icon starts at 20 and the text at 41.
    qreal x = (j.w() - total) / 2;
    const qreal cy = j.h() / 2.0 + j.num("dy", 0);
    if (!icon.isEmpty()) {
        j.glyph(p, icon, QRectF(x, cy - iconSize / 2, iconSize, iconSize), fg,
                j.num("stroke", 2.0));
        x += iconSize + gap;
    }
    if (!text.isEmpty())
        centredText(p, text, f, fg, x + textW / 2, cy);
}

void paintGlyph(QPainter &p, Job &j)
{
    const QColor c = j.colour("colour", kInk);
    const qreal scale = j.num("scale", 1.0);
    QRectF box(0, 0, j.w(), j.h());
    if (j.has("circle")) {
        const qreal d = qMin(j.w(), j.h());
        p.setPen(Qt::NoPen);
        p.setBrush(j.colour("circle", kPanel));
        p.drawEllipse(QRectF((j.w() - d) / 2, (j.h() - d) / 2, d, d));
    }
    const QSizeF s(box.width() * scale, box.height() * scale);
    box = QRectF(QPointF((j.w() - s.width()) / 2 + j.num("dx", 0), (j.h() - s.height()) / 2), s);
    j.glyph(p, j.str("glyph"), box, c, j.num("stroke", 2.0));
}

// A rounded colour tile with a white glyph; animations let the glyph breathe.
void paintBadge(QPainter &p, Job &j)
{
    const qreal s = qMin(j.w(), j.h());
    const QRectF tile((j.w() - s) / 2, (j.h() - s) / 2, s, s);
    p.fillPath(rounded(tile, s * 0.26), j.colour("fill", kBlue));
    qreal g = s * j.num("scale", 0.66);
    qreal lift = 0;
    // The glyph rises while it is larger than normal and sinks while it is smaller. For s = 100
    // and t = 0.25 the default size goes from 66 to 72.6 and the glyph moves up 4 px. At t = 0
    // both terms vanish, so the first frame matches the still picture.
    if (j.frames > 1) {
        g *= 1 + 0.1 * qSin(2 * M_PI * j.t());
        lift = -s * 0.04 * qSin(2 * M_PI * j.t());
    }
    const QPointF c = tile.center() + QPointF(0, lift);
    j.glyph(p, j.str("glyph"), QRectF(c.x() - g / 2, c.y() - g / 2, g, g),
            j.colour("colour", Qt::white), j.num("stroke", 2.2));
}

void paintLogo(QPainter &p, Job &j)
{
    const qreal s = qMin(j.w(), j.h());
    const QRectF tile(0, 0, s, s);
    p.fillPath(rounded(tile, s * 0.24), kBlue);
    // A bell for the name's "铃", with a cyan sound arc.
    p.save();
    // From here on coordinates and pen widths are in 24ths of the tile, so a 48 px tile draws the
    // 1.5 wide arcs 3 px thick. restore() below undoes the scale.
    p.scale(s / 24.0, s / 24.0);
    QPainterPath bell;
    bell.moveTo(5.2, 16.6);
    bell.lineTo(17.4, 16.6);
    bell.cubicTo(15.9, 15.2, 15.6, 13.4, 15.6, 11.6);
    bell.cubicTo(15.6, 8.6, 13.8, 6.4, 11.3, 6.4);
    bell.cubicTo(8.8, 6.4, 7, 8.6, 7, 11.6);
    bell.cubicTo(7, 13.4, 6.7, 15.2, 5.2, 16.6);
    bell.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(bell);
    p.drawEllipse(QPointF(11.3, 5.2), 1.25, 1.25);
    p.drawEllipse(QPointF(11.3, 18.4), 1.7, 1.7);
    QPen arc(kCyan, 1.5, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arc);
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, counted from three o'clock. Starting at -55 with a
    // span of 110 ends at +55, so the arc lies evenly around the right-hand side.
    p.drawArc(QRectF(12.8, 6.8, 7.4, 9), -55 * 16, 110 * 16);
    p.drawArc(QRectF(12.3, 3.8, 11, 15), -50 * 16, 100 * 16);
    p.restore();
}

void paintAvatar(QPainter &p, Job &j)
{
    p.fillRect(QRectF(0, 0, j.w(), j.h()), QColor("#5B6581"));
    const qreal g = j.w() * 0.72;
    j.glyph(p, "user", QRectF((j.w() - g) / 2, j.h() - g * 0.98, g, g), kInk, 2);
}

// The pop-up panel with a notch on top that points at its button.
void paintMenuPanel(QPainter &p, Job &j)
{
    const qreal top = j.num("top", 5), notch = j.num("notch", 9);
    const qreal cx = j.num("at", j.w() / 2.0);
    QPainterPath body;
    body.addRect(QRectF(0.5, top + 0.5, j.w() - 1, j.h() - top - 1));
    QPainterPath tip;
    tip.moveTo(cx - notch / 2, top + 0.5);
    tip.lineTo(cx, 0.5);
    tip.lineTo(cx + notch / 2, top + 0.5);
    tip.closeSubpath();
    // United into one path so that the outline does not run across the notch's base.
    const QPainterPath shape = body.united(tip).simplified();
    // Off for the fill alone, which gives it hard pixel edges. It has to come back on before the
    // outline, whose sloping notch sides would otherwise look stepped.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor fill = j.colour("fill", QColor("#2E364B"));
    if (j.has("to")) {
        // A band that runs from fill on the left to `to` on the right.
        QLinearGradient band(0, 0, j.w(), 0);
        band.setColorAt(0, fill);
        band.setColorAt(1, j.colour("to", fill));
        p.fillPath(shape, band);
    } else {
        p.fillPath(shape, fill);
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(j.colour("outline", QColor("#868C9C")), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

void paintPopup(QPainter &p, Job &j)
{
    const QString notch = j.str("notch", "none");
    const qreal nh = notch == QLatin1String("none") ? 0 : j.num("notchsize", 6);
    const qreal radius = j.num("radius", 4);
    QRectF body(0.5, 0.5, j.w() - 1, j.h() - 1 - nh);
    QPainterPath shape = rounded(body, radius);
    if (notch == QLatin1String("bottom")) {
        const qreal cx = j.w() / 2.0;
        QPainterPath tip;
        // Starts 1 px inside the body: the overlap lets united() melt both into one outline.
        tip.moveTo(cx - nh, body.bottom() - 1);
        tip.lineTo(cx, j.h() - 0.5);
        tip.lineTo(cx + nh, body.bottom() - 1);
        tip.closeSubpath();
        shape = shape.united(tip).simplified();
    }
    p.fillPath(shape, j.colour("fill", kPanel));
    p.setPen(QPen(j.colour("border", kLine), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

// The guides' speech bubbles: dashed white outline, caption, step counter, a tail.
void paintBubble(QPainter &p, Job &j)
{
    const QString tail = j.str("tail", "left");
    const qreal tl = 20, tb = 13; // tail length and half base
    // The inset leaves room for the 1.5 px pen. Only the side with the tail gives up another 20
    // px; the other three edges stay put.
    QRectF body(1.5, 1.5, j.w() - 3, j.h() - 3);
    if (tail == QLatin1String("left"))
        body.setLeft(tl + 1.5);
    else if (tail == QLatin1String("up"))
        body.setTop(tl + 1.5);
    else if (tail == QLatin1String("down"))
        body.setBottom(j.h() - tl - 1.5);
    else if (j.error->isEmpty())
        *j.error = QStringLiteral("tail must be left, up or down");
    // Lifts the body's lower edge only. A downward tail still ends at the image's bottom, so it
    // grows by the same amount, and a default left tail follows the body's new middle.
    body.setBottom(body.bottom() - j.num("trim", 0));
    QPainterPath shape = rounded(body, 10);
    QPainterPath tip;
    if (tail == QLatin1String("left")) {
        const qreal y = j.num("at", body.center().y());
        tip.moveTo(body.left() + 2, y - tb);
        tip.lineTo(1.5, y);
        tip.lineTo(body.left() + 2, y + tb);
    } else if (tail == QLatin1String("up")) {
        const qreal x = j.num("at", body.center().x());
        tip.moveTo(x - tb, body.top() + 2);
        tip.lineTo(x, 1.5);
        tip.lineTo(x + tb, body.top() + 2);
    } else {
        const qreal x = j.num("at", body.center().x());
        tip.moveTo(x - tb, body.bottom() - 2);
        tip.lineTo(x, j.h() - 1.5);
        tip.lineTo(x + tb, body.bottom() - 2);
    }
    tip.closeSubpath();
    shape = shape.united(tip).simplified();
    p.fillPath(shape, QColor(57, 111, 254, 46));
    QPen dash(Qt::white, 1.5, Qt::CustomDashLine, Qt::FlatCap, Qt::RoundJoin);
    // Dash lengths count in pen widths: 4 and 3 at 1.5 px make 6 px dashes with 4.5 px gaps.
    dash.setDashPattern({4, 3});
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);

    const qreal ty = j.num("texty", body.center().y());
    centredText(p, j.str("text"), font(j.num("font", 17), true), Qt::white, body.center().x(), ty);
    const QString counter = j.str("counter");
    if (!counter.isEmpty()) {
        const QFont f = font(14);
        const qreal cw = QFontMetricsF(f).horizontalAdvance(counter);
        const bool topLeft = j.str("counterpos", "br") == QLatin1String("tl");
        const qreal cx = topLeft ? body.left() + 16 + cw / 2 : body.right() - 16 - cw / 2;
        const qreal cy = topLeft ? body.top() + 18 : body.bottom() - 17;
        centredText(p, counter, f, kCyan, cx, cy);
    }
}

// Loading spinner: a dark card with a ring whose arc turns once over the sequence.
void paintSpinner(QPainter &p, Job &j)
{
    const QRectF card(0.5, 0.5, j.w() - 1, j.h() - 1);
    p.fillPath(rounded(card, 12), QColor(36, 40, 62, 235));
    p.setPen(QPen(QColor(255, 255, 255, 22), 1));
    p.drawPath(rounded(card, 12));
    const QPointF c(j.w() / 2.0, j.h() / 2.0 - 8);
    const qreal r = 22;
    const QRectF ring(c.x() - r, c.y() - r, 2 * r, 2 * r);
    p.setPen(QPen(QColor(255, 255, 255, 36), 5));
    p.drawEllipse(ring);
    const qreal t = j.t();
    // Qt counts angles counter-clockwise with 90 at the top, so the minus sign turns the arc
    // clockwise. At t = 0.25 it starts at 0, which is three o'clock, and runs on for 150 degrees.
    // The span's sine is back at its first value when t wraps, so the loop has no jump.
    const qreal start = -t * 360.0;
    const qreal span = 100 + 50 * qSin(2 * M_PI * t);
    QPen arc(kBlue, 5, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arc);
    p.drawArc(ring, int((90 + start) * 16), int(-span * 16));
    QPen head(kCyan, 5, Qt::SolidLine, Qt::RoundCap);
    p.setPen(head);
    p.drawArc(ring, int((90 + start) * 16), int(-12 * 16));
    // Three dots under the ring light up in turn.
    for (int i = 0; i < 3; ++i) {
        // Each dot blinks three times per sequence, dot i a third of a blink after the one before
        // it; the negative half of the sine is cut to 0 and leaves the dot faint.
        const qreal phase = qMax(0.0, qSin(2 * M_PI * (t * 3 - i / 3.0)));
        p.setPen(Qt::NoPen);
        p.setBrush(mix(QColor(255, 255, 255, 50), kInk, phase));
        p.drawEllipse(QPointF(j.w() / 2.0 - 12 + i * 12, j.h() - 20), 2.6, 2.6);
    }
}

// Header buttons: the hover colour fades in once; the close cross turns a quarter.
void paintHeaderButton(QPainter &p, Job &j)
{
    const qreal k = ease(j.u());
    // u() is 1 for a single frame, which would draw the hovered end. The still picture must show
    // the button at rest, so a is forced to 0.
    const bool still = j.frames <= 1;
    const qreal a = still ? 0 : k;
    QColor bg = j.colour("hover", kHover);
    bg.setAlphaF(bg.alphaF() * a);
    p.fillPath(rounded(QRectF(1, 1, j.w() - 2, j.h() - 2), 4), bg);
    const QColor fg = mix(kInk, Qt::white, a);
    const QString glyph = j.str("glyph", "close");
    const qreal g = 18;
    p.save();
    // Moves the origin to the centre so that the rotation turns the glyph on the spot; its box is
    // laid around (0, 0) for this.
    p.translate(j.w() / 2.0, j.h() / 2.0);
    // With a = 0.5 the cross stands at 45 degrees. Other glyphs dip by up to 2 px at that moment
    // and are back in place at a = 1, as the sine is 0 at both ends.
    if (glyph == QLatin1String("close"))
        p.rotate(90 * a);
    else
        p.translate(0, 2 * qSin(M_PI * a));
    j.glyph(p, glyph, QRectF(-g / 2, -g / 2, g, g), fg, 1.9);
    p.restore();
}

// The running start button: stripes slide under the caption, dots count along.
void paintRunning(QPainter &p, Job &j)
{
    const QRectF r(0, 0, j.w(), j.h());
    const QPainterPath shape = rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 4);
    p.fillPath(shape, j.colour("fill", kBlue));
    p.save();
    p.setClipPath(shape);
    const qreal period = 18;
    // The stripes shift by less than one period over the sequence; a full period would match the
    // start, so the loop closes.
    const qreal off = j.t() * period;
    QPainterPath stripes;
    // Each stripe leans right by the image height. Starting h + 18 px left of the image makes sure
    // the upper left corner is covered at every offset.
    for (qreal x = -j.h() - period; x < j.w() + period; x += period) {
        const qreal x0 = x + off;
        stripes.moveTo(x0, j.h());
        stripes.lineTo(x0 + 8, j.h());
        stripes.lineTo(x0 + 8 + j.h(), 0);
        stripes.lineTo(x0 + j.h(), 0);
        stripes.closeSubpath();
    }
    p.fillPath(stripes, QColor(255, 255, 255, 30));
    p.restore();
    const QString text = j.str("text");
    const QFont f = font(16, true);
    const qreal tw = QFontMetricsF(f).horizontalAdvance(text);
    const qreal cx = j.w() / 2.0 - 9;
    centredText(p, text, f, Qt::white, cx, j.h() / 2.0);
    // With 8 frames, frames 0 and 1 light no dot, 2 and 3 one, 4 and 5 two, 6 and 7 all three.
    const int lit = int(j.t() * 4) % 4; // 0..3 dots
    for (int i = 0; i < 3; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(i < lit ? QColor(Qt::white) : QColor(255, 255, 255, 70));
        p.drawEllipse(QPointF(cx + tw / 2 + 6 + i * 6, j.h() / 2.0 + 4), 1.7, 1.7);
    }
}

// The empty list page's large add button.
void paintDropZone(QPainter &p, Job &j)
{
    // Replaces the preset before the first colour() call; an edge on the manifest line still wins.
    // The disabled state repeats the pressed blue.
    j.preset = {{"edge", "#4A5168,#396FFE,#2355EB"}};
    p.fillRect(QRectF(0, 0, j.w(), j.h()), j.colour("bg", kPage));
    const QColor edge = j.colour("edge", kLine);
    QPen dash(edge, 2, Qt::CustomDashLine, Qt::FlatCap, Qt::RoundJoin);
    dash.setDashPattern({5, 4});
    p.setPen(dash);
    // Any state but normal counts as active here and below: tinted area, blue disc, white glyph
    // and caption.
    p.setBrush(j.e.state ? QColor(57, 111, 254, 18) : QColor(Qt::transparent));
    const qreal inset = j.h() < 250 ? 6 : 18;
    p.drawPath(rounded(QRectF(inset, inset, j.w() - 2 * inset, j.h() - 2 * inset), 10));
    // A small zone (the cut page's) keeps the same parts at about half the size.
    const bool small = inset < 18;
    const qreal k = small ? 0.5 : 1.0;
    // The disc sits above the middle to balance the captions. At height 400 its centre is 164 and
    // it ends at 210, with the caption at 246 and the subtext at 278.
    const QPointF c(j.w() / 2.0, j.h() / 2.0 - (small ? 22 : 36));
    p.setPen(Qt::NoPen);
    p.setBrush(j.e.state ? kBlue : kPanel);
    p.drawEllipse(c, 46 * k, 46 * k);
    j.glyph(p, j.str("glyph", "file-plus"), QRectF(c.x() - 28 * k, c.y() - 28 * k, 56 * k, 56 * k),
            j.e.state ? QColor(Qt::white) : kInk, small ? 2.0 : 1.7);
    centredText(p, j.str("text"), font(small ? 15 : 20, true), j.e.state ? QColor(Qt::white) : kInk,
                c.x(), c.y() + (small ? 44 : 82));
    centredText(p, j.str("subtext"), font(small ? 12 : 14), kMuted, c.x(),
                c.y() + (small ? 66 : 114));
}

// Preview placeholder: a record on the dark screen over a faint waveform.
void paintPlaceholder(QPainter &p, Job &j)
{
    p.fillRect(QRectF(0, 0, j.w(), j.h()), kScreen);
    const qreal cy = j.h() / 2.0;
    const int bars = 48;
    const qreal step = j.w() / qreal(bars);
    for (int i = 0; i < bars; ++i) {
        const qreal x = i * step + step / 2;
        // A fixed formula instead of random numbers gives the same bars on each run, between 6 and
        // 44 px high.
        const qreal hgt = 6 + 38 * qAbs(qSin(i * 0.55) * qCos(i * 0.17));
        p.fillPath(rounded(QRectF(x - 1.5, cy - hgt / 2, 3, hgt), 1.5), QColor("#1F2A45"));
    }
    const QPointF c(j.w() / 2.0, cy);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#202A44"));
    p.drawEllipse(c, 66, 66);
    p.setBrush(Qt::NoBrush);
    for (qreal r = 30; r <= 60; r += 7) {
        p.setPen(QPen(QColor("#2A3658"), 1));
        p.drawEllipse(c, r, r);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(c, 22, 22);
    j.glyph(p, j.str("glyph", "note"), QRectF(c.x() - 14, c.y() - 14, 28, 28), Qt::white, 2);
}

// A small note card: bulleted lines, each with an optional blue hint under it.
//   line1= hint1= line2= hint2= ...
void paintTipCard(QPainter &p, Job &j)
{
    const QRectF card(0.5, 0.5, j.w() - 1, j.h() - 1);
    p.setPen(QPen(kLine, 1));
    p.setBrush(kPanel);
    p.drawPath(rounded(card, 4));
    const QFont f = font(j.num("font", 12));
    const QFontMetricsF fm(f);
    const qreal lineH = fm.height() + 3;
    qreal y = 12 + fm.ascent();
    p.setFont(f);
    // Stops at the first missing number: line3 is not drawn when line2 is absent. Lines past the
    // card's height are cut by the image, so the size in the manifest has to fit them.
    for (int i = 1; j.has(QStringLiteral("line%1").arg(i)); ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(kCyan);
        p.drawEllipse(QPointF(14, y - fm.ascent() / 2 + 1), 2.2, 2.2);
        p.setPen(kInk);
        p.drawText(QPointF(22, y), j.str(QStringLiteral("line%1").arg(i)));
        y += lineH;
        const QString hint = j.str(QStringLiteral("hint%1").arg(i));
        if (!hint.isEmpty()) {
            p.setPen(kBlueHi);
            p.drawText(QPointF(22, y), hint);
            y += lineH;
        }
        y += 4;
    }
}

// Playing indicator: a level meter that bounces and loops seamlessly.
void paintEqualizer(QPainter &p, Job &j)
{
    p.fillRect(QRectF(0, 0, j.w(), j.h()), kScreen);
    const int bars = 25;
    const qreal bw = 8, gap = 6;
    // 25 bars of 8 px and 24 gaps of 6 make 344 px. In a narrower image x0 turns negative and the
    // outer bars are cut.
    const qreal total = bars * bw + (bars - 1) * gap;
    const qreal x0 = (j.w() - total) / 2;
    const qreal base = j.h() / 2.0;
    // One full turn over the sequence. The sines below use t and 2 * t, whole numbers of turns,
    // which is what makes the loop close; a factor such as 1.5 would jump.
    const qreal t = 2 * M_PI * j.t();
    for (int i = 0; i < bars; ++i) {
        // Holds the outer bars low: about 0.06 for the first bar and 1 for the middle one, i = 12.
        const qreal env = qSin(M_PI * (i + 0.5) / bars);
        // The weights 0.3 and 0.2 add up to the 0.5 offset, so v stays within 0 to 1 and can serve
        // as a mix() fraction.
        const qreal v = 0.5 + 0.3 * qSin(t + i * 0.9) + 0.2 * qSin(2 * t - i * 1.7);
        const qreal hgt = 8 + (j.h() * 0.62) * env * qBound(0.0, v, 1.0);
        const QRectF bar(x0 + i * (bw + gap), base - hgt / 2, bw, hgt);
        p.fillPath(rounded(bar, bw / 2), mix(kBlue, kCyan, env * v));
    }
}

// Range slider pieces.
void paintMarker(QPainter &p, Job &j)
{
    const qreal cx = j.w() / 2.0;
    const qreal cy = j.num("knob", 10);
    p.fillRect(QRectF(cx - 1, 0, 2, j.h()), QColor(255, 255, 255, 200));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(cx, cy), 6, 6);
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(cx, cy), 2.6, 2.6);
}

void paintHandle(QPainter &p, Job &j)
{
    // A bracket foot hanging under the track: flat side on the range's side.
    const bool lower = j.str("side", "lower") == QLatin1String("lower");
    const qreal w = j.w(), h = j.h();
    QPainterPath path;
    if (lower) {
        // Flat edge at the right, a 2 px rounded lower left corner and a sloping top.
        path.moveTo(w, 0);
        path.lineTo(w, h);
        path.lineTo(2, h);
        path.quadTo(0, h, 0, h - 2);
        path.lineTo(0, 4);
        path.lineTo(w - 3, 0);
    } else {
        // The same points mirrored, x becoming w - x; change both branches together.
        path.moveTo(0, 0);
        path.lineTo(0, h);
        path.lineTo(w - 2, h);
        path.quadTo(w, h, w, h - 2);
        path.lineTo(w, 4);
        path.lineTo(3, 0);
    }
    path.closeSubpath();
    p.fillPath(path, j.colour("fill", QColor("#FFE400")));
    p.fillRect(lower ? QRectF(w - 1, 0, 1, h) : QRectF(0, 0, 1, h), QColor(0, 0, 0, 60));
}

// The strip that joins a row of choice dots: a thin rounded line across the middle.
void paintTrack(QPainter &p, Job &j)
{
    const qreal t = j.num("thickness", 2), inset = j.num("inset", 8);
    p.fillPath(rounded(QRectF(inset, (j.h() - t) / 2, j.w() - 2 * inset, t), t / 2),
               j.colour("fill", kLine));
}

void paintRect(QPainter &p, Job &j)
{
    p.fillPath(rounded(QRectF(0, 0, j.w(), j.h()), j.num("radius", 0)),
               j.colour("fill", Qt::white));
}

void paintDot(QPainter &p, Job &j)
{
    const qreal d = qMin(j.w(), j.h());
    const QRectF r((j.w() - d) / 2 + 0.5, (j.h() - d) / 2 + 0.5, d - 1, d - 1);
    const QColor ring = j.colour("ring", Qt::transparent);
    const qreal rw = j.num("ringwidth", 1);
    p.setBrush(j.colour("fill", Qt::transparent));
    p.setPen(ring.alpha() ? QPen(ring, rw) : Qt::NoPen);
    // Fits the stroke's outer edge to the square. With d = 20 and rw = 3 the path is inset 1.5 and
    // the pen reaches out 1.5, filling exactly 20. Without a ring the fill itself takes the full
    // d.
    p.drawEllipse(ring.alpha() ? r.adjusted(rw / 2 - 0.5, rw / 2 - 0.5, 0.5 - rw / 2, 0.5 - rw / 2)
                               : r.adjusted(-0.5, -0.5, 0.5, 0.5));
    if (j.has("inner")) {
        const qreal id = j.num("innersize", d * 0.45);
        p.setPen(Qt::NoPen);
        p.setBrush(j.colour("inner", kBlue));
        p.drawEllipse(QPointF(j.w() / 2.0, j.h() / 2.0), id / 2, id / 2);
    }
}

// A large sign-in tile: a colour square, a glyph and its caption below.
void paintTile(QPainter &p, Job &j)
{
    const QRectF r(0.5, 0.5, j.w() - 1, j.h() - 1);
    p.fillPath(rounded(r, j.num("radius", 10)), j.colour("fill", kBlue));
    const qreal g = j.w() * j.num("scale", 0.42);
    const QColor fg = j.colour("fg", Qt::white);
    j.glyph(p, j.str("glyph"), QRectF((j.w() - g) / 2, j.h() * 0.36 - g / 2, g, g), fg,
            j.num("stroke", 1.8));
    centredText(p, j.str("text"), font(j.num("font", 16), true), fg, j.w() / 2.0, j.h() * 0.78);
}

// The sign-in dialog's left artwork: a blue band with the name, a line under it
// and a sound motif.
void paintWelcome(QPainter &p, Job &j)
{
    QLinearGradient band(0, 0, j.w() * 0.4, j.h());
    band.setColorAt(0, QColor("#4C7DFF"));
    band.setColorAt(1, QColor("#2A57E0"));
    p.fillRect(QRectF(0, 0, j.w(), j.h()), band);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 22));
    p.drawEllipse(QPointF(j.w() * 0.9, j.h() * 0.08), 90, 90);
    p.drawEllipse(QPointF(j.w() * 0.05, j.h() * 0.95), 110, 110);
    centredText(p, j.str("text"), font(22, true), Qt::white, j.w() / 2.0, j.h() * 0.26);
    centredText(p, j.str("subtext"), font(12), QColor(255, 255, 255, 210), j.w() / 2.0,
                j.h() * 0.26 + 34);
    const QPointF c(j.w() / 2.0, j.h() * 0.6);
    for (int i = 0; i < 3; ++i) {
        // Rings fade outwards: alpha 70, 50, 30 at radii 44, 62, 80. A fourth would have alpha 10
        // and a fifth -10, so the count cannot grow freely.
        p.setPen(QPen(QColor(255, 255, 255, 70 - 20 * i), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 44.0 + 18 * i, 44.0 + 18 * i);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(c, 34, 34);
    j.glyph(p, "note", QRectF(c.x() - 22, c.y() - 22, 44, 44), kBlue, 2.2);
    const int bars = 26;
    const qreal step = j.w() / qreal(bars);
    for (int i = 0; i < bars; ++i) {
        const qreal h = 8 + 30 * qAbs(qSin(i * 0.7) * qCos(i * 0.23));
        p.fillPath(rounded(QRectF(i * step + step / 2 - 2, j.h() * 0.86 - h / 2, 4, h), 2),
                   QColor(255, 255, 255, 60));
    }
}

// A small hint bubble: a light body with a pointer on its top edge at `at`.
void paintTip(QPainter &p, Job &j)
{
    const qreal nh = j.num("notch", 7);
    const qreal at = j.num("at", j.w() / 2.0);
    QPainterPath shape = rounded(QRectF(0.5, nh + 0.5, j.w() - 1, j.h() - nh - 1), 4);
    QPainterPath tip;
    tip.moveTo(at - nh, nh + 1);
    tip.lineTo(at, 0.5);
    tip.lineTo(at + nh, nh + 1);
    tip.closeSubpath();
    shape = shape.united(tip).simplified();
    p.fillPath(shape, j.colour("fill", QColor("#F4F6FB")));
    p.setPen(QPen(j.colour("border", QColor("#C9CEDD")), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

// An on/off switch: a pill track, blue when on, with its knob at that end.
void paintToggle(QPainter &p, Job &j)
{
    // Read by state, so on=0,1 with a two-item path group draws the off and the on picture from
    // one manifest line. An absent key or any value but 1 means off.
    const bool on = j.byState("on") == QLatin1String("1");
    const QRectF track(0.5, 0.5, j.w() - 1, j.h() - 1);
    p.fillPath(rounded(track, track.height() / 2), on ? j.colour("fill", kBlue) : kLine);
    // Leaves 2 px of track around the knob: at height 20 the track is 19 and the knob 15.
    const qreal d = track.height() - 4;
    const qreal x = on ? track.right() - 2 - d : track.left() + 2;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(Qt::white) : kInk);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

// Merge list link marks: a dotted connector from the row's edge to a small ring,
// so neighbouring rows read as one chain.
void paintLink(QPainter &p, Job &j)
{
    const bool top = j.str("end", "top") == QLatin1String("top");
    const QColor c = j.colour("colour", kMuted);
    const qreal cx = j.w() / 2.0;
    // Ring radius 2.6 plus half the pen, 0.7, is 3.3, so 3.5 px from the edge keeps the ring
    // whole.
    const qreal ringY = top ? j.h() - 3.5 : 3.5;
    p.setPen(QPen(c, 1.4, Qt::SolidLine, Qt::RoundCap));
    // Strokes of 1.2 px every 2.6 px. For top they run from the upper edge and stop 3 px before
    // the ring's centre; otherwise they start 3.5 px past it and run to the lower edge, where qMin
    // clips the last one.
    for (qreal y = top ? 0.8 : ringY + 3.5; top ? y < ringY - 3 : y < j.h(); y += 2.6)
        p.drawLine(QPointF(cx, y), QPointF(cx, qMin(y + 1.2, qreal(j.h()))));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(cx, ringY), 2.6, 2.6);
}

// Progress spinner of the merge cover: a ring on a dark disc whose bright arc
// goes round once over the sequence.
void paintTurn(QPainter &p, Job &j)
{
    const QPointF c(j.w() / 2.0, j.h() / 2.0);
    const qreal r = qMin(j.w(), j.h()) * 0.36;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(36, 40, 62, 200));
    p.drawEllipse(c, r + 22, r + 22);
    const QRectF ring(c.x() - r, c.y() - r, 2 * r, 2 * r);
    p.setPen(QPen(QColor(255, 255, 255, 30), 10));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    const qreal start = 90 - j.t() * 360.0;
    QConicalGradient g(c, start);
    g.setColorAt(0, kCyan);
    g.setColorAt(0.3, kBlue);
    g.setColorAt(0.75, QColor(57, 111, 254, 0));
    g.setColorAt(1, QColor(57, 111, 254, 0));
    p.setPen(QPen(QBrush(g), 10, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, int(start * 16), int(-250 * 16));
    p.setPen(Qt::NoPen);
    p.setBrush(kCyan);
    const qreal a = qDegreesToRadians(start);
    // The y term is subtracted because image y grows downwards while the angle is
    // counter-clockwise; at t = 0 the dot sits at twelve o'clock.
    p.drawEllipse(QPointF(c.x() + r * qCos(a), c.y() - r * qSin(a)), 6, 6);
}

using PaintFn = void (*)(QPainter &, Job &);

// Maps the painter name of a manifest line to its function. A new painter needs an entry here to
// be reachable and to show up in painterNames().
const QMap<QString, PaintFn> &painters()
{
    static const QMap<QString, PaintFn> m = {
        {"button", paintButton},
        {"glyph", paintGlyph},
        {"badge", paintBadge},
        {"logo", paintLogo},
        {"avatar", paintAvatar},
        {"menupanel", paintMenuPanel},
        {"popup", paintPopup},
        {"bubble", paintBubble},
        {"spinner", paintSpinner},
        {"headerbutton", paintHeaderButton},
        {"running", paintRunning},
        {"dropzone", paintDropZone},
        {"placeholder", paintPlaceholder},
        {"equalizer", paintEqualizer},
        {"marker", paintMarker},
        {"handle", paintHandle},
        {"track", paintTrack},
        {"rect", paintRect},
        {"dot", paintDot},
        {"tile", paintTile},
        {"welcome", paintWelcome},
        {"tip", paintTip},
        {"toggle", paintToggle},
        {"link", paintLink},
        {"turn", paintTurn},
        {"tipcard", paintTipCard},
    };
    return m;
}

} // namespace

QString artFontFamily()
{
    return QStringLiteral("WenQuanYi Micro Hei");
}

QImage drawEntry(const Entry &e, int frame, int frames, QString *error)
{
    // Needed because the checks in Job and the painters write only into an empty string; an old
    // message would hide a new one and drop a good image.
    error->clear();
    const auto fn = painters().value(e.painter);
    if (!fn) {
        *error = QStringLiteral("unknown painter \"%1\"").arg(e.painter);
        return QImage();
    }
    QImage img(e.size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and many painters leave areas uncovered.
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        Job j{e, frame, frames, error, {}};
        fn(p, j);
    }
    if (!error->isEmpty())
        return QImage();
    return img;
}

QStringList painterNames()
{
    // Sorted, as QMap keeps its keys in order.
    return painters().keys();
}

} // namespace art
