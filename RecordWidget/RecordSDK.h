#pragma once

#include <QObject>
#include <QString>

#include <memory>

class OCInterface;
class RecordPrivate;

// What the record page calls: permission, settings, devices, start, pause
// and stop. Lives as long as the page, on the thread it is moved to with its
// back end (RecorderThread); its calls block that thread while pactl or ffmpeg
// answer.
class RecordSDK : public QObject
{
    Q_OBJECT
public:
    explicit RecordSDK(QObject *parent = nullptr);
    ~RecordSDK() override;

    bool isMicAuthorized();
    // The status behind isMicAuthorized(): 0 authorised, 1 refused, 2 not yet
    // asked, 3 any other answer.
    int micPermissionStatus();
    void requestMicPermission();
    // The request for a status already asked; it may show the prompt, so it
    // runs on the GUI thread wherever the recorder lives.
    void requestMicPermission(int status);
    void setInputType(int type); // 0 all, 1 system sound, 2 microphone
    void setFormat(int format);  // 3 MP3, 4 WAV
    void setOutputDir(const QString &folder);
    void initDevices(QString micName, QString outputName);
    QString micName();
    QString headphoneName();
    void setDevice(const QString &name);
    // A non-empty path starts a new recording into it; empty resumes.
    void start(const QString &outputPath);
    void pause();
    void stop();

    RecordPrivate *backEnd() const { return d.get(); }

signals:
    // 1: the capture ended by itself while recording; 2: saving the
    // recording into `outputPath` failed.
    void recordFailed(int kind, QString outputPath);
    // The recording is in `outputPath`, `durationMs` long (-1: unknown).
    void recordSaved(QString outputPath, qint64 durationMs);

private:
    // A child, so that it moves with the recorder.
    std::unique_ptr<RecordPrivate> d;
    OCInterface *m_oc;
};
