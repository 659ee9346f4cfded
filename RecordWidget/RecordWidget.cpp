#include "RecordWidget.h"

#include "ForbidDlg.h"
#include "OutputFolder.h"
#include "OutputNames.h"
#include "RecordItem.h"
#include "RecordSDK.h"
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
    return QStringLiteral("QPushButton {border: none; border-image: url(%1%2);}"
                          "QPushButton:hover {border-image: url(%1%3);}"
                          "QPushButton:pressed {border-image: url(%1%4);}")
        .arg(kButtons, normal, hover, pressed);
}

} // namespace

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

    m_recorder = new RecordSDK;
    m_recorder->setOutputDir(gUserInfo->outputFolder);
    m_recorder->setFormat(3);
    m_recorder->setInputType(2);
    connect(m_recorder, &RecordSDK::recordFailed, this, &RecordWidget::onRecordFailed);
    connect(m_recorder, &RecordSDK::recordSaved, this, &RecordWidget::onRecordSaved);

    connect(ui->btnTips, &RecordTipsButton::signalEnter, this, &RecordWidget::slotEnterTips);
    connect(ui->btnTips, &RecordTipsButton::signalLeave, this, &RecordWidget::slotLeaveTips);
    connect(gUserInfo, &UserInfoManager::change_targetpath, this,
            [this] { m_recorder->setOutputDir(gUserInfo->outputFolder); });
}

RecordWidget::~RecordWidget()
{
    // A recording still running is finished by the recorder at quit.
    delete m_tipsFrame.data();
    delete m_movie;
    delete m_recorder;
    delete ui;
}

void RecordWidget::showPicture()
{
    ui->labelShow->setPixmap(m_picture);
}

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

void RecordWidget::on_btnStartRecord_clicked()
{
    if (!m_recorder->isMicAuthorized()) {
        m_recorder->requestMicPermission();
        if (!m_recorder->isMicAuthorized())
            return;
    }
    switch (m_state) {
    case 0: {
        const QString mic = m_recorder->micName();
        m_recorder->initDevices(mic, m_recorder->headphoneName());
        qDebug() << "micname" << mic;
        const QString source = ui->comboInputType->currentText();
        if (source.contains(QStringLiteral("全部")))
            m_recorder->setDevice(QStringLiteral("MR-InputDevice"));
        else if (source.contains(QStringLiteral("麦克风")))
            m_recorder->setDevice(mic);
        else if (source.contains(QStringLiteral("系统")))
            m_recorder->setDevice(QStringLiteral("BlackHole 2ch"));
        const RecordingName next =
            nextRecordingName(gUserInfo->outputFolder, ui->comboFormat->currentText().toLower());
        m_recorder->start(next.path);
        qDebug() << "szAudioPath:" << next.path;
        addRecordItem(next.name, next.path);
        startTick();
        m_state = 1;
        m_currentItem->setState(1);
        m_movie->start();
        break;
    }
    case 1:
        stopTick();
        m_recorder->pause();
        m_state = 2;
        if (m_currentItem)
            m_currentItem->setState(2);
        m_movie->stop();
        showPicture();
        break;
    case 2:
        m_recorder->start(QString());
        startTick();
        m_state = 1;
        if (m_currentItem)
            m_currentItem->setState(1);
        m_movie->start();
        break;
    default:
        break;
    }
    updateRecordButtons();
}

void RecordWidget::addRecordItem(const QString &name, const QString &path)
{
    auto *item = new QListWidgetItem;
    item->setSizeHint(QSize(ui->outputList->width(), 33));
    auto *row = new RecordItem;
    row->setFixedSize(item->sizeHint());
    row->setInfo(name, path);
    connect(row, &RecordItem::remove, this, &RecordWidget::item_remove);
    m_timeConnection =
        connect(this, &RecordWidget::signalUpdateTime, row, &RecordItem::slotUpdateTime);
    ui->outputList->addItem(item);
    ui->outputList->setItemWidget(item, row);
    m_currentItem = row;
}

void RecordWidget::on_btnStopRecord_clicked()
{
    if (!m_currentItem || (m_currentItem->state() != 1 && m_currentItem->state() != 2))
        return;
    m_recorder->stop();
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
    ++m_seconds;
    ui->recordTime->setTime(recordingTime(m_seconds));
    emit signalUpdateTime(m_seconds);
}

void RecordWidget::showEvent(QShowEvent *event)
{
    setAttribute(Qt::WA_Mapped);
    QWidget::showEvent(event);
}

bool RecordWidget::refuseWhileRecording()
{
    if (m_state != 1 && m_state != 2)
        return false;
    emit show_shadow();
    auto *dlg = new ForbidDlg(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->exec();
    emit hide_shadow();
    return true;
}

void RecordWidget::on_comboFormat_activated(const QString &text)
{
    if (refuseWhileRecording()) {
        ui->comboFormat->setCurrentIndex(m_formatType == 3 ? 0 : 1);
        m_recorder->setFormat(m_formatType);
        return;
    }
    if (text == QLatin1String("MP3"))
        m_formatType = 3;
    else if (text == QLatin1String("WAV"))
        m_formatType = 4;
    m_recorder->setFormat(m_formatType);
}

void RecordWidget::on_comboInputType_activated(const QString &text)
{
    if (refuseWhileRecording()) {
        ui->comboInputType->setCurrentIndex(2 - m_inputType);
        m_recorder->setInputType(m_inputType);
        return;
    }
    if (text == QStringLiteral("全部"))
        m_inputType = 0;
    else if (text == QStringLiteral("仅系统声音"))
        m_inputType = 1;
    else
        m_inputType = 2;
    m_recorder->setInputType(m_inputType);
}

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
        ui->outputList->takeItem(i);
        // The row is inside its own signal.
        row->deleteLater();
        delete item;
        return;
    }
}

void RecordWidget::on_clearoutButton_clicked()
{
    for (int i = ui->outputList->count() - 1; i >= 0; --i) {
        QListWidgetItem *item = ui->outputList->item(i);
        auto *row = qobject_cast<RecordItem *>(ui->outputList->itemWidget(item));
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
    if (m_tipsFrame->isVisible())
        return;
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
    if (sender() == m_movie && m_state == 1)
        ui->labelShow->setPixmap(m_movie->currentPixmap());
}

void RecordWidget::IconFinish()
{
    if (sender() == m_movie)
        m_movie->start();
}

void RecordWidget::onRecordFailed(int kind, const QString &outputPath)
{
    if (kind == 1) {
        // Ended as the stop button ends it; what was captured is saved.
        if (m_state == 1 || m_state == 2) {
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

RecordItem *RecordWidget::rowOf(const QString &outputPath) const
{
    for (int i = 0; i < ui->outputList->count(); ++i) {
        auto *row = qobject_cast<RecordItem *>(ui->outputList->itemWidget(ui->outputList->item(i)));
        if (row && row != m_currentItem && row->filePath() == outputPath)
            return row;
    }
    return nullptr;
}
