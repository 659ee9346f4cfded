#pragma once

#include "BatchQueue.h"
#include "ConvertSettings.h"
#include "MediaProfile.h"

#include <QWidget>

#include <memory>

class JobRun;
class LateForm;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
namespace amr {
class EncodeTask;
}

namespace Ui {
class ConvertItem;
}

// One file of the conversion list: its output settings, its ffmpeg run and the
// buttons of each state (0 ready, 1 converting, 2 done, 3 failed).
class ConvertItem : public QWidget, public BatchRow
{
    Q_OBJECT
public:
    explicit ConvertItem(QWidget *parent = nullptr);
    ~ConvertItem() override;

    void setMedia(const MediaProfile &profile);
    MediaProfile mediaProfile() const { return profile; }

    void setState(int s);
    int state() const { return state_; }

    void startJob() override;
    void stopJob();
    bool canStart() const override { return state_ == 0; }
    bool isRunning() const override { return state_ == 1; }
    bool inputExists() const;

    void setSelected(bool selected);
    bool isSelected() const { return selected; }

    void setMp3Mode(const QString &mode);
    void setCodec(const QString &codec);
    void setBitrate(const QString &bitrate);
    void setChannels(const QString &channels);

    QString mp3Mode() const { return settings.mp3Mode; }
    QString codec() const { return settings.codec; }
    QString bitrate() const { return settings.bitrate; }
    QString channels() const { return settings.channels; }
    QString oformat() const { return settings.oformat; }
    QString outputName() const { return settings.outputName; }
    QString outputPath() const { return settings.outputPath; }

    // The command line of a run started now, writing to the first free name in
    // the current output folder (a run writes a temporary beside it); fixes
    // outputPath to that name.
    QStringList ffmpegArguments();
    // What ffmpeg writes while the row converts; empty otherwise.
    QString writingPath() const;

    // The current run was started by the row's own convert or retry button.
    bool singleRun = false;

signals:
    void succ(bool ok);
    void remove();
    void cancel();
    void update_oformat();
    void show_notexist(QString fileName);

public slots:
    void SetOutputFormat(QString format);

    void on_converButton_clicked();
    void on_editButton_clicked();
    void on_formatSelect_clicked();

public:
    // The buttons that only some states or looks show are made when first needed
    // and connected then, so these are not slots the form connects by name.
    void on_cancelButton_clicked();
    void on_openButton_clicked();
    void on_reconverButton_clicked();
    void on_closeButton_clicked();
    void on_lineEdit_returnPressed();
    void on_helpButton_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    enum class Look
    {
        Normal,
        Hover,
        Selected
    };

    void showProgress(float p);
    void settingChanged();
    void showSettings();
    void showOutputName();
    void finishRun(bool ok);
    void applyLook(Look look);
    void makeCloseButton();
    void makeHelp();
    void makeActionPages();
    void makeProgress();
    void makeRenameEdit();
    void setProgress(int percent);

    Ui::ConvertItem *ui;
    LateForm *late = nullptr;
    // Null until first needed.
    QPushButton *closeButton = nullptr;
    QLabel *helpLabel = nullptr;
    QPushButton *helpButton = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *labelProgress = nullptr;
    QLineEdit *lineEdit = nullptr;
    ConvertSettings settings;
    MediaProfile profile;
    int state_ = 0;
    JobRun *run;
    // The two-step AMR path: ffmpeg's raw samples, then their encoding.
    QString workPcm;
    std::unique_ptr<amr::EncodeTask> encode;
    bool selected = false;
    // A setting changed while the job ran; it takes effect when the run ends.
    bool changedWhileRunning = false;
};
