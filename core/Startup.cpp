#include "Startup.h"

#include "ChildProcess.h"
#include "Paths.h"
#include "RunFiles.h"
#include "UserInfoManager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace startup {

namespace {

const QString kBundleResource = QStringLiteral(":/Res/ffmpeg/STD.zip");
const char *const kTools[] = {"ffmpeg", "ffprobe", "mpv"};

QByteArray fileHash(QFile &file)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// The copy on disk is refreshed when it differs from the program's own bundle.
bool copyMatchesResource(const QString &copyPath)
{
    QFile copy(copyPath);
    QFile resource(kBundleResource);
    if (!copy.exists() || copy.size() != resource.size())
        return false;
    if (!copy.open(QIODevice::ReadOnly) || !resource.open(QIODevice::ReadOnly))
        return false;
    return fileHash(copy) == fileHash(resource);
}

void writeBundleCopy(const QString &copyPath)
{
    if (copyMatchesResource(copyPath))
        return;
    QFile::remove(copyPath);
    QFile::copy(kBundleResource, copyPath);
}

void lockDownToolFolder(const QString &toolFolder)
{
    ::chmod(QFile::encodeName(toolFolder).constData(), 0755);
    for (const char *tool : kTools)
        ::chmod(QFile::encodeName(toolFolder + QLatin1String(tool)).constData(), 0755);
}

// Makes `folder` (with its trailing "/") private and checks it afterwards, on the
// path itself, instead of testing first and using later: an existing entry
// counts only when it is a real folder of this user's own.
bool claimPrivateFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder.chopped(1));
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(path.constData(), 0700) == 0;
}

} // namespace

QString prepareDataFolder()
{
    const QString dataFolder = appDataFolder();
    qDebug() << "resourcePath:" << dataFolder;
    if (!QFileInfo::exists(dataFolder))
        makePrivateFolder(dataFolder);
    return dataFolder;
}

bool toolsPresent(const QString &toolFolder)
{
    for (const char *tool : kTools) {
        if (!QFileInfo(toolFolder + QLatin1String(tool)).isFile())
            return false;
    }
    return true;
}

bool ensureTools(const QString &dataFolder, const QString &unzipProgram, int unzipWaitMs)
{
    const QString toolFolder = dataFolder + QStringLiteral("/STD/");
    if (toolsPresent(toolFolder))
        return false;
    const QString copyPath = dataFolder + QStringLiteral("/STD.zip");
    writeBundleCopy(copyPath);
    QFile::setPermissions(copyPath, QFile::ReadOwner | QFile::WriteOwner);

    // Unpacked beside the tool folder and moved in only when complete, so that
    // a failed or interrupted unpack never looks like a tool folder.
    const QString staging = dataFolder + QStringLiteral("/STD.unpacking");
    QDir(staging).removeRecursively();
    ChildProcess unzip;
    unzip.start(unzipProgram, {QStringLiteral("-o"), copyPath, QStringLiteral("-d"), staging});
    const bool ended = unzip.waitForEnd(unzipWaitMs);
    const bool started = !unzip.failedToStart();
    const bool finished = ended && started;
    // One that hangs is stopped and gone before its staging folder is removed.
    if (!finished) {
        unzip.stop();
        ChildProcess::reapAll(ChildProcess::kStopGraceMs + 1000);
    }
    qDebug() << "unzip" << (finished ? unzip.exitCode() : -1);
    QString failure;
    if (!started)
        failure = QStringLiteral("unzip did not start");
    else if (!finished)
        failure = QStringLiteral("unzip did not end");
    else if (!unzip.succeeded())
        failure = QStringLiteral("unzip exit code %1").arg(unzip.exitCode());
    else if (!toolsPresent(staging + QStringLiteral("/STD/")))
        failure = QStringLiteral("tools missing from the bundle");
    const QString unpacked = staging + QStringLiteral("/STD/");
    if (!failure.isEmpty()) {
        qWarning().noquote() << "unpacking the tools failed:" << failure
                             << "- trying again at the next start";
        QDir(staging).removeRecursively();
        return false;
    }
    lockDownToolFolder(unpacked);
    QDir(toolFolder).removeRecursively();
    const bool moved = QDir().rename(unpacked, toolFolder.chopped(1));
    QDir(staging).removeRecursively();
    if (!moved) {
        qWarning() << "unpacking the tools failed: cannot move them to" << toolFolder;
        return false;
    }
    return true;
}

QString prepareWorkFolder()
{
    const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    // Per user, so that nobody else can place or read our intermediate files.
    const QString folder = temp + QStringLiteral("/Tonaria-%1/").arg(::getuid());
    QDir().mkpath(temp);
    if (claimPrivateFolder(folder))
        return folder;
    qWarning() << "refusing work folder" << folder;
    const QString fallback = appDataFolder() + QStringLiteral("/work/");
    claimPrivateFolder(fallback);
    return fallback;
}

void chooseRenderers()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
}

void run()
{
    const QString dataFolder = prepareDataFolder();
    ensureTools(dataFolder);
    const QString toolFolder = dataFolder + QStringLiteral("/STD/");
    gUserInfo->setToolFolder(toolFolder);
    gUserInfo->setPlayerFolder(toolFolder);
    gUserInfo->soundBase = QStringLiteral("qrc:/Res/STD/");
    // A run that died left its files; this run's own go when it ends.
    gUserInfo->workFolder = runfiles::begin(dataFolder, prepareWorkFolder());
    qAddPostRoutine(runfiles::end);
}

} // namespace startup
