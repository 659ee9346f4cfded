/*
 * Follows a recording from the list of devices to the joined file: parsing ffmpeg's listing,
 * picking an input, naming segments, building the capture command, writing the concat list and
 * joining. A CaptureConfig carries the state from step to step. pickCaptureDevices() sets the
 * input that buildAudioRecordArgs() uses, which in turn sets the segment file and adds to the
 * segments that writeConcatList() puts into the list read by buildConcatArgs(). Most tests set the
 * fields they need by hand and check one step; join() runs the later steps together with a real
 * ffmpeg.
 */
#include "CaptureConfig.h"
#include "Fixtures.h"
#include "MediaProbe.h"
#include "MediaProfile.h"
#include "Paths.h"
#include "TestMedia.h"
#include "UserInfoManager.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Only the permission bits are returned, without the file type. A path that cannot be examined
// gives -1, which equals none of the modes the tests expect. stat() follows links, so for a link
// this is the mode of its target.
int modeOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return st.st_mode & 0777;
}

// QVERIFY returns from the function it stands in, so this helper has to be void. After a failure
// the calling test goes on, but is already marked as failed.
void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

} // namespace

class TestCaptureConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listingArguments();
    void parseListing_data();
    void parseListing();
    void pickDevice_data();
    void pickDevice();
    void segmentNames_data();
    void segmentNames();
    void recordArguments_data();
    void recordArguments();
    void segmentFolderIsPrivate();
    void concatList();
    void join_data();
    void join();

private:
    // Belongs to the test object, so the folder lasts through all the tests and is deleted with
    // the object.
    QTemporaryDir home_;
};

void TestCaptureConfig::initTestCase()
{
    QVERIFY(home_.isValid());
    // Set before any test asks for the data folder: segmentFolderIsPrivate() deletes the "tmp"
    // folder in it and puts a link there, which must not happen in the user's own data.
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    testmedia::useSystemTools();
}

void TestCaptureConfig::listingArguments()
{
    QCOMPARE(buildListDevicesArgs(), (QStringList{"-hide_banner", "-sources", "pulse"}));
    CaptureConfig config;
    setFfmpegPath(config);
    // The path is taken from gUserInfo, so useSystemTools() in initTestCase() has to come first.
    QCOMPARE(config.m_ffmpegPath, gUserInfo->ffmpegPath);
    QVERIFY(!config.m_ffmpegPath.isEmpty());
}

void TestCaptureConfig::parseListing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("values");

    // A device can be looked up by its description and by its name. A monitor is entered under its
    // sink's name, so "MR-InputDevice" leads to "MR-InputDevice.monitor". "USB Sound Device
    // [Mono]" shows that brackets inside a description are kept.
    QTest::newRow("desktop") << fixture("ffmpeg-sources-desktop.txt")
                             << QStringList{"Built-in Audio Analog Stereo",
                                            "USB Sound Device [Mono]",
                                            "alsa_input.pci-0000_00_1f.3.analog-stereo",
                                            "alsa_output.pci-0000_00_1f.3.analog-stereo",
                                            "MR-InputDevice",
                                            "BlackHole 2ch"}
                             << QStringList{"alsa_input.pci-0000_00_1f.3.analog-stereo",
                                            "alsa_input.usb-0d8c_USB_Sound_Device-00.mono-fallback",
                                            "alsa_input.pci-0000_00_1f.3.analog-stereo",
                                            "alsa_output.pci-0000_00_1f.3.analog-stereo.monitor",
                                            "MR-InputDevice.monitor",
                                            "@DEFAULT_MONITOR@"};
    // Descriptions come translated; the aggregate is still found by its name.
    QTest::newRow("translated server")
        << fixture("ffmpeg-sources-zh.txt")
        << QStringList{"内置音频 模拟立体声", "MR-InputDevice", "BlackHole 2ch"}
        << QStringList{"alsa_input.pci-0000_00_1b.0.analog-stereo", "MR-InputDevice.monitor",
                       "@DEFAULT_MONITOR@"};
    // Without any sink there is no system sound to record.
    QTest::newRow("no sink") << fixture("ffmpeg-sources-nosink.txt")
                             << QStringList{"USB Mic", "alsa_input.usb-Mic-00.analog-mono"}
                             << QStringList{"alsa_input.usb-Mic-00.analog-mono",
                                            "alsa_input.usb-Mic-00.analog-mono"};
    // The text of a failed listing gives an empty table, as empty output does, so the table alone
    // does not tell the two apart.
    QTest::newRow("server unreachable")
        << fixture("ffmpeg-sources-error.txt") << QStringList() << QStringList();
    QTest::newRow("empty") << QByteArray() << QStringList() << QStringList();
    // ffmpeg's own bracketed log lines are no devices; nothing after a zero
    // byte is read.
    static const char withZero[] = "[pulse @ 0x55d0c3a0] pa_context_connect() [1] failed\n"
                                   "  mic_a [Mic A] (none)\n"
                                   "\0  mic_b [Mic B] (none)\n";
    // sizeof counts the closing zero of the literal, and the "- 1" takes off just that one. The
    // length has to be given because a byte array made from the bare pointer would end at the zero
    // in the middle, and the row would test nothing.
    QTest::newRow("log lines and zero byte")
        << QByteArray(withZero, sizeof(withZero) - 1) << QStringList{"Mic A", "mic_a"}
        << QStringList{"mic_a", "mic_a"};
    // A later line with the same description replaces the earlier entry.
    QTest::newRow("same description")
        << QByteArray("  mic_a [Mic] (none)\n  mic_b [Mic] (none)\n")
        << QStringList{"Mic", "mic_a", "mic_b"} << QStringList{"mic_b", "mic_a", "mic_b"};
}

void TestCaptureConfig::parseListing()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, values);
    const DeviceTable table = parseDeviceList(text);
    // Only the listed keys are compared; the table may hold further entries that a row does not
    // name.
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(table.value(keys.at(i)), values.at(i));
    // A row without keys would otherwise pass without any check, so here it means that the table
    // must be empty.
    if (keys.isEmpty())
        QVERIFY(table.isEmpty());
    // The entry for the system sound is made only when the listing shows a monitor. Without one it
    // would offer a source that cannot be recorded.
    if (!text.contains(".monitor"))
        QVERIFY(!table.contains(kLoopbackInputName));
    // This device stands behind the zero byte in the row made for that.
    QVERIFY(!table.contains("Mic B"));
}

void TestCaptureConfig::pickDevice_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("deviceName");
    QTest::addColumn<QString>("input");

    const QByteArray desktop = fixture("ffmpeg-sources-desktop.txt");
    const QByteArray nosink = fixture("ffmpeg-sources-nosink.txt");
    // The listing has the two fallback microphones in the opposite order to the one in which they
    // are tried, and starts with a device that is no fallback.
    const QByteArray fallbacks("  a [Other] (none)\n"
                               "  b [Built-in Line Input] (none)\n"
                               "  c [MacBook Pro Microphone] (none)\n");

    // The type decides what is looked up: 0 the aggregate, 1 the system sound, 2 the microphone
    // named in the config. Other values, negative ones included, give the input "0".
    QTest::newRow("all") << desktop << 0 << QString() << "MR-InputDevice.monitor";
    QTest::newRow("system sound") << desktop << 1 << QString() << "@DEFAULT_MONITOR@";
    QTest::newRow("microphone") << desktop << 2 << "USB Sound Device [Mono]"
                                << "alsa_input.usb-0d8c_USB_Sound_Device-00.mono-fallback";
    // The table holds names as well as descriptions, so a device name works here without a special
    // case.
    QTest::newRow("microphone by name")
        << desktop << 2 << "alsa_input.pci-0000_00_1f.3.analog-stereo"
        << "alsa_input.pci-0000_00_1f.3.analog-stereo";
    QTest::newRow("listed name, no fallback") << fallbacks << 2 << "Other"
                                              << "a";
    // "c" is picked although "b" is listed before it: the fallbacks have an order of their own,
    // and "Other" in the first line is not used at all.
    QTest::newRow("fallback order") << fallbacks << 2 << "Not There"
                                    << "c";
    QTest::newRow("last fallback")
        << QByteArray("  b [Built-in Line Input] (none)\n") << 2 << QString() << "b";
    QTest::newRow("other source") << desktop << 3 << QString() << "0";
    QTest::newRow("negative source") << desktop << -1 << QString() << "0";
    // A missing device must not become an empty input: ffmpeg would then
    // record the default source instead of failing.
    QTest::newRow("no aggregate") << nosink << 0 << QString() << "MR-InputDevice";
    QTest::newRow("no sink") << nosink << 1 << QString() << "BlackHole 2ch";
    // With neither the chosen microphone nor a fallback in the table, the name of the last
    // fallback is passed on as the input, so it is never empty.
    QTest::newRow("no microphone") << nosink << 2 << "Gone Mic"
                                   << "Built-in Line Input";
    QTest::newRow("empty listing") << QByteArray() << 0 << QString() << "MR-InputDevice";
    QTest::newRow("empty listing, other") << QByteArray() << 3 << QString() << "0";
}

void TestCaptureConfig::pickDevice()
{
    QFETCH(QByteArray, text);
    QFETCH(int, type);
    QFETCH(QString, deviceName);
    QFETCH(QString, input);
    CaptureConfig config;
    config.m_inputType = type;
    config.m_deviceName = deviceName;
    pickCaptureDevices(config, parseDeviceList(text));
    // pickCaptureDevices() has no result of its own; the type and the name go in through the
    // config and the input comes back in it.
    QCOMPARE(config.m_inputAudioDevice, input);
}

void TestCaptureConfig::segmentNames_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("expected");

    QTest::newRow("first") << QStringList() << 3 << "Rec0001.mp3";
    QTest::newRow("after two") << QStringList{"Rec0001.mp3", "Rec0002.mp3"} << 3 << "Rec0003.mp3";
    // The lowest free number is taken, not the one after the highest, so a gap is filled.
    QTest::newRow("gap") << QStringList{"Rec0002.mp3"} << 3 << "Rec0001.mp3";
    // Numbers are counted for each extension separately: the wav file does not use up number 1 for
    // mp3.
    QTest::newRow("other extension") << QStringList{"Rec0001.wav"} << 3 << "Rec0001.mp3";
    QTest::newRow("wav") << QStringList{"Rec0001.wav"} << 4 << "Rec0002.wav";
    QTest::newRow("mp3 code 0") << QStringList() << 0 << "Rec0001.mp3";
    QTest::newRow("aac") << QStringList() << 1 << "Rec0001.aac";
    // A format code that is not known gets the extension "aac".
    QTest::newRow("unknown code") << QStringList() << 9 << "Rec0001.aac";
    // A check that follows links would report this name as free, and the capture would then write
    // to wherever the link points. The link itself has to count as taken.
    QTest::newRow("dangling link") << QStringList{"link:Rec0001.mp3"} << 3 << "Rec0002.mp3";
}

void TestCaptureConfig::segmentNames()
{
    QFETCH(QStringList, existing);
    QFETCH(int, format);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    for (const QString &e : existing) {
        // "link:" is only this table's way of asking for a link instead of a file; mid(5) cuts off
        // those five characters.
        if (e.startsWith("link:"))
            QVERIFY(QFile::link(dir.path() + "/nowhere", dir.path() + "/" + e.mid(5)));
        else
            touch(dir.path() + "/" + e);
    }
    CaptureConfig config;
    config.m_format = format;
    QString name;
    // The full path is the return value, and the bare name comes back through the last argument.
    QCOMPARE(nextAudioSegmentName(config, dir.path(), name), dir.path() + "/" + expected);
    QCOMPARE(name, expected);
}

void TestCaptureConfig::recordArguments_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("input");
    // The folder is made anew for each row, so its path can only be filled in when the test runs.
    QTest::addColumn<QStringList>("expected"); // "%1" is the segment path

    QTest::newRow("mp3") << 3 << "test_mic_in"
                         << QStringList{
                                "-f", "pulse",        "-i", "test_mic_in",   "-c:a", "mp3", "-aq",
                                "10", "-hide_banner", "-y", "%1/Rec0001.mp3"};
    QTest::newRow("wav")
        << 4 << "@DEFAULT_MONITOR@"
        << QStringList{"-f", "pulse",        "-i", "@DEFAULT_MONITOR@", "-c:a", "pcm_s16le", "-aq",
                       "10", "-hide_banner", "-y", "%1/Rec0001.wav"};
    QTest::newRow("aac")
        << 2 << "MR-InputDevice.monitor"
        << QStringList{"-f", "pulse",        "-i", "MR-InputDevice.monitor", "-c:a", "aac", "-aq",
                       "10", "-hide_banner", "-y", "%1/Rec0001.aac"};
    // Without a codec "-c:a" would take "-aq" as the codec's name.
    QTest::newRow("unknown code")
        << 7 << "0" << QStringList{"-f", "pulse",         "-i", "0", "-aq", "10", "-hide_banner",
                                   "-y", "%1/Rec0001.aac"};
}

void TestCaptureConfig::recordArguments()
{
    QFETCH(int, format);
    QFETCH(QString, input);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    CaptureConfig config;
    config.m_format = format;
    config.m_inputAudioDevice = input;
    config.m_segmentDir = dir.path();
    // An entry from before shows that the call appends to the list. It also shows that the number
    // comes from the files in the folder, not from the length of the list: the new segment is
    // still Rec0001.
    config.m_segments << "Rec0000.old";
    expected.last() = expected.last().arg(dir.path());

    // The call also changes the config: it sets the segment file and adds its name to the
    // segments. Building the arguments twice therefore adds two entries.
    QCOMPARE(buildAudioRecordArgs(config), expected);
    QCOMPARE(config.m_segmentFile, expected.last());
    QCOMPARE(config.m_segments,
             (QStringList{"Rec0000.old", QFileInfo(expected.last()).fileName()}));

    // The next segment follows once the capture has written this one.
    touch(config.m_segmentFile);
    const QStringList next = buildAudioRecordArgs(config);
    QCOMPARE(QFileInfo(next.last()).fileName(),
             QFileInfo(expected.last()).fileName().replace("0001", "0002"));
    // The entry from before and one for each of the two calls.
    QCOMPARE(config.m_segments.size(), 3);
}

void TestCaptureConfig::segmentFolderIsPrivate()
{
    CaptureConfig config;
    // Values of an earlier recording, to see that prepareSegmentFolder() clears them.
    config.m_segments = QStringList{"Rec0001.mp3"};
    config.m_listFile = "old";
    QVERIFY(prepareSegmentFolder(config));
    const QString tmp = appDataFolder() + "/tmp";
    QCOMPARE(segmentParentFolder(), tmp);
    QCOMPARE(QFileInfo(config.m_segmentDir).absolutePath(), tmp);
    QVERIFY(QFileInfo(config.m_segmentDir).isDir());
    // The new folder and both folders above it are open to their owner only, so other users cannot
    // reach the recorded sound.
    QCOMPARE(modeOf(config.m_segmentDir), 0700);
    QCOMPARE(modeOf(tmp), 0700);
    QCOMPARE(modeOf(appDataFolder()), 0700);
    // Each recording starts empty, in a folder of its own.
    QVERIFY(config.m_segments.isEmpty());
    QVERIFY(config.m_listFile.isEmpty());
    const QString first = config.m_segmentDir;
    QVERIFY(prepareSegmentFolder(config));
    // The second call makes another folder and does not use the first one again, so segments of
    // two recordings cannot mix.
    QVERIFY(config.m_segmentDir != first);
    QVERIFY(QDir(first).removeRecursively());
    QVERIFY(QDir(config.m_segmentDir).removeRecursively());

    // A "tmp" that is a link to somewhere else is refused.
    QTemporaryDir elsewhere;
    // The real folder has to go first, because a link cannot be made under a name that is in use.
    QVERIFY(QDir(tmp).removeRecursively());
    QVERIFY(QFile::link(elsewhere.path(), tmp));
    QVERIFY(!prepareSegmentFolder(config));
    // After a refusal the config holds no folder, so the path of the earlier one cannot be used by
    // mistake.
    QVERIFY(config.m_segmentDir.isEmpty());
    // Nothing may have been created through the link either.
    QVERIFY(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    // Removes the link itself and not the folder it points to, so the data folder is left without
    // it.
    QVERIFY(QFile::remove(tmp));
}

void TestCaptureConfig::concatList()
{
    QTemporaryDir dir;
    CaptureConfig config;
    config.m_segmentDir = dir.path();
    config.m_segments = QStringList{"Rec0001.mp3", "Rec0002.mp3"};
    config.m_outputFile = "/home/u/Music/Rec0007.mp3";

    // A list left behind by an interrupted recording must not add its
    // segments to this one.
    QFile leftover(dir.path() + "/textfile.txt");
    // The leftover names three segments and the config two; the list must end up with two lines.
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.write("file 'Rec0001.mp3'\nfile 'Rec0002.mp3'\nfile 'Rec0003.mp3'\n");
    leftover.close();

    writeConcatList(config);
    QCOMPARE(config.m_listFile, dir.path() + "/textfile.txt");
    QFile list(config.m_listFile);
    QVERIFY(list.open(QIODevice::ReadOnly));
    // The names stand without a folder: ffmpeg's concat demuxer takes them relative to the folder
    // of the list, and accepts such plain names by default.
    QCOMPARE(list.readAll(), QByteArray("file 'Rec0001.mp3'\nfile 'Rec0002.mp3'\n"));
    // The leftover file was created with the default permissions, so this also shows that an
    // existing list is narrowed to its owner.
    QCOMPARE(modeOf(config.m_listFile), 0600);

    // "-c copy" joins the segments without encoding them again, which requires that all have the
    // same codec and parameters.
    QCOMPARE(buildConcatArgs(config),
             (QStringList{"-f", "concat", "-i", dir.path() + "/textfile.txt", "-c", "copy", "-y",
                          "/home/u/Music/Rec0007.mp3"}));

    clearSegments(config);
    QVERIFY(config.m_segments.isEmpty());

    // A folder that is gone: logged, no list, no crash.
    config.m_segmentDir = dir.path() + "/gone";
    config.m_segments = QStringList{"Rec0001.mp3"};
    writeConcatList(config);
    // The path is set even when the list could not be written, so a path in the config does not
    // prove that the file exists.
    QCOMPARE(config.m_listFile, dir.path() + "/gone/textfile.txt");
    QVERIFY(!QFileInfo::exists(config.m_listFile));
}

void TestCaptureConfig::join_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("mp3") << 3;
    QTest::newRow("wav") << 4;
}

// Segments as the capture writes them, joined by the join's command line run
// the way the recorder runs it (in the segment folder).
void TestCaptureConfig::join()
{
    QFETCH(int, format);
    QTemporaryDir dir;
    CaptureConfig config;
    config.m_format = format;
    config.m_segmentDir = dir.path() + "/tmp";
    QVERIFY(QDir().mkpath(config.m_segmentDir));
    config.m_inputAudioDevice = "unused";
    // Has to agree with the extension that buildAudioRecordArgs() picks for the format, since
    // ffmpeg derives the output's container from it.
    const QString ext = format == 4 ? "wav" : "mp3";
    const double seconds[] = {1.0, 1.5};
    for (double s : seconds) {
        // Called for its effect on the config as well: it names the next segment. Since generate()
        // then creates that file, the second round moves on to number 2.
        const QStringList args = buildAudioRecordArgs(config);
        // Index 5 is the codec, after "-f", "pulse", "-i", the input and "-c:a", so the segments
        // are encoded as the capture would do it. This holds only for formats with a known codec;
        // for others "-c:a" is left out and the positions shift.
        QVERIFY(testmedia::generate(config.m_segmentFile,
                                    {"-f", "lavfi", "-i",
                                     QStringLiteral("sine=frequency=500:duration=%1").arg(s), "-ac",
                                     "2", "-c:a", args.at(5)}));
    }
    config.m_outputFile = dir.path() + "/out." + ext;
    writeConcatList(config);

    QProcess join;
    join.setWorkingDirectory(config.m_segmentDir);
    join.start(gUserInfo->ffmpegPath, buildConcatArgs(config));
    QVERIFY(join.waitForFinished(30000));
    QCOMPARE(join.exitCode(), 0);

    MediaProfile profile;
    QVERIFY(probeAudioFile(config.m_outputFile, profile));
    // 1.0 s and 1.5 s make 2500 ms. The margin leaves room for mp3, which comes in whole frames of
    // 1152 samples, about 26 ms at 44.1 kHz, and is padded by the encoder at each segment's ends.
    QVERIFY2(qAbs(profile.durationMs - 2500) < 150,
             qPrintable(QString::number(profile.durationMs)));
}

QTEST_GUILESS_MAIN(TestCaptureConfig)
#include "tst_captureconfig.moc"
