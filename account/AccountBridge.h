#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// The application's side of the account service: the main window starts it,
// asks it for the sign-in dialog and the account panel, and follows its state.
// Until the account client is connected it reports a signed-out user.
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

signals:
    void updateUserInfo();
    void showShadow();
    void closeShadow();

private:
    AccountBridge() = default;

    bool started_ = false;
    QPointer<QWidget> mainWindow_;
};
