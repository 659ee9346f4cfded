/*
 * Answers the recorder's questions about sound devices and hands device set-up and removal to one
 * MRRecordManager. The name and permission questions read the server afresh on each call, so a
 * device plugged in meanwhile is seen. What prepareDevices() sets up is undone by
 * restoreDevices(), which the quit handler connected in the constructor runs too. The first
 * instance() call has to come after the application object exists, or that handler is not
 * connected.
 */
#include "OCInterface.h"

#include <QCoreApplication>
#include <QDebug>

OCInterface *OCInterface::instance()
{
    // Lives as long as the program, as the recorder that holds it does.
    static OCInterface *const one = new OCInterface;
    return one;
}

OCInterface::OCInterface()
{
    // The aggregate must not outlive the program.
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [this] {
            if (beforeQuitRestore_)
                beforeQuitRestore_();
            restoreDevices();
        });
}

int OCInterface::micPermissionStatus()
{
    // No per-application permission here: recording is possible exactly when
    // the sound server offers a source.
    pulse::ServerState state;
    // A monitor in the list counts as a source too, so 0 does not promise a microphone.
    if (!pulse::readServer(state) || state.sources.isEmpty())
        return 1;
    return 0;
}

void OCInterface::requestMicPermission()
{
    qDebug() << "requestMicPermission: nothing to ask on this system";
}

void OCInterface::openMicPrivacySettings()
{
    qDebug() << "openMicPrivacySettings: no privacy settings on this system";
}

void OCInterface::prepareDevices(const QString &micName, const QString &outputName)
{
    const int result = manager_.prepareDevice(micName, outputName);
    if (result != 0)
        qDebug().noquote() << QStringLiteral("设备初始化失败!检查mic soundflower") << result;
    else
        qDebug().noquote() << QStringLiteral("设备初始化成功!");
}

QString OCInterface::preferredName(const QList<pulse::AudioDevice> &devices,
                                   const QString &currentUid, const QString &firstPrefix,
                                   const QString &secondPrefix)
{
    QString builtIn;
    QString current;
    for (const pulse::AudioDevice &d : devices) {
        qDebug().noquote() << d.name << (d.builtIn ? "true" : "false");
        // The prefix itself is returned, not the device's full name, and list order decides: a
        // match of the second prefix on an earlier device beats a match of the first on a later
        // one.
        if (!firstPrefix.isEmpty() && d.name.startsWith(firstPrefix))
            return firstPrefix;
        if (!secondPrefix.isEmpty() && d.name.startsWith(secondPrefix))
            return secondPrefix;
        if (d.builtIn)
            builtIn = d.name;
        if (d.uid == currentUid)
            current = d.name;
    }
    return builtIn.isEmpty() ? current : builtIn;
}

QString OCInterface::preferredMicName()
{
    pulse::ServerState state;
    // A failed read leaves the state empty, so the walk below ends in an empty name.
    pulse::readServer(state);
    return preferredName(state.sources, state.defaultSource, QStringLiteral("外置麦克风"),
                         QStringLiteral("External Microphone"));
}

QString OCInterface::preferredHeadphoneName()
{
    pulse::ServerState state;
    pulse::readServer(state);
    return preferredName(state.sinks, state.defaultSink, QStringLiteral("外置耳机"),
                         QStringLiteral("External Headphones"));
}

void OCInterface::setRecordType(int type)
{
    qDebug() << "as:" << type;
    // Page and manager number the sources in opposite order: 0 becomes 2 and 2 becomes 0, while 1
    // stays. 3 also selects the microphone; other values change nothing.
    switch (type) {
    case 0:
        manager_.switchRecordType(2);
        break;
    case 1:
        manager_.switchRecordType(1);
        break;
    case 2:
    case 3:
        manager_.switchRecordType(0);
        break;
    default:
        break;
    }
}

void OCInterface::restoreDevices()
{
    manager_.restoreDevice();
}
