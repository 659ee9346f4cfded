/*
 * Picks output file names that clash neither with entries on disk nor with names already promised
 * to jobs that are still running. One process-wide set of reserved paths, guarded by one mutex,
 * backs both the search for a free name and the reserve and release calls. That set is unknown to
 * other programs, so the last step, creating the file exclusively, settles a race with them on
 * disk.
 */
#include "OutputNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace outputnames {

namespace {

std::mutex reservedMutex;

// Paths are compared as plain strings, so a path has to be released in the same spelling in which
// it was reserved.
QSet<QString> &reservedPaths()
{
    static QSet<QString> paths;
    return paths;
}

// Callers hold reservedMutex.
bool taken(const QString &path)
{
    // exists() follows links and is false for a dangling one; isSymLink() catches that case.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink() || reservedPaths().contains(path);
}

// The caller holds reservedMutex. With the bare() rule, "a" and ".mp3" try a.mp3, then a_1.mp3 up
// to a_999.mp3, and give an empty string when all 1000 are taken. A negative `last` keeps counting
// until a name is free.
QString firstFree(const QString &folder, const QString &name, const QString &extension,
                  const NameRule &rule)
{
    const QDir dir(folder);
    if (rule.bareFirst) {
        const QString first = dir.absoluteFilePath(name + extension);
        if (!taken(first))
            return first;
    }
    for (int i = rule.first; rule.last < 0 || i <= rule.last; ++i) {
        const QString candidate =
            dir.absoluteFilePath(name + rule.before + QString::number(i) + rule.after + extension);
        if (!taken(candidate))
            return candidate;
    }
    return QString();
}

} // namespace

QString outputNameFor(const QString &fileName)
{
    // "a.tar.gz" gives "a.tar"; ".mp3" gives an empty name, which acceptableOutputName() refuses.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

bool acceptableOutputName(const QString &name)
{
    static const QString refused = QStringLiteral("\"*/:<>?\\|");
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (refused.contains(c))
            return false;
    }
    return true;
}

QString freeOutputPath(const QString &folder, const QString &name, const QString &extension,
                       const NameRule &rule)
{
    std::lock_guard<std::mutex> lock(reservedMutex);
    return firstFree(folder, name, extension, rule);
}

void reserveOutputPath(const QString &path)
{
    if (path.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(reservedMutex);
    reservedPaths().insert(path);
}

void releaseOutputPath(const QString &path)
{
    std::lock_guard<std::mutex> lock(reservedMutex);
    reservedPaths().remove(path);
}

bool isOutputPathReserved(const QString &path)
{
    std::lock_guard<std::mutex> lock(reservedMutex);
    return reservedPaths().contains(path);
}

QString reserveFreeOutputPath(const QString &folder, const QString &name, const QString &extension,
                              const NameRule &rule)
{
    // Calls firstFree() and not freeOutputPath(): std::mutex is not recursive, so locking it again
    // here would deadlock.
    std::lock_guard<std::mutex> lock(reservedMutex);
    const QString path = firstFree(folder, name, extension, rule);
    if (!path.isEmpty())
        reservedPaths().insert(path);
    return path;
}

bool claimOutputFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes the test and the creation one step. The empty file stays behind and holds the
    // name.
    const int fd =
        ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace outputnames
