/*
 * Builds a list of media files, lets each row ask for its own music and runs the rows as a batch.
 * Files pass through the adder, and pickRow decides where each result goes: to the list by way of
 * the row feed, or to the row that asked for music. Rows report back by signals, which the page
 * passes to the batch or answers by removing the row. Index 1 of stackedWidget shows the list, and
 * index 1 of footerstackedWidget marks a running batch.
 */
#include "AddBGMWidget.h"

#include "BGMItem.h"
#include "EffectPage.h"
#include "OutputFolder.h"
#include "PageAdder.h"
#include "RowList.h"
#include "ui_AddBGMWidget.h"

#include <QDebug>

namespace {

const int kRowHeight = 70;

} // namespace

AddBGMWidget::AddBGMWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::AddBGMWidget), adder(new PageAdder(AddRules::Batch, this))
{
    ui->setupUi(this);
    batch = effectpage::makeBatch<BGMItem>(ui->atempoList, ui->footerstackedWidget, this);
    outputfolder::bindLabel(ui->outputPathLabel);
    ui->footerstackedWidget->setCurrentIndex(0);
    ui->startGifButton->setGif(QStringLiteral(":/1.3/Res/1.3/addbgm.gif"));
    ui->startGifButton->setAlwaysPlay(true);
    adder->attach(this);
    feed = new RowFeed(
        adder, [this](const QList<MediaProfile> &profiles) { listRows(profiles); }, this);
    // One request at a time: a music pick's file goes to the row that asked.
    connect(adder, &FileAdder::asyn_add_item, this, [this](MediaProfile media) {
        // Zero means that no row asked, so this test relies on row ids that are never 0.
        if (pickRow)
            emit asyn_add_bgm(media, pickRow);
        else
            emit asyn_add_item(media);
    });
    connect(adder, &FileAdder::asyn_add_finished, this,
            [this](bool added, bool) { emit asyn_add_finished(added); });
    connect(this, &AddBGMWidget::asyn_add_bgm, this, &AddBGMWidget::asyn_add_bgm_impl);
    // Stays off until listRows() has put a row in the list.
    ui->startStaticButton->setEnabled(false);
}

AddBGMWidget::~AddBGMWidget()
{
    delete ui;
}

// ---------------------------------------------------------------- adding

void AddBGMWidget::asyn_add_bgm_file(const QString &path, quint64 rowId)
{
    // Set before the adder starts, because its results are routed by this value;
    // asyn_add_finished_impl() clears it.
    pickRow = rowId;
    adder->addFiles({path});
}

// The buttons too are refused while an add or a pick runs.
void AddBGMWidget::on_addFileButton_clicked()
{
    if (!adder->busy())
        adder->chooseFiles();
}

void AddBGMWidget::on_addFolderButton_clicked()
{
    if (!adder->busy())
        adder->chooseFolders();
}

void AddBGMWidget::asyn_add_item_impl(MediaProfile media)
{
    // No row is made here: the feed collects the profiles and hands them to listRows() as a list.
    feed->add(media);
}

void AddBGMWidget::listRows(const QList<MediaProfile> &profiles)
{
    ui->stackedWidget->setCurrentIndex(1);
    // Worked out once, since the rows share one size.
    const QSize size = effectpage::rowSize(ui->atempoList, kRowHeight);
    QList<QWidget *> made;
    for (const MediaProfile &media : profiles) {
        // Made inside the list, so its style is resolved once rather than again on insertion.
        auto *row = new BGMItem(ui->atempoList->viewport());
        row->setFixedSize(size);
        row->setInputProfile(media);
        // A new row takes the box's present setting; later clicks reach it through
        // on_loopCheckBox_clicked().
        row->setLoop(ui->loopCheckBox->isChecked());
        connect(row, &BGMItem::succ, this, &AddBGMWidget::item_succ);
        connect(row, &BGMItem::fail, this, &AddBGMWidget::item_fail);
        connect(row, &BGMItem::remove, this, &AddBGMWidget::item_remove);
        connect(row, &BGMItem::select_bgm, this, &AddBGMWidget::select_bgm_impl);
        connect(row, &BGMItem::show_notexist, this, &AddBGMWidget::show_notexist);
        made << row;
    }
    rowlist::append(ui->atempoList, made);
    // Selects the first row only when nothing is selected, so adding more files does not move the
    // user's selection.
    if (!ui->atempoList->currentItem())
        ui->atempoList->setCurrentRow(0);
    ui->startStaticButton->setEnabled(true);
}

void AddBGMWidget::asyn_add_finished_impl(bool added)
{
    // Lists the profiles still waiting in the feed before the add is closed.
    feed->flush();
    if (!added)
        emit show_notexist(QStringLiteral("当前格式不支持。 "));
    // Without this, the next files added would go to the old row as music instead of becoming
    // rows.
    pickRow = 0;
}

// ---------------------------------------------------------------- music

void AddBGMWidget::select_bgm_impl()
{
    // sender() is null when this is called directly rather than by a signal, and the cast then
    // ends the call.
    auto *row = qobject_cast<BGMItem *>(sender());
    if (!row || adder->busy())
        return;
    // Read before the choice is made, so the row pointer is not used afterwards, when the row may
    // have been removed.
    const quint64 id = row->id();
    const QString music = adder->chooseOneFile();
    if (!music.isEmpty())
        asyn_add_bgm_file(music, id);
}

// The id, not the row's address, names the row: a row made after the one that
// asked, perhaps at the same address, never takes its music.
void AddBGMWidget::asyn_add_bgm_impl(MediaProfile music, quint64 rowId)
{
    // When the row has gone or is running, no row matches and the music is dropped.
    for (int i = ui->atempoList->count() - 1; i >= 0; --i) {
        BGMItem *row = rowAt(i);
        if (row && row->id() == rowId && !row->isRunning()) {
            row->setBgmProfile(music);
            return;
        }
    }
}

void AddBGMWidget::on_loopCheckBox_clicked(bool checked)
{
    // A running row keeps the setting its job started with.
    for (int i = 0; i < ui->atempoList->count(); ++i)
        if (BGMItem *row = rowAt(i); row && !row->isRunning())
            row->setLoop(checked);
}

// ---------------------------------------------------------------- list and batch

BGMItem *AddBGMWidget::rowAt(int index) const
{
    return effectpage::rowAt<BGMItem>(ui->atempoList, index);
}

void AddBGMWidget::on_startStaticButton_clicked()
{
    if (ui->footerstackedWidget->currentIndex() == 1 || ui->atempoList->count() == 0)
        return;
    // One message is enough however many rows lack music, and it does not stop the batch: start()
    // is still called for the others.
    for (int i = 0; i < ui->atempoList->count(); ++i) {
        if (BGMItem *row = rowAt(i); row && row->hasNoBgm()) {
            emit show_notexist(QStringLiteral("请添加背景音乐"));
            break;
        }
    }
    if (batch->start())
        ui->footerstackedWidget->setCurrentIndex(1);
}

void AddBGMWidget::on_startGifButton_clicked() {}

void AddBGMWidget::item_succ()
{
    batch->rowEnded(qobject_cast<BGMItem *>(sender()), true);
}

void AddBGMWidget::item_fail()
{
    batch->rowEnded(qobject_cast<BGMItem *>(sender()), false);
}

void AddBGMWidget::removeRow(BGMItem *row)
{
    // The batch must forget the row before it is destroyed, or it would hold a dangling pointer.
    batch->remove(row);
    effectpage::destroyRow(ui->atempoList, row, this);
    if (ui->atempoList->count() == 0) {
        ui->stackedWidget->setCurrentIndex(0);
        ui->startStaticButton->setEnabled(false);
    }
}

void AddBGMWidget::item_remove()
{
    if (auto *row = qobject_cast<BGMItem *>(sender()))
        removeRow(row);
}

void AddBGMWidget::on_atempoList_currentItemChanged(QListWidgetItem *current,
                                                    QListWidgetItem *previous)
{
    effectpage::moveSelection<BGMItem>(ui->atempoList, current, previous);
}

void AddBGMWidget::on_clearButton_clicked()
{
    if (ui->atempoList->count() == 0 || !adder->confirmClear())
        return;
    // Goes backwards because a removal shifts the rows after it: going forwards, removing row 0
    // would put row 1 at index 0 and the loop would skip it. Running rows stay.
    for (int i = ui->atempoList->count() - 1; i >= 0; --i)
        if (BGMItem *row = rowAt(i); row && !row->isRunning())
            removeRow(row);
    // With a running row left, the footer keeps showing the batch.
    if (ui->atempoList->count() == 0)
        ui->footerstackedWidget->setCurrentIndex(0);
}
