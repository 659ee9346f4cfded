#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The sound server as the recorder sees it: sources (inputs), sinks (outputs)
// and modules, read and changed through `pactl` with argument lists.
namespace pulse {

struct AudioDevice
{
    QString name;   // what the user sees (the device description)
    QString uid;    // the server's object name
    quint32 id = 0; // the server's index
    bool builtIn = false;
    QString monitorOf;     // a monitor source: the sink whose sound it carries
    QString monitorSource; // a sink: its monitor source

    bool isSet() const { return !uid.isEmpty(); }
};

struct ModuleInfo
{
    quint32 index = 0;
    QString name;
    QString argument;
};

struct ServerState
{
    QList<AudioDevice> sources;
    QList<AudioDevice> sinks;
    QString defaultSource;
    QString defaultSink;

    const AudioDevice *source(const QString &uid) const;
    const AudioDevice *sink(const QString &uid) const;
    // The source that carries what the default sink plays.
    const AudioDevice *defaultMonitor() const;
};

// Parsers of pactl's output ("-f json list sources|sinks", "-f json info",
// "list short modules").
QList<AudioDevice> parseDevices(const QByteArray &json);
bool parseServerInfo(const QByteArray &json, QString *defaultSink, QString *defaultSource);
// The three answers together; links each monitor source to its sink.
bool parseServerState(const QByteArray &info, const QByteArray &sources, const QByteArray &sinks,
                      ServerState &state);
QList<ModuleInfo> parseModules(const QByteArray &shortList);
// Module arguments as the server parses them: key=value, values optionally in
// single or double quotes with backslash escapes.
QMap<QString, QString> parseModuleArguments(const QString &argument);

// The modules that make up the aggregate sink `name` (its loopbacks, then
// the null sink itself), in the order in which they are unloaded.
QList<quint32> aggregateModules(const QList<ModuleInfo> &modules, const QString &name);

// Object names the server itself would accept; only these go into module
// arguments, so no name can add or change an argument.
bool isValidObjectName(const QString &name);

// Whole pactl argument lists; every value quoted whole.
QStringList nullSinkArgs(const QString &sinkName);
QStringList loopbackArgs(const QString &source, const QString &sink);

// Running pactl (found on PATH). Each call waits at most a few seconds.
bool pactl(const QStringList &args, QByteArray *output = nullptr);
bool readServer(ServerState &state);
bool readModules(QList<ModuleInfo> &modules);
// Returns the new module's index, or -1.
qint64 loadModule(const QStringList &args);
bool unloadModule(quint32 index);
bool setDefaultSink(const QString &name);

} // namespace pulse
