#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The text fixtures of a test folder; the test target defines FIXTURES, the
// folder that holds them.
namespace {

inline QByteArray fixture(const QString &name)
{
    QFile f(QStringLiteral(FIXTURES "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

} // namespace
