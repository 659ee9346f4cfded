#pragma once

#include "MediaProfile.h"
#include "PageAdder.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QTime>
#include <QUrl>

#include <memory>

class JobRun;
class QMovie;
class ShadowFrame;
class VideoPlayer;
class VolumeFrame;

namespace Ui {
class RingDialog;
}

// The ringtone maker, opened modally from the switch bar: one song, a range of
// it heard looping, saved as an MP3 in the output folder and then revealed.
class RingDialog : public QDialog
{
    Q_OBJECT
    friend class PageAdder;

public:
    explicit RingDialog(QWidget *parent = nullptr);
    ~RingDialog() override;

    // Where the last successful save wrote; what "打开" reveals.
    QString targetPath() const { return targetPath_; }
    bool isSaving() const;
    const MediaProfile &song() const { return profile; }

signals:
    void show_notexist(QString text);
    void show_shadow();
    void hide_shadow();
    void start_ring();
    void succ(bool ok);
    void asyn_add_start();
    void asyn_add_item(MediaProfile profile);
    void asyn_add_finished(bool added);

public slots:
    void asyn_add_files(const QStringList &files);
    void asyn_add_drop(const QList<QUrl> &urls);
    void update_volume(int value);

private slots:
    void on_addButton_clicked();
    void on_reAddButton_clicked();
    void on_playCheck_clicked();
    void on_stopButton_clicked();
    void on_volumeButton_clicked();
    void on_acceptButton_clicked();
    void on_handStartTime_timeChanged(const QTime &time);
    void on_handEndTime_timeChanged(const QTime &time);
    void IconChged(int frame);
    void IconFinish();
    void asyn_add_start_impl() { adder->runLoadingDialog(); }
    void asyn_add_item_impl(MediaProfile profile);
    void asyn_add_finished_impl(bool added);
    void show_shadow_impl();
    void hide_shadow_impl();
    void start_ring_impl();
    void succ_impl(bool ok);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The slider's handlers, connected by hand (their names follow no object).
    void on_progessRangeSlider_sliderPressed();
    void on_progessRangeSlider_sliderReleased();
    void on_lowerValueChanged(int value);
    void on_upperValueChanged(int value);

    void chooseSong();
    void startPositionTimer();
    void stopPositionTimer();
    void endSave(bool ok);

    Ui::RingDialog *ui;
    PageAdder *adder;
    bool addByDrop = false; // what the running add came from
    bool sliderPressed = false;
    int startMs = 0;
    int endMs = 0;
    VolumeFrame *volumeFrame = nullptr;
    std::shared_ptr<VideoPlayer> player;
    int positionTimerId = -1;
    MediaProfile profile;
    JobRun *save;
    QString targetPath_;
    ShadowFrame *shadow = nullptr;
    QPixmap idlePixmap;
    QMovie *movie;
};
