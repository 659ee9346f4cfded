#pragma once

#include <QString>

class QLabel;
class QWidget;

// Looks and texts that the noise-suppression and background-music rows share.
namespace effectrow {

// The plain or the highlighted (selected, hovered) look of a row's container and
// its file icon; `extra` adds to the container's rule (a border).
void applyLook(QWidget *container, QLabel *icon, bool highlighted,
               const QString &extra = QString());

// `text` in the label, elided (`mode`) to `width` minus `margin` when it is at
// least `width` wide in 14 px "微软雅黑".
void showElided(QLabel *label, const QString &text, int mode, int width, int margin);

} // namespace effectrow
