#include "AccountBridge.h"

#include "UserInfoManager.h"

#include <QDebug>

AccountBridge *AccountBridge::instance()
{
    static AccountBridge *bridge = new AccountBridge;
    return bridge;
}

void AccountBridge::init(QWidget *mainWindow)
{
    mainWindow_ = mainWindow;
    if (started_)
        return;
    started_ = true;
    onUserStatusChanged(SignedOut, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void AccountBridge::showLogin()
{
    if (gUserInfo->signedIn)
        return;
    qDebug() << "showLogin: no account service";
}

void AccountBridge::showUserInfo(int x, int y)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
}

void AccountBridge::closeUserInfo() {}

void AccountBridge::onUserStatusChanged(int state, const char *userId, const char *nickName,
                                        const char *nickName2, const char *reserved,
                                        const char *avatarPath)
{
    Q_UNUSED(userId);
    Q_UNUSED(nickName2);
    Q_UNUSED(reserved);
    gUserInfo->signedIn = state == SignedIn;
    gUserInfo->nickName = QString::fromUtf8(nickName ? nickName : "");
    gUserInfo->headImagePath = QString::fromUtf8(avatarPath ? avatarPath : "");
    qDebug() << "logined" << gUserInfo->signedIn;
    qDebug() << "headimage:" << gUserInfo->headImagePath;
    emit instance()->updateUserInfo();
}
