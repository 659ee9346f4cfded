/*
 * Paints a one-bit mask first and then lays it over the scaled picture, so a pixel is either kept
 * or cleared.
 */
#include "RoundAvatar.h"

#include <QBitmap>
#include <QPainter>

QPixmap roundAvatar(const QPixmap &picture)
{
    QBitmap mask(100, 100);
    {
        // The inner block ends the painter before setMask() uses the bitmap.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.fillRect(0, 0, 100, 100, Qt::white);
        // Black marks the pixels the mask keeps, white those it clears.
        painter.setBrush(QBrush(Qt::black, Qt::SolidPattern));
        // Radii beyond half the side are clamped by Qt: a circle.
        painter.drawRoundedRect(0, 0, 100, 100, 99, 99, Qt::AbsoluteSize);
    }
    QPixmap round = picture.scaled(100, 100, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    round.setMask(mask);
    return round;
}
