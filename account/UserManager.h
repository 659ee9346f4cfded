#pragma once

#include "SecretStore.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

class QObject;
class QWidget;
class WebInterfaceClient;

// The application's four callbacks; none may be null once stored.
struct SdkCallbacks
{
    void (*userStatus)(int accountState, const char *uid, const char *nickname,
                       const char *nickname2, const char *reserved,
                       const char *avatarPath) = nullptr;
    void (*beforeModal)() = nullptr;
    void (*afterModal)() = nullptr;
    void (*reservedCallback)() = nullptr;
};

// The account state: product identity, the application's callbacks, the
// signed-in user and the device identity. Lives on the main thread; only
// headImagePath() may be called elsewhere. The sign-in token is kept in the
// secret store, never in "qskconfig.ini".
class UserManager
{
public:
    static std::shared_ptr<UserManager> Instance();

    // Product identity and application glue, stored by qskInit.
    QByteArray productName;
    QByteArray productVersion;
    int accountType = 0;
    QByteArray language;
    QByteArray productId;
    int productKind = 0;
    SdkCallbacks callbacks;
    QWidget *parentWindow = nullptr;

    bool isLogin() const { return loggedIn_; }
    bool isAutoLogin() const { return autoLogin_; }
    bool isFirst() const { return firstRun_; }
    QString getAccount() const { return account_; }
    QString getLoginkey() const { return loginKey_; }
    QString getLoginType() const { return loginType_; }
    QString getHeadImage() const { return headImageUrl_; }
    QString getNickName() const { return nickName_; }
    long long getUID() const { return uid_; }
    QString getGuid() const { return guid_; }
    QString getLocalHeadImage() const { return localHeadImage_; }
    bool clipTip() const { return clipTip_; }

    void setUID(long long uid) { uid_ = uid; }
    void setLogin(QString account, QString loginKey, QString nickName, QString headImageUrl,
                  QString loginType, bool autoLogin);
    void setLogout();

    void load();
    void load(int screenWidth);
    void save();
    void notifyApp(int state);
    std::unique_ptr<WebInterfaceClient> createWebInterfaceClient(QObject *owner);

    // The cached avatar, "image/head.png" in the data folder; safe on any thread.
    static QString headImagePath(bool removeCached);
    static QString configFile();
    // Only https addresses are fetched; any other counts as no avatar.
    static bool isFetchableAvatarUrl(const QString &url);

    // Advances at every sign-in and sign-out, so work begun for an earlier
    // state can tell that it is stale.
    quint64 generation() const { return generation_; }

    // The program uses the desktop's store; tests give their own.
    void setSecretStore(std::unique_ptr<SecretStore> store);
    // Tests only: the next Instance() is a fresh object.
    static void resetInstance();

private:
    SecretStore *store();
    void writeToken();

    QString outputFolder_;
    QString nickName_;
    QString account_;
    QString loginKey_;
    QString loginType_;
    QString headImageUrl_;
    QString localHeadImage_;
    long long uid_ = 0;
    bool loggedIn_ = false;
    bool autoLogin_ = false;
    bool audioTip_ = false;
    bool clipTip_ = false;
    bool mergeTip_ = false;
    bool clueTip_ = false;
    bool recordTip_ = false;
    bool firstRun_ = false;
    QString guid_;
    QString platform_;
    QString osName_;

    quint64 generation_ = 0;
    std::unique_ptr<SecretStore> store_;
    // What the store is known to hold, so a save does not rewrite it needlessly.
    bool storeKnown_ = false;
    QByteArray storeValue_;
};
