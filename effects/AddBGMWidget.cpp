#include "AddBGMWidget.h"

#include "BGMItem.h"
#include "EffectPage.h"
#include "LoadingDialog.h"
#include "OutputFolder.h"
#include "PageAdder.h"
#include "ui_AddBGMWidget.h"

#include <QDebug>
#include <QFileDialog>
#include <QPointer>

namespace {

const int kRowHeight = 70;

} // namespace

AddBGMWidget::AddBGMWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::AddBGMWidget), adder(new FileAdder(AddRules::Batch, this)),
      musicAdder(new FileAdder(AddRules::Batch, this))
{
    ui->setupUi(this);
    outputfolder::bindLabel(ui->outputPathLabel);
    ui->footerstackedWidget->setCurrentIndex(0);
    ui->startGifButton->setGif(QStringLiteral(":/1.3/Res/1.3/addbgm.gif"));
    ui->startGifButton->setAlwaysPlay(true);
    registerMediaProfile();
    for (FileAdder *a : {adder, musicAdder}) {
        connect(a, &FileAdder::asyn_add_start, this, &AddBGMWidget::asyn_add_start);
        connect(a, &FileAdder::asyn_add_finished, this,
                [this](bool added, bool) { emit asyn_add_finished(added); });
    }
    connect(adder, &FileAdder::asyn_add_item, this, &AddBGMWidget::asyn_add_item);
    connect(musicAdder, &FileAdder::asyn_add_item, this,
            [this](MediaProfile music) { emit asyn_add_bgm(music, pickRow); });
    connect(this, &AddBGMWidget::asyn_add_start, this, &AddBGMWidget::asyn_add_start_impl);
    connect(this, &AddBGMWidget::asyn_add_item, this, &AddBGMWidget::asyn_add_item_impl);
    connect(this, &AddBGMWidget::asyn_add_finished, this, &AddBGMWidget::asyn_add_finished_impl);
    connect(this, &AddBGMWidget::asyn_add_bgm, this, &AddBGMWidget::asyn_add_bgm_impl);
    ui->startStaticButton->setEnabled(false);
}

AddBGMWidget::~AddBGMWidget()
{
    delete ui;
}

void AddBGMWidget::addDrap(QList<QUrl> &urls)
{
    qDebug().noquote() << objectName() << "addDrap" << urls.size();
    if (loading || urls.isEmpty())
        return;
    asyn_add_drop(urls);
}

// ---------------------------------------------------------------- adding

// The flag is set before the worker exists, so a second request that comes before
// the worker's start signal is refused too.
void AddBGMWidget::asyn_add_files(const QStringList &files)
{
    loading = true;
    loadingAdder = adder;
    adder->addFiles(files);
}

void AddBGMWidget::asyn_add_folders(const QStringList &folders)
{
    loading = true;
    loadingAdder = adder;
    adder->addFolders(folders);
}

void AddBGMWidget::asyn_add_drop(const QList<QUrl> &urls)
{
    loading = true;
    loadingAdder = adder;
    adder->addDrop(urls);
}

void AddBGMWidget::asyn_add_bgm_file(const QString &path, quint64 rowId)
{
    loading = true;
    loadingAdder = musicAdder;
    pickRow = rowId;
    musicAdder->addFiles({path});
}

void AddBGMWidget::on_addFileButton_clicked()
{
    if (loading)
        return;
    emit show_shadow();
    const QStringList files = adding::chooseFiles(this, AddRules::Batch);
    emit hide_shadow();
    if (!files.isEmpty())
        asyn_add_files(files);
}

void AddBGMWidget::on_addButton_clicked()
{
    on_addFileButton_clicked();
}

void AddBGMWidget::on_addFolderButton_clicked()
{
    if (loading)
        return;
    emit show_shadow();
    const QStringList folders = adding::chooseFolders(this);
    emit hide_shadow();
    if (!folders.isEmpty())
        asyn_add_folders(folders);
}

void AddBGMWidget::asyn_add_start_impl()
{
    loading = true;
    adding::runLoadingDialog(
        this, loadingAdder ? loadingAdder : adder, [this] { emit show_shadow(); },
        [this] { emit hide_shadow(); });
}

void AddBGMWidget::asyn_add_item_impl(MediaProfile media)
{
    ui->stackedWidget->setCurrentIndex(1);
    auto *row = effectpage::appendRow<BGMItem>(ui->atempoList, kRowHeight);
    row->setInputProfile(media);
    row->setLoop(ui->loopCheckBox->isChecked());
    connect(row, &BGMItem::succ, this, &AddBGMWidget::item_succ);
    connect(row, &BGMItem::fail, this, &AddBGMWidget::item_fail);
    connect(row, &BGMItem::remove, this, &AddBGMWidget::item_remove);
    connect(row, &BGMItem::select_bgm, this, &AddBGMWidget::select_bgm_impl);
    connect(row, &BGMItem::show_notexist, this, &AddBGMWidget::show_notexist);
    if (!ui->atempoList->currentItem())
        ui->atempoList->setCurrentRow(0);
    ui->startStaticButton->setEnabled(true);
}

void AddBGMWidget::asyn_add_finished_impl(bool added)
{
    if (!added)
        emit show_notexist(QStringLiteral("当前格式不支持。 "));
    loading = false;
    loadingAdder = nullptr;
}

// ---------------------------------------------------------------- music

void AddBGMWidget::select_bgm_impl()
{
    auto *row = qobject_cast<BGMItem *>(sender());
    if (!row || loading)
        return;
    const quint64 id = row->id();
    QPointer<AddBGMWidget> self(this);
    QFileDialog dialog(this, QStringLiteral("请选择音频文件"), QStringLiteral("."),
                       adding::dialogFilter(AddRules::Batch));
    dialog.setFileMode(QFileDialog::ExistingFile);
    emit show_shadow();
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (!self)
        return;
    emit hide_shadow();
    if (chosen)
        asyn_add_bgm_file(dialog.selectedFiles().first(), id);
}

// The id, not the row's address, names the row: a row made after the one that
// asked, perhaps at the same address, never takes its music.
void AddBGMWidget::asyn_add_bgm_impl(MediaProfile music, quint64 rowId)
{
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
    for (int i = 0; i < ui->atempoList->count(); ++i)
        if (BGMItem *row = rowAt(i); row && !row->isRunning())
            row->setLoop(checked);
}

// ---------------------------------------------------------------- folder

void AddBGMWidget::on_changeFolderButton_clicked()
{
    outputfolder::change(
        this, false, [this] { emit show_shadow(); }, [this] { emit hide_shadow(); });
}

void AddBGMWidget::on_openFolderButton_clicked()
{
    outputfolder::open(false);
}

// ---------------------------------------------------------------- list and batch

BGMItem *AddBGMWidget::rowAt(int index) const
{
    return effectpage::rowAt<BGMItem>(ui->atempoList, index);
}

// Looked up in the list as it is now; rows without music are passed over.
BGMItem *AddBGMWidget::firstStartable() const
{
    for (int i = 0; i < ui->atempoList->count(); ++i)
        if (BGMItem *row = rowAt(i); row && row->canStart() && !row->hasNoBgm())
            return row;
    return nullptr;
}

void AddBGMWidget::on_startStaticButton_clicked()
{
    if (ui->footerstackedWidget->currentIndex() == 1 || ui->atempoList->count() == 0)
        return;
    for (int i = 0; i < ui->atempoList->count(); ++i) {
        if (BGMItem *row = rowAt(i); row && row->hasNoBgm()) {
            emit show_notexist(QStringLiteral("请添加背景音乐"));
            break;
        }
    }
    if (BGMItem *row = firstStartable()) {
        row->startJob();
        ui->footerstackedWidget->setCurrentIndex(1);
    }
}

void AddBGMWidget::on_startGifButton_clicked() {}

void AddBGMWidget::continueBatch()
{
    if (BGMItem *row = firstStartable())
        row->startJob();
    else
        ui->footerstackedWidget->setCurrentIndex(0);
}

void AddBGMWidget::item_succ()
{
    continueBatch();
}

void AddBGMWidget::item_fail()
{
    continueBatch();
}

void AddBGMWidget::removeRow(BGMItem *row)
{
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
    if (ui->atempoList->count() == 0)
        return;
    bool gone = false;
    if (!effectpage::confirmClear(
            this, [this] { emit show_shadow(); }, [this] { emit hide_shadow(); }, &gone))
        return;
    for (int i = ui->atempoList->count() - 1; i >= 0; --i)
        if (BGMItem *row = rowAt(i); row && !row->isRunning())
            removeRow(row);
    if (ui->atempoList->count() == 0)
        ui->footerstackedWidget->setCurrentIndex(0);
}
