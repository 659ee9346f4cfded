#include "MergeItem.h"

#include "FfmpegJob.h"
#include "MergeJobs.h"
#include "Paths.h"
#include "UserInfoManager.h"
#include "ui_MergeItem.h"

#include <QDebug>
#include <QFile>
#include <QFontMetrics>
#include <QStyle>
#include <QTimer>
#include <QTimerEvent>

namespace {

const int kPollMs = 500;

} // namespace

MergeItem::MergeItem(QWidget *parent) : QWidget(parent), ui(new Ui::MergeItem)
{
    ui->setupUi(this);
}

MergeItem::~MergeItem()
{
    // The page normally stops rows first; a row going away mid-run must not
    // leave ffmpeg or a half-written intermediate behind.
    stopTranscode();
    delete ui;
}

void MergeItem::showName()
{
    QLabel *label = ui->nameLabel;
    label->ensurePolished();
    const int width = label->minimumWidth() - 8; // the label's left padding
    const QFontMetrics metrics(label->font());
    const QString &text = profile_.fileName;
    label->setText(metrics.horizontalAdvance(text) >= width
                       ? metrics.elidedText(text, Qt::ElideMiddle, width)
                       : text);
}

void MergeItem::setProfile(const MediaProfile &profile)
{
    profile_ = profile;
    showName();
}

void MergeItem::setRange(int startMs, int endMs)
{
    start_ = startMs;
    end_ = endMs;
    ui->timeLabel->setText(mergejobs::timeText(endMs - startMs));
}

void MergeItem::setIndexLabel(int n)
{
    if (n < 1)
        return;
    profile_.fileName = mergejobs::indexedName(profile_.fileName, n);
    showName();
}

void MergeItem::setHighlighted(bool on)
{
    // The form's one sheet selects on this property. Setting a new sheet instead
    // is lost when it happens before the row is first shown in a styled list.
    ui->widget->setProperty("highlight", on);
    QList<QWidget *> styled{ui->widget};
    for (QLabel *label : ui->widget->findChildren<QLabel *>())
        styled << label;
    for (QWidget *w : styled) {
        w->style()->unpolish(w);
        w->style()->polish(w);
    }
    ui->widget->update();
    ui->label->setPixmap(QPixmap(on ? QStringLiteral(":/Res/merge/ico_videos.png")
                                    : QStringLiteral(":/Res/merge/ico_video.png")));
}

void MergeItem::setSelected(bool on)
{
    selected_ = on;
    setHighlighted(on);
}

void MergeItem::enterEvent(QEvent *event)
{
    if (!selected_)
        setHighlighted(true);
    QWidget::enterEvent(event);
}

void MergeItem::leaveEvent(QEvent *event)
{
    if (!selected_)
        setHighlighted(false);
    QWidget::leaveEvent(event);
}

void MergeItem::showLinks()
{
    for (QWidget *w :
         {static_cast<QWidget *>(ui->topLabel), static_cast<QWidget *>(ui->bottonLabel),
          static_cast<QWidget *>(ui->upButton), static_cast<QWidget *>(ui->downButton),
          static_cast<QWidget *>(ui->labelPosition)})
        w->show();
}

void MergeItem::hideTopLinks()
{
    ui->topLabel->hide();
    ui->upButton->hide();
    ui->labelPosition->hide();
}

void MergeItem::hideBottomLinks()
{
    ui->bottonLabel->hide();
    ui->downButton->hide();
    ui->labelPosition->hide();
}

void MergeItem::startTranscode()
{
    if (job) {
        state_ = Running;
        return;
    }
    const QString path =
        mergejobs::freeIntermediatePath(mergejobs::intermediateBase(appDataFolder(), start_, end_));
    if (path.isEmpty()) {
        // Reusing an older name would let "-y" overwrite an intermediate that
        // another row still needs.
        qDebug() << "merge: no free intermediate name for" << profile_.filePath;
        state_ = New;
        QTimer::singleShot(0, this, [this] { emit fail(); });
        return;
    }
    intermediate = path;
    const QStringList args =
        mergejobs::transcodeArguments(profile_.filePath, start_, end_, intermediate);
    qDebug() << args;
    job = new FfmpegJob(args, FfmpegJob::newProgressFile(), gUserInfo->ffmpegPath,
                        mergejobs::rangeLength(start_, end_));
    // The end is seen at once, not at the next tick: rows run one after another.
    job->setEndHandler(this, [this] { poll(); });
    job->start();
    lastPercent = -1;
    pollTimer = startTimer(kPollMs, Qt::CoarseTimer);
    state_ = Running;
}

void MergeItem::endJob(const QStringList &leftovers)
{
    if (pollTimer) {
        killTimer(pollTimer);
        pollTimer = 0;
    }
    if (job) {
        job->stop(leftovers);
        delete job;
        job = nullptr;
    }
}

void MergeItem::stopTranscode()
{
    if (job) {
        // The partial intermediate goes once ffmpeg is gone: one stopped right after
        // its start may make it only then.
        endJob({intermediate});
        intermediate.clear();
    }
    state_ = New;
}

QString MergeItem::intermediatePath() const
{
    return state_ == Done ? intermediate : QString();
}

void MergeItem::removeIntermediate()
{
    if (!intermediate.isEmpty())
        QFile::remove(intermediate);
}

void MergeItem::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != pollTimer) {
        QWidget::timerEvent(event);
        return;
    }
    poll();
}

void MergeItem::poll()
{
    if (pollTimer) {
        killTimer(pollTimer);
        pollTimer = 0;
    }
    if (!job)
        return;
    if (job->failed()) {
        qDebug() << "merge: transcode failed" << profile_.filePath;
        endJob();
        removeIntermediate();
        state_ = New;
        emit fail();
        return;
    }
    const float p = job->progress();
    const int value = mergejobs::percent(p);
    if (value != lastPercent) {
        lastPercent = value;
        emit progress(value);
    }
    // A position that reaches the range's length is not the end: ffmpeg may still
    // be finishing the file.
    if (p == 1.0f && job->waitForEnd(0)) {
        endJob();
        state_ = Done;
        emit succ();
        return;
    }
    pollTimer = startTimer(kPollMs, Qt::CoarseTimer);
}

void MergeItem::on_deleteButton_clicked()
{
    emit remove();
}

void MergeItem::on_editButton_clicked()
{
    emit edit();
}

void MergeItem::on_upButton_clicked()
{
    emit up();
}

void MergeItem::on_downButton_clicked()
{
    emit down();
}
