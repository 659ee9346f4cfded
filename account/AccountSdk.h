#pragma once

#include "UserManager.h"

// The account side's entry points; main thread only.
// Starts the account side once. False when a callback is missing (nothing is
// stored then) or the resource package cannot be registered.
bool qskInit(bool testMode, const char *rccPath, int productKind, void *mainWindow,
             SdkCallbacks callbacks);
// Runs the sign-in dialog; does nothing while a user is signed in.
void qskShowLogin();
// Shows the account panel with its top-left corner at the global (x, y).
void qskShowUserInfo(int x, int y);
// Hides the account panel once the pointer has left it.
void qskCloseUserInfo();
