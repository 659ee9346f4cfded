/*
 * Runs the noise-suppression page: files are added to a list of rows, and a batch works through
 * them. Media found by the adder pass through the feed to listRows(), which creates the rows and
 * connects their signals. The start button hands over to the batch, and each row's succ or fail
 * signal is passed back to it by rowEnded(). The footer's index 1 marks a running batch and index
 * 0 shows the start button. Rows leave through removeRow(), which keeps batch, list and buttons in
 * agreement.
 */
#include "NoiseSuppressionWidget.h"

#include "EffectPage.h"
#include "NSItem.h"
#include "OutputFolder.h"
#include "PageAdder.h"
#include "RowList.h"
#include "ui_NoiseSuppressionWidget.h"

#include <QDebug>
#include <QListWidgetItem>

namespace {

const int kRowHeight = 70;

} // namespace

NoiseSuppression::NoiseSuppression(QWidget *parent)
    : QWidget(parent), ui(new Ui::NoiseSuppression), adder(new PageAdder(AddRules::Batch, this))
{
    ui->setupUi(this);
    // Needs the list and the footer, so it can only be made after setupUi().
    batch = effectpage::makeBatch<NSItem>(ui->atempoList, ui->footerstackedWidget, this);
    outputfolder::bindLabel(ui->outputPathLabel);
    ui->footerstackedWidget->setCurrentIndex(0);
    ui->startGifButton->setGif(QStringLiteral(":/ns/Res/ns/ns.gif"));
    ui->startGifButton->setAlwaysPlay(true);
    adder->attach(this);
    feed = new RowFeed(
        adder, [this](const QList<MediaProfile> &profiles) { listRows(profiles); }, this);
    connect(adder, &FileAdder::asyn_add_item, this, &NoiseSuppression::asyn_add_item);
    connect(adder, &FileAdder::asyn_add_finished, this,
            [this](bool added, bool) { emit asyn_add_finished(added); });
    // There is nothing to process yet; listRows() enables the button once rows exist.
    ui->startStaticButton->setEnabled(false);
}

NoiseSuppression::~NoiseSuppression()
{
    delete ui;
}

// ---------------------------------------------------------------- adding

// The buttons too are refused while an add runs.
void NoiseSuppression::on_addFileButton_clicked()
{
    if (!adder->busy())
        adder->chooseFiles();
}

void NoiseSuppression::on_addFolderButton_clicked()
{
    if (!adder->busy())
        adder->chooseFolders();
}

void NoiseSuppression::asyn_add_item_impl(MediaProfile media)
{
    feed->add(media);
}

void NoiseSuppression::listRows(const QList<MediaProfile> &profiles)
{
    ui->stackedWidget->setCurrentIndex(1);
    const QSize size = effectpage::rowSize(ui->atempoList, kRowHeight);
    QList<QWidget *> made;
    for (const MediaProfile &media : profiles) {
        // Made inside the list, so its style is resolved once rather than again on insertion.
        auto *row = new NSItem(ui->atempoList->viewport());
        row->setFixedSize(size);
        row->setMedia(media);
        connect(row, &NSItem::succ, this, &NoiseSuppression::item_succ);
        connect(row, &NSItem::fail, this, &NoiseSuppression::item_fail);
        connect(row, &NSItem::remove, this, &NoiseSuppression::item_remove);
        made << row;
    }
    rowlist::append(ui->atempoList, made);
    // The first rows added get a selection; later additions leave the user's choice alone.
    if (!ui->atempoList->currentItem())
        ui->atempoList->setCurrentRow(0);
    ui->startStaticButton->setEnabled(true);
}

void NoiseSuppression::asyn_add_finished_impl(bool added)
{
    feed->flush();
    if (!added)
        emit show_notexist(QStringLiteral("当前格式不支持。 "));
}

// ---------------------------------------------------------------- list and batch

NSItem *NoiseSuppression::rowAt(int index) const
{
    return effectpage::rowAt<NSItem>(ui->atempoList, index);
}

void NoiseSuppression::on_startStaticButton_clicked()
{
    // Index 1 means that a batch is running already, so a second start is ignored.
    if (ui->footerstackedWidget->currentIndex() == 1 || ui->atempoList->count() == 0)
        return;
    // The footer changes only if the batch really started; otherwise the start button stays in
    // view.
    if (batch->start())
        ui->footerstackedWidget->setCurrentIndex(1);
}

void NoiseSuppression::on_startGifButton_clicked() {}

void NoiseSuppression::item_succ()
{
    // sender() is the row whose job ended, so this slot works only when called through the signal.
    batch->rowEnded(qobject_cast<NSItem *>(sender()), true);
}

void NoiseSuppression::item_fail()
{
    batch->rowEnded(qobject_cast<NSItem *>(sender()), false);
}

void NoiseSuppression::removeRow(NSItem *row)
{
    // The batch has to let go of the row before destroyRow() deletes it, or it could keep a
    // dangling pointer.
    batch->remove(row);
    effectpage::destroyRow(ui->atempoList, row, this);
    // Without rows the page returns to its first view, and there is nothing left to start.
    if (ui->atempoList->count() == 0) {
        ui->stackedWidget->setCurrentIndex(0);
        ui->startStaticButton->setEnabled(false);
    }
}

void NoiseSuppression::item_remove()
{
    if (auto *row = qobject_cast<NSItem *>(sender()))
        removeRow(row);
}

void NoiseSuppression::on_atempoList_currentItemChanged(QListWidgetItem *current,
                                                        QListWidgetItem *previous)
{
    effectpage::moveSelection<NSItem>(ui->atempoList, current, previous);
}

void NoiseSuppression::on_clearButton_clicked()
{
    // An empty list is not worth a question, so the count is tested before the dialog opens.
    if (ui->atempoList->count() == 0 || !adder->confirmClear())
        return;
    // Goes backwards because each removal shifts the later rows: taking out row 2 of 5 moves row 3
    // to index 2. Running rows are skipped, since their jobs still have to report back.
    for (int i = ui->atempoList->count() - 1; i >= 0; --i)
        if (NSItem *row = rowAt(i); row && !row->isRunning())
            removeRow(row);
    // If a running row remains, the footer is left as it is; the batch's finished signal resets it
    // later.
    if (ui->atempoList->count() == 0)
        ui->footerstackedWidget->setCurrentIndex(0);
}
