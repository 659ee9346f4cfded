// Times the noise-suppression engine on a generated 10-minute 16 kHz stereo WAV
// file against the bare suppressor loop over the same samples in memory and
// against ffmpeg's afftdn filter on the same file.
//
//   bench_ns [runs]     (default 3; each figure is the median of the runs)

#include "NoiseSuppression.h"
#include "WebRtcNs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// 600 s at 16000 Hz make 9,600,000 samples per channel, or about 38.4 MB as 16-bit stereo.
constexpr int kSeconds = 600;
constexpr uint32_t kRate = 16000;
// Given to both the engine and the bare loop, so the two do the same suppression work.
constexpr int kPolicy = 2;
const char *const kFfmpeg = "/usr/bin/ffmpeg";

// Runs ffmpeg to its end without a time limit. The exit status is checked besides the code,
// because the code means nothing after a crash. With -v error, stderr holds only what is worth
// printing on failure.
bool runFfmpeg(const QStringList &args)
{
    QProcess p;
    p.start(QString::fromLatin1(kFfmpeg), QStringList{"-v", "error", "-y"} + args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Times each call of work separately and returns the middle time, or -1 as soon as one call fails.
// It needs at least one run, as it indexes the sorted times; main raises the count to 1 if it is
// lower.
double medianSeconds(int runs, const std::function<bool()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!work())
            return -1;
        times.push_back(timer.nsecsElapsed() / 1e9);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The suppressor alone: planar float frames ready, no file, no conversion.
bool rawLoop(const std::vector<std::vector<float>> &planes)
{
    // 160 samples are 10 ms at 16 kHz, the frame size the suppressor works on.
    const size_t frameLength = 160;
    std::vector<NsHandle *> suppressors;
    // Each channel has its own suppressor, because the noise estimate carries over from frame to
    // frame and must not mix channels. They are created anew on every call, so each timed run
    // starts from the same state.
    for (size_t c = 0; c < planes.size(); ++c) {
        NsHandle *ns = WebRtcNs_Create();
        if (!ns || WebRtcNs_Init(ns, kRate) != 0 || WebRtcNs_set_policy(ns, kPolicy) != 0)
            return false;
        suppressors.push_back(ns);
    }
    std::vector<float> frame(frameLength);
    // At 16 kHz the signal is a single band. The same array serves as input and output, so a frame
    // is processed in place.
    float *const bands[1] = {frame.data()};
    // Counts whole frames only, 60,000 here; a shorter remainder would be left out.
    const size_t frames = planes[0].size() / frameLength;
    for (size_t f = 0; f < frames; ++f) {
        for (size_t c = 0; c < planes.size(); ++c) {
            // The copy keeps the planes unchanged by the in-place processing, so every run sees
            // the same samples.
            std::copy_n(planes[c].begin() + f * frameLength, frameLength, frame.begin());
            // Analyze updates the noise estimate from the unprocessed frame, and Process then
            // applies it, so this order matters.
            WebRtcNs_Analyze(suppressors[c], frame.data());
            WebRtcNs_Process(suppressors[c], bands, 1, bands);
        }
    }
    for (NsHandle *ns : suppressors)
        WebRtcNs_Free(ns);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString input = dir.filePath("noisy.wav");
    const QString ours = dir.filePath("ours.wav");
    const QString theirs = dir.filePath("afftdn.wav");

    const QString noise = QStringLiteral("anoisesrc=color=pink:amplitude=0.05:sample_rate=%1:"
                                         "duration=%2:seed=%3");
    // Two seeds give the left and right channels different noise. The tone is gated to one second
    // on, one second off: at t = 2.4 the mod is 0.4 and it sounds, at t = 3.4 it is silent.
    // eval=frame makes the volume follow t instead of being computed once, and asplit is needed
    // because a filter output can be used only once.
    if (!runFfmpeg({"-f", "lavfi", "-i", noise.arg(kRate).arg(kSeconds).arg(1), "-f", "lavfi", "-i",
                    noise.arg(kRate).arg(kSeconds).arg(2), "-f", "lavfi", "-i",
                    QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2")
                        .arg(kRate)
                        .arg(kSeconds),
                    "-filter_complex",
                    "[2]volume='if(lt(mod(t,2),1),1,0)':eval=frame,asplit[b1][b2];"
                    "[0][b1]amix=inputs=2:normalize=0[l];[1][b2]amix=inputs=2:normalize=0[r];"
                    "[l][r]amerge=inputs=2",
                    "-c:a", "pcm_s16le", input}))
        return 1;

    // Quiet the engine's debug lines so that only the figures are printed.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    // The same samples, read once, for the bare loop.
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint64_t total = 0;
    int16_t *samples =
        wavRead_int16(QFile::encodeName(input).constData(), &rate, &total, &channels);
    if (!samples || rate != kRate || channels != 2)
        return 1;
    std::vector<std::vector<float>> planes(channels, std::vector<float>(total / channels));
    // Splits the interleaved samples by channel: sample 5 of a stereo file goes to planes[1][2].
    // The values keep their 16-bit range and are not scaled to -1..1.
    for (uint64_t i = 0; i < total; ++i)
        planes[i % channels][i / channels] = samples[i];
    std::free(samples);
    const double audioSeconds = double(total / channels) / rate;

    // The paths are encoded once, outside the timed calls, and these arrays keep the bytes alive
    // for the pointers passed on below.
    const QByteArray in = QFile::encodeName(input);
    const QByteArray out = QFile::encodeName(ours);
    const double engine = medianSeconds(
        runs, [&]() { return noise_suppression(in.constData(), out.constData(), kPolicy); });
    const double raw = medianSeconds(runs, [&]() { return rawLoop(planes); });
    // This figure includes starting the ffmpeg process as well as reading and writing the files.
    const double afftdn = medianSeconds(runs, [&]() {
        return runFfmpeg({"-i", input, "-af", "afftdn", "-c:a", "pcm_s16le", theirs});
    });
    // A negative median marks a failed run and would make the ratios below meaningless.
    if (engine < 0 || raw < 0 || afftdn < 0)
        return 1;

    std::printf("input: %.0f s of 16 kHz stereo 16-bit WAV (%.1f MB), policy %d, median of %d\n",
                audioSeconds, QFile(input).size() / 1e6, kPolicy, runs);
    std::printf("noise_suppression (read, suppress, write): %8.3f s\n", engine);
    std::printf("bare suppressor loop, samples in memory:   %8.3f s\n", raw);
    std::printf("ffmpeg -af afftdn on the same file:        %8.3f s\n", afftdn);
    // With 1.2 s for the engine and 1.0 s for the bare loop this prints 1.200 and an overhead of
    // 20.0%.
    std::printf("engine / bare loop:  %.3f (engine overhead %.1f%%)\n", engine / raw,
                (engine / raw - 1) * 100);
    std::printf("afftdn / engine:     %.2f (the engine is %.2fx as fast)\n", afftdn / engine,
                afftdn / engine);
    // The two numbers are reciprocals: 600 s of audio handled in 1.5 s gives 0.00250 and 400x.
    std::printf("real-time factor:    %.5f (%.0fx faster than real time)\n", engine / audioSeconds,
                audioSeconds / engine);
    return 0;
}
