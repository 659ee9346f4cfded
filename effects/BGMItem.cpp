/*
 * Drives one row of the music list, from choosing the music to starting the mix and showing its
 * outcome. state_ decides what the main button does: start when idle or failed, show the result
 * when done, nothing while running. startJob copies the row's settings and the user's paths into a
 * BgmRequest and gives it to runJob, so the work itself needs no widget. Picking music and
 * deleting the row are only announced by signals, and the owner acts on them.
 */
#include "BGMItem.h"

#include "BgmJob.h"
#include "EffectRow.h"
#include "OutsideLinks.h"
#include "RowList.h"
#include "RowStyle.h"
#include "TimeText.h"
#include "UserInfoManager.h"
#include "ui_BGMItem.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <atomic>

namespace {

// The counter is shared by all rows and raised before use, so ids start at 1. The atomic increment
// keeps them distinct even if rows were made on several threads.
quint64 nextRowId()
{
    static std::atomic<quint64> counter{0};
    return ++counter;
}

// Every row's looks in one sheet, shared by the rows of a list. The rules of the
// row's own parts lead with #widget, so that they outweigh the container's rules
// for all its children, as their own sheets did.
const char *const kSheet = R"(
BGMItem #widget { background-color: #2B3245; border-bottom: 1px solid #373E5A; }
BGMItem #widget #selectBGM { border: none; background: transparent; color: #396FFE; font-size: 14px; font-family: "Microsoft YaHei UI"; text-decoration: underline; text-align: left; }
BGMItem #widget #selectBGM:hover { color: #5990FF; }
BGMItem #widget #selectBGM:pressed { color: #2355EB; }
BGMItem #widget #removeButton { border: none; border-image: url(:/1.3/Res/1.3/icon_shanchu_1.png); }
BGMItem #widget #removeButton:hover { border-image: url(:/1.3/Res/1.3/icon_shanchu_2.png); }
BGMItem #widget #removeButton:pressed { border-image: url(:/1.3/Res/1.3/icon_shanchu_3.png); }
BGMItem #widget #checkBox { background: transparent; }
BGMItem #widget #checkBox::indicator { width: 42px; height: 25px; }
BGMItem #widget #checkBox::indicator:unchecked { image: url(:/1.3/Res/1.3/btn_kaiguan_b_2.png); }
BGMItem #widget #checkBox::indicator:checked { image: url(:/1.3/Res/1.3/btn_kaiguan_b_1.png); }
BGMItem #widget #btnBGM { border: none; border-image: url(:/1.3/Res/1.3/btn_jz_1.png); }
BGMItem #widget #btnBGM:hover { border-image: url(:/1.3/Res/1.3/btn_jz_2.png); }
BGMItem #widget #btnBGM:pressed { border-image: url(:/1.3/Res/1.3/btn_jz_3.png); }
BGMItem #widget #btnBGM:disabled { border-image: url(:/1.3/Res/1.3/btn_jz_1.png); }
BGMItem #widget #btnBGM[look="running"], BGMItem #widget #btnBGM[look="running"]:hover,
BGMItem #widget #btnBGM[look="running"]:pressed, BGMItem #widget #btnBGM[look="running"]:disabled { border-image: url(:/1.3/Res/1.3/btn_jzz.png); }
BGMItem #widget #btnBGM[look="done"], BGMItem #widget #btnBGM[look="done"]:disabled { border-image: url(:/ns/Res/ns/btn_dk.png); }
BGMItem #widget #btnBGM[look="done"]:hover { border-image: url(:/ns/Res/ns/btn_dk1.png); }
BGMItem #widget #btnBGM[look="done"]:pressed { border-image: url(:/ns/Res/ns/btn_dk2.png); }
BGMItem #widget #btnBGM[look="failed"], BGMItem #widget #btnBGM[look="failed"]:disabled { border-image: url(:/ns/Res/ns/btn_jz.png); }
BGMItem #widget #btnBGM[look="failed"]:hover { border-image: url(:/ns/Res/ns/btn_jz1.png); }
BGMItem #widget #btnBGM[look="failed"]:pressed { border-image: url(:/ns/Res/ns/btn_jz2.png); }
)";

} // namespace

BGMItem::BGMItem(QWidget *parent) : EffectJobRow(parent), ui(new Ui::BGMItem), id_(nextRowId())
{
    // The row's own rules follow the shared ones, so at equal weight in the cascade they win.
    rowstyle::share(this, "BGMItem", effectrow::sharedSheet("BGMItem") + QString::fromUtf8(kSheet));
    auto *form = new QWidget;
    ui->setupUi(form);
    new LateForm(this, form);
    setState(0);
    ui->deleteButton->show();
    // Text and data are the same on purpose: the change slot compares the text, while startJob
    // sends the data.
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
    // Kept whole, because startJob later reads the path, name and duration from it.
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
    // Showing this page is also what marks the row as having music; see hasNoBgm.
    ui->stackedWidget->setCurrentWidget(ui->detail);
    // The label is as wide as its text, up to its limit.
    effectrow::showElided(ui->BGMLabel, profile.fileName, Qt::ElideRight,
                          ui->BGMLabel->maximumWidth(), 6);
}

void BGMItem::setLoop(bool on)
{
    // The check box is the only store of the loop setting; loop() reads it back.
    ui->checkBox->setChecked(on);
}

bool BGMItem::loop() const
{
    return ui->checkBox->isChecked();
}

bool BGMItem::hasNoBgm() const
{
    // Judged by the page on show, not by `music`, which keeps the old profile after
    // on_removeButton_clicked. Testing music.filePath instead would let a removed track be mixed.
    return ui->stackedWidget->currentWidget() == ui->select;
}

void BGMItem::setSelected(bool on)
{
    // Remembered so that the mouse entering or leaving does not disturb the highlight of a
    // selected row.
    selected = on;
    applyLook(on);
}

void BGMItem::applyLook(bool highlighted)
{
    effectrow::applyLook(this, ui->labelImage, highlighted);
}

// Stores the state and brings the failure line and the button's look into line with it. Needs the
// form to be set up.
void BGMItem::setState(int state)
{
    state_ = state;
    // A failed run says so, as on the noise-suppression page; the line is made the
    // first time.
    if (state == 3 && !helpLabel) {
        const effectrow::HelpLine help = effectrow::makeHelpLine(ui->widget_7, false);
        helpLabel = help.label;
        helpButton = help.button;
        connect(helpButton, &QPushButton::clicked, this, &BGMItem::on_helpButton_clicked);
    }
    // Label and button are created together, so testing the label covers both. A row that has
    // never failed skips this.
    if (helpLabel) {
        helpLabel->setVisible(state == 3);
        helpButton->setVisible(state == 3);
    }
    const char *const looks[] = {"idle", "running", "done", "failed"};
    // The look selects the matching [look="..."] rules of the sheet: state 2 gives "done" and its
    // own pictures. A state outside 0 to 3 is stored but leaves the look as it was, which also
    // keeps the array index in range.
    if (state >= 0 && state <= 3)
        rowstyle::setLook(ui->btnBGM, looks[state]);
}

// Runs on the main thread, since it reads widgets and the global user settings.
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

    // The request is captured by value, so changing the loop switch, format or folders during the
    // run does not affect this job.
    runJob([request](const std::atomic_bool &stop) { return bgmjob::run(request, stop); });
}

void BGMItem::on_btnBGM_clicked()
{
    // A finished row shows its file instead of mixing again; a change of format or removing the
    // music returns it to idle.
    if (state_ == 2) {
        UserInfoManager::revealFile(QDir::toNativeSeparators(outputPath_));
        return;
    }
    // A failed row may be retried here, whereas canStart accepts only idle rows.
    if (state_ != 0 && state_ != 3)
        return;
    if (hasNoBgm()) {
        emit show_notexist(QStringLiteral("请添加背景音乐"));
        return;
    }
    // The music was chosen earlier and may have been moved or deleted since, so it is checked at
    // each click.
    if (!QFileInfo::exists(music.filePath)) {
        emit show_notexist(QStringLiteral("背景音频") + music.filePath +
                           QStringLiteral("不存在，请重新添加。"));
        return;
    }
    // Set before the start and only on this path; startJob called from elsewhere leaves it
    // untouched.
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
    // Also hides the failure line and drops a finished look, as the earlier result no longer
    // matches the row.
    setState(0);
}

void BGMItem::on_deleteButton_clicked()
{
    // The row does not delete itself: its owner has to take it out of the list first.
    emit remove();
}

void BGMItem::on_helpButton_clicked()
{
    outside::open(outside::Page::Service);
}

void BGMItem::on_comboFormat_currentIndexChanged(const QString &text)
{
    // With an MP3 done, choosing WAV returns the row to idle, so the next click makes the WAV
    // rather than showing the MP3. Choosing the same format again keeps the result, and a running
    // row keeps its state.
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
    // A selected row stays highlighted when the mouse leaves.
    if (!selected)
        applyLook(false);
    QWidget::leaveEvent(event);
}
