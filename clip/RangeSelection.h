#pragma once

#include <QObject>
#include <QPointer>

class ClueFrame;
class QTime;
class QTimeEdit;
class QWidget;
class RangeSlider;

// The range of the cut and extraction pages: the slider's two handles, the two time
// fields beside them, the clock buttons, the audition's end and the two first-use
// bubbles that bob under the slider and the start button. The page owns one, forwards
// its slider and field slots to it and does the seeking it asks for.
class RangeSelection : public QObject
{
    Q_OBJECT
public:
    struct Parts
    {
        RangeSlider *slider;
        QTimeEdit *startEdit;
        QTimeEdit *endEdit;
        QWidget *startButton;
        QWidget *endButton;
    };
    // The bubbles are shown on `page`.
    RangeSelection(const Parts &parts, QWidget *page);

    // What the slider draws (RangeSlider::mode); repaints.
    void setMode(int mode);
    // Whether the fields follow the handles (a page in a mode of no use to it leaves them).
    void setFieldsFollow(bool on) { fieldsFollow = on; }
    // No input: an empty range at 0. An input of `lengthMs`: all of it.
    void clear();
    void select(int lengthMs);

    // The slider's signals, with their sender: only the slider's own count.
    void pressed(QObject *from);
    void released(QObject *from);
    void lowerMoved(QObject *from, int value);
    void upperMoved(QObject *from, int value);
    void dragged(QObject *from);
    // A handle is held: the position ticks leave the marker alone.
    bool held() const { return sliderPressed; }

    // The time fields, while an input is current (`hasInput`), move the handles; an end
    // below the start pushes the other one along.
    void startEdited(const QTime &time, bool hasInput);
    void endEdited(const QTime &time, bool hasInput);
    // The clock buttons: a handle to the position marker.
    void startAtMarker();
    void endAtMarker();

    // The audition plays the range once. True, once, when `positionMs` reaches its end.
    void setAuditioning(bool on) { auditioning_ = on; }
    bool auditioning() const { return auditioning_; }
    bool auditionEndsAt(qint64 positionMs);

    // The bubbles: shown with an input until dismissed for good (the settings keep that).
    void showHints();
    void hideRangeHint();
    // An emptied list forgets the time bubble; the next input brings it back.
    void dropTimeHint();
    // Another tab hides the time bubble; coming back shows it again.
    void setTimeHintAway(bool away);
    ClueFrame *rangeHint() const;
    ClueFrame *timeHint() const;
    int rangeHintTimerId() const { return rangeHintTimerId_; }
    int timeHintTimerId() const { return timeHintTimerId_; }

signals:
    // The handle was let go at `ms`: the preview goes there and plays.
    void releasedAt(int ms);
    // The lower handle moved while the fields follow.
    void lowerChanged(int ms);
    // The start field moved the lower handle to `ms`: the preview goes there.
    void startSet(int ms);

public slots:
    // A bubble's close button: that bubble goes for good.
    void closeTimeEditTip();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void restartTimer(int &id);
    void stopTimer(int &id);

    Parts parts;
    QWidget *page;
    bool fieldsFollow = true;
    bool sliderPressed = false;
    bool auditioning_ = false;
    QPointer<ClueFrame> rangeHint_;
    int rangeHintTimerId_ = -1;
    int rangeHintStep = 0;
    QPointer<ClueFrame> timeHint_;
    int timeHintTimerId_ = -1;
    int timeHintStep = 0;
    bool timeHintHiddenByTab = false;
};
