/*
 * Tests the sound layer against a running server: making, replacing and removing the aggregate (a
 * null sink fed by two loopbacks), choosing a source, and recording from each source with real
 * tones. initTestCase() stores the list of loaded modules, and the tests compare with it to show
 * that nothing was left behind or lost, so each has to remove what it loads. Without the rig,
 * initTestCase() skips the whole run. The tones and the latency holders are shared members, made
 * by the first capture row and released before the quit test.
 */
#include "CaptureConfig.h"
#include "OCInterface.h"
#include "SoundRig.h"
#include "TestMedia.h"
#include "UserInfoManager.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace soundrig;

namespace {

// Each line starts with the module's index, so comparing the whole text also shows a module that
// was unloaded and loaded again.
QString modulesText()
{
    return pactlText({"list", "short", "modules"});
}

// "module-loopback" lines that feed the aggregate, and the aggregate's sinks.
QStringList aggregateLoopbacks()
{
    QStringList lines;
    for (const QString &line : modulesText().split('\n')) {
        // Matches the quoted form that loopbackArgs() writes; a loopback with an unquoted sink
        // name is not counted.
        if (line.contains("module-loopback") && line.contains("sink='MR-InputDevice'"))
            lines << line;
    }
    return lines;
}

int aggregateSinks()
{
    int n = 0;
    for (const QString &line : pactlText({"list", "short", "sinks"}).split('\n')) {
        // Section 1 is the second column, the sink's name. It is compared as a whole, so names
        // that merely contain it do not count.
        if (line.section('\t', 1, 1) == "MR-InputDevice")
            ++n;
    }
    return n;
}

DeviceTable listDevices()
{
    QProcess p;
    p.start(gUserInfo->ffmpegPath, buildListDevicesArgs());
    if (!p.waitForFinished(20000))
        return {};
    // Both output streams are parsed, so it does not matter which of them carries the listing; log
    // lines in between are ignored by the parser.
    return parseDeviceList(p.readAllStandardError() + p.readAllStandardOutput());
}

} // namespace

class TestPulseLayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void permissionAndNames();
    void listing();
    void aggregateMadeAndRemoved();
    void leftoverReplaced();
    void refusedAggregates_data();
    void refusedAggregates();
    void sourceSelection();
    void captureFromEachSource_data();
    void captureFromEachSource();
    void quitRemovesAggregate();

private:
    // Stays empty when the rig is missing, which tells cleanupTestCase() to leave the server
    // alone.
    QString baseline_;
    std::unique_ptr<Tone> systemTone_;
    std::unique_ptr<Tone> micTone_;
    std::unique_ptr<ShortLatency> latency_;
};

void TestPulseLayer::initTestCase()
{
    if (!present())
        QSKIP("needs the sound server of scripts/test");
    testmedia::useSystemTools();
    baseline_ = modulesText();
    QVERIFY(!baseline_.isEmpty());
    QVERIFY(!baseline_.contains("MR-InputDevice"));
}

void TestPulseLayer::cleanupTestCase()
{
    latency_.reset();
    systemTone_.reset();
    micTone_.reset();
    if (!baseline_.isEmpty())
        pulse::pactl({"set-default-source", "test_sink.monitor"});
    if (!baseline_.isEmpty())
        QCOMPARE(modulesText(), baseline_);
}

void TestPulseLayer::permissionAndNames()
{
    OCInterface *oc = OCInterface::instance();
    QCOMPARE(oc->micPermissionStatus(), 0);
    QCOMPARE(oc->preferredMicName(), QString(kMicName));
    // No built-in output in the rig: the default sink's name.
    QCOMPARE(oc->preferredHeadphoneName(), QString("TestSink"));

    // Without a sound server there is nothing to record from.
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/native");
    // The answers are stored and checked only after PULSE_SERVER is restored. A failed check
    // returns at once and would leave the later tests with a server that does not exist.
    const int status = oc->micPermissionStatus();
    const QString mic = oc->preferredMicName();
    if (server.isEmpty())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", server);
    QCOMPARE(status, 1);
    QVERIFY(mic.isEmpty());
}

void TestPulseLayer::listing()
{
    const DeviceTable table = listDevices();
    QCOMPARE(table.value(kMicName), QString(kMicSource));
    // The system sound is listed as the server's special name, not as a certain monitor, so it
    // follows the default sink.
    QCOMPARE(table.value("BlackHole 2ch"), QString("@DEFAULT_MONITOR@"));
    QCOMPARE(table.value("test_sink"), QString("test_sink.monitor"));
    QVERIFY(!table.contains("MR-InputDevice"));
}

void TestPulseLayer::aggregateMadeAndRemoved()
{
    OCInterface *oc = OCInterface::instance();
    // The first name selects the microphone, the second the output; the loopbacks checked below
    // come from that microphone and from the output's monitor.
    oc->prepareDevices(oc->preferredMicName(), oc->preferredHeadphoneName());
    QCOMPARE(aggregateSinks(), 1);
    QStringList loops = aggregateLoopbacks();
    QCOMPARE(loops.size(), 2);
    QVERIFY(loops.filter("source='test_mic_in'").size() == 1);
    QVERIFY(loops.filter("source='test_sink.monitor'").size() == 1);
    QCOMPARE(oc->manager().aggregateInputDevcie.uid, QString("MR-InputDevice.monitor"));
    QCOMPARE(oc->manager().builtInputDevice.uid, QString(kMicSource));
    QCOMPARE(oc->manager().soundflowerInputDevcie.uid, QString("test_sink.monitor"));
    QCOMPARE(listDevices().value("MR-InputDevice"), QString("MR-InputDevice.monitor"));
    // The default sink stays the user's.
    QCOMPARE(pactlText({"get-default-sink"}).trimmed(), QString(kSystemSink));

    // The next recording replaces the aggregate instead of adding one.
    oc->prepareDevices(oc->preferredMicName(), oc->preferredHeadphoneName());
    QCOMPARE(aggregateSinks(), 1);
    QCOMPARE(aggregateLoopbacks().size(), 2);

    oc->restoreDevices();
    QCOMPARE(aggregateSinks(), 0);
    // Equal to the text from the start: both loopbacks and the sink are gone, and no other module
    // was touched.
    QCOMPARE(modulesText(), baseline_);
    QVERIFY(!oc->manager().aggregateInputDevcie.isSet());
    QVERIFY(!listDevices().contains("MR-InputDevice"));
    // Nothing of ours to remove: no call changes the server.
    oc->restoreDevices();
    QCOMPARE(modulesText(), baseline_);
}

void TestPulseLayer::leftoverReplaced()
{
    // What a crashed run leaves: the sink and one loopback.
    QVERIFY(pulse::loadModule(pulse::nullSinkArgs("MR-InputDevice")) >= 0);
    // The sink is loaded first because a loopback needs it to connect to. A negative result stands
    // for failure.
    QVERIFY(pulse::loadModule(pulse::loopbackArgs("test_sink.monitor", "MR-InputDevice")) >= 0);
    QCOMPARE(aggregateSinks(), 1);

    // A new manager has loaded neither module, so it can only find the leftovers by looking at the
    // server's modules.
    MRRecordManager manager;
    QCOMPARE(manager.prepareDevice(kMicName, "TestSink"), 0);
    QCOMPARE(aggregateSinks(), 1);
    QCOMPARE(aggregateLoopbacks().size(), 2);
    manager.restoreDevice();
    QCOMPARE(modulesText(), baseline_);
}

void TestPulseLayer::refusedAggregates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // The quote would end the source's value and let a second sink_name follow as an argument of
    // its own.
    QTest::newRow("quote in a source") << "MR-InputDevice" << kMicSource << "x' sink_name='y";
    QTest::newRow("space in the name") << "MR InputDevice" << kMicSource << "test_sink.monitor";
    QTest::newRow("special name") << "MR-InputDevice"
                                  << "@DEFAULT_SOURCE@"
                                  << "test_sink.monitor";
    // Loaded in part, then taken back.
    QTest::newRow("no such source") << "MR-InputDevice" << kMicSource << "no_such_source";
}

void TestPulseLayer::refusedAggregates()
{
    QFETCH(QString, name);
    QFETCH(QString, first);
    QFETCH(QString, second);
    MRRecordManager manager;
    // The exact code does not matter here, only that it is not 0 and that the modules are as
    // before.
    QVERIFY(manager.createAggregateDevice(name, first, second) != 0);
    QCOMPARE(modulesText(), baseline_);
    // After a refusal there is nothing to undo, and restoring must not remove modules that belong
    // to others.
    manager.restoreDevice();
    QCOMPARE(modulesText(), baseline_);
}

void TestPulseLayer::sourceSelection()
{
    // Has to be a new manager: one that found a microphone before keeps using it, as shown further
    // down, and would not return 80.
    MRRecordManager fresh;
    // A microphone name that matches nothing: code 80, nothing loaded.
    QCOMPARE(fresh.prepareDevice("No Such Microphone", "TestSink"), 80);
    QCOMPARE(fresh.prepareDevice(QString(), "TestSink"), 80);
    QCOMPARE(modulesText(), baseline_);
    // The input side done, an unknown output is only reported.
    QCOMPARE(fresh.prepareDevice(kMicName, "No Such Output"), 90);
    // Code 90 comes after the aggregate is loaded, so despite the nonzero result there is
    // something for restoreDevice() to remove.
    QCOMPARE(aggregateSinks(), 1);
    // The microphone found before is still used.
    QCOMPARE(fresh.prepareDevice("No Such Microphone", "TestSink"), 0);
    QCOMPARE(fresh.builtInputDevice.uid, QString(kMicSource));
    fresh.restoreDevice();

    OCInterface *oc = OCInterface::instance();
    oc->prepareDevices(kMicName, "TestSink");
    // The order counts: 7 changes nothing, so its row expects the microphone chosen by the row
    // before it.
    const struct
    {
        int pageSource;
        QString uid;
    } cases[] = {
        {0, "MR-InputDevice.monitor"},
        {1, "test_sink.monitor"},
        {2, kMicSource},
        {7, kMicSource}, // only logged
        {3, kMicSource},
    };
    for (const auto &c : cases) {
        oc->setRecordType(c.pageSource);
        QCOMPARE(oc->manager().selectInputDevice.uid, c.uid);
    }
    // The system's defaults are not touched.
    QCOMPARE(pactlText({"get-default-source"}).trimmed(), QString("test_sink.monitor"));
    oc->restoreDevices();
    QCOMPARE(modulesText(), baseline_);
}

void TestPulseLayer::captureFromEachSource_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("systemTone");
    QTest::addColumn<bool>("micTone");
    QTest::newRow("system sound") << 1 << "@DEFAULT_MONITOR@" << true << false;
    QTest::newRow("microphone") << 2 << QString(kMicSource) << false << true;
    QTest::newRow("both") << 0 << "MR-InputDevice.monitor" << true << true;
}

// Each source recorded the way the recorder does it: device listing, pick,
// capture command line, "q" on standard input to end the segment.
void TestPulseLayer::captureFromEachSource()
{
    QFETCH(int, type);
    QFETCH(QString, input);
    QFETCH(bool, systemTone);
    QFETCH(bool, micTone);
    // Made once and kept for all rows, because starting them takes about 3.1 s: 300 ms for each
    // tone and 2500 ms for the latency.
    if (!systemTone_) {
        systemTone_.reset(new Tone(kSystemSink, kSystemTone));
        micTone_.reset(new Tone(kMicSink, kMicTone));
        latency_ = std::make_unique<ShortLatency>();
    }
    // Both tones play in every row, also the one that must not be heard, so a wrong source shows
    // up as the wrong tone.
    QVERIFY(systemTone_->running());
    QVERIFY(micTone_->running());

    // The default source differs from the default sink's monitor, so taking
    // one for the other shows.
    QVERIFY(pulse::pactl({"set-default-source", kMicSource}));

    OCInterface *oc = OCInterface::instance();
    const QString micName = oc->preferredMicName();
    // Only the "both" row records the aggregate. It has to exist before listDevices() is called,
    // or the pick would not find its monitor.
    if (type == 0)
        oc->prepareDevices(micName, oc->preferredHeadphoneName());

    QTemporaryDir dir;
    CaptureConfig config;
    setFfmpegPath(config);
    config.m_inputType = type;
    // Format 4 is wav with 16-bit samples, so no lossy encoder affects the measured levels.
    config.m_format = 4;
    config.m_deviceName = micName;
    config.m_segmentDir = dir.path();
    pickCaptureDevices(config, listDevices());
    QCOMPARE(config.m_inputAudioDevice, input);

    QProcess capture;
    capture.start(config.m_ffmpegPath, buildAudioRecordArgs(config));
    QVERIFY(capture.waitForStarted());
    QTest::qWait(3000);
    // Ending this way lets ffmpeg complete the file's header and exit with 0, which a kill would
    // not.
    capture.write("q");
    QVERIFY(capture.waitForFinished(5000));
    // The server is put back before the results are checked, since a failed check returns at once.
    oc->restoreDevices();
    QVERIFY(pulse::pactl({"set-default-source", "test_sink.monitor"}));
    QCOMPARE(capture.exitCode(), 0);
    // At 48 kHz, stereo and 16 bits, 3 s would be 3 * 48000 * 4 = 576000 bytes; the limit is about
    // half a second of that.
    QVERIFY(QFileInfo(config.m_segmentFile).size() > 100000);

    // Past the first second, by when the loopbacks carry sound.
    const double system = bandLevel(config.m_segmentFile, kSystemTone, 1.0);
    const double mic = bandLevel(config.m_segmentFile, kMicTone, 1.0);
    const QByteArray levels =
        QStringLiteral("system %1 dB, microphone %2 dB").arg(system).arg(mic).toUtf8();
    // The tones play at -21 dB; a missing one measures below -70 dB.
    qInfo() << levels;
    // The limit of -35 dB lies between the two cases, 14 dB below a playing tone and 35 dB above a
    // missing one. Comparing with the flag checks both that a wanted tone is there and that an
    // unwanted one is not.
    QVERIFY2((system > -35) == systemTone, levels.constData());
    QVERIFY2((mic > -35) == micTone, levels.constData());
    // The unwanted tone must also be 30 dB below the wanted one: with the microphone at -21 dB,
    // the system tone has to stay under -51 dB.
    if (!systemTone)
        QVERIFY2(system < mic - 30, levels.constData());
    if (!micTone)
        QVERIFY2(mic < system - 30, levels.constData());
}

void TestPulseLayer::quitRemovesAggregate()
{
    latency_.reset();
    systemTone_.reset();
    micTone_.reset();
    OCInterface *oc = OCInterface::instance();
    oc->prepareDevices(kMicName, "TestSink");
    QCOMPARE(aggregateSinks(), 1);
    // The program's end: the event loop returns and the application says so.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    // quit() does nothing before the event loop runs, so the timer calls it from inside exec().
    qApp->exec();
    // This test does not call restoreDevices(); the aggregate has to be removed by what happens
    // when the application quits.
    QCOMPARE(aggregateSinks(), 0);
    QCOMPARE(modulesText(), baseline_);
}

QTEST_GUILESS_MAIN(TestPulseLayer)
#include "tst_pulselayer.moc"
