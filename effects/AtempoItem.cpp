#include "AtempoItem.h"

#include "AtempoJob.h"
#include "AtempoOptions.h"
#include "FfmpegJob.h"
#include "OutputNames.h"
#include "UserInfoManager.h"
#include "ui_AtempoItem.h"

#include <QDir>
#include <QFontMetrics>
#include <QRadioButton>
#include <QTime>
#include <QTimerEvent>

namespace {

const int kPollMs = 500;

const char *const kSpeedIdle = ":/Atempo/Res/AtempoWidget/Atempo/btn_zh_0";
const char *const kVolumeIdle = ":/Atempo/Res/AtempoWidget/volume/btn_tz_0";
const char *const kSpeedRunning = ":/Atempo/Res/AtempoWidget/Atempoing/btn_atempoing_0";
const char *const kVolumeRunning = ":/Atempo/Res/AtempoWidget/volume/btn_tzz_0";
const char *const kOpen = ":/Atempo/Res/AtempoWidget/Open/btn_open_";

QString buttonStyle(const char *stem)
{
    const QString s = QString::fromLatin1(stem);
    return QStringLiteral("QPushButton { border: none; border-image: url(%1); }\n"
                          "QPushButton:hover { border-image: url(%2); }\n"
                          "QPushButton:pressed { border-image: url(%3); }")
        .arg(s + QStringLiteral("1.png"), s + QStringLiteral("2.png"), s + QStringLiteral("3.png"));
}

} // namespace

AtempoItem::AtempoItem(QWidget *parent) : QWidget(parent), ui(new Ui::AtempoItem)
{
    ui->setupUi(this);
    setState(0);
    applyColours(false);
    ui->deleteButton->hide();
    m_value = QStringLiteral("1.00");
    ui->checkBox->setChecked(true);
    m_checked = true;
}

AtempoItem::~AtempoItem()
{
    if (m_timerId)
        killTimer(m_timerId);
    if (m_job) {
        // Kills a process that still runs and removes its progress file.
        delete m_job;
        m_job = nullptr;
        atempo::dropOutputPath(m_outputPath, m_outputClaimed);
    }
    delete ui;
}

void AtempoItem::setMedia(const MediaProfile &media)
{
    m_media = media;
    // The label's width is known only once the row's cells are laid out.
    layout()->activate();
    ui->widget->layout()->activate();
    ui->widget_3->layout()->activate();
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    const int width = ui->labelFileName->width();
    QString name = media.fileName;
    if (metrics.horizontalAdvance(name) >= width)
        name = metrics.elidedText(name, Qt::ElideMiddle, width - 30);
    ui->labelFileName->setText(name);
    ui->labelFileSize->setText(media.sizeText);
    ui->labelOutTime->setText(QStringLiteral("00:00:00.000"));
}

void AtempoItem::setTimeRange(int startMs, int endMs)
{
    m_startMs = startMs;
    m_endMs = endMs;
    ui->labelFileTime->setText(
        QTime(0, 0).addMSecs(endMs - startMs).toString(QStringLiteral("HH:mm:ss.zzz")));
    setState(0);
}

void AtempoItem::setChecked(bool on)
{
    m_checked = on;
    ui->checkBox->setChecked(on);
}

void AtempoItem::setSelected(bool on)
{
    m_selected = on;
    applyColours(on);
    ui->deleteButton->setVisible(on);
}

void AtempoItem::applyColours(bool highlighted)
{
    ui->widget->setStyleSheet(
        QStringLiteral("#widget { background-color: %1; }\n"
                       "QLabel { color: %2; font-size: 14px; font-family: \"Microsoft YaHei UI\"; "
                       "background: transparent; }")
            .arg(highlighted ? QStringLiteral("#363F54") : QStringLiteral("#2B3245"),
                 highlighted ? QStringLiteral("#CFD0E5") : QStringLiteral("#838EAB")));
}

void AtempoItem::setState(int state)
{
    m_state = state;
    const char *stem = nullptr;
    switch (state) {
    case 1:
        stem = volumeMode ? kVolumeRunning : kSpeedRunning;
        break;
    case 2:
        stem = kOpen;
        break;
    default:
        stem = volumeMode ? kVolumeIdle : kSpeedIdle;
        break;
    }
    ui->btnAtempo->setStyleSheet(buttonStyle(stem));
    if (state == 0)
        ui->labelOutTime->setText(QStringLiteral("00:00:00.000"));
}

QStringList AtempoItem::ffmpegArguments(const QString &outputPath) const
{
    return atempo::ffmpegArguments(m_media.filePath, m_value, volumeMode, outputPath);
}

void AtempoItem::startJob()
{
    if (m_job)
        return;
    m_outputPath =
        atempo::takeOutputPath(gUserInfo->outputFolder, m_media.baseName, &m_outputClaimed);
    m_job = new AtempoJob(ffmpegArguments(m_outputPath), FfmpegJob::newProgressFile(),
                          gUserInfo->ffmpegPath);
    // The end is polled at once; the timer is there for the position text.
    m_job->setEndHandler(this, [this] { poll(); });
    m_job->start();
    m_timerId = startTimer(kPollMs, Qt::CoarseTimer);
    setState(1);
}

void AtempoItem::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timerId)
        poll();
    else
        QWidget::timerEvent(event);
}

void AtempoItem::poll()
{
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    if (!m_job)
        return;
    int result = -1;
    if (!m_job->failed()) {
        QString text;
        result = m_job->progress(text);
        if (!text.isEmpty())
            ui->labelOutTime->setText(text);
    }
    if (result == 0) {
        m_timerId = startTimer(kPollMs, Qt::CoarseTimer);
        return;
    }
    const bool ok = result > 0;
    setState(ok ? 2 : 3);
    m_job->stop();
    delete m_job;
    m_job = nullptr;
    if (ok)
        outputnames::releaseOutputPath(m_outputPath);
    else
        atempo::dropOutputPath(m_outputPath, m_outputClaimed);
    if (m_ownButton)
        return;
    if (ok)
        emit succ();
    else
        emit fail();
}

void AtempoItem::chooseRadio(int radio)
{
    const QString value = atempo::valueText(radio, volumeMode);
    if (m_state == 2 && m_value != value) {
        setState(0);
        m_ownButton = false;
    }
    ui->labelAtempo->setText(atempo::labelText(radio, volumeMode));
    m_value = value;
}

void AtempoItem::batchDeal(float value)
{
    const int radio = atempo::radioForNumber(value);
    if (!radio)
        return;
    auto *button = findChild<QRadioButton *>(QStringLiteral("radioButton%1").arg(radio));
    button->setChecked(true);
    chooseRadio(radio);
}

void AtempoItem::on_radioButton1_clicked(bool checked)
{
    if (checked)
        chooseRadio(1);
}

void AtempoItem::on_radioButton2_clicked(bool checked)
{
    if (checked)
        chooseRadio(2);
}

void AtempoItem::on_radioButton3_clicked(bool checked)
{
    if (checked)
        chooseRadio(3);
}

void AtempoItem::on_radioButton4_clicked(bool checked)
{
    if (checked)
        chooseRadio(4);
}

void AtempoItem::on_radioButton5_clicked(bool checked)
{
    if (checked)
        chooseRadio(5);
}

void AtempoItem::on_radioButton6_clicked(bool checked)
{
    if (checked)
        chooseRadio(6);
}

void AtempoItem::on_radioButton7_clicked(bool checked)
{
    if (checked)
        chooseRadio(7);
}

void AtempoItem::on_checkBox_clicked()
{
    m_checked = ui->checkBox->isChecked();
    emit itemStateChange(m_checked);
}

void AtempoItem::on_deleteButton_clicked()
{
    if (m_state == 0 || m_state == 2)
        emit remove();
}

void AtempoItem::on_btnAtempo_clicked()
{
    switch (m_state) {
    case 0:
    case 3: // a failed row runs again, alone
        m_ownButton = true;
        startJob();
        break;
    case 2:
        UserInfoManager::revealFile(QDir::toNativeSeparators(m_outputPath));
        break;
    default:
        break;
    }
}

void AtempoItem::enterEvent(QEvent *event)
{
    if (!m_selected) {
        applyColours(true);
        ui->deleteButton->show();
    }
    QWidget::enterEvent(event);
}

void AtempoItem::leaveEvent(QEvent *event)
{
    if (!m_selected) {
        applyColours(false);
        ui->deleteButton->hide();
    }
    QWidget::leaveEvent(event);
}
