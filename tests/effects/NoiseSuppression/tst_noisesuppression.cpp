/*
 * Runs noise_suppression() on short generated WAV files and judges the results by loudness, by
 * exact samples and by the bytes of the file written. initTestCase() makes the noisy inputs once
 * in a shared temporary folder, and later cases read them but write under other names.
 * readSamples() loads files for the comparisons, while capture() wraps the calls that are expected
 * to fail, so that their messages can be compared as well. As capture() redirects standard error
 * and the message handler for the whole process, it must not overlap with another call.
 */
#include "NoiseSuppression.h"
#include "TestMedia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A decoded file. The samples are interleaved: sample c of frame f is data[f * channels + c].
struct Samples
{
    uint32_t rate = 0;
    uint32_t channels = 0;
    std::vector<int16_t> data;
    // Zero channels, as after a failed read, count as no frames instead of dividing by zero.
    uint64_t frames() const { return channels ? data.size() / channels : 0; }
};

// The reader reports the number of samples over all channels, not of frames, and hands over a
// buffer that the caller must free. A null buffer leaves data empty, and freeing it is harmless.
Samples readSamples(const QString &path)
{
    Samples s;
    uint64_t total = 0;
    int16_t *buffer =
        wavRead_int16(QFile::encodeName(path).constData(), &s.rate, &total, &s.channels);
    if (buffer)
        s.data.assign(buffer, buffer + total);
    std::free(buffer);
    return s;
}

// RMS of one channel over [from, to) seconds.
double level(const Samples &s, uint32_t channel, double from, double to)
{
    // Seconds become frame numbers: at 16000 Hz, 1.05 to 1.45 is about frames 16800 to 23200. The
    // end is cut to the file's length, and a window that is then empty gives 0.
    const uint64_t first = uint64_t(from * s.rate);
    const uint64_t last = std::min<uint64_t>(uint64_t(to * s.rate), s.frames());
    double sum = 0;
    for (uint64_t f = first; f < last; ++f) {
        const double v = s.data[f * s.channels + channel];
        sum += v * v;
    }
    return last > first ? std::sqrt(sum / double(last - first)) : 0;
}

// Six seconds of noise; from the second second on, channel 0 carries a 440 Hz
// burst in [k + 0.5, k + 0.9) of every second k. A second channel is noise only.
bool noisyBursts(const QString &path, const QString &colour, int rate, int channels)
{
    // The fixed seeds make every run produce the same noise; 7 and 8 give the two channels noise
    // that is not correlated.
    const QString noise =
        QStringLiteral("anoisesrc=color=%1:amplitude=0.05:sample_rate=%2:duration=6:seed=%3");
    QStringList args{
        "-f", "lavfi",
        "-i", noise.arg(colour).arg(rate).arg(7),
        "-f", "lavfi",
        "-i", QStringLiteral("sine=frequency=440:sample_rate=%1:duration=6").arg(rate)};
    // The volume expression gates the sine. eval=frame has it worked out again as time passes, not
    // once at the start, and normalize=0 keeps amix from scaling down the noise. The inner quotes
    // protect the commas, which would otherwise separate filters.
    QString graph = "[1]volume='if(gte(t,1)*between(mod(t,1),0.5,0.9),1,0)':eval=frame[b];"
                    "[0][b]amix=inputs=2:normalize=0";
    if (channels == 2) {
        args << "-f"
             << "lavfi"
             << "-i" << noise.arg(colour).arg(rate).arg(8);
        // The graph so far ends in an unnamed output. Appending [l] names it, so that amerge can
        // make it channel 0 and the third input channel 1.
        graph += "[l];[l][2]amerge=inputs=2";
    }
    args << "-filter_complex" << graph << "-c:a"
         << "pcm_s16le";
    return testmedia::generate(path, args);
}

// What one call returned, wrote to standard error and logged with qDebug().
struct Captured
{
    bool result = false;
    QByteArray stderrText;
    QStringList debugLines;
};

// Qt's message handler is a plain function that can hold no state, so the list to fill is reached
// through this pointer. It is null outside capture().
QStringList *gDebugLines = nullptr;

// Warnings and other kinds of messages are dropped while this handler is installed.
void collectDebug(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg && gDebugLines)
        gDebugLines->append(message);
}

// Runs `call` with standard error sent to a file and debug lines collected.
Captured capture(const QString &scratch, const std::function<bool()> &call)
{
    Captured c;
    QStringList lines;
    gDebugLines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(collectDebug);
    // Text still buffered from before belongs to the old standard error, so it is flushed before
    // descriptor 2 is replaced.
    std::fflush(stderr);
    // A copy of the real standard error, needed to put it back after the call.
    const int saved = ::dup(2);
    const int fd =
        ::open(QFile::encodeName(scratch).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    c.result = call();
    // Flushed again while descriptor 2 still leads to the file, or the call's last text would go
    // to the real standard error.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(fd);
    qInstallMessageHandler(previous);
    // lines is a local variable, so the pointer must not outlive this function. The old handler is
    // back by now.
    gDebugLines = nullptr;
    c.debugLines = lines;
    QFile f(scratch);
    if (f.open(QIODevice::ReadOnly))
        c.stderrText = f.readAll();
    QFile::remove(scratch);
    return c;
}

// Policies 0 to 3 are accepted, and each step lowers the noise further. The encoded names are
// temporaries that last until the call returns.
bool suppress(const QString &in, const QString &out, int policy)
{
    return noise_suppression(QFile::encodeName(in).constData(), QFile::encodeName(out).constData(),
                             policy);
}

// Low byte first, as WAV headers need: 0x1234 becomes 34 12.
QByteArray le16(quint16 v)
{
    return QByteArray(1, char(v & 0xff)) + char(v >> 8);
}
// Low half first, so le32(16) is 10 00 00 00 in hex.
QByteArray le32(quint32 v)
{
    return le16(quint16(v & 0xffff)) + le16(quint16(v >> 16));
}

} // namespace

class TstNoiseSuppression : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // The file names in `folder` other than the inputs this test made.
    static QStringList entries(const QString &folder)
    {
        // Hidden entries count too, so a leftover file whose name begins with a dot is noticed.
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private slots:
    // A failure here makes QtTest skip the test functions, which could not work without these
    // inputs.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(noisyBursts(path("white16s.wav"), "white", 16000, 2));
        QVERIFY(noisyBursts(path("pink16s.wav"), "pink", 16000, 2));
        QVERIFY(noisyBursts(path("white16m.wav"), "white", 16000, 1));
        QVERIFY(noisyBursts(path("white8m.wav"), "white", 8000, 1));
        QVERIFY(noisyBursts(path("pink8s.wav"), "pink", 8000, 2));
    }

    void policiesLowerNoiseAndKeepBursts_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("white 16 kHz stereo") << "white16s.wav";
        QTest::newRow("pink 16 kHz stereo") << "pink16s.wav";
        QTest::newRow("white 16 kHz mono") << "white16m.wav";
        QTest::newRow("white 8 kHz mono") << "white8m.wav";
        QTest::newRow("pink 8 kHz stereo") << "pink8s.wav";
    }
    void policiesLowerNoiseAndKeepBursts()
    {
        QFETCH(QString, input);
        const Samples in = readSamples(path(input));
        QVERIFY(in.frames() > 0);

        // Noise-only windows [k + 0.05, k + 0.45) and burst windows [k + 0.55, k + 0.85),
        // averaged over k = 1..4; the first second lets the suppressor learn the noise.
        auto noiseLevel = [](const Samples &s, uint32_t c) {
            double sum = 0;
            for (int k = 1; k <= 4; ++k)
                sum += level(s, c, k + 0.05, k + 0.45);
            return sum / 4;
        };
        auto burstLevel = [](const Samples &s, uint32_t c) {
            double sum = 0;
            for (int k = 1; k <= 4; ++k)
                sum += level(s, c, k + 0.55, k + 0.85);
            return sum / 4;
        };

        // Holds each channel's noise after the next weaker policy, so that every step is measured
        // against the one before it.
        std::vector<double> previous(in.channels);
        for (uint32_t c = 0; c < in.channels; ++c)
            previous[c] = noiseLevel(in, c);
        for (int policy = 0; policy <= 3; ++policy) {
            // Policy and input are both in the name, so no result overwrites another.
            const QString outPath = path(QStringLiteral("out-%1-%2").arg(policy).arg(input));
            QVERIFY(suppress(path(input), outPath, policy));
            const Samples out = readSamples(outPath);
            QCOMPARE(out.rate, in.rate);
            QCOMPARE(out.channels, in.channels);
            QCOMPARE(out.data.size(), in.data.size());

            for (uint32_t c = 0; c < in.channels; ++c) {
                // The factors leave room below the measured drops: 0.79 is about 2 dB and 0.89
                // about 1 dB. An input level of 100 must fall below 79 at policy 0; if it falls to
                // 50 there, policy 1 must get below 44.5.
                const double noise = noiseLevel(out, c);
                // Measured: 5.5-6 dB at policy 0, then 2.4-6 dB more per step.
                const double limit = policy == 0 ? noiseLevel(in, c) * 0.79 : previous[c] * 0.89;
                QVERIFY2(noise < limit, qPrintable(QStringLiteral("policy %1 channel %2: noise %3, "
                                                                  "limit %4")
                                                       .arg(policy)
                                                       .arg(c)
                                                       .arg(noise)
                                                       .arg(limit)));
                previous[c] = noise;
            }
            // The burst channel keeps its tone (measured: within 1.3 dB).
            const double burstIn = burstLevel(in, 0);
            const double burstOut = burstLevel(out, 0);
            // A factor of 0.75 allows the burst to lose about 2.5 dB. It guards against a
            // suppressor that lowers the noise simply by turning everything down.
            QVERIFY2(burstOut > burstIn * 0.75,
                     qPrintable(QStringLiteral("policy %1: burst %2 -> %3")
                                    .arg(policy)
                                    .arg(burstIn)
                                    .arg(burstOut)));
            // The noise-only channel gains nothing from its neighbour's bursts.
            if (in.channels == 2)
                QVERIFY(burstLevel(out, 1) < burstLevel(in, 1) * 0.7);
        }
    }

    void canonicalHeaderAndUnprocessedTail_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("frameLength");
        // A block is 10 ms, so 160 frames at 16 kHz: 16088 is 100 * 160 + 88.
        QTest::newRow("16 kHz stereo, 100 blocks + 88 frames") << 16000 << 2 << 16088 << 160;
        // 8050 is 100 * 80 + 50, which leaves a tail of 50 frames.
        QTest::newRow("8 kHz mono, 80-sample frames") << 8000 << 1 << 8050 << 80;
        // With fewer than 160 frames there is no full block, so the whole file is tail.
        QTest::newRow("16 kHz mono, shorter than 10 ms") << 16000 << 1 << 100 << 160;
    }
    void canonicalHeaderAndUnprocessedTail()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, frames);
        QFETCH(int, frameLength);
        const QString in = path(QStringLiteral("short-%1-%2.wav").arg(rate).arg(channels));
        QVERIFY(testmedia::generate(
            in, {"-f", "lavfi", "-i",
                 QStringLiteral("anoisesrc=amplitude=0.2:sample_rate=%1:duration=3").arg(rate),
                 "-af", QStringLiteral("atrim=end_sample=%1").arg(frames), "-ac",
                 QString::number(channels), "-c:a", "pcm_s16le"}));
        const Samples source = readSamples(in);
        // The frame count must be exact, since the sizes and the tail position below are worked
        // out from it.
        QCOMPARE(source.frames(), uint64_t(frames));

        const QString out = in + ".out.wav";
        QVERIFY(suppress(in, out, 2));
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Two bytes per sample: 16088 stereo frames take 64352 bytes.
        const quint32 dataBytes = quint32(frames * channels * 2);
        // The plain 44-byte header with a 16-byte PCM format block. The RIFF size leaves out the
        // first 8 bytes of the file, hence 36 plus the data.
        const QByteArray header = "RIFF" + le32(36 + dataBytes) + "WAVE" + "fmt " + le32(16) +
                                  le16(1) + le16(quint16(channels)) + le32(quint32(rate)) +
                                  le32(quint32(rate * channels * 2)) + le16(quint16(channels * 2)) +
                                  le16(16) + "data" + le32(dataBytes);
        QCOMPARE(bytes.size(), int(44 + dataBytes));
        QCOMPARE(bytes.left(44).toHex(' '), header.toHex(' '));

        std::vector<int16_t> written(size_t(frames) * channels);
        std::memcpy(written.data(), bytes.constData() + 44, dataBytes);
        // Integer division drops the part block: for 16088 stereo frames 100 * 160 * 2 = 32000
        // samples are processed. The last 176 must equal the source.
        const size_t processed = size_t(frames / frameLength) * frameLength * channels;
        QVERIFY(std::equal(written.begin() + processed, written.end(),
                           source.data.begin() + processed));
        // Guarded because two empty ranges compare equal, which would fail the row that has no
        // full block.
        if (processed > 0)
            QVERIFY(!std::equal(written.begin(), written.begin() + processed, source.data.begin()));
    }

    void readsWavVariantsAs16Bit_data()
    {
        QTest::addColumn<QStringList>("args");
        // The factor by which the variant's samples were raised over the reference.
        QTest::addColumn<int>("gain");
        QTest::newRow("24-bit extensible") << QStringList{"-c:a", "pcm_s24le"} << 1;
        QTest::newRow("32-bit") << QStringList{"-c:a", "pcm_s32le"} << 1;
        QTest::newRow("32-bit float") << QStringList{"-c:a", "pcm_f32le"} << 1;
        QTest::newRow("64-bit float") << QStringList{"-c:a", "pcm_f64le"} << 1;
        QTest::newRow("RF64") << QStringList{"-c:a", "pcm_s16le", "-rf64", "always"} << 1;
        // Converting to float first lets ffmpeg store values beyond full scale, which leaves the
        // clipping to the reader.
        QTest::newRow("float beyond full scale clips")
            << QStringList{"-af", "aformat=sample_fmts=flt,volume=8", "-c:a", "pcm_f32le"} << 8;
    }
    void readsWavVariantsAs16Bit()
    {
        QFETCH(QStringList, args);
        QFETCH(int, gain);
        const Samples reference = readSamples(path("white16s.wav"));
        const QString variant = path(QString::fromLatin1(QTest::currentDataTag()) + ".wav");
        // The other rows only widen or rewrap the 16-bit samples, which loses nothing, so the
        // reader has to return exactly the reference values.
        QVERIFY(testmedia::generate(variant, QStringList{"-i", path("white16s.wav")} + args));

        const Samples s = readSamples(variant);
        QCOMPARE(s.rate, reference.rate);
        QCOMPARE(s.channels, reference.channels);
        QCOMPARE(s.data.size(), reference.data.size());
        int clipped = 0;
        for (size_t i = 0; i < s.data.size(); ++i) {
            // With a gain of 8, a sample of 5000 would be 40000 and is expected as 32767. The
            // product is an int, so it does not overflow.
            const int expected = std::clamp(reference.data[i] * gain, -32768, 32767);
            if (expected != reference.data[i] * gain)
                ++clipped;
            if (s.data[i] != expected)
                QFAIL(qPrintable(QStringLiteral("sample %1: %2 instead of %3")
                                     .arg(i)
                                     .arg(s.data[i])
                                     .arg(expected)));
        }
        // Makes sure that the loud row really reached the limits and did not pass without any
        // clipping.
        if (gain > 1)
            QVERIFY(clipped > 100);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("input");
        // ffmpeg arguments that make the input. An empty list means that the file exists already,
        // is written by the test itself, or is meant to be missing.
        QTest::addColumn<QStringList>("make");
        QTest::addColumn<int>("policy");
        QTest::addColumn<QByteArray>("message");
        // The debug lines expected after the reader's name and the input path, which come first in
        // every row.
        QTest::addColumn<QStringList>("debugTail");

        const QByteArray initFail("WebRtcNs_Init fail\n");
        const QByteArray policyFail("WebRtcNs_set_policy fail\n");
        const QStringList refused{"noise_suppression -1"};
        // The rate and channel count are logged as 0 when the reader got nothing from the file.
        const QStringList unread{"0", "0"};
        const QStringList pcm{"-ac", "2", "-c:a", "pcm_s16le"};
        QTest::newRow("44.1 kHz") << "r44100.wav" << QStringList{"-ar", "44100"} + pcm << 1
                                  << initFail << QStringList{"44100", "2"} + refused;
        QTest::newRow("48 kHz") << "r48000.wav" << QStringList{"-ar", "48000"} + pcm << 1
                                << initFail << QStringList{"48000", "2"} + refused;
        QTest::newRow("32 kHz, which the library would take")
            << "r32000.wav" << QStringList{"-ar", "32000"} + pcm << 1 << initFail
            << QStringList{"32000", "2"} + refused;
        // Policies just outside 0 to 3 get past the initialisation at this rate and fail in the
        // next step, hence the other message.
        QTest::newRow("policy 4") << "white16m.wav" << QStringList() << 4 << policyFail
                                  << QStringList{"16000", "1"} + refused;
        QTest::newRow("policy -1") << "white16m.wav" << QStringList() << -1 << policyFail
                                   << QStringList{"16000", "1"} + refused;
        // The header is readable, so the real rate and channel count are logged, and the call
        // still fails without a message on standard error.
        QTest::newRow("no samples")
            << "empty.wav" << QStringList{"-af", "atrim=end_sample=0", "-c:a", "pcm_s16le"} << 1
            << QByteArray() << QStringList{"16000", "1"} + refused;
        QTest::newRow("not a WAV") << "text.wav" << QStringList() << 1 << QByteArray() << unread;
        QTest::newRow("FLAC renamed .wav")
            << "flac.wav" << QStringList{"-c:a", "flac", "-f", "flac"} << 1 << QByteArray()
            << unread;
        QTest::newRow("Wave64") << "wave64.wav" << QStringList{"-c:a", "pcm_s16le", "-f", "w64"}
                                << 1 << QByteArray() << unread;
        QTest::newRow("missing file")
            << "missing.wav" << QStringList() << 1 << QByteArray() << unread;
    }
    void refusals()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, make);
        QFETCH(int, policy);
        QFETCH(QByteArray, message);
        QFETCH(QStringList, debugTail);

        const QString in = path(input);
        // The source is 16 kHz mono; an -ar or -ac in the row's arguments overrides that for the
        // file.
        if (!make.isEmpty())
            QVERIFY(testmedia::generate(
                in, QStringList{"-f", "lavfi", "-i", "sine=sample_rate=16000:duration=1"} + make));
        // The text begins with the four letters of a real WAV file, so the reader has to check
        // more than those.
        if (input == "text.wav") {
            QFile text(in);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("RIFF, but only in words\n");
        }

        // A new folder for the result alone: it must still be empty after the refusal, with no
        // output and no temporary file.
        QTemporaryDir outDir;
        const QString out = outDir.filePath("out.wav");
        const Captured c = capture(path("stderr.txt"), [&]() { return suppress(in, out, policy); });
        QVERIFY(!c.result);
        QCOMPARE(c.stderrText, message);
        QCOMPARE(c.debugLines, QStringList({"wavRead_int16", in}) + debugTail);
        QCOMPARE(entries(outDir.path()), QStringList());
    }

    void unwritableOutput_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder missing") << "missing";
        QTest::newRow("output is a folder") << "folder";
        QTest::newRow("write stops short") << "short";
        QTest::newRow("write stops short over an existing file") << "existing";
    }
    void unwritableOutput()
    {
        QFETCH(QString, kind);
        QTemporaryDir outDir;
        QString out = outDir.filePath("out.wav");
        if (kind == "missing")
            out = outDir.filePath("no/such/folder/out.wav");
        if (kind == "folder") {
            QVERIFY(QDir(outDir.path()).mkdir("out.wav"));
            // A file inside shows that the folder standing in the output's place is neither
            // removed nor emptied.
            QFile inside(out + "/kept.txt");
            QVERIFY(inside.open(QIODevice::WriteOnly));
        }
        const QByteArray before = "an earlier result\n";
        if (kind == "existing") {
            QFile earlier(out);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write(before);
        }
        // Taken after the set-up, so that the comparison below shows just what the call added or
        // removed.
        const QStringList entriesBefore = entries(outDir.path());

        // The input is 768 KB of samples; a 64 KB file size limit cuts the write short.
        rlimit saved{};
        const bool limit = kind == "short" || kind == "existing";
        if (limit) {
            QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
            // Going over the limit sends SIGXFSZ, which ends the process by default. Ignored, it
            // lets the write fail with an error instead, so this has to come before the limit is
            // set.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = saved;
            // Only the soft limit is lowered; the hard one stays, so that the old value can be set
            // again without privileges.
            small.rlim_cur = 64 * 1024;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        const Captured c =
            capture(path("stderr.txt"), [&]() { return suppress(path("white16m.wav"), out, 1); });
        // Restored before the checks below, because a failing check returns at once and would
        // leave later cases with the small limit.
        if (limit)
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &saved), 0);

        QVERIFY(!c.result);
        QVERIFY(c.stderrText.isEmpty());
        // The output path as the last debug line shows that the call got as far as writing.
        QCOMPARE(c.debugLines.last(), QString::fromUtf8(QFile::encodeName(out)));
        // No partial or temporary file may stay behind.
        QCOMPARE(entries(outDir.path()), entriesBefore);
        if (kind == "folder")
            QVERIFY(QFileInfo(out + "/kept.txt").exists());
        if (kind == "existing") {
            QFile earlier(out);
            QVERIFY(earlier.open(QIODevice::ReadOnly));
            // A write that fails must leave the earlier result as it was, byte for byte.
            QCOMPARE(earlier.readAll(), before);
        }
        if (kind == "short")
            QVERIFY(!QFileInfo::exists(out));
    }

    // Each call has one unusable argument, in turn: no channels, no buffer, no samples, and a rate
    // of 99 Hz, at which 10 ms hold less than one sample. The final check shows that a rejected
    // call leaves the buffer untouched.
    void nsProcessRejectsWhatItCannotFrame()
    {
        std::vector<int16_t> samples(3200, 1000);
        QCOMPARE(nsProcess(samples.data(), 16000, samples.size(), 0, 1), -1);
        QCOMPARE(nsProcess(nullptr, 16000, samples.size(), 2, 1), -1);
        QCOMPARE(nsProcess(samples.data(), 16000, 0, 2, 1), -1);
        QCOMPARE(nsProcess(samples.data(), 99, samples.size(), 1, 1), -1);
        QVERIFY(std::all_of(samples.begin(), samples.end(), [](int16_t v) { return v == 1000; }));
    }

    // The two calls differ in rate and length, so state shared between them would be likely to
    // change the output. Results made one after the other serve as the reference.
    void concurrentCallsMatchSequentialOnes()
    {
        const QStringList inputs{"white16s.wav", "white8m.wav"};
        QList<QByteArray> sequential;
        for (const QString &input : inputs) {
            QVERIFY(suppress(path(input), path("seq-" + input), 3));
            QFile f(path("seq-" + input));
            QVERIFY(f.open(QIODevice::ReadOnly));
            sequential << f.readAll();
        }
        // Each thread writes its own element, and both are read after join(), so no lock is
        // needed.
        bool ok[2] = {false, false};
        std::thread a([&]() { ok[0] = suppress(path(inputs[0]), path("par-" + inputs[0]), 3); });
        std::thread b([&]() { ok[1] = suppress(path(inputs[1]), path("par-" + inputs[1]), 3); });
        // Both joins come before any check: a failing QVERIFY returns, and destroying a thread
        // that was not joined ends the program.
        a.join();
        b.join();
        for (int i = 0; i < 2; ++i) {
            QVERIFY(ok[i]);
            QFile f(path("par-" + inputs[i]));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.readAll() == sequential[i]);
        }
    }
};

QTEST_GUILESS_MAIN(TstNoiseSuppression)
#include "tst_noisesuppression.moc"
