#pragma once

#include <QPoint>
#include <QTime>

class ClueFrame;
class QWidget;
class VolumeFrame;

// What the cut and extraction pages' previews share: times of day as milliseconds, the
// two first-use bubbles and the volume pop-up's place.
namespace previewbits {

constexpr int kPositionMs = 50;
constexpr int kHintMs = 100;

inline QTime timeOf(qint64 ms)
{
    return QTime(0, 0).addMSecs(int(ms));
}

// A null time counts as 0.
inline int msOf(const QTime &t)
{
    return t.isValid() ? t.msecsSinceStartOfDay() : 0;
}

// The drag hint under `slider` and the time hint under `startButton`, shown on `page`.
ClueFrame *showRangeHint(QWidget *page, QWidget *slider);
ClueFrame *showTimeHint(QWidget *page, QWidget *startButton);
// One 100 ms tick of a bubble: 0, 1 .. 10 .. 1, 0 px below `at`.
void bob(ClueFrame *hint, int &step, const QPoint &at);
// Where the ticks keep each bubble.
QPoint rangeHintAt(QWidget *page, QWidget *slider);
QPoint timeHintAt(QWidget *page, ClueFrame *hint, QWidget *startButton, QWidget *endButton);

// Shows `frame` with `value`, centred 5 px above `button`, focused and active.
void showVolumeFrame(VolumeFrame *frame, QWidget *button, int value);

} // namespace previewbits
