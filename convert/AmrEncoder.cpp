/*
 * Writes AMR files from raw samples through opencore-amrnb, and finds out by a background probe
 * whether ffmpeg could do the encoding itself. On the two-step path a caller runs ffmpeg with
 * decodeArguments, then gives the sample file to an EncodeTask, whose thread runs encodeFile and
 * posts the result to the context. One shared atomic flag carries the stop request into the thread
 * and also mutes a result that is already queued. Probe answers are kept per ffmpeg path until the
 * process ends.
 */
#include "AmrEncoder.h"

#include "ChildProcess.h"
#include "JobThreads.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <opencore-amrnb/interf_enc.h>

#include <memory>

namespace amr {

int modeFor(const QString &bitrate)
{
    // The index is the library's Mode value, so the order matters: "5.90k" gives 2, which is MR59.
    // The text must match exactly; "12.2k" is not in the table and falls back to MR74.
    static const char *const rates[] = {"4.75k", "5.15k", "5.90k",  "6.70k",
                                        "7.40k", "7.95k", "10.20k", "12.20k"};
    for (int i = 0; i < 8; ++i)
        if (bitrate == QLatin1String(rates[i]))
            return i;
    return MR74;
}

bool encodeFile(const QString &pcmPath, const QString &amrPath, int mode,
                const std::atomic_bool *stop)
{
    if (mode < MR475 || mode > MR122)
        mode = MR74;
    QFile in(pcmPath);
    QFile out(amrPath);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const std::unique_ptr<void, void (*)(void *)> state(Encoder_Interface_init(0),
                                                        Encoder_Interface_exit);
    if (!state)
        return false;

    constexpr int kFrameSamples = 160;
    constexpr int kFramesPerChunk = 400; // 8 s of sound per read and write
    QByteArray pcm;
    // The magic goes out with the first chunk. An empty input skips the inner loop, and the write
    // after the loop then leaves a file of these 6 bytes.
    QByteArray encoded = QByteArrayLiteral("#!AMR\n");
    short frame[kFrameSamples];
    unsigned char packet[64];
    for (;;) {
        if (stop && stop->load())
            return false;
        pcm = in.read(kFrameSamples * 2 * kFramesPerChunk);
        if (pcm.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                return false;
            break;
        }
        for (int offset = 0; offset < pcm.size(); offset += kFrameSamples * 2) {
            // Of a last piece of 500 bytes the second frame gets 180: 90 samples, then 70 zeros.
            // An odd last byte is dropped by bytes / 2.
            const int bytes = std::min<int>(kFrameSamples * 2, pcm.size() - offset);
            std::fill(std::begin(frame), std::end(frame), short(0));
            for (int i = 0; i < bytes / 2; ++i) {
                // The uchar casts stop sign extension from spoiling the high byte; bytes 00 80
                // become -32768.
                const auto lo = uchar(pcm[offset + 2 * i]);
                const auto hi = uchar(pcm[offset + 2 * i + 1]);
                frame[i] = short(lo | (hi << 8));
            }
            const int n = Encoder_Interface_Encode(state.get(), Mode(mode), frame, packet, 0);
            if (n <= 0)
                return false;
            encoded.append(reinterpret_cast<const char *>(packet), n);
        }
        if (out.write(encoded) != encoded.size())
            return false;
        encoded.clear();
    }
    if (!encoded.isEmpty() && out.write(encoded) != encoded.size())
        return false;
    // Flushing here lets a late write error reach the result.
    return out.flush();
}

bool ffmpegHasEncoder(const QString &ffmpeg)
{
    static QMutex lock;
    static QHash<QString, std::shared_ptr<std::atomic_int>> answers; // -1 asking, 0 no, 1 yes
    QMutexLocker locker(&lock);
    auto &answer = answers[ffmpeg];
    if (answer)
        return answer->load() == 1;
    // Stored before the probe starts, so calls made meanwhile find an entry and start no second
    // one.
    answer = std::make_shared<std::atomic_int>(-1);
    jobthreads::start([ffmpeg, answer](const std::atomic_bool &stop) {
        ChildProcess probe;
        probe.start(ffmpeg, {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")},
                    QIODevice::ReadOnly);
        QByteArray listing;
        while (!stop.load() && !probe.waitForEnd(100))
            listing += probe.process()->readAllStandardOutput();
        listing += probe.process()->readAllStandardOutput();
        // A failed probe is remembered as "no" too. The spaces keep a longer encoder name from
        // matching.
        answer->store(probe.succeeded() && listing.contains(" libopencore_amrnb ") ? 1 : 0);
    });
    return false;
}

QStringList decodeArguments(const QString &inputPath, const QString &pcmPath)
{
    return {QStringLiteral("-i"),
            QFileInfo(inputPath).absoluteFilePath(),
            QStringLiteral("-ac"),
            QStringLiteral("1"),
            QStringLiteral("-ar"),
            QStringLiteral("8000"),
            QStringLiteral("-f"),
            QStringLiteral("s16le"),
            pcmPath};
}

EncodeTask::EncodeTask(const QString &pcmPath, const QString &amrPath, int mode, QObject *context,
                       std::function<void(bool ok)> done)
    : stop(std::make_shared<std::atomic_bool>(false))
{
    // The context owns the task, so it outlives the thread (the destructor joins);
    // a report still queued when the context goes is dropped by Qt.
    thread = std::thread([pcmPath, amrPath, mode, context, done, flag = stop] {
        const bool ok = encodeFile(pcmPath, amrPath, mode, flag.get());
        if (flag->load())
            return;
        QMetaObject::invokeMethod(
            context,
            [done, ok, flag] {
                // Checked again because a stop can come while the call waits in the queue.
                if (!flag->load())
                    done(ok);
            },
            Qt::QueuedConnection);
    });
}

EncodeTask::~EncodeTask()
{
    stop->store(true);
    if (thread.joinable())
        thread.join();
}

} // namespace amr
