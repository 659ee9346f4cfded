/*
 * Small helpers that locate the data folder, make unique names, and create or check folders
 * belonging to this user.
 */
#include "Paths.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTime>

#include <sys/stat.h>
#include <unistd.h>

QString appDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString uniqueTimeName()
{
    static QAtomicInt counter;
    // Two calls at 01:00:00.000 give, for example, 3600000_0 and 3600000_1; the counter alone
    // keeps them apart.
    return QStringLiteral("%1_%2")
        .arg(QTime::currentTime().msecsSinceStartOfDay())
        .arg(counter.fetchAndAddRelaxed(1));
}

bool makePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    // mkpath() also succeeds for a folder that already exists, so its mode is tightened too.
    return ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

bool isOwnPrivateFolder(const QString &path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1); // a trailing "/" would make lstat follow a link
    struct stat st;
    if (::lstat(QFile::encodeName(p).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}
