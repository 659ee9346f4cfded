/*
 * Declares a page that joins three helpers: the adder finds files, the feed groups them for
 * listRows, and the batch runs the resulting rows. Most button slots simply forward to the adder,
 * while the list and batch slots work on the shared tick count. Set the mode before adding files,
 * because rows take it over when they are made.
 */
#pragma once

#include "MediaProfile.h"
#include "PageAdder.h"
#include "PageDoor.h"

#include <QList>
#include <QMap>
#include <QUrl>
#include <QWidget>

class AtempoItem;
class BatchQueue;
class QListWidgetItem;
class RowFeed;

namespace Ui {
class AtempoWidget;
}

// The speed page and the volume page: one class, set up by setMode. Ticked rows
// run one after another; each end looks at the list afresh for the next one.
class AtempoWidget : public QWidget
{
    Q_OBJECT
    friend class PageAdder;
    friend struct PageDoor<AtempoWidget>;

public:
    explicit AtempoWidget(QWidget *parent = nullptr);
    ~AtempoWidget() override;

    // 0: speed change, 1: volume change.
    void setMode(int mode);

public slots:
    void addDrap(QList<QUrl> &urls) { adder->drop(urls); }
    void addCBoxItem(QMap<QString, float> items);

signals:
    void show_addfile(QString text);
    void show_notexist(QString text);
    void show_shadow();
    void hide_shadow();

    void asyn_add_start();
    void asyn_add_item(MediaProfile profile);
    void asyn_add_finished(bool any);

private slots:
    void asyn_add_files(const QStringList &files) { adder->addFiles(files); }
    void asyn_add_folders(const QStringList &folders) { adder->addFolders(folders); }
    void asyn_add_drop(const QList<QUrl> &urls) { adder->addDrop(urls); }
    void asyn_add_start_impl() { adder->runLoadingDialog(); }
    void asyn_add_item_impl(MediaProfile media);
    void asyn_add_finished_impl(bool any);

    // The on_ slots are connected by name in setupUi, so renaming a slot or its widget breaks the
    // link without a compile error.
    void on_addFileButton_clicked() { adder->chooseFiles(); }
    void on_addButton_clicked() { on_addFileButton_clicked(); }
    void on_addFolderButton_clicked() { adder->chooseFolders(); }
    void on_changeFolderButton_clicked() { adder->changeOutputFolder(); }
    void on_openFolderButton_clicked() { adder->openOutputFolder(); }
    void on_startStaticButton_clicked();
    void on_checkBox_clicked();
    void on_cboxBulkDeal_activated(int index);
    void on_clearButton_clicked();
    void on_atempoList_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);

    void item_succ();
    void item_fail();
    void item_remove();
    void itemStateChange_impl(bool ticked);

private:
    void listRows(const QList<MediaProfile> &profiles);
    AtempoItem *rowAt(int index) const;
    AtempoItem *rowOf(QListWidgetItem *item) const;
    void rowEnded(bool ok);

    // 0 for speed, 1 for volume; setMode normalises other non-zero modes to 1.
    int volumeMode = 0;
    // Kept by hand alongside the rows' boxes: adding, ticking, removing and clearing each adjust
    // it.
    int tickedCount = 0;
    // The last bulk entry applied to rows, restored when a choice is refused. It starts at 2, the
    // "1.00倍" entry that setMode selects.
    int lastBulkIndex = 2;
    Ui::AtempoWidget *ui;
    PageAdder *adder;
    RowFeed *feed;
    BatchQueue *batch;
};
