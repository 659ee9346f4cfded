#pragma once

#include <QPixmap>
#include <QString>

class QWidget;

// What the rows of a list share. A style sheet set on a widget is parsed for that
// widget alone and re-polishes its whole subtree each time it is set, so a row
// kind's sheet is set once, where all its rows reach it, and its looks are
// selected by a property rather than by new sheets.
namespace rowstyle {

// Lets `sheet` (the rules of the row kind `kind`, each under the kind's class
// name) reach `row`: nothing when an ancestor already carries it; else it joins
// the sheet of the row's parent, the list's viewport, which every later row
// made there shares; a row without a parent carries it itself. The row starts in
// the look "normal". Called before the row's children are made.
void share(QWidget *row, const char *kind, const QString &sheet);

// Sets the "look" property of a row (or of one of its parts), which the shared
// sheet selects on (`Kind[look="hover"] #child`, `Kind #child[look="open"]`), and
// polishes it and its children again so that the matching rules take effect.
// Nothing when the look is already set.
void setLook(QWidget *row, const char *look);

// One decoded copy of the picture at `path` for the whole program.
QPixmap picture(const QString &path);

} // namespace rowstyle
