#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

// The noise-suppression page. It answers the main window's page calls; the list and
// its batch come with the page's own work.
class NoiseSuppression : public QWidget
{
    Q_OBJECT
public:
    explicit NoiseSuppression(QWidget *parent = nullptr);

public slots:
    void on_changeFolderButton_clicked();
    void on_openFolderButton_clicked();
    void addDrap(QList<QUrl> &urls);

signals:
    void show_notexist(QString text);
    void show_shadow();
    void hide_shadow();
};
