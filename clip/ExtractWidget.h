#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

// The extraction page. It answers the main window's page calls; inputs, preview,
// outputs and their batch come with the page's own work.
class ExtractWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ExtractWidget(QWidget *parent = nullptr);

    void setPageMode(int mode);
    void setActive(bool on);
    bool hasPendingUndo() const;
    void setGuideHighlight(bool on);
    bool isWorking() const;
    // Stands in for the batch state until the page runs jobs.
    void setWorking(bool on) { working_ = on; }

public slots:
    void on_changeFolderButton_clicked();
    void on_openFolderButton_clicked();
    void addDrap(QList<QUrl> &urls);
    void undo_impl();
    void undo_cancel_impl();

signals:
    void show_undo(int count);
    void hide_undo();
    void show_notexist(QString text);
    void show_shadow();
    void hide_shadow();

private:
    int pageMode_ = 0;
    bool active_ = false;
    bool working_ = false;
    // Removed rows still offered for undo; follows the page's own undo signals.
    bool pendingUndo_ = false;
};
