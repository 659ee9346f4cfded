#pragma once

#include "Adding.h"

class QWidget;

namespace adding {

// The add-file dialog of a page, run modally: the chosen files, empty when cancelled
// or when the page went while it was open. `single` lets the user choose one file.
QStringList chooseFiles(QWidget *page, AddRules rules, bool single = false);
// The folder dialog ("浏览文件夹") opening at `start`: the chosen folders, empty when
// cancelled or when the page went while it was open.
QStringList chooseFolders(QWidget *page, const QString &start = QStringLiteral("."));

} // namespace adding
