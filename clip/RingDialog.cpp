/*
 * Lets the user take one song, choose a range of it while listening, and save that range as a file
 * through a JobRun. asyn_add_item_impl() loads a song, resets the range to its full length and
 * starts the preview. The slider and the two time fields then update each other through their
 * change signals, and a timer moves the marker and loops playback inside the range. Saving runs
 * from on_acceptButton_clicked() through start_ring_impl(), which locks the dialog, to endSave()
 * and succ_impl(), which unlocks it. The accept button's text doubles as the state that decides
 * what a click does.
 */
#include "RingDialog.h"

#include "EndSound.h"
#include "FragmentJob.h"
#include "PageAdder.h"
#include "RangeSlider.h"
#include "ShadowFrame.h"
#include "UserInfoManager.h"
#include "VideoPlayer.h"
#include "VolumeFrame.h"
#include "ui_RingDialog.h"

#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMovie>

namespace {

// The range's end is only checked at this pace, so the preview can run past it for about half a
// second before timerEvent() sends it back.
constexpr int kPositionMs = 500;
constexpr int kSavePollMs = 500;

// An invalid time counts as 0, so callers can calculate with the result without a check.
int msOf(const QTime &time)
{
    return time.isValid() ? QTime(0, 0).msecsTo(time) : 0;
}

// The inverse of msOf() for lengths under 24 hours: 90500 becomes 00:01:30.500 and back.
QTime timeOf(int ms)
{
    return QTime(0, 0).addMSecs(ms);
}

} // namespace

RingDialog::RingDialog(QWidget *parent)
    : QDialog(parent), ui(new Ui::RingDialog), adder(new PageAdder(AddRules::Ring, this)),
      save(new JobRun(this)), idlePixmap(QStringLiteral(":/Res/edit/pic_moren_01.png")),
      movie(new QMovie(QStringLiteral(":/Res/clip/audio.gif"), QByteArray(), this))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->closeButton->setGif(QStringLiteral(":/Res/header/close.gif"));
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    ui->progressSlider->setFixedSize(334, 26);
    ui->playLabel->setScaledContents(true);
    ui->playLabel->setPixmap(idlePixmap);
    connect(movie, &QMovie::frameChanged, this, &RingDialog::IconChged);
    connect(movie, &QMovie::finished, this, &RingDialog::IconFinish);
    player = std::make_shared<VideoPlayer>(WId(1), this);
    setAcceptDrops(true);

    adder->attach(this);
    connect(adder, &FileAdder::asyn_add_item, this, &RingDialog::asyn_add_item);
    connect(adder, &FileAdder::asyn_add_finished, this,
            [this](bool added, bool) { emit asyn_add_finished(added); });
    connect(this, &RingDialog::show_shadow, this, &RingDialog::show_shadow_impl);
    connect(this, &RingDialog::hide_shadow, this, &RingDialog::hide_shadow_impl);
    connect(this, &RingDialog::start_ring, this, &RingDialog::start_ring_impl);
    connect(this, &RingDialog::succ, this, &RingDialog::succ_impl);
    connect(save, &JobRun::progressed, this, [](float p) { qDebug() << "ring progress" << p; });
    connect(save, &JobRun::finished, this, &RingDialog::endSave);

    // These slots don't carry the object name progressSlider, so the connection by name in
    // setupUi() can't find them and they are connected by hand.
    RangeSlider *slider = ui->progressSlider;
    connect(slider, &RangeSlider::rangesliderPress, this,
            &RingDialog::on_progessRangeSlider_sliderPressed);
    connect(slider, &RangeSlider::rangesliderRelease, this,
            &RingDialog::on_progessRangeSlider_sliderReleased);
    connect(slider, &RangeSlider::lowerValueChanged, this, &RingDialog::on_lowerValueChanged);
    connect(slider, &RangeSlider::upperValueChanged, this, &RingDialog::on_upperValueChanged);
    // Letting go of the start handle seeks there, so the user hears the new beginning at once.
    connect(slider, &RangeSlider::lowerValueRelease, this, [this](int value) {
        if (player)
            player->setCurrent(float(value));
    });

    ui->stackedWidget->setCurrentIndex(1);
    // Keys reach the focused child first: a focused button would take Return.
    installEventFilter(this);
    // This reaches the children that exist now. The shadow and the volume frame are made later, on
    // first use, and don't get the filter.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
}

RingDialog::~RingDialog()
{
    // A save cut short (the program quitting) leaves no partial ringtone.
    save->cancel();
    if (player)
        player->quit();
    player.reset();
    delete ui;
}

// ---- adding a song

void RingDialog::chooseSong()
{
    const QStringList files = adding::chooseFiles(this, AddRules::Ring, true);
    if (!files.isEmpty())
        asyn_add_files(files);
}

void RingDialog::on_addButton_clicked()
{
    chooseSong();
}

void RingDialog::on_reAddButton_clicked()
{
    chooseSong();
}

void RingDialog::asyn_add_files(const QStringList &files)
{
    // Kept for asyn_add_finished_impl(), which reports an unsupported format only when a drop
    // added nothing.
    addByDrop = false;
    adder->addFiles(files);
}

void RingDialog::asyn_add_drop(const QList<QUrl> &urls)
{
    addByDrop = true;
    adder->addDrop(urls);
}

void RingDialog::asyn_add_item_impl(MediaProfile song)
{
    profile = song;
    ui->stackedWidget->setCurrentIndex(0);
    // A negative length would turn the slider's scale and the time limits around, so it counts as
    // 0.
    const int duration = std::max(0, profile.durationMs);
    RangeSlider *slider = ui->progressSlider;
    startMs = 0;
    endMs = duration;
    slider->setRange(0, duration);
    slider->setCurrentValue(0);
    slider->setLowerValue(0);
    slider->setUpperValue(duration);
    slider->mode = 1;
    slider->update();
    // The limits go before the times, because a time edit forces its time into its limits: after a
    // 60 s song, the end of a 90 s one would be cut to 60 s.
    ui->handStartTime->setTimeRange(QTime(0, 0), timeOf(duration));
    ui->handEndTime->setTimeRange(QTime(0, 0), timeOf(duration));
    ui->handStartTime->setTime(timeOf(startMs));
    ui->handEndTime->setTime(timeOf(endMs));
    player->play(profile.filePath);
    ui->playCheck->setChecked(true);
    startPositionTimer();
    // Puts the button back to saving, since after an earlier save it may still offer to open the
    // previous song's file.
    ui->acceptButton->setText(QStringLiteral("保存"));
    movie->start();
}

void RingDialog::asyn_add_finished_impl(bool added)
{
    // Emitted here on the dialog's thread, where the dialog is known to exist.
    if (addByDrop && !added)
        emit show_notexist(QStringLiteral("当前格式不支持。 "));
}

void RingDialog::show_shadow_impl()
{
    // Made once and reused. The geometry is set on each showing so that it covers the dialog's
    // current size, and raise() puts it above the children.
    if (!shadow)
        shadow = new ShadowFrame(this);
    shadow->setGeometry(rect());
    shadow->show();
    shadow->raise();
}

void RingDialog::hide_shadow_impl()
{
    if (shadow)
        shadow->hide();
}

void RingDialog::dragEnterEvent(QDragEnterEvent *event)
{
    qDebug() << "ring drag" << event->mimeData()->formats();
    // Only drags that carry file addresses are accepted; without this, Qt would not deliver the
    // drop to dropEvent().
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
}

bool RingDialog::isSaving() const
{
    return save->isRunning();
}

void RingDialog::dropEvent(QDropEvent *event)
{
    qDebug() << "ring drop" << adder->busy() << isSaving();
    // A song arriving now would replace the profile and reset the button's text in the middle of a
    // save or of another add.
    if (adder->busy() || isSaving())
        return;
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty())
        asyn_add_drop(urls);
}

// ---- range and preview

void RingDialog::on_lowerValueChanged(int value)
{
    if (sender() != ui->progressSlider)
        return;
    startMs = value;
    // Setting the field also fires its change slot, which resets the accept button, so a dragged
    // handle and a typed time end in the same state.
    ui->handStartTime->setTime(timeOf(value));
    if (player && positionTimerId < 0) {
        startPositionTimer();
        movie->start();
    }
}

void RingDialog::on_upperValueChanged(int value)
{
    if (sender() != ui->progressSlider)
        return;
    endMs = value;
    ui->handEndTime->setTime(timeOf(value));
}

void RingDialog::on_handStartTime_timeChanged(const QTime &time)
{
    RangeSlider *slider = ui->progressSlider;
    // A typed start stops at the upper handle and doesn't push it: with the end at 20000, 25000
    // becomes 20000. The inner std::max keeps the upper limit from falling below the lower one,
    // which std::clamp requires.
    slider->setLowerValue(std::clamp(msOf(time), slider->minimum(),
                                     std::max(slider->minimum(), slider->upperValue())));
    // A changed range is a new ringtone, so the button saves again instead of opening the file of
    // the last run.
    ui->acceptButton->setText(QStringLiteral("保存"));
}

void RingDialog::on_handEndTime_timeChanged(const QTime &time)
{
    RangeSlider *slider = ui->progressSlider;
    // The mirror of the start field: with the start at 5000, a typed 3000 becomes 5000. That
    // leaves an empty range, which on_acceptButton_clicked() refuses.
    slider->setUpperValue(std::clamp(msOf(time), std::min(slider->lowerValue(), slider->maximum()),
                                     slider->maximum()));
    ui->acceptButton->setText(QStringLiteral("保存"));
}

void RingDialog::on_playCheck_clicked()
{
    const bool on = ui->playCheck->isChecked();
    if (player)
        player->pause(on);
    if (on) {
        startPositionTimer();
        movie->start();
    } else {
        stopPositionTimer();
        movie->stop();
    }
}

void RingDialog::on_stopButton_clicked()
{
    // The marker goes back to the start of the chosen range, not to the start of the song.
    ui->progressSlider->setCurrentValue(ui->progressSlider->lowerValue());
    if (player)
        player->stop();
    ui->playCheck->setChecked(false);
    stopPositionTimer();
    movie->stop();
}

void RingDialog::on_progessRangeSlider_sliderPressed()
{
    // While this is set, timerEvent() leaves the marker alone, so playback doesn't pull it out of
    // the user's hand.
    if (sender() == ui->progressSlider)
        sliderPressed = true;
}

void RingDialog::on_progessRangeSlider_sliderReleased()
{
    if (sender() != ui->progressSlider)
        return;
    sliderPressed = false;
    if (!player)
        return;
    player->setCurrent(float(ui->progressSlider->currentValue()));
    // setChecked() doesn't emit clicked, so on_playCheck_clicked() is not run and the timer has to
    // be started here.
    ui->playCheck->setChecked(true);
    startPositionTimer();
}

void RingDialog::on_volumeButton_clicked()
{
    // The frame and its connection are made once, on first use; its value and place are set again
    // at each click, as the volume or the dialog may have moved since.
    if (!volumeFrame) {
        volumeFrame = new VolumeFrame(this);
        connect(volumeFrame, &VolumeFrame::volume_change, this, &RingDialog::update_volume);
    }
    volumeFrame->setValue(player ? player->volume() : 50);
    const QPoint global = ui->volumeButton->mapToGlobal(QPoint(0, 0));
    volumeFrame->move(global.x() + ui->volumeButton->width() / 2 - volumeFrame->width() / 2,
                      global.y() - volumeFrame->height() - 5);
    volumeFrame->show();
    volumeFrame->setFocus();
    volumeFrame->activateWindow();
}

void RingDialog::update_volume(int value)
{
    if (player)
        player->setVolume(value);
}

void RingDialog::IconChged(int)
{
    if (sender() == movie)
        ui->playLabel->setPixmap(movie->currentPixmap());
}

void RingDialog::IconFinish()
{
    // A GIF with a limited number of loops ends by itself, so it is started again. QMovie::stop()
    // emits no finished signal, so a stopped animation stays stopped.
    if (sender() == movie)
        movie->start();
}

void RingDialog::startPositionTimer()
{
    // A negative id means no timer. Without this test a second start would overwrite the first id,
    // and that timer could no longer be killed.
    if (positionTimerId < 0)
        positionTimerId = startTimer(kPositionMs);
}

void RingDialog::stopPositionTimer()
{
    if (positionTimerId >= 0)
        killTimer(positionTimerId);
    positionTimerId = -1;
}

void RingDialog::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != positionTimerId || !player || sliderPressed)
        return;
    player->refresh();
    const int t = msOf(player->getCurrentTime());
    RangeSlider *slider = ui->progressSlider;
    // Positions before the start count as outside too: in a range of 10000..20000, both 4000 and
    // 20300 send marker and player to 10000.
    if (t >= slider->lowerValue() && t <= slider->upperValue()) {
        slider->setCurrentValue(t);
    } else {
        // The preview loops over the chosen range.
        slider->setCurrentValue(slider->lowerValue());
        player->setCurrent(float(slider->lowerValue()));
    }
}

// ---- saving

void RingDialog::on_acceptButton_clicked()
{
    // After a successful save the same button opens the written file's place; its text is the only
    // thing that tells the two uses apart, so both must use the same string.
    if (ui->acceptButton->text() == QStringLiteral("打开")) {
        UserInfoManager::revealFile(QDir::toNativeSeparators(targetPath_));
        return;
    }
    if (isSaving())
        return;
    // The range is read from the fields, which hold what the user sees, and not from startMs and
    // endMs.
    const int start = msOf(ui->handStartTime->time());
    const int end = msOf(ui->handEndTime->time());
    // A ringtone of no length would be a file that nothing can play.
    if (end <= start) {
        emit show_notexist(fragment::emptyRangeText());
        return;
    }
    // The name is held for this save, so neither another run nor another
    // program's file meets ffmpeg's "-y" there.
    JobRun::Request request =
        fragment::request(profile.filePath, start, end, gUserInfo->outputFolder, profile.fileName,
                          profile.durationMs);
    request.pollMs = kSavePollMs;
    save->start(request);
    emit start_ring();
}

void RingDialog::start_ring_impl()
{
    ui->acceptButton->setText(QStringLiteral("保存中"));
    // The song and its range can't be changed during the save, and the close button loses its
    // connection, so it can't dismiss the dialog. succ_impl() undoes both.
    ui->stackedWidget->setEnabled(false);
    disconnect(ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

void RingDialog::endSave(bool ok)
{
    // Set before succ is sent, because the button then offers to open this path. A failed run
    // leaves the earlier path as it was.
    if (ok)
        targetPath_ = save->outputPath();
    emit succ(ok);
}

void RingDialog::succ_impl(bool ok)
{
    endsound::play(ok);
    // "打开" only for a file that was written; after a failure the user saves again.
    ui->acceptButton->setText(ok ? QStringLiteral("打开") : QStringLiteral("保存"));
    ui->stackedWidget->setEnabled(true);
    // The unique connection keeps the button at a single reject() even if the earlier one was
    // still in place.
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::reject, Qt::UniqueConnection);
}

bool RingDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        qDebug() << "press";
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Escape would close the dialog, even during a save, and Return or Enter could press a
        // button, so all three end here. Other keys go on to their widget.
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            qDebug() << "ignore";
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        qDebug() << "ShortcutOverride";
        // Swallowed for the dialog and its filtered children, so none of them gets to claim a key
        // ahead of a shortcut.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
