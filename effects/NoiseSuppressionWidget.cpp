#include "NoiseSuppressionWidget.h"

#include "EffectPage.h"
#include "LoadingDialog.h"
#include "NSItem.h"
#include "OutputFolder.h"
#include "PageAdder.h"
#include "ui_NoiseSuppressionWidget.h"

#include <QDebug>
#include <QListWidgetItem>

namespace {

const int kRowHeight = 70;

} // namespace

NoiseSuppression::NoiseSuppression(QWidget *parent)
    : QWidget(parent), ui(new Ui::NoiseSuppression), adder(new FileAdder(AddRules::Batch, this))
{
    ui->setupUi(this);
    outputfolder::bindLabel(ui->outputPathLabel);
    ui->footerstackedWidget->setCurrentIndex(0);
    ui->startGifButton->setGif(QStringLiteral(":/ns/Res/ns/ns.gif"));
    ui->startGifButton->setAlwaysPlay(true);
    registerMediaProfile();
    connect(adder, &FileAdder::asyn_add_start, this, &NoiseSuppression::asyn_add_start);
    connect(adder, &FileAdder::asyn_add_item, this, &NoiseSuppression::asyn_add_item);
    connect(adder, &FileAdder::asyn_add_finished, this,
            [this](bool added, bool) { emit asyn_add_finished(added); });
    connect(this, &NoiseSuppression::asyn_add_start, this, &NoiseSuppression::asyn_add_start_impl);
    connect(this, &NoiseSuppression::asyn_add_item, this, &NoiseSuppression::asyn_add_item_impl);
    connect(this, &NoiseSuppression::asyn_add_finished, this,
            &NoiseSuppression::asyn_add_finished_impl);
    ui->startStaticButton->setEnabled(false);
}

NoiseSuppression::~NoiseSuppression()
{
    delete ui;
}

void NoiseSuppression::addDrap(QList<QUrl> &urls)
{
    qDebug().noquote() << objectName() << "addDrap" << urls.size();
    if (loading || urls.isEmpty())
        return;
    asyn_add_drop(urls);
}

// ---------------------------------------------------------------- adding

// The flag is set before the worker exists, so a second request that comes before
// the worker's start signal is refused too.
void NoiseSuppression::asyn_add_files(const QStringList &files)
{
    loading = true;
    adder->addFiles(files);
}

void NoiseSuppression::asyn_add_folders(const QStringList &folders)
{
    loading = true;
    adder->addFolders(folders);
}

void NoiseSuppression::asyn_add_drop(const QList<QUrl> &urls)
{
    loading = true;
    adder->addDrop(urls);
}

void NoiseSuppression::on_addFileButton_clicked()
{
    if (loading)
        return;
    emit show_shadow();
    const QStringList files = adding::chooseFiles(this, AddRules::Batch);
    emit hide_shadow();
    if (!files.isEmpty())
        asyn_add_files(files);
}

void NoiseSuppression::on_addButton_clicked()
{
    on_addFileButton_clicked();
}

void NoiseSuppression::on_addFolderButton_clicked()
{
    if (loading)
        return;
    emit show_shadow();
    const QStringList folders = adding::chooseFolders(this);
    emit hide_shadow();
    if (!folders.isEmpty())
        asyn_add_folders(folders);
}

void NoiseSuppression::asyn_add_start_impl()
{
    loading = true;
    adding::runLoadingDialog(
        this, adder, [this] { emit show_shadow(); }, [this] { emit hide_shadow(); });
}

void NoiseSuppression::asyn_add_item_impl(MediaProfile media)
{
    ui->stackedWidget->setCurrentIndex(1);
    auto *row = effectpage::appendRow<NSItem>(ui->atempoList, kRowHeight);
    row->setMedia(media);
    connect(row, &NSItem::succ, this, &NoiseSuppression::item_succ);
    connect(row, &NSItem::fail, this, &NoiseSuppression::item_fail);
    connect(row, &NSItem::remove, this, &NoiseSuppression::item_remove);
    if (!ui->atempoList->currentItem())
        ui->atempoList->setCurrentRow(0);
    ui->startStaticButton->setEnabled(true);
}

void NoiseSuppression::asyn_add_finished_impl(bool added)
{
    if (!added)
        emit show_notexist(QStringLiteral("当前格式不支持。 "));
    loading = false;
}

// ---------------------------------------------------------------- folder

void NoiseSuppression::on_changeFolderButton_clicked()
{
    outputfolder::change(
        this, false, [this] { emit show_shadow(); }, [this] { emit hide_shadow(); });
}

void NoiseSuppression::on_openFolderButton_clicked()
{
    outputfolder::open(false);
}

// ---------------------------------------------------------------- list and batch

NSItem *NoiseSuppression::rowAt(int index) const
{
    return effectpage::rowAt<NSItem>(ui->atempoList, index);
}

// Looked up in the list as it is now, so rows added or reset during a batch run in it.
NSItem *NoiseSuppression::firstStartable() const
{
    for (int i = 0; i < ui->atempoList->count(); ++i)
        if (NSItem *row = rowAt(i); row && row->canStart())
            return row;
    return nullptr;
}

void NoiseSuppression::on_startStaticButton_clicked()
{
    if (ui->footerstackedWidget->currentIndex() == 1 || ui->atempoList->count() == 0)
        return;
    if (NSItem *row = firstStartable()) {
        row->startJob();
        ui->footerstackedWidget->setCurrentIndex(1);
    }
}

void NoiseSuppression::on_startGifButton_clicked() {}

void NoiseSuppression::continueBatch()
{
    if (NSItem *row = firstStartable())
        row->startJob();
    else
        ui->footerstackedWidget->setCurrentIndex(0);
}

void NoiseSuppression::item_succ()
{
    continueBatch();
}

void NoiseSuppression::item_fail()
{
    continueBatch();
}

void NoiseSuppression::removeRow(NSItem *row)
{
    effectpage::destroyRow(ui->atempoList, row, this);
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
    if (ui->atempoList->count() == 0)
        return;
    bool gone = false;
    if (!effectpage::confirmClear(
            this, [this] { emit show_shadow(); }, [this] { emit hide_shadow(); }, &gone))
        return;
    for (int i = ui->atempoList->count() - 1; i >= 0; --i)
        if (NSItem *row = rowAt(i); row && !row->isRunning())
            removeRow(row);
    if (ui->atempoList->count() == 0)
        ui->footerstackedWidget->setCurrentIndex(0);
}
