/*
 * Checks media probing at two levels. Real fixtures are generated once with ffmpeg in initTestCase
 * and then passed by name to probeAudioFile and probeVideoFile; the parser tests give fixed ffmpeg
 * text straight to the probe functions and need no files. The expected rows depend on the length
 * and encoding of the fixtures, so the two must be changed together. The tool path in gUserInfo
 * and the working directory are shared by the whole process, and the tests that change them put
 * them back.
 */
#include "MediaProbe.h"
#include "TestMedia.h"
#include "UserInfoManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestMediaProbe : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }

private slots:
    void initTestCase()
    {
        testmedia::useSystemTools();
        // Each audio fixture lasts 2.5 seconds, the source of the ranges around 2500 ms further
        // down.
        const QStringList sine{"-f", "lavfi", "-i", "sine=frequency=440:duration=2.5"};
        // One second at one frame per second gives a single picture, enough for an attached cover.
        const QStringList cover{"-f", "lavfi", "-i", "testsrc=duration=1:size=64x64:rate=1"};
        // The extension in name tells ffmpeg which container to write and, where args has no -c:a,
        // which encoder to use by default.
        struct Fixture
        {
            QString name;
            QStringList args;
        } fixtures[] = {
            {"tone.mp3", sine + QStringList{"-b:a", "128k"}},
            {"w16.wav", sine + QStringList{"-c:a", "pcm_s16le"}},
            {"w24.wav", sine + QStringList{"-c:a", "pcm_s24le"}},
            {"w32.wav", sine + QStringList{"-c:a", "pcm_s32le"}},
            {"u8.wav", sine + QStringList{"-c:a", "pcm_u8"}},
            {"cover.flac", sine + cover +
                               QStringList{"-map", "0", "-map", "1", "-frames:v", "1", "-c:a",
                                           "flac", "-sample_fmt", "s16", "-c:v", "png",
                                           "-disposition:v", "attached_pic"}},
            {"cover24.flac",
             sine + cover +
                 QStringList{"-map", "0", "-map", "1", "-frames:v", "1", "-c:a", "flac",
                             "-sample_fmt", "s32", "-bits_per_raw_sample", "24", "-c:v", "png",
                             "-disposition:v", "attached_pic"}},
            {"tone.aac", sine},
            {"video.mp4", QStringList{"-f", "lavfi", "-i", "testsrc=duration=2:size=64x64"}},
            {"audio.mka", sine},
            {"a.b.c.mp3", sine},
            {"with space 'q\" 中文.mp3", sine},
            {"-dash.mp3", sine},
            {"-dash.aac", sine},
            {"-dash.mp4", QStringList{"-f", "lavfi", "-i", "testsrc=duration=2:size=64x64"}},
        };
        // The fixture's name goes into the failure message, since the loop alone would not tell
        // which one could not be made.
        for (const Fixture &f : fixtures)
            QVERIFY2(testmedia::generate(path(f.name), f.args), qPrintable(f.name));
        // Two files that carry an audio extension without audio inside: one has no bytes, the
        // other plain text. They show that the name alone does not get a file accepted.
        QFile empty(path("empty.mp3"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QFile text(path("notes.mp3"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("these are not the sounds you are looking for\n");
        text.close();
    }

    void audioProbe_data()
    {
        // In rows with accepted false the columns after it are placeholders: the test returns
        // before it compares them.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("baseName");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        QTest::addColumn<QString>("pcm");
        // MP3 encoding pads the sound to whole frames, so its range is 100 ms either way, against
        // 10 ms for WAV and FLAC.
        QTest::newRow("mp3") << "tone.mp3" << true << "MP3"
                             << "tone" << 2400 << 2600 << "pcm_s16le";
        QTest::newRow("wav16") << "w16.wav" << true << "WAV"
                               << "w16" << 2490 << 2510 << "pcm_s16le";
        QTest::newRow("wav24") << "w24.wav" << true << "WAV"
                               << "w24" << 2490 << 2510 << "pcm_s24le";
        QTest::newRow("wav32") << "w32.wav" << true << "WAV"
                               << "w32" << 2490 << 2510 << "pcm_s32le";
        // Unsigned 8-bit input is expected to give the 16-bit codec, the same one as for the lossy
        // formats.
        QTest::newRow("wav u8") << "u8.wav" << true << "WAV"
                                << "u8" << 2490 << 2510 << "pcm_s16le";
        QTest::newRow("flac cover") << "cover.flac" << true << "FLAC"
                                    << "cover" << 2490 << 2510 << "pcm_s16le";
        // The cover picture listed after the audio must not decide the bit depth.
        QTest::newRow("flac 24 cover") << "cover24.flac" << true << "FLAC"
                                       << "cover24" << 2490 << 2510 << "pcm_s32le";
        // The decode pass measures raw AAC; its header estimate alone is rough.
        QTest::newRow("aac") << "tone.aac" << true << "AAC"
                             << "tone" << 2500 << 2600 << "pcm_s16le";
        QTest::newRow("video only") << "video.mp4" << false << "MP4"
                                    << "video" << 0 << 0 << "";
        // An extension outside the usual audio ones is no reason to refuse: the file has an audio
        // stream, and the format is the extension in capitals.
        QTest::newRow("audio in container") << "audio.mka" << true << "MKA"
                                            << "audio" << 2490 << 2510 << "pcm_s16le";
        // baseName stops at the first point, so a.b.c.mp3 gives "a" and not "a.b.c".
        QTest::newRow("dots") << "a.b.c.mp3" << true << "MP3"
                              << "a" << 2400 << 2600 << "pcm_s16le";
        // The blank, both kinds of quote and the Chinese characters must reach the tools as one
        // unchanged argument.
        QTest::newRow("quotes and chinese")
            << "with space 'q\" 中文.mp3" << true << "MP3"
            << "with space 'q\" 中文" << 2400 << 2600 << "pcm_s16le";
        QTest::newRow("leading dash") << "-dash.mp3" << true << "MP3"
                                      << "-dash" << 2400 << 2600 << "pcm_s16le";
        QTest::newRow("empty") << "empty.mp3" << false << "MP3"
                               << "empty" << 0 << 0 << "";
        QTest::newRow("not media") << "notes.mp3" << false << "MP3"
                                   << "notes" << 0 << 0 << "";
    }
    void audioProbe()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        MediaProfile p;
        QCOMPARE(probeAudioFile(path(name), p), accepted);
        // The names are compared before the early return because a file that exists but is refused
        // still has them filled in. A missing file is different: see
        // missingFileLeavesProfileUntouched.
        QCOMPARE(p.fileName, name);
        QCOMPARE(p.filePath, path(name));
        if (!accepted)
            return;
        QFETCH(QString, format);
        QFETCH(QString, baseName);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        QFETCH(QString, pcm);
        QCOMPARE(p.format, format);
        QCOMPARE(p.baseName, baseName);
        // The measured duration is put in the failure message, as a range check would not show it.
        QVERIFY2(p.durationMs >= minMs && p.durationMs <= maxMs,
                 qPrintable(QString::number(p.durationMs)));
        // The codec follows the input's samples: w24.wav is stored as s24 and stays pcm_s24le,
        // while cover24.flac holds its 24 bits in s32 samples and is expected as pcm_s32le.
        QCOMPARE(p.pcmCodec, pcm);
        // Only the units are checked, since the numbers depend on the encoder.
        QVERIFY(p.bitrate.endsWith("kb/s"));
        QVERIFY(p.sizeText.endsWith("MB"));
    }

    // A relative name that starts with "-", probed from its own folder: the
    // tools must see a file name, not an option.
    void leadingDashRelative()
    {
        // The working directory applies to the whole process. The results are kept in variables
        // and checked only after it is restored, because a failing QVERIFY leaves the function at
        // once and would strand the later tests in this folder.
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        MediaProfile audio, aac, video;
        const bool audioOk = probeAudioFile("-dash.mp3", audio);
        const bool aacOk = probeAudioFile("-dash.aac", aac);
        const bool videoOk = probeVideoFile("-dash.mp4", video);
        QDir::setCurrent(before);
        QVERIFY(audioOk);
        QVERIFY2(audio.durationMs >= 2400 && audio.durationMs <= 2600,
                 qPrintable(QString::number(audio.durationMs)));
        QVERIFY(aacOk);
        QVERIFY2(aac.durationMs >= 2400 && aac.durationMs <= 2600,
                 qPrintable(QString::number(aac.durationMs)));
        QVERIFY(videoOk);
    }

    void videoProbe_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("video") << "video.mp4" << true;
        // The video probe does not insist on a video stream: a container with sound alone passes
        // too.
        QTest::newRow("audio-only container") << "audio.mka" << true;
        QTest::newRow("not media") << "notes.mp3" << false;
        QTest::newRow("empty") << "empty.mp3" << false;
    }
    void videoProbe()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        MediaProfile p;
        QCOMPARE(probeVideoFile(path(name), p), accepted);
        // The video probe leaves these two fields empty, whether it accepts the file or not; only
        // the audio probe is expected to fill them.
        QVERIFY(p.baseName.isEmpty());
        QVERIFY(p.pcmCodec.isEmpty());
        // One lower bound serves both accepted files: video.mp4 lasts 2 seconds and audio.mka 2.5.
        if (accepted)
            QVERIFY(p.durationMs > 1900);
    }

    void missingFileLeavesProfileUntouched()
    {
        MediaProfile p;
        // The marker would be overwritten if either probe wrote the names before finding that the
        // file does not exist.
        p.fileName = "kept";
        QVERIFY(!probeAudioFile(path("missing.mp3"), p));
        QVERIFY(!probeVideoFile(path("missing.mp4"), p));
        QCOMPARE(p.fileName, QString("kept"));
    }

    void missingToolRefuses()
    {
        const QString saved = gUserInfo->ffprobePath;
        // tone.mp3 is accepted in audioProbe, so a refusal here can only come from the cleared
        // path.
        gUserInfo->ffprobePath.clear();
        MediaProfile p;
        QVERIFY(!probeAudioFile(path("tone.mp3"), p));
        gUserInfo->ffprobePath = saved;
    }

    void emptyFileSize()
    {
        MediaProfile p;
        // The result is ignored because the file is refused; the size text must be filled in even
        // so.
        probeAudioFile(path("empty.mp3"), p);
        QCOMPARE(p.sizeText, QString("0.00MB"));
    }

    void parseOutput_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("bitrate");
        QTest::addColumn<QString>("pcm");
        // 00:03:45.12 is 3 * 60000 + 45 * 1000 + 120 = 225120 ms. The float format fltp names no
        // integer depth, so the codec is the 16-bit one.
        QTest::newRow("fltp")
            << QByteArray("  Duration: 00:03:45.12, start: 0.025057, bitrate: 320 kb/s\n"
                          "  Stream #0:0: Audio: mp3, 44100 Hz, stereo, fltp, 320 kb/s\n")
            << true << 225120 << "320 kb/s"
            << "pcm_s16le";
        QTest::newRow("s24")
            << QByteArray("Duration: 00:00:01.00, bitrate: 1 kb/s\nStream #0:0: Audio: x, s24\n")
            << true << 1000 << "1 kb/s"
            << "pcm_s24le";
        // There is no Duration line here, so the duration stays 0 and the bitrate empty, while the
        // codec is still found.
        QTest::newRow("u8 is not s8")
            << QByteArray("Stream #0:0: Audio: pcm_u8, u8\n") << true << 0 << ""
            << "pcm_s16le";
        // Signed 8-bit samples give pcm_u8, whereas the u8 samples of the row before give
        // pcm_s16le.
        QTest::newRow("s8") << QByteArray("Stream #0:0: Audio: x, s8\n") << true << 0 << ""
                            << "pcm_u8";
        // N/A is no time and leaves 0 ms, but as a bitrate it is kept as text.
        QTest::newRow("n/a") << QByteArray(
                                    "Duration: N/A, bitrate: N/A\nStream #0:0: Audio: x, s32\n")
                             << true << 0 << "N/A"
                             << "pcm_s32le";
        // Without an audio stream the result is false and the codec empty, yet the duration is
        // still read: 2 seconds, 2000 ms.
        QTest::newRow("video only")
            << QByteArray("Duration: 00:00:02.00\nStream #0:0: Video: h264\n") << false << 2000
            << ""
            << "";
    }
    void parseOutput()
    {
        QFETCH(QByteArray, output);
        QFETCH(bool, audio);
        QFETCH(int, ms);
        QFETCH(QString, bitrate);
        QFETCH(QString, pcm);
        MediaProfile p;
        // The result says whether an audio stream was found; the other fields are compared in both
        // cases.
        QCOMPARE(probe::parseOutput(output, p, true), audio);
        QCOMPARE(p.durationMs, ms);
        QCOMPARE(p.bitrate, bitrate);
        QCOMPARE(p.pcmCodec, pcm);
    }

    void refusals_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<bool>("refused");
        // Exit code 0 is needed but not enough: empty output, or text that reports a missing
        // header or failed decoding, refuses the file as well.
        QTest::newRow("ok") << 0 << QByteArray("Duration: 00:00:01.00") << false;
        QTest::newRow("exit code") << 1 << QByteArray("Duration: 00:00:01.00") << true;
        QTest::newRow("empty") << 0 << QByteArray() << true;
        QTest::newRow("header") << 0 << QByteArray("[mp3] Header missing\n") << true;
        QTest::newRow("decoding") << 0 << QByteArray("decoding for stream 0 failed\n") << true;
    }
    void refusals()
    {
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        QFETCH(bool, refused);
        QCOMPARE(probe::refused(exitCode, output), refused);
    }

    void decodeDuration_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<int>("ms");
        // ffmpeg redraws its status line with a carriage return, so both \r and \n must end a
        // line. The last time counts: 00:00:02.53 gives 2530, not the 1000 of the first status.
        QTest::newRow("lf and cr")
            << QByteArray("Output #0\nsize=N/A time=00:00:01.00 bitrate=N/A\r"
                          "size=N/A time=00:00:02.53 bitrate=N/A speed=528x \n"
                          "video:0kB audio:218kB\n")
            << 2530;
        // One minute and half a second: 60000 + 500 = 60500. The \r\n pairs must not hide the
        // status line.
        QTest::newRow("crlf") << QByteArray(
                                     "x\r\nsize=N/A time=00:01:00.50 bitrate=N/A\r\nvideo:0kB\r\n")
                              << 60500;
        // -1 means that no time was found, which keeps it apart from a real duration of 0.
        QTest::newRow("no status") << QByteArray("Output #0\nvideo:0kB\n") << -1;
        QTest::newRow("no time") << QByteArray("size=N/A bitrate=N/A\n") << -1;
    }
    void decodeDuration()
    {
        QFETCH(QByteArray, output);
        QFETCH(int, ms);
        QCOMPARE(probe::parseDecodeDuration(output), ms);
    }
};

QTEST_GUILESS_MAIN(TestMediaProbe)
#include "tst_mediaprobe.moc"
