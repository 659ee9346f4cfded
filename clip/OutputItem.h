#pragma once

#include "MediaProfile.h"

#include <QWidget>

class JobRun;

namespace Ui {
class OutputItem;
}

// One fragment of the cut (mode 0) or extraction (mode 1) output list and its
// ffmpeg run: states 0 idle, 1 running, 2 done, 3 failed.
class OutputItem : public QWidget
{
    Q_OBJECT
public:
    explicit OutputItem(QWidget *parent = nullptr);
    ~OutputItem() override;

    void setMode(int m) { mode_ = m; }
    int mode() const { return mode_; }

    void setSegment(const MediaProfile &profile, const QString &outputName, int startMs, int endMs);
    void setState(int state);
    int state() const { return rowState; }

    bool isJobRunning() const { return rowState == 1; }
    bool isDone() const { return rowState == 2; }
    bool canStart() const { return rowState == 0; }
    bool isChecked() const;
    void setChecked(bool on);

    void startJob();
    // What ffmpeg writes while the row runs; empty otherwise.
    QString writingPath() const;
    // Segment, name, mode, tick and state (a running row's copy is idle); no job.
    void copyTo(OutputItem *other) const;

    const MediaProfile &mediaProfile() const { return profile; }
    QString outputName() const { return outputName_; }
    // The file the last successful run wrote; what the open button reveals.
    QString writtenPath() const { return writtenPath_; }
    int startMs() const { return startMs_; }
    int endMs() const { return endMs_; }
    bool startedByOwnButton() const { return ownButton; }

signals:
    void start_clicked();
    void succ(bool ok);
    void remove();
    void isRunning();

public slots:
    void on_actionButton_clicked();
    void on_deleteButton_clicked();

private:
    void endRun(bool ok);

    Ui::OutputItem *ui;
    MediaProfile profile;
    QString outputName_;
    int startMs_ = 0;
    int endMs_ = 0;
    int rowState = 0;
    JobRun *run;
    int mode_ = 0;
    bool ownButton = false;
    QString writtenPath_;
};
