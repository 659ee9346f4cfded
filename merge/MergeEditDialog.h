/*
 * Declares a dialog that previews one file and divides it. A caller connects add_item, calls
 * setMedia and then runs the dialog; the pieces arrive through the signal, before the dialog is
 * accepted. Closing or cancelling it emits none.
 */
#pragma once

#include "HeaderDrag.h"
#include "MediaProfile.h"

#include <QDialog>
#include <QPixmap>
#include <QTime>
#include <memory>

class QMovie;
class VideoPlayer;
class VolumeFrame;

namespace Ui {
class MergeEditDialog;
}

// Previews one merge row's file and turns it into one range, equal parts or
// pieces of a fixed length; each piece is handed out by add_item.
class MergeEditDialog : public QDialog
{
    Q_OBJECT
public:
    explicit MergeEditDialog(QWidget *parent = nullptr);
    ~MergeEditDialog() override;

    void setMedia(const MediaProfile &profile, int start, int end);

    // The dialog keeps ownership of the player.
    VideoPlayer *player() const { return player_.get(); }
    bool positionTimerRunning() const { return positionTimer != -1; }

signals:
    // Emitted once per piece; start and end are milliseconds within the file.
    void add_item(MediaProfile profile, int start, int end, int index);

public slots:
    void on_stopButton_clicked();
    void on_volumeButton_clicked();
    void update_volume(int value);
    void on_playCheck_clicked();
    void on_countSelect_currentIndexChanged(int index);
    void on_timeEdit_timeChanged(const QTime &time);
    void on_tabWidget_currentChanged(int index);
    void on_progessRangeSlider_valueChange(int value);
    void on_progessRangeSlider_sliderPressed();
    void on_progessRangeSlider_sliderReleased();
    void on_lowerValueChanged(int value);
    void on_upperValueChanged(int value);
    void on_acceptButton_clicked();
    void IconChged(int frame);
    void IconFinish();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void showName();
    void startPositionTimer();
    void stopPositionTimer();
    void setSliderMode(int mode);

    Ui::MergeEditDialog *ui;
    HeaderDrag drag;
    // Set between the slider's press and release; ticks do nothing meanwhile.
    bool sliderHeld = false;
    MediaProfile profile;
    // The chosen range in milliseconds, updated by the slider's handles and used on the first tab
    // only.
    int start = 0;
    int end = 0;
    VolumeFrame *volumeFrame = nullptr;
    std::shared_ptr<VideoPlayer> player_;
    // The running timer's id, or -1 when none runs.
    int positionTimer = -1;
    QPixmap defaultPicture;
    QMovie *movie = nullptr;
};
