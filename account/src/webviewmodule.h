#pragma once

#include <QStringList>

class QUrl;
class QWidget;

// The web sign-in view lives in a module of its own, loaded when a sign-in
// page first opens, so the program starts without the web engine.
namespace webviewmodule {

using NavigationRule = bool (*)(const QUrl &url);
using Factory = QWidget *(*)(QWidget *parent, NavigationRule allow);

// Where the module is looked for, in order: beside the executable, then in
// the build folder.
QStringList modulePaths();

// The factory of the first of `paths` that loads; null, with a warning, when
// none does. Before the first load it gives the application the shared
// OpenGL context the web engine needs, unless one exists or Qt Quick draws
// in software (as the program has it).
Factory load(const QStringList &paths);

// load(modulePaths()), once.
Factory factory();

} // namespace webviewmodule
