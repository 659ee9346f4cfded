#pragma once

#include <QObject>

class QWidget;

// The application's side of the account service: the main window starts it
// through here, asks for the sign-in dialog and the account panel, and
// follows the account state through the signals.
class AccountBridge : public QObject
{
    Q_OBJECT
public:
    static AccountBridge *instance();

    // Starts the account side once; `mainWindow` parents its dialogs.
    void init(QWidget *mainWindow);
    void showLogin();
    void showUserInfo(int x, int y);
    void closeUserInfo();

    enum UserState
    {
        SignedOut = 0,
        SignedIn = 10
    };
    // The user-status callback: writes the account display data into the
    // settings object, then announces it with updateUserInfo().
    static void onUserStatusChanged(int state, const char *userId, const char *nickName,
                                    const char *nickName2, const char *reserved,
                                    const char *avatarPath);
    static void onShowShadow();
    static void onCloseShadow();
    static void onReservedCallback();

signals:
    void updateUserInfo();
    void showShadow();
    void closeShadow();

private:
    explicit AccountBridge(QObject *parent = nullptr);
};
