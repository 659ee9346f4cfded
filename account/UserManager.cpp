/*
 * Holds the account state in one shared object and carries it between starts. load() restores the
 * device id, the flags and, when automatic sign-in is on, the account; setLogin() and setLogout()
 * change the state and save it at once. Ordinary values go to the INI file and the token to the
 * secret store, with a remembered copy of the store's content to avoid needless writes. load() has
 * to run before createWebInterfaceClient(), which passes on the device id and platform set there.
 */
#include "UserManager.h"

#include "AccountLog.h"
#include "Paths.h"
#include "WebInterfaceClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QUrl>
#include <QUuid>

#include <mutex>

namespace {

// Guards only the pointer below, not the fields of the object it points to.
std::mutex gInstanceMutex;
std::shared_ptr<UserManager> gInstance;

const QString kAutologin = QStringLiteral("/User/Autologin");
const QString kAudioTip = QStringLiteral("/User/AudioTip");
const QString kClipTip = QStringLiteral("/User/ClipTip");
const QString kRecordTip = QStringLiteral("/User/RecordTip");
const QString kMergeTip = QStringLiteral("/User/MergeTip");
const QString kClueTip = QStringLiteral("/User/ClueTip");
const QString kAccount = QStringLiteral("/User/Account");
const QString kLoginType = QStringLiteral("/User/LoginType");
const QString kHeadimgurl = QStringLiteral("/User/Headimgurl");
const QString kGuid = QStringLiteral("/User/Guid");
const QString kOutput = QStringLiteral("/User/Output");
const QString kUid = QStringLiteral("/User/UID");
const QString kLoginKey = QStringLiteral("/User/LoginKey");

// Accepts letters and digits of either case, not just hex digits. The upper-casing serves the
// check alone; the caller keeps the id as stored.
bool acceptableGuid(const QString &stored, int length)
{
    if (stored.size() != length)
        return false;
    for (const QChar c : stored.toUpper()) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')))
            return false;
    }
    return true;
}

void makeFilePrivate(const QString &path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

int defaultScreenWidth()
{
    // Without a GUI application there is no screen to ask. 1280 is the smallest width for which
    // load() does not force clipTip_ on.
    const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    return screen ? screen->geometry().width() : 1280;
}

} // namespace

std::shared_ptr<UserManager> UserManager::Instance()
{
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    if (!gInstance)
        gInstance.reset(new UserManager);
    // The caller shares ownership, so an object already handed out outlives resetInstance().
    return gInstance;
}

void UserManager::resetInstance()
{
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    gInstance.reset();
}

void UserManager::setSecretStore(std::unique_ptr<SecretStore> store)
{
    store_ = std::move(store);
    // What the previous store held says nothing about the new one, so the next writeToken() must
    // write.
    storeKnown_ = false;
}

SecretStore *UserManager::store()
{
    // Created on first need, so a store given through setSecretStore() beforehand is used instead
    // of the system's.
    if (!store_)
        store_ = makeSystemSecretStore();
    return store_.get();
}

QString UserManager::configFile()
{
    return appDataFolder() + QStringLiteral("/qskconfig.ini");
}

bool UserManager::isFetchableAvatarUrl(const QString &url)
{
    const QUrl u(url, QUrl::StrictMode);
    return u.isValid() && u.scheme() == QLatin1String("https") && !u.host().isEmpty();
}

QString UserManager::headImagePath(bool removeCached)
{
    const QString folder = appDataFolder() + QStringLiteral("/image");
    if (!QFileInfo::exists(folder))
        makePrivateFolder(folder);
    const QString path = folder + QStringLiteral("/head.png");
    if (removeCached && QFileInfo::exists(path))
        QFile::remove(path);
    // The path is returned whether or not a picture exists there.
    return path;
}

void UserManager::load()
{
    load(defaultScreenWidth());
}

void UserManager::load(int screenWidth)
{
    platform_ = QStringLiteral("macos");
    osName_ = QStringLiteral("macos");
    makePrivateFolder(appDataFolder());

    // A UUID without braces has 36 characters; dropping the 4 hyphens leaves 32, the length a
    // stored id must match to replace this one.
    guid_ = QUuid::createUuid().toString(QUuid::WithoutBraces).remove('-').toUpper();
    firstRun_ = true;
    autoLogin_ = false;

    {
        // The block destroys the QSettings object before the file's permissions are set, so no
        // write of its own can follow them.
        QSettings ini(configFile(), QSettings::IniFormat);
        if (ini.contains(kAutologin))
            autoLogin_ = ini.value(kAutologin).toBool();
        audioTip_ = ini.value(kAudioTip, false).toBool();
        clipTip_ = ini.value(kClipTip, false).toBool();
        recordTip_ = ini.value(kRecordTip, false).toBool();
        mergeTip_ = ini.value(kMergeTip, false).toBool();
        clueTip_ = ini.value(kClueTip, false).toBool();
        if (ini.contains(kGuid)) {
            const QString stored = ini.value(kGuid).toString();
            if (acceptableGuid(stored, guid_.size())) {
                guid_ = stored;
                // With a missing or refused id, firstRun_ stays true and the new id is kept.
                firstRun_ = false;
            }
        }
        if (ini.contains(kOutput))
            outputFolder_ = ini.value(kOutput).toString();
        // Written here already, so the next start finds the same id even if save() is never
        // called.
        ini.setValue(kGuid, guid_);

        QByteArray token;
        bool tokenRead = false;
        if (ini.contains(kLoginKey)) {
            const QByteArray old = ini.value(kLoginKey).toString().toUtf8();
            // An old key moves to the store only if automatic sign-in is on, the store answers and
            // it holds no token yet; a token already there wins.
            if (autoLogin_ && !old.isEmpty()) {
                tokenRead = store()->read(&token);
                if (tokenRead && token.isEmpty() && store()->write(old)) {
                    token = old;
                    storeKnown_ = true;
                    storeValue_ = old;
                }
            }
            // The clear-text key goes whether or not the store took it.
            ini.remove(kLoginKey);
        }
        if (autoLogin_) {
            account_ = ini.value(kAccount, QString()).toString();
            loginType_ = ini.value(kLoginType, QString()).toString();
            // Skipped if the block above has already read the store, which saves a second call
            // that may wait for its time limit.
            if (!tokenRead)
                tokenRead = store()->read(&token);
            // After a failed read the content stays unknown, and the empty token makes the check
            // further down drop the automatic sign-in.
            if (tokenRead) {
                storeKnown_ = true;
                storeValue_ = token;
            }
            loginKey_ = QString::fromUtf8(token);
        }
        ini.sync();
    }
    makeFilePrivate(configFile());

    // Restoring needs the flag and all three values; if one is missing, the rest are cleared too,
    // so no half-filled account remains. The file keeps its entries until the next save(). Even a
    // complete restore leaves isLogin() false, which only setLogin() turns true.
    if (!autoLogin_ || account_.isEmpty() || loginKey_.isEmpty() || loginType_.isEmpty()) {
        autoLogin_ = false;
        account_.clear();
        loginKey_.clear();
        loginType_.clear();
    }
    if (screenWidth < 1280)
        clipTip_ = true;
}

void UserManager::writeToken()
{
    const QByteArray token = loginKey_.toUtf8();
    // Most saves change only flags, and this keeps them from calling the store with a token it
    // already has.
    if (storeKnown_ && storeValue_ == token)
        return;
    if (store()->write(token)) {
        storeKnown_ = true;
        storeValue_ = token;
    } else {
        // After a failed write the store's content is uncertain, so the next save tries again even
        // with the same token.
        storeKnown_ = false;
    }
}

void UserManager::save()
{
    {
        QSettings ini(configFile(), QSettings::IniFormat);
        ini.setValue(kAutologin, autoLogin_);
        ini.setValue(kAudioTip, audioTip_);
        ini.setValue(kClipTip, clipTip_);
        ini.setValue(kRecordTip, recordTip_);
        ini.setValue(kMergeTip, mergeTip_);
        ini.setValue(kClueTip, clueTip_);
        ini.setValue(kAccount, account_);
        ini.setValue(kLoginType, loginType_);
        ini.setValue(kHeadimgurl, headImageUrl_);
        ini.setValue(kGuid, guid_);
        ini.setValue(kOutput, outputFolder_);
        ini.setValue(kUid, static_cast<qlonglong>(uid_));
        // The token must not stay in this file; writeToken() below passes it to the store.
        ini.remove(kLoginKey);
        ini.sync();
    }
    makeFilePrivate(configFile());
    writeToken();
}

void UserManager::setLogin(QString account, QString loginKey, QString nickName,
                           QString headImageUrl, QString loginType, bool autoLogin)
{
    Q_UNUSED(autoLogin); // a sign-in is always restored at the next start
    // Work begun earlier can compare the generation it noted with the current one and discard its
    // result.
    ++generation_;
    account_ = account;
    loginKey_ = loginKey;
    loggedIn_ = true;
    nickName_ = nickName;
    headImageUrl_ = headImageUrl;
    // An avatar that will not be fetched must not leave another user's picture shown.
    if (headImageUrl_.isEmpty() || !isFetchableAvatarUrl(headImageUrl_))
        headImagePath(true);
    // Set even before a picture has been fetched, so the file may not exist yet.
    localHeadImage_ = headImagePath(false);
    loginType_ = loginType;
    autoLogin_ = true;
    if (nickName_.isEmpty())
        nickName_ = account_;
    // The user id is not a parameter here: this save records whatever setUID() last set.
    save();
}

void UserManager::setLogout()
{
    ++generation_;
    account_.clear();
    loginKey_.clear();
    nickName_.clear();
    headImageUrl_.clear();
    // Only the path is forgotten; the picture file itself stays on disk.
    localHeadImage_.clear();
    loginType_.clear();
    loggedIn_ = false;
    autoLogin_ = false;
    uid_ = 0;
    // With loginKey_ now empty, the save also removes the token from the secret store, unless the
    // store is known to be empty already.
    save();
    // Comes last, so the application is told once the state is cleared and saved: it receives user
    // id "0" and empty names.
    notifyApp(0);
}

void UserManager::notifyApp(int state)
{
    if (!callbacks.userStatus)
        return;
    // These locals own the bytes behind the pointers passed below. The pointers end with this
    // call, so the callback must copy what it wants to keep.
    const QByteArray uid = QString::number(uid_).toUtf8();
    const QByteArray nick = nickName_.toUtf8();
    const QByteArray avatar = localHeadImage_.toUtf8();
    callbacks.userStatus(state, uid.constData(), nick.constData(), nick.constData(), "",
                         avatar.constData());
}

std::unique_ptr<WebInterfaceClient> UserManager::createWebInterfaceClient(QObject *owner)
{
    auto client = std::make_unique<WebInterfaceClient>(owner, guid_.toUtf8(), productName,
                                                       productVersion, language, 0);
    // Both parts are "macos" after load(), so the client receives "macosmacos".
    client->setDeviceInfo((platform_ + osName_).toUtf8(), "PC", productId);
    return client;
}
