#pragma once

#include <QString>

#include <functional>

class QLabel;
class QWidget;

// The output-folder controls that every producing page carries.
namespace outputfolder {

// Keeps `label` showing the shared output folder.
void bindLabel(QLabel *label);

// The folder dialog of a page: dims around it through `dim`/`undim` and sets the
// chosen folder for every page. The convert page turns "\" into "/". When the page
// goes while the dialog is open, nothing more is done (no undim).
void change(QWidget *page, bool slashesOnly, const std::function<void()> &dim,
            const std::function<void()> &undim);

// Opens the output folder in the file manager.
void open(bool slashesOnly);

// The folder row ("文件保存目录：", outputPathLabel, changeFolderButton,
// openFolderButton) for a page whose own form does not carry it yet; the label is
// bound, the buttons reach the page's on_..._clicked() slots by name.
QWidget *buildRow(QWidget *page);

} // namespace outputfolder
