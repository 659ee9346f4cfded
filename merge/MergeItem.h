#pragma once

#include "BatchQueue.h"
#include "MediaProfile.h"

#include <QString>
#include <QWidget>

class JobRun;

namespace Ui {
class MergeItem;
}

// One row of the merge list: a source file, the range of it that joins the
// merge, and the transcode of that range into an intermediate WAV.
class MergeItem : public QWidget, public BatchRow
{
    Q_OBJECT
public:
    enum State
    {
        New = 0,
        Running = 1,
        Done = 2,
    };

    explicit MergeItem(QWidget *parent = nullptr);
    // A running transcode is stopped and its unfinished intermediate removed.
    ~MergeItem() override;

    void setProfile(const MediaProfile &profile);
    void setRange(int startMs, int endMs);
    void setIndexLabel(int n);
    MediaProfile &profile() { return profile_; }
    int rangeStart() const { return start_; }
    int rangeEnd() const { return end_; }

    void setSelected(bool on);
    bool isSelected() const { return selected_; }
    void showLinks();
    void hideTopLinks();
    void hideBottomLinks();

    int state() const { return state_; }
    bool canStart() const override { return state_ == New; }
    bool isRunning() const override { return state_ == Running; }
    bool isDone() const { return state_ == Done; }
    void startTranscode();
    void startJob() override { startTranscode(); }
    void stopTranscode();
    // What ffmpeg writes while the row transcodes; empty otherwise.
    QString writingPath() const;
    // The intermediate of a done row, else empty.
    QString intermediatePath() const;
    void removeIntermediate();

signals:
    void progress(int percent);
    void succ();
    // The transcode failed (or no intermediate name was free); the row is new again.
    void fail();
    void remove();
    void edit();
    void up();
    void down();

private slots:
    void on_deleteButton_clicked();
    void on_editButton_clicked();
    void on_upButton_clicked();
    void on_downButton_clicked();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void showProgress(float p);
    void endJob(bool ok);
    void setHighlighted(bool on);
    void showName();

    Ui::MergeItem *ui;
    bool selected_ = false;
    MediaProfile profile_;
    int state_ = New;
    JobRun *run;
    int start_ = 0;
    int end_ = 0;
    int lastPercent = -1;
    QString intermediate;
};
