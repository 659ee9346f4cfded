#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

// The speed page and the volume page: one class, set up by setMode. It answers
// the main window's page calls; the list and its batch come with the page's work.
class AtempoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AtempoWidget(QWidget *parent = nullptr);

    // 0: speed change, 1: volume change.
    void setMode(int mode);

public slots:
    void on_changeFolderButton_clicked();
    void on_openFolderButton_clicked();
    void addDrap(QList<QUrl> &urls);

signals:
    void show_addfile(QString text);
    void merge_guide_show();
    void show_notexist(QString text);
    void show_shadow();
    void hide_shadow();

private:
    int mode_ = 0;
};
