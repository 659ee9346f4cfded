/*
 * Drives conversion rows through ffmpeg runs and checks their state, labels, signals and the files
 * they leave. A typical test makes a row from a probed file, sets a spy on succ(), starts the row
 * by startJob() or a click, and waits, because a run goes on in the event loop. The states are 0
 * ready, 1 converting, 2 done and 3 failed, and the row's action page has the same number. All
 * tests share gUserInfo, so init() gives each one a new output folder and the system tools again,
 * and cleanup() checks that no ffmpeg process or progress file is left.
 */
#include "ConvertItem.h"
#include "ConvertTestKit.h"
#include "MacHelper.h"
#include "OutsideLinks.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <memory>

namespace {

// Where the pointer is over a row.
enum Pointer
{
    // The pointer is parked at 1900, 1000, far outside the 840 by 136 row at 0, 0.
    Away,
    // Inside the row but above its card, at y = 2, where the card itself gets no hover.
    Margin,
    // On the card, at y = 60, where the row and widget_2 are both under the pointer.
    Card
};

// Relative luminance from 0 for black to 1 for white. The channels are made linear before they are
// weighted, as the eye weighs green most and blue least. A middle grey of 128 gives s = 0.502 and
// a result of about 0.216, not one half.
double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}
// The strongest contrast of a drawn element against what lies behind it
// (its top-left pixel, where neither text nor glyph reaches).
double contrast(const QImage &shot, const QRect &rect)
{
    // The rectangle must lie inside the picture, since its corner is taken as the background
    // without a check. An element that paints its own top-left pixel would be measured against
    // itself.
    const double back = luminance(shot.pixel(rect.topLeft()));
    double best = 1.0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const double l = luminance(shot.pixel(x, y));
            // The lighter value goes on top, so dark on light and light on dark count alike. The
            // ratio runs from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
            best = std::max(best, (std::max(l, back) + 0.05) / (std::min(l, back) + 0.05));
        }
    return best;
}

} // namespace

// Receives the URLs that QDesktopServices would open.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this method by the string "open" given to setUrlHandler(), so it has
    // to stay a slot of that name that takes one QUrl.
    void open(const QUrl &url) { urls << url; }
};

// The test slots run in the order they are declared and share one temporary folder. What one test
// leaves in it, such as a tagged source, is still there for the next; the output folders are kept
// apart by number.
class TestConvertItem : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString input;     // 2 s stereo 16-bit WAV
    QString longInput; // 10 min stereo FLAC, for runs that are still going
    // Named anew by init() before each test and each data row: out1, out2 and so on. A test that
    // needs files there before the run calls mkpath() itself.
    QString outFolder;
    int folderCount = 0;

    static QString readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<none>");
    }
    static bool write(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        // A short write counts as a failure. The file is closed when f goes out of scope, so the
        // data can be read by other processes once this returns.
        return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
    }
    template <class T> static T *child(ConvertItem &row, const char *name)
    {
        // Gives null when no child has that name and type. Except for shown(), the callers use the
        // result at once, so a part that is made late must have been shown before it is asked for.
        return row.findChild<T *>(QString::fromLatin1(name));
    }
    static int actionPage(ConvertItem &row)
    {
        // Page 0 holds the convert button, 1 belongs to a running row, 2 holds the open button and
        // 3 belongs to a failed row.
        return child<QStackedWidget>(row, "stackedWidget")->currentIndex();
    }
    static QString text(ConvertItem &row, const char *label)
    {
        return child<QLabel>(row, label)->text();
    }
    static void click(ConvertItem &row, const char *button)
    {
        // The remove button is there while the pointer is over the row.
        if (qstrcmp(button, "closeButton") == 0) {
            // sendEvent() delivers the event before it returns, so the button is in place for the
            // lookup below. Without it, a row that was never hovered would have no such child to
            // click.
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(&row, &enter);
        }
        QTest::mouseClick(child<QPushButton>(row, button), Qt::LeftButton);
    }
    // Parts that only some states show are made when first shown.
    static bool shown(ConvertItem &row, const char *name)
    {
        auto *w = child<QWidget>(row, name);
        // isHidden() asks only about the widget's own flag. isVisible() would be false for every
        // part of a row that was never put on screen, and many tests never call show().
        return w && !w->isHidden();
    }

    // What runs left in the private work folder.
    static QStringList workFiles() { return QDir(gUserInfo->workFolder).entryList(QDir::Files); }

    // The caller owns the row, which has no parent, and destroys it by letting the pointer go. The
    // source is probed here, before the run, so a test can delete the file afterwards and still
    // have a row with a full profile.
    std::unique_ptr<ConvertItem> makeRow(const QString &path, const QString &format)
    {
        auto row = std::make_unique<ConvertItem>(nullptr);
        row->resize(840, 136);
        row->setMedia(convertkit::profileOf(path));
        row->SetOutputFormat(format);
        return row;
    }

    // Waits for the end of the row's run; returns its succ() argument or
    // fails when none came.
    static bool waitForEnd(ConvertItem &row, QSignalSpy &spy, int timeoutMs = 60000)
    {
        // The end may have come already, and QSignalSpy::wait() only counts signals that arrive
        // while it waits. The spy must be set before the run starts and be empty of earlier runs,
        // or this returns at once with an old result.
        if (spy.isEmpty() && !spy.wait(timeoutMs))
            return false;
        Q_UNUSED(row);
        return true;
    }

    // Starts a long run and returns once ffmpeg has written into its output, a
    // temporary beside the result's name, which stays free until the end.
    static bool startLongRun(ConvertItem &row)
    {
        row.startJob();
        // At most 1000 rounds of 10 ms, about ten seconds. qWait() also runs the event loop, which
        // the row needs to follow its process.
        for (int i = 0; i < 1000; ++i) {
            // QFileInfo is made again in each round because one object keeps the size it read
            // first. Waiting for bytes, not just for the file, shows that ffmpeg is really
            // writing.
            if (row.state() == 1 && QFileInfo(row.writingPath()).size() > 0)
                return !QFileInfo::exists(row.outputPath());
            QTest::qWait(10);
        }
        // A run that ended between two looks also lands here, as its state is no longer 1. That is
        // why callers take the ten minute input.
        return false;
    }

    // Everything in the output folder, hidden files too.
    QStringList outputs() const
    {
        // The System flag adds broken links and special files, which QDir::Files alone leaves out,
        // so an empty list means an empty folder apart from subfolders.
        return QDir(outFolder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

private slots:
    void initTestCase()
    {
        // Must come before the first use of appDataFolder(), so that the standard paths point to
        // the test locations and not to the user's own settings.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(makePrivateFolder(appDataFolder()));
        // A settings file from an earlier run would give the help link an address, and
        // helpLinkOpensConfiguredAddress() counts on there being none at first.
        QFile::remove(appSettingsFile());
        initTonariaResources();
        testmedia::useSystemTools();
        gUserInfo->workFolder = dir.filePath("work/");
        QVERIFY(QDir().mkpath(gUserInfo->workFolder));
        // The point inside the name shows that only the last suffix is cut: "Live.2021.wav"
        // becomes "Live.2021", not "Live".
        input = dir.filePath("Live.2021.wav");
        QVERIFY(testmedia::tone(input, 2.0, {"-ac", "2"}));
        longInput = dir.filePath("long.flac");
        QVERIFY(testmedia::tone(longInput, 600.0, {"-ac", "2"}));
    }

    // Runs before each data row too, so two rows of one table never meet in the same output folder
    // and the plain name without a number is free for each.
    void init()
    {
        outFolder = dir.filePath(QString("out%1").arg(++folderCount));
        gUserInfo->setOutputFolder(outFolder);
        // Some tests point ffmpegPath at a missing program or a script. Setting the tools again
        // keeps that from reaching the next test, even when the test before it failed halfway.
        testmedia::useSystemTools();
    }

    // Every path ends with no ffmpeg running and no progress file left.
    void cleanup()
    {
        // A killed process takes a moment to disappear, so this is retried. The progress files are
        // looked at after that, when no ffmpeg is there to write one.
        QTRY_VERIFY(testmedia::childProcesses("ffmpeg").isEmpty());
        QCOMPARE(convertkit::progressFiles(), QStringList());
    }

    void newRow()
    {
        auto row = makeRow(input, "MP3");
        QCOMPARE(row->state(), 0);
        QVERIFY(row->canStart());
        QCOMPARE(actionPage(*row), 0);
        QCOMPARE(child<QPushButton>(*row, "converButton")->text(), QString("转换"));
        // These parts may be absent or hidden; shown() gives false for both. The loop after it is
        // stricter: it takes every child that exists and allows none to be hidden.
        for (const char *name :
             {"progressBar", "labelProgress", "helpLabel", "helpButton", "closeButton"})
            QVERIFY2(!shown(*row, name), name);
        // A list holds many idle rows: theirs is only what they show.
        for (QWidget *w : row->findChildren<QWidget *>())
            QVERIFY2(!w->isHidden(), qPrintable(w->objectName()));
        // Equal minimum and maximum fix the height, so a layout can neither stretch nor squeeze
        // the row.
        QCOMPARE(row->minimumHeight(), 136);
        QCOMPARE(row->maximumHeight(), 136);

        QCOMPARE(row->oformat(), QString("MP3"));
        QCOMPARE(row->mp3Mode(), QString("vbr"));
        QCOMPARE(row->codec(), QString("pcm_s16le"));
        QCOMPARE(row->bitrate(), QString("128k"));
        // Empty means that the channels of the source are kept: the stereo input stays stereo in
        // conversion() wherever this is not set.
        QCOMPARE(row->channels(), QString());
        QCOMPARE(row->outputName(), QString("Live.2021"));
        QCOMPARE(text(*row, "labelInput"), QString("Live.2021"));
        QCOMPARE(text(*row, "labelOutput"), QString("Live.2021"));
        // The label shows the format in lower case, while oformat() above gives back "MP3" as it
        // was set.
        QCOMPARE(text(*row, "outputFormat"), QString("格式：mp3"));
        QCOMPARE(text(*row, "outputQuality"), QString("质量：128kb/s"));
        QCOMPARE(text(*row, "inputFormat"), QString("格式：wav"));
        QVERIFY(row->inputExists());
    }

    void labelsFromProfile()
    {
        // The profile is filled by hand and names a file that does not exist, so the labels can
        // only come from its fields and not from a new probe.
        MediaProfile p;
        p.filePath = dir.filePath("gone.mp3");
        p.fileName = "A.B.mp3";
        // Deliberately not what the row shows: the label below reads "A.B", which comes from
        // fileName with its last suffix cut.
        p.baseName = "A";
        p.format = "MP3";
        // 185250 ms is 3 minutes (180000), 5 seconds (5000) and 250 ms, shown below as
        // 00:03:05:250.
        p.durationMs = 185250;
        p.bitrate = "320 kb/s";
        p.sizeText = "7.07MB";
        p.pcmCodec = "pcm_s24le";
        ConvertItem row(nullptr);
        row.setMedia(p);
        QCOMPARE(text(row, "inputDuration"), QString("时长：00:03:05:250"));
        QCOMPARE(text(row, "outputDuration"), QString("时长：00:03:05:250"));
        QCOMPARE(text(row, "inputSize"), QString("大小：7.07MB"));
        QCOMPARE(text(row, "outputSize"), QString("大小：7.07MB"));
        QCOMPARE(text(row, "inputQuality"), QString("质量：320 kb/s"));
        QCOMPARE(text(row, "inputFormat"), QString("格式：mp3"));
        QCOMPARE(text(row, "labelInput"), QString("A.B"));
        QCOMPARE(row.codec(), QString("pcm_s24le"));
        QCOMPARE(row.mediaProfile().durationMs, 185250);
        QVERIFY(!row.inputExists());

        QSignalSpy changed(&row, &ConvertItem::update_oformat);
        row.SetOutputFormat("WAV");
        QCOMPARE(text(row, "outputFormat"), QString("格式：wav"));
        // For WAV the label shows the quality of the source. With "ogg" further down it goes back
        // to the row's own encoding rate of 128k.
        QCOMPARE(text(row, "outputQuality"), QString("质量：320 kb/s"));
        row.SetOutputFormat("WAV");
        // Setting the same format again sends no signal, so listeners hear only of real changes.
        QCOMPARE(changed.count(), 1);
        row.SetOutputFormat("ogg");
        QCOMPARE(row.oformat(), QString("ogg"));
        QCOMPARE(text(row, "outputFormat"), QString("格式：ogg"));
        QCOMPARE(text(row, "outputQuality"), QString("质量：128kb/s"));
        row.setBitrate("64k");
        QCOMPARE(text(row, "outputQuality"), QString("质量：64kb/s"));
        // Two changes, to WAV and to ogg. The new bitrate altered the label but is not a change of
        // format.
        QCOMPARE(changed.count(), 2);

        // A long name is elided in the middle; the full name stays stored.
        p.fileName = QString(200, 'x') + "END.mp3";
        row.setMedia(p);
        // U+2026 is the ellipsis sign. Finding it together with the "END" suffix proves that the
        // cut is in the middle and not at the end.
        QVERIFY(text(row, "labelInput").contains(QChar(0x2026)));
        QVERIFY(text(row, "labelInput").endsWith("END"));
        QVERIFY(text(row, "labelOutput").contains(QChar(0x2026)));
        // Were the shortened text stored, the output file would get the ellipsis in its name.
        QCOMPARE(row.outputName(), QString(200, 'x') + "END");
    }

    void argumentsOfRow()
    {
        auto row = makeRow(input, "MP3");
        // The arguments hold the absolute path, so the expected list is built from one as well.
        const QString in = QFileInfo(input).absoluteFilePath();
        // A run writes a temporary whose suffix says nothing: the format is given.
        const QStringList mp3{"-i", in, "-ab", "128k", "-f", "mp3", outFolder + "/Live.2021.mp3"};
        // No run has started, so this shows the name the row would take now. There is no -ac
        // because the channels are empty, and no number because the folder holds no such file.
        QCOMPARE(row->ffmpegArguments(), mp3);
        QCOMPARE(row->outputPath(), outFolder + "/Live.2021.mp3");
        row->SetOutputFormat("WAV");
        QCOMPARE(row->ffmpegArguments().last(), outFolder + "/Live.2021.wav");
        // A lower-case format works; the MP3 mode changes nothing.
        row->SetOutputFormat("mp3");
        QCOMPARE(row->ffmpegArguments(), mp3);
        row->setMp3Mode("cbr");
        QCOMPARE(row->ffmpegArguments(), mp3);
        // Each start takes the output folder of its moment.
        const QString other = dir.filePath("elsewhere");
        gUserInfo->setOutputFolder(other);
        // The same row, not touched since, gives a path in the new folder, so the folder is read
        // on each call and not stored when the row is made.
        QCOMPARE(row->ffmpegArguments().last(), other + "/Live.2021.mp3");
    }

    void conversion_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("bitrate");
        QTest::addColumn<QString>("channels");
        QTest::addColumn<QString>("codecName");
        QTest::addColumn<int>("channelCount");
        QTest::addColumn<QString>("container");
        QTest::addColumn<int>("bitsPerSecond"); // 0: not checked (lossless)

        const QString s16 = "pcm_s16le";
        QTest::newRow("MP3") << "MP3" << s16 << "128k"
                             << ""
                             << "mp3" << 2 << "mp3" << 128000;
        QTest::newRow("MP3 mono 320k") << "MP3" << s16 << "320k"
                                       << "1"
                                       << "mp3" << 1 << "mp3" << 320000;
        QTest::newRow("WAV") << "WAV" << s16 << "128k"
                             << ""
                             << "pcm_s16le" << 2 << "wav" << 0;
        QTest::newRow("WAV u8 mono") << "WAV"
                                     << "pcm_u8"
                                     << "128k"
                                     << "1"
                                     << "pcm_u8" << 1 << "wav" << 0;
        QTest::newRow("WAV s24") << "WAV"
                                 << "pcm_s24le"
                                 << "128k"
                                 << ""
                                 << "pcm_s24le" << 2 << "wav" << 0;
        QTest::newRow("WAV s32") << "WAV"
                                 << "pcm_s32le"
                                 << "128k"
                                 << "2"
                                 << "pcm_s32le" << 2 << "wav" << 0;
        QTest::newRow("FLAC") << "FLAC" << s16 << "128k"
                              << ""
                              << "flac" << 2 << "flac" << 0;
        QTest::newRow("FLAC mono") << "FLAC" << s16 << "128k"
                                   << "1"
                                   << "flac" << 1 << "flac" << 0;
        QTest::newRow("AAC 64k") << "AAC" << s16 << "64k"
                                 << ""
                                 << "aac" << 2 << "aac" << 64000;
        QTest::newRow("OGG 96k mono") << "OGG" << s16 << "96k"
                                      << "1"
                                      << "vorbis" << 1 << "ogg" << 96000;
        // ffprobe reports M4A and M4R under a list of names that includes mp4, which is why
        // conversion() looks for the container inside the text and does not ask for equality.
        QTest::newRow("M4A") << "M4A" << s16 << "128k"
                             << ""
                             << "aac" << 2 << "mp4" << 128000;
        // WMA is audio in an ASF container, so the codec and the container carry different names
        // here.
        QTest::newRow("WMA 160k") << "WMA" << s16 << "160k"
                                  << ""
                                  << "wmav2" << 2 << "asf" << 160000;
        QTest::newRow("AC3 192k mono") << "AC3" << s16 << "192k"
                                       << "1"
                                       << "ac3" << 1 << "ac3" << 192000;
        QTest::newRow("M4R mono") << "M4R" << s16 << "96k"
                                  << "1"
                                  << "aac" << 1 << "mp4" << 96000;
        // "APE" is WAV data under another suffix.
        QTest::newRow("APE") << "APE" << s16 << "128k"
                             << ""
                             << "pcm_s16le" << 2 << "wav" << 0;
        QTest::newRow("APE mono") << "APE" << s16 << "128k"
                                  << "1"
                                  << "pcm_s16le" << 1 << "wav" << 0;
    }
    void conversion()
    {
        QFETCH(QString, format);
        QFETCH(QString, codec);
        QFETCH(QString, bitrate);
        QFETCH(QString, channels);
        QFETCH(QString, codecName);
        QFETCH(int, channelCount);
        QFETCH(QString, container);
        QFETCH(int, bitsPerSecond);

        auto row = makeRow(input, format);
        row->setCodec(codec);
        row->setBitrate(bitrate);
        row->setChannels(channels);
        // Set before startJob(), so that an end that comes early is not missed.
        QSignalSpy succ(row.get(), &ConvertItem::succ);
        row->startJob();
        // Checked before the event loop runs again: the row turns to converting inside startJob()
        // and does not wait for ffmpeg to report that it started.
        QCOMPARE(row->state(), 1);
        QCOMPARE(actionPage(*row), 1);
        QVERIFY(!child<QProgressBar>(*row, "progressBar")->isHidden());
        // Set only when the row's own button starts the run. startJob() is the way of the batch
        // and leaves it false.
        QVERIFY(!row->singleRun);
        QVERIFY(waitForEnd(*row, succ));
        QCOMPARE(succ.count(), 1);
        QCOMPARE(succ.at(0).at(0).toBool(), true);
        QCOMPARE(row->state(), 2);
        QCOMPARE(actionPage(*row), 2);
        QCOMPARE(child<QPushButton>(*row, "openButton")->text(), QString("打开"));
        QCOMPARE(child<QProgressBar>(*row, "progressBar")->value(), 100);
        QCOMPARE(text(*row, "labelProgress"), QString("100%"));
        QVERIFY(!child<QLabel>(*row, "labelProgress")->isHidden());

        const QString out = row->outputPath();
        QCOMPARE(out, outFolder + "/Live.2021." + format.toLower());
        // The name is reserved for the length of the run. If it stayed so afterwards, it would be
        // blocked although the file may be deleted later.
        QVERIFY(!convert::isOutputPathReserved(out));
        const auto info = testmedia::probeStreams(out);
        QCOMPARE(info.value("codec_name"), codecName);
        QCOMPARE(info.value("channels").toInt(), channelCount);
        QVERIFY2(info.value("format_name").contains(container),
                 qPrintable(info.value("format_name")));
        if (bitsPerSecond) {
            const double got = info.value("bit_rate").toDouble();
            // Encoders miss the asked rate a little, above all on a file of two seconds. The 15
            // percent allow 108800 to 147200 for 128000.
            QVERIFY2(qAbs(got - bitsPerSecond) <= 0.15 * bitsPerSecond,
                     qPrintable(info.value("bit_rate")));
        }
    }

    // Either MP3 mode encodes at the rate the row shows, into the same file.
    void mp3Modes()
    {
        QMap<QString, QByteArray> files;
        for (const QString mode : {"vbr", "cbr"}) {
            auto row = makeRow(input, "MP3");
            row->setMp3Mode(mode);
            QCOMPARE(text(*row, "outputQuality"), QString("质量：128kb/s"));
            QSignalSpy succ(row.get(), &ConvertItem::succ);
            row->startJob();
            // The second run finds the first file in the same folder and takes the next name, so
            // nothing is overwritten and the two results are compared from memory.
            QVERIFY(waitForEnd(*row, succ));
            QCOMPARE(succ.at(0).at(0).toBool(), true);
            QCOMPARE(testmedia::probeStreams(row->outputPath()).value("bit_rate"),
                     QString("128000"));
            QFile f(row->outputPath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            files[mode] = f.readAll();
        }
        // Byte for byte, which also covers the headers: a variable rate file would differ even if
        // its average rate were the same.
        QVERIFY(files["vbr"] == files["cbr"]);
    }

    // Title and artist survive whether the source keeps them on the container
    // (MP3, FLAC) or on its audio stream (Ogg).
    void tagsKept_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("format");
        // Ogg is the source for all six targets because its tags sit on the audio stream, and a
        // plain copy of the container's tags would lose them.
        for (const char *format : {"MP3", "FLAC", "M4A", "OGG", "WMA", "WAV"})
            QTest::newRow(qPrintable(QString("ogg to %1").arg(format))) << "ogg" << format;
        QTest::newRow("mp3 to mp3") << "mp3"
                                    << "MP3";
        QTest::newRow("flac to ogg") << "flac"
                                     << "OGG";
    }
    void tagsKept()
    {
        QFETCH(QString, source);
        QFETCH(QString, format);
        const QString tagged = dir.filePath("tagged." + source);
        // The data rows share the sources, so each tagged file is made once and used again by the
        // later rows.
        if (!QFileInfo::exists(tagged))
            QVERIFY(testmedia::tone(
                tagged, 1.0, {"-metadata", "title=Morning Song", "-metadata", "artist=Lin"}));
        auto row = makeRow(tagged, format);
        QSignalSpy succ(row.get(), &ConvertItem::succ);
        row->startJob();
        QVERIFY(waitForEnd(*row, succ));
        QCOMPARE(succ.at(0).at(0).toBool(), true);
        QProcess probe;
        // Both places are asked, since an Ogg result has its tags on the stream and the others on
        // the container.
        probe.start("ffprobe", {"-v", "error", "-show_entries", "format_tags:stream_tags", "-of",
                                "json", row->outputPath()});
        QVERIFY(probe.waitForFinished(30000));
        const QByteArray out = probe.readAllStandardOutput();
        // The quotes are part of the search, so a tag that was cut short or joined with other text
        // does not pass.
        QVERIFY2(out.contains("\"Morning Song\""), out.constData());
        QVERIFY2(out.contains("\"Lin\""), out.constData());
    }

    // Without ffmpeg's AMR encoder the row decodes with ffmpeg and encodes the
    // samples itself; the file is the same as the encoder's command line makes.
    void amrConversion_data()
    {
        QTest::addColumn<QString>("bitrate");
        for (const char *rate :
             {"4.75k", "5.15k", "5.90k", "6.70k", "7.40k", "7.95k", "10.20k", "12.20k"})
            QTest::newRow(rate) << QString(rate);
    }
    void amrConversion()
    {
        QFETCH(QString, bitrate);
        auto row = makeRow(input, "AMR");
        // AMR-NB has one channel at 8000 Hz. The arguments below still say -ac 1, so the format
        // wins over the row's setting.
        row->setChannels("2");
        row->setBitrate(bitrate);
        // mid(2) leaves out "-i" and the input path, which the other tests cover.
        QCOMPARE(row->ffmpegArguments().mid(2),
                 QStringList({"-c:a", "libopencore_amrnb", "-ac", "1", "-ar", "8000", "-ab",
                              bitrate, "-f", "amr", outFolder + "/Live.2021.amr"}));
        QSignalSpy succ(row.get(), &ConvertItem::succ);
        row->startJob(); // the progress line comes with the run; its polls come later
        QSignalSpy bar(child<QProgressBar>(*row, "progressBar"), &QProgressBar::valueChanged);
        QVERIFY(waitForEnd(*row, succ));
        QCOMPARE(succ.count(), 1);
        QCOMPARE(succ.at(0).at(0).toBool(), true);
        QCOMPARE(row->state(), 2);
        QCOMPARE(text(*row, "labelProgress"), QString("100%"));
        // 100 comes once, when the file is written.
        QCOMPARE(bar.count() ? bar.last().at(0).toInt() : -1, 100);
        // The last entry is left out of the loop, since it is the 100 checked above. A 100 after
        // the decode step would show a finished row while the encoder still has work to do.
        for (int i = 0; i + 1 < bar.count(); ++i)
            QVERIFY(bar.at(i).at(0).toInt() < 100);

        const QString out = row->outputPath();
        QCOMPARE(out, outFolder + "/Live.2021.amr");
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(6), QByteArray("#!AMR\n"));
        const auto info = testmedia::probeStreams(out);
        QCOMPARE(info.value("codec_name"), QString("amr_nb"));
        QCOMPARE(info.value("channels"), QString("1"));
        QCOMPARE(info.value("sample_rate"), QString("8000"));
        // The raw samples between the two steps are gone once the row is done.
        QCOMPARE(workFiles(), QStringList());
    }

    // Cancel in the decode step, a vanished input and an output folder that takes
    // no file: no output, no work file, the row's usual states.
    void amrCancelAndFailures()
    {
        auto row = makeRow(longInput, "AMR");
        QSignalSpy succ(row.get(), &ConvertItem::succ);
        row->startJob();
        // A file in the work folder is the sign that decoding has begun, so the cancel below falls
        // into the first step.
        QTRY_VERIFY_WITH_TIMEOUT(!workFiles().isEmpty(), 20000);
        // The temporary beside the result exists already during decoding, so cancel has two files
        // to clear away: this one and the samples.
        QVERIFY(QFileInfo::exists(row->writingPath()));
        click(*row, "cancelButton");
        QCOMPARE(row->state(), 0);
        QTRY_VERIFY(testmedia::childProcesses("ffmpeg").isEmpty());
        // The row is ready again at once, but the files may go only when the process has ended, so
        // both lists are retried.
        QTRY_COMPARE(outputs(), QStringList());
        QTRY_COMPARE(workFiles(), QStringList());

        const QString gone = dir.filePath("gone.wav");
        QVERIFY(testmedia::tone(gone, 1.0));
        auto vanished = makeRow(gone, "AMR");
        // Removed after the probe: the row has a valid profile and finds out only in the run that
        // there is nothing to read.
        QVERIFY(QFile::remove(gone));
        QSignalSpy failed(vanished.get(), &ConvertItem::succ);
        vanished->startJob();
        QVERIFY(waitForEnd(*vanished, failed));
        QCOMPARE(failed.at(0).at(0).toBool(), false);
        QCOMPARE(vanished->state(), 3);
        QVERIFY(!QFileInfo::exists(outFolder + "/gone.amr"));
        QCOMPARE(workFiles(), QStringList());

        // A plain file where the output folder should be.
        QVERIFY(write(dir.filePath("blocked"), "x"));
        // A folder cannot be made where a plain file has the name, so this fails when the output
        // is to be placed, not when the input is read. init() sets a usable folder for the next
        // test.
        gUserInfo->outputFolder = dir.filePath("blocked");
        auto blocked = makeRow(input, "AMR");
        QSignalSpy blockedEnd(blocked.get(), &ConvertItem::succ);
        blocked->startJob();
        QVERIFY(waitForEnd(*blocked, blockedEnd));
        QCOMPARE(blockedEnd.at(0).at(0).toBool(), false);
        QCOMPARE(blocked->state(), 3);
        QCOMPARE(workFiles(), QStringList());
    }

    void programThatDoesNotStartFails()
    {
        auto row = makeRow(input, "MP3");
        // QProcess sends no finished() for a program that cannot start, only an error. The row has
        // to end the run from that error, or the wait below would run out after ten seconds with
        // the row still converting.
        gUserInfo->ffmpegPath = dir.filePath("no-such-ffmpeg");
        QSignalSpy succ(row.get(), &ConvertItem::succ);
        row->startJob();
        QVERIFY(waitForEnd(*row, succ, 10000));
        QCOMPARE(succ.at(0).at(0).toBool(), false);
        QCOMPARE(row->state(), 3);
    }

    void crashedRunRemovesItsOutput()
    {
        auto row = makeRow(longInput, "MP3");
        QSignalSpy succ(row.get(), &ConvertItem::succ);
        QVERIFY(startLongRun(*row));
        const QString out = row->outputPath();
        const QList<int> pids = testmedia::childProcesses("ffmpeg");
        // Exactly one process, so the signal below is sure to hit the run of this row.
        QCOMPARE(pids.size(), 1);
        ::kill(pids.first(), SIGKILL);
        // SIGKILL cannot be caught, so ffmpeg has no chance to tidy up. What is gone afterwards
        // was removed by the row.
        QVERIFY(waitForEnd(*row, succ));
        QCOMPARE(succ.at(0).at(0).toBool(), false);
        QCOMPARE(row->state(), 3);
        QVERIFY(!QFileInfo::exists(out));
    }

    // The output folder deleted while ffmpeg writes: ffmpeg ends well, but no file
    // came of it. The row fails and says so; it never offers "打开".
    void outputFolderRemovedMidRunFails()
    {
        const QString removed = dir.filePath("folder-removed");
        // The script stands in for ffmpeg and looks every 0.05 s for the marker file. It cannot
        // end before the test says so, which makes the moment of the deletion certain; a real
        // short run might be over first.
        gUserInfo->ffmpegPath = testmedia::standInFfmpeg(
            dir.filePath("ffmpeg-that-waits"), "mp3 data", "out_time_ms=2000000\\nprogress=end\\n",
            "while [ ! -e '" + removed.toUtf8() + "' ]; do sleep 0.05; done", 0);
        auto row = makeRow(input, "MP3");
        QSignalSpy succ(row.get(), &ConvertItem::succ);
        row->startJob();
        // Only once there are bytes in the temporary does the deletion below hit a run that is
        // writing.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(row->writingPath()).size() > 0, 20000);
        QVERIFY(QDir(outFolder).removeRecursively());
        // The order matters: the marker is written after the folder is gone, so the script ends
        // with its output already lost.
        QVERIFY(write(removed, "go"));
        QVERIFY(waitForEnd(*row, succ));
        QCOMPARE(succ.at(0).at(0).toBool(), false);
        QCOMPARE(row->state(), 3);
        QCOMPARE(actionPage(*row), 3);
        QVERIFY(!child<QLabel>(*row, "helpLabel")->isHidden());
        QVERIFY(!QFileInfo::exists(row->outputPath()));
        QFile::remove(removed);
    }

    void progressWhileRunning()
    {
        auto row = makeRow(longInput, "MP3");
        QVERIFY(startLongRun(*row));
        auto *bar = child<QProgressBar>(*row, "progressBar");
        QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, 20000);
        QVERIFY(bar->value() < 100);
        // No event is handled between the two reads, so the bar and the label must show the same
        // poll.
        QCOMPARE(text(*row, "labelProgress"), QString::number(bar->value()) + "%");
        // Ten minutes of input would still be running when cleanup() looks for ffmpeg processes.
        row->stopJob();
    }

    void cancelRemovesOnlyThisRunsOutput()
    {
        QVERIFY(QDir().mkpath(outFolder));
        const QString mine = outFolder + "/long.mp3";
        // This file has the name the run would take first, so the run has to move on to
        // long_1.mp3, and cancel has to remove that one and leave this one.
        QVERIFY(write(mine, "the user's own file"));
        auto row = makeRow(longInput, "MP3");
        QSignalSpy succ(row.get(), &ConvertItem::succ);
        QSignalSpy cancelled(row.get(), &ConvertItem::cancel);
        QSignalSpy removed(row.get(), &ConvertItem::remove);
        // Two spies tell how often each signal came but not which came first, so both write into
        // one list.
        QStringList order;
        connect(row.get(), &ConvertItem::cancel, this, [&] { order << "cancel"; });
        connect(row.get(), &ConvertItem::succ, this, [&](bool) { order << "succ"; });

        click(*row, "converButton");
        QVERIFY(row->singleRun);
        // This calls startJob() a second time on a row that the click has already started. No
        // second run may come of it: the name below is still long_1.mp3, and succ() is counted
        // once at the end.
        QVERIFY(startLongRun(*row));
        const QString out = row->outputPath();
        QCOMPARE(out, outFolder + "/long_1.mp3");
        // The name is still free on disk during the run, so the reservation is what keeps other
        // rows off it.
        QVERIFY(convert::isOutputPathReserved(out));

        click(*row, "cancelButton");
        // A cancelled run also reports succ(false), so whoever counts finished runs needs only
        // that signal. Both come within the click, with no wait in between.
        QCOMPARE(order, QStringList({"cancel", "succ"}));
        QCOMPARE(succ.at(0).at(0).toBool(), false);
        // Cancel keeps the row in the list; only the close button asks for its removal.
        QCOMPARE(removed.count(), 0);
        QCOMPARE(row->state(), 0);
        QVERIFY(!row->singleRun);
        QCOMPARE(actionPage(*row), 0);
        QVERIFY(child<QProgressBar>(*row, "progressBar")->isHidden());
        QCOMPARE(child<QProgressBar>(*row, "progressBar")->value(), 0);
        QCOMPARE(text(*row, "labelProgress"), QString("0%"));
        QTRY_VERIFY(testmedia::childProcesses("ffmpeg").isEmpty());
        QVERIFY(!QFileInfo::exists(out));
        QVERIFY(!convert::isOutputPathReserved(out));
        QCOMPARE(readAll(mine), QString("the user's own file"));
        QTest::qWait(100); // no late poll brings the row back
        QCOMPARE(row->state(), 0);
        QCOMPARE(succ.count(), 1);
    }

    void removeWhileConverting()
    {
        auto row = makeRow(longInput, "OGG");
        QStringList order;
        connect(row.get(), &ConvertItem::succ, this,
                [&](bool ok) { order << (ok ? "succ(true)" : "succ(false)"); });
        connect(row.get(), &ConvertItem::remove, this, [&] { order << "remove"; });
        QVERIFY(startLongRun(*row));
        const QString out = row->outputPath();
        click(*row, "closeButton");
        // The run is ended before the removal is asked for. In the other order, a listener that
        // drops the row on remove() would never hear that its run is over.
        QCOMPARE(order, QStringList({"succ(false)", "remove"}));
        QTRY_VERIFY(testmedia::childProcesses("ffmpeg").isEmpty());
        QVERIFY(!QFileInfo::exists(out));
    }

    void removeIdleAndDoneRows()
    {
        auto row = makeRow(input, "FLAC");
        QSignalSpy succ(row.get(), &ConvertItem::succ);
        QSignalSpy removed(row.get(), &ConvertItem::remove);
        click(*row, "closeButton");
        // The row only asks to be removed and does not delete itself, so the test can go on with
        // the same object.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(succ.count(), 0);

        // A done row's output is the user's result now: removing the row keeps it.
        row->startJob();
        QVERIFY(waitForEnd(*row, succ));
        const QString out = row->outputPath();
        click(*row, "closeButton");
        QCOMPARE(removed.count(), 2);
        // Still the one from the run: closing a row that is not converting ends nothing and so
        // reports nothing.
        QCOMPARE(succ.count(), 1);
        QVERIFY(QFileInfo::exists(out));
    }

    void destroyingRowEndsItsRun()
    {
        auto row = makeRow(longInput, "WAV");
        QSignalSpy succ(row.get(), &ConvertItem::succ);
        QVERIFY(startLongRun(*row));
        const QString out = row->outputPath();
        // The destructor has to stop ffmpeg, remove the unfinished file and give the name back,
        // since nobody is left to do it later.
        row.reset();
        QTRY_VERIFY(testmedia::childProcesses("ffmpeg").isEmpty());
        QVERIFY(!QFileInfo::exists(out));
        QVERIFY(!convert::isOutputPathReserved(out));
        // A row that is being destroyed stays silent. Its listeners would otherwise be called with
        // a half destroyed object.
        QCOMPARE(succ.count(), 0);
    }

    void repeatedRunsTakeNextNames()
    {
        QVERIFY(QDir().mkpath(outFolder));
        auto row = makeRow(input, "MP3");
        QStringList outputs;
        for (int i = 0; i < 3; ++i) {
            // A new spy in each round, so that at(0) is the result of this run and not of the
            // first.
            QSignalSpy succ(row.get(), &ConvertItem::succ);
            // The row starts at 128k, so 96k, 128k, 96k is a change each time. An equal value
            // would leave a done row in state 2, with no convert button to click.
            row->setBitrate(i % 2 ? "128k" : "96k"); // back to ready for the next run
            QCOMPARE(row->state(), 0);
            click(*row, "converButton");
            QVERIFY(waitForEnd(*row, succ));
            QCOMPARE(succ.at(0).at(0).toBool(), true);
            outputs << QFileInfo(row->outputPath()).fileName();
        }
        QCOMPARE(outputs, QStringList({"Live.2021.mp3", "Live.2021_1.mp3", "Live.2021_2.mp3"}));
        QCOMPARE(testmedia::probeStreams(outFolder + "/Live.2021.mp3").value("bit_rate"),
                 QString("96000"));
        // The second run used the other rate, which shows that each file was made with the
        // settings of its own start.
        QCOMPARE(testmedia::probeStreams(outFolder + "/Live.2021_1.mp3").value("bit_rate"),
                 QString("128000"));
    }

    void neverOverwritesExistingFiles()
    {
        QVERIFY(QDir().mkpath(outFolder));
        QVERIFY(write(outFolder + "/Live.2021.wav", "first"));
        QVERIFY(write(outFolder + "/Live.2021_1.wav", "second"));
        auto row = makeRow(input, "WAV");
        QSignalSpy succ(row.get(), &ConvertItem::succ);
        row->startJob();
        QVERIFY(waitForEnd(*row, succ));
        // The plain name and _1 are taken, so the first free one is _2. Both older files must keep
        // their text, as checked below.
        QCOMPARE(row->outputPath(), outFolder + "/Live.2021_2.wav");
        QCOMPARE(readAll(outFolder + "/Live.2021.wav"), QString("first"));
        QCOMPARE(readAll(outFolder + "/Live.2021_1.wav"), QString("second"));
    }

    // A row started by its own button during a batch never shares the batch
    // row's output name.
    void rowsStartedTogetherGetTheirOwnNames()
    {
        auto batchRow = makeRow(input, "MP3");
        auto ownRow = makeRow(input, "MP3");
        QSignalSpy a(batchRow.get(), &ConvertItem::succ);
        QSignalSpy b(ownRow.get(), &ConvertItem::succ);
        // Both rows start before the event loop runs again, so no result is on disk yet. A look at
        // the folder alone would give both the same name; the second gets _1 because the first is
        // reserved.
        batchRow->startJob();
        click(*ownRow, "converButton");
        QCOMPARE(batchRow->outputPath(), outFolder + "/Live.2021.mp3");
        QCOMPARE(ownRow->outputPath(), outFolder + "/Live.2021_1.mp3");
        QVERIFY(waitForEnd(*batchRow, a));
        QVERIFY(waitForEnd(*ownRow, b));
        QVERIFY(a.at(0).at(0).toBool());
        QVERIFY(b.at(0).at(0).toBool());
        QCOMPARE(testmedia::probeStreams(batchRow->outputPath()).value("codec_name"),
                 QString("mp3"));
        QCOMPARE(testmedia::probeStreams(ownRow->outputPath()).value("codec_name"), QString("mp3"));
        QVERIFY(!convert::isOutputPathReserved(batchRow->outputPath()));
        QVERIFY(!convert::isOutputPathReserved(ownRow->outputPath()));
    }

    void noFreeNameFails()
    {
        QVERIFY(QDir().mkpath(outFolder));
        QVERIFY(write(outFolder + "/Live.2021.ac3", "0"));
        // The plain name and _1 to _999 make 1000 files and use up all the names the row tries. It
        // then fails instead of taking _1000 or writing over a file.
        for (int i = 1; i <= 999; ++i)
            QVERIFY(write(outFolder + QString("/Live.2021_%1.ac3").arg(i), "0"));
        auto row = makeRow(input, "AC3");
        QSignalSpy succ(row.get(), &ConvertItem::succ);
        row->startJob();
        QVERIFY(waitForEnd(*row, succ));
        QCOMPARE(succ.at(0).at(0).toBool(), false);
        QCOMPARE(row->state(), 3);
        // No name was found, so there is no path to open or to clean up, and the 1000 files stay
        // as they were.
        QCOMPARE(row->outputPath(), QString());
        QCOMPARE(QDir(outFolder).entryList(QDir::Files).size(), 1000);
        QCOMPARE(readAll(outFolder + "/Live.2021_999.ac3"), QString("0"));
    }

    void settersWhileConverting()
    {
        auto row = makeRow(input, "MP3");
        QSignalSpy succ(row.get(), &ConvertItem::succ);
        QSignalSpy changed(row.get(), &ConvertItem::update_oformat);
        // Started by the button, so that singleRun is true and the setters can be seen to leave it
        // alone.
        click(*row, "converButton");
        QCOMPARE(row->state(), 1);
        row->setBitrate("64k");
        row->setChannels("1");
        row->setCodec("pcm_u8");
        row->setMp3Mode("cbr");
        row->SetOutputFormat("WAV");
        // Stored for the next run; the run, its state and its display go on.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(row->oformat(), QString("WAV"));
        QCOMPARE(row->bitrate(), QString("64k"));
        QCOMPARE(row->channels(), QString("1"));
        QCOMPARE(row->codec(), QString("pcm_u8"));
        QCOMPARE(row->mp3Mode(), QString("cbr"));
        QCOMPARE(row->state(), 1);
        QVERIFY(row->singleRun);
        QCOMPARE(actionPage(*row), 1);
        QVERIFY(!child<QProgressBar>(*row, "progressBar")->isHidden());
        // The labels go on describing the run that is under way, although oformat() and bitrate()
        // already give the new values.
        QCOMPARE(text(*row, "outputFormat"), QString("格式：mp3"));
        QCOMPARE(text(*row, "outputQuality"), QString("质量：128kb/s"));
        // Kept now, because the path may be another one once the new format applies.
        const QString firstOut = row->outputPath();

        // The run ends with what it was started with, then the row is ready
        // for a run with the new settings.
        QVERIFY(waitForEnd(*row, succ));
        QCOMPARE(succ.at(0).at(0).toBool(), true);
        QCOMPARE(testmedia::probeStreams(firstOut).value("codec_name"), QString("mp3"));
        QCOMPARE(testmedia::probeStreams(firstOut).value("channels"), QString("2"));
        // State 0 and not 2: the finished file no longer matches the settings, so the row offers
        // to convert again instead of to open.
        QCOMPARE(row->state(), 0);
        QCOMPARE(text(*row, "outputFormat"), QString("格式：wav"));
        // WAV shows the rate of the source, so the stored 64k does not appear here.
        QCOMPARE(text(*row, "outputQuality"), QString("质量：") + row->mediaProfile().bitrate);

        // Without this the next wait would find the first run's entry and return before the second
        // run has ended.
        succ.clear();
        row->startJob();
        QVERIFY(waitForEnd(*row, succ));
        const auto info = testmedia::probeStreams(row->outputPath());
        QCOMPARE(info.value("codec_name"), QString("pcm_u8"));
        QCOMPARE(info.value("channels"), QString("1"));
    }

    void settersOutsideARun()
    {
        auto row = makeRow(input, "FLAC");
        QSignalSpy succ(row.get(), &ConvertItem::succ);
        row->startJob();
        QVERIFY(waitForEnd(*row, succ));
        // The starting point for what follows: each setter is first called with the value the row
        // already has, then one with a new value.
        QCOMPARE(row->state(), 2);
        // Equal values leave a done row done.
        row->setBitrate("128k");
        row->setChannels("");
        row->setCodec("pcm_s16le");
        row->setMp3Mode("vbr");
        row->SetOutputFormat("FLAC");
        QCOMPARE(row->state(), 2);
        QCOMPARE(actionPage(*row), 2);
        // A new value makes it ready, progress line hidden at 0.
        row->setChannels("1");
        QCOMPARE(row->state(), 0);
        QCOMPARE(actionPage(*row), 0);
        QVERIFY(child<QProgressBar>(*row, "progressBar")->isHidden());
        // Set back to 0 as well as hidden, so the next run does not begin with the old 100 on
        // show.
        QCOMPARE(child<QProgressBar>(*row, "progressBar")->value(), 0);

        // A new format on a failed row brings back the convert button too.
        row->setState(3);
        QSignalSpy changed(row.get(), &ConvertItem::update_oformat);
        row->SetOutputFormat("MP3");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(row->state(), 0);
        // setState(3) made the help label without any run, and leaving that state has to hide it
        // again.
        QVERIFY(child<QLabel>(*row, "helpLabel")->isHidden());
    }

    void missingInputRemovesRow()
    {
        const QString doomed = dir.filePath("doomed.wav");
        QVERIFY(testmedia::tone(doomed, 1.0));
        auto row = makeRow(doomed, "MP3");
        QVERIFY(QFile::remove(doomed));
        QVERIFY(!row->inputExists());
        QSignalSpy gone(row.get(), &ConvertItem::show_notexist);
        QSignalSpy removed(row.get(), &ConvertItem::remove);
        QSignalSpy succ(row.get(), &ConvertItem::succ);
        // A click checks the file first. It reports the name by show_notexist(), asks for removal
        // and starts nothing, so there is no succ() and singleRun stays false.
        click(*row, "converButton");
        QCOMPARE(gone.count(), 1);
        QCOMPARE(gone.at(0).at(0).toString(), QString("doomed.wav"));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(succ.count(), 0);
        QVERIFY(!row->singleRun);

        // Retry of a failed row whose input went away.
        row->setState(3);
        // The retry button makes the same check as the convert button. The row object is still
        // alive, since nothing here acts on remove().
        click(*row, "reconverButton");
        QCOMPARE(gone.count(), 2);
        QCOMPARE(removed.count(), 2);

        // Started by the batch, the row is not checked: ffmpeg fails.
        row->setState(0);
        // startJob() has no such check, so a missing file becomes a failed run. A batch then gets
        // its succ(false) and can go on to the next row.
        row->startJob();
        QVERIFY(waitForEnd(*row, succ));
        QCOMPARE(succ.at(0).at(0).toBool(), false);
        QCOMPARE(row->state(), 3);
    }

    void openRevealsTheOutput()
    {
        QStringList revealed;
        // The handler takes the place of the file manager and only notes the path.
        setRevealHandler([&](const QString &path) { revealed << path; });
        auto row = makeRow(input, "AAC");
        QSignalSpy succ(row.get(), &ConvertItem::succ);
        row->startJob();
        QVERIFY(waitForEnd(*row, succ));
        click(*row, "openButton");
        // Taken back before the comparison, which leaves the test at once if it fails. The handler
        // refers to a local list and must not outlive it.
        setRevealHandler({});
        QCOMPARE(revealed, QStringList({outFolder + "/Live.2021.aac"}));
    }

    void helpLinkOpensConfiguredAddress()
    {
        UrlSink sink;
        // Both schemes go to the sink, so no browser can open, whichever kind of address the row
        // asks for.
        QDesktopServices::setUrlHandler("https", &sink, "open");
        QDesktopServices::setUrlHandler("http", &sink, "open");
        auto row = makeRow(input, "MP3");
        // The help button belongs to the failed state and is not there on a new row.
        row->setState(3);
        click(*row, "helpButton"); // no Set.ini: nothing happens
        // Written after the first click on the same row, so the address must be read on each
        // click.
        QVERIFY(write(appSettingsFile(), "[Url]\nService=https://service.example/chat\n"));
        click(*row, "helpButton");
        QFile::remove(appSettingsFile());
        // Unset before the check for the same reason as the reveal handler: the sink lives on this
        // stack.
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("http");
        // Exactly one address for two clicks, which proves that the first one opened nothing.
        QCOMPARE(sink.urls, QList<QUrl>({QUrl("https://service.example/chat")}));
    }

    void renameEditor_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("blanks and point") << "my song.live"
                                          << "my song.live";
        // A slash would turn the name into a path in a subfolder. A refused text is dropped as a
        // whole and the old name stays; nothing is replaced inside it.
        QTest::newRow("slash refused") << "a/b"
                                       << "Live.2021";
        QTest::newRow("question mark refused") << "why?"
                                               << "Live.2021";
        QTest::newRow("empty dropped") << ""
                                       << "Live.2021";
    }
    void renameEditor()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        auto row = makeRow(input, "MP3");
        auto *stack = child<QStackedWidget>(*row, "stackedWidget_2");
        QCOMPARE(stack->currentWidget()->objectName(), QString("page_4"));
        click(*row, "editButton");
        QCOMPARE(stack->currentWidget()->objectName(), QString("page_5"));
        auto *edit = child<QLineEdit>(*row, "lineEdit");
        QCOMPARE(edit->text(), QString("Live.2021"));
        // The old name is selected when the editor opens, so typing replaces it.
        QCOMPARE(edit->selectedText(), QString("Live.2021"));
        QCOMPARE(edit->placeholderText(), QString("请输入文件名"));

        // The text is put in at once without key presses, so a bad name has to be caught when the
        // editor closes.
        edit->setText(typed);
        // The row is not on screen and cannot hold the real focus, so the loss of focus is sent by
        // hand. It closes the editor in all four cases, with a good name or not.
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(edit, &out);
        QCOMPARE(stack->currentWidget()->objectName(), QString("page_4"));
        QCOMPARE(row->outputName(), name);
        QCOMPARE(text(*row, "labelOutput"), name);
        // The new name has to reach the file as well as the label. The suffix comes from the
        // format, so "my song.live" becomes "my song.live.mp3".
        QCOMPARE(row->ffmpegArguments().last(), outFolder + "/" + name + ".mp3");
    }

    void returnCommitsRename()
    {
        auto row = makeRow(input, "MP3");
        row->show();
        row->activateWindow();
        // Only an active window can give a line edit the keyboard focus, so unlike the other
        // rename test this one shows the row.
        QVERIFY(QTest::qWaitForWindowActive(row.get()));
        click(*row, "editButton");
        auto *edit = child<QLineEdit>(*row, "lineEdit");
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        edit->setText("renamed");
        QTest::keyClick(edit, Qt::Key_Return);
        // Return lets go of the focus, which takes the name over in the same way as a click
        // elsewhere.
        QVERIFY(!edit->hasFocus());
        QCOMPARE(row->outputName(), QString("renamed"));
        QCOMPARE(child<QStackedWidget>(*row, "stackedWidget_2")->currentWidget()->objectName(),
                 QString("page_4"));
    }

    void editOnlyWhenReady()
    {
        auto row = makeRow(input, "MP3");
        auto *stack = child<QStackedWidget>(*row, "stackedWidget_2");
        // A name changed during a run or after it would not fit the file on disk, so the pencil
        // does nothing in states 1, 2 and 3.
        for (int s : {1, 2, 3}) {
            row->setState(s);
            click(*row, "editButton");
            QCOMPARE(stack->currentWidget()->objectName(), QString("page_4"));
        }
    }

    // The looks as the row's parts take them: the names' colour, the card's, the
    // remove button, and the pencil and gear pictures drawn from the set of each look.
    void looks_data()
    {
        // Steps are words parted by blanks and played in order: "select leave" selects the row and
        // then sends a Leave event.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("closeShown");
        // Put between the picture's name and "_01.png", so "s" gives btn_xius_01.png and an empty
        // text gives btn_xiu_01.png.
        QTest::addColumn<QString>("pictures");
        const QString dark = "#373e52", light = "#989fb3";
        QTest::newRow("normal") << ""
                                << "#cfd0e5" << dark << false << "";
        QTest::newRow("hovered") << "enter"
                                 << "#24283e" << light << true << "s";
        QTest::newRow("left") << "enter leave"
                              << "#cfd0e5" << dark << false << "";
        QTest::newRow("selected") << "select"
                                  << "#24283e" << light << true << "s";
        // Leaving alone does not bring the dark look back: a selected row stays light and keeps
        // its remove button.
        QTest::newRow("selected, left") << "select leave"
                                        << "#24283e" << light << true << "s";
        QTest::newRow("deselected") << "select deselect"
                                    << "#cfd0e5" << dark << false << "";
    }
    void looks()
    {
        QFETCH(QString, steps);
        QFETCH(QString, name);
        QFETCH(QString, card);
        QFETCH(bool, closeShown);
        QFETCH(QString, pictures);
        auto row = makeRow(input, "MP3");
        row->show();
        // SkipEmptyParts makes the empty text of the "normal" case zero steps instead of one empty
        // step, which would count as a call of setSelected(false).
        for (const QString &step : steps.split(' ', Qt::SkipEmptyParts)) {
            QEvent enter(QEvent::Enter), leave(QEvent::Leave);
            if (step == "enter")
                QApplication::sendEvent(row.get(), &enter);
            else if (step == "leave")
                QApplication::sendEvent(row.get(), &leave);
            else
                row->setSelected(step == "select");
        }
        // "deselect" contains "select" too, so the first test alone would take the deselected row
        // for a selected one.
        QCOMPARE(row->isSelected(), steps.contains("select") && !steps.contains("deselect"));
        for (const char *label : {"labelInput", "labelOutput"})
            QCOMPARE(child<QLabel>(*row, label)->palette().color(QPalette::WindowText).name(),
                     name);
        QCOMPARE(shown(*row, "closeButton"), closeShown);
        const QImage shot = row->grab().toImage();
        auto *output = child<QLabel>(*row, "labelOutput");
        // Two pixels from the right edge the short name does not reach, so the colour there is
        // that of the card behind the label.
        QCOMPARE(
            QColor(shot.pixel(output->mapTo(row.get(), QPoint(output->width() - 2, 2)))).name(),
            card);
        // The button shows its picture at rest, the light set on a light card.
        const struct
        {
            const char *button, *set;
        } buttons[] = {{"editButton", ":/Res/conver/btn_xiu"},
                       {"formatSelect", ":/Res/conver/btn_set"}};
        for (const auto &b : buttons) {
            auto *w = child<QWidget>(*row, b.button);
            const QImage drawn = shot.copy(QRect(w->mapTo(row.get(), QPoint(0, 0)), w->size()))
                                     .convertToFormat(QImage::Format_ARGB32);
            const QString path = QString("%1%2_01.png").arg(b.set, pictures);
            // Scaled to the size of the button, so that the two pictures can be compared pixel by
            // pixel.
            QImage picture =
                QImage(path).scaled(w->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            QVERIFY2(!picture.isNull(), qPrintable(path));
            // Drawn over the card: compare where the picture is opaque.
            int same = 0, opaque = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    const QColor p = picture.pixelColor(x, y);
                    // Pixels at the soft edges are mixed with the card's colour and would differ
                    // even when the right picture is drawn.
                    if (p.alpha() < 250)
                        continue;
                    ++opaque;
                    const QColor d = drawn.pixelColor(x, y);
                    // The differences of the three channels are added up and must stay below 40;
                    // the comparison then counts as 1 or 0. Offsets of 10, 10 and 10 give 30 and
                    // pass, 20, 15 and 10 give 45 and do not.
                    same += std::abs(d.red() - p.red()) + std::abs(d.green() - p.green()) +
                                std::abs(d.blue() - p.blue()) <
                            40;
                }
            // Nine in ten opaque pixels must match, so 50 need 45. The minimum of 5 is there
            // because an empty picture would pass with 0 of 0.
            QVERIFY2(opaque >= 5 && same * 10 >= opaque * 9,
                     qPrintable(QString("%1: %2 of %3").arg(path).arg(same).arg(opaque)));
        }
    }

    void looksAsDrawn_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("selectedBefore");
        QTest::addColumn<bool>("selected");
        // Held as an int, which the data table knows without registering the enum as a type.
        QTest::addColumn<int>("pointer");
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("closeShown");

        const QString dark = "#373e52", light = "#989fb3";
        QTest::newRow("normal") << 0 << false << false << int(Away) << dark << false;
        QTest::newRow("hovered in the margin")
            << 0 << false << false << int(Margin) << light << true;
        QTest::newRow("hovered on the card") << 0 << false << false << int(Card) << light << true;
        QTest::newRow("selected") << 0 << false << true << int(Away) << light << true;
        QTest::newRow("selected and hovered") << 0 << false << true << int(Card) << light << true;
        // The row was selected and hovered, and the hover alone must keep it light. Compare the
        // next case, where the pointer is away and the dark look returns.
        QTest::newRow("deselected under the pointer")
            << 0 << true << false << int(Card) << light << true;
        QTest::newRow("deselected away") << 0 << true << false << int(Away) << dark << false;
        QTest::newRow("converting") << 1 << false << false << int(Away) << dark << false;
        QTest::newRow("converting, hovered") << 1 << false << false << int(Margin) << light << true;
        QTest::newRow("converting, selected") << 1 << false << true << int(Away) << light << true;
        QTest::newRow("done, hovered") << 2 << false << false << int(Margin) << light << true;
        QTest::newRow("done, selected and hovered")
            << 2 << false << true << int(Card) << light << true;
        QTest::newRow("failed, hovered") << 3 << false << false << int(Margin) << light << true;
    }
    // Every look keeps the names, the info texts and the pencil, gear and arrow
    // pictures readable on the card behind them.
    void looksAsDrawn()
    {
        QFETCH(int, state);
        QFETCH(bool, selectedBefore);
        QFETCH(bool, selected);
        QFETCH(int, pointer);
        QFETCH(QString, card);
        QFETCH(bool, closeShown);

        // This test moves the real pointer and needs the window system to answer with hover
        // events; looks() covers the same colours with events sent by hand.
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("the pointer needs a display");
        // Shown as in the list, away from the pointer.
        QCursor::setPos(1900, 1000);
        auto row = makeRow(input, "MP3");
        // At the corner of the screen, so that the parked pointer is outside the row before it is
        // shown.
        row->move(0, 0);
        row->show();
        QVERIFY(QTest::qWaitForWindowExposed(row.get()));
        // Done and failed rows come through a run, which shows the progress line.
        if (state != 0) {
            // setState() changes only the display and starts no ffmpeg. Passing through state 1
            // makes the bar and its label, which the lines below fill and later states keep.
            row->setState(1);
            child<QProgressBar>(*row, "progressBar")->setValue(42);
            child<QLabel>(*row, "labelProgress")->setText("42%");
        }
        row->setState(state);
        auto *widget2 = child<QWidget>(*row, "widget_2");
        // Done before the pointer moves, so that "deselected under the pointer" loses its
        // selection while it is hovered.
        if (selectedBefore)
            row->setSelected(true);
        if (pointer != Away) {
            // In the 4 px margin above the card only the row is under the pointer.
            QCursor::setPos(row->mapToGlobal(QPoint(400, pointer == Card ? 60 : 2)));
            // Hover comes back through the window system some time after the pointer is set, so
            // both checks are retried. The second also proves that the margin case has not touched
            // the card.
            QTRY_VERIFY_WITH_TIMEOUT(row->underMouse(), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(widget2->underMouse(), pointer == Card, 10000);
        }
        // The page tells a row only of a change of its current row.
        if (selected != selectedBefore)
            row->setSelected(selected);
        const QImage shot = row->grab().toImage();

        // Behind the short input name, the card shows through the label.
        auto *name = child<QLabel>(*row, "labelInput");
        const QRect nameRect(name->mapTo(row.get(), QPoint(0, 0)), name->size());
        // Four pixels from the label's right edge, at half its height, which "Live.2021" does not
        // reach.
        QCOMPARE(QColor(shot.pixel(nameRect.right() - 4, nameRect.center().y())).name(), card);
        QCOMPARE(shown(*row, "closeButton"), closeShown);

        // The resting look's quietest parts (the info texts and the arrow on the
        // info box) stand at 2.7:1; dark on dark or light on light is below 1.8.
        for (const char *part : {"labelInput", "labelOutput", "inputDuration", "outputQuality",
                                 "labelProgress", "editButton", "formatSelect", "label"}) {
            auto *w = child<QWidget>(*row, part);
            if (state == 0 && qstrcmp(part, "labelProgress") == 0)
                continue; // a ready row has no progress line
            QVERIFY2(w && !w->isHidden(), part);
            const double ratio =
                contrast(shot, QRect(w->mapTo(row.get(), QPoint(0, 0)), w->size()));
            // The limit lies between the two groups named above: it lets the quietest intended
            // part at 2.7 through and stops a picture or text from the wrong set, which stays
            // below 1.8.
            QVERIFY2(ratio >= 2.5, qPrintable(QString("%1: %2").arg(part).arg(ratio)));
        }
    }
};

// Rows are widgets, so this needs the main function with a full QApplication.
QTEST_MAIN(TestConvertItem)
#include "tst_convertitem.moc"
