/*
 * Draws one row of the merge list and runs its ffmpeg job. startTranscode() describes the job to
 * JobRun, whose signals come back to showProgress() and endJob(). The row's state goes from New to
 * Running to Done, and back to New on a failure or stopTranscode(). The buttons change nothing
 * here: they emit a signal, and the page acts on the list.
 */
#include "MergeItem.h"

#include "JobRun.h"
#include "MergeJobs.h"
#include "Paths.h"
#include "RowList.h"
#include "TimeText.h"
#include "ui_MergeItem.h"

#include <QDebug>
#include <QFile>
#include <QFontMetrics>
#include <QStyle>

namespace {

const int kPollMs = 500;

} // namespace

MergeItem::MergeItem(QWidget *parent)
    : QWidget(parent), ui(new Ui::MergeItem), run(new JobRun(this))
{
    auto *form = new QWidget;
    ui->setupUi(form);
    new LateForm(this, form);
    connect(run, &JobRun::progressed, this, &MergeItem::showProgress);
    connect(run, &JobRun::finished, this, &MergeItem::endJob);
}

MergeItem::~MergeItem()
{
    // The page normally stops rows first; a row going away mid-run must not
    // leave ffmpeg or a half-written intermediate behind.
    run->cancel();
    delete ui;
}

void MergeItem::showName()
{
    // The style sheet's font must be applied before the text is measured. Cutting in the middle
    // keeps both the beginning and the extension readable.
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

// The label shows the length, not the end points: 60000 to 90000 shows the text for 30000 ms.
void MergeItem::setRange(int startMs, int endMs)
{
    start_ = startMs;
    end_ = endMs;
    ui->timeLabel->setText(timetext::text(endMs - startMs));
}

// Only the shown name changes; filePath still leads ffmpeg to the source. A second call adds a
// second suffix: "song_2.mp3" with 3 becomes "song_2_3.mp3".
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
    // Qt does not re-evaluate a property selector when the property changes, so the widget and its
    // labels are polished again by hand.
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
    // A selected row ignores hovering, or the mouse leaving it would wipe the selection's
    // highlight.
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

// Call this before the two hide functions, as it undoes both. labelPosition is hidden by either of
// them, so it stays visible only on rows between the first and the last.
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
    if (!run->isRunning()) {
        JobRun::Request request;
        request.folder = appDataFolder();
        request.stem = mergejobs::intermediateStem(start_, end_);
        request.extension = mergejobs::intermediateExtension();
        // A name of its own: "-y" must never meet an intermediate another row needs.
        request.rule = outputnames::NameRule::dashed();
        request.workResult = true;
        // The write path is handed in by JobRun, so the arguments are given as a function of it.
        request.arguments = [this](const QString &writePath) {
            const QStringList args =
                mergejobs::transcodeArguments(profile_.filePath, start_, end_, writePath);
            qDebug() << args;
            return args;
        };
        request.durationMs = mergejobs::rangeLength(start_, end_);
        request.rangeMs = end_ - start_;
        request.pollMs = kPollMs;
        // No percentage is negative, so the first report of a new run is emitted even when it is
        // 0.
        lastPercent = -1;
        run->start(request);
    }
    state_ = Running;
}

QString MergeItem::writingPath() const
{
    return run->writePath();
}

// Emits only when the whole percentage changes: 0.421 and 0.429 both give 42 and cause one signal.
void MergeItem::showProgress(float p)
{
    const int value = mergejobs::percent(p);
    if (value != lastPercent) {
        lastPercent = value;
        emit progress(value);
    }
}

// The path and state are set before the signal, because the page's slots run inside the emit and
// may ask isDone() and intermediatePath() at once.
void MergeItem::endJob(bool ok)
{
    if (!ok) {
        qDebug() << "merge: transcode failed" << profile_.filePath;
        state_ = New;
        emit fail();
        return;
    }
    intermediate = run->outputPath();
    state_ = Done;
    emit succ();
}

// Also turns a Done row back to New. intermediatePath() is then empty, but the stored path stays
// for removeIntermediate().
void MergeItem::stopTranscode()
{
    run->cancel();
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
