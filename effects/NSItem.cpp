#include "NSItem.h"

#include "EffectRow.h"
#include "NsJob.h"
#include "OutsideLinks.h"
#include "TimeText.h"
#include "UserInfoManager.h"
#include "ui_NSItem.h"

#include <QDir>
#include <QListView>

namespace {

const char *const kLevelTexts[] = {"普通", "良好", "较好", "最佳"};

QString buttonSheet(const char *normal, const char *hover, const char *pressed)
{
    return QStringLiteral("QPushButton { border: none; border-image: url(:/ns/Res/ns/%1.png); }\n"
                          "QPushButton:hover { border-image: url(:/ns/Res/ns/%2.png); }\n"
                          "QPushButton:pressed { border-image: url(:/ns/Res/ns/%3.png); }\n"
                          "QPushButton:disabled { border-image: url(:/ns/Res/ns/%1.png); }")
        .arg(QLatin1String(normal), QLatin1String(hover), QLatin1String(pressed));
}

} // namespace

NSItem::NSItem(QWidget *parent) : EffectJobRow(parent), ui(new Ui::NSItem)
{
    ui->setupUi(this);
    setState(0);
    ui->deleteButton->show();
    ui->comboFormat->setView(new QListView(ui->comboFormat));
    ui->comboFormat->addItem(QStringLiteral("MP3"), QStringLiteral("MP3"));
    ui->comboFormat->addItem(QStringLiteral("WAV"), QStringLiteral("WAV"));
    ui->comboFormat->setCurrentIndex(0);
    format_ = QStringLiteral("MP3");
    ui->radioButton3->setChecked(true);
    ui->labelNS->setText(QString::fromUtf8(kLevelTexts[2]));
    applyLook(false);
}

NSItem::~NSItem()
{
    delete ui;
}

void NSItem::setMedia(const MediaProfile &media)
{
    media_ = media;
    effectrow::showElided(ui->labelFileName, media.fileName, Qt::ElideMiddle,
                          ui->labelFileName->width(), 15);
    ui->labelFileSize->setText(media.sizeText);
    ui->labelFileTime->setText(timetext::text(media.durationMs));
}

void NSItem::setSelected(bool on)
{
    selected = on;
    applyLook(on);
}

void NSItem::applyLook(bool highlighted)
{
    effectrow::applyLook(ui->widget, ui->labelImage, highlighted);
}

void NSItem::setState(int state)
{
    state_ = state;
    ui->helpLabel->hide();
    ui->helpButton->hide();
    switch (state) {
    case 0:
        ui->btnNS->setStyleSheet(buttonSheet("btn_jz", "btn_jz1", "btn_jz2"));
        break;
    case 1:
        ui->btnNS->setStyleSheet(buttonSheet("btn_jzz", "btn_jzz", "btn_jzz"));
        break;
    case 2:
        ui->btnNS->setStyleSheet(buttonSheet("btn_dk", "btn_dk1", "btn_dk2"));
        break;
    case 3:
        ui->btnNS->setStyleSheet(buttonSheet("btn_jz", "btn_jz1", "btn_jz2"));
        ui->helpLabel->show();
        ui->helpButton->show();
        break;
    default:
        break;
    }
}

void NSItem::startJob()
{
    NsRequest request;
    request.inputPath = media_.filePath;
    request.fileName = media_.fileName;
    request.durationMs = media_.durationMs;
    request.level = level_;
    request.format = ui->comboFormat->currentData().toString();
    request.ffmpeg = gUserInfo->ffmpegPath;
    request.workFolder = gUserInfo->workFolder;
    // Read here, on the main thread that writes it, rather than racing it from the job.
    request.outputFolder = gUserInfo->outputFolder;

    runJob([request](const std::atomic_bool &stop) { return nsjob::run(request, stop); });
}

void NSItem::on_btnNS_clicked()
{
    if (state_ == 0) {
        ownButton = true;
        startJob();
    } else if (state_ == 2) {
        UserInfoManager::revealFile(QDir::toNativeSeparators(outputPath_));
    }
}

void NSItem::setLevel(int level)
{
    if (level != level_ && (state_ == 2 || state_ == 3))
        setState(0);
    level_ = level;
    ui->labelNS->setText(QString::fromUtf8(kLevelTexts[level - 1]));
}

void NSItem::on_radioButton1_clicked()
{
    setLevel(1);
}

void NSItem::on_radioButton2_clicked()
{
    setLevel(2);
}

void NSItem::on_radioButton3_clicked()
{
    setLevel(3);
}

void NSItem::on_radioButton4_clicked()
{
    setLevel(4);
}

void NSItem::on_comboFormat_currentIndexChanged(const QString &text)
{
    if (text != format_ && (state_ == 2 || state_ == 3))
        setState(0);
    format_ = text;
}

void NSItem::on_deleteButton_clicked()
{
    emit remove();
}

void NSItem::on_helpButton_clicked()
{
    outside::open(outside::Page::Service);
}

void NSItem::enterEvent(QEvent *event)
{
    if (!selected)
        applyLook(true);
    QWidget::enterEvent(event);
}

void NSItem::leaveEvent(QEvent *event)
{
    if (!selected)
        applyLook(false);
    QWidget::leaveEvent(event);
}
