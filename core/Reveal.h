#pragma once

#include <QString>

#include <functional>

// Shows the file selected in the desktop's file manager, or opens its folder
// when no file manager answers.
void revealInFinder(const QString &path);

// Tests replace the reveal with their own handler; an empty one restores it.
using RevealHandler = std::function<void(const QString &)>;
void setRevealHandler(RevealHandler handler);
