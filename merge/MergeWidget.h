#pragma once

#include "JobRun.h"
#include "MediaProfile.h"
#include "PageAdder.h"
#include "PageDoor.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class BatchQueue;
class CoverFrame;
class MergeItem;
class QListWidgetItem;
class RowFeed;

namespace Ui {
class MergeWidget;
}

// The merge page: an ordered list of ranges of files, transcoded one by one
// into intermediates and then joined into one MP3 in the output folder.
class MergeWidget : public QWidget
{
    Q_OBJECT
    friend class PageAdder;
    friend struct PageDoor<MergeWidget>;

public:
    explicit MergeWidget(QWidget *parent = nullptr);
    ~MergeWidget() override;

    bool isWorking() const;
    // Stops everything without asking; the window calls it only after the user
    // confirmed closing during a merge.
    void abortAll();
    // Test switch of the footer's running page.
    void setWorking(bool on);
    // Tests: where the join's list file is written (the data folder otherwise).
    void setListFolder(const QString &folder) { listFolder = folder; }
    // The list file and result of the last join.
    QString joinListPath() const { return listPath; }
    QString joinResultPath() const { return resultPath; }

public slots:
    void addDrap(QList<QUrl> &urls) { adder->drop(urls); }
    void on_addFileButton_clicked() { adder->chooseFiles(); }
    void on_addButton_clicked() { on_addFileButton_clicked(); }
    void on_addFolderButton_clicked() { adder->chooseFolders(); }
    void asyn_add_files(const QStringList &files) { adder->addFiles(files); }
    void asyn_add_folders(const QStringList &folders) { adder->addFolders(folders); }
    void asyn_add_drop(const QList<QUrl> &urls) { adder->addDrop(urls); }
    void asyn_add_start_impl() { adder->runLoadingDialog(); }
    void asyn_add_item_impl(MediaProfile profile);
    void asyn_add_finished_impl(bool ok);
    void on_changeFolderButton_clicked() { adder->changeOutputFolder(); }
    void on_openFolderButton_clicked() { adder->openOutputFolder(); }
    void on_startStaticButton_clicked();
    void on_startGifButton_clicked();
    void on_mergeList_currentRowChanged(int row);
    void on_mergeList_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);
    void on_clearButton_clicked();
    void item_progress(int value);
    void item_succ();
    void item_fail();
    void item_remove();
    void item_edit();
    void item_up();
    void item_down();
    void item_add(MediaProfile profile, int start, int end, int index);
    void cover_cancel();
    void cover_ok();
    void cover_open();

signals:
    void merge_guide_show();
    void show_shadow();
    void hide_shadow();
    void show_notexist(QString text);
    void asyn_add_start();
    void asyn_add_item(MediaProfile profile);
    void asyn_add_finished(bool ok);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    int rowCount() const;
    MergeItem *rowAt(int i) const;
    int indexOf(const QObject *row) const;
    // The list page, laid out, in place of the empty page.
    void showList();
    MergeItem *makeRow(const MediaProfile &profile, int start, int end);
    MergeItem *appendRow(const MediaProfile &profile, int start, int end);
    // The rows of a chunk of an add request, listed at once.
    void listRows(const QList<MediaProfile> &profiles);
    void refreshLinks();
    void swapRows(int a, int b);
    void startJoin();
    void endJoin(bool ok);
    // Stops the join and every row and removes the work files (the list and the
    // partial result only when a join was running).
    void stopEverything();
    void failMerge(const QString &text);
    void closeCover();
    void resetRows();

    Ui::MergeWidget *ui;
    PageAdder *adder;
    RowFeed *feed;
    CoverFrame *cover = nullptr;
    BatchQueue *batch;
    JobRun *join;
    // The concat list of the running join.
    jobrun::WorkFiles joinFiles;
    int refreshTimer = 0;
    QString resultPath;
    QString listPath;
    QString listFolder;
};
