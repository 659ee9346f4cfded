/*
 * Checks how the pulse functions turn fixed pactl answers into devices, server state and modules,
 * and how they build the command lines that load the aggregate's modules. The parsers and the
 * builders are also tested against each other: arguments made by nullSinkArgs() and loopbackArgs()
 * must be recognised again by aggregateModules(), or cleaning up would miss them. Last comes the
 * choice of a preferred device name from a list. Each "_data" slot fills a table, and QtTest runs
 * the slot of the same name once for each row.
 */
#include "Fixtures.h"
#include "OCInterface.h"
#include "PulseAudio.h"

#include <QFile>
#include <QtTest>

using pulse::AudioDevice;

namespace {

// Without a uid the name serves as one, so a row can give a device's name as the current device,
// as "last built-in" does with "USB".
AudioDevice device(const QString &name, bool builtIn, const QString &uid = QString())
{
    AudioDevice d;
    d.name = name;
    d.uid = uid.isEmpty() ? name : uid;
    d.builtIn = builtIn;
    return d;
}

} // namespace

// Lets the list be a column of a test table and be read back with QFETCH; preferredName() depends
// on it.
Q_DECLARE_METATYPE(QList<AudioDevice>)

class TestAudioDevices : public QObject
{
    Q_OBJECT

private slots:
    void serverState();
    void unreadableAnswers();
    void modules();
    void moduleArguments_data();
    void moduleArguments();
    void objectNames_data();
    void objectNames();
    void moduleCommandLines();
    void preferredName_data();
    void preferredName();
};

void TestAudioDevices::serverState()
{
    pulse::ServerState state;
    QVERIFY(pulse::parseServerState(fixture("pactl-info.json"), fixture("pactl-sources.json"),
                                    fixture("pactl-sinks.json"), state));
    QCOMPARE(state.defaultSink, QString("alsa_output.pci-0000_00_1f.3.analog-stereo"));
    QCOMPARE(state.defaultSource, QString("alsa_input.usb-0d8c_USB_Sound_Device-00.mono-fallback"));
    // The checks below go by position, so both the order of the devices in the fixtures and the
    // parser keeping that order matter.
    QCOMPARE(state.sources.size(), 4);
    QCOMPARE(state.sinks.size(), 3);

    const AudioDevice &mic = state.sources.at(1);
    QCOMPARE(mic.name, QString("Built-in Audio Analog Stereo"));
    QCOMPARE(mic.uid, QString("alsa_input.pci-0000_00_1f.3.analog-stereo"));
    QCOMPARE(mic.id, 1u);
    QVERIFY(mic.builtIn);
    QVERIFY(mic.monitorOf.isEmpty());

    const AudioDevice &usb = state.sources.at(2);
    // The quotes belong to the description itself and must come out of the JSON without their
    // escapes.
    QCOMPARE(usb.name, QString("USB Sound Device \"Mono\""));
    // The id is the server's index, not the place in the list: this device is at position 2 and
    // has id 4.
    QCOMPARE(usb.id, 4u);
    QVERIFY(!usb.builtIn);

    // A monitor of a built-in card is no built-in input.
    QVERIFY(!state.sources.at(0).builtIn);
    QCOMPARE(state.sources.at(0).monitorOf, QString("alsa_output.pci-0000_00_1f.3.analog-stereo"));
    // The link is kept in both directions: the source names its sink here, and the sink names its
    // monitor source below.
    QCOMPARE(state.sources.at(3).monitorOf, QString("MR-InputDevice"));

    QVERIFY(state.sinks.at(0).builtIn);
    QVERIFY(!state.sinks.at(1).builtIn);
    QVERIFY(!state.sinks.at(2).builtIn);
    QCOMPARE(state.sinks.at(2).monitorSource, QString("MR-InputDevice.monitor"));

    // The system sound: the default sink's monitor, not the default source.
    const AudioDevice *monitor = state.defaultMonitor();
    // defaultMonitor() gives a pointer that is null when nothing fits, so it is checked before it
    // is used.
    QVERIFY(monitor);
    QCOMPARE(monitor->uid, QString("alsa_output.pci-0000_00_1f.3.analog-stereo.monitor"));
}

void TestAudioDevices::unreadableAnswers()
{
    // A plain error message and JSON cut off in the middle both give an empty list, the same
    // result as a server without devices.
    QVERIFY(pulse::parseDevices("Connection failure: Connection refused\n").isEmpty());
    QVERIFY(pulse::parseDevices("[{\"index\":0,").isEmpty());
    QVERIFY(pulse::parseDevices("[]").isEmpty());
    pulse::ServerState state;
    // An empty info answer fails the whole parse although both lists are valid JSON. An empty
    // object is enough for it to succeed, as the next call shows.
    QVERIFY(!pulse::parseServerState("", "[]", "[]", state));
    // Without a default sink there is no system sound.
    QVERIFY(pulse::parseServerState("{}", fixture("pactl-sources.json"), "[]", state));
    QVERIFY(!state.defaultMonitor());
}

void TestAudioDevices::modules()
{
    const QList<pulse::ModuleInfo> modules = pulse::parseModules(fixture("pactl-modules.txt"));
    QCOMPARE(modules.size(), 6);
    QCOMPARE(modules.at(0).index, 0u);
    QCOMPARE(modules.at(0).name, QString("module-device-restore"));
    QVERIFY(modules.at(0).argument.isEmpty());
    // The index comes from the line and is not the position: entry 3 has index 22. It is this
    // number that aggregateModules() returns.
    QCOMPARE(modules.at(3).index, 22u);
    QCOMPARE(modules.at(3).argument,
             QString("sink_name='MR-InputDevice' sink_properties='device.description=\"MR-"
                     "InputDevice\"'"));
    // Both loopbacks into the aggregate (quoted or not), then its sink; not
    // the loopback into another sink.
    QCOMPARE(pulse::aggregateModules(modules, "MR-InputDevice"), (QList<quint32>{21, 23, 22}));
    // The sink name is compared as a whole, so the beginning of a name does not select the
    // aggregate's modules.
    QVERIFY(pulse::aggregateModules(modules, "MR-Input").isEmpty());
    // Lines that do not have the form of a module entry are dropped, also when they contain a tab.
    QVERIFY(pulse::parseModules("garbage\n\nx\ty\n").isEmpty());
}

void TestAudioDevices::moduleArguments_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // An unquoted value ends at the first space, so the value is "a" and "b=c" is the next
    // argument.
    QTest::newRow("bare") << "sink_name=a b=c"
                          << "sink_name"
                          << "a";
    QTest::newRow("single quotes") << "sink='MR-InputDevice' x=1"
                                   << "sink"
                                   << "MR-InputDevice";
    QTest::newRow("double quotes") << "device_id=\"0\" name=\"pci\""
                                   << "name"
                                   << "pci";
    // Only the outer quotes are taken off; the double quotes inside belong to the value.
    QTest::newRow("nested quotes") << "sink_properties='device.description=\"Two Words\"'"
                                   << "sink_properties"
                                   << "device.description=\"Two Words\"";
    // The parser sees a='it\'s' b=2. The backslash keeps the quote from ending the value and is
    // itself removed.
    QTest::newRow("escape") << "a='it\\'s' b=2"
                            << "a"
                            << "it's";
    // A quoted sink name inside another value is no sink name.
    QTest::newRow("not a key") << "x='sink=MR-InputDevice'"
                               << "sink"
                               << "";
    // A word without "=" is skipped, and reading goes on with the argument after it.
    QTest::newRow("bare word") << "flag sink=s"
                               << "sink"
                               << "s";
}

void TestAudioDevices::moduleArguments()
{
    QFETCH(QString, argument);
    QFETCH(QString, key);
    QFETCH(QString, value);
    // value() gives an empty string for a missing key, which is what the "not a key" row expects.
    QCOMPARE(pulse::parseModuleArguments(argument).value(key), value);
}

void TestAudioDevices::objectNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("aggregate") << "MR-InputDevice" << true;
    QTest::newRow("alsa") << "alsa_input.pci-0000_00_1f.3.analog-stereo" << true;
    QTest::newRow("monitor") << "test_sink.monitor" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("space") << "BlackHole 2ch" << false;
    QTest::newRow("quote") << "a'b" << false;
    QTest::newRow("double quote") << "a\"b" << false;
    // Such a name, put into the module's arguments, could bring in a second sink_name.
    QTest::newRow("argument") << "x sink_name=y" << false;
    QTest::newRow("special name") << "@DEFAULT_MONITOR@" << false;
    QTest::newRow("line feed") << "a\nb" << false;
    // pactl would take these for its own options.
    QTest::newRow("leading dash") << "-h" << false;
    QTest::newRow("long option") << "--server=x" << false;
    // A dash is refused only as the first character.
    QTest::newRow("inner dash") << "a-" << true;
    // In a regular expression "$" also matches before a final line feed, so this needs a row apart
    // from the line feed in the middle.
    QTest::newRow("trailing line feed") << "abc\n" << false;
    // The limit lies between these two rows: 127 characters are accepted, 128 are not.
    QTest::newRow("127") << QString(127, 'a') << true;
    QTest::newRow("128") << QString(128, 'a') << false;
}

void TestAudioDevices::objectNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(pulse::isValidObjectName(name), valid);
    // The builders refuse a bad name by returning an empty list instead of a command line.
    // loopbackArgs() does so for the source as well as for the sink, hence the two calls.
    QCOMPARE(pulse::nullSinkArgs(name).isEmpty(), !valid);
    QCOMPARE(pulse::loopbackArgs(name, "MR-InputDevice").isEmpty(), !valid);
    QCOMPARE(pulse::loopbackArgs("test_mic_in", name).isEmpty(), !valid);
}

void TestAudioDevices::moduleCommandLines()
{
    QCOMPARE(pulse::nullSinkArgs("MR-InputDevice"),
             (QStringList{"load-module", "module-null-sink", "sink_name='MR-InputDevice'",
                          "sink_properties='device.description=\"MR-InputDevice\"'"}));
    // The two "dont_move" arguments keep the server from moving the loopback to another device,
    // which would break the link between the source and the aggregate.
    QCOMPARE(
        pulse::loopbackArgs("test_mic_in", "MR-InputDevice"),
        (QStringList{"load-module", "module-loopback", "source='test_mic_in'",
                     "sink='MR-InputDevice'", "source_dont_move='true'", "sink_dont_move='true'"}));
    // What we load is what we find again when cleaning up.
    pulse::ModuleInfo sink{4, "module-null-sink",
                           pulse::nullSinkArgs("MR-InputDevice").mid(2).join(' ')};
    // mid(2) drops "load-module" and the module's name; what remains, joined by spaces, is the
    // argument text that aggregateModules() searches.
    pulse::ModuleInfo loop{5, "module-loopback",
                           pulse::loopbackArgs("test_mic_in", "MR-InputDevice").mid(2).join(' ')};
    // The sink is passed in first, yet the loopback's index 5 comes before the sink's 4: the
    // result puts loopbacks first whatever the order of the input.
    QCOMPARE(pulse::aggregateModules({sink, loop}, "MR-InputDevice"), (QList<quint32>{5, 4}));
}

void TestAudioDevices::preferredName_data()
{
    QTest::addColumn<QList<AudioDevice>>("devices");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("expected");

    // The result is the wanted name that was passed in, not the device's full name, so " (USB)" is
    // missing from it.
    QTest::newRow("external first") << QList<AudioDevice>{device("外置麦克风 (USB)", false),
                                                          device("MacBook Pro Microphone", true)}
                                    << QString() << "外置麦克风";
    QTest::newRow("english external after built-in")
        << QList<AudioDevice>{device("Built-in Audio", true),
                              device("External Microphone Jack", false)}
        << QString() << "External Microphone";
    // With no external microphone the last built-in device wins, even over the current device
    // "USB".
    QTest::newRow("last built-in")
        << QList<AudioDevice>{device("Internal A", true), device("USB", false),
                              device("Internal B", true)}
        << "USB"
        << "Internal B";
    // The current device is given by uid, and the result is its name: "usb2" leads to "USB Two".
    QTest::newRow("no built-in: current")
        << QList<AudioDevice>{device("USB One", false, "usb1"), device("USB Two", false, "usb2")}
        << "usb2"
        << "USB Two";
    // A current device that is not in the list gives an empty name; the only device present is not
    // taken in its place.
    QTest::newRow("nothing") << QList<AudioDevice>{device("USB One", false)} << "gone" << QString();
    QTest::newRow("empty list") << QList<AudioDevice>() << QString() << QString();
}

void TestAudioDevices::preferredName()
{
    QFETCH(QList<AudioDevice>, devices);
    QFETCH(QString, current);
    QFETCH(QString, expected);
    QCOMPARE(OCInterface::preferredName(devices, current, "外置麦克风", "External Microphone"),
             expected);
}

// Makes a QCoreApplication, so no display is needed. The ".moc" include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestAudioDevices)
#include "tst_audiodevices.moc"
