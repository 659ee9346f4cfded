// The background-music mix job without widgets: real ffmpeg passes, the music's
// loop, the result names and the clean-up of every work file.

#include "BgmJob.h"
#include "NsTestKit.h"
#include "OutputNames.h"

#include <QStandardPaths>

// Runs the mix job directly on the test's thread with real ffmpeg and judges it by what it leaves:
// the returned path, the stream's codec and length, and the files in the folders. init() points
// gUserInfo at folders of its own for each run, and request() copies those settings, so a request
// must be built after init(). The music is a 3000 Hz tone, which lets musicBand() tell where in a
// result it can be heard.
class TestBgmJob : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    // Raised by init() before each test function and each data row, and used as the folder name,
    // so files from one run can't influence the names of the next.
    int runs = 0;
    QString music; // 1 s at 3000 Hz

    // A path in the current run's folder; it changes with each init().
    QString here(const QString &name) const
    {
        return dir.filePath(QString::number(runs) + "/" + name);
    }

    // The length is fixed at 3000 ms, so the inputs must be 3 s tones, as they are in both tests
    // that use it.
    BgmRequest request(const QString &input, const QString &format, bool loop = false)
    {
        BgmRequest r;
        r.inputPath = input;
        r.fileName = QFileInfo(input).fileName();
        r.durationMs = 3000;
        r.musicPath = music;
        r.loop = loop;
        r.format = format;
        r.ffmpeg = gUserInfo->ffmpegPath;
        r.workFolder = gUserInfo->workFolder;
        r.outputFolder = gUserInfo->outputFolder;
        return r;
    }

    // Energy in a narrow band around the music's 3000 Hz.
    static double musicBand(const QString &path, double from)
    {
        // Passes 2850 to 3150 Hz. It is applied twice for steeper edges, so that sound outside the
        // band adds less to the measured volume of the second starting at `from`.
        const QString band = "bandpass=f=3000:width_type=h:width=300";
        return nskit::meanVolume(path, from, 1.0, band + "," + band);
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(dir.isValid());
        music = dir.filePath("music.wav");
        QVERIFY(testmedia::generate(
            music, {"-f", "lavfi", "-i", "sine=frequency=3000:sample_rate=44100:duration=1"}));
    }

    void init() { nskit::useFolders(dir, QString::number(++runs)); }

    // Only the music's input is looped, and only when asked.
    void mixArguments()
    {
        // "-stream_loop" applies to the input that follows it: 0 plays once, -1 repeats without
        // end. The endless music is safe for the length because "duration=first" ends the mix with
        // the first input.
        for (bool loop : {false, true}) {
            const QStringList args =
                bgmjob::mixArguments("/in/-song.wav", "/m/bgm.mp3", loop, "/out/-song.wav");
            QCOMPARE(args, (QStringList{"-stream_loop", "0", "-i", "/in/-song.wav", "-stream_loop",
                                        loop ? "-1" : "0", "-i", "/m/bgm.mp3", "-filter_complex",
                                        "amix=inputs=2:duration=first:dropout_transition=2", "-f",
                                        "wav", "/out/-song.wav"}));
        }
    }

    // The music lies under the input for its own second, and on to the end only
    // when looped; the result is as long as the input.
    void loop_data()
    {
        QTest::addColumn<bool>("loop");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    void loop()
    {
        QFETCH(bool, loop);
        const QString input = here("song.wav");
        QVERIFY(testmedia::tone(input, 3.0));
        // Never raised, so the job runs to its end; run() returns once the result is there.
        std::atomic_bool stop{false};
        const QString result = bgmjob::run(request(input, "WAV", loop), stop);
        QCOMPARE(result, gUserInfo->outputFolder + "/song.wav");
        const auto streams = testmedia::probeStreams(result);
        QCOMPARE(streams.value("codec_name"), QString("pcm_s16le"));
        QVERIFY2(qAbs(streams.value("duration").toDouble() - 3.0) <= 0.05,
                 qPrintable(streams.value("duration")));
        // The music lasts 1 s, so the window from 0 s holds it in both cases, while the one from 2
        // s holds it only when it is looped.
        const double first = musicBand(result, 0.0), last = musicBand(result, 2.0);
        // Makes sure the music is heard at all; comparing two near-silent windows would prove
        // nothing.
        QVERIFY2(first > -40, qPrintable(QString::number(first)));
        // If the first second measures -20 dB, the last must be above -23 dB when looped and at or
        // below -40 dB when not.
        if (loop)
            QVERIFY2(last > first - 3, qPrintable(QString("%1 then %2").arg(first).arg(last)));
        else
            QVERIFY2(last <= first - 20, qPrintable(QString("%1 then %2").arg(first).arg(last)));
        nskit::verifyNothingLeft();
    }

    void resultNames_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("codec");
        // The clash is judged by the result's name: song.mp3 is taken, so the result becomes
        // song_1.mp3, and song.wav has no part in it.
        QTest::newRow("mp3 beside song.mp3 and song.wav")
            << "song.wav"
            << "MP3" << QStringList{"song.mp3", "song.wav"} << "song_1.mp3"
            << "mp3";
        QTest::newRow("wav beside song.wav") << "song.flac"
                                             << "WAV" << QStringList{"song.wav"} << "song_1.wav"
                                             << "pcm_s16le";
        // Without a dot there is no extension to replace, so the new one is appended.
        QTest::newRow("no dot, wav") << "track"
                                     << "WAV" << QStringList() << "track.wav"
                                     << "pcm_s16le";
        QTest::newRow("no dot, mp3") << "track"
                                     << "MP3" << QStringList() << "track.mp3"
                                     << "mp3";
    }
    void resultNames()
    {
        QFETCH(QString, input);
        QFETCH(QString, format);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        QFETCH(QString, codec);
        const QString source = here(input);
        // ffmpeg picks the container from the extension; "track" has none, so the format is named
        // outright.
        QVERIFY(testmedia::tone(source, 3.0,
                                input.contains('.') ? QStringList() : QStringList{"-f", "wav"}));
        const QString out = gUserInfo->outputFolder;
        for (const QString &name : existing)
            nskit::writeBytes(out + "/" + name, "the user's own file");
        std::atomic_bool stop{false};
        const QString result = bgmjob::run(request(source, format), stop);
        QCOMPARE(result, out + "/" + expected);
        const auto streams = testmedia::probeStreams(result);
        QCOMPARE(streams.value("codec_name"), codec);
        // Wider than the 0.05 s in loop(), since these rows include MP3, whose length comes in
        // whole frames.
        QVERIFY2(qAbs(streams.value("duration").toDouble() - 3.0) <= 0.1,
                 qPrintable(streams.value("duration")));
        QStringList present = nskit::filesIn(out);
        // Exactly the old files plus the result: an extra file fails this as surely as a missing
        // one.
        QStringList expectedFiles = existing + QStringList{expected};
        expectedFiles.sort();
        QCOMPARE(present, expectedFiles);
        // The files already there must keep their content, not just their names.
        for (const QString &name : existing) {
            QFile f(out + "/" + name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("the user's own file"));
        }
        // The name is reserved only while the job needs it, so it must be free again once run()
        // has returned.
        QVERIFY(!outputnames::isOutputPathReserved(result));
        nskit::verifyNothingLeft();
    }
};

// No QApplication is made, so the job must work without any widget.
QTEST_GUILESS_MAIN(TestBgmJob)
#include "tst_bgmjob.moc"
