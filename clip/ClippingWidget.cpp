/*
 * Runs the page on which songs are listed, previewed, marked and turned into output rows. Files go
 * from the adder through the row feed into the input list. A change of the current row tears down
 * the old preview, loads the new song's times into the controls and starts a player, whose
 * position a timer then copies to the label and slider. The open tab decides the slider's mode,
 * and the output button passes the song and settings through outputplan::plan to the OutputSide,
 * which also handles undo and the batch. The handlers share the player, which may be null, the
 * position timer and the range.
 */
#include "ClippingWidget.h"

#include "ButtonAgent.h"
#include "InputItem.h"
#include "InputList.h"
#include "OutputFolder.h"
#include "OutputPlan.h"
#include "OutputSide.h"
#include "PageAdder.h"
#include "PreviewBits.h"
#include "RowList.h"
#include "UserInfoManager.h"
#include "VideoPlayer.h"
#include "VolumeFrame.h"
#include "ui_ClippingWidget.h"

#include <QDebug>
#include <QFileInfo>
#include <QMovie>
#include <QTimer>
#include <QTimerEvent>

using namespace previewbits;

ClippingWidget::ClippingWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::ClippingWidget), adder(new PageAdder(AddRules::Cut, this))
{
    // Connects the slots named on_object_signal by name, so from here on, setting a control in
    // code can run a handler. Whatever that handler uses must exist before the control is touched.
    ui->setupUi(this);
    outputs = new OutputSide(
        0, {ui->outputList, ui->clearoutButton, ui->startStaticButton, ui->stackedWidget_3}, this);
    // Signals are passed on as the page's own, so a listener needs to know only the page.
    connect(outputs, &OutputSide::show_undo, this, &ClippingWidget::show_undo);
    connect(outputs, &OutputSide::hide_undo, this, &ClippingWidget::hide_undo);
    connect(outputs, &OutputSide::show_notexist, this, &ClippingWidget::show_notexist);

    // Must exist before the part counts are filled: that runs on_countSelect_currentIndexChanged,
    // which calls range->setMode.
    range = new RangeSelection(
        {ui->progressSlider, ui->handStartTime_2, ui->handEndTime_2, ui->rbtnStart, ui->rbtnend},
        this);
    // Filling the part counts selects the first and with it the parts mode.
    inputlist::fillPartCounts(ui->countSelect);
    // No song is selected yet, so the parts mode just set by the filling is taken back.
    range->setMode(0);

    ui->stackedWidget->setCurrentIndex(0);

    ui->widget_17->setEnabled(false);
    RangeSlider *slider = ui->progressSlider;
    connect(slider, &RangeSlider::rangesliderPress, this,
            &ClippingWidget::on_progessRangeSlider_sliderPressed);
    connect(slider, &RangeSlider::rangesliderRelease, this,
            &ClippingWidget::on_progessRangeSlider_sliderReleased);
    connect(slider, &RangeSlider::lowerValueChanged, this, &ClippingWidget::on_lowerValueChanged);
    connect(slider, &RangeSlider::upperValueChanged, this, &ClippingWidget::on_upperValueChanged);
    connect(slider, &RangeSlider::dragValueChange, this, &ClippingWidget::on_dragValueChange);
    connect(slider, &RangeSlider::currentValueChanged, this,
            &ClippingWidget::on_progessRangeSlider_valueChange);
    // setChecked emits no clicked signal, so on_playCheck_clicked does not run here; the ticks
    // have to be resumed separately.
    connect(range, &RangeSelection::releasedAt, this, [this](int ms) {
        if (!player)
            return;
        player->setCurrent(ms);
        ui->playCheck->setChecked(true);
        resumeTicks();
    });
    connect(range, &RangeSelection::lowerChanged, this, &ClippingWidget::resumeTicks);
    connect(range, &RangeSelection::startSet, this, [this](int ms) {
        if (player)
            player->setCurrent(ms);
        ui->playCheck->setChecked(true);
    });

    // Kept as a member because the label gets it back whenever a song is deselected, after the
    // movie's frames have replaced it.
    idlePicture.load(QStringLiteral(":/Res/clip/pic_moren_02.png"));
    ui->labelShow->setPixmap(idlePicture);
    qDebug() << "labelShow" << ui->labelShow->size();

    playMovie = new QMovie(QStringLiteral(":/Res/clip/audio.gif"), QByteArray(), this);
    connect(playMovie, &QMovie::frameChanged, this, &ClippingWidget::IconChged);
    connect(playMovie, &QMovie::finished, this, &ClippingWidget::IconFinish);

    auto *agent = new ButtonAgent(ui->labelShow);
    connect(agent, &ButtonAgent::clicked, this, &ClippingWidget::buttonPlay_clicked);

    outputfolder::bindLabel(ui->outputPathLabel);
    ui->checkBox->setChecked(true);
    volume = 50;

    // The adder reports on this thread, through a channel that dies with the page.
    adder->attach(this);
    // Rows come back in lists through listRows; asyn_add_item_impl puts profiles in and
    // asyn_add_finished_impl flushes the rest.
    feed = new RowFeed(
        adder, [this](const QList<MediaProfile> &profiles) { listRows(profiles); }, this);
    connect(adder, &FileAdder::asyn_add_item, this, &ClippingWidget::asyn_add_item);
    connect(adder, &FileAdder::asyn_add_finished, this,
            [this](bool added, bool) { emit asyn_add_finished(added); });
}

ClippingWidget::~ClippingWidget()
{
    // Comes first, while ui is still valid: the page's handlers reach their controls through it.
    inputlist::disconnectChildren(this);
    // Frees only the struct of pointers; the widgets are children of the page and go with
    // QWidget's destructor.
    delete ui;
    player.reset();
    // Created without a parent, so Qt would not delete it with the page. Null if the volume button
    // was never clicked, which delete accepts.
    delete volumeFrame;
}

// ---------------------------------------------------------------- page protocol

void ClippingWidget::setPageMode(int mode)
{
    pageMode = mode;
    qDebug().noquote() << objectName() << "setPageMode" << mode;
    if (mode != 0)
        return;
    ui->stackedWidget_2->setCurrentIndex(0);
    ui->startStaticButton->setEnabled(false);
    ui->startStaticButton->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; border-image: url(:/Res/footer/btn_ksjq_01.png); }\n"
        "QPushButton:hover { border-image: url(:/Res/footer/btn_ksjq_02.png); }\n"
        "QPushButton:pressed { border-image: url(:/Res/footer/btn_ksjq_03.png); }\n"
        "QPushButton:disabled { border-image: url(:/Res/footer/btn_ksjq_04.png); }"));
    ui->startGifButton->setGif(QStringLiteral(":/Res/footer/clip.gif"));
    ui->startGifButton->setAlwaysPlay(true);
    ui->addButton->setFixedSize(280, 152);
    ui->addButton->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; border-image: url(:/open/Res/open/btn_clip_01.png); }\n"
        "QPushButton:hover { border-image: url(:/open/Res/open/btn_clip_02.png); }\n"
        "QPushButton:pressed { border-image: url(:/open/Res/open/btn_clip_03.png); }"));
}

// Leaving the page pauses a playing preview and remembers that it did so; coming back resumes only
// in that case. A preview the user had paused stays paused, because the play button was unchecked
// on leaving.
void ClippingWidget::setActive(bool on)
{
    active = on;
    qDebug().noquote() << objectName() << "setActive" << on;
    if (!player)
        return;
    if (!on) {
        pausedOnLeave = ui->playCheck->isChecked();
        if (pausedOnLeave)
            on_playCheck_clicked(false);
    } else if (pausedOnLeave) {
        on_playCheck_clicked(true);
        pausedOnLeave = false;
    }
}

bool ClippingWidget::hasPendingUndo() const
{
    return outputs->hasPendingUndo();
}

// Mode 1 is what a selected song has on the first tab, mode 0 what the page has with no song, so
// the highlight can show the range without one.
void ClippingWidget::setGuideHighlight(bool on)
{
    qDebug().noquote() << objectName() << "setGuideHighlight" << on;
    range->setMode(on ? 1 : 0);
}

bool ClippingWidget::isWorking() const
{
    return outputs->isWorking();
}

// Turns only the footer's page; isWorking asks the OutputSide and does not look at this.
void ClippingWidget::setWorking(bool on)
{
    ui->stackedWidget_3->setCurrentIndex(on ? 1 : 0);
}

void ClippingWidget::undo_impl()
{
    qDebug().noquote() << objectName() << "undo_impl";
    outputs->undo();
}

void ClippingWidget::undo_cancel_impl()
{
    qDebug().noquote() << objectName() << "undo_cancel_impl";
    outputs->cancelUndo();
}

void ClippingWidget::showEvent(QShowEvent *event)
{
    setAttribute(Qt::WA_Mapped);
    QWidget::showEvent(event);
}

// ---------------------------------------------------------------- timers

void ClippingWidget::restartTimer(int &id, int ms)
{
    // Killing the old timer first keeps one timer per id, otherwise the lost one would go on
    // ticking. The id is a reference so that the caller's member follows, with -1 for stopped.
    stopTimer(id);
    id = startTimer(ms);
}

void ClippingWidget::stopTimer(int &id)
{
    if (id != -1)
        killTimer(id);
    id = -1;
}

void ClippingWidget::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (id == positionTimerId) {
        // While a handle is held the tick is skipped, so the marker and time label are not moved
        // under the user's hand.
        if (!player || range->held())
            return;
        const int p = msOf(player->getCurrentTime());
        player->refresh();
        ui->currentTime->setTime(timeOf(p));
        ui->progressSlider->setCurrentValue(p);
        // The tick may land past the end of the range, so the label is set to the exact end after
        // pausing. If a tick at 12040 ms ends an audition whose upper value is 12000, the label
        // shows 12 seconds.
        if (range->auditionEndsAt(p)) {
            on_playCheck_clicked(false);
            ui->currentTime->setTime(timeOf(ui->progressSlider->upperValue()));
        }
    } else {
        QWidget::timerEvent(event);
    }
}

// ---------------------------------------------------------------- adding

void ClippingWidget::on_addFolderButton_clicked()
{
    if (!adder->chooseFolders())
        return;
    if (ui->inputList->count() > 0) {
        ui->stackedWidget->setCurrentIndex(1);
        // Keeps an existing selection: choosing row 0 again would tear down the running preview.
        if (!ui->inputList->currentItem())
            ui->inputList->setCurrentRow(0);
    }
}

void ClippingWidget::asyn_add_start_impl()
{
    qDebug() << "add start";
    if (!adder->runLoadingDialog())
        return;
    qDebug() << "add end";
}

void ClippingWidget::asyn_add_item_impl(MediaProfile profile)
{
    feed->add(profile);
}

void ClippingWidget::listRows(const QList<MediaProfile> &profiles)
{
    // Each new row needs its own connection, or its remove signal would not reach the page.
    for (InputItem *row : inputlist::append(ui->stackedWidget, ui->inputList, profiles))
        connect(row, &InputItem::remove, this, &ClippingWidget::input_item_remove);
}

void ClippingWidget::asyn_add_finished_impl(bool added)
{
    // Flushed before the list is looked at, so that rows the feed still holds count when the first
    // one is selected.
    feed->flush();
    if (!ui->inputList->currentItem() && ui->inputList->count() > 0)
        ui->inputList->setCurrentRow(0);
    if (!added)
        emit show_notexist(QStringLiteral("当前格式不支持。 "));
}

void ClippingWidget::input_item_remove()
{
    // The row is known only as the sender, so this slot has to be reached through a row's signal;
    // a direct call would pass null.
    inputlist::take(ui->inputList, qobject_cast<InputItem *>(sender()));
    if (ui->inputList->count() == 0) {
        ui->stackedWidget->setCurrentIndex(0);
        range->dropTimeHint();
    }
}

void ClippingWidget::on_clearinButton_clicked()
{
    // The count is tested first, so an empty list asks for no confirmation.
    if (ui->inputList->count() == 0 || !adder->confirmClear())
        return;
    inputlist::clear(ui->inputList);
    range->dropTimeHint();
    ui->stackedWidget->setCurrentIndex(0);
}

// ---------------------------------------------------------------- selection and preview

InputItem *ClippingWidget::currentInput() const
{
    return inputlist::current(ui->inputList);
}

// Undoes the previous song's state, then sets up the new one. Either item can be null: previous on
// the first selection, current when the list runs empty. In the second case the page stays reset
// with its controls disabled.
void ClippingWidget::on_inputList_currentItemChanged(QListWidgetItem *current,
                                                     QListWidgetItem *previous)
{
    if (previous) {
        if (auto *row = qobject_cast<InputItem *>(ui->inputList->itemWidget(previous)))
            row->setSelected(false);
        ui->tabWidget->setCurrentIndex(0);
        ui->currentTime->setTime(timeOf(0));
        ui->totalTime->setTime(timeOf(0));
        range->clear();
        ui->lineEdit_2->clear();
        ui->lineEdit->clear();
        ui->timeEdit->setTimeRange(timeOf(0), timeOf(0));
        ui->timeEdit->setTime(timeOf(0));
        // Dropped here so that startPlay builds a new player for the next song.
        player.reset();
        stopTimer(positionTimerId);
        // Has to follow the change of tab above, whose handler sets mode 1 while the list has a
        // current item.
        range->setMode(0);
        playMovie->stop();
        ui->labelShow->setPixmap(idlePicture);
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
    ui->tabWidget->setCurrentIndex(0);
    // Called by hand because setCurrentIndex emits nothing when the first tab is already open.
    on_tabWidget_currentChanged(0);
    row->setSelected(true);
    const MediaProfile profile = row->mediaProfile();
    const int d = profile.durationMs;
    ui->currentTime->setTime(timeOf(0));
    ui->totalTime->setTime(timeOf(d));
    range->select(d);
    // The piece length may run from a tenth of the song to all of it and starts at a quarter: a
    // song of 200000 ms gives 20 s to 200 s, set to 50 s.
    ui->timeEdit->setTimeRange(timeOf(int(d * 0.1)), timeOf(d));
    ui->timeEdit->setTime(timeOf(int(d * 0.25)));
    // Must come after the time edit is filled, since its timeChanged handler switches to mode 3.
    range->setMode(1);
    // Only the last extension is cut off: "live.take.wav" becomes "live.take_1.MP3", and a name
    // without a dot is kept whole.
    const int dot = profile.fileName.lastIndexOf(QLatin1Char('.'));
    ui->lineEdit_2->setText((dot < 0 ? profile.fileName : profile.fileName.left(dot)) +
                            QStringLiteral("_1.MP3"));
    ui->widget_17->setEnabled(true);
    startPlay(profile.filePath);
    range->showHints();
}

// The total time label must already hold this song's length, because it is what the player is
// given as the duration.
void ClippingWidget::startPlay(const QString &path)
{
    if (!player)
        player = std::make_shared<VideoPlayer>(WId(-1), this);
    player->play(path, ui->totalTime->time());
    player->setVolume(volume);
    ui->playCheck->setChecked(true);
    restartTimer(positionTimerId, kPositionMs);
    playMovie->start();
}

// Serves clicks as well as calls from setActive, the audition and the timer, hence the setChecked
// for the latter. The checked state goes to pause unchanged: true goes with running ticks and
// movie, false with stopped ones.
void ClippingWidget::on_playCheck_clicked(bool checked)
{
    if (!player)
        return;
    qDebug() << "audio checked:" << checked;
    ui->playCheck->setChecked(checked);
    player->pause(checked);
    if (checked) {
        restartTimer(positionTimerId, kPositionMs);
        playMovie->start();
    } else {
        stopTimer(positionTimerId);
        playMovie->stop();
    }
}

void ClippingWidget::on_stopButton_clicked()
{
    if (player)
        player->setCurrent(0);
    ui->progressSlider->setCurrentValue(0);
    if (player) {
        player->stop();
        ui->playCheck->setChecked(false);
        stopTimer(positionTimerId);
    }
    playMovie->stop();
}

void ClippingWidget::on_volumeButton_clicked()
{
    // Built at the first click and then reused, so update_volume is connected just once.
    if (!volumeFrame) {
        volumeFrame = new VolumeFrame(nullptr);
        connect(volumeFrame, &VolumeFrame::volume_change, this, &ClippingWidget::update_volume);
    }
    showVolumeFrame(volumeFrame, ui->volumeButton, player ? player->volume() : volume);
}

void ClippingWidget::update_volume(int value)
{
    if (!player)
        return;
    player->setVolume(value);
    volume = value;
}

void ClippingWidget::IconChged(int)
{
    if (sender() == playMovie)
        ui->labelShow->setPixmap(playMovie->currentPixmap());
}

void ClippingWidget::IconFinish()
{
    // Starts the animation over when its loops have run out, so it lasts as long as the preview.
    if (sender() == playMovie)
        playMovie->start();
}

void ClippingWidget::buttonPlay_clicked(bool) {}

// ---------------------------------------------------------------- range selection

// The position ticks start again where they had stopped.
void ClippingWidget::resumeTicks()
{
    // Running ticks are left alone. Restarting them at each lowerChanged during a drag would keep
    // putting off the next tick.
    if (player && positionTimerId == -1) {
        restartTimer(positionTimerId, kPositionMs);
        playMovie->start();
    }
}

void ClippingWidget::on_handStartTime_2_timeChanged(const QTime &time)
{
    // timeChanged also comes when code sets the field, so the current item passed along can be
    // null.
    range->startEdited(time, ui->inputList->currentItem());
}

void ClippingWidget::on_handEndTime_2_timeChanged(const QTime &time)
{
    range->endEdited(time, ui->inputList->currentItem());
}

// Jumps to the start of the range and plays from there; timerEvent pauses when the range reports
// the end. Auditioning is off during the jump and on again only when player and marker stand at
// the start.
void ClippingWidget::on_btnAudition_clicked()
{
    if (!player)
        return;
    range->setAuditioning(false);
    const int v = ui->progressSlider->lowerValue();
    player->setCurrent(v);
    ui->progressSlider->setCurrentValue(v);
    if (!ui->playCheck->isChecked()) {
        on_playCheck_clicked(true);
        if (playMovie->state() != QMovie::Running)
            playMovie->start();
    }
    range->setAuditioning(true);
}

void ClippingWidget::on_lineEdit_2_returnPressed()
{
    ui->lineEdit_2->clearFocus();
}

// Tab 0 gives mode 1, tab 1 mode 2 with the part count, and the remaining tab mode 3 with the
// piece length. Auditioning belongs to the first tab, so its button is hidden on the others.
void ClippingWidget::on_tabWidget_currentChanged(int index)
{
    if (!ui->inputList->currentItem()) {
        range->setMode(0);
        return;
    }
    range->setTimeHintAway(index != 0);
    if (index == 0) {
        range->setMode(1);
        ui->btnAudition->show();
        return;
    }
    if (index == 1) {
        ui->progressSlider->partCount = ui->countSelect->currentData().toInt();
        range->setMode(2);
    } else {
        ui->progressSlider->splitLength = msOf(ui->timeEdit->time());
        range->setMode(3);
    }
    ui->btnAudition->hide();
}

void ClippingWidget::on_countSelect_currentIndexChanged(int)
{
    ui->progressSlider->partCount = ui->countSelect->currentData().toInt();
    range->setMode(2);
}

void ClippingWidget::on_timeEdit_timeChanged(const QTime &time)
{
    const int ms = msOf(time);
    // Resetting the edit on a change of song sets it to zero, which is no usable piece length and
    // must not switch the mode.
    if (ms <= 0)
        return;
    ui->progressSlider->splitLength = ms;
    range->setMode(3);
}

// ---------------------------------------------------------------- outputs

void ClippingWidget::on_outputButton_clicked()
{
    InputItem *row = currentInput();
    if (!row)
        return;
    const MediaProfile profile = row->mediaProfile();
    // Checked again because the file may have gone since the row was selected.
    if (!QFileInfo(profile.filePath).isFile())
        return;
    RangeSlider *slider = ui->progressSlider;
    // The settings of all three tabs are handed over together with the index of the open one.
    outputs->addRows(profile, outputplan::plan(ui->tabWidget->currentIndex(), profile.fileName,
                                               ui->lineEdit_2->text(), profile.durationMs,
                                               slider->lowerValue(), slider->upperValue(),
                                               ui->countSelect->currentData().toInt(),
                                               msOf(ui->timeEdit->time())));
}

void ClippingWidget::on_startStaticButton_clicked()
{
    outputs->startBatch();
}

void ClippingWidget::on_clearoutButton_clicked()
{
    outputs->clear();
}

// Bound to clicked, so the constructor's setChecked(true) does not come through here.
void ClippingWidget::on_checkBox_clicked(bool checked)
{
    outputs->tickAll(checked);
}
