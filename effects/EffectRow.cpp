#include "EffectRow.h"

#include "EffectJob.h"
#include "RowStyle.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace effectrow {

void applyLook(QWidget *row, QLabel *icon, bool highlighted)
{
    rowstyle::setLook(row, highlighted ? "highlighted" : "normal");
    icon->setPixmap(rowstyle::picture(highlighted ? QStringLiteral(":/Res/merge/ico_videos.png")
                                                  : QStringLiteral(":/Res/merge/ico_video.png")));
}

HelpLine makeHelpLine(QWidget *box, bool labelAtRight)
{
    auto *label = new QLabel(QStringLiteral("处理失败，请"), box);
    label->setObjectName(QStringLiteral("helpLabel"));
    if (labelAtRight) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    }
    auto *button = new QPushButton(QStringLiteral("联系客服"), box);
    button->setObjectName(QStringLiteral("helpButton"));
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    label->hide();
    button->hide();
    auto *line = static_cast<QBoxLayout *>(box->layout());
    line->insertWidget(0, label);
    line->insertWidget(1, button);
    return {label, button};
}

void showElided(QLabel *label, const QString &text, int mode, int width, int margin)
{
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    label->setText(metrics.horizontalAdvance(text) >= width
                       ? metrics.elidedText(text, Qt::TextElideMode(mode), width - margin)
                       : text);
    label->setToolTip(text);
}

} // namespace effectrow

void EffectJobRow::runJob(std::function<QString(const std::atomic_bool &stop)> job)
{
    // Running from here on, so that neither the own button nor clearing can touch
    // the row before the job's first report arrives.
    ns_start_impl();
    effectjob::startReported(this, std::move(job));
}

void EffectJobRow::ns_start_impl()
{
    setEnabled(false);
    setState(1);
}

void EffectJobRow::ns_finished_impl(bool ok, const QString &outputPath)
{
    if (ok)
        outputPath_ = outputPath;
    setState(ok ? 2 : 3);
    const bool batch = !ownButton;
    ownButton = false;
    setEnabled(true);
    if (!batch)
        return;
    if (ok)
        emit succ();
    else
        emit fail();
}
