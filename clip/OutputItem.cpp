/*
 * Shows one output fragment as a row and runs the job that writes it. setSegment fills the row,
 * startJob builds the request and starts run, and endRun takes the result. Every step passes
 * through setState, which keeps text, icon and buttons matching rowState: 0 idle, 1 running, 2
 * done, 3 failed. The row tells its owner by signals when it starts, ends or should be removed.
 */
#include "OutputItem.h"

#include "Elide.h"
#include "FragmentJob.h"
#include "TimeText.h"
#include "UserInfoManager.h"
#include "ui_OutputItem.h"

#include <QDir>
#include <QFileInfo>

namespace {

const int kPollMs = 500;

struct Look
{
    // The button entries are only the front part of a path; buttonSheet completes them.
    const char *cutText, *extractText, *icon, *cutButton, *extractButton;
};

// By state: idle, running, done, failed.
const Look kLooks[] = {
    {QT_TRANSLATE_NOOP("OutputItem", "未剪切"), QT_TRANSLATE_NOOP("OutputItem", "未提取"),
     ":/Res/clip/13.png", ":/Res/clip/btn_qie", ":/Res/extract/btn_tiqu"},
    {QT_TRANSLATE_NOOP("OutputItem", "剪切中"), QT_TRANSLATE_NOOP("OutputItem", "提取中"),
     ":/Res/clip/13.png", ":/Res/clip/btn_qie01", ":/Res/extract/btn_zhong"},
    {QT_TRANSLATE_NOOP("OutputItem", "已剪切"), QT_TRANSLATE_NOOP("OutputItem", "已提取"),
     ":/Res/clip/ico_successful.png", ":/Res/clip/btn_qie02", ":/Res/clip/btn_qie02"},
    {QT_TRANSLATE_NOOP("OutputItem", "剪切失败"), QT_TRANSLATE_NOOP("OutputItem", "提取失败"),
     ":/Res/clip/ico_fai.png", ":/Res/clip/btn_qie03", ":/Res/extract/btn_ctq"},
};

// ":/Res/clip/btn_qie" becomes ":/Res/clip/btn_qie_01.png", with _02 for hover and _03 for
// pressed, so each set needs all three pictures.
QString buttonSheet(const QString &set)
{
    return QStringLiteral("QPushButton { border: none; border-image: url(%1_01.png); }\n"
                          "QPushButton:hover { border-image: url(%1_02.png); }\n"
                          "QPushButton:pressed { border-image: url(%1_03.png); }")
        .arg(set);
}

} // namespace

OutputItem::OutputItem(QWidget *parent)
    : QWidget(parent), ui(new Ui::OutputItem), run(new JobRun(this))
{
    ui->setupUi(this);
    ui->checkBox->setChecked(true);
    connect(run, &JobRun::finished, this, &OutputItem::endRun);
}

OutputItem::~OutputItem()
{
    // Cancelled while ui still exists, because an ending run calls endRun, which writes to the
    // labels.
    run->cancel();
    delete ui;
}

// Names are shortened to part of the label's present width: at 200 pixels the input name gets 160
// and the output name 120. The row goes back to idle.
void OutputItem::setSegment(const MediaProfile &media, const QString &name, int startMs, int endMs)
{
    profile = media;
    outputName_ = name;
    startMs_ = startMs;
    endMs_ = endMs;
    clip::showElided(ui->inputLabel, profile.fileName, int(0.8 * ui->inputLabel->width()));
    clip::showElided(ui->outputLabel, outputName_, int(0.6 * ui->outputLabel->width()));
    ui->timeLabel->setText(timetext::text(startMs, timetext::Style::ColonMillis) +
                           QLatin1Char('-') + timetext::text(endMs, timetext::Style::ColonMillis));
    setState(0);
}

void OutputItem::setState(int state)
{
    rowState = state;
    // Both buttons are enabled first, so leaving the running state needs no step of its own; only
    // state 1 disables them again.
    ui->actionButton->setEnabled(true);
    ui->deleteButton->setEnabled(true);
    // Guards the table lookup: a state outside 0 to 3 is stored but keeps the old text and icon.
    if (state < 0 || state > 3)
        return;
    const Look &look = kLooks[state];
    const bool cut = mode_ == 0;
    ui->stateLabel->setText(tr(cut ? look.cutText : look.extractText));
    ui->icoLabel->setStyleSheet(
        QStringLiteral("#icoLabel { image: url(%1);}").arg(QLatin1String(look.icon)));
    ui->actionButton->setStyleSheet(
        buttonSheet(QLatin1String(cut ? look.cutButton : look.extractButton)));
    if (state == 1) {
        ui->actionButton->setEnabled(false);
        ui->deleteButton->setEnabled(false);
    }
}

bool OutputItem::isChecked() const
{
    return ui->checkBox->isChecked();
}

void OutputItem::setChecked(bool on)
{
    ui->checkBox->setChecked(on);
}

// A run already under way is not started twice; the row is only put in the running state again.
void OutputItem::startJob()
{
    emit isRunning();
    if (!run->isRunning()) {
        JobRun::Request request =
            fragment::request(profile.filePath, startMs_, endMs_, gUserInfo->outputFolder,
                              outputName_, profile.durationMs);
        request.pollMs = kPollMs;
        run->start(request);
        // The run may choose another name than the one asked for, so the row takes over the real
        // one. A later retry builds its request from that name.
        if (!run->outputPath().isEmpty()) {
            outputName_ = QFileInfo(run->outputPath()).fileName();
            ui->outputLabel->setText(outputName_);
        }
    }
    setState(1);
}

QString OutputItem::writingPath() const
{
    return run->writePath();
}

// The path is kept only on success. The state is set before succ is emitted, so listeners find the
// row in its final state.
void OutputItem::endRun(bool ok)
{
    if (ok) {
        writtenPath_ = run->outputPath();
        // Another program may have taken the name meanwhile: the row shows where it went.
        outputName_ = QFileInfo(writtenPath_).fileName();
        ui->outputLabel->setText(outputName_);
    }
    setState(ok ? 2 : 3);
    emit succ(ok);
}

// mode_ is set after setSegment, which has already drawn the idle look, so the closing setState is
// needed to pick the texts for the right mode. A running row is copied as idle, because the copy
// has a run of its own that has not started.
void OutputItem::copyTo(OutputItem *other) const
{
    other->setSegment(profile, outputName_, startMs_, endMs_);
    other->mode_ = mode_;
    other->setChecked(isChecked());
    other->writtenPath_ = writtenPath_;
    other->setState(rowState == 1 ? 0 : rowState);
}

// Idle and failed rows start a job, a done row shows its file in the folder, and a running row
// does nothing. Without a recorded path, the place is put together from the current output folder
// and the name.
void OutputItem::on_actionButton_clicked()
{
    emit start_clicked();
    switch (rowState) {
    case 0:
    case 3:
        ownButton = true;
        startJob();
        break;
    case 2: {
        const QString path = writtenPath_.isEmpty()
                                 ? gUserInfo->outputFolder + QLatin1Char('/') + outputName_
                                 : writtenPath_;
        UserInfoManager::revealFile(QDir::toNativeSeparators(path));
        break;
    }
    default:
        break;
    }
}

void OutputItem::on_deleteButton_clicked()
{
    emit remove();
}
