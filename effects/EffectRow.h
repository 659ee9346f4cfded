#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// Looks and texts that the noise-suppression and background-music rows share.
namespace effectrow {

// The plain or the highlighted (selected, hovered) look of `row` (by its shared
// sheet) and its file icon.
void applyLook(QWidget *row, QLabel *icon, bool highlighted);

struct HelpLine
{
    QLabel *label;
    QPushButton *button;
};
// The failure line, "处理失败，请" and the link "联系客服", made hidden in front
// of the spacer of `box`'s row layout; `labelAtRight` sets the label against the link.
HelpLine makeHelpLine(QWidget *box, bool labelAtRight);

// `text` in the label, elided (`mode`) to `width` minus `margin` when it is at
// least `width` wide in 14 px "微软雅黑".
void showElided(QLabel *label, const QString &text, int mode, int width, int margin);

// A length in milliseconds as "HH:mm:ss.zzz".
QString durationText(int ms);

} // namespace effectrow
