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

QSet<QString> &reservedPaths()
{
    static QSet<QString> paths;
    return paths;
}

// Callers hold reservedMutex.
bool taken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink() || reservedPaths().contains(path);
}

QString firstFree(const QString &folder, const QString &name, const QString &extension,
                  bool bare = true)
{
    const QDir dir(folder);
    const QString first = dir.absoluteFilePath(name + extension);
    if (bare && !taken(first))
        return first;
    for (int i = 1; i <= 999; ++i) {
        const QString candidate =
            dir.absoluteFilePath(name + QLatin1Char('_') + QString::number(i) + extension);
        if (!taken(candidate))
            return candidate;
    }
    return QString();
}

// 0 when made, else the errno of the failed open.
int createExclusive(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd =
        ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

} // namespace

QString outputNameFor(const QString &fileName)
{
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

QString freeOutputPath(const QString &folder, const QString &name, const QString &extension)
{
    std::lock_guard<std::mutex> lock(reservedMutex);
    return firstFree(folder, name, extension);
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

QString reserveFreeOutputPath(const QString &folder, const QString &name, const QString &extension)
{
    std::lock_guard<std::mutex> lock(reservedMutex);
    const QString path = firstFree(folder, name, extension);
    if (!path.isEmpty())
        reservedPaths().insert(path);
    return path;
}

bool claimOutputFile(const QString &path)
{
    return !path.isEmpty() && createExclusive(path) == 0;
}

namespace {

QString claimFree(const QString &folder, const QString &name, const QString &extension, bool bare)
{
    // Each lost race leaves one more taken name behind, so this ends.
    for (;;) {
        QString path;
        {
            std::lock_guard<std::mutex> lock(reservedMutex);
            path = firstFree(folder, name, extension, bare);
            if (!path.isEmpty())
                reservedPaths().insert(path);
        }
        if (path.isEmpty())
            return path;
        const int error = createExclusive(path);
        if (error == 0)
            return path;
        releaseOutputPath(path);
        if (error != EEXIST)
            return QString();
    }
}

} // namespace

QString claimFreeOutputPath(const QString &folder, const QString &name, const QString &extension)
{
    return claimFree(folder, name, extension, true);
}

QString claimFreeNumberedPath(const QString &folder, const QString &name, const QString &extension)
{
    return claimFree(folder, name, extension, false);
}

} // namespace outputnames
