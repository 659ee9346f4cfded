/*
 * Maps values to pixels and back, and builds a mouse-driven, self-painted slider on that
 * arithmetic. Painting and hit tests both place things through xOf(), so what is drawn and what
 * can be grabbed stay together. A press picks at most one part and stores dragOffset, moves turn
 * the pointer into a value through xToValue(), and the release announces the end and clears the
 * grab. The span is cached, so each change of a bound has to go through updateSpan().
 */
#include "RangeSlider.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <climits>
#include <cmath>

namespace rangeslider {

int trackLength(int width)
{
    return width - 16;
}

// Scales the value's share of the span onto the track and cuts off the fraction. With minimum 0,
// span 100 and width 216 the track is 200 pixels long, so value 50 stands at 200 × 0.5 + 8 = 108.
int valueToX(int value, int minimum, int span, int width)
{
    const float f = span == 0 ? 0.0f : float(qint64(value) - minimum) / float(span);
    return int(float(trackLength(width)) * f + 8.0f);
}

bool xToValue(int g, int minimum, int span, int width, int *value)
{
    const int length = trackLength(width);
    if (length < 1)
        return false;
    // The inverse of valueToX(): x = 108 on a 200-pixel track with span 100 gives 100 / 200 × 100
    // = 50. A position off the track gives a value outside the range, so callers clamp. Bounding
    // comes before the cast because converting a double that doesn't fit an int is undefined.
    const double v = double(minimum) + double(g - 8) / double(length) * double(span);
    *value = int(qBound(double(INT_MIN), std::trunc(v), double(INT_MAX)));
    return true;
}

// One hundredth of the span, at least 1: a span of 250 steps by 2, one of 40 by 1.
int pressStep(int span)
{
    return span < 100 ? 1 : span / 100;
}

// Inner marks at 7 + k * step for k = 1..last; a zero step puts them all on x = 7.
static void addInnerMarks(QVector<int> &marks, qint64 step, qint64 last)
{
    if (last < 1)
        return;
    if (step == 0) {
        marks << 7;
        return;
    }
    for (qint64 k = 1; k <= last; ++k)
        marks << int(7 + k * step);
}

// Mode 2 divides evenly: width 216 and 4 parts give step 50 and inner marks at 57, 107 and 157,
// behind the end marks 6 and 208.
QVector<int> divisionMarks(int mode, int width, int partCount, int splitLength, int maximum)
{
    QVector<int> marks{6, width - 8};
    const int length = trackLength(width);
    if (length < 1)
        return marks;
    if (mode == 2) {
        if (partCount >= 2)
            addInnerMarks(marks, length / partCount, partCount - 1);
    } else if (mode == 3) {
        if (splitLength < 1 || maximum < 1)
            return marks;
        const int n = maximum / splitLength;
        // With a remainder, all n marks lie inside the track: maximum 100 and split 30 give step
        // 60 and marks at 67, 127 and 187. Without one, the last mark would fall on the end mark,
        // so only n - 1 are added. The product is taken in 64 bits because it can exceed an int.
        if (maximum % splitLength != 0)
            addInnerMarks(marks, qint64(length) * splitLength / maximum, n);
        else if (n >= 2)
            addInnerMarks(marks, length / n, n - 1);
    }
    return marks;
}

} // namespace rangeslider

namespace {

bool inRect(const QPoint &p, int x, int y, int w, int h)
{
    // Both far edges count as inside, so a width of 8 covers 9 pixel columns.
    return p.x() >= x && p.x() <= x + w && p.y() >= y && p.y() <= y + h;
}

} // namespace

RangeSlider::RangeSlider(QWidget *parent) : QWidget(parent)
{
    lowerHandleImage.load(QStringLiteral(":/Res/player/icon_tz_01.png"));
    upperHandleImage.load(QStringLiteral(":/Res/player/icon_tz_02.png"));
    markerImage.load(QStringLiteral(":/Res/player/ico_jindu.png"));
    divisionImage.load(QStringLiteral(":/Res/player/ico_fenge.png"));
    setAttribute(Qt::WA_MouseTracking);
}

int RangeSlider::clamp(int value) const
{
    return qMax(qMin(value, maximum_), minimum_);
}

int RangeSlider::xOf(int value) const
{
    return rangeslider::valueToX(value, minimum_, span, width());
}

void RangeSlider::updateSpan()
{
    // Subtracted in 64 bits and capped, since a range from a large negative to a large positive
    // bound can exceed an int.
    span = int(qMin(qint64(maximum_) - minimum_, qint64(INT_MAX)));
}

void RangeSlider::setRange(int min, int max)
{
    setMinimum(min);
    setMaximum(max);
}

// A value above the maximum swaps the roles instead of being refused: on 0..100, setMinimum(150)
// gives 100..150. setMaximum() mirrors this below the minimum.
void RangeSlider::setMinimum(int value)
{
    if (value > maximum_) {
        minimum_ = maximum_;
        maximum_ = value;
    } else {
        minimum_ = value;
    }
    updateSpan();
    update();
    emit rangeChanged(minimum_, maximum_);
}

void RangeSlider::setMaximum(int value)
{
    if (value < minimum_) {
        maximum_ = minimum_;
        minimum_ = value;
    } else {
        maximum_ = value;
    }
    updateSpan();
    update();
    emit rangeChanged(minimum_, maximum_);
}

void RangeSlider::setCurrentValue(int value)
{
    currentValue_ = clamp(value);
    update();
    // Emitted even when the value stays the same, so a slot that sets the value again from this
    // signal would recurse.
    emit currentValueChanged(currentValue_);
}

// Takes the position marker along to the lower value, as dragging the lower handle does;
// setUpperValue() leaves the marker alone.
void RangeSlider::setLowerValue(int value)
{
    lowerValue_ = clamp(value);
    currentValue_ = lowerValue_;
    update();
    emit currentValueChanged(currentValue_);
    emit lowerValueChanged(lowerValue_);
}

void RangeSlider::setUpperValue(int value)
{
    upperValue_ = clamp(value);
    update();
    emit upperValueChanged(upperValue_);
}

QSize RangeSlider::minimumSizeHint() const
{
    return QSize(44, 14);
}

void RangeSlider::mousePressEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint p = event->pos();
    const int upperX = xOf(upperValue_);
    const int lowerX = xOf(lowerValue_);
    const int markerX = xOf(currentValue_);
    // The handles lie on opposite sides of their values, so with equal values they share only the
    // column at x, which goes to the upper one. The marker is tested last and yields to both.
    upperGrabbed = inRect(p, upperX, 14, 8, 12);
    lowerGrabbed = !upperGrabbed && inRect(p, lowerX - 8, 14, 8, 12);
    markerGrabbed = !upperGrabbed && !lowerGrabbed && inRect(p, markerX - 7, 3, 14, 20);

    if (lowerGrabbed) {
        // Makes the drag reference the centre of the 8-pixel handle, 4 pixels left of its value's
        // x; the upper handle's lies 4 pixels to the right.
        dragOffset = p.x() - lowerX + 4;
        emit rangesliderPress();
    } else if (upperGrabbed) {
        dragOffset = p.x() - upperX - 4;
    } else if (markerGrabbed) {
        dragOffset = p.x() - markerX;
        emit rangesliderPress();
    } else {
        if (p.y() >= 6 && p.y() <= height() - 6) {
            const int step = rangeslider::pressStep(span);
            // Worked out in 64 bits, so a step near the int limits saturates instead of
            // overflowing before the clamp.
            const qint64 moved =
                p.x() < markerX - 7 ? qint64(currentValue_) - step : qint64(currentValue_) + step;
            currentValue_ = clamp(int(qBound(qint64(INT_MIN), moved, qint64(INT_MAX))));
            emit currentValueChanged(currentValue_);
            update();
        }
        emit rangesliderPress();
    }
}

void RangeSlider::mouseReleaseEvent(QMouseEvent *)
{
    if (lowerGrabbed)
        emit rangesliderRelease();
    else if (upperGrabbed)
        emit upperValueRelease(upperValue_);
    else
        emit rangesliderRelease();
    // Cleared last, because the branches above still read the flags to choose the signal.
    lowerGrabbed = upperGrabbed = markerGrabbed = false;
}

void RangeSlider::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking delivers moves without a held button too; those end here.
    if (!(event->buttons() & Qt::LeftButton) || !(lowerGrabbed || upperGrabbed || markerGrabbed))
        return;
    const int g = event->pos().x() - dragOffset;
    int v = 0;
    if (!rangeslider::xToValue(g, minimum_, span, width(), &v))
        return; // no track to map a position on

    if (lowerGrabbed) {
        bool changed = true;
        // Well past the upper handle, the lower value is pinned to the upper one; just past it,
        // the value is left alone. On 0..100 at width 216 with the upper value 50 (x = 108), g =
        // 110 maps to 51 and changes nothing, while g = 113 pins to 50.
        if (g - 4 > xOf(upperValue_))
            lowerValue_ = clamp(upperValue_);
        else if (v > upperValue_)
            changed = false;
        else
            lowerValue_ = clamp(v);
        if (changed) {
            currentValue_ = lowerValue_;
            emit currentValueChanged(currentValue_);
            update();
            emit lowerValueChanged(lowerValue_);
            update();
        }
        emit dragValueChange();
    } else if (upperGrabbed) {
        bool changed = true;
        if (g < xOf(lowerValue_) - 4)
            upperValue_ = clamp(lowerValue_);
        else if (v < lowerValue_)
            changed = false;
        else
            upperValue_ = clamp(v);
        if (changed) {
            emit upperValueChanged(upperValue_);
            update();
        }
        emit dragValueChange();
    } else {
        currentValue_ = clamp(v);
        emit currentValueChanged(currentValue_);
        update();
        // Carries the unclamped value, which may lie outside the range when the pointer leaves the
        // track; currentValueChanged carries the clamped one.
        emit rangesliderDrag(v);
    }
}

void RangeSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const int length = rangeslider::trackLength(w);
    const int y = (h - 2) / 2;
    const int markerX = xOf(currentValue_);
    const int lowerX = xOf(lowerValue_);
    const int upperX = xOf(upperValue_);

    if (length > 0)
        painter.fillRect(QRect(8, y, length, 2), trackColour);
    if (markerX - 7 > 0)
        painter.fillRect(QRect(8, y, markerX - 7, 2), playedColour);
    // Painted after the played part, so the range colour covers it where they overlap.
    if (mode == 1 && upperX > lowerX)
        painter.fillRect(QRect(lowerX, y, upperX - lowerX, 2), rangeColour);

    painter.drawPixmap(markerX - 7, 3, markerImage);

    if (mode == 1) {
        painter.drawPixmap(QRect(lowerX - 8, 14, 8, 12), lowerHandleImage);
        painter.drawPixmap(QRect(upperX, 14, 8, 12), upperHandleImage);
    } else if (mode == 2 || mode == 3) {
        const int markY = (h - 20) / 2;
        const QVector<int> marks =
            rangeslider::divisionMarks(mode, w, partCount, splitLength, maximum_);
        for (int x : marks)
            painter.drawPixmap(x, markY, divisionImage);
    }
}

void RangeSlider::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}
