/*
 * Plays a media file beside a range slider and, on accept, emits the pieces chosen on the current
 * tab. setMedia fills the controls and starts playback; from then on a timer copies the player's
 * time to the slider and keeps playback inside the chosen range. The tab index selects both the
 * slider's mode and the way the file is cut. Slider signals keep start and end current, and the
 * play and stop buttons run the player, the timer and the animation together.
 */
#include "MergeEditDialog.h"

#include "MergeJobs.h"
#include "RangeSlider.h"
#include "VideoPlayer.h"
#include "VolumeFrame.h"
#include "ui_MergeEditDialog.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListView>
#include <QMovie>
#include <QTimerEvent>

namespace {
// Also bounds how far playback overruns the upper handle: roughly one tick passes before it is
// sent back.
const int kPositionTickMs = 500;
}

MergeEditDialog::MergeEditDialog(QWidget *parent) : QDialog(parent), ui(new Ui::MergeEditDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->closeButton->setGif(QStringLiteral(":/Res/header/close.gif"));
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    RangeSlider *slider = ui->progressSlider;
    slider->setFixedSize(200, 26);
    connect(slider, &RangeSlider::currentValueChanged, this,
            &MergeEditDialog::on_progessRangeSlider_valueChange);
    connect(slider, &RangeSlider::rangesliderPress, this,
            &MergeEditDialog::on_progessRangeSlider_sliderPressed);
    connect(slider, &RangeSlider::rangesliderRelease, this,
            &MergeEditDialog::on_progessRangeSlider_sliderReleased);
    connect(slider, &RangeSlider::lowerValueChanged, this, &MergeEditDialog::on_lowerValueChanged);
    connect(slider, &RangeSlider::upperValueChanged, this, &MergeEditDialog::on_upperValueChanged);

    defaultPicture = QPixmap(QStringLiteral(":/Res/edit/pic_moren_01.png"));
    ui->playLabel->setScaledContents(true);
    ui->playLabel->setPixmap(defaultPicture);
    movie = new QMovie(QStringLiteral(":/Res/clip/audio.gif"), QByteArray(), this);
    connect(movie, &QMovie::frameChanged, this, &MergeEditDialog::IconChged);
    connect(movie, &QMovie::finished, this, &MergeEditDialog::IconFinish);

    ui->tabWidget->setCurrentIndex(0);
    // Three objects share one filter: the dialog for its Return and Enter keys, the header for
    // dragging, since a frameless window has no title bar to move it by, and the name label for
    // its resizes.
    installEventFilter(this);
    ui->headerWidget->installEventFilter(this);
    ui->nameLabel->installEventFilter(this);
    ui->countSelect->setView(new QListView(ui->countSelect));
    player_ = std::make_shared<VideoPlayer>(WId(1), this);
}

MergeEditDialog::~MergeEditDialog()
{
    // Only the raw pointer is handed out, by player(), so the reset destroys the player here,
    // before the form goes. A pointer taken from player() must not outlive the dialog.
    if (player_) {
        player_->quit();
        player_.reset();
    }
    delete ui;
}

// Expects to be called once per dialog, as it appends the part counts 2 to 10 to the box. Times
// are in milliseconds.
void MergeEditDialog::setMedia(const MediaProfile &profile_, int start_, int end_)
{
    profile = profile_;
    start = start_;
    end = end_;
    const int duration = profile.durationMs;

    showName();

    for (int n = 2; n <= 10; ++n)
        ui->countSelect->addItem(QString::number(n), n);
    ui->countSelect->setCurrentIndex(0);

    // Presets the piece length to a quarter of the file and allows a tenth up to the whole: a
    // 60000 ms file starts at 15 s with a range of 6 s to 60 s.
    ui->timeEdit->setTime(QTime(0, 0).addMSecs(int(duration * 0.25)));
    ui->timeEdit->setTimeRange(QTime(0, 0).addMSecs(int(duration * 0.1)),
                               QTime(0, 0).addMSecs(duration));

    ui->currentTime->setTime(QTime(0, 0));
    ui->totalTime->setTime(QTime(0, 0).addMSecs(duration));

    RangeSlider *slider = ui->progressSlider;
    slider->setRange(0, duration);
    slider->setCurrentValue(0);
    slider->setLowerValue(start_);
    slider->setUpperValue(end_);
    // Comes after the box and the time edit are filled, because their change slots switch the
    // slider to modes 2 and 3, while the dialog opens on the range tab.
    setSliderMode(1);

    ui->lineEdit->setText(profile.fileName);

    player_->play(profile.filePath);
    ui->playCheck->setChecked(true);
    startPositionTimer();
    movie->start();
}

void MergeEditDialog::startPositionTimer()
{
    // One tick at a time: several handlers ask for it.
    if (positionTimer == -1)
        positionTimer = startTimer(kPositionTickMs);
}

void MergeEditDialog::stopPositionTimer()
{
    // The id goes back to -1 in either case; startPositionTimer and positionTimerRunning take that
    // value to mean that nothing ticks.
    if (positionTimer != -1)
        killTimer(positionTimer);
    positionTimer = -1;
}

// Modes are the tab index plus one: 1 a range, 2 equal parts, 3 fixed lengths. The value the mode
// needs is read from its control first, so the repaint at the end draws the current division.
void MergeEditDialog::setSliderMode(int mode)
{
    RangeSlider *slider = ui->progressSlider;
    slider->mode = mode;
    if (mode == 2)
        slider->partCount = ui->countSelect->currentData().toInt();
    else if (mode == 3) {
        const QTime t = ui->timeEdit->time();
        slider->splitLength = t.isValid() ? t.msecsSinceStartOfDay() : 0;
    }
    slider->update();
}

void MergeEditDialog::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != positionTimer) {
        QDialog::timerEvent(event);
        return;
    }
    // While the slider is held the player's time must not be written to it, or the handle would
    // jump away from the mouse.
    if (!player_ || sliderHeld)
        return;
    player_->refresh();
    const QTime now = player_->getCurrentTime();
    ui->currentTime->setTime(now.isValid() ? now : QTime(0, 0));
    RangeSlider *slider = ui->progressSlider;
    const int pos = now.isValid() ? now.msecsSinceStartOfDay() : 0;
    slider->setCurrentValue(pos);
    // Repeats the chosen range: with handles at 10000 and 20000, a position of 20300 sends slider
    // and player back to 10000. It also brings playback into the range after setMedia, which
    // starts the file without seeking to the lower handle.
    if (pos < slider->lowerValue() || pos > slider->upperValue()) {
        slider->setCurrentValue(slider->lowerValue());
        player_->setCurrent(slider->lowerValue());
    }
}

void MergeEditDialog::on_tabWidget_currentChanged(int index)
{
    setSliderMode(index + 1);
}

void MergeEditDialog::on_countSelect_currentIndexChanged(int)
{
    setSliderMode(2);
}

void MergeEditDialog::on_timeEdit_timeChanged(const QTime &)
{
    setSliderMode(3);
}

void MergeEditDialog::on_progessRangeSlider_valueChange(int) {}

void MergeEditDialog::on_progessRangeSlider_sliderPressed()
{
    // sender() is null on a direct call, so the slider slots with this check act only on the
    // slider's own signals.
    if (sender() == ui->progressSlider)
        sliderHeld = true;
}

void MergeEditDialog::on_progessRangeSlider_sliderReleased()
{
    if (sender() != ui->progressSlider)
        return;
    sliderHeld = false;
    if (!player_)
        return;
    // The seek waits for the release, so dragging does not make the player jump at each step.
    player_->setCurrent(ui->progressSlider->currentValue());
    ui->playCheck->setChecked(true);
    startPositionTimer();
}

void MergeEditDialog::on_lowerValueChanged(int value)
{
    if (sender() != ui->progressSlider)
        return;
    start = value;
    ui->handStartTime->setTime(QTime(0, 0).addMSecs(value));
    // Takes the position handle along with the lower one. The player is not moved here; the
    // release handler seeks to this value, or a tick corrects a position outside the range.
    ui->progressSlider->setCurrentValue(value);
    if (player_) {
        ui->playCheck->setChecked(true);
        if (positionTimer == -1) {
            startPositionTimer();
            movie->start();
        }
    }
}

void MergeEditDialog::on_upperValueChanged(int value)
{
    if (sender() != ui->progressSlider)
        return;
    end = value;
    ui->handEndTime->setTime(QTime(0, 0).addMSecs(value));
}

void MergeEditDialog::on_playCheck_clicked()
{
    if (!player_)
        return;
    // The button has already changed state when clicked arrives, so this is the state the user
    // wants, and it is passed to pause unchanged.
    const bool playing = ui->playCheck->isChecked();
    player_->pause(playing);
    if (playing) {
        startPositionTimer();
        movie->start();
    } else {
        stopPositionTimer();
        movie->stop();
    }
}

void MergeEditDialog::on_stopButton_clicked()
{
    ui->progressSlider->setCurrentValue(0);
    if (player_) {
        player_->setCurrent(0);
        player_->stop();
    }
    ui->playCheck->setChecked(false);
    // A further tick would find position 0 below a lower handle that is not at the start and move
    // the slider back up to it.
    stopPositionTimer();
    movie->stop();
}

void MergeEditDialog::on_volumeButton_clicked()
{
    if (!volumeFrame) {
        volumeFrame = new VolumeFrame(this);
        connect(volumeFrame, &VolumeFrame::volume_change, this, &MergeEditDialog::update_volume);
    }
    // The popup is made on first use and kept, so its value is read from the player at each
    // opening, or is 50 without one.
    volumeFrame->setValue(player_ ? player_->volume() : 50);
    const QPoint top = ui->volumeButton->mapToGlobal(QPoint(0, 0));
    // Centred over the button with a gap of 5 pixels: a button 30 wide at x 300 and a popup 40
    // wide give a left edge of 300 + 15 - 20 = 295.
    volumeFrame->move(top.x() + ui->volumeButton->width() / 2 - volumeFrame->width() / 2,
                      top.y() - volumeFrame->height() - 5);
    volumeFrame->show();
    volumeFrame->setFocus();
    volumeFrame->activateWindow();
}

void MergeEditDialog::update_volume(int value)
{
    if (player_)
        player_->setVolume(value);
}

// Only the first tab uses the slider's range, as a single piece with index 1. The other two cut
// the whole duration, whatever the handles say. All pieces are emitted before accept() ends the
// dialog, so receivers connected directly have them by then.
void MergeEditDialog::on_acceptButton_clicked()
{
    const int duration = profile.durationMs;
    QVector<mergejobs::Piece> pieces;
    switch (ui->tabWidget->currentIndex()) {
    case 0:
        pieces.append({start, end, 1});
        break;
    case 1:
        pieces = mergejobs::equalParts(duration, ui->countSelect->currentData().toInt());
        break;
    default: {
        const QTime t = ui->timeEdit->time();
        pieces = mergejobs::fixedPieces(duration, t.isValid() ? t.msecsSinceStartOfDay() : 0);
        break;
    }
    }
    for (const mergejobs::Piece &p : pieces)
        emit add_item(profile, p.start, p.end, p.index);
    accept();
}

void MergeEditDialog::IconChged(int)
{
    if (sender() == movie)
        ui->playLabel->setPixmap(movie->currentPixmap());
}

void MergeEditDialog::IconFinish()
{
    if (sender() == movie)
        movie->start();
}

// Measured again whenever the label is resized: before the dialog is laid out its
// width is the form's, far narrower than the bar it gets.
void MergeEditDialog::showName()
{
    QLabel *name = ui->nameLabel;
    const QFontMetrics metrics(name->font());
    const int width = name->width() - 10; // its left padding
    // With a label 210 wide, a name measuring 200 or more is shortened. Eliding in the middle
    // keeps the beginning and the file extension readable.
    name->setText(metrics.horizontalAdvance(profile.fileName) >= width
                      ? metrics.elidedText(profile.fileName, Qt::ElideMiddle, width)
                      : profile.fileName);
}

bool MergeEditDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The resize is not consumed; the label still has to handle it.
    if (watched == ui->nameLabel && event->type() == QEvent::Resize)
        showName();
    if (watched == ui->headerWidget && drag.filter(this, event))
        return true;
    if (watched == this && event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Leaving the event unaccepted tells Qt that the dialog does not claim the key for
            // itself, so shortcut handling goes on. Returning true skips the base filter.
            event->ignore();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
