/*
 * Declares the page as a thin layer over four helpers: the adder takes in files, the feed turns
 * profiles into rows, the range follows the slider and the OutputSide keeps the results. Many
 * slots only forward to one of them, while those that touch the preview are written out in the
 * source file. Adding is split into signals and matching slots ending in _impl. The player comes
 * and goes with the selected song, whereas the helpers are built in the constructor and stay.
 */
#pragma once

#include "MediaProfile.h"
#include "PageAdder.h"
#include "PageDoor.h"
#include "RangeSelection.h"

#include <QList>
#include <QPixmap>
#include <QTime>
#include <QUrl>
#include <QWidget>

#include <memory>

class InputItem;
class OutputSide;
class QListWidgetItem;
class QMovie;
class RowFeed;
class VideoPlayer;
class VolumeFrame;

namespace Ui {
class ClippingWidget;
}

// The cut page: songs in an input list, the selected one previewed in a loop,
// and a range, a number of equal parts or a piece length chosen on the slider.
class ClippingWidget : public QWidget
{
    Q_OBJECT
    friend class PageAdder;
    // Lets it reach the private slots, among them the _impl ones.
    friend struct PageDoor<ClippingWidget>;

public:
    explicit ClippingWidget(QWidget *parent = nullptr);
    ~ClippingWidget() override;

    void setPageMode(int mode);
    void setActive(bool active);
    bool hasPendingUndo() const;
    void setGuideHighlight(bool on);
    bool isWorking() const;
    // Only for the main window's tests: shows or hides the busy footer.
    void setWorking(bool on);
    // The page keeps the object; callers only borrow the pointer.
    OutputSide *outputSide() const { return outputs; }

public slots:
    void addDrap(QList<QUrl> &urls) { adder->drop(urls); }
    void undo_impl();
    void undo_cancel_impl();

signals:
    // Relayed from the OutputSide; the page itself does not emit it.
    void show_undo(int count);
    void hide_undo();
    void show_notexist(QString text);
    void show_shadow();
    void hide_shadow();

    void asyn_add_start();
    void asyn_add_item(MediaProfile profile);
    // Carries only the first of the adder's two flags; the constructor's lambda drops the second.
    void asyn_add_finished(bool added);

private slots:
    void asyn_add_files(const QStringList &files) { adder->addFiles(files); }
    void asyn_add_folders(const QStringList &folders) { adder->addFolders(folders); }
    void asyn_add_drop(const QList<QUrl> &urls) { adder->addDrop(urls); }
    void asyn_add_start_impl();
    void asyn_add_item_impl(MediaProfile profile);
    void asyn_add_finished_impl(bool added);

    void on_addFileButton_clicked() { adder->chooseFiles(); }
    void on_addFolderButton_clicked();
    void on_addButton_clicked() { on_addFileButton_clicked(); }
    void on_clearinButton_clicked();
    void input_item_remove();
    void on_changeFolderButton_clicked() { adder->changeOutputFolder(); }
    void on_openFolderButton_clicked() { adder->openOutputFolder(); }

    void on_inputList_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);
    void startPlay(const QString &path);
    void on_playCheck_clicked(bool checked);
    void on_stopButton_clicked();
    void on_volumeButton_clicked();
    void update_volume(int value);
    void IconChged(int frame);
    void IconFinish();
    void buttonPlay_clicked(bool checked);

    void on_handStartTime_2_timeChanged(const QTime &time);
    void on_handEndTime_2_timeChanged(const QTime &time);
    void on_rbtnStart_clicked() { range->startAtMarker(); }
    void on_rbtnend_clicked() { range->endAtMarker(); }
    void on_btnAudition_clicked();
    void on_lineEdit_2_returnPressed();
    void on_tabWidget_currentChanged(int index);
    void on_countSelect_currentIndexChanged(int index);
    void on_timeEdit_timeChanged(const QTime &time);

    void on_outputButton_clicked();
    void on_startStaticButton_clicked();
    void on_clearoutButton_clicked();
    void on_checkBox_clicked(bool checked);

protected:
    void showEvent(QShowEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void listRows(const QList<MediaProfile> &profiles);
    // The slider's handlers, connected by the constructor: their names match no
    // object of the form.
    void on_progessRangeSlider_sliderPressed() { range->pressed(sender()); }
    // range is told which object sent the signal, so these handlers are meant to be run by a
    // connection; a direct call would hand it a null sender.
    void on_progessRangeSlider_sliderReleased() { range->released(sender()); }
    void on_progessRangeSlider_valueChange(int) {}
    void on_lowerValueChanged(int value) { range->lowerMoved(sender(), value); }
    void on_upperValueChanged(int value) { range->upperMoved(sender(), value); }
    void on_dragValueChange() { range->dragged(sender()); }

    InputItem *currentInput() const;
    void restartTimer(int &id, int ms);
    void stopTimer(int &id);
    void resumeTicks();

    Ui::ClippingWidget *ui;
    // Like the feed, the outputs and the range, it is constructed with the page as its last
    // argument, and the destructor does not delete it.
    PageAdder *adder;
    RowFeed *feed;
    OutputSide *outputs;
    int pageMode = 0;
    bool active = false;
    QPixmap idlePicture;
    QMovie *playMovie = nullptr;
    // True after setActive(false) has paused a playing preview, until setActive(true) resumes it.
    bool pausedOnLeave = false;
    // Null while no song is previewed, so handlers test it before use.
    std::shared_ptr<VideoPlayer> player;
    VolumeFrame *volumeFrame = nullptr;
    // -1 means the ticks are stopped; resumeTicks relies on this to tell whether to start them.
    int positionTimerId = -1;
    // Outlives the player, so the next song starts at the volume last chosen.
    int volume = 50;
    RangeSelection *range;
};
