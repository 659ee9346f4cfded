#include "EffectRow.h"

#include "RowStyle.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTime>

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

QString durationText(int ms)
{
    return QTime(0, 0).addMSecs(ms).toString(QStringLiteral("HH:mm:ss.zzz"));
}

} // namespace effectrow
