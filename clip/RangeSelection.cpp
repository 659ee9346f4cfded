/*
 * Keeps the slider's handles and the two time fields in step, with the slider holding the range
 * itself. Moved handles write the fields, and edited fields move the handles. The page passes the
 * slider's signals in with their sender, and those of another object are ignored; seeking is left
 * to the page through this object's signals. Each bubble has its own timer, which moves it only
 * while it is visible.
 */
#include "RangeSelection.h"

#include "ClueFrame.h"
#include "PreviewBits.h"
#include "RangeSlider.h"
#include "UserInfoManager.h"

#include <QTimeEdit>
#include <QTimerEvent>

using namespace previewbits;

RangeSelection::RangeSelection(const Parts &parts, QWidget *page)
    : QObject(page), parts(parts), page(page)
{
    RangeSlider *slider = parts.slider;
    // A stand-by scale with both handles at 0, until select() sets the length of a real input.
    slider->setRange(0, 100);
    slider->setLowerValue(0);
    slider->setUpperValue(0);
    setMode(0);
    slider->setFixedHeight(26);
}

void RangeSelection::setMode(int mode)
{
    parts.slider->mode = mode;
    parts.slider->update();
}

void RangeSelection::clear()
{
    parts.slider->setCurrentValue(0);
    parts.slider->setLowerValue(0);
    parts.slider->setUpperValue(0);
}

void RangeSelection::select(int lengthMs)
{
    // The scale goes first, so that the handles are set against the new length and not the
    // previous input's.
    parts.slider->setRange(0, lengthMs);
    parts.slider->setCurrentValue(0);
    parts.slider->setLowerValue(0);
    parts.slider->setUpperValue(lengthMs);
}

// ---------------------------------------------------------------- the slider

void RangeSelection::pressed(QObject *from)
{
    if (from == parts.slider)
        sliderPressed = true;
}

void RangeSelection::released(QObject *from)
{
    if (from != parts.slider)
        return;
    sliderPressed = false;
    // The value sent is the position marker's, not that of either handle.
    emit releasedAt(parts.slider->currentValue());
}

// The fields follow the handles whatever the slider draws: a guide may have changed that.
void RangeSelection::lowerMoved(QObject *from, int value)
{
    if (from != parts.slider || !fieldsFollow)
        return;
    parts.startEdit->setTime(timeOf(value));
    emit lowerChanged(value);
}

void RangeSelection::upperMoved(QObject *from, int value)
{
    if (from == parts.slider && fieldsFollow)
        parts.endEdit->setTime(timeOf(value));
}

void RangeSelection::dragged(QObject *from)
{
    if (from != parts.slider || !rangeHint_ || rangeHint_->isHidden())
        return;
    // A first drag counts as having understood the hint, so the setting keeps showHints() from
    // making another. The timer may go on, as timerEvent() skips a hidden bubble.
    rangeHint_->hide();
    gUserInfo->clueTip = true;
}

// ---------------------------------------------------------------- the fields and buttons

void RangeSelection::startEdited(const QTime &time, bool hasInput)
{
    // While the slider is held, lowerMoved() writes this field itself. Taking that change as typed
    // would send startSet, and with it a seek, at each step of the drag.
    if (!hasInput || sliderPressed)
        return;
    const int v = msOf(time);
    RangeSlider *slider = parts.slider;
    slider->setLowerValue(v);
    // In a range of 2000..5000, a typed start of 8000 would leave the upper handle below it, so
    // that one is set to 8000 as well.
    if (slider->upperValue() < slider->lowerValue())
        slider->setUpperValue(v);
    emit startSet(v);
}

void RangeSelection::endEdited(const QTime &time, bool hasInput)
{
    if (!hasInput)
        return;
    const int v = msOf(time);
    RangeSlider *slider = parts.slider;
    slider->setUpperValue(v);
    if (slider->upperValue() < slider->lowerValue())
        slider->setLowerValue(v);
}

void RangeSelection::startAtMarker()
{
    parts.slider->setLowerValue(parts.slider->currentValue());
}

void RangeSelection::endAtMarker()
{
    parts.slider->setUpperValue(parts.slider->currentValue());
}

bool RangeSelection::auditionEndsAt(qint64 positionMs)
{
    // Position ticks rarely hit the end exactly, hence the comparison: with the end at 5000, ticks
    // at 4980 and 5030 stop at the second. Clearing the flag makes later ticks return false.
    if (!auditioning_ || positionMs < parts.slider->upperValue())
        return false;
    auditioning_ = false;
    return true;
}

// ---------------------------------------------------------------- the bubbles

void RangeSelection::showHints()
{
    // A bubble that exists but is hidden is not made again; only a null pointer and an unset
    // setting lead to a new one.
    if (!gUserInfo->clueTip && !rangeHint_) {
        rangeHint_ = showRangeHint(page, parts.slider);
        connect(rangeHint_, &ClueFrame::closeframe, this, &RangeSelection::closeTimeEditTip);
        restartTimer(rangeHintTimerId_);
    }
    if (!gUserInfo->timeTip() && !timeHint_) {
        timeHint_ = showTimeHint(page, parts.startButton);
        connect(timeHint_, &ClueFrame::closeframe, this, &RangeSelection::closeTimeEditTip);
        restartTimer(timeHintTimerId_);
    }
}

void RangeSelection::hideRangeHint()
{
    if (rangeHint_)
        rangeHint_->hide();
}

void RangeSelection::dropTimeHint()
{
    if (!timeHint_ || timeHint_->isHidden())
        return;
    timeHint_->close();
    timeHint_->deleteLater();
    // deleteLater() leaves the object alive for now, so the pointer is cleared at once; otherwise
    // showHints() could still find the old bubble and make no new one.
    timeHint_ = nullptr;
    stopTimer(timeHintTimerId_);
}

// The flag remembers that the tab did the hiding, so a bubble hidden for another reason stays
// hidden when the user comes back.
void RangeSelection::setTimeHintAway(bool away)
{
    if (!away) {
        if (timeHintHiddenByTab) {
            timeHintHiddenByTab = false;
            if (timeHint_)
                timeHint_->show();
        }
    } else if (timeHint_ && !timeHint_->isHidden()) {
        timeHint_->hide();
        timeHintHiddenByTab = true;
    }
}

ClueFrame *RangeSelection::rangeHint() const
{
    return rangeHint_;
}

ClueFrame *RangeSelection::timeHint() const
{
    return timeHint_;
}

void RangeSelection::closeTimeEditTip()
{
    // The second test matters for a direct call: sender() is null then and would equal an empty
    // rangeHint_. Whatever is not the range bubble dismisses the time bubble.
    if (sender() == rangeHint_ && rangeHint_) {
        gUserInfo->clueTip = true;
        rangeHint_->close();
        stopTimer(rangeHintTimerId_);
        return;
    }
    gUserInfo->setTimeTip(true);
    if (timeHint_) {
        timeHint_->close();
        stopTimer(timeHintTimerId_);
    }
}

void RangeSelection::restartTimer(int &id)
{
    // A timer still running under this id would otherwise lose its id and tick on with nothing to
    // stop it.
    stopTimer(id);
    id = startTimer(kHintMs);
}

void RangeSelection::stopTimer(int &id)
{
    if (id != -1)
        killTimer(id);
    id = -1;
}

void RangeSelection::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (id == rangeHintTimerId_) {
        if (rangeHint_ && !rangeHint_->isHidden())
            bob(rangeHint_, rangeHintStep, rangeHintAt(page, parts.slider));
    } else if (id == timeHintTimerId_) {
        if (timeHint_ && !timeHint_->isHidden())
            bob(timeHint_, timeHintStep,
                timeHintAt(page, timeHint_, parts.startButton, parts.endButton));
    } else {
        QObject::timerEvent(event);
    }
}
