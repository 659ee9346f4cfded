/*
 * Pins down, as plain data, how conversion settings become an ffmpeg argument list, a file suffix
 * and a quality text, and which addresses from an ini file are accepted. The larger tests come in
 * pairs: a _data slot fills a table, and QtTest runs the slot of the same name once per row. That
 * slot reads the columns by name with QFETCH, so names and types must agree on both sides.
 * Argument lists are compared whole and in order, so a new or moved option shows up as a failure.
 */
#include "ConvertSettings.h"
#include "OutsideLinks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestConvertSettings : public QObject
{
    Q_OBJECT

    static bool touch(const QString &path, const QByteArray &data = "x")
    {
        // WriteOnly empties a file that already exists. The QFile closes when it leaves scope, so
        // buffered bytes are written out before the caller has the file read. A failed open or a
        // short write gives false.
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
    }

private slots:
    // The options column holds just what stands between the input and the output; arguments() adds
    // "-i", the input path and the output path around it.
    void arguments_data()
    {
        // The values streamed into a row fill the columns in the order of these calls, so a new
        // column means a new value in every row at the same position.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("bitrate");
        QTest::addColumn<QString>("channels");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("extension");

        const QString s16 = "pcm_s16le";
        // Defaults: the source's PCM codec, 128k, the source's channels.
        QTest::newRow("MP3") << "MP3" << s16 << "128k"
                             << "" << QStringList{"-ab", "128k"} << ".mp3";
        // WAV names its codec and takes no bitrate: the 128k of this row leaves no trace in the
        // expected options.
        QTest::newRow("WAV") << "WAV" << s16 << "128k"
                             << "" << QStringList{"-acodec", "pcm_s16le"} << ".wav";
        // FLAC uses neither the codec nor the bitrate, so with the source's channels the command
        // is just input and output.
        QTest::newRow("FLAC") << "FLAC" << s16 << "128k"
                              << "" << QStringList{} << ".flac";
        QTest::newRow("AAC") << "AAC" << s16 << "128k"
                             << "" << QStringList{"-ab", "128k"} << ".aac";
        QTest::newRow("OGG") << "OGG" << s16 << "128k"
                             << "" << QStringList{"-ab", "128k"} << ".ogg";
        QTest::newRow("M4A") << "M4A" << s16 << "128k"
                             << "" << QStringList{"-ab", "128k"} << ".m4a";
        QTest::newRow("WMA") << "WMA" << s16 << "128k"
                             << "" << QStringList{"-ab", "128k"} << ".wma";
        QTest::newRow("AC3") << "AC3" << s16 << "128k"
                             << "" << QStringList{"-ab", "128k"} << ".ac3";
        // The -f option names the container outright, so ffmpeg does not choose one from the .m4r
        // suffix. It comes before the bitrate, as it does for APE.
        QTest::newRow("M4R") << "M4R" << s16 << "128k"
                             << "" << QStringList{"-f", "mp4", "-ab", "128k"} << ".m4r";
        QTest::newRow("APE") << "APE" << s16 << "128k"
                             << "" << QStringList{"-f", "wav", "-ab", "128k"} << ".ape";
        // AMR narrowband is mono at 8000 Hz, so -ac 1 and -ar 8000 are expected even though the
        // channels column is empty here.
        QTest::newRow("AMR") << "AMR" << s16 << "128k"
                             << "" << QStringList{"-c:a", "libopencore_amrnb",
                                                  "-ac",  "1",
                                                  "-ar",  "8000",
                                                  "-ab",  "128k"}
                             << ".amr";

        // Changed settings.
        QTest::newRow("MP3 mono 320k") << "MP3" << s16 << "320k"
                                       << "1" << QStringList{"-ab", "320k", "-ac", "1"} << ".mp3";
        // The format is matched without regard to case, both for the options and for the suffix.
        QTest::newRow("mp3 lower case") << "mp3" << s16 << "128k"
                                        << "" << QStringList{"-ab", "128k"} << ".mp3";
        QTest::newRow("MP3 stereo 64k") << "MP3" << s16 << "64k"
                                        << "2" << QStringList{"-ab", "64k", "-ac", "2"} << ".mp3";
        // An empty bitrate must drop the -ab flag together with its value. A flag left alone would
        // make ffmpeg read the next argument, here "-ac", as the bitrate.
        QTest::newRow("MP3 empty bitrate") << "MP3" << s16 << ""
                                           << "2" << QStringList{"-ac", "2"} << ".mp3";
        QTest::newRow("WAV u8 mono")
            << "WAV"
            << "pcm_u8"
            << "320k"
            << "1" << QStringList{"-acodec", "pcm_u8", "-ac", "1"} << ".wav";
        QTest::newRow("WAV s32 stereo")
            << "WAV"
            << "pcm_s32le"
            << "128k"
            << "2" << QStringList{"-acodec", "pcm_s32le", "-ac", "2"} << ".wav";
        // The same rule for WAV: no codec means no -acodec flag, and ffmpeg picks its own default.
        QTest::newRow("WAV empty codec") << "WAV"
                                         << ""
                                         << "128k"
                                         << "" << QStringList{} << ".wav";
        QTest::newRow("FLAC mono ignores bitrate") << "FLAC" << s16 << "320k"
                                                   << "1" << QStringList{"-ac", "1"} << ".flac";
        QTest::newRow("AAC 64k stereo") << "AAC" << s16 << "64k"
                                        << "2" << QStringList{"-ab", "64k", "-ac", "2"} << ".aac";
        QTest::newRow("OGG 96k mono") << "OGG" << s16 << "96k"
                                      << "1" << QStringList{"-ab", "96k", "-ac", "1"} << ".ogg";
        QTest::newRow("M4A 256k") << "M4A" << s16 << "256k"
                                  << "2" << QStringList{"-ab", "256k", "-ac", "2"} << ".m4a";
        QTest::newRow("WMA 160k mono") << "WMA" << s16 << "160k"
                                       << "1" << QStringList{"-ab", "160k", "-ac", "1"} << ".wma";
        QTest::newRow("AC3 192k") << "AC3" << s16 << "192k"
                                  << "2" << QStringList{"-ab", "192k", "-ac", "2"} << ".ac3";
        QTest::newRow("M4R 64k mono")
            << "M4R" << s16 << "64k"
            << "1" << QStringList{"-f", "mp4", "-ab", "64k", "-ac", "1"} << ".m4r";
        QTest::newRow("APE mono") << "APE" << s16 << "64k"
                                  << "1" << QStringList{"-f", "wav", "-ab", "64k", "-ac", "1"}
                                  << ".ape";
        // The channel setting of 2 gives way to the fixed -ac 1 and adds no second -ac. The
        // bitrate is passed on as text, so 12.20k keeps its trailing zero.
        QTest::newRow("AMR stereo 12.20k")
            << "AMR" << s16 << "12.20k"
            << "2"
            << QStringList{"-c:a", "libopencore_amrnb", "-ac", "1", "-ar", "8000", "-ab", "12.20k"}
            << ".amr";
        // An empty bitrate removes -ab alone; the fixed encoder, channel and rate options stay.
        QTest::newRow("AMR empty bitrate")
            << "AMR" << s16 << ""
            << "" << QStringList{"-c:a", "libopencore_amrnb", "-ac", "1", "-ar", "8000"} << ".amr";
        // An unknown format gets no options at all, not even the channels, which are set to 1
        // here. Its suffix is empty, so the output path in this row is "/out/Live.2021".
        QTest::newRow("unknown format") << "XYZ" << s16 << "128k"
                                        << "1" << QStringList{} << "";
    }
    void arguments()
    {
        QFETCH(QString, format);
        QFETCH(QString, codec);
        QFETCH(QString, bitrate);
        QFETCH(QString, channels);
        QFETCH(QStringList, options);
        QFETCH(QString, extension);

        ConvertSettings s;
        s.oformat = format;
        s.codec = codec;
        s.bitrate = bitrate;
        s.channels = channels;
        QCOMPARE(convert::extensionFor(format), extension);
        // The base name has a dot of its own, which must survive: the suffix brings its own dot
        // and is appended, as in "/out/Live.2021.mp3".
        const QString out = "/out/Live.2021" + extension;
        QStringList expected{"-i", "/in/Live.2021.wav"};
        expected << options << out;
        // The MP3 mode never enters the arguments.
        for (const char *mode : {"vbr", "cbr", ""}) {
            // One expected list serves the three modes, so a mode that added an option would fail
            // here whatever the format.
            s.mp3Mode = mode;
            QCOMPARE(convert::buildArguments("/in/Live.2021.wav", s, out), expected);
        }
        // Without a free name ffmpeg gets no output file.
        expected.removeLast();
        // A null output name must leave the last argument out rather than pass an empty string.
        // For the plain FLAC row that leaves "-i" and the input path.
        QCOMPARE(convert::buildArguments("/in/Live.2021.wav", s, QString()), expected);
    }

    // Ogg files carry their tags on the audio stream, while ffmpeg by default copies the tags of
    // the container. The rows show that the input's suffix decides, in either case, and that the
    // output format does not matter.
    void oggTagsComeFromTheStream_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("mapped");
        QTest::newRow("ogg to mp3") << "/in/a.ogg"
                                    << "MP3" << true;
        QTest::newRow("OGG to flac") << "/in/A.OGG"
                                     << "FLAC" << true;
        QTest::newRow("ogg to ogg") << "/in/a.ogg"
                                    << "OGG" << true;
        QTest::newRow("mp3 to mp3") << "/in/a.mp3"
                                    << "MP3" << false;
        QTest::newRow("flac to m4a") << "/in/a.flac"
                                     << "M4A" << false;
    }
    void oggTagsComeFromTheStream()
    {
        QFETCH(QString, input);
        QFETCH(QString, format);
        QFETCH(bool, mapped);
        ConvertSettings s;
        s.oformat = format;
        const QStringList args = convert::buildArguments(input, s, "/o/x");
        // Output options must stand before the output file they apply to, and the index sums below
        // count back from this last element.
        QCOMPARE(args.last(), QString("/o/x"));
        const QStringList map{"-map_metadata", "0:s:a:0"};
        // With n arguments the output is at n - 1, so the flag and its value are expected at n - 3
        // and n - 2. Both are compared as a pair, directly before the output.
        QCOMPARE(args.mid(args.size() - 3, 2) == map, mapped);
        // Catches a flag at some other position, which the check above would miss for the inputs
        // that need no mapping.
        QCOMPARE(args.contains("-map_metadata"), mapped);
    }

    // A relative name that begins with a dash could be taken for an option. Made absolute against
    // the current directory it begins with the path instead, for example /tmp/-dash.wav when run
    // in /tmp.
    void inputPathIsAbsolute()
    {
        ConvertSettings s;
        s.oformat = "FLAC";
        const QStringList args = convert::buildArguments("-dash.wav", s, "/o/x.flac");
        // Index 0 is "-i", so index 1 is the input path.
        QCOMPARE(args.at(1), QDir::current().absoluteFilePath("-dash.wav"));
    }

    void qualityText_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("bitrate");
        QTest::addColumn<QString>("text");
        QTest::newRow("MP3") << "MP3"
                             << "128k"
                             << "质量：128kb/s";
        QTest::newRow("AMR") << "AMR"
                             << "12.20k"
                             << "质量：12.20kb/s";
        // WAV and FLAC show the source's own bitrate, which the test passes as the third argument,
        // and ignore the chosen one. The other rows append "b/s" to the setting, so 128k becomes
        // 128kb/s.
        QTest::newRow("WAV") << "WAV"
                             << "128k"
                             << "质量：1411 kb/s";
        QTest::newRow("flac lower") << "flac"
                                    << "320k"
                                    << "质量：1411 kb/s";
        // With no format yet, the text follows the chosen bitrate as it does for the lossy
        // formats.
        QTest::newRow("empty format") << ""
                                      << "128k"
                                      << "质量：128kb/s";
    }
    void qualityText()
    {
        QFETCH(QString, format);
        QFETCH(QString, bitrate);
        QFETCH(QString, text);
        QCOMPARE(convert::qualityText(format, bitrate, "1411 kb/s"), text);
    }

    // An empty url column means that the value is refused. Only the http and https rows with a
    // host come through, and they come through unchanged.
    void outsideAddress_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("url");
        QTest::newRow("https") << "https://help.example.org/chat?id=1"
                               << "https://help.example.org/chat?id=1";
        QTest::newRow("http") << "http://example.org/"
                              << "http://example.org/";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
        QTest::newRow("script") << "javascript:alert(1)"
                                << "";
        // The scheme is accepted here, so this row fails on the missing host alone.
        QTest::newRow("no host") << "https://"
                                 << "";
    }
    void outsideAddress()
    {
        QFETCH(QString, value);
        QFETCH(QString, url);
        QTemporaryDir dir;
        const QString ini = dir.filePath("Set.ini");
        // The ini file does not exist yet, and that must give an empty QUrl. The leading :: is
        // needed because the slot of the same name hides the global function inside the class.
        QCOMPARE(::outsideAddress("Url/Service", ini), QUrl());
        // The key "Url/Service" is the entry Service in the group [Url]. The quotes keep the value
        // together as one string, and for the empty row the entry exists with nothing in it.
        QVERIFY(touch(ini, "[Url]\nService=\"" + value.toUtf8() + "\"\n"));
        // QUrl("") equals QUrl(), so one comparison covers both the accepted and the refused rows.
        QCOMPARE(::outsideAddress("Url/Service", ini), QUrl(url));
        // The file now exists but lacks this entry, which is a different path from the missing
        // file above.
        QCOMPARE(::outsideAddress("Url/Other", ini), QUrl());
    }
};

// Nothing here opens a window, so a QCoreApplication is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestConvertSettings)
#include "tst_convertsettings.moc"
