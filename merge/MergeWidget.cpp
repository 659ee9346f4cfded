/*
 * Runs the merge page from adding files to the finished result. Added files pass through the feed
 * to listRows(), which makes a MergeItem for each. Starting hands the rows to the batch queue;
 * when it has finished, startJoin() writes the list file and runs the join, and endJoin() shows
 * the result and clears the work files. A failure in either phase ends in failMerge(). The row
 * slots find their row through sender(), so they work only when called by a row's signal.
 */
#include "MergeWidget.h"

#include "BatchQueue.h"
#include "ConfirmDialog.h"
#include "CoverFrame.h"
#include "EndSound.h"
#include "MergeEditDialog.h"
#include "MergeItem.h"
#include "MergeJobs.h"
#include "OutputFolder.h"
#include "PageAdder.h"
#include "Paths.h"
#include "RowList.h"
#include "UserInfoManager.h"
#include "ui_MergeWidget.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QTime>
#include <QTimerEvent>

#include <climits>

namespace {

const int kJoinPollMs = 500;
const int kRefreshMs = 2000;
const int kRowHeight = 49;

const QString kMergeFailed = QStringLiteral("合并失败");

} // namespace

MergeWidget::MergeWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::MergeWidget), adder(new PageAdder(AddRules::Batch, this)),
      batch(new BatchQueue(
          [this] {
              // The queue gets a function instead of a fixed list, so each call sees the rows in
              // their present order.
              QList<BatchRow *> rows;
              for (int i = 0; i < rowCount(); ++i)
                  if (MergeItem *row = rowAt(i))
                      rows << row;
              return rows;
          },
          this)),
      join(new JobRun(this))
{
    ui->setupUi(this);
    // The rows transcode one at a time; when none is left to start, the join.
    connect(batch, &BatchQueue::finished, this, &MergeWidget::startJoin);
    // The cover is null until the first merge is started.
    connect(join, &JobRun::progressed, this, [this](float p) {
        if (cover)
            cover->setProgress(mergejobs::joinCoverValue(p));
    });
    connect(join, &JobRun::finished, this, &MergeWidget::endJoin);
    outputfolder::bindLabel(ui->outputPathLabel);
    ui->footerstackedWidget->setCurrentIndex(0);
    ui->startGifButton->setGif(QStringLiteral(":/Res/footer/merge.gif"));
    ui->startGifButton->setAlwaysPlay(true);
    // Starting needs at least two rows; listRows(), appendRow() and item_remove() switch the
    // button as the count changes.
    ui->startStaticButton->setEnabled(false);
    ui->stackedWidget->setCurrentIndex(0);
    listFolder = appDataFolder();

    refreshTimer = startTimer(kRefreshMs, Qt::CoarseTimer);
    // The adder reports on this thread, through a channel that dies with the page.
    adder->attach(this);
    feed = new RowFeed(
        adder, [this](const QList<MediaProfile> &profiles) { listRows(profiles); }, this);
    connect(adder, &FileAdder::asyn_add_item, this, &MergeWidget::asyn_add_item);
    connect(adder, &FileAdder::asyn_add_finished, this,
            [this](bool added, bool) { emit asyn_add_finished(added); });
}

MergeWidget::~MergeWidget()
{
    // A join cut short leaves nothing behind; the rows clean up after themselves.
    batch->stop();
    join->cancel();
    delete ui;
}

// ---------------------------------------------------------------- page protocol

bool MergeWidget::isWorking() const
{
    // The footer's page is itself the record of a running merge. The start slot and startJoin()
    // set it to 1; endJoin(), failMerge() and cover_cancel() set it back to 0.
    return ui->footerstackedWidget->currentIndex() == 1;
}

void MergeWidget::setWorking(bool on)
{
    ui->footerstackedWidget->setCurrentIndex(on ? 1 : 0);
}

void MergeWidget::abortAll()
{
    qDebug().noquote() << objectName() << "abortAll";
    closeCover();
    stopEverything();
}

// ---------------------------------------------------------------- adding

void MergeWidget::asyn_add_item_impl(MediaProfile profile)
{
    feed->add(profile);
}

void MergeWidget::showList()
{
    ui->stackedWidget->setCurrentIndex(1);
    if (rowCount() == 0) {
        // The list page was hidden until now: give it its size before the rows take it.
        ui->stackedWidget->layout()->activate();
        // Draws the page now, before the rows are built; update() would wait for the event loop.
        repaint();
    }
}

void MergeWidget::listRows(const QList<MediaProfile> &profiles)
{
    // The page must be shown first, because makeRow() takes its width from the list. Each new row
    // covers its whole file, from 0 to durationMs.
    showList();
    QList<QWidget *> made;
    for (const MediaProfile &profile : profiles)
        made << makeRow(profile, 0, profile.durationMs);
    rowlist::append(ui->mergeList, made);
    if (rowCount() > 1)
        ui->startStaticButton->setEnabled(true);
    // Making a row current also runs on_mergeList_currentItemChanged(), which marks it selected
    // and refreshes the links.
    if (!ui->mergeList->currentItem())
        ui->mergeList->setCurrentRow(0);
}

void MergeWidget::asyn_add_finished_impl(bool ok)
{
    // Rows still held in the feed must be listed first, or the links and the count of two below
    // would miss them.
    feed->flush();
    if (ok) {
        refreshLinks();
        if (!gUserInfo->mergeTip && rowCount() >= 2)
            emit merge_guide_show();
    } else {
        emit show_notexist(QStringLiteral("当前格式不支持。 "));
    }
}

// ---------------------------------------------------------------- rows

int MergeWidget::rowCount() const
{
    return ui->mergeList->count();
}

// Gives null for an item that carries no MergeItem, so callers check the result.
MergeItem *MergeWidget::rowAt(int i) const
{
    return qobject_cast<MergeItem *>(ui->mergeList->itemWidget(ui->mergeList->item(i)));
}

// Positions change when rows are moved or removed, so the index is looked up each time and not
// stored in the row. -1 means the row is no longer in the list.
int MergeWidget::indexOf(const QObject *row) const
{
    for (int i = 0; i < rowCount(); ++i)
        if (rowAt(i) == row)
            return i;
    return -1;
}

MergeItem *MergeWidget::makeRow(const MediaProfile &profile, int start, int end)
{
    // As wide as the list: a narrower row would leave the item's own selection
    // showing beside it. Made inside the list, so that it takes its form when seen.
    auto *row = new MergeItem(ui->mergeList->viewport());
    row->setFixedSize(QSize(ui->mergeList->width(), kRowHeight));
    row->setProfile(profile);
    row->setRange(start, end);
    connect(row, &MergeItem::progress, this, &MergeWidget::item_progress);
    connect(row, &MergeItem::succ, this, &MergeWidget::item_succ);
    connect(row, &MergeItem::fail, this, &MergeWidget::item_fail);
    connect(row, &MergeItem::remove, this, &MergeWidget::item_remove);
    connect(row, &MergeItem::edit, this, &MergeWidget::item_edit);
    connect(row, &MergeItem::up, this, &MergeWidget::item_up);
    connect(row, &MergeItem::down, this, &MergeWidget::item_down);
    return row;
}

MergeItem *MergeWidget::appendRow(const MediaProfile &profile, int start, int end)
{
    showList();
    MergeItem *row = makeRow(profile, start, end);
    rowlist::append(ui->mergeList, {row});
    if (rowCount() > 1)
        ui->startStaticButton->setEnabled(true);
    return row;
}

// Receives the pieces chosen in the edit dialog. An index below 1 leaves the name without a
// number.
void MergeWidget::item_add(MediaProfile profile, int start, int end, int index)
{
    appendRow(profile, start, end)->setIndexLabel(index);
}

// Shows all links, then hides those at the ends, so earlier positions leave no trace. A single row
// is both first and last and loses both sets.
void MergeWidget::refreshLinks()
{
    const int n = rowCount();
    if (n == 0)
        return;
    for (int i = 0; i < n; ++i)
        if (MergeItem *row = rowAt(i))
            row->showLinks();
    if (MergeItem *first = rowAt(0))
        first->hideTopLinks();
    if (MergeItem *last = rowAt(n - 1))
        last->hideBottomLinks();
}

void MergeWidget::on_mergeList_currentItemChanged(QListWidgetItem *current,
                                                  QListWidgetItem *previous)
{
    if (previous)
        if (auto *row = qobject_cast<MergeItem *>(ui->mergeList->itemWidget(previous)))
            row->setSelected(false);
    if (current)
        if (auto *row = qobject_cast<MergeItem *>(ui->mergeList->itemWidget(current)))
            row->setSelected(true);
    refreshLinks();
}

void MergeWidget::on_mergeList_currentRowChanged(int) {}

void MergeWidget::on_startGifButton_clicked() {}

// Exchanges the contents and leaves the list items in place, so the selection stays at its
// position. Each row's state and intermediate stay with its widget, so this suits only rows in the
// New state.
void MergeWidget::swapRows(int a, int b)
{
    MergeItem *ra = rowAt(a);
    MergeItem *rb = rowAt(b);
    if (!ra || !rb)
        return;
    // This must be a copy: profile() returns a reference, and the next setProfile() on the same
    // row would overwrite it.
    const MediaProfile pa = ra->profile();
    const int sa = ra->rangeStart(), ea = ra->rangeEnd();
    ra->setProfile(rb->profile());
    ra->setRange(rb->rangeStart(), rb->rangeEnd());
    rb->setProfile(pa);
    rb->setRange(sa, ea);
}

void MergeWidget::item_up()
{
    const int i = indexOf(sender());
    if (i > 0)
        swapRows(i, i - 1);
}

void MergeWidget::item_down()
{
    const int i = indexOf(sender());
    if (i >= 0 && i + 1 < rowCount())
        swapRows(i, i + 1);
}

void MergeWidget::item_edit()
{
    const int i = indexOf(sender());
    if (i < 0)
        return;
    MergeItem *row = rowAt(i);
    // exec() runs its own event loop, in which the page can be destroyed. The dialog is the page's
    // child and goes with it, so after that neither may be touched.
    QPointer<MergeWidget> self(this);
    auto *dialog = new MergeEditDialog(this);
    dialog->setMedia(row->profile(), row->rangeStart(), row->rangeEnd());
    connect(dialog, &MergeEditDialog::add_item, this, &MergeWidget::item_add);
    emit show_shadow();
    const int result = dialog->exec();
    if (!self)
        return;
    // The links are refreshed once here, after the dialog has added its rows.
    if (result == QDialog::Accepted)
        refreshLinks();
    delete dialog;
    emit hide_shadow();
}

void MergeWidget::item_remove()
{
    auto *row = qobject_cast<MergeItem *>(sender());
    const int i = indexOf(row);
    if (i < 0)
        return;
    // Disconnected before the stop, so that no late signal from this row reaches the page. The
    // queue also drops it before its run is cancelled.
    disconnect(row, nullptr, this, nullptr);
    batch->remove(row);
    row->stopTranscode();
    // The row is inside its own button's click: it goes once that has returned.
    row->deleteLater();
    // takeItem() hands the item over to the caller, so it is deleted here.
    delete ui->mergeList->takeItem(i);
    if (rowCount() == 0)
        ui->stackedWidget->setCurrentIndex(0);
    else if (rowCount() == 1)
        ui->startStaticButton->setEnabled(false);
    refreshLinks();
}

void MergeWidget::on_clearButton_clicked()
{
    // An empty list returns before the question is asked.
    if (rowCount() == 0 || !adder->confirmClear())
        return;
    ui->mergeList->clear();
    ui->stackedWidget->setCurrentIndex(0);
    ui->startStaticButton->setEnabled(false);
}

// ---------------------------------------------------------------- the merge

void MergeWidget::on_startStaticButton_clicked()
{
    // When the queue finds nothing to start, the page stays as it is and no cover appears.
    if (rowCount() == 0 || !batch->start())
        return;
    // The cover is made once and kept; later merges show the same one after reset().
    if (!cover) {
        cover = new CoverFrame(this);
        connect(cover, &CoverFrame::cancel, this, &MergeWidget::cover_cancel);
        connect(cover, &CoverFrame::ok, this, &MergeWidget::cover_ok);
        connect(cover, &CoverFrame::open, this, &MergeWidget::cover_open);
        cover->setFixedSize(size());
        cover->move(0, 0);
    }
    ui->footerstackedWidget->setCurrentIndex(1);
    cover->show();
    cover->raise();
    cover->reset();
}

// The bar follows the row's place in the list: the second of two rows at 40 percent gives 25 + 10
// = 35.
void MergeWidget::item_progress(int value)
{
    const int i = indexOf(sender());
    if (i < 0 || !cover)
        return;
    cover->setProgress(mergejobs::transcodeCoverValue(i, rowCount(), value));
}

// Tells the queue this row has ended, so it can go on to the next one or finish.
void MergeWidget::item_succ()
{
    batch->rowEnded(qobject_cast<MergeItem *>(sender()), true);
}

// One failed row ends the whole merge, and the message names its source file.
void MergeWidget::item_fail()
{
    auto *row = qobject_cast<MergeItem *>(sender());
    failMerge(row ? row->profile().filePath + kMergeFailed : kMergeFailed);
}

void MergeWidget::startJoin()
{
    QStringList names;
    // Summed in 64 bits, since many long ranges together can exceed an int.
    qint64 total = 0;
    for (int i = 0; i < rowCount(); ++i) {
        MergeItem *row = rowAt(i);
        // Rows without a finished intermediate on disk are left out of both the list and the
        // total, so progress is measured against what is really joined.
        if (!row || !row->isDone() || !QFileInfo::exists(row->intermediatePath()))
            continue;
        // ffmpeg resolves bare names against the list file's own folder, so the list has to lie
        // beside the intermediates. By default both use appDataFolder().
        names << QFileInfo(row->intermediatePath()).fileName();
        total += row->rangeEnd() - row->rangeStart();
    }
    // The path is registered before anything is written, so removeAll() covers it even if the
    // write fails.
    listPath =
        joinFiles.add(listFolder + QLatin1Char('/') + uniqueTimeName() + QStringLiteral(".txt"));
    // QSaveFile puts the list in place only on commit(), so ffmpeg cannot meet a half-written one.
    // Writing 0 bytes still counts as success; -1 is the error.
    QSaveFile list(listPath);
    const bool written = list.open(QIODevice::WriteOnly) &&
                         list.write(mergejobs::concatList(names)) >= 0 && list.commit();
    if (!written) {
        qDebug() << "merge: list file not written" << listPath;
        failMerge(kMergeFailed);
        return;
    }
    JobRun::Request request;
    request.folder = gUserInfo->outputFolder;
    request.stem = mergejobs::resultName(QTime::currentTime());
    request.extension = QStringLiteral(".mp3");
    request.arguments = [this](const QString &writePath) {
        return mergejobs::joinArguments(listPath, writePath);
    };
    // Keeps the sum between 1 and INT_MAX, which is about 24.8 days in milliseconds.
    request.durationMs = int(qBound<qint64>(1, total, INT_MAX));
    request.pollMs = kJoinPollMs;
    join->start(request);
    // Stored at once so that joinResultPath() can answer during the join; endJoin() reads it again
    // when the join has succeeded.
    resultPath = join->outputPath();
    ui->footerstackedWidget->setCurrentIndex(1);
}

void MergeWidget::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == refreshTimer) {
        // Dragging a row to a new place has no slot of its own here, so this tick corrects the end
        // links within about two seconds.
        refreshLinks();
        return;
    }
    QWidget::timerEvent(event);
}

void MergeWidget::endJoin(bool ok)
{
    if (!ok) {
        qDebug() << "merge: join failed" << resultPath;
        failMerge(kMergeFailed);
        return;
    }
    resultPath = join->outputPath();
    if (cover)
        cover->showDone(resultPath);
    ui->footerstackedWidget->setCurrentIndex(0);
    // The intermediates and the list can go only now that the join has read them. The rows stay
    // Done until the cover is closed and stopEverything() makes them New again.
    for (int i = 0; i < rowCount(); ++i)
        if (MergeItem *row = rowAt(i); row && row->isDone())
            row->removeIntermediate();
    joinFiles.removeAll();
    endsound::play(true);
}

void MergeWidget::closeCover()
{
    if (cover) {
        cover->hide();
        cover->reset();
    }
}

// Done rows become New as well, so the next merge transcodes every row again.
void MergeWidget::resetRows()
{
    for (int i = 0; i < rowCount(); ++i) {
        if (MergeItem *row = rowAt(i)) {
            row->stopTranscode();
            row->removeIntermediate();
        }
    }
}

// The queue stops first, so it hands out no further row while the rows are being stopped. The list
// file goes last, after the join that reads it is cancelled. cover_ok() calls this after a
// finished merge too, so the result file must be left alone here.
void MergeWidget::stopEverything()
{
    batch->stop();
    join->cancel();
    resetRows();
    joinFiles.removeAll();
}

// The message is emitted last, when the work is stopped and the footer is idle again, so a slot
// that waits for the user holds up no cleanup.
void MergeWidget::failMerge(const QString &text)
{
    stopEverything();
    closeCover();
    ui->footerstackedWidget->setCurrentIndex(0);
    endsound::play(false);
    emit show_notexist(text);
}

// The footer needs no change here, because endJoin() has already set it back.
void MergeWidget::cover_ok()
{
    closeCover();
    stopEverything();
}

void MergeWidget::cover_open()
{
    // Closing the cover does not clear resultPath, so it can still be used below. What opens is
    // the folder holding the result, not the result itself.
    cover_ok();
    QString path = resultPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void MergeWidget::cover_cancel()
{
    // Over the cover the window is not dimmed.
    if (!ConfirmDialog::ask(this, &ConfirmDialog::setCancelMergeText))
        return;
    // Ends like failMerge(), but without sound or message, since the user asked for it. Declining
    // the question leaves the merge running.
    closeCover();
    stopEverything();
    ui->footerstackedWidget->setCurrentIndex(0);
}
