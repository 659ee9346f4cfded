/*
 * Gives the two kinds of effect rows their common style sheet, failure line and elided texts, and
 * drives a row's job from start to end. runJob() puts the row into state 1 on the calling thread
 * and hands the work to a job thread. The result comes back as a queued call of
 * ns_finished_impl(), which stores the path, sets the final state and tells the page, unless the
 * row's own button began the run. state_, outputPath_ and ownButton carry this from step to step.
 */
#include "EffectRow.h"

#include "EffectJob.h"
#include "RowStyle.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace effectrow {

// arg() puts the kind into every %1, so "NSItem" turns the second rule's selector into "NSItem
// #widget QLabel".
QString sharedSheet(const char *kind)
{
    // Each rule once here; the kind's own sheet follows, so its rules of equal
    // weight (its container's colours) win.
    return QStringLiteral(R"(
%1 #widget, %1 #widget QWidget { background: transparent; }
%1 #widget QLabel { color: #838EAB; background: transparent; font-size: 14px; font-family: "Microsoft YaHei UI"; }
%1[look="highlighted"] #widget { background-color: #363F54; }
%1[look="highlighted"] #widget QLabel { color: #FFCFD0E5; }
%1 #widget #comboFormat { border: 1px solid #4A5168; border-radius: 2px; color: #CFD0E5; font-size: 14px; font-family: "Microsoft YaHei UI"; background-color: #2B3245; padding-left: 10px; }
%1 #widget #comboFormat::drop-down { subcontrol-origin: padding; subcontrol-position: top right; width: 26px; border: none; }
%1 #widget #comboFormat::down-arrow { image: url(:/Res/perference/btn-drop-01.png); }
%1 #widget #comboFormat::down-arrow:hover { image: url(:/Res/perference/btn-drop-02.png); }
%1 #widget #comboFormat QAbstractItemView { background-color: #2B3245; color: #CFD0E5; border: 1px solid #4A5168; outline: none; }
%1 #widget #comboFormat QAbstractItemView::item { height: 30px; padding-left: 10px; color: #CFD0E5; }
%1 #widget #comboFormat QAbstractItemView::item:selected { background-color: #373E52; }
%1 #widget #deleteButton { border: none; border-image: url(:/ns/Res/ns/btn_yc_01.png); }
%1 #widget #deleteButton:hover { border-image: url(:/ns/Res/ns/btn_yc_02.png); }
%1 #widget #deleteButton:pressed { border-image: url(:/ns/Res/ns/btn_yc_03.png); }
%1 #widget #deleteButton:disabled { border-image: url(:/ns/Res/ns/btn_yc_01.png); }
%1 #widget #helpLabel { color: #FFFFFF; font-size: 12px; font-family: "Microsoft YaHei UI"; background: transparent; }
%1 #widget #helpButton { border: none; color: #FF5C26; font-size: 12px; font-family: "Microsoft YaHei UI"; background: transparent; text-align: left; }
)")
        .arg(QLatin1String(kind));
}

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
    // Both parts stay hidden until the row's setState() shows them for state 3.
    label->hide();
    button->hide();
    // The cast is unchecked: `box` must already have a layout, and it must be a QBoxLayout.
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
    // With width 200 and margin 15, a text 200 px wide is elided to 185 px, while one of 199 px
    // stays whole.
    label->setText(metrics.horizontalAdvance(text) >= width
                       ? metrics.elidedText(text, Qt::TextElideMode(mode), width - margin)
                       : text);
    // The tooltip keeps the full text readable even when the label shows it cut.
    label->setToolTip(text);
}

} // namespace effectrow

void EffectJobRow::runJob(std::function<QString(const std::atomic_bool &stop)> job)
{
    // Running from here on, so that neither the own button nor clearing can touch
    // the row before the job's first report arrives.
    ns_start_impl();
    // The queued ns_start arrives later and runs ns_start_impl() again, which only sets the same
    // values once more.
    effectjob::startReported(this, std::move(job));
}

void EffectJobRow::ns_start_impl()
{
    setEnabled(false);
    setState(1);
}

void EffectJobRow::ns_finished_impl(bool ok, const QString &outputPath)
{
    // After a failure the path of an earlier successful run stays in outputPath_, so it belongs to
    // the current run only in state 2.
    if (ok)
        outputPath_ = outputPath;
    setState(ok ? 2 : 3);
    // Read before the flag is cleared; clearing it lets the next run count as a batch run unless
    // the button sets it again.
    const bool batch = !ownButton;
    ownButton = false;
    setEnabled(true);
    if (!batch)
        return;
    // Sent last, so that the page's slots find the row enabled and in its final state.
    if (ok)
        emit succ();
    else
        emit fail();
}
