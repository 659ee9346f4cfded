// AMR-NB storage files written from ffmpeg's raw samples: header, codec, length,
// the tone kept, and larger files for higher modes.

#include "AmrEncoder.h"
#include "SoundRig.h"
#include "TestMedia.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Sorted from low to high, so that the index is the mode number 0 to 7 that modes() expects and
// each file in everyRate() can be compared with the one before it.
const char *const kRates[] = {"4.75k", "5.15k", "5.90k",  "6.70k",
                              "7.40k", "7.95k", "10.20k", "12.20k"};

// Raw 8 kHz mono samples of `seconds` of a `frequency` tone.
bool rawTone(const QString &path, double seconds, int frequency)
{
    // The s16le format has no header, so 3 seconds come to 3 * 8000 * 2 = 48000 bytes of samples.
    return testmedia::generate(
        path,
        {"-f", "lavfi", "-i",
         QString("sine=frequency=%1:duration=%2:sample_rate=44100").arg(frequency).arg(seconds),
         "-ac", "1", "-ar", "8000", "-f", "s16le"});
}

// Length as the decoder reads it: 20 ms a packet.
double decodedSeconds(const QString &path)
{
    QProcess p;
    p.start("/usr/bin/ffprobe", {"-v", "error", "-count_packets", "-show_entries",
                                 "stream=nb_read_packets", "-of", "csv=p=0", path});
    p.waitForFinished(20000);
    // A 3 s file should count 150 packets, and 150 * 0.020 = 3.0. Output that is no number gives
    // 0, which fails the caller's length check.
    return p.readAllStandardOutput().trimmed().toInt() * 0.020;
}

} // namespace

class TestAmrEncoder : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Made once in initTestCase() and only read by the tests that follow.
    QString pcm;

private slots:
    void initTestCase()
    {
        testmedia::useSystemTools();
        pcm = dir.filePath("tone.pcm");
        QVERIFY(rawTone(pcm, 3.0, 1000));
    }

    void modes_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<int>("mode");
        for (int i = 0; i < 8; ++i)
            QTest::newRow(kRates[i]) << QString(kRates[i]) << i;
        // A rate that is not in the table, and an empty one, fall back to mode 4, which is 7.40k.
        QTest::newRow("outside the table") << "128k" << 4;
        QTest::newRow("empty") << "" << 4;
    }

    void modes()
    {
        QFETCH(QString, rate);
        QFETCH(int, mode);
        QCOMPARE(amr::modeFor(rate), mode);
    }

    void everyRate()
    {
        qint64 previous = 0;
        for (const char *rate : kRates) {
            const QString out = dir.filePath(QString("tone_%1.amr").arg(rate));
            QVERIFY(amr::encodeFile(pcm, out, amr::modeFor(rate)));
            QFile file(out);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.read(6), QByteArray("#!AMR\n"));
            const auto info = testmedia::probeStreams(out);
            QCOMPARE(info.value("codec_name"), QString("amr_nb"));
            QCOMPARE(info.value("channels"), QString("1"));
            QCOMPARE(info.value("sample_rate"), QString("8000"));
            // The slack of 40 ms is two packets, enough for a frame of padding at the end.
            QVERIFY2(qAbs(decodedSeconds(out) - 3.0) <= 0.040, rate);
            const double tone = soundrig::bandLevel(out, 1000);
            const double off = soundrig::bandLevel(out, 2500);
            // Loudness alone would let noise pass, so the tone must also stand 20 dB above the
            // level at 2500 Hz.
            QVERIFY2(
                tone > -30 && tone - off > 20,
                qPrintable(
                    QString("%1: %2 dB at the tone, %3 dB beside").arg(rate).arg(tone).arg(off)));
            QVERIFY2(file.size() > previous, rate);
            previous = file.size();
        }
    }

    // 161 samples make two frames, the second padded with silence.
    void shortLastFrame()
    {
        const QString raw = dir.filePath("161.pcm");
        QFile f(raw);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Every sample is 0x1010, a steady value that is not silence.
        f.write(QByteArray(161 * 2, '\x10'));
        f.close();
        const QString out = dir.filePath("161.amr");
        QVERIFY(amr::encodeFile(raw, out, 7));
        // The header takes 6 bytes and a mode 7 frame 32, so two frames make 70 bytes.
        QCOMPARE(QFileInfo(out).size(), qint64(6 + 2 * 32));
    }

    void failures()
    {
        QVERIFY(!amr::encodeFile(dir.filePath("missing.pcm"), dir.filePath("m.amr"), 7));
        QVERIFY(!amr::encodeFile(pcm, dir.filePath("no/such/folder/x.amr"), 7));
        // The flag is up before the call, so the encoder must give up even though input and output
        // are both usable.
        std::atomic_bool stop{true};
        QVERIFY(!amr::encodeFile(pcm, dir.filePath("stopped.amr"), 7, &stop));
    }
};

QTEST_GUILESS_MAIN(TestAmrEncoder)
#include "tst_amrencoder.moc"
