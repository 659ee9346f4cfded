#include "OutputItem.h"

#include "ChildProcess.h"
#include "Elide.h"
#include "FfmpegJob.h"
#include "FragmentJob.h"
#include "OutputNames.h"
#include "UserInfoManager.h"
#include "ui_OutputItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QTimerEvent>

namespace {

const int kPollMs = 500;

struct Look
{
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

QString buttonSheet(const QString &set)
{
    return QStringLiteral("QPushButton { border: none; border-image: url(%1_01.png); }\n"
                          "QPushButton:hover { border-image: url(%1_02.png); }\n"
                          "QPushButton:pressed { border-image: url(%1_03.png); }")
        .arg(set);
}

} // namespace

OutputItem::OutputItem(QWidget *parent) : QWidget(parent), ui(new Ui::OutputItem)
{
    ui->setupUi(this);
    ui->checkBox->setChecked(true);
}

OutputItem::~OutputItem()
{
    if (pollTimerId)
        killTimer(pollTimerId);
    const bool running = bool(job);
    job.reset();
    dropOutput(running);
    delete ui;
}

void OutputItem::setSegment(const MediaProfile &media, const QString &name, int startMs, int endMs)
{
    profile = media;
    outputName_ = name;
    startMs_ = startMs;
    endMs_ = endMs;
    clip::showElided(ui->inputLabel, profile.fileName, int(0.8 * ui->inputLabel->width()));
    clip::showElided(ui->outputLabel, outputName_, int(0.6 * ui->outputLabel->width()));
    ui->timeLabel->setText(fragment::rowTime(startMs) + QLatin1Char('-') +
                           fragment::rowTime(endMs));
    setState(0);
}

void OutputItem::setState(int state)
{
    rowState = state;
    ui->actionButton->setEnabled(true);
    ui->deleteButton->setEnabled(true);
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

// Removes the file claimed for a run that did not finish and frees its name. A
// stopped ffmpeg may still make the file while it goes: the name stays taken
// until it is surely gone, and the file is removed once more then.
void OutputItem::dropOutput(bool processMayLive)
{
    if (claimedPath.isEmpty())
        return;
    const QString path = claimedPath;
    claimedPath.clear();
    QFile::remove(path);
    if (!processMayLive) {
        outputnames::releaseOutputPath(path);
        return;
    }
    QTimer::singleShot(ChildProcess::kStopGraceMs + 500, QCoreApplication::instance(), [path] {
        QFile::remove(path);
        outputnames::releaseOutputPath(path);
    });
}

QStringList OutputItem::jobArguments()
{
    dropOutput(false);
    claimedPath = fragment::claimOutput(gUserInfo->outputFolder, outputName_);
    if (!claimedPath.isEmpty()) {
        outputName_ = QFileInfo(claimedPath).fileName();
        ui->outputLabel->setText(outputName_);
    }
    return fragment::arguments(profile.filePath, startMs_, endMs_, claimedPath);
}

void OutputItem::startJob()
{
    emit isRunning();
    if (!job) {
        const QStringList args = jobArguments();
        job = std::make_unique<FfmpegJob>(args, FfmpegJob::newProgressFile(), gUserInfo->ffmpegPath,
                                          profile.durationMs);
        job->setEndHandler(this, [this] { poll(); });
        job->start();
        pollTimerId = startTimer(kPollMs);
    }
    setState(1);
}

void OutputItem::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != pollTimerId) {
        QWidget::timerEvent(event);
        return;
    }
    poll();
}

void OutputItem::poll()
{
    if (pollTimerId) {
        killTimer(pollTimerId);
        pollTimerId = 0;
    }
    if (!job)
        return;
    if (job->failed()) {
        setState(3);
        endRun(false);
        emit succ(false);
        return;
    }
    if (job->progress() != 1.0f) {
        pollTimerId = startTimer(kPollMs);
        return;
    }
    setState(2);
    endRun(true);
    emit succ(true);
}

// Deletes the ended job (and its progress file); a failed run takes the file it
// was given with it.
void OutputItem::endRun(bool ok)
{
    job.reset();
    if (!ok) {
        dropOutput(false);
        return;
    }
    writtenPath_ = claimedPath;
    claimedPath.clear();
    outputnames::releaseOutputPath(writtenPath_);
}

void OutputItem::copyTo(OutputItem *other) const
{
    other->setSegment(profile, outputName_, startMs_, endMs_);
    other->mode_ = mode_;
    other->setChecked(isChecked());
    other->writtenPath_ = writtenPath_;
    other->setState(rowState == 1 ? 0 : rowState);
}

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
