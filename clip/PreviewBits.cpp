/*
 * Works out where the first-use bubbles and the volume pop-up go, next to the widgets they belong
 * to. Bubbles are placed in the page's coordinates, the volume frame in global ones. A bubble is
 * shown once; from then on each timer tick passes a fresh place from rangeHintAt() or timeHintAt()
 * to bob(), so it follows a layout that moves.
 */
#include "PreviewBits.h"

#include "ClueFrame.h"
#include "VolumeFrame.h"

namespace previewbits {

ClueFrame *showRangeHint(QWidget *page, QWidget *slider)
{
    auto *hint = new ClueFrame(0, QStringLiteral("拖动指针选择片段。"), page);
    const QPoint at = slider->mapTo(page, QPoint(0, 0));
    hint->move(at.x(), at.y() + slider->height());
    hint->show();
    return hint;
}

ClueFrame *showTimeHint(QWidget *page, QWidget *startButton)
{
    auto *hint = new ClueFrame(1, QStringLiteral("点击选择当前时间"), page);
    const QPoint at = startButton->mapTo(page, QPoint(0, 0));
    hint->move(at.x() + 30 - hint->width(), at.y() + startButton->height());
    hint->show();
    return hint;
}

void bob(ClueFrame *hint, int &step, const QPoint &at)
{
    // The caller keeps step, which runs 0..20: step 4 gives 4 px, 10 gives 10, 15 gives 5.
    const int offset = step < 10 ? step : 20 - step;
    hint->move(at.x(), at.y() + offset);
    step = step < 20 ? step + 1 : 0;
}

QPoint rangeHintAt(QWidget *page, QWidget *slider)
{
    const QPoint at = slider->mapTo(page, QPoint(0, 0));
    return QPoint(at.x() - 3, at.y() + slider->height());
}

QPoint timeHintAt(QWidget *page, ClueFrame *hint, QWidget *startButton, QWidget *endButton)
{
    const QPoint at = startButton->mapTo(page, QPoint(0, 0));
    return QPoint(at.x() - hint->width() + 25, at.y() + endButton->height());
}

void showVolumeFrame(VolumeFrame *frame, QWidget *button, int value)
{
    frame->setValue(value);
    const QPoint top = button->mapToGlobal(QPoint(0, 0));
    // A frame 20 px wide over a 40 px button at x 300 goes to 300 - 10 + 20 = 310, so both have
    // their middle at 320.
    frame->move(top.x() - frame->width() / 2 + button->width() / 2, top.y() - frame->height() - 5);
    frame->showNormal();
    frame->setFocus();
    frame->activateWindow();
}

} // namespace previewbits
