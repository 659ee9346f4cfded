// The recorder against the private sound server: segments, pause and resume,
// the join, its failures, and what is left behind.

#include "MyMessageBox.h"
#include "OutputNames.h"
#include "RecordPrivate.h"
#include "RecordSDK.h"
#include "SoundRig.h"
#include "TestMedia.h"
#include "init_resources.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace soundrig;

namespace {

// Filled by collect() and searched by logged(). init() empties it before each test and data row,
// so a match can't come from an earlier one.
QStringList gMessages;

// Replaces the message handler for the whole run, so a kept line must be echoed to stderr here or
// it would not be seen.
void collect(QtMsgType, const QMessageLogContext &, const QString &text)
{
    // ffmpeg's own chatter would bury the recorder's lines.
    if (text.startsWith("recordProcess ready"))
        return;
    gMessages << text;
    fprintf(stderr, "%s\n", qPrintable(text));
}

bool logged(const QString &text)
{
    for (const QString &m : qAsConst(gMessages)) {
        if (m.contains(text))
            return true;
    }
    return false;
}

// The whole listing is compared as text, so a module left loaded changes it, and so does one
// unloaded and loaded again under a new index.
QString modulesText()
{
    return pactlText({"list", "short", "modules"});
}

// In seconds. Text that is no number gives 0, which fails the length checks instead of passing
// unnoticed.
double duration(const QString &file)
{
    return testmedia::probeStreams(file).value("duration").toDouble();
}

QStringList segmentFolders()
{
    return QDir(segmentParentFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// What the page does to begin a recording from idle.
void begin(RecordSDK &sdk, int source, int format, const QString &path)
{
    sdk.setInputType(source);
    sdk.setFormat(format);
    const QString mic = sdk.micName();
    sdk.initDevices(mic, sdk.headphoneName());
    // The device has to match the source: 0 (everything) records MR-InputDevice, 2 the microphone
    // itself, and 1 (system sound) falls through to BlackHole 2ch.
    sdk.setDevice(source == 0 ? "MR-InputDevice" : source == 2 ? mic : "BlackHole 2ch");
    sdk.start(path);
}

// Clicks `button` of the prompt once it is up.
void answerPrompt(const QString &button)
{
    // Call this before the code that raises the prompt: the click comes from a timer, so it needs
    // an event loop running while the prompt is up.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, button] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<MyMessageBox *>(w) && w->isVisible()) {
                QTest::mouseClick(w->findChild<QPushButton *>(button), Qt::LeftButton);
                // The timer's own slot is running here, so it is deleted later; deleting it
                // directly would destroy the running lambda and its captures.
                poll->deleteLater();
                return;
            }
        }
    });
    poll->start(50);
}

} // namespace

// Qt Test runs the private slots in the order declared, so quitSavesRecording() has to stay last.
// init() and cleanup() surround each data row too.
class TestRecorder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void promptWithoutSource();
    void pauseAndResume();
    void threeSegmentsInOrder();
    void sources_data();
    void sources();
    void stopWhenPausedOrIdle();
    void secondRecordingDuringJoin();
    void captureFailures_data();
    void captureFailures();
    void unusableOutputFolder();
    void quitSavesRecording();

private:
    QString baseline_;
    std::unique_ptr<QTemporaryDir> out_;
    // Made once in initTestCase() and held until the test object goes, so it covers all the tests.
    std::unique_ptr<ShortLatency> latency_;
};

void TestRecorder::initTestCase()
{
    if (!present())
        QSKIP("needs the sound server of scripts/test");
    initTonariaResources();
    testmedia::useSystemTools();
    baseline_ = modulesText();
    QVERIFY(!baseline_.isEmpty());
    // A device left from an earlier run would become part of the baseline, and cleanup() would
    // then accept it as normal.
    QVERIFY(!baseline_.contains("MR-InputDevice"));
    latency_ = std::make_unique<ShortLatency>();
    qInstallMessageHandler(collect);
}

void TestRecorder::init()
{
    gMessages.clear();
    // Replacing the pointer destroys the previous QTemporaryDir, which deletes that test's
    // recordings from disk.
    out_ = std::make_unique<QTemporaryDir>();
}

void TestRecorder::cleanup()
{
    // The test's local RecordSDK is already destroyed here, so these checks cover what its
    // destruction leaves. The processes are waited for first; modules and segment folders are then
    // compared once, without waiting.
    QTRY_VERIFY_WITH_TIMEOUT(testmedia::childProcesses("ffmpeg").isEmpty(), 10000);
    QCOMPARE(modulesText(), baseline_);
    QCOMPARE(segmentFolders(), QStringList());
}

void TestRecorder::promptWithoutSource()
{
    RecordSDK sdk;
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/native");
    // A failed QVERIFY returns from the function at once. The guard still restores the variable,
    // without which the later tests would look for a server that doesn't exist.
    const auto restore = qScopeGuard([&] {
        if (server.isEmpty())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", server);
    });
    QVERIFY(!sdk.isMicAuthorized());

    answerPrompt("btnOK");
    sdk.requestMicPermission();
    QVERIFY(logged("request mic permission open setting"));
    QVERIFY(!logged("openMicPrivacySettings"));
    QVERIFY(!sdk.isMicAuthorized());

    // The messages are not cleared between the two rounds, so only the line that the first round
    // proved absent is checked here.
    answerPrompt("btnBack");
    sdk.requestMicPermission();
    QVERIFY(logged("openMicPrivacySettings"));
}

void TestRecorder::pauseAndResume()
{
    RecordSDK sdk;
    QSignalSpy failed(&sdk, &RecordSDK::recordFailed);
    QSignalSpy saved(&sdk, &RecordSDK::recordSaved);
    const QString path = out_->filePath("Rec0000.mp3");
    {
        Tone tone(kSystemSink, kSystemTone);
        begin(sdk, 1, 3, path);
        QTest::qWait(2000);
        sdk.pause();
        QTest::qWait(1000);
        // An empty path continues the paused recording, which is still saved under the path given
        // to begin().
        sdk.start(QString());
        QTest::qWait(2000);
        sdk.stop();
    }
    // Read while the configuration still describes this recording; the folder must be gone once
    // the join has ended.
    const QString folder = sdk.backEnd()->config().m_segmentDir;
    QTRY_COMPARE_WITH_TIMEOUT(sdk.backEnd()->runningJoins(), 0, 30000);
    QCOMPARE(failed.count(), 0);
    // Two seconds, a one-second pause and two more seconds give 4.0; a file that included the
    // pause would be about 5.0 and fail.
    QVERIFY2(qAbs(duration(path) - 4.0) < 0.5, qPrintable(QString::number(duration(path))));
    // The saved file's own length, as the row shows it.
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.at(0).at(0).toString(), path);
    QCOMPARE(saved.at(0).at(1).toLongLong(), qint64(duration(path) * 1000));
    // The windows run from 0.3 to 1.8 s and from 2.3 to 3.8 s, one on each side of the seam at
    // about 2 s, so a silent or lost segment shows up.
    const double first = bandLevel(path, kSystemTone, 0.3, 1.5);
    const double second = bandLevel(path, kSystemTone, 2.3, 1.5);
    QVERIFY2(first > -40 && second > -40, qPrintable(QString("%1 / %2 dB").arg(first).arg(second)));
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!outputnames::isOutputPathReserved(path));
}

void TestRecorder::threeSegmentsInOrder()
{
    RecordSDK sdk;
    const QString path = out_->filePath("Rec0000.mp3");
    begin(sdk, 1, 3, path);
    // Two rounds of pause and resume, with no wait between them, end two segments and leave a
    // third running for stop() to end.
    for (int i = 0; i < 2; ++i) {
        QTest::qWait(800);
        sdk.pause();
        sdk.start(QString());
    }
    QTest::qWait(800);
    sdk.stop();
    // The list is there until the join has ended.
    QFile list(sdk.backEnd()->config().m_listFile);
    QVERIFY(list.open(QIODevice::ReadOnly));
    QCOMPARE(list.readAll(),
             QByteArray("file 'Rec0001.mp3'\nfile 'Rec0002.mp3'\nfile 'Rec0003.mp3'\n"));
    QTRY_COMPARE_WITH_TIMEOUT(sdk.backEnd()->runningJoins(), 0, 30000);
    // Nominally 3 × 0.8 = 2.4 s. Only a lower bound is checked, leaving room for sound lost as
    // each segment starts.
    QVERIFY(duration(path) > 1.5);
    QVERIFY(!QFileInfo::exists(list.fileName()));
}

void TestRecorder::sources_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<bool>("systemHeard");
    QTest::addColumn<bool>("micHeard");
    QTest::newRow("microphone, MP3") << 2 << 3 << "mp3" << false << true;
    QTest::newRow("system sound, WAV") << 1 << 4 << "pcm_s16le" << true << false;
    QTest::newRow("all, WAV") << 0 << 4 << "pcm_s16le" << true << true;
}

void TestRecorder::sources()
{
    QFETCH(int, source);
    QFETCH(int, format);
    QFETCH(QString, codec);
    QFETCH(bool, systemHeard);
    QFETCH(bool, micHeard);
    RecordSDK sdk;
    const QString path = out_->filePath(format == 4 ? "Rec0000.wav" : "Rec0000.mp3");
    {
        // Both tones play in every row, so a missing one means that its source was left out, not
        // that nothing was playing.
        Tone system(kSystemSink, kSystemTone);
        Tone mic(kMicSink, kMicTone);
        begin(sdk, source, format, path);
        QTest::qWait(3000);
        sdk.stop();
    }
    QVERIFY(logged("录制结束"));
    QTRY_COMPARE_WITH_TIMEOUT(sdk.backEnd()->runningJoins(), 0, 30000);
    QCOMPARE(testmedia::probeStreams(path).value("codec_name"), codec);

    // Past the first second, by when the loopbacks carry sound.
    const double sys = bandLevel(path, kSystemTone, 1.0);
    const double mic = bandLevel(path, kMicTone, 1.0);
    const QByteArray levels = QString("system %1 dB, microphone %2 dB").arg(sys).arg(mic).toUtf8();
    // Compares two truths: at -60 dB the tone counts as unheard, which passes where false is
    // expected and fails where true is.
    QVERIFY2((sys > -40) == systemHeard, levels.constData());
    QVERIFY2((mic > -40) == micHeard, levels.constData());
    // The unheard tone must also lie 20 dB below the other: with the microphone at -25 dB, the
    // system tone has to be under -45 dB, stricter than -40.
    if (!systemHeard)
        QVERIFY2(sys < mic - 20, levels.constData());
    if (!micHeard)
        QVERIFY2(mic < sys - 20, levels.constData());
}

void TestRecorder::stopWhenPausedOrIdle()
{
    RecordSDK sdk;
    sdk.stop();
    QVERIFY(logged("CapturePrivate::stopCaptureAndRecord"));
    QCOMPARE(sdk.backEnd()->runningJoins(), 0);
    QVERIFY(sdk.backEnd()->config().m_listFile.isEmpty());

    const QString path = out_->filePath("Rec0000.mp3");
    begin(sdk, 1, 3, path);
    QTest::qWait(1000);
    sdk.pause();
    // Drops what the start and the pause logged, so the next check sees only what stop() writes.
    gMessages.clear();
    sdk.stop();
    // The segment had ended at the pause: no "q", the join at once.
    QVERIFY(!logged("录制结束"));
    QCOMPARE(sdk.backEnd()->runningJoins(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(sdk.backEnd()->runningJoins(), 0, 30000);
    QVERIFY(qAbs(duration(path) - 1.0) < 0.5);
}

void TestRecorder::secondRecordingDuringJoin()
{
    RecordSDK sdk;
    QSignalSpy failed(&sdk, &RecordSDK::recordFailed);
    const QString first = out_->filePath("Rec0000.mp3");
    const QString second = out_->filePath("Rec0001.mp3");
    begin(sdk, 1, 3, first);
    QTest::qWait(1500);
    sdk.stop();
    // Has to be read before the second begin(), after which the same configuration names the
    // second recording's folder.
    const QString firstFolder = sdk.backEnd()->config().m_segmentDir;
    QCOMPARE(sdk.backEnd()->runningJoins(), 1);
    QVERIFY(outputnames::isOutputPathReserved(first));

    begin(sdk, 1, 3, second);
    const QString secondFolder = sdk.backEnd()->config().m_segmentDir;
    QVERIFY(!secondFolder.isEmpty());
    QVERIFY(secondFolder != firstFolder);
    QTest::qWait(2500);
    sdk.stop();
    QTRY_COMPARE_WITH_TIMEOUT(sdk.backEnd()->runningJoins(), 0, 30000);
    QCOMPARE(failed.count(), 0);
    // The accepted ranges, 1.0 to 2.0 s here and 2.0 to 3.0 s for the second file, do not overlap,
    // so swapped or mixed segments fail.
    QVERIFY2(qAbs(duration(first) - 1.5) < 0.5, qPrintable(QString::number(duration(first))));
    QVERIFY2(qAbs(duration(second) - 2.5) < 0.5, qPrintable(QString::number(duration(second))));
    QVERIFY(!outputnames::isOutputPathReserved(first));
    QVERIFY(!outputnames::isOutputPathReserved(second));
}

void TestRecorder::captureFailures_data()
{
    // An empty field means the working value is kept, so each row breaks exactly one thing.
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("ffmpeg");
    QTest::newRow("missing microphone") << "No Such Microphone" << QString();
    QTest::newRow("missing ffmpeg") << QString() << "/nonexistent/ffmpeg";
}

void TestRecorder::captureFailures()
{
    QFETCH(QString, device);
    QFETCH(QString, ffmpeg);
    RecordSDK sdk;
    if (!ffmpeg.isEmpty())
        sdk.backEnd()->config().m_ffmpegPath = ffmpeg;
    QSignalSpy failed(&sdk, &RecordSDK::recordFailed);
    const QString path = out_->filePath("Rec0000.mp3");
    sdk.setInputType(2);
    sdk.setFormat(3);
    sdk.setDevice(device.isEmpty() ? sdk.micName() : device);
    sdk.start(path);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 2000);
    // Code 1 reports a capture that failed; unusableOutputFolder() expects 2 for a failed save.
    QCOMPARE(failed.at(0).at(0).toInt(), 1);
    QCOMPARE(failed.at(0).at(1).toString(), path);
    // Nothing was captured: no join, no file, nothing left.
    sdk.stop();
    QCOMPARE(sdk.backEnd()->runningJoins(), 0);
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(!outputnames::isOutputPathReserved(path));
    // The stop() after the failure must not report it a second time.
    QCOMPARE(failed.count(), 1);
}

void TestRecorder::unusableOutputFolder()
{
    RecordSDK sdk;
    QSignalSpy failed(&sdk, &RecordSDK::recordFailed);
    // The subfolder is never created. Capture still works because segments go to a folder of their
    // own, so the failure comes only at the join.
    const QString path = out_->filePath("gone/Rec0000.mp3");
    begin(sdk, 1, 3, path);
    QTest::qWait(1000);
    sdk.stop();
    const QString folder = sdk.backEnd()->config().m_segmentDir;
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
    QCOMPARE(failed.at(0).at(0).toInt(), 2);
    QCOMPARE(failed.at(0).at(1).toString(), path);
    QVERIFY(!QFileInfo::exists(path));
    // The recording is still there to be saved by hand.
    QVERIFY(QFileInfo(folder + "/Rec0001.mp3").size() > 0);
    // cleanup() expects no segment folders, so the one kept on purpose has to be removed here.
    QVERIFY(removeSegmentFolder(folder));
}

// Last: the application's event loop ends.
void TestRecorder::quitSavesRecording()
{
    RecordSDK sdk;
    const QString path = out_->filePath("Rec0000.mp3");
    // The aggregate is made for every source, and goes at quit.
    begin(sdk, 1, 3, path);
    QVERIFY(modulesText() != baseline_);
    QTimer::singleShot(1500, qApp, &QCoreApplication::quit);
    qApp->exec();
    // Checked straight after exec() returns, without waiting: the join must be complete by the
    // time the event loop has ended.
    QCOMPARE(sdk.backEnd()->state(), 0);
    QCOMPARE(sdk.backEnd()->runningJoins(), 0);
    QVERIFY2(qAbs(duration(path) - 1.5) < 0.6, qPrintable(QString::number(duration(path))));
}

QTEST_MAIN(TestRecorder)
#include "tst_recorder.moc"
