#include "AmrEncoder.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QProcess>

#include <opencore-amrnb/interf_enc.h>

#include <memory>

namespace amr {

int modeFor(const QString &bitrate)
{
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
            const int bytes = std::min<int>(kFrameSamples * 2, pcm.size() - offset);
            std::fill(std::begin(frame), std::end(frame), short(0));
            for (int i = 0; i < bytes / 2; ++i) {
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
    return out.flush();
}

bool ffmpegHasEncoder(const QString &ffmpeg)
{
    static QMutex lock;
    static QHash<QString, bool> known;
    QMutexLocker locker(&lock);
    const auto found = known.constFind(ffmpeg);
    if (found != known.constEnd())
        return *found;
    QProcess probe;
    probe.start(ffmpeg, {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")},
                QIODevice::ReadOnly);
    bool has = false;
    if (probe.waitForFinished(5000))
        has = probe.readAllStandardOutput().contains(" libopencore_amrnb ");
    else
        probe.kill(), probe.waitForFinished(1000);
    known.insert(ffmpeg, has);
    return has;
}

} // namespace amr
