// The noise-suppression job without widgets: real ffmpeg passes, the engine,
// the result names and the clean-up of every work file.

#include "NsJob.h"
#include "NsTestKit.h"
#include "OutputNames.h"

#include <QStandardPaths>

#include <sys/stat.h>

#include <thread>

// Calls nsjob::run directly with hand-built requests and judges it by what it leaves on disk. init
// gives each test or data row its own numbered folders in gUserInfo, and request() copies those
// paths, so it must be called after init. run blocks until the job ends and returns the result
// path, or an empty string when it was stopped. The tests then probe or measure the result, list
// the output folder and finish with the shared check for leftovers.
class TestNsJob : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    // Number of the current folder. Sources are written under the same number, so a test that
    // builds its own path has to use this value and not a fixed name.
    int runs = 0;

    // The duration is fixed at 3000 ms to match the 3 s tone. A test with a source of another
    // length must overwrite it, as levelsDiffer does with 6000.
    NsRequest request(const QString &input, const QString &format, int level = 3)
    {
        NsRequest r;
        r.inputPath = input;
        r.fileName = QFileInfo(input).fileName();
        r.durationMs = 3000;
        r.level = level;
        r.format = format;
        r.ffmpeg = gUserInfo->ffmpegPath;
        r.workFolder = gUserInfo->workFolder;
        r.outputFolder = gUserInfo->outputFolder;
        return r;
    }

private slots:
    void initTestCase()
    {
        // Set before anything asks for a standard path, so that the run stays out of the user's
        // real data folders.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(dir.isValid());
    }

    // Qt Test calls this before every data row, not just every function, so the files of one row
    // cannot take a name the next row expects to be free.
    void init() { nskit::useFolders(dir, QString::number(++runs)); }

    void resultNames_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("genArgs");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("codec");
        // The number counts up from 1 until a name is free: song.mp3 and song_1.mp3 exist, so
        // song_2.mp3 is expected.
        QTest::newRow("flac to mp3, two names taken")
            << "song.flac" << QStringList() << "MP3" << QStringList{"song.mp3", "song_1.mp3"}
            << "song_2.mp3"
            << "mp3";
        // Only the last suffix is replaced; the earlier dots belong to the name.
        QTest::newRow("ogg with dots to wav")
            << "a.b.c.ogg" << QStringList() << "WAV" << QStringList() << "a.b.c.wav"
            << "pcm_s16le";
        // Without a suffix the container cannot be told from the file name, so the generator
        // arguments name it.
        QTest::newRow("no dot") << "recording" << QStringList{"-f", "wav"} << "WAV" << QStringList()
                                << "recording.wav"
                                << "pcm_s16le";
    }
    void resultNames()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, genArgs);
        QFETCH(QString, format);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        QFETCH(QString, codec);
        const QString source = dir.filePath(QString::number(runs) + "/" + input);
        // The source is mono, so the two channels checked below must come from the job and not
        // from the input.
        QVERIFY(testmedia::tone(source, 3.0, QStringList{"-ac", "1"} + genArgs));
        const QString out = gUserInfo->outputFolder;
        for (const QString &name : existing)
            nskit::writeBytes(out + "/" + name, "the user's own file");

        std::atomic_bool stop{false};
        const QString result = nsjob::run(request(source, format), stop);
        QCOMPARE(result, out + "/" + expected);
        const auto streams = testmedia::probeStreams(result);
        QCOMPARE(streams.value("codec_name"), codec);
        QCOMPARE(streams.value("sample_rate"), QString("16000"));
        QCOMPARE(streams.value("channels"), QString("2"));
        // A tenth of a second is allowed because a lossy encoder such as MP3 pads the stream.
        QVERIFY2(qAbs(streams.value("duration").toDouble() - 3.0) <= 0.1,
                 qPrintable(streams.value("duration")));
        // Reading the text back shows that the taken names were skipped, not overwritten.
        for (const QString &name : existing) {
            QFile f(out + "/" + name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("the user's own file"));
        }
        // Exactly one new file: with two names taken the folder holds three. A work file left
        // beside the result would raise the count.
        QCOMPARE(nskit::filesIn(out).size(), existing.size() + 1);
        QVERIFY(!outputnames::isOutputPathReserved(result));
        nskit::verifyNothingLeft();
    }

    // The strongest level takes clearly more of the noise away than the mildest.
    void levelsDiffer()
    {
        const QString source = dir.filePath(QString::number(runs) + "/noisy.wav");
        QVERIFY(nskit::noiseWithBursts(source, 6));
        std::atomic_bool stop{false};
        NsRequest r = request(source, "WAV", 1);
        r.durationMs = 6000;
        const QString mild = nsjob::run(r, stop);
        // Only the level changes between the two runs, so a difference in volume can come from
        // nothing else.
        r.level = 4;
        const QString strong = nsjob::run(r, stop);
        QVERIFY(!mild.isEmpty() && !strong.isEmpty());
        // Both runs start from the same input name and format, so the second has to pick another
        // name. With one path for both, the measurements below would read the same file.
        QVERIFY(mild != strong);
        // A noise-only stretch after the suppressor has settled.
        const double before = nskit::meanVolume(source, 5.0, 0.9);
        const double afterMild = nskit::meanVolume(mild, 5.0, 0.9);
        const double afterStrong = nskit::meanVolume(strong, 5.0, 0.9);
        QVERIFY2(afterMild < before,
                 qPrintable(QString("input %1 dB, level 1 %2 dB").arg(before).arg(afterMild)));
        // Volumes are in dB and a quieter file has the lower figure: -40 for level 1 and -46 for
        // level 4 differ by 6.0 and just pass.
        QVERIFY2(
            afterMild - afterStrong >= 6.0,
            qPrintable(QString("level 1 %1 dB, level 4 %2 dB").arg(afterMild).arg(afterStrong)));
        nskit::verifyNothingLeft();
    }

    // A stop raised while ffmpeg runs (here: waits on a pipe nobody writes) ends
    // the job at its next poll, without a result and without leftovers.
    void stopped()
    {
        // Opening a pipe for reading blocks until a writer opens it, so ffmpeg hangs here for as
        // long as the test needs, whatever the machine's speed.
        const QString fifo = dir.filePath(QString::number(runs) + "/never.wav");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        std::atomic_bool stop{false};
        // Starts non-empty, so the comparison with an empty string proves that run returned one.
        QString result = "not yet";
        // run would block this thread, and the test has to raise the flag meanwhile. The thread
        // writes result, so it may be read only after the join.
        std::thread job([&] { result = nsjob::run(request(fifo, "MP3"), stop); });
        // Gives ffmpeg time to start, so the stop meets a running process and not a job that has
        // yet to begin.
        QTest::qWait(500);
        QElapsedTimer t;
        t.start();
        stop = true;
        job.join();
        QVERIFY(t.elapsed() < 2000);
        QCOMPARE(result, QString());
        QCOMPARE(nskit::filesIn(gUserInfo->outputFolder), QStringList());
        // Polled, because a process that was told to end can still be listed for a moment.
        QTRY_COMPARE(testmedia::childProcesses("ffmpeg"), QList<int>());
        nskit::verifyNothingLeft();
    }
};

QTEST_GUILESS_MAIN(TestNsJob)
#include "tst_nsjob.moc"
