#include "EffectRow.h"

#include "EffectJob.h"

#include <QFontMetrics>
#include <QLabel>

namespace effectrow {

void applyLook(QWidget *container, QLabel *icon, bool highlighted, const QString &extra)
{
    container->setStyleSheet(
        QStringLiteral("#%1 { background-color: %2; %3 }\n"
                       "QLabel { color: %4; background: transparent; font-size: 14px; "
                       "font-family: \"Microsoft YaHei UI\"; }\n"
                       "QWidget { background: transparent; }")
            .arg(container->objectName(), highlighted ? "#363F54" : "#2B3245", extra,
                 highlighted ? "#FFCFD0E5" : "#838EAB"));
    icon->setPixmap(QPixmap(highlighted ? QStringLiteral(":/Res/merge/ico_videos.png")
                                        : QStringLiteral(":/Res/merge/ico_video.png")));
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
