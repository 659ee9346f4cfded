#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

// The conversion page. It answers the main window's page calls; the list, the
// preview and the batch come with the page's own work.
class NewConvertWidget : public QWidget
{
    Q_OBJECT
public:
    explicit NewConvertWidget(QWidget *parent = nullptr);

    void setActive(bool on);
    bool isWorking() const;
    // Stands in for the batch state until the page runs jobs.
    void setWorking(bool on) { working_ = on; }

public slots:
    void addDrap(QList<QUrl> &urls);

signals:
    void show_shadow();
    void hide_shadow();
    void show_notexist(QString text);

private:
    bool active_ = false;
    bool working_ = false;
};
