#pragma once

#include <QColor>
#include <QPixmap>
#include <QVector>
#include <QWidget>

// The slider's arithmetic, kept apart from the widget so it can be checked
// without painting. W is the widget's width; the track runs from x = 8 over
// W - 16 pixels.
namespace rangeslider {

int trackLength(int width);

// Pixel position of `value`; every value stands at x = 8 while the span is 0.
int valueToX(int value, int minimum, int span, int width);

// The value under the reference x `g` of a drag, not clamped (only saturated
// to the int range). False when the track is too short to map a position.
bool xToValue(int g, int minimum, int span, int width, int *value);

// How far a press beside the marker moves it.
int pressStep(int span);

// x positions of the division images of mode 2 and 3, both end marks first.
// Only the end marks when a division would be by zero or the track is too
// short. Marks that would stand on the same pixel are given once.
QVector<int> divisionMarks(int mode, int width, int partCount, int splitLength, int maximum);

} // namespace rangeslider

// The self-painted timeline of the audio previews: track, played part and
// position marker, plus the selected range (mode 1) or division marks (2, 3).
class RangeSlider : public QWidget
{
    Q_OBJECT
public:
    explicit RangeSlider(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

    void setRange(int min, int max);
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int lowerValue() const { return lowerValue_; }
    int upperValue() const { return upperValue_; }
    int currentValue() const { return currentValue_; }

    // 0 position only, 1 range with handles, 2 partCount parts, 3 a mark every
    // splitLength units. Written by the pages, who repaint afterwards.
    int mode = 0;
    int partCount = 2;
    int splitLength = 0;

public slots:
    void setLowerValue(int value);
    void setUpperValue(int value);
    void setMinimum(int value);
    void setMaximum(int value);
    void setCurrentValue(int value);

signals:
    void lowerValueChanged(int value);
    void upperValueChanged(int value);
    void currentValueChanged(int value);
    void rangeChanged(int minimum, int maximum);
    void rangesliderDrag(int value);
    void rangesliderPress();
    void rangesliderRelease();
    void lowerValueRelease(int value);
    void upperValueRelease(int value);
    void dragValueChange();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

    int minimum_ = 0;
    int maximum_ = 0;
    int lowerValue_ = 0;
    int upperValue_ = 0;
    int currentValue_ = 0;
    bool lowerGrabbed = false;
    bool upperGrabbed = false;
    bool markerGrabbed = false;
    int span = 0;
    int dragOffset = 0;
    QColor trackColour{154, 154, 154};
    QColor playedColour{255, 255, 255};
    QColor rangeColour{255, 228, 0};
    QPixmap lowerHandleImage;
    QPixmap upperHandleImage;
    QPixmap markerImage;
    QPixmap divisionImage;

private:
    int clamp(int value) const;
    int xOf(int value) const;
    void updateSpan();
};
