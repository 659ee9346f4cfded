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

// The adding front that every page taking files owns (the ringtone dialog too): its
// add-file and add-folder dialogs, drops, the loading dialog, the output-folder
// buttons and the question before clearing. The page keeps its rows and its notices.
//
// Calls that run a dialog return false when the page was destroyed meanwhile (this
// object with it): the caller then returns at once, touching nothing of itself.
class PageAdder : public FileAdder
{
    Q_OBJECT
public:
    PageAdder(AddRules rules, QWidget *page);

    // Wires a page as every adding page is wired: the dimming and the worker's start
    // reach the page's signals of those names, and the page's asyn_add_start,
    // asyn_add_item and asyn_add_finished its *_impl handlers (the page names this
    // class its friend). The page passes the worker's items and end on itself: what
    // an end means is its own rule.
    template <class Page> void attach(Page *page)
    {
        connect(this, &PageAdder::show_shadow, page, &Page::show_shadow);
        connect(this, &PageAdder::hide_shadow, page, &Page::hide_shadow);
        connect(this, &FileAdder::asyn_add_start, page, &Page::asyn_add_start);
        connect(page, &Page::asyn_add_start, page, &Page::asyn_add_start_impl);
        connect(page, &Page::asyn_add_item, page, &Page::asyn_add_item_impl);
        connect(page, &Page::asyn_add_finished, page, &Page::asyn_add_finished_impl);
    }

    // A drop on the page: refused while a request runs and when nothing was dropped.
    void drop(const QList<QUrl> &urls);

    // The add-file and add-folder buttons: the dialog between show_shadow() and
    // hide_shadow(), then a worker on what was chosen.
    bool chooseFiles();
    bool chooseFolders();
    // The add-file dialog in its one-file mode, between show_shadow() and
    // hide_shadow(); empty when cancelled or when the page went.
    QString chooseOneFile();

    // The loading dialog over the page, between show_shadow() and hide_shadow(),
    // until the request's asyn_add_finished (which closes it before the page hears
    // of it).
    bool runLoadingDialog();

    // The output folder's buttons; the convert page writes "/" only.
    void setSlashesOnly(bool on) { slashesOnly = on; }
    void changeOutputFolder();
    void openOutputFolder();

    // "确定要清空所有文件？" between show_shadow() and hide_shadow(): true only when
    // confirmed (and the page is still there).
    bool confirmClear();

signals:
    void show_shadow();
    void hide_shadow();

private:
    void closeLoadingDialogs();

    QWidget *page;
    bool slashesOnly = false;
};
