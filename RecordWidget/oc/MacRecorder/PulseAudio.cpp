/*
 * Turns pactl's text output into device, module and server records, and builds the argument lists
 * that load modules. Reading runs pactl() and passes its bytes to a parser that needs no server
 * itself; changing goes the other way, from an argument builder through loadModule() to pactl().
 * The builders refuse a bad name with an empty list, which loadModule() answers with -1 without
 * starting a process. No state is kept between calls, and each call blocks its thread until pactl
 * ends or the wait runs out.
 */
#include "PulseAudio.h"

#include "ChildProcess.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace pulse {

namespace {

const int kPactlWaitMs = 5000;

// Monitors are ruled out first, whatever bus they report: OCInterface::preferredName() favours
// built-in devices and would otherwise offer a monitor as the microphone.
bool isBuiltIn(const QJsonObject &properties)
{
    if (properties.value(QStringLiteral("device.class")).toString() == QLatin1String("monitor"))
        return false;
    const QString formFactor = properties.value(QStringLiteral("device.form_factor")).toString();
    const QString bus = properties.value(QStringLiteral("device.bus")).toString();
    return formFactor == QLatin1String("internal") || bus == QLatin1String("pci") ||
           bus == QLatin1String("platform");
}

// Escapes nothing, so the value must hold no single quote or backslash; the callers pass fixed
// text or names that passed isValidObjectName(). Gives for example sink_name='MR-InputDevice'.
QString quotedValue(const QString &key, const QString &value)
{
    return key + QStringLiteral("='") + value + QLatin1Char('\'');
}

} // namespace

// The pointer leads into this state's own list: it is invalid once the list changes or the state
// is gone. Null when no uid matches.
const AudioDevice *ServerState::source(const QString &uid) const
{
    for (const AudioDevice &d : sources) {
        if (d.uid == uid)
            return &d;
    }
    return nullptr;
}

const AudioDevice *ServerState::sink(const QString &uid) const
{
    for (const AudioDevice &d : sinks) {
        if (d.uid == uid)
            return &d;
    }
    return nullptr;
}

// Two lookups: the default sink's name gives the sink, and its monitorSource gives the source.
// Null if either step finds nothing.
const AudioDevice *ServerState::defaultMonitor() const
{
    const AudioDevice *s = sink(defaultSink);
    return s ? source(s->monitorSource) : nullptr;
}

QList<AudioDevice> parseDevices(const QByteArray &json)
{
    QList<AudioDevice> devices;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Unreadable output gives the same empty list as a server without devices; only the log tells
    // them apart.
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        qDebug() << "pactl device list unreadable:" << error.errorString();
        return devices;
    }
    const QJsonArray array = doc.array();
    for (const QJsonValue &value : array) {
        const QJsonObject o = value.toObject();
        const QJsonObject properties = o.value(QStringLiteral("properties")).toObject();
        AudioDevice d;
        d.uid = o.value(QStringLiteral("name")).toString();
        // The uid is the key for each lookup and module argument, so an entry without one is
        // dropped.
        if (d.uid.isEmpty())
            continue;
        d.id = quint32(o.value(QStringLiteral("index")).toInt());
        d.name = o.value(QStringLiteral("description")).toString();
        if (d.name.isEmpty())
            d.name = properties.value(QStringLiteral("device.description")).toString();
        d.builtIn = isBuiltIn(properties);
        // For a sink this is its monitor; a source's own entry of that key is
        // not relied on.
        if (properties.value(QStringLiteral("device.class")).toString() != QLatin1String("monitor"))
            d.monitorSource = o.value(QStringLiteral("monitor_source")).toString();
        devices << d;
    }
    return devices;
}

// Both targets must be non-null. They are written only on success, and a missing key leaves an
// empty name there.
bool parseServerInfo(const QByteArray &json, QString *defaultSink, QString *defaultSource)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    *defaultSink = o.value(QStringLiteral("default_sink_name")).toString();
    *defaultSource = o.value(QStringLiteral("default_source_name")).toString();
    return true;
}

QList<ModuleInfo> parseModules(const QByteArray &shortList)
{
    QList<ModuleInfo> modules;
    const QList<QByteArray> lines = shortList.split('\n');
    for (const QByteArray &line : lines) {
        // A line is index, name and argument parted by tabs, as in 31, module-loopback, source=...
        // A module without arguments may end after the name; lines with no numeric index are
        // skipped.
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 2)
            continue;
        bool ok = false;
        ModuleInfo m;
        m.index = fields.at(0).trimmed().toUInt(&ok);
        if (!ok)
            continue;
        m.name = QString::fromUtf8(fields.at(1));
        if (fields.size() > 2)
            m.argument = QString::fromUtf8(fields.at(2));
        modules << m;
    }
    return modules;
}

// One pass with a single index. For sink_name='A B' rate=48000 the key stops at "=", the quoted
// value runs to the closing quote and keeps its space, and the unquoted value ends at white space
// or the end. A repeated key keeps its last value.
QMap<QString, QString> parseModuleArguments(const QString &argument)
{
    QMap<QString, QString> result;
    int i = 0;
    const int n = argument.size();
    while (i < n) {
        while (i < n && argument.at(i).isSpace())
            ++i;
        const int keyStart = i;
        while (i < n && argument.at(i) != QLatin1Char('=') && !argument.at(i).isSpace())
            ++i;
        const QString key = argument.mid(keyStart, i - keyStart);
        if (i >= n || argument.at(i) != QLatin1Char('=')) {
            continue; // a bare word carries no value
        }
        ++i;
        QString value;
        if (i < n && (argument.at(i) == QLatin1Char('\'') || argument.at(i) == QLatin1Char('"'))) {
            const QChar quote = argument.at(i++);
            while (i < n && argument.at(i) != quote) {
                // The backslash is dropped and the next character taken as it is, so an escaped
                // quote does not end the value.
                if (argument.at(i) == QLatin1Char('\\') && i + 1 < n)
                    ++i;
                value += argument.at(i++);
            }
            // Steps over the closing quote. If it is missing, i ends at n + 1, which the i < n
            // tests allow for.
            ++i;
        } else {
            while (i < n && !argument.at(i).isSpace())
                value += argument.at(i++);
        }
        if (!key.isEmpty())
            result.insert(key, value);
    }
    return result;
}

// Matches the whole sink name, never a part of it. Given null sink 30 and its loopbacks 31 and 32,
// the result is 31, 32, 30: with the sink unloaded first, the loopbacks would end by themselves
// and their indexes would name nothing.
QList<quint32> aggregateModules(const QList<ModuleInfo> &modules, const QString &name)
{
    QList<quint32> loopbacks, sinks;
    for (const ModuleInfo &m : modules) {
        const QMap<QString, QString> args = parseModuleArguments(m.argument);
        if (m.name == QLatin1String("module-loopback") &&
            args.value(QStringLiteral("sink")) == name)
            loopbacks << m.index;
        else if (m.name == QLatin1String("module-null-sink") &&
                 args.value(QStringLiteral("sink_name")) == name)
            sinks << m.index;
    }
    return loopbacks + sinks;
}

// Accepts 1 to 127 characters, as one is required and up to 126 may follow; the anchors make the
// whole name count, so quotes and spaces are refused anywhere.
bool isValidObjectName(const QString &name)
{
    // No leading "-": pactl would read the name as one of its options.
    static const QRegularExpression valid(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._][A-Za-z0-9._-]{0,126}")));
    return valid.match(name).hasMatch();
}

QStringList nullSinkArgs(const QString &sinkName)
{
    if (!isValidObjectName(sinkName))
        return {};
    // The description sits in double quotes inside the single-quoted sink_properties value, so it
    // reaches the server as one argument.
    return {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
            quotedValue(QStringLiteral("sink_name"), sinkName),
            quotedValue(QStringLiteral("sink_properties"),
                        QStringLiteral("device.description=\"%1\"").arg(sinkName))};
}

QStringList loopbackArgs(const QString &source, const QString &sink)
{
    if (!isValidObjectName(source) || !isValidObjectName(sink))
        return {};
    // Fixed ends: when a device goes away the loopback ends with it instead
    // of wandering to whatever the server picks next.
    return {QStringLiteral("load-module"),
            QStringLiteral("module-loopback"),
            quotedValue(QStringLiteral("source"), source),
            quotedValue(QStringLiteral("sink"), sink),
            quotedValue(QStringLiteral("source_dont_move"), QStringLiteral("true")),
            quotedValue(QStringLiteral("sink_dont_move"), QStringLiteral("true"))};
}

bool pactl(const QStringList &args, QByteArray *output)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pactl"));
    if (program.isEmpty()) {
        qDebug() << "pactl not found";
        return false;
    }
    ChildProcess p;
    p.start(program, args, QIODevice::ReadOnly);
    // The stop on leaving hands a pactl that does not answer to the reaper.
    if (!p.waitForEnd(kPactlWaitMs)) {
        qDebug() << "pactl did not answer:" << args;
        return false;
    }
    // Copied before the exit check, so the output is filled even when pactl reports failure; after
    // a timeout it is left untouched.
    if (output)
        *output = p.process()->readAllStandardOutput();
    if (!p.succeeded()) {
        qDebug() << "pactl failed:" << args << p.process()->readAllStandardError().trimmed();
        return false;
    }
    return true;
}

bool parseServerState(const QByteArray &info, const QByteArray &sources, const QByteArray &sinks,
                      ServerState &state)
{
    state = ServerState();
    if (!parseServerInfo(info, &state.defaultSink, &state.defaultSource))
        return false;
    state.sources = parseDevices(sources);
    state.sinks = parseDevices(sinks);
    // Needs both lists parsed, as the link is recorded on the sink and written to the source here.
    // Only unreadable server info fails the call; an unreadable device list counts as empty.
    for (const AudioDevice &s : qAsConst(state.sinks)) {
        for (AudioDevice &d : state.sources) {
            if (!s.monitorSource.isEmpty() && d.uid == s.monitorSource)
                d.monitorOf = s.uid;
        }
    }
    return true;
}

bool readServer(ServerState &state)
{
    state = ServerState();
    QByteArray info, sources, sinks;
    const QString json = QStringLiteral("--format=json");
    // The first failure ends the chain, so a silent server costs one wait of 5 seconds, not three.
    // The three answers are separate snapshots, and a device may come or go between them.
    if (!pactl({json, QStringLiteral("info")}, &info) ||
        !pactl({json, QStringLiteral("list"), QStringLiteral("sources")}, &sources) ||
        !pactl({json, QStringLiteral("list"), QStringLiteral("sinks")}, &sinks))
        return false;
    return parseServerState(info, sources, sinks, state);
}

bool readModules(QList<ModuleInfo> &modules)
{
    QByteArray out;
    if (!pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")}, &out))
        return false;
    modules = parseModules(out);
    return true;
}

qint64 loadModule(const QStringList &args)
{
    if (args.isEmpty())
        return -1;
    QByteArray out;
    if (!pactl(args, &out))
        return -1;
    bool ok = false;
    const uint index = out.trimmed().toUInt(&ok);
    // The wider signed type keeps -1 apart from every 32-bit index.
    return ok ? qint64(index) : -1;
}

bool unloadModule(quint32 index)
{
    return pactl({QStringLiteral("unload-module"), QString::number(index)});
}

bool setDefaultSink(const QString &name)
{
    // Here the name is a bare argument without a key in front, so a leading "-" matters most.
    if (!isValidObjectName(name))
        return false;
    return pactl({QStringLiteral("set-default-sink"), name});
}

} // namespace pulse
