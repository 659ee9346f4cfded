#include "MediaProbe.h"

#include "ChildProcess.h"
#include "UserInfoManager.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QFileInfo>
#include <QStringList>
#include <QTime>

#include <atomic>

void registerMediaProfile()
{
    qRegisterMetaType<MediaProfile>("MediaProfile");
}

namespace probe {

bool refused(int exitCode, const QByteArray &output)
{
    return exitCode != 0 || output.isEmpty() || output.contains("decoding for stream 0 failed") ||
           output.contains("Header missing");
}

static QString textUpToZero(const QByteArray &output)
{
    const int zero = output.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? output : output.left(zero));
}

int parseClock(const QString &text)
{
    const QTime t =
        QTime::fromString(text.trimmed() + QLatin1Char('0'), QStringLiteral("HH:mm:ss.zzz"));
    return t.isValid() ? t.msecsSinceStartOfDay() : 0;
}

static QString afterColon(const QString &piece)
{
    return piece.mid(piece.indexOf(QLatin1Char(':')) + 1).trimmed();
}

bool parseOutput(const QByteArray &output, MediaProfile &profile, bool audio)
{
    bool audioSeen = false;
    const QStringList lines = textUpToZero(output).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        const bool isStream = line.startsWith(QLatin1String("Stream"));
        const bool isAudio = isStream && line.contains(QLatin1String("Audio"));
        if (isAudio)
            audioSeen = true;
        if (line.startsWith(QLatin1String("Duration"))) {
            for (const QString &rawPiece : line.split(QLatin1Char(','))) {
                const QString piece = rawPiece.trimmed();
                if (!piece.contains(QLatin1Char(':')))
                    continue;
                if (piece.startsWith(QLatin1String("Duration")))
                    profile.durationMs = parseClock(afterColon(piece));
                else if (piece.startsWith(QLatin1String("bitrate")))
                    profile.bitrate = afterColon(piece);
            }
        } else if (audio && isAudio) {
            // Only audio streams: a cover picture listed later must not change it.
            if (line.contains(QLatin1String("s8")))
                profile.pcmCodec = QStringLiteral("pcm_u8");
            else if (line.contains(QLatin1String("s16")))
                profile.pcmCodec = QStringLiteral("pcm_s16le");
            else if (line.contains(QLatin1String("s24")))
                profile.pcmCodec = QStringLiteral("pcm_s24le");
            else if (line.contains(QLatin1String("s32")))
                profile.pcmCodec = QStringLiteral("pcm_s32le");
            else
                profile.pcmCodec = QStringLiteral("pcm_s16le");
        }
    }
    return audioSeen;
}

int parseDecodeDuration(const QByteArray &output)
{
    QString text = textUpToZero(output);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList pieces = text.split(QLatin1Char('\n'));
    for (int i = pieces.size() - 1; i >= 0; --i) {
        const QString piece = pieces.at(i).trimmed();
        if (!piece.startsWith(QLatin1String("size")))
            continue;
        // The status line is rewritten with carriage returns; its last state counts.
        const QString last = piece.split(QLatin1Char('\r')).last().trimmed();
        for (const QString &part : last.split(QLatin1Char(' '))) {
            const QString p = part.trimmed();
            if (p.startsWith(QLatin1String("time")))
                return parseClock(p.mid(p.indexOf(QLatin1Char('=')) + 1));
        }
        return -1;
    }
    return -1;
}

QString sizeText(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 2) + QStringLiteral("MB");
}

} // namespace probe

namespace {

std::atomic_bool probesStopped{false};

// Runs `program` and waits up to `waits` x `waitMs`; returns stderr + stdout once it
// has ended, or nothing when it never did or the probes were stopped.
QByteArray runAndCollect(const QString &program, const QStringList &args, int waits, int waitMs,
                         int *exitCode)
{
    *exitCode = 0;
    if (program.isEmpty())
        return QByteArray();
    // Not through QProcess: a fork of this process for each of a thousand probes
    // costs the page-table copy and then a copy-on-write fault for every page the
    // main thread touches, which is most of what adding many files cost it.
    const CollectedRun run = collectOutput(program, args, waits * waitMs, probesStopped);
    if (!run.started || !run.ended)
        return QByteArray();
    *exitCode = run.crashed ? -1 : run.exitCode;
    return run.err + run.out;
}

void fillFromFileInfo(const QString &path, MediaProfile &profile, bool audio)
{
    const QFileInfo info(path);
    profile.filePath = info.filePath();
    profile.format = info.suffix().toUpper();
    profile.fileName = info.fileName();
    if (audio)
        profile.baseName = info.baseName();
    profile.sizeText = probe::sizeText(info.size());
}

bool probeFile(const QString &path, MediaProfile &profile, bool audio)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return false;
    fillFromFileInfo(path, profile, audio);

    // Absolute, so that a name starting with "-" is never read as an option.
    const QString absolute = info.absoluteFilePath();
    int exitCode = 0;
    const QByteArray output = runAndCollect(gUserInfo->ffprobePath, {absolute}, audio ? 10 : 20,
                                            audio ? 500 : 50000, &exitCode);
    if (probe::refused(exitCode, output))
        return false;
    const bool audioSeen = probe::parseOutput(output, profile, audio);
    if (!audio)
        return true;

    if (profile.format == QLatin1String("AAC")) {
        // Raw AAC headers carry no reliable duration: decode once to measure it.
        int decodeExit = 0;
        const QByteArray decoded =
            runAndCollect(gUserInfo->ffmpegPath,
                          {QStringLiteral("-i"), absolute, QStringLiteral("-f"),
                           QStringLiteral("null"), QStringLiteral("-")},
                          20, 5000, &decodeExit);
        if (!decoded.isEmpty() && decodeExit == 0) {
            const int ms = probe::parseDecodeDuration(decoded);
            if (ms >= 0)
                profile.durationMs = ms;
        }
    }
    return audioSeen;
}

} // namespace

bool probeAudioFile(const QString &path, MediaProfile &profile)
{
    return probeFile(path, profile, true);
}

bool probeVideoFile(const QString &path, MediaProfile &profile)
{
    return probeFile(path, profile, false);
}

namespace probe {

void stopAll(bool on)
{
    probesStopped = on;
}

} // namespace probe
