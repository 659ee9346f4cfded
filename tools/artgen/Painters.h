#pragma once

#include "Manifest.h"

#include <QImage>
#include <QStringList>

namespace art {

// Draws one entry (for a .gif: frame `frame` of `frames`). Returns a null image
// with *error set when the painter or one of its values is unknown.
QImage drawEntry(const Entry &e, int frame, int frames, QString *error);
QStringList painterNames();

// Family used for every text in the art.
QString artFontFamily();

} // namespace art
