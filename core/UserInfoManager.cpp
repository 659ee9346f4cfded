/*
 * Keeps the program's settings in one global object and moves them between its fields and an INI
 * file in the data folder. load() fills the fields, using defaults where a key is missing, and
 * writes the identifier back at once; save() writes the flags and the output folder. The tool and
 * player paths are set separately, from folders that exist, and neither load() nor save() touches
 * them. Both make the data folder private first and narrow the file's permissions after the sync.
 */
#include "UserInfoManager.h"

#include "Paths.h"
#include "Reveal.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTextCodec>
#include <QUuid>

// Built during static initialisation, so the constructor must not need the application object;
// anything that does waits for load().
static UserInfoManager theUserInfo;
UserInfoManager *const gUserInfo = &theUserInfo;

namespace {

const char *const kGbk = "GBK";

struct FlagKey
{
    const char *key;
    bool UserInfoManager::*flag;
};

// Compares in upper case but leaves the stored text as it is, so a lower-case identifier passes
// and keeps its case. An empty value fails on length, and a non-ASCII character fails because its
// UTF-8 bytes are not in the set.
bool validGuid(const QString &stored, int wantedLength)
{
    static const QByteArray allowed = "0123456789QWERTYUIOPASDFGHJKLZXCVBNM";
    const QByteArray bytes = stored.toUpper().toUtf8();
    for (char c : bytes) {
        if (!allowed.contains(c))
            return false;
    }
    return stored.size() == wantedLength;
}

void makeFilePrivate(const QString &path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

UserInfoManager::UserInfoManager(QObject *parent) : QObject(parent) {}

QString UserInfoManager::configFile()
{
    return appDataFolder() + QStringLiteral("/config.ini");
}

void UserInfoManager::setToolFolder(const QString &toolFolder)
{
    // QDir takes an empty path as the current folder, which exists, so emptiness is tested
    // separately. On refusal the earlier paths stay.
    QDir dir(toolFolder);
    if (toolFolder.isEmpty() || !dir.exists())
        return;
    const QString abs = dir.absolutePath();
    ffmpegPath = abs + QStringLiteral("/ffmpeg");
    ffprobePath = abs + QStringLiteral("/ffprobe");
    qDebug() << "dir" << abs;
}

void UserInfoManager::setPlayerFolder(const QString &toolFolder)
{
    QDir dir(toolFolder);
    if (toolFolder.isEmpty() || !dir.exists())
        return;
    mpvPath = dir.absolutePath() + QStringLiteral("/mpv");
}

void UserInfoManager::load()
{
    // Without a screen the width counts as 1280, just wide enough not to force clipTip on.
    const QScreen *screen = QGuiApplication::primaryScreen();
    load(screen ? screen->geometry().width() : 1280);
}

void UserInfoManager::load(int screenWidth)
{
    qDebug() << "appDir:" << appDataFolder();
    makePrivateFolder(appDataFolder());

    // The 38 characters of the UUID lose two braces and four dashes; the 32 left also set the
    // length a stored identifier must have.
    QString fresh = QUuid::createUuid().toString();
    fresh.remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('-'));
    fresh = fresh.toUpper();
    guid = fresh;

    QSettings settings(configFile(), QSettings::IniFormat);
    // The codec has to be set before the first value is read, or names in the file would be
    // decoded wrongly.
    settings.setIniCodec(kGbk);

    const FlagKey flags[] = {
        {"/User/AudioTip", &UserInfoManager::audioTip},
        {"/User/ClipTip", &UserInfoManager::clipTip},
        {"/User/RecordTip", &UserInfoManager::recordTip},
        {"/User/MergeTip", &UserInfoManager::mergeTip},
        {"/User/ClueTip", &UserInfoManager::clueTip},
    };
    for (const FlagKey &f : flags) {
        this->*f.flag = false;
        if (settings.contains(QLatin1String(f.key)))
            this->*f.flag = settings.value(QLatin1String(f.key), false).toBool();
    }
    timeTip_ = false;
    if (settings.contains(QStringLiteral("/User/TimeTip")))
        timeTip_ = settings.value(QStringLiteral("/User/TimeTip"), false).toBool();

    if (settings.contains(QStringLiteral("/User/Guid"))) {
        const QString storedGuid = settings.value(QStringLiteral("/User/Guid")).toString();
        if (validGuid(storedGuid, fresh.size()))
            guid = storedGuid;
    }
    // A missing key leaves the output folder that was set before the call.
    if (settings.contains(QStringLiteral("/User/Output")))
        outputFolder = settings.value(QStringLiteral("/User/Output")).toString();

    // Written on each load, so a first or replaced identifier is the same at the next start.
    settings.setValue(QStringLiteral("/User/Guid"), guid);

    // The first-use guides need a full-width window.
    if (screenWidth <= 1279)
        clipTip = true;

    settings.sync();
    makeFilePrivate(configFile());
}

// Does not write the identifier: QSettings merges with the file on disk, so the one load() stored
// remains.
void UserInfoManager::save()
{
    makePrivateFolder(appDataFolder());
    QSettings settings(configFile(), QSettings::IniFormat);
    // A folder name that GBK cannot hold is written as escapes instead (a GBK
    // reader decodes those), so it is never stored mangled.
    QTextCodec *gbk = QTextCodec::codecForName(kGbk);
    if (gbk && gbk->canEncode(outputFolder))
        settings.setIniCodec(gbk);
    settings.setValue(QStringLiteral("/User/AudioTip"), audioTip);
    settings.setValue(QStringLiteral("/User/ClipTip"), clipTip);
    settings.setValue(QStringLiteral("/User/RecordTip"), recordTip);
    settings.setValue(QStringLiteral("/User/MergeTip"), mergeTip);
    settings.setValue(QStringLiteral("/User/ClueTip"), clueTip);
    settings.setValue(QStringLiteral("/User/TimeTip"), timeTip_);
    settings.setValue(QStringLiteral("/User/Output"), outputFolder);
    settings.sync();
    makeFilePrivate(configFile());
}

void UserInfoManager::setOutputFolder(const QString &path)
{
    QDir dir(path);
    if (!dir.exists())
        QDir().mkpath(path);
    // The field changes in memory alone until save() runs; the signal goes out even when the
    // folder is the same as before.
    outputFolder = dir.absolutePath();
    emit change_targetpath();
}

void UserInfoManager::revealFile(const QString &path)
{
    revealInFinder(path);
}
