#pragma once

#include "WaitFor.h"

#include <QString>

// What the benchmarks share: waiting on a page (WaitFor.h), and quoting their shell loops.
namespace testsupport {

// One word for a POSIX shell, whatever it holds.
inline QString shellQuoted(const QString &arg)
{
    QString out = arg;
    out.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

} // namespace testsupport
