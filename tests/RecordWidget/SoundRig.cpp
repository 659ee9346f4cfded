/*
 * Runs outside programs to play, monitor and measure sound for the tests: pactl reports what the
 * server holds, ffmpeg plays sine tones and measures levels, and parec keeps the sinks at a short
 * latency. Tone and ShortLatency own their child processes, started in the constructor and killed
 * in the destructor, so the sound or the latency lasts as long as the object. A test checks
 * present() first, creates these objects, records, and hands the recorded file to bandLevel().
 * Failures come back as an empty string, false or -200, without a message.
 */
#include "SoundRig.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace soundrig {

const char *const kSystemSink = "test_sink";
const char *const kMicSink = "test_mic";
const char *const kMicSource = "test_mic_in";
const char *const kMicName = "Test Microphone";

QString pactlText(const QStringList &args)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pactl"));
    // A missing program, a timeout and a nonzero exit all give the same empty string, so a caller
    // cannot tell them from a call that printed nothing.
    if (program.isEmpty())
        return {};
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(5000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool present()
{
    const QString sinks =
        pactlText({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
    const QString sources =
        pactlText({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")});
    // A failed pactl call leaves its text empty, which makes the result false here.
    return sinks.contains(QLatin1String(kSystemSink)) && sinks.contains(QLatin1String(kMicSink)) &&
           sources.contains(QLatin1String(kMicSource));
}

Tone::Tone(const QString &sink, int frequency)
{
    // "-re" feeds the sine at its real rate, and the sine has no duration, so the tone goes on
    // until the process is killed.
    process_.start(QStringLiteral("/usr/bin/ffmpeg"),
                   {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                    QStringLiteral("error"), QStringLiteral("-re"), QStringLiteral("-f"),
                    QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=%1:sample_rate=48000").arg(frequency),
                    QStringLiteral("-f"), QStringLiteral("pulse"), QStringLiteral("-device"), sink,
                    QStringLiteral("tonaria test tone")});
    process_.waitForStarted(5000);
    QThread::msleep(300); // until the stream plays
}

Tone::~Tone()
{
    process_.kill();
    process_.waitForFinished(3000);
}

ShortLatency::ShortLatency()
{
    const QString parec = QStandardPaths::findExecutable(QStringLiteral("parec"));
    const char *const monitors[] = {"test_sink.monitor", "test_mic.monitor"};
    for (int i = 0; i < 2; ++i) {
        // The captured audio is thrown away; the streams exist only for the latency they ask for.
        processes_[i].setStandardOutputFile(QProcess::nullDevice());
        processes_[i].start(parec, {QStringLiteral("--latency-msec=10"), QStringLiteral("-d"),
                                    QLatin1String(monitors[i])});
        processes_[i].waitForStarted(5000);
    }
    // The sinks take the short latency at the end of their current block.
    QThread::msleep(2500);
}

ShortLatency::~ShortLatency()
{
    for (QProcess &p : processes_) {
        p.kill();
        p.waitForFinished(3000);
    }
}

QString ownMicrophone()
{
    return QStringLiteral("load-module module-sine-source source_name=own_mic frequency=%1 "
                          "source_properties='device.description=\"Own Microphone\" "
                          "device.form_factor=internal'\n"
                          "set-default-source own_mic\n")
        .arg(kMicTone);
}

double bandLevel(const QString &file, int frequency, double skipSeconds, double seconds)
{
    // Three band-pass stages: a tone an octave or more away falls by > 50 dB.
    const QString band = QStringLiteral("bandpass=f=%1:width_type=q:w=4").arg(frequency);
    QProcess p;
    // "-ss" and "-t" stand before "-i", so they limit what is read from the file, and the filters
    // never see the skipped part.
    QStringList window{QStringLiteral("-ss"), QString::number(skipSeconds)};
    if (seconds > 0)
        window << QStringLiteral("-t") << QString::number(seconds);
    p.start(QStringLiteral("/usr/bin/ffmpeg"),
            QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin")} + window +
                QStringList{QStringLiteral("-i"), file, QStringLiteral("-af"),
                            QStringList{band, band, band, QStringLiteral("volumedetect")}.join(
                                QLatin1Char(',')),
                            QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return -200;
    // volumedetect reports through ffmpeg's log on standard error, so the command line must not
    // lower the log level as Tone does.
    const QString err = QString::fromUtf8(p.readAllStandardError());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("mean_volume: (-?[0-9.]+|-inf) dB")).match(err);
    if (!m.hasMatch())
        return -200;
    bool ok = false;
    const double level = m.captured(1).toDouble(&ok);
    return ok ? level : -200;
}

} // namespace soundrig
