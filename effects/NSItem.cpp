/*
 * Shows one media file with its noise-suppression level and output format, and starts its job. The
 * batch calls startJob() directly, while the row's button goes through on_btnNS_clicked(), which
 * marks the run as its own first. Either way the settings are copied into a request for the job
 * thread, and the end comes back through the base class into setState(). Changing the level or
 * format of a finished or failed row returns it to state 0, from which it can start again.
 */
#include "NSItem.h"

#include "EffectRow.h"
#include "NsJob.h"
#include "OutsideLinks.h"
#include "RowList.h"
#include "RowStyle.h"
#include "TimeText.h"
#include "UserInfoManager.h"
#include "ui_NSItem.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>

namespace {

// Indexed by level minus 1, so the levels run from 1 to 4.
const char *const kLevelTexts[] = {"普通", "良好", "较好", "最佳"};

// Every row's looks in one sheet, shared by the rows of a list. The rules of the
// row's own parts lead with #widget, so that they outweigh the container's rules
// for all its children, as their own sheets did.
const char *const kSheet = R"(
NSItem { background-color: #2B3245; }
NSItem QLabel { color: #838EAB; background-color: rgb(0, 255, 127); font-size: 14px; font-family: "Microsoft YaHei UI"; }
NSItem QWidget { background-color: #2B3245; }
NSItem #widget { background-color: #2B3245; }
NSItem #widget #widget3 { border-image: url(:/Atempo/Res/AtempoWidget/line01.png); }
NSItem #widget #widget3 QRadioButton { background: transparent; }
NSItem #widget #widget3 QRadioButton::indicator { width: 16px; height: 16px; }
NSItem #widget #widget3 QRadioButton::indicator:unchecked { image: url(:/Atempo/Res/AtempoWidget/disable.png); }
NSItem #widget #widget3 QRadioButton::indicator:checked { image: url(:/Atempo/Res/AtempoWidget/blue.png); }
NSItem #widget #btnNS { border: none; border-image: url(:/ns/Res/ns/btn_jz.png); }
NSItem #widget #btnNS:hover { border-image: url(:/ns/Res/ns/btn_jz1.png); }
NSItem #widget #btnNS:pressed { border-image: url(:/ns/Res/ns/btn_jz2.png); }
NSItem #widget #btnNS:disabled { border-image: url(:/ns/Res/ns/btn_jz.png); }
NSItem #widget #btnNS[look="running"], NSItem #widget #btnNS[look="running"]:hover,
NSItem #widget #btnNS[look="running"]:pressed, NSItem #widget #btnNS[look="running"]:disabled { border-image: url(:/ns/Res/ns/btn_jzz.png); }
NSItem #widget #btnNS[look="done"], NSItem #widget #btnNS[look="done"]:disabled { border-image: url(:/ns/Res/ns/btn_dk.png); }
NSItem #widget #btnNS[look="done"]:hover { border-image: url(:/ns/Res/ns/btn_dk1.png); }
NSItem #widget #btnNS[look="done"]:pressed { border-image: url(:/ns/Res/ns/btn_dk2.png); }
)";

} // namespace

NSItem::NSItem(QWidget *parent) : EffectJobRow(parent), ui(new Ui::NSItem)
{
    rowstyle::share(this, "NSItem", effectrow::sharedSheet("NSItem") + QString::fromUtf8(kSheet));
    auto *form = new QWidget;
    ui->setupUi(form);
    new LateForm(this, form);
    // Must come after setupUi(), since it sets the look of the button that the form creates.
    setState(0);
    ui->deleteButton->show();
    ui->comboFormat->addItem(QStringLiteral("MP3"), QStringLiteral("MP3"));
    ui->comboFormat->addItem(QStringLiteral("WAV"), QStringLiteral("WAV"));
    ui->comboFormat->setCurrentIndex(0);
    format_ = QStringLiteral("MP3");
    // setChecked() does not emit clicked(), so setLevel() does not run here. The button, the label
    // and the initial level_ of 3 have to be kept in step by hand: level 3 is text index 2.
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
    // The label's present width decides the eliding; the text is not fitted again if the label is
    // resized later.
    effectrow::showElided(ui->labelFileName, media.fileName, Qt::ElideMiddle,
                          ui->labelFileName->width(), 15);
    ui->labelFileSize->setText(media.sizeText);
    ui->labelFileTime->setText(timetext::text(media.durationMs));
}

void NSItem::setSelected(bool on)
{
    // Remembered so that the mouse leaving a selected row does not take its highlight away.
    selected = on;
    applyLook(on);
}

void NSItem::applyLook(bool highlighted)
{
    effectrow::applyLook(this, ui->labelImage, highlighted);
}

void NSItem::setState(int state)
{
    state_ = state;
    // A failed run says so; the line is made the first time.
    if (state == 3 && !helpLabel) {
        // The line is made once and kept; later failures only show it again, so the click is
        // connected a single time.
        const effectrow::HelpLine help = effectrow::makeHelpLine(ui->widget_7, true);
        helpLabel = help.label;
        helpButton = help.button;
        connect(helpButton, &QPushButton::clicked, this, &NSItem::on_helpButton_clicked);
    }
    if (helpLabel) {
        helpLabel->setVisible(state == 3);
        helpButton->setVisible(state == 3);
    }
    // A failed row gets the idle look too; the failure line is what tells the two apart.
    rowstyle::setLook(ui->btnNS, state == 1 ? "running" : state == 2 ? "done" : "idle");
}

void NSItem::startJob()
{
    // The job gets its own copy of all settings, so it never reads the row, which may be destroyed
    // while the job runs.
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
        // Set before the start, so that ns_finished_impl() does not report this run to the page as
        // a batch result.
        ownButton = true;
        startJob();
    } else if (state_ == 2) {
        // In state 2 the same button shows the result file instead. In states 1 and 3 a click does
        // nothing.
        UserInfoManager::revealFile(QDir::toNativeSeparators(outputPath_));
    }
}

void NSItem::setLevel(int level)
{
    // A result made at another level no longer matches the row, so it goes back to idle; choosing
    // the same level again keeps the result.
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
    // Same rule as for the level: only a real change of format drops a finished or failed state.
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
    // A selected row is highlighted already, so hovering changes the look of unselected rows only.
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
