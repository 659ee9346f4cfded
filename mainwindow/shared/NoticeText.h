#pragma once

#include <QString>

// The banners show what follows the last "/", so a file path shows as its file name.
inline QString noticeLastPart(const QString &text)
{
    return text.split(QLatin1Char('/')).last();
}
