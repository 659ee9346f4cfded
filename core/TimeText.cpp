/*
 * Splits a millisecond count into zero-padded fields and joins them with the separators of the
 * chosen style.
 */
#include "TimeText.h"

namespace timetext {

QString text(qint64 ms, Style style)
{
    if (ms < 0)
        ms = 0;
    const QChar sep = style == Style::FileStamp ? QLatin1Char('_') : QLatin1Char(':');
    const QChar beforeMs = style == Style::Clock ? QLatin1Char('.') : sep;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // 90065250 gives 25, 01, 05 and 250: hours take no modulo.
    return two(ms / 3600000) + sep + two(ms / 60000 % 60) + sep + two(ms / 1000 % 60) + beforeMs +
           QStringLiteral("%1").arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

} // namespace timetext
