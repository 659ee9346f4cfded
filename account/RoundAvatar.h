#pragma once

#include <QPixmap>

// An avatar as the header and the panel show it: stretched to 100 x 100 and
// cut to the inscribed circle (transparent outside).
QPixmap roundAvatar(const QPixmap &picture);
