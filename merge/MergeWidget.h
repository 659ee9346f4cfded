#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

// The merge page. It answers the main window's page calls; the list, the join
// and its progress cover come with the page's own work.
class MergeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MergeWidget(QWidget *parent = nullptr);

    bool isWorking() const;
    // Stops everything without asking; the window calls it only after the user
    // confirmed closing during a merge.
    void abortAll();
    // Stands in for the batch state until the page runs jobs.
    void setWorking(bool on) { working_ = on; }

public slots:
    void on_changeFolderButton_clicked();
    void on_openFolderButton_clicked();
    void addDrap(QList<QUrl> &urls);

signals:
    void merge_guide_show();
    void show_notexist(QString text);
    void show_shadow();
    void hide_shadow();

private:
    bool working_ = false;
};
