#include "CaptureConfig.h"

#include "Paths.h"
#include "UserInfoManager.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

const QString kAggregateInputName = QStringLiteral("MR-InputDevice");
const QString kLoopbackInputName = QStringLiteral("BlackHole 2ch");

namespace {

// The server resolves this to the monitor of whatever sink is the default
// when the capture starts: the sound the user hears.
const QString kDefaultMonitor = QStringLiteral("@DEFAULT_MONITOR@");
const QString kMonitorSuffix = QStringLiteral(".monitor");

struct FormatInfo
{
    const char *codec;
    const char *extension;
};

const FormatInfo kFormats[] = {
    {"mp3", ".mp3"}, {"aac", ".aac"}, {"aac", ".aac"}, {"mp3", ".mp3"}, {"pcm_s16le", ".wav"},
};

const FormatInfo *formatInfo(int format)
{
    if (format < 0 || format >= int(sizeof(kFormats) / sizeof(kFormats[0])))
        return nullptr;
    return &kFormats[format];
}

} // namespace

void setFfmpegPath(CaptureConfig &config)
{
    config.m_ffmpegPath = gUserInfo->ffmpegPath;
}

QStringList buildListDevicesArgs()
{
    return {QStringLiteral("-hide_banner"), QStringLiteral("-sources"), QStringLiteral("pulse")};
}

DeviceTable parseDeviceList(const QByteArray &text)
{
    // One source per line: an optional "*" (the default source), the source's
    // name, its description in brackets, then its media types in parentheses.
    static const QRegularExpression line(
        QStringLiteral("^(?:\\*\\s+)?(\\S+) \\[(.*)\\](?: \\([^()]*\\))?$"));
    const int zero = text.indexOf('\0');
    const QString all = QString::fromUtf8(zero < 0 ? text : text.left(zero));
    DeviceTable table;
    bool anyMonitor = false;
    const QStringList parts = all.split(QLatin1Char('\n'));
    for (const QString &part : parts) {
        const QRegularExpressionMatch m = line.match(part.trimmed());
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(1);
        const QString description = m.captured(2);
        table.insert(name, name);
        if (name.endsWith(kMonitorSuffix) && name.size() > kMonitorSuffix.size()) {
            // A sink's sound is recorded from its monitor.
            table.insert(name.left(name.size() - kMonitorSuffix.size()), name);
            anyMonitor = true;
        }
        if (!description.isEmpty())
            table.insert(description, name);
    }
    // Some sink exists, so there is a default sink whose monitor carries the
    // system sound.
    if (anyMonitor)
        table.insert(kLoopbackInputName, kDefaultMonitor);
    return table;
}

void pickCaptureDevices(CaptureConfig &config, const DeviceTable &table)
{
    QStringList wanted;
    switch (config.m_inputType) {
    case 0:
        wanted << kAggregateInputName;
        break;
    case 1:
        wanted << kLoopbackInputName;
        break;
    case 2:
        wanted << config.m_deviceName << QStringLiteral("MacBook Pro麦克风")
               << QStringLiteral("MacBook Pro Microphone") << QStringLiteral("Built-in Line Input");
        break;
    default:
        break;
    }
    QString input;
    if (wanted.isEmpty()) {
        input = QStringLiteral("0"); // the server's first source
    } else {
        for (const QString &name : qAsConst(wanted)) {
            input = table.value(name);
            if (!input.isEmpty())
                break;
        }
        // An empty input would make ffmpeg record the default source instead;
        // the missing name names no source, so the capture fails on its own.
        if (input.isEmpty())
            input = wanted.last();
    }
    config.m_inputAudioDevice = input;
    qDebug() << "deviceList:" << table;
    qDebug() << "m_inputAudioDevice:" << config.m_inputAudioDevice;
}

bool prepareSegmentFolder(CaptureConfig &config)
{
    // A fresh private folder per recording: a late clean-up of an earlier
    // recording can then never touch this one's segments.
    config.m_segmentDir.clear();
    config.m_segments.clear();
    config.m_listFile.clear();
    const QString tmp = segmentParentFolder();
    if (QFileInfo(tmp).isSymLink() || !makePrivateFolder(appDataFolder()) ||
        !makePrivateFolder(tmp) || !isOwnPrivateFolder(tmp)) {
        qDebug() << "segment folder refused:" << tmp;
        return false;
    }
    const QString folder = tmp + QLatin1Char('/') + uniqueTimeName();
    const QFileInfo fi(folder);
    // mkdir fails on an existing name, a link included.
    if (fi.exists() || fi.isSymLink() ||
        ::mkdir(QFile::encodeName(folder).constData(), 0700) != 0) {
        qDebug() << "segment folder refused:" << folder;
        return false;
    }
    config.m_segmentDir = folder;
    return true;
}

QString segmentParentFolder()
{
    return appDataFolder() + QStringLiteral("/tmp");
}

QString nextAudioSegmentName(const CaptureConfig &config, const QString &folder, QString &name)
{
    const FormatInfo *info = formatInfo(config.m_format);
    const QString extension = QLatin1String(info ? info->extension : ".aac");
    for (qint64 n = 1;; ++n) {
        const QString candidate =
            QStringLiteral("Rec%1").arg(n, 4, 10, QLatin1Char('0')) + extension;
        const QString path = folder + QLatin1Char('/') + candidate;
        const QFileInfo fi(path);
        if (!fi.exists() && !fi.isSymLink()) {
            name = candidate;
            return path;
        }
    }
}

QStringList buildAudioRecordArgs(CaptureConfig &config)
{
    QStringList args{QStringLiteral("-f"), QStringLiteral("pulse"), QStringLiteral("-i"),
                     config.m_inputAudioDevice};
    // An unknown format names no codec; "-c:a" alone would swallow the next option.
    if (const FormatInfo *info = formatInfo(config.m_format))
        args << QStringLiteral("-c:a") << QLatin1String(info->codec);
    args << QStringLiteral("-aq") << QStringLiteral("10") << QStringLiteral("-hide_banner")
         << QStringLiteral("-y");
    QString name;
    config.m_segmentFile = nextAudioSegmentName(config, config.m_segmentDir, name);
    config.m_segments << name;
    args << config.m_segmentFile;
    return args;
}

void writeConcatList(CaptureConfig &config)
{
    config.m_listFile = config.m_segmentDir + QStringLiteral("/textfile.txt");
    QFile file(config.m_listFile);
    // Written afresh: lines left by an earlier recording would join its
    // segments into this one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug() << "open file failed:" << config.m_listFile;
        return;
    }
    for (const QString &name : qAsConst(config.m_segments))
        file.write(QStringLiteral("file '%1'\n").arg(name).toLocal8Bit());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QStringList buildConcatArgs(const CaptureConfig &config)
{
    return {QStringLiteral("-f"), QStringLiteral("concat"), QStringLiteral("-i"),
            config.m_listFile,    QStringLiteral("-c"),     QStringLiteral("copy"),
            QStringLiteral("-y"), config.m_outputFile};
}

void clearSegments(CaptureConfig &config)
{
    config.m_segments.clear();
}

QStringList buildLengthProbeArgs(const QString &file)
{
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-show_entries"),
            QStringLiteral("format=duration"),
            QStringLiteral("-of"),
            QStringLiteral("default=noprint_wrappers=1:nokey=1"),
            file};
}

qint64 parseLengthProbe(const QByteArray &output)
{
    bool ok = false;
    const double seconds = output.trimmed().toDouble(&ok);
    if (!ok || seconds < 0)
        return -1;
    return qint64(seconds * 1000.0);
}
