#pragma once

#include <QWidget>

// The record page. It takes no files; the recorder and its controls come with
// the page's own work.
class RecordWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RecordWidget(QWidget *parent = nullptr);

signals:
    void show_notexist(QString text);
    void show_shadow();
    void hide_shadow();
};
