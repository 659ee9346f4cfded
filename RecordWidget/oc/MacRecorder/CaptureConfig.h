#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// The capture settings of one recorder, turned into ffmpeg command lines by
// the functions below. Capture goes through ffmpeg's "pulse" input.
struct CaptureConfig
{
    int m_inputType = 0; // 0 all, 1 system sound, 2 microphone
    int m_format = 3;    // see the codec table in CaptureConfig.cpp
    QString m_outputDir;
    QString m_segmentDir;
    QString m_ffmpegPath;
    QStringList m_segments; // bare file names, in recording order
    QString m_listFile;
    QString m_inputAudioDevice; // the capture source given to "-i"
    QString m_deviceName;       // the wanted microphone for source 2
    QString m_outputFile;
    QString m_segmentFile;
};

// Device name (as the listing shows it, or a logical name) -> capture source.
using DeviceTable = QMap<QString, QString>;

// The logical names the record page passes.
extern const QString kAggregateInputName; // "MR-InputDevice"
extern const QString kLoopbackInputName;  // "BlackHole 2ch"

void setFfmpegPath(CaptureConfig &config);
QStringList buildListDevicesArgs();
// `text` is the listing's error output followed by its standard output.
DeviceTable parseDeviceList(const QByteArray &text);
void pickCaptureDevices(CaptureConfig &config, const DeviceTable &table);
// Makes a new private folder for one recording's segments inside
// segmentParentFolder() and starts an empty segment list; false when refused.
bool prepareSegmentFolder(CaptureConfig &config);
QString segmentParentFolder(); // the data folder's "tmp"
QString nextAudioSegmentName(const CaptureConfig &config, const QString &folder, QString &name);
QStringList buildAudioRecordArgs(CaptureConfig &config);
void writeConcatList(CaptureConfig &config);
QStringList buildConcatArgs(const CaptureConfig &config);
void clearSegments(CaptureConfig &config);
// ffprobe's arguments that print the length of `file` in seconds, and the
// length they printed in milliseconds (-1 when none).
QStringList buildLengthProbeArgs(const QString &file);
qint64 parseLengthProbe(const QByteArray &output);
