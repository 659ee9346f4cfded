#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class RecordItem;
}

// One recording in the record page's list: its name, its length, reveal and
// remove. 0 ready, 1 recording, 2 paused, 3 finished.
class RecordItem : public QWidget
{
    Q_OBJECT
public:
    explicit RecordItem(QWidget *parent = nullptr);
    ~RecordItem() override;

    void setInfo(const QString &name, const QString &path);
    void setState(int state);
    int state() const { return m_state; }
    QString fileName() const { return m_name; }
    QString filePath() const { return m_path; }

public slots:
    void slotUpdateTime(int seconds);

private slots:
    void on_actionButton_clicked();
    void on_deleteButton_clicked();

signals:
    void remove();

private:
    Ui::RecordItem *ui;
    QString m_name;
    QString m_path;
    int m_state = 0;
};

// 00:00:00 plus `seconds`, wrapping at a day, as the time edits show it.
QTime recordingTime(int seconds);
