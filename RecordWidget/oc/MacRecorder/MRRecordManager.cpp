/*
 * Sets up the PulseAudio sources a recording can choose from: a microphone, the default sink's
 * monitor, and an aggregate that mixes both. The aggregate is a null sink fed by two loopbacks, so
 * its monitor carries both sounds. prepareDevice() fills the device members, switchRecordType()
 * then makes one of them selectInputDevice, and restoreDevice() unloads the aggregate if this
 * object created it. Server state is read afresh at each step, since loading a module changes it.
 */
#include "MRRecordManager.h"

#include "CaptureConfig.h"

#include <QDebug>

namespace {

void logLine(const QString &line)
{
    qDebug().noquote() << line;
}

QString boolText(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// An input error (80 to 82) ends the call before the outputs are looked at. When the output step
// returns 90, the aggregate is already loaded, and restoreDevice() is what takes it down.
int MRRecordManager::prepareDevice(const QString &micName, const QString &outputName)
{
    const int input = loadInputDevice(micName);
    if (input != 0)
        return input;
    return loadOutputDevice(outputName);
}

int MRRecordManager::loadInputDevice(const QString &micName)
{
    pulse::ServerState state;
    if (!pulse::readServer(state))
        logLine(QStringLiteral("sound server unreachable"));
    logLine(
        QStringLiteral("cnt = %1 ,input Device name %2").arg(state.sources.size()).arg(micName));
    for (const AudioDevice &d : qAsConst(state.sources)) {
        logLine(QStringLiteral("%1 builtIn=%2 (%3)").arg(d.name, boolText(d.builtIn), d.uid));
        // No break here: among several matching sources the last one wins. Without a match, a
        // device found by an earlier call stays.
        if (!micName.isEmpty() && d.name.startsWith(micName))
            builtInputDevice = d;
    }
    if (const AudioDevice *monitor = state.defaultMonitor())
        soundflowerInputDevcie = *monitor;

    if (!builtInputDevice.isSet()) {
        logLine(QStringLiteral("未找到内置话筒"));
        return 80;
    }
    if (!soundflowerInputDevcie.isSet()) {
        logLine(QStringLiteral("未找到soundflower输入"));
        return 81;
    }

    QList<pulse::ModuleInfo> modules;
    pulse::readModules(modules);
    // Modules already loaded for this name go first, so that the new aggregate does not come on
    // top of an old one.
    const QList<quint32> old = pulse::aggregateModules(modules, kAggregateInputName);
    if (!old.isEmpty()) {
        QStringList ids;
        for (quint32 id : old)
            ids << QString::number(id);
        logLine(QStringLiteral("destroyAggregateDevice name = %1,id=%2")
                    .arg(kAggregateInputName, ids.join(QLatin1Char(','))));
        destroyAggregateDevice(kAggregateInputName);
    }

    if (createAggregateDevice(kAggregateInputName, builtInputDevice.uid,
                              soundflowerInputDevcie.uid) != 0) {
        logLine(QStringLiteral("createAggregateDevice ") + kAggregateInputName +
                QStringLiteral(" fail"));
        return 82;
    }
    logLine(QStringLiteral("createAggregateDevice ") + kAggregateInputName +
            QStringLiteral(" success"));
    // pactl returns once the server has made the sink, so it can be looked up
    // at once.
    loadMRInputDevice();
    return 0;
}

int MRRecordManager::loadOutputDevice(const QString &outputName)
{
    pulse::ServerState state;
    pulse::readServer(state);
    logLine(QStringLiteral("enum output devices count = %1").arg(state.sinks.size()));
    bool found = false;
    for (const AudioDevice &d : qAsConst(state.sinks)) {
        logLine(QStringLiteral("%1 builtIn=%2 (%3)").arg(d.name, boolText(d.builtIn), d.uid));
        if (!outputName.isEmpty() && d.name.startsWith(outputName)) {
            builtOutputDevice = d;
            found = true;
        }
    }
    if (!found) {
        logLine(QStringLiteral("未找到 内置输出"));
        return 90;
    }
    // The default sink's monitor already carries what is heard: no output
    // aggregate is needed.
    return 0;
}

// Matches by monitorOf because the aggregate is a sink, and what can be recorded is the monitor
// source belonging to it. Without a match the previous aggregateInputDevcie stays.
void MRRecordManager::loadMRInputDevice()
{
    pulse::ServerState state;
    pulse::readServer(state);
    for (const AudioDevice &d : qAsConst(state.sources)) {
        logLine(d.name);
        if (d.monitorOf == kAggregateInputName) {
            aggregateInputDevcie = d;
            logLine(QStringLiteral("aggregateInputDevcie = ") + d.name);
            break;
        }
    }
}

// Loads the sink and both loopbacks, or unloads what it had loaded. Returns 1 when a name is
// refused, before the server is touched, and 2 when a load fails.
int MRRecordManager::createAggregateDevice(const QString &name, const QString &firstUid,
                                           const QString &secondUid)
{
    const QStringList sinkArgs = pulse::nullSinkArgs(name);
    const QStringList firstArgs = pulse::loopbackArgs(firstUid, name);
    const QStringList secondArgs = pulse::loopbackArgs(secondUid, name);
    if (sinkArgs.isEmpty() || firstArgs.isEmpty() || secondArgs.isEmpty()) {
        logLine(QStringLiteral("createAggregateDevice refused names: ") +
                QStringList{name, firstUid, secondUid}.join(QStringLiteral(", ")));
        return 1;
    }

    pulse::ServerState before;
    pulse::readServer(before);

    QList<quint32> loaded;
    int status = 0;
    for (const QStringList &args : {sinkArgs, firstArgs, secondArgs}) {
        const qint64 index = pulse::loadModule(args);
        if (index < 0) {
            status = 2;
            break;
        }
        // Prepending makes the unload order newest first: if the sink gets index 20, the first
        // loopback 21 and the second fails, 21 is unloaded before 20.
        loaded.prepend(quint32(index));
    }
    if (status != 0) {
        for (quint32 index : qAsConst(loaded))
            pulse::unloadModule(index);
        logLine(QStringLiteral("createAggregateDevice Error: %1").arg(status));
        return status;
    }
    ownsAggregate_ = true;

    // A server that moves the default to each new sink would send the system
    // sound into the aggregate instead of the speakers.
    pulse::ServerState after;
    pulse::readServer(after);
    if (after.defaultSink == name && !before.defaultSink.isEmpty() && before.defaultSink != name)
        pulse::setDefaultSink(before.defaultSink);

    logLine(QStringLiteral("createAggregateDevice success"));
    return 0;
}

// Goes on after a failed unload, so 3 means at least one module failed while the others were still
// tried. An invalid name gives 1, an unreadable module list 2.
int MRRecordManager::destroyAggregateDevice(const QString &name)
{
    if (!pulse::isValidObjectName(name))
        return 1;
    QList<pulse::ModuleInfo> modules;
    if (!pulse::readModules(modules)) {
        logLine(QStringLiteral("destroyAggregateDevice Error: no module list"));
        return 2;
    }
    int status = 0;
    for (quint32 index : pulse::aggregateModules(modules, name)) {
        if (!pulse::unloadModule(index))
            status = 3;
    }
    if (status != 0)
        logLine(QStringLiteral("destroyAggregateDevice Error: %1").arg(status));
    else
        logLine(QStringLiteral("destroyAggregateDevice success"));
    return status;
}

// Type 0 is the microphone, 1 the system sound and any other value the mix, unlike
// CaptureConfig::m_inputType, where 0 is all and 2 the microphone. A device that is not set leaves
// the earlier selection in place, and the result is still 0.
int MRRecordManager::switchRecordType(int type)
{
    recordType = type;
    const AudioDevice &candidate = type == 0   ? builtInputDevice
                                   : type == 1 ? soundflowerInputDevcie
                                               : aggregateInputDevcie;
    if (candidate.isSet())
        selectInputDevice = candidate;
    // The capture names its source itself, so the system's default devices
    // are left as the user set them.
    if (selectInputDevice.isSet())
        logLine(QStringLiteral("selectInputDevice ") + selectInputDevice.name);
    return 0;
}

void MRRecordManager::restoreDevice()
{
    // The flag is set by a successful createAggregateDevice() and cleared below, so a repeated
    // call does nothing.
    if (!ownsAggregate_)
        return;
    destroyAggregateDevice(kAggregateInputName);
    ownsAggregate_ = false;
    // Needs the aggregate's uid, so it comes before the reset below; a selected microphone or
    // default monitor is kept.
    if (selectInputDevice.uid == aggregateInputDevcie.uid)
        selectInputDevice = AudioDevice();
    aggregateInputDevcie = AudioDevice();
}
