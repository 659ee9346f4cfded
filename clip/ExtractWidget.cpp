#include "ExtractWidget.h"

#include "ClueFrame.h"
#include "FileAdder.h"
#include "InputItem.h"
#include "InputList.h"
#include "LoadingDialog.h"
#include "OutputFolder.h"
#include "OutputPlan.h"
#include "OutputSide.h"
#include "ui_ExtractWidget.h"

#include <QDebug>
#include <QFileInfo>
#include <QTime>

ExtractWidget::ExtractWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::ExtractWidget), adder(new FileAdder(AddRules::Extract, this))
{
    ui->setupUi(this);
    outputs = new OutputSide(
        1, {ui->outputList, ui->clearoutButton, ui->startStaticButton, ui->stackedWidget_3}, this);
    connect(outputs, &OutputSide::show_undo, this, &ExtractWidget::show_undo);
    connect(outputs, &OutputSide::hide_undo, this, &ExtractWidget::hide_undo);

    inputlist::fillPartCounts(ui->countSelect);
    ui->stackedWidget->setCurrentIndex(0);
    ui->progressSlider->setRange(0, 100);
    ui->progressSlider->setLowerValue(0);
    ui->progressSlider->setUpperValue(0);
    ui->progressSlider->mode = 0;
    ui->progressSlider->update();
    ui->widget_17->setEnabled(false);
    ui->progressSlider->setFixedHeight(26);

    idlePicture.load(QStringLiteral(":/Res/clip/pic_moren_02.png"));
    ui->labelShow->setPixmap(idlePicture);
    ui->stackedWidget_4->setCurrentIndex(1);

    outputfolder::bindLabel(ui->outputPathLabel);
    ui->checkBox->setChecked(true);
    registerMediaProfile();

    // The adder reports on this thread, through a channel that dies with the page.
    connect(adder, &FileAdder::asyn_add_start, this, &ExtractWidget::asyn_add_start);
    connect(adder, &FileAdder::asyn_add_item, this, &ExtractWidget::asyn_add_item);
    connect(adder, &FileAdder::asyn_add_finished, this,
            [this](bool added, bool) { emit asyn_add_finished(added); });
    connect(this, &ExtractWidget::asyn_add_start, this, &ExtractWidget::asyn_add_start_impl);
    connect(this, &ExtractWidget::asyn_add_item, this, &ExtractWidget::asyn_add_item_impl);
    connect(this, &ExtractWidget::asyn_add_finished, this, &ExtractWidget::asyn_add_finished_impl);
}

ExtractWidget::~ExtractWidget()
{
    inputlist::disconnectChildren(this);
    delete ui;
}

// ---------------------------------------------------------------- page protocol

void ExtractWidget::setPageMode(int mode)
{
    pageMode = mode;
    qDebug().noquote() << objectName() << "setPageMode" << mode;
    if (mode != 1)
        return;
    ui->stackedWidget_2->setCurrentIndex(1);
    ui->startStaticButton->setEnabled(false);
    ui->startStaticButton->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; border-image: url(:/Res/footer/btn_kstq_01.png); }\n"
        "QPushButton:hover { border-image: url(:/Res/footer/btn_kstq_02.png); }\n"
        "QPushButton:pressed { border-image: url(:/Res/footer/btn_kstq_03.png); }\n"
        "QPushButton:disabled { border-image: url(:/Res/footer/btn_kstq_04.png); }"));
    ui->startGifButton->setGif(QStringLiteral(":/Res/footer/extract.gif"));
    ui->startGifButton->setAlwaysPlay(true);
    ui->addButton->setFixedSize(280, 152);
    ui->addButton->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; border-image: url(:/open/Res/open/btn_extract_01.png); }\n"
        "QPushButton:hover { border-image: url(:/open/Res/open/btn_extract_02.png); }\n"
        "QPushButton:pressed { border-image: url(:/open/Res/open/btn_extract_03.png); }"));
}

void ExtractWidget::setActive(bool on)
{
    active = on;
    qDebug().noquote() << objectName() << "setActive" << on;
}

bool ExtractWidget::hasPendingUndo() const
{
    return outputs->hasPendingUndo();
}

void ExtractWidget::setGuideHighlight(bool on)
{
    qDebug().noquote() << objectName() << "setGuideHighlight" << on;
    ui->progressSlider->mode = on ? 1 : 0;
    ui->progressSlider->update();
}

bool ExtractWidget::isWorking() const
{
    return outputs->isWorking();
}

void ExtractWidget::setWorking(bool on)
{
    ui->stackedWidget_3->setCurrentIndex(on ? 1 : 0);
}

void ExtractWidget::undo_impl()
{
    qDebug().noquote() << objectName() << "undo_impl";
    outputs->undo();
}

void ExtractWidget::undo_cancel_impl()
{
    qDebug().noquote() << objectName() << "undo_cancel_impl";
    outputs->cancelUndo();
}

void ExtractWidget::showEvent(QShowEvent *event)
{
    setAttribute(Qt::WA_Mapped);
    QWidget::showEvent(event);
}

// ---------------------------------------------------------------- adding

void ExtractWidget::addDrap(QList<QUrl> &urls)
{
    qDebug().noquote() << objectName() << "addDrap" << urls.size();
    if (loading || urls.isEmpty())
        return;
    asyn_add_drop(urls);
}

// The flag is set before the worker exists, so a second drop that comes before
// the worker's start signal is refused too.
void ExtractWidget::asyn_add_files(const QStringList &files)
{
    loading = true;
    adder->addFiles(files);
}

void ExtractWidget::asyn_add_folders(const QStringList &folders)
{
    loading = true;
    adder->addFolders(folders);
}

void ExtractWidget::asyn_add_drop(const QList<QUrl> &urls)
{
    loading = true;
    adder->addDrop(urls);
}

void ExtractWidget::on_addFileButton_clicked()
{
    emit show_shadow();
    const QStringList files =
        pageMode == 1 ? adding::chooseFiles(this, AddRules::Extract) : QStringList();
    if (!files.isEmpty())
        asyn_add_files(files);
    emit hide_shadow();
}

void ExtractWidget::on_addButton_clicked()
{
    on_addFileButton_clicked();
}

void ExtractWidget::on_addFolderButton_clicked()
{
    emit show_shadow();
    const QStringList folders = pageMode == 1 ? adding::chooseFolders(this) : QStringList();
    if (!folders.isEmpty())
        asyn_add_folders(folders);
    emit hide_shadow();
    if (ui->inputList->count() > 0) {
        ui->stackedWidget->setCurrentIndex(1);
        if (!ui->inputList->currentItem())
            ui->inputList->setCurrentRow(0);
    }
}

void ExtractWidget::asyn_add_start_impl()
{
    loading = true;
    adding::runLoadingDialog(
        this, adder, [this] { emit show_shadow(); }, [this] { emit hide_shadow(); });
}

void ExtractWidget::asyn_add_item_impl(MediaProfile profile)
{
    InputItem *row = inputlist::append(ui->stackedWidget, ui->inputList, profile);
    connect(row, &InputItem::remove, this, &ExtractWidget::input_item_remove);
}

void ExtractWidget::asyn_add_finished_impl(bool added)
{
    if (listWasEmpty) {
        ui->inputList->setCurrentRow(0);
        listWasEmpty = false;
    }
    if (!added)
        emit show_notexist(QStringLiteral("当前格式不支持。 "));
    loading = false;
}

void ExtractWidget::dropTimeHint()
{
    if (!timeHint || timeHint->isHidden())
        return;
    timeHint->close();
    timeHint->deleteLater();
    timeHint = nullptr;
}

void ExtractWidget::emptied()
{
    ui->stackedWidget->setCurrentIndex(0);
    listWasEmpty = true;
    dropTimeHint();
}

void ExtractWidget::input_item_remove()
{
    auto *row = qobject_cast<InputItem *>(sender());
    if (row)
        row->disconnect(this);
    inputlist::take(ui->inputList, row);
    if (ui->inputList->count() == 0)
        emptied();
}

void ExtractWidget::on_clearinButton_clicked()
{
    if (ui->inputList->count() == 0)
        return;
    if (inputlist::askAndClear(
            this, ui->inputList, [this] { emit show_shadow(); }, [this] { emit hide_shadow(); }))
        emptied();
}

void ExtractWidget::on_changeFolderButton_clicked()
{
    outputfolder::change(
        this, false, [this] { emit show_shadow(); }, [this] { emit hide_shadow(); });
}

void ExtractWidget::on_openFolderButton_clicked()
{
    outputfolder::open(false);
}

InputItem *ExtractWidget::currentInput() const
{
    return inputlist::current(ui->inputList);
}

// The selection's look, range and controls; the preview of the selected video
// comes with the player.
void ExtractWidget::on_inputList_currentItemChanged(QListWidgetItem *current,
                                                    QListWidgetItem *previous)
{
    if (previous)
        if (auto *row = qobject_cast<InputItem *>(ui->inputList->itemWidget(previous)))
            row->setSelected(false);
    auto *row = current ? qobject_cast<InputItem *>(ui->inputList->itemWidget(current)) : nullptr;
    if (!row || !row->fileExists()) {
        ui->widget_17->setEnabled(false);
        return;
    }
    row->setSelected(true);
    const int d = row->mediaProfile().durationMs;
    ui->progressSlider->setRange(0, d);
    ui->progressSlider->setLowerValue(0);
    ui->progressSlider->setUpperValue(d);
    ui->handStartTime->setTime(QTime(0, 0));
    ui->handEndTime->setTime(QTime(0, 0).addMSecs(d));
    ui->widget_17->setEnabled(true);
}

// ---------------------------------------------------------------- outputs

void ExtractWidget::on_outputButton_clicked()
{
    InputItem *row = currentInput();
    if (!row)
        return;
    const MediaProfile profile = row->mediaProfile();
    if (!QFileInfo(profile.filePath).isFile())
        return;
    // The page shows its single-range panel: always the one range.
    outputs->addRows(profile, outputplan::plan(0, profile.fileName, ui->lineEdit->text(),
                                               profile.durationMs, ui->progressSlider->lowerValue(),
                                               ui->progressSlider->upperValue(), 0, 0));
}

void ExtractWidget::on_startStaticButton_clicked()
{
    outputs->startBatch();
}

void ExtractWidget::on_clearoutButton_clicked()
{
    outputs->clear();
}

void ExtractWidget::on_checkBox_clicked(bool checked)
{
    outputs->tickAll(checked);
}
