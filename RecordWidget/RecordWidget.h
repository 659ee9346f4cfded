#pragma once

#include <QMetaObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

class QMovie;
class RecordItem;
class RecordSDK;
class RecorderThread;
class TipsFrame;

namespace Ui {
class RecordWidget;
}

struct RecordingName
{
    QString name;
    QString path;
};

// "Rec" and a counter of at least four digits from 0, with `extension`
// ("mp3"), in `folder`: the first name that nothing on disk has and that no
// recording still being saved holds.
RecordingName nextRecordingName(const QString &folder, const QString &extension);

// The record page: format, source, start, pause, resume and stop, the
// recorded seconds and one row per recording. It takes no files.
class RecordWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RecordWidget(QWidget *parent = nullptr);
    ~RecordWidget() override;

    RecordSDK *recorder() const { return m_recorder; }
    // Returns once the recorder has carried out every call asked of it so far.
    void waitForRecorder();
    int recordState() const { return m_state; }
    bool timerRunning() const { return m_timerId != 0; }
    // A start-button press whose work the recorder has not finished yet.
    bool pressPending() const { return m_pressPending; }

public slots:
    void on_btnStartRecord_clicked();
    void on_btnStopRecord_clicked();
    void on_comboFormat_activated(const QString &text);
    void on_comboInputType_activated(const QString &text);
    void on_clearoutButton_clicked();
    void on_changeFolderButton_clicked();
    void on_openFolderButton_clicked();
    void item_remove();
    void slotEnterTips();
    void slotLeaveTips();
    void IconChged(int frame);
    void IconFinish();

signals:
    void show_notexist(QString text);
    void show_shadow();
    void hide_shadow();
    void signalUpdateTime(int seconds);

protected:
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void timerTick();
    void updateRecordButtons();
    void addRecordItem(const QString &name, const QString &path);
    void startTick();
    void stopTick();
    void askPermission(bool asked);
    void permissionAnswered(int status, bool asked);
    void beginRecording();
    void recordingBegun(const RecordingName &next);
    void recordingResumed();
    void pressDone();
    void endRecording();
    bool refuseWhileRecording();
    void onRecordFailed(int kind, const QString &outputPath);
    void onRecordSaved(const QString &outputPath, qint64 durationMs);
    RecordItem *rowOf(const QString &outputPath) const;
    void showPicture();

    QPixmap m_picture;
    QMovie *m_movie = nullptr;
    int m_timerId = 0;
    int m_state = 0;
    RecordItem *m_currentItem = nullptr;
    QMetaObject::Connection m_timeConnection;
    int m_formatType = 3;
    int m_inputType = 2;
    QPointer<TipsFrame> m_tipsFrame;
    RecordSDK *m_recorder = nullptr;
    int m_seconds = 0;
    RecorderThread *m_recorderThread = nullptr;
    // One start-button press at a time; a stop pressed meanwhile follows it.
    bool m_pressPending = false;
    bool m_stopWanted = false;
    Ui::RecordWidget *ui;
};
