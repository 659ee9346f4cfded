#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The sound server each test gets from tests/support/isolated: the default sink "test_sink" and a
// stand-in microphone, the sink "test_mic" heard through the source
// "test_mic_in" ("Test Microphone"). Tones are played only while a test needs
// them, so other tests' sinks stay quiet.
namespace soundrig {

extern const char *const kSystemSink;
extern const char *const kMicSink;
extern const char *const kMicSource;
extern const char *const kMicName;
const int kSystemTone = 2500; // Hz, far from the 440 Hz that other fixtures use
const int kMicTone = 620;

// True when the rig's sinks and source are there.
bool present();

// Output of a pactl call with `args` (empty on failure).
QString pactlText(const QStringList &args);

// A sine tone played into a sink until the object goes.
class Tone
{
public:
    Tone(const QString &sink, int frequency);
    ~Tone();
    bool running() const { return process_.state() == QProcess::Running; }

private:
    QProcess process_;
};

// Keeps the rig's sinks at a short latency while it lives. An idle null sink
// runs in blocks of 2 s, so a capture started on it hears nothing for up to
// that long; a sound card runs in milliseconds.
class ShortLatency
{
public:
    ShortLatency();
    ~ShortLatency();

private:
    QProcess processes_[2];
};

// Configuration lines of a test's own sound server (pagekit::OwnSoundServer): a
// built-in microphone "Own Microphone" that plays kMicTone in real time, the
// server's default source.
QString ownMicrophone();

// Mean level in dB of `file` in a narrow band around `frequency`, after
// `skipSeconds` (for `seconds` when positive); -200 when the file cannot be read.
double bandLevel(const QString &file, int frequency, double skipSeconds = 0.5, double seconds = -1);

} // namespace soundrig
