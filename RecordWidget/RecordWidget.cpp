/*
 * Runs the record page: its buttons, clock, animation and list of recordings. The recorder lives
 * on another thread, so a press posts a call and the page changes state when the answer arrives;
 * m_pressPending blocks further presses until pressDone(). A start press goes through the
 * permission check first and then begins, pauses or resumes according to m_state (0 idle, 1
 * recording, 2 paused). m_currentItem is the row of the recording in progress and is null
 * otherwise. Saving goes on after the stop, and its result finds its row by output path.
 */
#include "RecordWidget.h"

#include "ForbidDlg.h"
#include "OutputFolder.h"
#include "OutputNames.h"
#include "RecordItem.h"
#include "RecordSDK.h"
#include "RecorderThread.h"
#include "RowList.h"
#include "TipsFrame.h"
#include "UserInfoManager.h"
#include "ui_RecordWidget.h"

#include <QDebug>
#include <QFileInfo>
#include <QListView>
#include <QListWidgetItem>
#include <QMovie>
#include <QTimerEvent>

namespace {

const QString kButtons = QStringLiteral(":/Record/Res/RecordWidget/");

QString buttonStyle(const QString &normal, const QString &hover, const QString &pressed)
{
    // The four values are filled in by one arg() call, so a percent sign in one of them is not
    // taken for a placeholder. "btnStopRecord1.png" becomes
    // url(:/Record/Res/RecordWidget/btnStopRecord1.png).
    return QStringLiteral("QPushButton {border: none; border-image: url(%1%2);}"
                          "QPushButton:hover {border-image: url(%1%3);}"
                          "QPushButton:pressed {border-image: url(%1%4);}")
        .arg(kButtons, normal, hover, pressed);
}

} // namespace

// Gives the lowest free number. With Rec0000.mp3 on disk and Rec0001.mp3 reserved by a recording
// not yet saved, the result is Rec0002.mp3. Four digits are a minimum: 10000 gives Rec10000. The
// name is not reserved here; starting the recording does that.
RecordingName nextRecordingName(const QString &folder, const QString &extension)
{
    for (qint64 n = 0;; ++n) {
        const QString name =
            QStringLiteral("Rec%1.%2").arg(n, 4, 10, QLatin1Char('0')).arg(extension);
        const QString path = folder + QLatin1Char('/') + name;
        const QFileInfo fi(path);
        // A folder or a dangling link of that name would refuse the file too.
        if (!fi.exists() && !fi.isSymLink() && !outputnames::isOutputPathReserved(path))
            return {name, path};
    }
}

RecordWidget::RecordWidget(QWidget *parent) : QWidget(parent), ui(new Ui::RecordWidget)
{
    ui->setupUi(this);
    ui->comboFormat->setView(new QListView(ui->comboFormat));
    ui->comboInputType->setView(new QListView(ui->comboInputType));
    ui->comboFormat->addItems({QStringLiteral("MP3"), QStringLiteral("WAV")});
    // These start values must match the first entries of the boxes and the settings sent to the
    // recorder below.
    m_formatType = 3;
    ui->comboInputType->addItems(
        {QStringLiteral("仅麦克风声音"), QStringLiteral("仅系统声音"), QStringLiteral("全部")});
    ui->comboInputType->setCurrentIndex(0);
    m_inputType = 2;

    m_picture.load(QStringLiteral(":/Record/Res/RecordWidget/RecordBackground.png"));
    showPicture();
    m_movie = new QMovie(QStringLiteral(":/Res/clip/audio.gif"));
    m_movie->setScaledSize(ui->labelShow->size());
    connect(m_movie, &QMovie::frameChanged, this, &RecordWidget::IconChged);
    connect(m_movie, &QMovie::finished, this, &RecordWidget::IconFinish);

    outputfolder::bindLabel(ui->outputPathLabel);
    updateRecordButtons();

    m_recorderThread = new RecorderThread;
    m_recorder = m_recorderThread->recorder();
    const QString folder = gUserInfo->outputFolder;
    m_recorderThread->call([folder](RecordSDK &sdk) {
        sdk.setOutputDir(folder);
        sdk.setFormat(3);
        sdk.setInputType(2);
    });
    connect(m_recorder, &RecordSDK::recordFailed, this, &RecordWidget::onRecordFailed);
    connect(m_recorder, &RecordSDK::recordSaved, this, &RecordWidget::onRecordSaved);

    connect(ui->btnTips, &RecordTipsButton::signalEnter, this, &RecordWidget::slotEnterTips);
    connect(ui->btnTips, &RecordTipsButton::signalLeave, this, &RecordWidget::slotLeaveTips);
    // The recorder keeps its own copy of the folder, so a change is sent on to it.
    connect(gUserInfo, &UserInfoManager::change_targetpath, this, [this] {
        const QString folder = gUserInfo->outputFolder;
        m_recorderThread->call([folder](RecordSDK &sdk) { sdk.setOutputDir(folder); });
    });
}

RecordWidget::~RecordWidget()
{
    // A recording still running is finished by the recorder at quit; here the
    // calls asked for are carried out before the recorder goes.
    delete m_recorderThread;
    // The tips frame has no parent to delete it. If it was never made, the pointer is null and
    // nothing happens.
    delete m_tipsFrame.data();
    delete m_movie;
    delete ui;
}

void RecordWidget::waitForRecorder()
{
    m_recorderThread->wait();
}

void RecordWidget::showPicture()
{
    ui->labelShow->setPixmap(m_picture);
}

// The start button offers the next step: pause while recording, resume while paused, otherwise
// start. When idle, the stop button uses one picture for its three looks, so it does not react to
// the pointer.
void RecordWidget::updateRecordButtons()
{
    switch (m_state) {
    case 1:
        ui->btnStartRecord->setStyleSheet(
            buttonStyle("btnPauseRecord2.png", "btnPauseRecord3.png", "btnPauseRecord4.png"));
        break;
    case 2:
        ui->btnStartRecord->setStyleSheet(
            buttonStyle("btnResumeRecord2.png", "btnResumeRecord3.png", "btnResumeRecord4.png"));
        break;
    default:
        ui->btnStartRecord->setStyleSheet(
            buttonStyle("btnStartRecord2.png", "btnStartRecord3.png", "btnStartRecord4.png"));
        break;
    }
    if (m_state == 0)
        ui->btnStopRecord->setStyleSheet(
            buttonStyle("btnStopRecord1.png", "btnStopRecord1.png", "btnStopRecord1.png"));
    else
        ui->btnStopRecord->setStyleSheet(
            buttonStyle("btnStopRecord2.png", "btnStopRecord3.png", "btnStopRecord4.png"));
}

void RecordWidget::startTick()
{
    // A second timer would leave the first running with its id lost, so a running one is kept. 0
    // stands for no timer.
    if (m_timerId == 0)
        m_timerId = startTimer(1000, Qt::CoarseTimer);
}

void RecordWidget::stopTick()
{
    if (m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

// A press only asks the recorder, on its own thread; the page follows the
// answers, so it shows each step once the recorder has taken it.
void RecordWidget::on_btnStartRecord_clicked()
{
    if (m_pressPending) {
        qDebug() << "start press ignored: the last one is still being carried out";
        return;
    }
    // Held until pressDone(); each path from here must end there, or the button stays dead.
    m_pressPending = true;
    // The time stands still from the press on.
    if (m_state == 1)
        stopTick();
    askPermission(false);
}

// Asks for the microphone status on the recorder's thread. `asked` tells whether the user has
// already been prompted during this press, which limits a press to one prompt and two queries.
void RecordWidget::askPermission(bool asked)
{
    m_recorderThread->call([](RecordSDK &sdk) { return sdk.micPermissionStatus(); }, this,
                           [this, asked](int status) { permissionAnswered(status, asked); });
}

void RecordWidget::permissionAnswered(int status, bool asked)
{
    if (status != 0 && !asked) {
        // Runs on the GUI thread, as it may open a message box and wait for it. The status is then
        // read afresh, since the user may have changed it meanwhile.
        m_recorder->requestMicPermission(status);
        askPermission(true);
        return;
    }
    if (status != 0) {
        // The press stopped the clock, but the recording goes on, so the clock does too.
        if (m_state == 1)
            startTick();
        pressDone();
        return;
    }
    switch (m_state) {
    case 0:
        beginRecording();
        return;
    case 1:
        // A pause is posted without waiting for an answer, so the page changes at once. Beginning
        // and resuming change it in their answer handlers.
        m_recorderThread->call([](RecordSDK &sdk) { sdk.pause(); });
        m_state = 2;
        if (m_currentItem)
            m_currentItem->setState(2);
        m_movie->stop();
        showPicture();
        pressDone();
        return;
    case 2:
        m_recorderThread->call(
            [](RecordSDK &sdk) {
                // The empty path means resume. The returned value carries nothing; it just gives
                // the answer handler something to receive.
                sdk.start(QString());
                return true;
            },
            this, [this](bool) { recordingResumed(); });
        return;
    default:
        pressDone();
        return;
    }
}

void RecordWidget::beginRecording()
{
    // The choices taken, not the boxes' texts: this may run while a refusal
    // notice is up, and its box shows the refused choice until it closes.
    const int source = m_inputType;
    const QString extension = m_formatType == 4 ? QStringLiteral("wav") : QStringLiteral("mp3");
    const QString folder = gUserInfo->outputFolder;
    m_recorderThread->call(
        [source, extension, folder](RecordSDK &sdk) {
            const QString mic = sdk.micName();
            // The devices are prepared before one is chosen by name, and before the start looks
            // for them.
            sdk.initDevices(mic, sdk.headphoneName());
            qDebug() << "micname" << mic;
            if (source == 0)
                sdk.setDevice(QStringLiteral("MR-InputDevice"));
            else if (source == 2)
                sdk.setDevice(mic);
            else
                sdk.setDevice(QStringLiteral("BlackHole 2ch"));
            // The name is searched for and taken within one call on the recorder's thread, so the
            // next recording's search finds it reserved.
            const RecordingName next = nextRecordingName(folder, extension);
            sdk.start(next.path);
            return next;
        },
        this, [this](const RecordingName &next) { recordingBegun(next); });
}

// Shows the new recording. It is called even if the capture failed to start, as the call returns
// the name either way; the failure comes separately through onRecordFailed(). The row is added
// first because it sets m_currentItem, used below without a check.
void RecordWidget::recordingBegun(const RecordingName &next)
{
    qDebug() << "szAudioPath:" << next.path;
    addRecordItem(next.name, next.path);
    startTick();
    m_state = 1;
    m_currentItem->setState(1);
    m_movie->start();
    pressDone();
}

void RecordWidget::recordingResumed()
{
    startTick();
    m_state = 1;
    if (m_currentItem)
        m_currentItem->setState(1);
    m_movie->start();
    pressDone();
}

// Ends the handling of a press and carries out a stop asked for meanwhile. Both flags are cleared
// before the stop is repeated; with m_pressPending still set, it would merely be put off again.
void RecordWidget::pressDone()
{
    m_pressPending = false;
    updateRecordButtons();
    if (m_stopWanted) {
        m_stopWanted = false;
        on_btnStopRecord_clicked();
    }
}

void RecordWidget::addRecordItem(const QString &name, const QString &path)
{
    auto *row = new RecordItem(ui->outputList->viewport());
    row->setFixedSize(QSize(ui->outputList->width(), 33));
    row->setInfo(name, path);
    connect(row, &RecordItem::remove, this, &RecordWidget::item_remove);
    // Kept so that endRecording() can cut this row off; otherwise the next recording's clock would
    // run in it too.
    m_timeConnection =
        connect(this, &RecordWidget::signalUpdateTime, row, &RecordItem::slotUpdateTime);
    rowlist::append(ui->outputList, {row});
    m_currentItem = row;
}

void RecordWidget::on_btnStopRecord_clicked()
{
    if (m_pressPending) {
        // Once the recording that the press begins or pauses is there.
        m_stopWanted = true;
        return;
    }
    if (!m_currentItem || (m_currentItem->state() != 1 && m_currentItem->state() != 2))
        return;
    endRecording();
}

// Ends the recording on the page and posts the stop without waiting for the save. m_currentItem
// must not be null. Clearing it afterwards also lets rowOf() find the row when the result of the
// save arrives.
void RecordWidget::endRecording()
{
    m_recorderThread->call([](RecordSDK &sdk) { sdk.stop(); });
    disconnect(m_timeConnection);
    ui->recordTime->setTime(QTime(0, 0));
    m_seconds = 0;
    stopTick();
    m_currentItem->setState(3);
    m_currentItem = nullptr;
    m_state = 0;
    m_movie->stop();
    showPicture();
    updateRecordButtons();
}

void RecordWidget::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timerId && m_timerId != 0)
        timerTick();
}

void RecordWidget::timerTick()
{
    // Counts ticks, not time passed, so a pause adds nothing and a resume continues from the old
    // value. 75 ticks show as 00:01:15.
    ++m_seconds;
    ui->recordTime->setTime(recordingTime(m_seconds));
    emit signalUpdateTime(m_seconds);
}

void RecordWidget::showEvent(QShowEvent *event)
{
    setAttribute(Qt::WA_Mapped);
    QWidget::showEvent(event);
}

// Returns true, after showing the notice, if settings may not change now. A press still being
// carried out counts as recording. Events go on being handled while the notice is open, so the
// page's state may differ once it closes.
bool RecordWidget::refuseWhileRecording()
{
    if (m_state != 1 && m_state != 2 && !m_pressPending)
        return false;
    emit show_shadow();
    auto *dlg = new ForbidDlg(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog deletes itself on closing, so `dlg` must not be used after this.
    dlg->exec();
    emit hide_shadow();
    return true;
}

void RecordWidget::on_comboFormat_activated(const QString &text)
{
    if (!refuseWhileRecording()) {
        if (text == QLatin1String("MP3"))
            m_formatType = 3;
        else if (text == QLatin1String("WAV"))
            m_formatType = 4;
    } else {
        // Puts the box back to the choice in force. Setting the index from code does not send
        // activated(), so this slot is not entered again.
        ui->comboFormat->setCurrentIndex(m_formatType == 3 ? 0 : 1);
    }
    const int format = m_formatType;
    // After a refusal this just sends the unchanged format again.
    m_recorderThread->call([format](RecordSDK &sdk) { sdk.setFormat(format); });
}

void RecordWidget::on_comboInputType_activated(const QString &text)
{
    if (!refuseWhileRecording()) {
        if (text == QStringLiteral("全部"))
            m_inputType = 0;
        else if (text == QStringLiteral("仅系统声音"))
            m_inputType = 1;
        else
            m_inputType = 2;
    } else {
        // The box lists the types in reverse: 2 is at index 0, 1 at index 1 and 0 at index 2.
        ui->comboInputType->setCurrentIndex(2 - m_inputType);
    }
    const int type = m_inputType;
    m_recorderThread->call([type](RecordSDK &sdk) { sdk.setInputType(type); });
}

// Takes the row that sent the signal off the list; the recording's file is left on disk.
void RecordWidget::item_remove()
{
    auto *row = qobject_cast<RecordItem *>(sender());
    if (!row)
        return;
    for (int i = 0; i < ui->outputList->count(); ++i) {
        QListWidgetItem *item = ui->outputList->item(i);
        if (ui->outputList->itemWidget(item) != row)
            continue;
        disconnect(row, &RecordItem::remove, this, &RecordWidget::item_remove);
        // takeItem() hands the item over to the caller, who must delete it.
        ui->outputList->takeItem(i);
        // The row is inside its own signal.
        row->deleteLater();
        delete item;
        return;
    }
}

void RecordWidget::on_clearoutButton_clicked()
{
    // Goes backwards, since taking an item moves the later ones up and a forward loop would skip
    // some.
    for (int i = ui->outputList->count() - 1; i >= 0; --i) {
        QListWidgetItem *item = ui->outputList->item(i);
        auto *row = qobject_cast<RecordItem *>(ui->outputList->itemWidget(item));
        // The row in progress stays, as m_currentItem still points to it.
        if (row && (row->state() == 1 || row->state() == 2))
            continue;
        if (row)
            disconnect(row, &RecordItem::remove, this, &RecordWidget::item_remove);
        ui->outputList->takeItem(i);
        delete row;
        delete item;
    }
}

void RecordWidget::on_changeFolderButton_clicked()
{
    outputfolder::change(
        this, false, [this] { emit show_shadow(); }, [this] { emit hide_shadow(); });
}

void RecordWidget::on_openFolderButton_clicked()
{
    outputfolder::open(false);
}

void RecordWidget::slotEnterTips()
{
    if (!m_tipsFrame) {
        m_tipsFrame = new TipsFrame;
        m_tipsFrame->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Entering and pressing the button both lead here, so a tip already shown is left as it is.
    if (m_tipsFrame->isVisible())
        return;
    // Places the tip directly below the button, 12 pixels to the left of its edge.
    m_tipsFrame->move(ui->btnTips->mapToGlobal(QPoint(-12, ui->btnTips->height())));
    m_tipsFrame->showNormal();
    m_tipsFrame->setFocus(Qt::OtherFocusReason);
    m_tipsFrame->activateWindow();
}

void RecordWidget::slotLeaveTips()
{
    if (!m_tipsFrame) {
        m_tipsFrame = new TipsFrame;
        m_tipsFrame->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (m_tipsFrame->isVisible())
        m_tipsFrame->hide();
}

void RecordWidget::IconChged(int)
{
    // A frame arriving while idle or paused would cover the still picture, so it is dropped.
    if (sender() == m_movie && m_state == 1)
        ui->labelShow->setPixmap(m_movie->currentPixmap());
}

void RecordWidget::IconFinish()
{
    if (sender() == m_movie)
        m_movie->start();
}

// Handles both kinds of failure. Kind 1 stops the running recording if the path is its own; kind 2
// means there is no output file, so its row is taken off the list.
void RecordWidget::onRecordFailed(int kind, const QString &outputPath)
{
    if (kind == 1) {
        // Ended as the stop button ends it; what was captured is saved. A late
        // word about an earlier recording changes nothing.
        if ((m_state == 1 || m_state == 2) && m_currentItem &&
            m_currentItem->filePath() == outputPath) {
            // If a press is still being carried out, this stop is put off until pressDone().
            on_btnStopRecord_clicked();
            emit show_notexist(QStringLiteral("录制已停止：未能从录音设备取得声音"));
        }
        return;
    }
    emit show_notexist(QStringLiteral("录音文件保存失败"));
    RecordItem *row = rowOf(outputPath);
    if (!row)
        return;
    for (int i = 0; i < ui->outputList->count(); ++i) {
        QListWidgetItem *item = ui->outputList->item(i);
        if (ui->outputList->itemWidget(item) == row) {
            ui->outputList->takeItem(i);
            delete row;
            delete item;
            return;
        }
    }
}

void RecordWidget::onRecordSaved(const QString &outputPath, qint64 durationMs)
{
    // The clock counts from the press; the file may be shorter (a capture that
    // started late or ended by itself).
    RecordItem *row = rowOf(outputPath);
    if (row && durationMs >= 0)
        row->slotUpdateTime(int(durationMs / 1000));
}

// Finds the row of a recording that has ended. The one in progress is passed over, so late news
// cannot change or delete the row m_currentItem points to. Null means the user has removed the
// row.
RecordItem *RecordWidget::rowOf(const QString &outputPath) const
{
    for (int i = 0; i < ui->outputList->count(); ++i) {
        auto *row = qobject_cast<RecordItem *>(ui->outputList->itemWidget(ui->outputList->item(i)));
        if (row && row != m_currentItem && row->filePath() == outputPath)
            return row;
    }
    return nullptr;
}
