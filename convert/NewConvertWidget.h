/*
 * Declares the convert page as a thin Qt widget: the add and output folder slots forward to the
 * adder, and the format radio slots forward to the panel. Slots named on_object_signal are matched
 * to form widgets by Qt's connect-by-name, so renaming a widget in the form breaks the link
 * without a compile error. An add is reported through asyn_add_start, asyn_add_item and
 * asyn_add_finished, whose _impl slots take the same parameters. The preview state (player, timer
 * id, volume, slider flag) lives in the page itself, with a single player field.
 */
#pragma once

#include "FormatPanel.h"
#include "MediaProfile.h"
#include "PageAdder.h"
#include "PageDoor.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>

// Pointers and parameters are the only uses of these types here, so forward declarations are
// enough; code that calls into them needs their own headers.
class BatchQueue;
class ConvertItem;
class QListWidgetItem;
class QMovie;
class RowFeed;
class VideoPlayer;
class VolumeFrame;

namespace Ui {
// Shares its name with the page class, so inside the page it has to be written with the Ui::
// prefix; the bare name means the widget.
class NewConvertWidget;
}

// The conversion page: the list of rows, their batch, the preview of the
// current row and the settings panel that writes into it.
class NewConvertWidget : public QWidget
{
    Q_OBJECT
    friend class PageAdder;
    friend struct PageDoor<NewConvertWidget>;

public:
    explicit NewConvertWidget(QWidget *parent = nullptr);
    // A worker can outlive its FileAdder: ~FileAdder() clears the channel under its mutex, so
    // later posts find no target, and Qt drops the calls already queued to it.
    ~NewConvertWidget() override;

    void setActive(bool active);
    // A batch runs (the footer shows the animated button).
    bool isWorking() const;

public slots:
    // The non-const reference means a caller must pass a named list; a temporary does not bind.
    void addDrap(QList<QUrl> &urls) { adder->drop(urls); }

signals:
    void show_shadow();
    void hide_shadow();
    void show_notexist(QString text);

    // FileAdder's worker posts its start before it lists folders or probes anything, so slow
    // inputs are already covered by the loading dialog.
    void asyn_add_start();
    // FileAdder queues one item for each accepted file, in input order rather than in the order
    // the parallel probes finish. The profile crosses threads, which is why its constructor calls
    // registerMediaProfile() first.
    void asyn_add_item(MediaProfile profile);
    // Under AddRules::Convert the flag from runAdd() is the last probe's result, not "something
    // was added": a readable song followed by an unreadable one gives false, although the first
    // was already handed out as an item.
    void asyn_add_finished(bool probeOk, bool protectedSeen);

private slots:
    // Start a worker on the dialog's files, the dialog's folders or a drop.
    void asyn_add_files(const QStringList &files) { adder->addFiles(files); }
    // FileAdder takes a folder's direct entries only, in reverse name order, so b.mp3 comes before
    // a.mp3.
    void asyn_add_folders(const QStringList &folders) { adder->addFolders(folders); }
    // FileAdder drops URLs that are not local files and expands a dropped directory like a chosen
    // folder.
    void asyn_add_drop(const QList<QUrl> &urls) { adder->addDrop(urls); }

    // The worker waits 20 steps of 50 ms, about one second, between its last item and the finish
    // report, so the dialog can be seen even when the add is quick.
    void asyn_add_start_impl() { adder->runLoadingDialog(); }
    void asyn_add_item_impl(MediaProfile profile);
    void asyn_add_finished_impl(bool probeOk, bool protectedSeen);

    void on_addFileButton_clicked() { adder->chooseFiles(); }
    void on_addButton_clicked() { on_addFileButton_clicked(); }
    void on_addFolderButton_clicked() { adder->chooseFolders(); }
    void on_clearButton_clicked();
    void on_startStaticButton_clicked();
    void on_changeFolderButton_clicked() { adder->changeOutputFolder(); }
    void on_openFolderButton_clicked() { adder->openOutputFolder(); }
    // Qt passes null for previous when there was no current row, and null for current when none is
    // left, as after clearing the list.
    void on_convertList_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);
    // QComboBox also emits this when code changes the index, and with -1 when the box becomes
    // empty, so it is not proof of a user's choice.
    void on_formatSelect_currentIndexChanged(int index);

    void item_succ(bool ok);
    void item_remove();
    void item_cancel();
    void update_oformat_impl();
    void update_setting(const ConvertItem *row);

    // Preview.
    void on_playCheck_clicked();
    void on_stopButton_clicked();
    void on_volumeButton_clicked();
    void update_volume(int value);
    void IconChged(int frame);
    void IconFinish();
    void on_finished();

    // Settings panel, pages 0 to 4 (the AMR page is wired by init_amr_connect).
    void on_wavRadio_8_clicked() { panel->click(QStringLiteral("wavRadio_8")); }
    // The widget's name appears twice in each of these slots: in the slot name, which Qt matches,
    // and in the string given to click(). Renaming wavRadio_16 in the form means changing both.
    void on_wavRadio_16_clicked() { panel->click(QStringLiteral("wavRadio_16")); }
    void on_wavRadio_24_clicked() { panel->click(QStringLiteral("wavRadio_24")); }
    void on_wavRadio_32_clicked() { panel->click(QStringLiteral("wavRadio_32")); }
    void on_wavRadio_same_clicked() { panel->click(QStringLiteral("wavRadio_same")); }
    void on_wavRadio_single_clicked() { panel->click(QStringLiteral("wavRadio_single")); }
    void on_wavRadio_double_clicked() { panel->click(QStringLiteral("wavRadio_double")); }
    // Qt emits clicked() for a user's click but not for setChecked(), so checking a radio from
    // code does not come back through these slots.
    void on_flacRadio_same_clicked() { panel->click(QStringLiteral("flacRadio_same")); }
    void on_flacRadio_single_clicked() { panel->click(QStringLiteral("flacRadio_single")); }
    void on_flacRadio_double_clicked() { panel->click(QStringLiteral("flacRadio_double")); }
    void on_mp3Radio_same_clicked() { panel->click(QStringLiteral("mp3Radio_same")); }
    void on_mp3Radio_single_clicked() { panel->click(QStringLiteral("mp3Radio_single")); }
    void on_mp3Radio_double_clicked() { panel->click(QStringLiteral("mp3Radio_double")); }
    void on_mp3Radio_vbr_clicked() { panel->click(QStringLiteral("mp3Radio_vbr")); }
    void on_mp3Radio_cbr_clicked() { panel->click(QStringLiteral("mp3Radio_cbr")); }
    void on_mp3Radio_16_clicked() { panel->click(QStringLiteral("mp3Radio_16")); }
    void on_mp3Radio_32_clicked() { panel->click(QStringLiteral("mp3Radio_32")); }
    void on_mp3Radio_48_clicked() { panel->click(QStringLiteral("mp3Radio_48")); }
    void on_mp3Radio_64_clicked() { panel->click(QStringLiteral("mp3Radio_64")); }
    void on_mp3Radio_80_clicked() { panel->click(QStringLiteral("mp3Radio_80")); }
    void on_mp3Radio_96_clicked() { panel->click(QStringLiteral("mp3Radio_96")); }
    void on_mp3Radio_112_clicked() { panel->click(QStringLiteral("mp3Radio_112")); }
    void on_mp3Radio_128_clicked() { panel->click(QStringLiteral("mp3Radio_128")); }
    void on_mp3Radio_155_clicked() { panel->click(QStringLiteral("mp3Radio_155")); }
    void on_mp3Radio_192_clicked() { panel->click(QStringLiteral("mp3Radio_192")); }
    void on_mp3Radio_224_clicked() { panel->click(QStringLiteral("mp3Radio_224")); }
    void on_aacRadio_same_clicked() { panel->click(QStringLiteral("aacRadio_same")); }
    void on_aacRadio_single_clicked() { panel->click(QStringLiteral("aacRadio_single")); }
    void on_aacRadio_double_clicked() { panel->click(QStringLiteral("aacRadio_double")); }
    void on_aacRadio_16_clicked() { panel->click(QStringLiteral("aacRadio_16")); }
    void on_aacRadio_32_clicked() { panel->click(QStringLiteral("aacRadio_32")); }
    void on_aacRadio_48_clicked() { panel->click(QStringLiteral("aacRadio_48")); }
    void on_aacRadio_64_clicked() { panel->click(QStringLiteral("aacRadio_64")); }
    void on_aacRadio_80_clicked() { panel->click(QStringLiteral("aacRadio_80")); }
    void on_aacRadio_96_clicked() { panel->click(QStringLiteral("aacRadio_96")); }
    void on_aacRadio_112_clicked() { panel->click(QStringLiteral("aacRadio_112")); }
    void on_aacRadio_128_clicked() { panel->click(QStringLiteral("aacRadio_128")); }
    void on_aacRadio_155_clicked() { panel->click(QStringLiteral("aacRadio_155")); }
    void on_aacRadio_192_clicked() { panel->click(QStringLiteral("aacRadio_192")); }
    void on_aacRadio_224_clicked() { panel->click(QStringLiteral("aacRadio_224")); }
    void on_oggRadio_same_clicked() { panel->click(QStringLiteral("oggRadio_same")); }
    void on_oggRadio_single_clicked() { panel->click(QStringLiteral("oggRadio_single")); }
    void on_oggRadio_double_clicked() { panel->click(QStringLiteral("oggRadio_double")); }
    void on_oggRadio_16_clicked() { panel->click(QStringLiteral("oggRadio_16")); }
    void on_oggRadio_32_clicked() { panel->click(QStringLiteral("oggRadio_32")); }
    void on_oggRadio_48_clicked() { panel->click(QStringLiteral("oggRadio_48")); }
    void on_oggRadio_64_clicked() { panel->click(QStringLiteral("oggRadio_64")); }
    void on_oggRadio_80_clicked() { panel->click(QStringLiteral("oggRadio_80")); }
    void on_oggRadio_96_clicked() { panel->click(QStringLiteral("oggRadio_96")); }
    void on_oggRadio_112_clicked() { panel->click(QStringLiteral("oggRadio_112")); }
    void on_oggRadio_128_clicked() { panel->click(QStringLiteral("oggRadio_128")); }
    void on_oggRadio_155_clicked() { panel->click(QStringLiteral("oggRadio_155")); }
    void on_oggRadio_192_clicked() { panel->click(QStringLiteral("oggRadio_192")); }
    void on_oggRadio_224_clicked() { panel->click(QStringLiteral("oggRadio_224")); }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // The slider's handlers; connected by the constructor, since their names do
    // not match the slider's object name.
    void on_progessRangeSlider_valueChange(int value);
    void on_progessRangeSlider_sliderPressed();
    void on_progessRangeSlider_sliderReleased();

    void init_amr_connect();
    void listRows(const QList<MediaProfile> &profiles);
    ConvertItem *currentRow() const;
    ConvertItem *rowAt(int index) const;
    void setIdleLook();
    void setBusyLook();
    void showEmptyLook();
    void forgetRow(ConvertItem *row);

    void resetPreview();
    void playPreview(const QString &path);
    void startPreviewTimer();
    void stopPreviewTimer();

    // Like adder, feed and batch, this pointer has no initializer, so the constructor must set it
    // before any slot that uses it can run.
    Ui::NewConvertWidget *ui;
    // Destroyed after the destructor's body but before QWidget deletes the child widgets. The
    // radio slots call it without a null check.
    std::unique_ptr<FormatPanel> panel;
    PageAdder *adder;
    RowFeed *feed;
    // The rows collected when the running batch started.
    BatchQueue *batch;
    bool active = false;

    // A shared_ptr fixes its deleter where the player is created, so the forward declaration is
    // enough here; a unique_ptr would need the full type wherever the page is destroyed.
    std::shared_ptr<VideoPlayer> player;
    VolumeFrame *volumeFrame = nullptr;
    // Qt's timer ids are positive and startTimer() returns 0 on failure, so -1 cannot match a
    // running timer.
    int previewTimerId = -1;
    int volume = 50;
    bool sliderPressed = false;
    bool pausedOnLeave = false;
    QMovie *playMovie = nullptr;
    QPixmap idlePicture;
};
