#pragma once

#include <QString>
#include <QWidget>

#include <functional>

// Window styling and file reveal: the desktop's own look for the main window.
class MacHelper
{
public:
    MacHelper() = default;
    // A frameless top-level window; the main window draws its own header and
    // moves itself when that header is dragged.
    void setupNativeWindow(WId windowId);
};

// Shows the file selected in the desktop's file manager, or opens its folder
// when no file manager answers.
void revealInFinder(const QString &path);

// Tests replace the reveal with their own handler; an empty one restores it.
using RevealHandler = std::function<void(const QString &)>;
void setRevealHandler(RevealHandler handler);
