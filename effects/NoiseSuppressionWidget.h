/*
 * Declares the page that collects media files as rows of a list and runs them through a batch.
 * Adding by files, folders or dropped URLs is a one-line forward to `adder`, while the rows are
 * handled through listRows, rowAt and removeRow. MainWindow creates the page, connects its signals
 * and passes dropped files to it.
 */
#pragma once

#include "MediaProfile.h"
#include "PageAdder.h"
#include "PageDoor.h"

#include <QList>
#include <QUrl>
#include <QWidget>

class BatchQueue;
class NSItem;
class QListWidgetItem;

class RowFeed;

namespace Ui {
class NoiseSuppression;
}

// The noise-suppression page: the list of files, each cleaned at its own level,
// and the batch that runs them one after another.
class NoiseSuppression : public QWidget
{
    Q_OBJECT
    friend class PageAdder;
    // The template can reach private slots and members, so renaming one may break code outside the
    // class.
    friend struct PageDoor<NoiseSuppression>;

public:
    explicit NoiseSuppression(QWidget *parent = nullptr);
    ~NoiseSuppression() override;

public slots:
    // MainWindow's dropOn template calls this by name; the non-const reference means a caller must
    // pass a variable, not a temporary.
    void addDrap(QList<QUrl> &urls) { adder->drop(urls); }

signals:
    // MainWindow::wirePage connects this signal and the two shadow signals by these exact names.
    void show_notexist(QString text);
    void show_shadow();
    void hide_shadow();

    void asyn_add_start();
    void asyn_add_item(MediaProfile media);
    void asyn_add_finished(bool added);

private slots:
    void asyn_add_files(const QStringList &files) { adder->addFiles(files); }
    void asyn_add_folders(const QStringList &folders) { adder->addFolders(folders); }
    void asyn_add_drop(const QList<QUrl> &urls) { adder->addDrop(urls); }
    void asyn_add_start_impl() { adder->runLoadingDialog(); }
    void asyn_add_item_impl(MediaProfile media);
    void asyn_add_finished_impl(bool added);

    void on_addFileButton_clicked();
    void on_addFolderButton_clicked();
    void on_addButton_clicked() { on_addFileButton_clicked(); }
    void on_changeFolderButton_clicked() { adder->changeOutputFolder(); }
    void on_openFolderButton_clicked() { adder->openOutputFolder(); }
    void on_startStaticButton_clicked();
    void on_startGifButton_clicked();
    void on_clearButton_clicked();
    void on_atempoList_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);

    void item_succ();
    void item_fail();
    void item_remove();

private:
    void listRows(const QList<MediaProfile> &profiles);
    NSItem *rowAt(int index) const;
    void removeRow(NSItem *row);

    Ui::NoiseSuppression *ui;
    PageAdder *adder;
    RowFeed *feed;
    BatchQueue *batch;
};
