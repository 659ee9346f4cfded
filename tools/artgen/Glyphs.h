#pragma once

#include <QColor>
#include <QRectF>
#include <QStringList>

class QPainter;

namespace art {

// Line glyphs drawn on a 24 x 24 grid and scaled into box. stroke is in grid units.
// Returns false for an unknown name.
bool drawGlyph(QPainter &p, const QString &name, const QRectF &box, const QColor &colour,
               qreal stroke = 2.0);
QStringList glyphNames();

} // namespace art
