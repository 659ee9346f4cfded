/*
 * Passes sign-in requests from the window to the account entry points and turns their callbacks
 * into Qt signals. The callbacks are static and have no object, so they emit through the one
 * instance(); init() hands them over.
 */
#include "AccountBridge.h"

#include "AccountSdk.h"
#include "UserInfoManager.h"

#include <QDebug>

AccountBridge::AccountBridge(QObject *parent) : QObject(parent) {}

AccountBridge *AccountBridge::instance()
{
    static AccountBridge *bridge = new AccountBridge;
    return bridge;
}

void AccountBridge::init(QWidget *mainWindow)
{
    // Product kind 0 is the one for which qskInit() takes the window as parent.
    qskInit(false, ":/qsk/rec.rcc", 0, mainWindow,
            {&AccountBridge::onUserStatusChanged, &AccountBridge::onShowShadow,
             &AccountBridge::onCloseShadow, &AccountBridge::onReservedCallback});
}

void AccountBridge::showLogin()
{
    qskShowLogin();
}

void AccountBridge::showUserInfo(int x, int y)
{
    qskShowUserInfo(x, y);
}

void AccountBridge::closeUserInfo()
{
    qskCloseUserInfo();
}

void AccountBridge::onUserStatusChanged(int state, const char *userId, const char *nickName,
                                        const char *nickName2, const char *reserved,
                                        const char *avatarPath)
{
    Q_UNUSED(userId);
    Q_UNUSED(nickName);
    Q_UNUSED(reserved);
    // The settings object is filled before the signal, so slots read the new values. Only state 10
    // counts as signed in; null strings become empty.
    gUserInfo->signedIn = state == SignedIn;
    gUserInfo->nickName = QString::fromUtf8(nickName2 ? nickName2 : "");
    gUserInfo->headImagePath = QString::fromUtf8(avatarPath ? avatarPath : "");
    qDebug() << "logined" << (gUserInfo->signedIn ? "true" : "false")
             << "headimage:" << gUserInfo->headImagePath;
    emit instance()->updateUserInfo();
}

void AccountBridge::onShowShadow()
{
    emit instance()->showShadow();
}

void AccountBridge::onCloseShadow()
{
    emit instance()->closeShadow();
}

void AccountBridge::onReservedCallback() {}
