#pragma once

#include "MediaProfile.h"
#include "PageAdder.h"
#include "PageDoor.h"

#include <QList>
#include <QUrl>
#include <QWidget>

class BGMItem;
class BatchQueue;
class QListWidgetItem;

class RowFeed;

namespace Ui {
class AddBGMWidget;
}

// The background-music page: the list of files, each with the music picked for it,
// and the batch that mixes the rows that have music one after another.
class AddBGMWidget : public QWidget
{
    Q_OBJECT
    friend class PageAdder;
    friend struct PageDoor<AddBGMWidget>;

public:
    explicit AddBGMWidget(QWidget *parent = nullptr);
    ~AddBGMWidget() override;

public slots:
    void addDrap(QList<QUrl> &urls) { adder->drop(urls); }

signals:
    void show_notexist(QString text);
    void show_shadow();
    void hide_shadow();

    void asyn_add_start();
    void asyn_add_item(MediaProfile media);
    void asyn_add_finished(bool added);
    // A picked music file for the row with that id.
    void asyn_add_bgm(MediaProfile music, quint64 rowId);

private slots:
    void asyn_add_files(const QStringList &files) { adder->addFiles(files); }
    void asyn_add_folders(const QStringList &folders) { adder->addFolders(folders); }
    void asyn_add_drop(const QList<QUrl> &urls) { adder->addDrop(urls); }
    void asyn_add_bgm_file(const QString &path, quint64 rowId);
    void asyn_add_start_impl() { adder->runLoadingDialog(); }
    void asyn_add_item_impl(MediaProfile media);
    void asyn_add_finished_impl(bool added);
    void asyn_add_bgm_impl(MediaProfile music, quint64 rowId);
    void select_bgm_impl();

    void on_addFileButton_clicked();
    void on_addFolderButton_clicked();
    void on_addButton_clicked() { on_addFileButton_clicked(); }
    void on_changeFolderButton_clicked() { adder->changeOutputFolder(); }
    void on_openFolderButton_clicked() { adder->openOutputFolder(); }
    void on_loopCheckBox_clicked(bool checked);
    void on_startStaticButton_clicked();
    void on_startGifButton_clicked();
    void on_clearButton_clicked();
    void on_atempoList_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);

    void item_succ();
    void item_fail();
    void item_remove();

private:
    void listRows(const QList<MediaProfile> &profiles);
    BGMItem *rowAt(int index) const;
    void removeRow(BGMItem *row);

    Ui::AddBGMWidget *ui;
    PageAdder *adder;
    RowFeed *feed;
    // The row that asked for the music being probed; 0 while files are added.
    quint64 pickRow = 0;
    BatchQueue *batch;
};
