/*
 * Builds and runs the list page on which media files are queued for a speed or volume change.
 * Files found by the adder are collected in the feed, which hands them to listRows in groups; each
 * becomes an AtempoItem whose signals come back to the item slots here. The batch decides which
 * row runs, and is told of each end through rowEnded. The slots share tickedCount, which the start
 * button, the bulk box and the head check box depend on, so each change to the list has to keep it
 * in step.
 */
#include "AtempoWidget.h"

#include "AtempoItem.h"
#include "AtempoOptions.h"
#include "BatchQueue.h"
#include "EffectPage.h"
#include "OutputFolder.h"
#include "PageAdder.h"
#include "RowList.h"
#include "ui_AtempoWidget.h"

#include <QDebug>
#include <QListView>
#include <QPointer>
#include <QScrollBar>

namespace {

const int kRowHeight = 49;

QString imageStyle(const QString &normal, const QString &hover, const QString &pressed,
                   const QString &disabled)
{
    // The four-argument arg() fills all places in one pass, so a percent sign inside a path is not
    // taken for another place.
    return QStringLiteral("QPushButton { border: none; border-image: url(%1); }\n"
                          "QPushButton:hover { border-image: url(%2); }\n"
                          "QPushButton:pressed { border-image: url(%3); }\n"
                          "QPushButton:disabled { border-image: url(%4); }")
        .arg(normal, hover, pressed, disabled);
}

QString noticeNoneTicked()
{
    return QStringLiteral("请至少选择一个文件");
}

} // namespace

AtempoWidget::AtempoWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::AtempoWidget), adder(new PageAdder(AddRules::Batch, this)),
      batch(nullptr)
{
    // Comes before the batch, the label binding and the button calls, which all use widgets
    // created here. It also connects the on_<object>_<signal> slots by name.
    ui->setupUi(this);
    batch = effectpage::makeBatch<AtempoItem>(ui->atempoList, ui->footerstackedWidget, this);
    outputfolder::bindLabel(ui->outputPathLabel);
    ui->footerstackedWidget->setCurrentIndex(0);
    ui->startGifButton->setGif(QStringLiteral(":/Atempo/Res/AtempoWidget/Atempoing.gif"));
    ui->startGifButton->setAlwaysPlay(true);

    adder->attach(this);
    feed = new RowFeed(
        adder, [this](const QList<MediaProfile> &profiles) { listRows(profiles); }, this);
    connect(adder, &FileAdder::asyn_add_item, this, &AtempoWidget::asyn_add_item);
    // A skipped protected file counts as added here, so it brings no notice.
    connect(adder, &FileAdder::asyn_add_finished, this, [this](bool added, bool protectedSeen) {
        emit asyn_add_finished(added || protectedSeen);
    });

    ui->startStaticButton->setEnabled(false);
    ui->checkBox->setChecked(false);
}

AtempoWidget::~AtempoWidget()
{
    // Stopped first, while the rows and the form pointers still exist.
    batch->stop();
    // The rows outlive the form object for a moment; nothing of theirs may reach
    // the page any more.
    disconnect(ui->atempoList, nullptr, this, nullptr);
    for (int i = 0; i < ui->atempoList->count(); ++i)
        if (AtempoItem *row = rowAt(i))
            disconnect(row, nullptr, this, nullptr);
    // Frees only the struct of pointers; the widgets are children of the page and go in QWidget's
    // destructor. A late currentItemChanged would read this struct through rowOf, which is why the
    // list is disconnected above.
    delete ui;
}

// Any mode but 0 means volume. Call it before files are added: listRows copies the mode into each
// row, and rows already listed are not updated here.
void AtempoWidget::setMode(int mode)
{
    qDebug().noquote() << objectName() << "setMode" << mode;
    if (mode != 0) {
        const QString open = QStringLiteral(":/open/Res/open/btn_volume_0%1.png");
        ui->addButton->setStyleSheet(
            imageStyle(open.arg(1), open.arg(2), open.arg(3), open.arg(1)));
        ui->labelFileSpeed->setText(tr("音量调整"));
        volumeMode = 1;
        const QString start = QStringLiteral(":/Atempo/Res/AtempoWidget/volume/btn_qbqbtz_0%1.png");
        // The pictures are not numbered in state order: 02 is normal, 03 hover, 04 pressed and 01
        // disabled.
        ui->startStaticButton->setStyleSheet(
            imageStyle(start.arg(2), start.arg(3), start.arg(4), start.arg(1)));
        ui->startGifButton->setGif(QStringLiteral(":/Atempo/Res/AtempoWidget/volume/volume.gif"));
        ui->startGifButton->setAlwaysPlay(true);
    }
    ui->cboxBulkDeal->clear();
    addCBoxItem(atempo::bulkEntries(volumeMode != 0));
    // Entry 2 is "1.00倍" in both modes, because the map sorts 0.50 and 0.75 before it. Setting the
    // index from code does not raise activated, so no row is changed.
    ui->cboxBulkDeal->setCurrentIndex(2);
}

void AtempoWidget::addCBoxItem(QMap<QString, float> items)
{
    // The combo box takes ownership of the view.
    ui->cboxBulkDeal->setView(new QListView(ui->cboxBulkDeal));
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        qDebug().noquote() << it.key();
        qDebug() << it.value();
        // The number travels as item data, from where on_cboxBulkDeal_activated reads it. Entries
        // are appended, so a caller that wants a fresh list clears the box first, as setMode does.
        ui->cboxBulkDeal->addItem(it.key(), it.value());
    }
}

// ---------------------------------------------------------------- adding

void AtempoWidget::asyn_add_item_impl(MediaProfile media)
{
    // Only collected here; the row appears when the feed calls listRows.
    feed->add(media);
}

void AtempoWidget::listRows(const QList<MediaProfile> &profiles)
{
    // Shown before anything is measured, since the row width below is taken from the list on this
    // page.
    ui->stackedWidget->setCurrentIndex(1);
    if (ui->atempoList->count() == 0) {
        // The list page was hidden until now: give it its size before the rows take it.
        ui->stackedWidget->layout()->activate();
        ui->page_2->layout()->activate();
    }
    // Narrower than the list by the scroll bar that the later rows bring.
    const QSize size(ui->atempoList->width() -
                         ui->atempoList->verticalScrollBar()->sizeHint().width(),
                     kRowHeight);
    QList<QWidget *> made;
    for (const MediaProfile &media : profiles) {
        // Made inside the list, so its style is resolved once rather than again on insertion.
        auto *row = new AtempoItem(ui->atempoList->viewport());
        row->setFixedSize(size);
        row->setMedia(media);
        row->volumeMode = volumeMode != 0;
        row->setTimeRange(0, media.durationMs);
        connect(row, &AtempoItem::succ, this, &AtempoWidget::item_succ);
        connect(row, &AtempoItem::fail, this, &AtempoWidget::item_fail);
        connect(row, &AtempoItem::remove, this, &AtempoWidget::item_remove);
        connect(row, &AtempoItem::itemStateChange, this, &AtempoWidget::itemStateChange_impl);
        made << row;
    }
    rowlist::append(ui->atempoList, made);
    // Counts the new rows as ticked without asking them, so it relies on rows starting out ticked.
    tickedCount += made.size();
    // Needs the rows in place. Making the first one current also highlights it, through
    // on_atempoList_currentItemChanged; a current row chosen earlier is kept.
    if (!ui->atempoList->currentItem())
        ui->atempoList->setCurrentRow(0);
    ui->startStaticButton->setEnabled(true);
}

void AtempoWidget::asyn_add_finished_impl(bool any)
{
    // Lists what the feed still holds, so that the comparison below sees the final number of rows.
    feed->flush();
    if (any) {
        if (tickedCount >= ui->atempoList->count()) {
            ui->checkBox->setChecked(true);
            tickedCount = ui->atempoList->count();
        }
    } else {
        emit show_notexist(QStringLiteral("当前格式不支持。 "));
    }
}

// ---------------------------------------------------------------- list and batch

AtempoItem *AtempoWidget::rowOf(QListWidgetItem *item) const
{
    // Null for a null item, and for an item whose widget is missing or of another type; callers
    // test the result.
    return item ? qobject_cast<AtempoItem *>(ui->atempoList->itemWidget(item)) : nullptr;
}

AtempoItem *AtempoWidget::rowAt(int index) const
{
    // An index out of range gives a null item and therefore a null row.
    return rowOf(ui->atempoList->item(index));
}

void AtempoWidget::on_startStaticButton_clicked()
{
    // Footer page 1 is shown once a batch has started, so a second click during the run does
    // nothing.
    if (ui->footerstackedWidget->currentIndex() == 1)
        return;
    if (tickedCount < 1) {
        emit show_addfile(noticeNoneTicked());
        return;
    }
    if (ui->atempoList->count() == 0)
        return;
    // The footer changes only if the batch did start; otherwise the start button stays available.
    if (batch->start())
        ui->footerstackedWidget->setCurrentIndex(1);
}

void AtempoWidget::rowEnded(bool ok)
{
    // sender() is valid here because item_succ and item_fail call this directly while handling the
    // row's signal. Calling it from elsewhere would pass a null row.
    batch->rowEnded(qobject_cast<AtempoItem *>(sender()), ok);
}

void AtempoWidget::item_succ()
{
    rowEnded(true);
}

void AtempoWidget::item_fail()
{
    rowEnded(false);
}

void AtempoWidget::on_cboxBulkDeal_activated(int index)
{
    if (tickedCount <= 0) {
        emit show_addfile(noticeNoneTicked());
        // Puts the box back to the last choice that was applied: with nothing ticked, picking
        // entry 5 after entry 2 shows entry 2 again.
        ui->cboxBulkDeal->setCurrentIndex(lastBulkIndex);
        return;
    }
    const float value = ui->cboxBulkDeal->itemData(index).toFloat();
    for (int i = ui->atempoList->count() - 1; i >= 0; --i) {
        AtempoItem *row = rowAt(i);
        // Rows in state 1 and unticked rows keep their own value.
        if (row && row->state() != 1 && row->isChecked())
            row->batchDeal(value);
    }
    lastBulkIndex = index;
}

void AtempoWidget::itemStateChange_impl(bool ticked)
{
    const int rows = ui->atempoList->count();
    if (ticked) {
        ++tickedCount;
        // With three rows and two ticked, ticking the last gives 3 >= 3 and ticks the head box.
        // setChecked does not raise clicked, so on_checkBox_clicked is not entered and the rows
        // are left alone.
        if (tickedCount >= rows) {
            ui->checkBox->setChecked(true);
            tickedCount = rows;
        } else {
            ui->checkBox->setChecked(false);
        }
    } else {
        --tickedCount;
        ui->checkBox->setChecked(false);
    }
}

void AtempoWidget::on_checkBox_clicked()
{
    // The box has already toggled when clicked arrives, so this is the new state.
    const bool on = ui->checkBox->isChecked();
    tickedCount = on ? ui->atempoList->count() : 0;
    for (int i = ui->atempoList->count() - 1; i >= 0; --i)
        if (AtempoItem *row = rowAt(i))
            row->setChecked(on);
}

void AtempoWidget::item_remove()
{
    auto *row = qobject_cast<AtempoItem *>(sender());
    if (!row)
        return;
    for (int i = 0; i < ui->atempoList->count(); ++i) {
        QListWidgetItem *item = ui->atempoList->item(i);
        if (ui->atempoList->itemWidget(item) != row)
            continue;
        // Cut off before the batch lets go of the row, so that nothing the row emits from then on
        // changes the count or reports an end.
        disconnect(row, nullptr, this, nullptr);
        batch->remove(row);
        if (row->isChecked())
            --tickedCount;
        // takeItem hands the item to the caller, who must delete it. The indexes shift afterwards,
        // which is why the loop ends here.
        delete ui->atempoList->takeItem(i);
        // The row is still inside its own signal.
        row->deleteLater();
        break;
    }
    // Removing the one unticked row can complete the selection: of three rows with two ticked, two
    // remain and both are ticked.
    if (tickedCount >= ui->atempoList->count())
        ui->checkBox->setChecked(true);
    if (ui->atempoList->count() == 0) {
        ui->stackedWidget->setCurrentIndex(0);
        ui->startStaticButton->setEnabled(false);
    }
}

void AtempoWidget::on_clearButton_clicked()
{
    // The question is asked only when there is something to clear, and declining it changes
    // nothing.
    if (ui->atempoList->count() == 0 || !adder->confirmClear())
        return;
    // The rows go now, with the jobs they still run, before the list forgets them.
    batch->stop();
    for (int i = ui->atempoList->count() - 1; i >= 0; --i)
        if (AtempoItem *row = rowAt(i)) {
            disconnect(row, nullptr, this, nullptr);
            // Immediate deletion is possible because the click came from a button of the page, not
            // from within a row's signal.
            delete row;
        }
    ui->atempoList->clear();
    tickedCount = 0;
    ui->stackedWidget->setCurrentIndex(0);
    ui->checkBox->setChecked(false);
    ui->cboxBulkDeal->setCurrentIndex(2);
    ui->footerstackedWidget->setCurrentIndex(0);
    ui->startStaticButton->setEnabled(true);
}

void AtempoWidget::on_atempoList_currentItemChanged(QListWidgetItem *current,
                                                    QListWidgetItem *previous)
{
    // Either item can be null, for instance the previous one when the first row becomes current;
    // rowOf turns that into a null row.
    if (AtempoItem *row = rowOf(previous))
        row->setSelected(false);
    if (AtempoItem *row = rowOf(current))
        row->setSelected(true);
}
