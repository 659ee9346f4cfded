/*
 * Runs the conversion page: it turns probed files into rows, converts them as a batch, previews
 * the current row's input and keeps the settings panel in step with that row. Profiles pass from
 * the adder through the feed to listRows(), and the rows' signals come back to slots that find
 * their row by sender(). A change of the list's current item drives the preview: the old one is
 * torn down, the panel refreshed and a new one started. No player means no preview, and a timer id
 * of -1 means no tick.
 */
#include "NewConvertWidget.h"

#include "BatchQueue.h"
#include "ConvertItem.h"
#include "NotSupportDialog.h"
#include "OutputFolder.h"
#include "PageAdder.h"
#include "RowList.h"
#include "UserInfoManager.h"
#include "VideoPlayer.h"
#include "VolumeFrame.h"
#include "ui_NewConvertWidget.h"

#include <QDebug>
#include <QListView>
#include <QMovie>
#include <QScrollBar>
#include <QTimer>
#include <QTimerEvent>

namespace {

const int kPreviewTickMs = 500;
const int kRowHeight = 136;

// Used both as the box's text and as the data handed to the rows. The spelling must match
// formatpanel::pageFor(), which compares case too; otherwise the panel finds no page for the
// format.
const char *const kFormats[] = {"MP3", "WAV", "FLAC", "AAC", "OGG", "M4A",
                                "WMA", "AC3", "M4R",  "APE", "AMR"};

} // namespace

NewConvertWidget::NewConvertWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::NewConvertWidget), adder(new PageAdder(AddRules::Convert, this)),
      batch(new BatchQueue(this))
{
    ui->setupUi(this);
    // Needed before the format box is filled: the first addItem() makes that entry current, and
    // on_formatSelect_currentIndexChanged() then uses the panel. The lambda asks for the current
    // row at each click, so the panel holds no row pointer that could go stale.
    panel = std::make_unique<FormatPanel>(ui->stackedWidget, [this] { return currentRow(); });
    ui->footerstackedWidget->setCurrentIndex(0);
    ui->startGifButton->setGif(QStringLiteral(":/Res/footer/convert.gif"));
    ui->startGifButton->setAlwaysPlay(true);
    outputfolder::bindLabel(ui->outputPathLabel);

    ui->formatSelect->setView(new QListView(ui->formatSelect));
    for (const char *format : kFormats)
        ui->formatSelect->addItem(QIcon(), QString::fromLatin1(format),
                                  QString::fromLatin1(format));
    ui->formatSelect->view()->window()->setWindowFlags(Qt::Popup);
    // The form opens on the AMR page; show the one of the format the box shows.
    panel->showFormat(ui->formatSelect->currentText());

    ui->progressSlider->setRange(0, 100);
    ui->progressSlider->setLowerValue(0);
    ui->progressSlider->setUpperValue(0);
    ui->progressSlider->mode = 0;
    ui->progressSlider->update();
    ui->progressSlider->setFixedHeight(26);
    ui->progressSlider->setFixedWidth(163);

    playMovie = new QMovie(QStringLiteral(":/Res/clip/audio.gif"));
    connect(playMovie, &QMovie::frameChanged, this, &NewConvertWidget::IconChged);
    connect(playMovie, &QMovie::finished, this, &NewConvertWidget::IconFinish);

    idlePicture.load(QStringLiteral(":/Res/convert/pic_mo.png"));
    ui->convertPlayLabel->setPixmap(idlePicture);
    ui->convertPlayLabel->setScaledContents(true);

    connect(ui->progressSlider, &RangeSlider::currentValueChanged, this,
            &NewConvertWidget::on_progessRangeSlider_valueChange);
    connect(ui->progressSlider, &RangeSlider::rangesliderPress, this,
            &NewConvertWidget::on_progessRangeSlider_sliderPressed);
    connect(ui->progressSlider, &RangeSlider::rangesliderRelease, this,
            &NewConvertWidget::on_progessRangeSlider_sliderReleased);

    // The preview controls stay disabled until a row with an existing input becomes current;
    // resetPreview() disables them again.
    ui->widget_33->setEnabled(false);
    ui->stackedWidget_30->setCurrentIndex(1);

    adder->setSlashesOnly(true);
    // The adder reports on this thread, through a channel that dies with the page.
    adder->attach(this);
    // The feed hands over profiles in lists, so listRows() can add several rows in one go.
    feed = new RowFeed(
        adder, [this](const QList<MediaProfile> &profiles) { listRows(profiles); }, this);
    connect(adder, &FileAdder::asyn_add_item, this, &NewConvertWidget::asyn_add_item);
    connect(adder, &FileAdder::asyn_add_finished, this, &NewConvertWidget::asyn_add_finished);

    connect(batch, &BatchQueue::finished, this, &NewConvertWidget::setIdleLook);

    ui->startStaticButton->setEnabled(false);
    init_amr_connect();
}

NewConvertWidget::~NewConvertWidget()
{
    // The list and its rows outlive the form object for a moment; nothing of
    // theirs may reach the page's slots any more.
    disconnect(ui->convertList, nullptr, this, nullptr);
    for (int i = 0; i < ui->convertList->count(); ++i)
        if (ConvertItem *row = rowAt(i))
            disconnect(row, nullptr, this, nullptr);
    // Emptied while the rows still exist, since the batch holds plain pointers to them.
    batch->clear();
    player.reset();
    // The volume window and the movie were made without a parent, so no other object frees them.
    delete volumeFrame;
    delete playMovie;
    delete ui;
}

// ---------------------------------------------------------------- page calls

void NewConvertWidget::setActive(bool on)
{
    active = on;
    qDebug() << "NewConvertWidget" << on;
    if (!player)
        return;
    if (!on) {
        // Remembers whether the preview was playing, so a return resumes only what leaving the
        // page paused; one the user had paused stays paused. setChecked() emits no clicked(),
        // which is why the slot is called by hand.
        pausedOnLeave = ui->playCheck->isChecked();
        if (pausedOnLeave) {
            ui->playCheck->setChecked(false);
            on_playCheck_clicked();
        }
    } else if (pausedOnLeave) {
        ui->playCheck->setChecked(true);
        on_playCheck_clicked();
        pausedOnLeave = false;
    }
}

bool NewConvertWidget::isWorking() const
{
    // The footer page doubles as the batch state: setBusyLook() shows page 1 and setIdleLook()
    // page 0, so switching it elsewhere would change this answer.
    return ui->footerstackedWidget->currentIndex() == 1;
}

// ---------------------------------------------------------------- adding

void NewConvertWidget::asyn_add_item_impl(MediaProfile profile)
{
    feed->add(profile);
}

void NewConvertWidget::listRows(const QList<MediaProfile> &profiles)
{
    if (ui->convertList->count() == 0) {
        // The list page was hidden until now: give it its size before the rows take it.
        ui->stackedWidget_30->setCurrentIndex(0);
        ui->stackedWidget_30->layout()->activate();
        repaint();
    }
    // Narrower than the list by the scroll bar, which comes with the later rows.
    const QSize size(ui->convertList->width() -
                         ui->convertList->verticalScrollBar()->sizeHint().width(),
                     kRowHeight);
    // New rows start with the format the box holds now; later changes of the box reach them
    // through on_formatSelect_currentIndexChanged().
    const QString format = ui->formatSelect->currentData().toString();
    QList<QWidget *> made;
    for (int i = 0; i < profiles.size(); ++i) {
        // Made inside the list, so its style is resolved once rather than again on insertion.
        auto *row = new ConvertItem(ui->convertList->viewport());
        row->setFixedSize(size);
        connect(row, &ConvertItem::succ, this, &NewConvertWidget::item_succ);
        connect(row, &ConvertItem::remove, this, &NewConvertWidget::item_remove);
        connect(row, &ConvertItem::cancel, this, &NewConvertWidget::item_cancel);
        connect(row, &ConvertItem::update_oformat, this, &NewConvertWidget::update_oformat_impl);
        connect(row, &ConvertItem::show_notexist, this, &NewConvertWidget::show_notexist);
        // Filled before it is listed and laid out, so its labels are measured once.
        // Not current yet, the row's format change asks nothing of the panel.
        row->setMedia(profiles[i]);
        row->SetOutputFormat(format);
        made << row;
    }
    rowlist::append(ui->convertList, made);

    ui->stackedWidget_30->setCurrentIndex(0);
    ui->startStaticButton->setEnabled(true);
    // Making row 0 current runs on_convertList_currentItemChanged(), which selects the row and
    // starts its preview. When a row is already current, added files leave it and its preview
    // alone.
    if (!ui->convertList->currentItem())
        ui->convertList->setCurrentRow(0);
}

void NewConvertWidget::asyn_add_finished_impl(bool probeOk, bool protectedSeen)
{
    // Lists what the feed still holds before a dialog can block below.
    feed->flush();
    if (!probeOk && !protectedSeen) {
        emit show_notexist(QStringLiteral("当前格式不支持"));
    } else if (!probeOk) {
        // exec() runs its own event loop, in which the page can be destroyed. The notice is the
        // page's child and would be gone with it, so after that neither may be touched.
        QPointer<NewConvertWidget> self(this);
        emit show_shadow();
        auto *notice = new NotSupportDialog(this);
        notice->exec();
        if (!self)
            return;
        delete notice;
        emit hide_shadow();
    }
}

// ---------------------------------------------------------------- list and batch

ConvertItem *NewConvertWidget::rowAt(int index) const
{
    return qobject_cast<ConvertItem *>(ui->convertList->itemWidget(ui->convertList->item(index)));
}

// Null when the list has no current item; the panel and the slots here rely on that to mean there
// is no row to follow.
ConvertItem *NewConvertWidget::currentRow() const
{
    QListWidgetItem *item = ui->convertList->currentItem();
    return item ? qobject_cast<ConvertItem *>(ui->convertList->itemWidget(item)) : nullptr;
}

void NewConvertWidget::setIdleLook()
{
    ui->footerstackedWidget->setCurrentIndex(0);
    ui->formatSelect->setEnabled(true);
    ui->changeFolderButton->setEnabled(true);
}

void NewConvertWidget::setBusyLook()
{
    // Locks the format box and the folder button, which concern the whole list, until
    // setIdleLook() releases them when the batch finishes, the list is cleared or its last row
    // goes.
    ui->footerstackedWidget->setCurrentIndex(1);
    ui->formatSelect->setEnabled(false);
    ui->changeFolderButton->setEnabled(false);
}

void NewConvertWidget::showEmptyLook()
{
    ui->stackedWidget_30->setCurrentIndex(1);
    ui->startStaticButton->setEnabled(false);
}

// A row leaving the list leaves the batch too; the next starts if it was running.
void NewConvertWidget::forgetRow(ConvertItem *row)
{
    // Cut off first, so signals the row emits while it leaves the batch no longer reach the page.
    disconnect(row, nullptr, this, nullptr);
    batch->remove(row);
}

void NewConvertWidget::on_clearButton_clicked()
{
    // An empty list returns before the question is asked.
    if (ui->convertList->count() == 0 || !adder->confirmClear())
        return;
    // Rows that go now report nothing more to the page and continue nothing.
    batch->clear();
    // The batch is already empty here, so dropping a running row cannot start the next one, which
    // is about to go as well.
    for (int i = 0; i < ui->convertList->count(); ++i)
        if (ConvertItem *row = rowAt(i))
            forgetRow(row);
    ui->convertList->clear();
    showEmptyLook();
    setIdleLook();
}

void NewConvertWidget::on_startStaticButton_clicked()
{
    // Rows are handed over in list order. The page turns busy only if start() reports true;
    // otherwise the box and folder button stay usable.
    QList<BatchRow *> rows;
    for (int i = 0; i < ui->convertList->count(); ++i)
        if (ConvertItem *row = rowAt(i))
            rows << row;
    if (batch->start(rows))
        setBusyLook();
}

void NewConvertWidget::item_succ(bool ok)
{
    // sender() is null when the slot is called directly, and then nothing is reported to the
    // batch.
    if (auto *sender = qobject_cast<ConvertItem *>(this->sender()))
        batch->rowEnded(sender, ok);
}

// The cancelled row leaves the batch; its succ(false) follows and plays the sound.
void NewConvertWidget::item_cancel()
{
    if (auto *sender = qobject_cast<ConvertItem *>(this->sender()))
        batch->remove(sender);
}

void NewConvertWidget::item_remove()
{
    auto *sender = qobject_cast<ConvertItem *>(this->sender());
    if (!sender)
        return;
    // A row does not know its place in the list, so its item is found by comparing widgets.
    for (int i = 0; i < ui->convertList->count(); ++i) {
        QListWidgetItem *item = ui->convertList->item(i);
        if (ui->convertList->itemWidget(item) != sender)
            continue;
        forgetRow(sender);
        // takeItem() passes ownership of the item to the caller, hence the delete. Taking the
        // current item also makes the list choose another, so on_convertList_currentItemChanged()
        // can run inside this line.
        delete ui->convertList->takeItem(i);
        // The row is still inside its own signal.
        sender->deleteLater();
        break;
    }
    if (ui->convertList->count() == 0) {
        showEmptyLook();
        setIdleLook();
    }
}

void NewConvertWidget::on_convertList_currentItemChanged(QListWidgetItem *current,
                                                         QListWidgetItem *previous)
{
    // Torn down before the test for a new item, so the preview also ends when the list has no
    // current item left.
    if (previous) {
        if (auto *row = qobject_cast<ConvertItem *>(ui->convertList->itemWidget(previous)))
            row->setSelected(false);
        resetPreview();
    }
    if (!current)
        return;
    auto *row = qobject_cast<ConvertItem *>(ui->convertList->itemWidget(current));
    if (!row)
        return;
    // A file deleted since it was added is reported and its row closed without being selected or
    // played. With the row as the timer's context, the call is dropped if the row dies first.
    if (!row->inputExists()) {
        emit show_notexist(row->mediaProfile().fileName);
        // Removed from the event loop, not inside the list's own signal.
        QTimer::singleShot(0, row, [row] { row->on_closeButton_clicked(); });
        return;
    }
    row->setSelected(true);
    update_setting(row);
    const int duration = row->mediaProfile().durationMs;
    ui->currentTime->setTime(QTime(0, 0));
    // Must be set before playPreview(), which reads the length back from this widget. 65000 ms
    // shows as one minute and five seconds.
    ui->totalTime->setTime(QTime(0, 0).addMSecs(duration));
    // The slider counts milliseconds, the unit timerEvent() writes to it and the release slot
    // passes to the player.
    ui->progressSlider->setRange(0, duration);
    ui->progressSlider->setCurrentValue(0);
    ui->widget_33->setEnabled(true);
    playPreview(row->mediaProfile().filePath);
}

// ---------------------------------------------------------------- preview

void NewConvertWidget::startPreviewTimer()
{
    // Keeps at most one tick running: without this, a second start would leave the old timer
    // firing under an id no longer stored.
    if (previewTimerId != -1)
        killTimer(previewTimerId);
    previewTimerId = startTimer(kPreviewTickMs);
}

void NewConvertWidget::stopPreviewTimer()
{
    if (previewTimerId != -1)
        killTimer(previewTimerId);
    previewTimerId = -1;
}

void NewConvertWidget::resetPreview()
{
    ui->currentTime->setTime(QTime(0, 0));
    ui->totalTime->setTime(QTime(0, 0));
    ui->progressSlider->setCurrentValue(0);
    ui->progressSlider->setLowerValue(0);
    ui->progressSlider->setUpperValue(0);
    ui->progressSlider->mode = 0;
    ui->progressSlider->update();
    // With the player gone, the play, stop and volume slots and the tick skip their player work
    // until playPreview() makes a new one.
    player.reset();
    stopPreviewTimer();
    playMovie->stop();
    ui->convertPlayLabel->setPixmap(idlePicture);
    ui->widget_33->setEnabled(false);
}

void NewConvertWidget::playPreview(const QString &path)
{
    if (!player) {
        player = std::make_shared<VideoPlayer>(WId(-1), this);
        connect(player.get(), &VideoPlayer::finished, this, &NewConvertWidget::on_finished);
    }
    player->play(path, ui->totalTime->time());
    // Applied on each start, because a player made after resetPreview() does not know the volume
    // chosen earlier.
    player->setVolume(volume);
    ui->playCheck->setChecked(true);
    startPreviewTimer();
    playMovie->start();
}

void NewConvertWidget::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != previewTimerId) {
        QWidget::timerEvent(event);
        return;
    }
    // While the user holds the slider, a tick must not pull the handle back to the playing
    // position.
    if (!player || sliderPressed)
        return;
    player->refresh();
    const QTime now = player->getCurrentTime();
    // An invalid time counts as the start. A valid 00:01:05 puts the slider at 65000.
    ui->currentTime->setTime(now.isValid() ? now : QTime(0, 0));
    ui->progressSlider->setCurrentValue(now.isValid() ? now.msecsSinceStartOfDay() : 0);
}

void NewConvertWidget::on_playCheck_clicked()
{
    if (!player)
        return;
    // The check's new state goes straight to pause(): true comes with starting the tick and the
    // movie, false with stopping them. Callers such as setActive() must therefore set the check
    // first.
    const bool playing = ui->playCheck->isChecked();
    player->pause(playing);
    if (playing) {
        startPreviewTimer();
        playMovie->start();
    } else {
        stopPreviewTimer();
        playMovie->stop();
    }
}

void NewConvertWidget::on_stopButton_clicked()
{
    if (player) {
        // Unlike resetPreview(), this keeps the player and the controls, so the same file can be
        // played or sought again.
        player->setCurrent(0);
        ui->progressSlider->setCurrentValue(0);
        player->stop();
        ui->playCheck->setChecked(false);
        stopPreviewTimer();
    }
    playMovie->stop();
}

void NewConvertWidget::on_volumeButton_clicked()
{
    // Made on first use and then reused. It has no parent and so is placed in screen coordinates.
    if (!volumeFrame) {
        volumeFrame = new VolumeFrame(nullptr);
        connect(volumeFrame, &VolumeFrame::volume_change, this, &NewConvertWidget::update_volume,
                Qt::DirectConnection);
    }
    volumeFrame->setValue(player ? player->volume() : volume);
    const QPoint top = ui->volumeButton->mapToGlobal(QPoint(0, 0));
    // Centred above the button with a gap of 5 pixels. For a button at (400, 600) that is 30 wide
    // and a frame of 40 by 150, this gives x = 400 + 15 - 20 = 395 and y = 600 - 150 - 5 = 445.
    volumeFrame->move(top.x() + ui->volumeButton->width() / 2 - volumeFrame->width() / 2,
                      top.y() - volumeFrame->height() - 5);
    volumeFrame->showNormal();
    volumeFrame->setFocus();
    volumeFrame->activateWindow();
}

void NewConvertWidget::update_volume(int value)
{
    if (!player)
        return;
    player->setVolume(value);
    // Kept for the next player, since resetPreview() discards the current one.
    volume = value;
}

// Does nothing by design of the drag: the player is moved on release, so the values timerEvent()
// sets cause no seek.
void NewConvertWidget::on_progessRangeSlider_valueChange(int) {}

void NewConvertWidget::on_progessRangeSlider_sliderPressed()
{
    if (sender() == ui->progressSlider)
        sliderPressed = true;
}

void NewConvertWidget::on_progessRangeSlider_sliderReleased()
{
    if (sender() != ui->progressSlider)
        return;
    // Cleared before the player test, so a release without a player does not leave later ticks
    // blocked.
    sliderPressed = false;
    if (!player)
        return;
    player->setCurrent(ui->progressSlider->currentValue());
    ui->playCheck->setChecked(true);
    // After a pause or stop the tick is off; a seek then starts it and the movie again. If it is
    // running, both are left as they are.
    if (previewTimerId == -1) {
        startPreviewTimer();
        playMovie->start();
    }
}

void NewConvertWidget::IconChged(int)
{
    // The movie is not attached to the label, so each frame is copied over by hand; this lets
    // resetPreview() put the idle picture back.
    if (sender() == playMovie)
        ui->convertPlayLabel->setPixmap(playMovie->currentPixmap());
}

void NewConvertWidget::IconFinish()
{
    // Restarts a movie that has played to its end, so the animation repeats during the preview.
    if (sender() == playMovie)
        playMovie->start();
}

void NewConvertWidget::on_finished()
{
    ui->playCheck->setChecked(false);
}

// ---------------------------------------------------------------- settings panel

void NewConvertWidget::on_formatSelect_currentIndexChanged(int)
{
    // The box overrides the format of each listed row, including one set on the row itself.
    const QString format = ui->formatSelect->currentData().toString();
    const int count = ui->convertList->count();
    for (int i = 0; i < count; ++i)
        if (ConvertItem *row = rowAt(i))
            row->SetOutputFormat(format);
    // With no row to follow, the panel follows the box.
    if (!currentRow())
        panel->showFormat(format);
}

void NewConvertWidget::update_oformat_impl()
{
    auto *sender = qobject_cast<ConvertItem *>(this->sender());
    // Other rows change format too, for example when the box changes them all, but the panel shows
    // only the current one.
    if (sender && currentRow() == sender)
        update_setting(sender);
}

void NewConvertWidget::update_setting(const ConvertItem *row)
{
    panel->show(row);
}

void NewConvertWidget::init_amr_connect()
{
    panel->connectAmrDots(this);
}
