/*
 * Keeps a record of the files this process makes, so that a later start can clean up after a run
 * that died. Starting sweeps the dead records, then creates and locks a new one and makes a work
 * folder named after it; while the run lasts, paths are appended line by line, and a clean end
 * removes folder and record. The lock tells live runs from dead ones. Starting and ending share a
 * mutex, while noting a path relies on the atomic descriptor alone.
 */
#include "RunFiles.h"

#include "Paths.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace runfiles {

namespace {

std::mutex beginMutex;
// -1 while no run is active; begin(), note() and end() all decide by this value.
std::atomic<int> recordFd{-1};
QString recordPath;
QString ownWorkFolder;

const QString kRecordSuffix = QStringLiteral(".run");

QString recordsFolder(const QString &dataFolder)
{
    return dataFolder + QStringLiteral("/runs");
}

// A run's work folder, named by its record.
QString workFolderOf(const QString &workFolder, const QString &recordName)
{
    // Record "12-345.run" belongs to folder "run-12-345", so the sweep finds the folder from the
    // record's name alone.
    return QDir(workFolder)
        .filePath(QStringLiteral("run-") + recordName.chopped(kRecordSuffix.size()));
}

QStringList notedPaths(int fd)
{
    QFile file;
    // DontCloseHandle leaves `fd` to the caller; closing it here would also drop the lock that the
    // sweep still holds on a dead record.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return {};
    file.seek(0);
    QStringList paths;
    // Notes are absolute paths, so the empty piece after the last newline drops out.
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith('/'))
            paths << QFile::decodeName(line);
    return paths;
}

// Only a plain file of this user's own, never through a link.
void removeOwnFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid())
        ::unlink(native.constData());
}

// Works in two passes: the first sorts the records and gathers what live runs noted, the second
// deletes. In a single pass, a dead record listed first could remove a file that a live record
// further on also names.
void removeDeadRuns(const QString &dataFolder, const QString &workFolder)
{
    const QDir records(recordsFolder(dataFolder));
    struct Dead
    {
        QString name;
        int fd;
    };
    QList<Dead> dead;
    QSet<QString> live;
    for (const QString &name :
         records.entryList({QStringLiteral("*") + kRecordSuffix}, QDir::Files | QDir::Hidden)) {
        const QByteArray native = QFile::encodeName(records.filePath(name));
        const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // LOCK_NB fails at once when the owner still runs. On success the descriptor stays open
        // until the cleanup is done, so another program start meanwhile takes this record for a
        // live one and leaves it alone.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            dead << Dead{name, fd};
            continue;
        }
        // Two runs may pick the same time-made name: what a live one noted stays.
        for (const QString &p : notedPaths(fd))
            live.insert(p);
        ::close(fd);
    }
    for (const Dead &d : dead) {
        int removed = 0;
        for (const QString &p : notedPaths(d.fd)) {
            if (live.contains(p) || !QFileInfo::exists(p))
                continue;
            removeOwnFile(p);
            ++removed;
        }
        const QString folder = workFolderOf(workFolder, d.name);
        if (isOwnPrivateFolder(folder))
            QDir(folder).removeRecursively();
        // The record goes last: a sweep cut short before this leaves it for the next start to
        // finish.
        QFile::remove(records.filePath(d.name));
        ::close(d.fd);
        qDebug() << "removed what an ended run left:" << d.name << removed << "files";
    }
}

} // namespace

QString begin(const QString &dataFolder, const QString &workFolder)
{
    std::lock_guard<std::mutex> lock(beginMutex);
    if (recordFd >= 0)
        return ownWorkFolder.isEmpty() ? workFolder : ownWorkFolder;
    if (!makePrivateFolder(recordsFolder(dataFolder)) ||
        !isOwnPrivateFolder(recordsFolder(dataFolder)))
        return workFolder;
    removeDeadRuns(dataFolder, workFolder);
    const QString name =
        QStringLiteral("%1-%2").arg(::getpid()).arg(QDateTime::currentMSecsSinceEpoch()) +
        kRecordSuffix;
    const QString path = QDir(recordsFolder(dataFolder)).filePath(name);
    // O_APPEND puts each note at the end of the file. O_CLOEXEC keeps the descriptor out of
    // programs started later; one that inherited it would hold the lock after this process had
    // died.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return workFolder;
    // Held as long as this process lives; the kernel lets it go when it dies.
    ::flock(fd, LOCK_EX);
    recordPath = path;
    recordFd = fd;
    const QString folder = workFolderOf(workFolder, name);
    // When the folder cannot be made, the record stays in use and the caller works in the shared
    // `workFolder`.
    if (makePrivateFolder(folder))
        ownWorkFolder = folder + QLatin1Char('/');
    return ownWorkFolder.isEmpty() ? workFolder : ownWorkFolder;
}

void note(const QString &path)
{
    const int fd = recordFd;
    if (fd < 0 || path.isEmpty())
        return;
    const QByteArray line = QFile::encodeName(path) + '\n';
    // One write of a whole line: lines of several threads never interleave.
    if (::write(fd, line.constData(), size_t(line.size())) != line.size())
        qDebug() << "run record not written";
}

void end()
{
    std::lock_guard<std::mutex> lock(beginMutex);
    // Swapping in -1 first turns later notes into no-ops and makes a second end() return at once.
    const int fd = recordFd.exchange(-1);
    if (fd < 0)
        return;
    // ownWorkFolder is empty when the shared folder was used, so that one is not deleted here.
    if (!ownWorkFolder.isEmpty() && isOwnPrivateFolder(ownWorkFolder))
        QDir(ownWorkFolder).removeRecursively();
    // Removed before the close, so that no other start can lock the record and treat it as a dead
    // run's.
    QFile::remove(recordPath);
    ::close(fd);
    recordPath.clear();
    ownWorkFolder.clear();
}

} // namespace runfiles
