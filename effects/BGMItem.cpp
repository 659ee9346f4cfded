#include "BGMItem.h"

#include "BgmJob.h"
#include "EffectRow.h"
#include "OutsideLinks.h"
#include "TimeText.h"
#include "UserInfoManager.h"
#include "ui_BGMItem.h"

#include <QDir>
#include <QFileInfo>
#include <QListView>

#include <atomic>

namespace {

quint64 nextRowId()
{
    static std::atomic<quint64> counter{0};
    return ++counter;
}

QString buttonSheet(const QString &normal, const QString &hover, const QString &pressed)
{
    return QStringLiteral("QPushButton { border: none; border-image: url(%1); }\n"
                          "QPushButton:hover { border-image: url(%2); }\n"
                          "QPushButton:pressed { border-image: url(%3); }\n"
                          "QPushButton:disabled { border-image: url(%1); }")
        .arg(normal, hover, pressed);
}

} // namespace

BGMItem::BGMItem(QWidget *parent) : EffectJobRow(parent), ui(new Ui::BGMItem), id_(nextRowId())
{
    ui->setupUi(this);
    setState(0);
    ui->deleteButton->show();
    ui->comboFormat->setView(new QListView(ui->comboFormat));
    ui->comboFormat->addItem(QStringLiteral("MP3"), QStringLiteral("MP3"));
    ui->comboFormat->addItem(QStringLiteral("WAV"), QStringLiteral("WAV"));
    format_ = QStringLiteral("MP3");
    applyLook(false);
}

BGMItem::~BGMItem()
{
    delete ui;
}

void BGMItem::setInputProfile(const MediaProfile &profile)
{
    input = profile;
    // The name column takes what the row's width leaves: lay the row out first.
    layout()->activate();
    effectrow::showElided(ui->labelFileName, profile.fileName, Qt::ElideMiddle,
                          ui->labelFileName->width(), 10);
    ui->labelFileSize->setText(profile.sizeText);
    ui->labelFileTime->setText(timetext::text(profile.durationMs));
}

void BGMItem::setBgmProfile(const MediaProfile &profile)
{
    music = profile;
    ui->stackedWidget->setCurrentWidget(ui->detail);
    // The label is as wide as its text, up to its limit.
    effectrow::showElided(ui->BGMLabel, profile.fileName, Qt::ElideRight,
                          ui->BGMLabel->maximumWidth(), 6);
}

void BGMItem::setLoop(bool on)
{
    ui->checkBox->setChecked(on);
}

bool BGMItem::loop() const
{
    return ui->checkBox->isChecked();
}

bool BGMItem::hasNoBgm() const
{
    return ui->stackedWidget->currentWidget() == ui->select;
}

void BGMItem::setSelected(bool on)
{
    selected = on;
    applyLook(on);
}

void BGMItem::applyLook(bool highlighted)
{
    effectrow::applyLook(ui->widget, ui->labelImage, highlighted,
                         QStringLiteral("border-bottom: 1px solid #373E5A;"));
}

void BGMItem::setState(int state)
{
    state_ = state;
    // A failed run says so, as on the noise-suppression page.
    ui->helpLabel->setVisible(state == 3);
    ui->helpButton->setVisible(state == 3);
    const QString bgm = QStringLiteral(":/1.3/Res/1.3/");
    const QString ns = QStringLiteral(":/ns/Res/ns/");
    switch (state) {
    case 0:
        ui->btnBGM->setStyleSheet(
            buttonSheet(bgm + "btn_jz_1.png", bgm + "btn_jz_2.png", bgm + "btn_jz_3.png"));
        break;
    case 1:
        ui->btnBGM->setStyleSheet(
            buttonSheet(bgm + "btn_jzz.png", bgm + "btn_jzz.png", bgm + "btn_jzz.png"));
        break;
    case 2:
        ui->btnBGM->setStyleSheet(
            buttonSheet(ns + "btn_dk.png", ns + "btn_dk1.png", ns + "btn_dk2.png"));
        break;
    case 3:
        ui->btnBGM->setStyleSheet(
            buttonSheet(ns + "btn_jz.png", ns + "btn_jz1.png", ns + "btn_jz2.png"));
        break;
    default:
        break;
    }
}

void BGMItem::startJob()
{
    BgmRequest request;
    request.inputPath = input.filePath;
    request.fileName = input.fileName;
    request.durationMs = input.durationMs;
    request.musicPath = music.filePath;
    request.loop = loop();
    request.format = ui->comboFormat->currentData().toString();
    request.ffmpeg = gUserInfo->ffmpegPath;
    request.workFolder = gUserInfo->workFolder;
    request.outputFolder = gUserInfo->outputFolder;

    runJob([request](const std::atomic_bool &stop) { return bgmjob::run(request, stop); });
}

void BGMItem::on_btnBGM_clicked()
{
    if (state_ == 2) {
        UserInfoManager::revealFile(QDir::toNativeSeparators(outputPath_));
        return;
    }
    if (state_ != 0 && state_ != 3)
        return;
    if (hasNoBgm()) {
        emit show_notexist(QStringLiteral("请添加背景音乐"));
        return;
    }
    if (!QFileInfo::exists(music.filePath)) {
        emit show_notexist(QStringLiteral("背景音频") + music.filePath +
                           QStringLiteral("不存在，请重新添加。"));
        return;
    }
    ownButton = true;
    startJob();
}

void BGMItem::on_selectBGM_clicked()
{
    emit select_bgm();
}

void BGMItem::on_removeButton_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->select);
    setState(0);
}

void BGMItem::on_deleteButton_clicked()
{
    emit remove();
}

void BGMItem::on_helpButton_clicked()
{
    outside::open(outside::Page::Service);
}

void BGMItem::on_comboFormat_currentIndexChanged(const QString &text)
{
    if (text != format_ && (state_ == 2 || state_ == 3))
        setState(0);
    format_ = text;
}

void BGMItem::enterEvent(QEvent *event)
{
    if (!selected)
        applyLook(true);
    QWidget::enterEvent(event);
}

void BGMItem::leaveEvent(QEvent *event)
{
    if (!selected)
        applyLook(false);
    QWidget::leaveEvent(event);
}
