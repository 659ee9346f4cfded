#pragma once

#include <QFontMetrics>
#include <QLabel>

namespace clip {

// Shows `text` whole, or elided in the middle to `limit` pixels of the label's own
// font when it is at least that wide (a name that just fits is elided too).
inline void showElided(QLabel *label, const QString &text, int limit)
{
    label->ensurePolished();
    const QFontMetrics metrics = label->fontMetrics();
    if (metrics.horizontalAdvance(text) < limit) {
        label->setText(text);
        return;
    }
    QString shown = metrics.elidedText(text, Qt::ElideMiddle, limit);
    if (shown == text)
        shown = metrics.elidedText(text, Qt::ElideMiddle, limit - 1);
    label->setText(shown);
}

} // namespace clip
