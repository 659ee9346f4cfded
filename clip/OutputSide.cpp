/*
 * Keeps the output rows in a list widget, each with an Entry through which the BatchQueue sees it.
 * Rows report back by signals: a start raises the running count, an end lowers it and is passed on
 * to the queue, and a removal swaps the row for a detached copy that waits in the removed list. A
 * timer sweeps that list until its copies are too old, while undo() puts them back as ordinary
 * rows. The entries hash owns the Entry objects and the queue gets plain pointers to them, so a
 * row has to leave the queue before its entry is dropped.
 */
#include "OutputSide.h"

#include "BatchQueue.h"
#include "FragmentJob.h"
#include "OutputItem.h"

#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimerEvent>

namespace {

const int kRowHeight = 33;
const int kSweepMs = 1000;
// A copy goes at the first sweep that finds it at least 5000 ms old, so with a sweep each second
// it lives for roughly 5 to 6 seconds.
const int kKeepMs = 4999;

} // namespace

// What the batch sees of a row: it can start when ticked and idle.
struct OutputSide::Entry : BatchRow
{
    explicit Entry(OutputItem *r) : row(r) {}
    bool canStart() const override { return row->isChecked() && row->canStart(); }
    void startJob() override { row->startJob(); }
    bool isRunning() const override { return row->isJobRunning(); }
    OutputItem *row;
};

OutputSide::OutputSide(int mode_, const Form &form_, QObject *parent)
    : QObject(parent), mode(mode_), form(form_), queue(new BatchQueue(this))
{
    connect(queue, &BatchQueue::finished, this, &OutputSide::batchEnded);
}

OutputSide::~OutputSide()
{
    // The queue is emptied while the entries it points to still exist. The removed copies have no
    // parent and sit in no list, so they are deleted by hand.
    queue->clear();
    for (const Removed &r : removed)
        delete r.row;
}

int OutputSide::rowCount() const
{
    return form.list->count();
}

OutputItem *OutputSide::row(int index) const
{
    return qobject_cast<OutputItem *>(form.list->itemWidget(form.list->item(index)));
}

int OutputSide::runningCount() const
{
    QMutexLocker lock(&runningMutex);
    return running;
}

bool OutputSide::isWorking() const
{
    // The footer's page stands for the whole batch, which also covers a moment between two rows
    // when none of them is running.
    if (form.footer->currentIndex() == 1)
        return true;
    for (int i = 0; i < rowCount(); ++i)
        if (OutputItem *r = row(i); r && r->isJobRunning())
            return true;
    return false;
}

void OutputSide::attach(OutputItem *r)
{
    entries.insert(r, std::make_shared<Entry>(r));
    connect(r, &OutputItem::succ, this, &OutputSide::item_succ);
    connect(r, &OutputItem::remove, this, &OutputSide::item_remove);
    connect(r, &OutputItem::isRunning, this, &OutputSide::item_started);
}

void OutputSide::append(OutputItem *r)
{
    auto *item = new QListWidgetItem;
    item->setSizeHint(QSize(form.list->width(), kRowHeight));
    r->setFixedSize(item->sizeHint());
    form.list->addItem(item);
    form.list->setItemWidget(item, r);
}

void OutputSide::addRows(const MediaProfile &profile, const QList<outputplan::Piece> &pieces)
{
    bool refused = false;
    for (const outputplan::Piece &piece : pieces) {
        // A refused piece doesn't stop the others, and however many are refused, the message is
        // sent once after the loop.
        if (piece.endMs <= piece.startMs) {
            refused = true;
            continue;
        }
        auto *r = new OutputItem(nullptr);
        r->setMode(mode);
        r->setSegment(profile, piece.name, piece.startMs, piece.endMs);
        attach(r);
        append(r);
    }
    if (rowCount() > 0)
        form.startButton->setEnabled(true);
    if (refused)
        emit show_notexist(fragment::emptyRangeText());
}

void OutputSide::item_started()
{
    form.clearButton->setEnabled(false);
    QMutexLocker lock(&runningMutex);
    ++running;
}

void OutputSide::startBatch()
{
    queue->clear();
    QList<BatchRow *> rows;
    // The rows are handed over whatever their tick or state; Entry::canStart() is what tells the
    // ticked and idle ones apart.
    for (int i = 0; i < rowCount(); ++i)
        if (OutputItem *r = row(i))
            rows << entries.value(r).get();
    if (!queue->start(rows))
        return;
    form.clearButton->setEnabled(false);
    form.footer->setCurrentIndex(1);
}

void OutputSide::item_succ(bool ok)
{
    auto *r = qobject_cast<OutputItem *>(sender());
    if (!r)
        return;
    int left;
    {
        QMutexLocker lock(&runningMutex);
        // The count is copied so that the lock is released before rowEnded(). A row started inside
        // that call would come back through item_started(), which locks the same non-recursive
        // mutex.
        left = --running;
    }
    // The end sound; the batch goes on only after its own row.
    queue->rowEnded(entries.value(r).get(), ok);
    // A row of the batch leaves the clear button to batchEnded(); a row started by its own button
    // frees it once nothing else runs.
    if (r->startedByOwnButton() && left <= 0)
        form.clearButton->setEnabled(true);
}

void OutputSide::batchEnded()
{
    form.clearButton->setEnabled(true);
    form.footer->setCurrentIndex(0);
}

// The copy is connected and has its entry from the start, so undo() only has to append it to the
// list.
OutputItem *OutputSide::detachedCopy(OutputItem *r)
{
    auto *copy = new OutputItem(nullptr);
    r->copyTo(copy);
    attach(copy);
    return copy;
}

void OutputSide::keepRemoved(OutputItem *copy)
{
    Removed entry{copy, {}};
    entry.age.start();
    removed.append(entry);
}

// The row sent this from its own signal: it goes later, its item now.
void OutputSide::item_remove()
{
    auto *r = qobject_cast<OutputItem *>(sender());
    if (!r)
        return;
    // This needs the entry, so it comes before entries.remove() below, which may free it.
    queue->remove(entries.value(r).get());
    keepRemoved(detachedCopy(r));
    if (undoTimerId == -1)
        undoTimerId = startTimer(kSweepMs);
    emit show_undo(removed.size());
    // The old row lives on until the event loop deletes it; cut off here, it can no longer change
    // the count or the queue.
    r->disconnect(this);
    entries.remove(r);
    for (int i = 0; i < rowCount(); ++i) {
        if (form.list->itemWidget(form.list->item(i)) == r) {
            delete form.list->takeItem(i);
            break;
        }
    }
    r->deleteLater();
    if (rowCount() == 0)
        form.startButton->setEnabled(false);
}

void OutputSide::clear()
{
    {
        QMutexLocker lock(&runningMutex);
        // The rows are disconnected below, so their ends will not count down any more and the
        // count is reset by hand.
        running = 0;
    }
    // Nothing of the batch may go on: its waiting rows are forgotten first.
    queue->clear();
    for (int i = 0; i < rowCount(); ++i) {
        OutputItem *r = row(i);
        if (!r)
            continue;
        keepRemoved(detachedCopy(r));
        r->disconnect(this);
        queue->remove(entries.value(r).get());
        entries.remove(r);
    }
    form.list->clear();
    if (!removed.isEmpty()) {
        if (undoTimerId == -1)
            undoTimerId = startTimer(kSweepMs);
        emit show_undo(removed.size());
    }
    form.startButton->setEnabled(false);
}

void OutputSide::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != undoTimerId) {
        QObject::timerEvent(event);
        return;
    }
    // Going backwards keeps the indexes still to be visited valid when removeAt() closes a gap.
    for (int i = removed.size() - 1; i >= 0; --i) {
        if (removed[i].age.elapsed() > kKeepMs) {
            entries.remove(removed[i].row);
            delete removed[i].row;
            removed.removeAt(i);
        }
    }
    if (removed.isEmpty()) {
        killTimer(undoTimerId);
        undoTimerId = -1;
        emit hide_undo();
    } else {
        emit show_undo(removed.size());
    }
}

void OutputSide::undo()
{
    // The rows come back at the end of the list, in the order of their removal, not at their old
    // places.
    for (const Removed &r : removed)
        append(r.row);
    // The timer is left running: its next sweep finds the list empty, stops itself and sends
    // hide_undo.
    removed.clear();
    form.startButton->setEnabled(rowCount() > 0);
}

void OutputSide::cancelUndo()
{
    // With the timer stopped here, no later sweep follows, so this path sends no hide_undo.
    if (undoTimerId != -1) {
        killTimer(undoTimerId);
        undoTimerId = -1;
    }
    for (const Removed &r : removed) {
        entries.remove(r.row);
        delete r.row;
    }
    removed.clear();
}

void OutputSide::tickAll(bool on)
{
    for (int i = 0; i < rowCount(); ++i)
        if (OutputItem *r = row(i))
            r->setChecked(on);
}
