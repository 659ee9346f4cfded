#pragma once

#include "MediaProfile.h"
#include "PageAdder.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>

class BatchQueue;
class ConvertItem;
class QLabel;
class QListWidgetItem;
class QMovie;
class QRadioButton;
class VideoPlayer;
class VolumeFrame;

namespace Ui {
class NewConvertWidget;
}

// The conversion page: the list of rows, their batch, the preview of the
// current row and the settings panel that writes into it.
class NewConvertWidget : public QWidget
{
    Q_OBJECT
    friend class PageAdder;
    friend class TestConvertPage;

public:
    explicit NewConvertWidget(QWidget *parent = nullptr);
    ~NewConvertWidget() override;

    void setActive(bool active);
    // A batch runs (the footer shows the animated button).
    bool isWorking() const;

public slots:
    void addDrap(QList<QUrl> &urls) { adder->drop(urls); }

signals:
    void show_shadow();
    void hide_shadow();
    void show_notexist(QString text);

    void asyn_add_start();
    void asyn_add_item(MediaProfile profile);
    void asyn_add_finished(bool probeOk, bool protectedSeen);

private slots:
    // Start a worker on the dialog's files, the dialog's folders or a drop.
    void asyn_add_files(const QStringList &files) { adder->addFiles(files); }
    void asyn_add_folders(const QStringList &folders) { adder->addFolders(folders); }
    void asyn_add_drop(const QList<QUrl> &urls) { adder->addDrop(urls); }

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
    void on_convertList_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);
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
    void on_wavRadio_8_clicked();
    void on_wavRadio_16_clicked();
    void on_wavRadio_24_clicked();
    void on_wavRadio_32_clicked();
    void on_wavRadio_same_clicked();
    void on_wavRadio_single_clicked();
    void on_wavRadio_double_clicked();
    void on_flacRadio_same_clicked();
    void on_flacRadio_single_clicked();
    void on_flacRadio_double_clicked();
    void on_mp3Radio_same_clicked();
    void on_mp3Radio_single_clicked();
    void on_mp3Radio_double_clicked();
    void on_mp3Radio_vbr_clicked();
    void on_mp3Radio_cbr_clicked();
    void on_mp3Radio_16_clicked();
    void on_mp3Radio_32_clicked();
    void on_mp3Radio_48_clicked();
    void on_mp3Radio_64_clicked();
    void on_mp3Radio_80_clicked();
    void on_mp3Radio_96_clicked();
    void on_mp3Radio_112_clicked();
    void on_mp3Radio_128_clicked();
    void on_mp3Radio_155_clicked();
    void on_mp3Radio_192_clicked();
    void on_mp3Radio_224_clicked();
    void on_aacRadio_same_clicked();
    void on_aacRadio_single_clicked();
    void on_aacRadio_double_clicked();
    void on_aacRadio_16_clicked();
    void on_aacRadio_32_clicked();
    void on_aacRadio_48_clicked();
    void on_aacRadio_64_clicked();
    void on_aacRadio_80_clicked();
    void on_aacRadio_96_clicked();
    void on_aacRadio_112_clicked();
    void on_aacRadio_128_clicked();
    void on_aacRadio_155_clicked();
    void on_aacRadio_192_clicked();
    void on_aacRadio_224_clicked();
    void on_oggRadio_same_clicked();
    void on_oggRadio_single_clicked();
    void on_oggRadio_double_clicked();
    void on_oggRadio_16_clicked();
    void on_oggRadio_32_clicked();
    void on_oggRadio_48_clicked();
    void on_oggRadio_64_clicked();
    void on_oggRadio_80_clicked();
    void on_oggRadio_96_clicked();
    void on_oggRadio_112_clicked();
    void on_oggRadio_128_clicked();
    void on_oggRadio_155_clicked();
    void on_oggRadio_192_clicked();
    void on_oggRadio_224_clicked();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // The slider's handlers; connected by the constructor, since their names do
    // not match the slider's object name.
    void on_progessRangeSlider_valueChange(int value);
    void on_progessRangeSlider_sliderPressed();
    void on_progessRangeSlider_sliderReleased();

    void init_amr_connect();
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

    void writeCodec(const QString &codec);
    void writeChannels(const QString &channels);
    void writeMp3Mode(const QString &mode);
    void writeBitrate(QLabel *valueLabel, const QString &bitrate, const QString &valueText);
    void showBitrate(const char *prefix, QLabel *valueLabel, const QString &bitrate);
    void checkChannels(const char *prefix, const QString &channels);
    QRadioButton *radio(const QString &name) const;

    Ui::NewConvertWidget *ui;
    PageAdder *adder;
    // The rows collected when the running batch started.
    BatchQueue *batch;
    bool active = false;

    std::shared_ptr<VideoPlayer> player;
    VolumeFrame *volumeFrame = nullptr;
    int previewTimerId = -1;
    int volume = 50;
    bool sliderPressed = false;
    bool pausedOnLeave = false;
    QMovie *playMovie = nullptr;
    QPixmap idlePicture;
};
