/*
 * Lists media files, previews the selected one and turns the slider's range into output fragments.
 * Profiles enter through asyn_add_item_impl, pass through feed and come back in listRows as rows.
 * Making a row current runs on_inputList_currentItemChanged, which resets the controls and opens a
 * player for the file. The player, the play box and positionTimerId are kept in step, and
 * timerEvent copies the player's position to the clock and the slider. on_outputButton_clicked
 * hands the slider's limits, in milliseconds, to outputs, which also runs the batch. The player
 * must be closed before the form's view goes.
 */
#include "ExtractWidget.h"

#include "DemuxThread.h"
#include "ImageDisplay.h"
#include "InputItem.h"
#include "InputList.h"
#include "OutputFolder.h"
#include "OutputPlan.h"
#include "OutputSide.h"
#include "PageAdder.h"
#include "PreviewBits.h"
#include "RowList.h"
#include "UserInfoManager.h"
#include "VolumeFrame.h"
#include "ui_ExtractWidget.h"

#include <QDebug>
#include <QFileInfo>
#include <QTime>
#include <QTimer>
#include <QTimerEvent>

using namespace previewbits;

ExtractWidget::ExtractWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::ExtractWidget), adder(new PageAdder(AddRules::Extract, this))
{
    // The on_<widget>_<signal> slots are connected by name in here, so they are live from now on.
    // The time-field slots use range, which is set further down: nothing in between may change
    // those fields.
    ui->setupUi(this);
    outputs = new OutputSide(
        1, {ui->outputList, ui->clearoutButton, ui->startStaticButton, ui->stackedWidget_3}, this);
    connect(outputs, &OutputSide::show_undo, this, &ExtractWidget::show_undo);
    connect(outputs, &OutputSide::hide_undo, this, &ExtractWidget::hide_undo);
    connect(outputs, &OutputSide::show_notexist, this, &ExtractWidget::show_notexist);

    inputlist::fillPartCounts(ui->countSelect);
    ui->stackedWidget->setCurrentIndex(0);
    range = new RangeSelection(
        {ui->progressSlider, ui->handStartTime, ui->handEndTime, ui->rbtnStart, ui->rbtnend}, this);
    // The fields start out not following; setPageMode(1) turns this on.
    range->setFieldsFollow(false);
    // Stays disabled until a row whose file exists has been selected.
    ui->widget_17->setEnabled(false);
    RangeSlider *slider = ui->progressSlider;
    connect(slider, &RangeSlider::rangesliderPress, this,
            &ExtractWidget::slot_progessRangeSlider_sliderPressed);
    connect(slider, &RangeSlider::rangesliderRelease, this,
            &ExtractWidget::slot_progessRangeSlider_sliderReleased);
    connect(slider, &RangeSlider::lowerValueChanged, this, &ExtractWidget::slot_lowerValueChanged);
    connect(slider, &RangeSlider::upperValueChanged, this, &ExtractWidget::slot_upperValueChanged);
    connect(slider, &RangeSlider::dragValueChange, this, &ExtractWidget::slot_dragValueChange);
    // The wish to move the preview comes from the range; the seek and the ticks are done here,
    // since the player and its timer belong to the page.
    connect(range, &RangeSelection::releasedAt, this, [this](int ms) {
        if (!player)
            return;
        seekTo(ms);
        ui->playCheck->setChecked(true);
        resumeTicks();
    });
    connect(range, &RangeSelection::lowerChanged, this, &ExtractWidget::resumeTicks);
    connect(range, &RangeSelection::startSet, this, [this](int ms) {
        ui->playCheck->setChecked(true);
        seekTo(ms);
    });

    idlePicture.load(QStringLiteral(":/Res/clip/pic_moren_02.png"));
    ui->labelShow->setPixmap(idlePicture);
    ui->stackedWidget_4->setCurrentIndex(1);

    outputfolder::bindLabel(ui->outputPathLabel);
    ui->checkBox->setChecked(true);

    // The adder reports on this thread, through a channel that dies with the page.
    adder->attach(this);
    // Profiles go in through feed->add and come back to this callback as a list, so that several
    // rows can be inserted at once.
    feed = new RowFeed(
        adder, [this](const QList<MediaProfile> &profiles) { listRows(profiles); }, this);
    connect(adder, &FileAdder::asyn_add_item, this, &ExtractWidget::asyn_add_item);
    // The page's own signal carries only the first flag; the second is dropped here.
    connect(adder, &FileAdder::asyn_add_finished, this,
            [this](bool added, bool) { emit asyn_add_finished(added); });
}

ExtractWidget::~ExtractWidget()
{
    // The child widgets live on until the QWidget base is destroyed, after ui has been freed
    // below. A signal sent in that time would run a slot that reads ui.
    inputlist::disconnectChildren(this);
    // The player paints into the form's view: it goes first.
    closePlayer();
    delete ui;
    // It was made without a parent, so no widget deletes it; it is null when the volume button was
    // never used.
    delete volumeFrame;
}

// ---------------------------------------------------------------- page protocol

void ExtractWidget::setPageMode(int mode)
{
    // Mode 1 unlocks the add dialogs, lets the fields follow the range and puts the extraction
    // look on the form. Another mode is only stored and passed to the fields: it does not take
    // back a look set before.
    pageMode = mode;
    qDebug().noquote() << objectName() << "setPageMode" << mode;
    range->setFieldsFollow(mode == 1);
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

// Leaving the page pauses a running preview, and coming back resumes it only if leaving had paused
// it. A preview the user paused stays paused. Without a player there is nothing to do.
void ExtractWidget::setActive(bool on)
{
    active = on;
    qDebug().noquote() << objectName() << "setActive" << on;
    if (!player)
        return;
    if (!on) {
        // Read before the pause, because on_playCheck_clicked(false) unticks this very box.
        pausedOnLeave = ui->playCheck->isChecked();
        if (pausedOnLeave)
            on_playCheck_clicked(false);
    } else if (pausedOnLeave) {
        on_playCheck_clicked(true);
        pausedOnLeave = false;
    }
}

bool ExtractWidget::hasPendingUndo() const
{
    return outputs->hasPendingUndo();
}

// Mode 1 is used while the guide is on or a row is current, mode 0 otherwise.
void ExtractWidget::setGuideHighlight(bool on)
{
    qDebug().noquote() << objectName() << "setGuideHighlight" << on;
    // After the guide a selected video keeps its handles in sight: they are still there
    // to be dragged, and the fields show the range they hold.
    range->setMode(on || currentInput() ? 1 : 0);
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

// The dialogs open only in the extraction mode the main window sets.
void ExtractWidget::on_addFileButton_clicked()
{
    if (pageMode == 1)
        adder->chooseFiles();
}

// In mode 1 a false answer from the folder dialog ends here. Otherwise a list with rows is brought
// to the front and gets a current row if it has none, which starts the preview through the
// selection slot.
void ExtractWidget::on_addFolderButton_clicked()
{
    if (pageMode == 1 && !adder->chooseFolders())
        return;
    if (ui->inputList->count() > 0) {
        ui->stackedWidget->setCurrentIndex(1);
        if (!ui->inputList->currentItem())
            ui->inputList->setCurrentRow(0);
    }
}

void ExtractWidget::asyn_add_item_impl(MediaProfile profile)
{
    feed->add(profile);
}

// Appending also brings the list page to the front. Each new row needs this connection, as its
// delete button only emits remove and leaves the work to the page.
void ExtractWidget::listRows(const QList<MediaProfile> &profiles)
{
    for (InputItem *row : inputlist::append(ui->stackedWidget, ui->inputList, profiles))
        connect(row, &InputItem::remove, this, &ExtractWidget::input_item_remove);
}

// The flush comes first, since row 0 can be made current only once it is in the list. Only the
// first batch after an empty list selects a row; later batches leave the user's selection and
// preview alone.
void ExtractWidget::asyn_add_finished_impl(bool added)
{
    feed->flush();
    if (listWasEmpty) {
        ui->inputList->setCurrentRow(0);
        listWasEmpty = false;
    }
    if (!added)
        emit show_notexist(QStringLiteral("当前格式不支持。 "));
}

// Both ways to an empty list end here, the last row's removal and the clear button. Setting
// listWasEmpty makes the next finished batch select its first row.
void ExtractWidget::emptied()
{
    closePlayer();
    ui->stackedWidget->setCurrentIndex(0);
    listWasEmpty = true;
    range->dropTimeHint();
}

// The row to remove is the signal's sender, so this works only as a slot. The row is deleted
// later, not at once; it is disconnected first so that it cannot ask for its removal a second time
// meanwhile. A null row is ignored by inputlist::take.
void ExtractWidget::input_item_remove()
{
    auto *row = qobject_cast<InputItem *>(sender());
    if (row)
        row->disconnect(this);
    inputlist::take(ui->inputList, row);
    if (ui->inputList->count() == 0)
        emptied();
}

// An empty list is left alone without asking. Clearing first makes no row current, which already
// runs the selection slot and closes the player; the second close in emptied() then finds none.
void ExtractWidget::on_clearinButton_clicked()
{
    if (ui->inputList->count() == 0 || !adder->confirmClear())
        return;
    inputlist::clear(ui->inputList);
    emptied();
}

InputItem *ExtractWidget::currentInput() const
{
    return inputlist::current(ui->inputList);
}

// ---------------------------------------------------------------- timers

void ExtractWidget::restartTimer(int &id, int ms)
{
    stopTimer(id);
    id = startTimer(ms);
}

// -1 means that no timer runs, so stopping twice is harmless. resumeTicks relies on the same
// value.
void ExtractWidget::stopTimer(int &id)
{
    if (id != -1)
        killTimer(id);
    id = -1;
}

// While range reports itself held, the tick returns early so that it does not work against the
// drag. When range says the audition has reached its end, the preview pauses through the same path
// as a click. Other timers go to the base class.
void ExtractWidget::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (id == positionTimerId) {
        if (!player || range->held())
            return;
        const qint64 p = player->pts;
        ui->currentTime->setTime(timeOf(p));
        ui->progressSlider->setCurrentValue(int(p));
        if (range->auditionEndsAt(p))
            on_playCheck_clicked(false);
        return;
    }
    QWidget::timerEvent(event);
}

// ---------------------------------------------------------------- selection and preview

// Pause, clear, close, delete: the decoding threads end before the view can go.
void ExtractWidget::closePlayer()
{
    stopTimer(positionTimerId);
    if (!player)
        return;
    DemuxThread *old = player;
    // Cleared before the shutdown calls, so that code reached during them finds no player and
    // returns.
    player = nullptr;
    old->disconnect(this);
    old->SetPause(true);
    old->Clear();
    old->Close();
    delete old;
}

// Only with a length: a fraction of 0 ms has no meaning.
void ExtractWidget::seekTo(int ms)
{
    if (!player || player->totalMs <= 0)
        return;
    // The player seeks by fraction: 30000 ms of 120000 gives 0.25, and 150000 ms is held at 1.0.
    player->Seek(qBound(0.0, double(ms) / double(qint64(player->totalMs)), 1.0));
}

// The first half takes down the previous row's preview, the second sets up the new row. With no
// new row, as when the list is cleared, only the first half matters and the controls end disabled.
void ExtractWidget::on_inputList_currentItemChanged(QListWidgetItem *current,
                                                    QListWidgetItem *previous)
{
    if (previous) {
        if (auto *row = qobject_cast<InputItem *>(ui->inputList->itemWidget(previous)))
            row->setSelected(false);
        ui->tabWidget->setCurrentIndex(0);
        ui->currentTime->setTime(timeOf(0));
        ui->totalTime->setTime(timeOf(0));
        range->clear();
        ui->lineEdit->clear();
        ui->lineEdit_2->clear();
        ui->timeEdit->setTime(timeOf(0));
        ui->timeEdit->setTimeRange(timeOf(0), timeOf(0));
        // Closed before the view is painted black below, or a late frame could cover the black
        // picture.
        closePlayer();
        range->setMode(0);
        ui->stackedWidget_4->setCurrentIndex(1);
        QImage black(ui->videoShow->size(), QImage::Format_RGB32);
        black.fill(Qt::black);
        ui->videoShow->Repaint(black);
    }
    auto *row = current ? qobject_cast<InputItem *>(ui->inputList->itemWidget(current)) : nullptr;
    if (!row) {
        range->hideRangeHint();
        ui->widget_17->setEnabled(false);
        return;
    }
    if (!row->fileExists()) {
        emit show_notexist(row->mediaProfile().fileName + QStringLiteral("不存在"));
        // Removing it here would change the current row inside this very signal.
        QTimer::singleShot(0, row, [row] { row->on_deleteButton_clicked(); });
        return;
    }
    row->setSelected(true);
    const MediaProfile profile = row->mediaProfile();
    const int d = profile.durationMs;
    ui->currentTime->setTime(timeOf(0));
    ui->totalTime->setTime(timeOf(d));
    range->select(d);
    ui->timeEdit->setTime(timeOf(int(d * 0.25)));
    ui->timeEdit->setTimeRange(timeOf(int(d * 0.1)), timeOf(d));
    // The page shows only the single-range panel.
    range->setMode(1);
    // Only the last dot counts: "trip.day1.mp4" suggests "trip.day1_1.MP3", and "trip" without a
    // dot suggests "trip_1.MP3".
    const int dot = profile.fileName.lastIndexOf(QLatin1Char('.'));
    ui->lineEdit->setText((dot < 0 ? profile.fileName : profile.fileName.left(dot)) +
                          QStringLiteral("_1.MP3"));
    ui->widget_17->setEnabled(true);
    if (!startPlay(profile.filePath)) {
        emit show_notexist(profile.filePath + QStringLiteral("不能播放或者没有音频"));
        // Deferred for the same reason as above. The row is the timer's context object, so if it
        // is destroyed first the call is dropped.
        QTimer::singleShot(0, row, [row] { row->on_deleteButton_clicked(); });
        return;
    }
    ui->stackedWidget_4->setCurrentIndex(0);
    range->showHints();
}

// Probes the streams before a player is made, so an unsuitable file costs no thread. If opening
// fails the player is closed again, and a false result therefore leaves none behind when none
// existed before.
bool ExtractWidget::startPlay(const QString &path)
{
    // Held in a variable because the probe and Open both get a pointer into its bytes.
    const QByteArray utf8 = path.toUtf8();
    if (!probeAudioVideoStreams(utf8.constData()))
        return false;
    if (!player) {
        player = new DemuxThread;
        connect(player, &DemuxThread::sendEnd, this, &ExtractWidget::playEnded);
    }
    player->Start();
    if (!player->Open(utf8.constData(), ui->videoShow)) {
        closePlayer();
        qDebug() << "该视频不能打开或则没有音频";
        return false;
    }
    // The selection slot makes a new player for the next row, so the remembered volume has to be
    // set again.
    player->SetVolume(volume);
    ui->playCheck->setChecked(true);
    restartTimer(positionTimerId, kPositionMs);
    return true;
}

// Pauses and stops the ticks but keeps the player, so the play box can carry on with the same
// file.
void ExtractWidget::stopPlay()
{
    if (!player)
        return;
    player->SetPause(true);
    ui->playCheck->setChecked(false);
    stopTimer(positionTimerId);
}

// Queued from the player's thread: a player replaced meanwhile has nothing to end.
void ExtractWidget::playEnded()
{
    if (!player || sender() != player || !range->auditioning())
        return;
    ui->playCheck->setChecked(false);
    player->SetPause(true);
    stopTimer(positionTimerId);
    range->setAuditioning(false);
}

// Called for clicks, and also directly by setActive and timerEvent, hence the setChecked. That
// emits toggled but not clicked, so the slot does not call itself.
void ExtractWidget::on_playCheck_clicked(bool checked)
{
    if (!player)
        return;
    ui->playCheck->setChecked(checked);
    player->SetPause(!checked);
    if (checked)
        restartTimer(positionTimerId, kPositionMs);
    else
        stopTimer(positionTimerId);
}

// Goes to the player directly because seekTo does nothing for a file without a known length. The
// slider marker returns to 0 even with no player.
void ExtractWidget::on_stopButton_clicked()
{
    if (player)
        player->Seek(0);
    ui->progressSlider->setCurrentValue(0);
    if (player)
        stopPlay();
}

void ExtractWidget::on_volumeButton_clicked()
{
    // Made at first use and then kept for the life of the page.
    if (!volumeFrame) {
        volumeFrame = new VolumeFrame(nullptr);
        connect(volumeFrame, &VolumeFrame::volume_change, this, &ExtractWidget::update_volume);
    }
    showVolumeFrame(volumeFrame, ui->volumeButton, volume);
}

// The value is remembered only when a player took it; with no preview open, a change is ignored.
void ExtractWidget::update_volume(int value)
{
    if (!player)
        return;
    player->SetVolume(value);
    volume = value;
}

// Plays from the lower handle. The ticks must run, because timerEvent is where the upper end is
// noticed; playEnded covers a file that ends first.
void ExtractWidget::on_btnAudition_clicked()
{
    if (!player)
        return;
    seekTo(ui->progressSlider->lowerValue());
    ui->playCheck->setChecked(true);
    resumeTicks();
    range->setAuditioning(true);
}

// The position ticks start again where they had stopped.
void ExtractWidget::resumeTicks()
{
    if (player && positionTimerId == -1)
        restartTimer(positionTimerId, kPositionMs);
}

void ExtractWidget::on_handStartTime_timeChanged(const QTime &time)
{
    range->startEdited(time, ui->inputList->currentItem());
}

void ExtractWidget::on_handEndTime_timeChanged(const QTime &time)
{
    range->endEdited(time, ui->inputList->currentItem());
}

void ExtractWidget::on_lineEdit_returnPressed()
{
    ui->lineEdit->clearFocus();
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

// Tied to clicked, which setChecked does not emit: ticking the box from code, as the constructor
// does, leaves the output rows alone.
void ExtractWidget::on_checkBox_clicked(bool checked)
{
    outputs->tickAll(checked);
}
