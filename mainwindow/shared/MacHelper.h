#pragma once

#include "Reveal.h"

#include <QWidget>

// Window styling: the desktop's own look for the main window.
class MacHelper
{
public:
    MacHelper() = default;
    // A frameless top-level window; the main window draws its own header and
    // moves itself when that header is dragged.
    void setupNativeWindow(WId windowId);
};
