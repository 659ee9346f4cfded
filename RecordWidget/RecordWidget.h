#pragma once

#include <QWidget>

// The record page. It takes no files; the recorder and its controls come with
// the page's own work.
class RecordWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RecordWidget(QWidget *parent = nullptr);

public slots:
    void on_changeFolderButton_clicked();
    void on_openFolderButton_clicked();

signals:
    void show_notexist(QString text);
    void show_shadow();
    void hide_shadow();
};
