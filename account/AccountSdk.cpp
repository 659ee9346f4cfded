/*
 * Checks and stores the start-up data in the shared UserManager, then leaves the work to
 * ManagerPrivate, to which the other entry points forward directly.
 */
#include "AccountSdk.h"

#include "managerprivate.h"

#include <QApplication>

bool qskInit(bool testMode, const char *rccPath, int productKind, void *mainWindow,
             SdkCallbacks callbacks)
{
    if (!QCoreApplication::instance()) {
        // QApplication keeps a reference to argc, so it must outlive this call.
        static int argc = 0;
        new QApplication(argc, nullptr);
    }
    if (!callbacks.userStatus || !callbacks.beforeModal || !callbacks.afterModal ||
        !callbacks.reservedCallback)
        return false;

    const auto user = UserManager::Instance();
    user->callbacks = callbacks;
    user->productKind = productKind;
    // Other kinds leave the product fields and the parent window as they were.
    if (productKind == 0) {
        user->productName = QByteArray(u8"朔铃音频转换器");
        user->productVersion = "2.6.0.0";
        user->language = "zh-cn";
        user->accountType = 0;
        user->productId = "318";
        // Must have been a QWidget pointer when it became void*, or this cast is invalid.
        if (mainWindow)
            user->parentWindow = static_cast<QWidget *>(mainWindow);
    }
    return ManagerPrivate::instance()->init(testMode, rccPath);
}

void qskShowLogin()
{
    ManagerPrivate::instance()->showLogin();
}

void qskShowUserInfo(int x, int y)
{
    ManagerPrivate::instance()->showUserInfo(x, y);
}

void qskCloseUserInfo()
{
    ManagerPrivate::instance()->closeUserInfo();
}
