/*
 * Declares the page as a thin layer over four helpers: adder for incoming files, feed for listing
 * them, range for the slider and time fields, and outputs for the fragments. Many slots only pass
 * a call on to one of them, while the preview player and its timer are handled by the page itself.
 * Adding is split in two: signals named asyn_add_... announce a step, and the slots ending in
 * _impl carry it out.
 */
#pragma once

#include "MediaProfile.h"
#include "PageAdder.h"
#include "PageDoor.h"
#include "RangeSelection.h"

#include <QList>
#include <QPixmap>
#include <QUrl>
#include <QWidget>

class DemuxThread;
class InputItem;
class OutputSide;
class QListWidgetItem;
class RowFeed;
class VolumeFrame;

namespace Ui {
class ExtractWidget;
}

// The extraction page: videos in an input list, one range of the selected one
// as an output fragment, and the batch that writes each fragment's sound.
class ExtractWidget : public QWidget
{
    Q_OBJECT
    friend class PageAdder;
    // Gives PageDoor access to the private slots and fields, so renaming one can break code there.
    friend struct PageDoor<ExtractWidget>;

public:
    explicit ExtractWidget(QWidget *parent = nullptr);
    ~ExtractWidget() override;

    void setPageMode(int mode);
    // Call with false when the page is left and true when it is shown again; the pair pauses and
    // resumes the preview.
    void setActive(bool on);
    bool hasPendingUndo() const;
    void setGuideHighlight(bool on);
    bool isWorking() const;
    // Only for the main window's tests: shows or hides the busy footer.
    void setWorking(bool on);
    // The pointer stays the page's own; the caller must not delete it.
    OutputSide *outputSide() const { return outputs; }

public slots:
    void addDrap(QList<QUrl> &urls) { adder->drop(urls); }
    void undo_impl();
    void undo_cancel_impl();

signals:
    void show_undo(int count);
    void hide_undo();
    void show_shadow();
    void hide_shadow();
    void show_notsupport();
    void asyn_add_start();
    void asyn_add_item(MediaProfile profile);
    // True when something was added; on false, asyn_add_finished_impl reports an unsupported
    // format.
    void asyn_add_finished(bool added);
    // Carries the finished message, ready to be shown, not a file name.
    void show_notexist(QString text);

private slots:
    void asyn_add_files(const QStringList &files) { adder->addFiles(files); }
    void asyn_add_folders(const QStringList &folders) { adder->addFolders(folders); }
    void asyn_add_drop(const QList<QUrl> &urls) { adder->addDrop(urls); }
    void asyn_add_start_impl() { adder->runLoadingDialog(); }
    void asyn_add_item_impl(MediaProfile profile);
    void asyn_add_finished_impl(bool added);

    void on_addFileButton_clicked();
    void on_addFolderButton_clicked();
    void on_addButton_clicked() { on_addFileButton_clicked(); }
    void on_clearinButton_clicked();
    void input_item_remove();
    void on_changeFolderButton_clicked() { adder->changeOutputFolder(); }
    void on_openFolderButton_clicked() { adder->openOutputFolder(); }
    void on_inputList_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);

    // False when the file cannot be previewed; the caller then removes its row.
    bool startPlay(const QString &path);
    void stopPlay();
    void on_playCheck_clicked(bool checked);
    void on_stopButton_clicked();
    void on_volumeButton_clicked();
    void update_volume(int value);
    void on_btnAudition_clicked();
    void on_rbtnStart_clicked() { range->startAtMarker(); }
    void on_rbtnend_clicked() { range->endAtMarker(); }
    // sender() names the emitting slider only while this slot runs for a signal, so it is read
    // here and passed on.
    void slot_progessRangeSlider_sliderPressed() { range->pressed(sender()); }
    void slot_progessRangeSlider_sliderReleased() { range->released(sender()); }
    void slot_lowerValueChanged(int value) { range->lowerMoved(sender(), value); }
    void slot_upperValueChanged(int value) { range->upperMoved(sender(), value); }
    void slot_dragValueChange() { range->dragged(sender()); }
    void on_handStartTime_timeChanged(const QTime &time);
    void on_handEndTime_timeChanged(const QTime &time);
    void on_lineEdit_returnPressed();
    void playEnded();

    void on_outputButton_clicked();
    void on_startStaticButton_clicked();
    void on_clearoutButton_clicked();
    void on_checkBox_clicked(bool checked);

protected:
    void showEvent(QShowEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void listRows(const QList<MediaProfile> &profiles);
    InputItem *currentInput() const;
    void emptied();
    void closePlayer();
    void seekTo(int ms);
    void resumeTicks();
    void restartTimer(int &id, int ms);
    void stopTimer(int &id);

    Ui::ExtractWidget *ui;
    // The helpers get the page in their constructors, and the destructor does not delete them; it
    // frees only ui, the player and volumeFrame.
    PageAdder *adder;
    RowFeed *feed;
    OutputSide *outputs;
    int pageMode = 0;
    QPixmap idlePicture;
    RangeSelection *range;
    // Null whenever no file is being previewed, so each use checks it first.
    DemuxThread *player = nullptr;
    VolumeFrame *volumeFrame = nullptr;
    // Outlives the players: each new one starts with it.
    int volume = 50;
    // -1 when no position timer runs.
    int positionTimerId = -1;
    // Set only if leaving the page paused a running preview.
    bool pausedOnLeave = false;
    // Makes the next finished batch select row 0.
    bool listWasEmpty = true;
    bool active = false;
};
