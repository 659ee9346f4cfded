#include "Startup.h"

#include "ChildProcess.h"
#include "Paths.h"
#include "UserInfoManager.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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

bool ensureTools(const QString &dataFolder)
{
    const QString toolFolder = dataFolder + QStringLiteral("/STD/");
    if (toolsPresent(toolFolder))
        return false;
    const QString copyPath = dataFolder + QStringLiteral("/STD.zip");
    writeBundleCopy(copyPath);
    QFile::setPermissions(copyPath, QFile::ReadOwner | QFile::WriteOwner);

    ChildProcess unzip;
    unzip.start(QStringLiteral("/usr/bin/unzip"),
                {QStringLiteral("-o"), copyPath, QStringLiteral("-d"), dataFolder});
    unzip.waitForEnd(-1);
    qDebug() << "unzip" << unzip.exitCode();
    lockDownToolFolder(toolFolder);
    return true;
}

QString prepareWorkFolder()
{
    const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    // Per user, so that nobody else can place or read our intermediate files.
    QString folder = temp + QStringLiteral("/Tonaria-%1/").arg(::getuid());
    const QFileInfo existing(folder.chopped(1));
    if ((existing.exists() || existing.isSymLink()) && !isOwnPrivateFolder(folder)) {
        qWarning() << "refusing work folder" << folder;
        folder = appDataFolder() + QStringLiteral("/work/");
    }
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

void run()
{
    const QString dataFolder = prepareDataFolder();
    ensureTools(dataFolder);
    const QString toolFolder = dataFolder + QStringLiteral("/STD/");
    gUserInfo->setToolFolder(toolFolder);
    gUserInfo->setPlayerFolder(toolFolder);
    gUserInfo->soundBase = QStringLiteral("qrc:/Res/STD/");
    gUserInfo->workFolder = prepareWorkFolder();
}

} // namespace startup
