/*
 * Mixes music under an input with ffmpeg, in one pass for WAV and two for MP3. The output name is
 * claimed before any work and committed only after the last pass, so each early return leaves the
 * result uncommitted.
 */
#include "BgmJob.h"

#include "EffectJob.h"
#include "JobRun.h"

#include <QDebug>
#include <QDir>

namespace bgmjob {

bool isMp3(const QString &format)
{
    return format.toUpper() == QLatin1String("MP3");
}

QStringList mixArguments(const QString &input, const QString &music, bool loop, const QString &wav)
{
    // -stream_loop applies to the -i that follows it, so the order matters. -1 repeats the music
    // endlessly; duration=first still ends the mix with the input.
    return {"-stream_loop",
            "0",
            "-i",
            input,
            "-stream_loop",
            loop ? "-1" : "0",
            "-i",
            music,
            "-filter_complex",
            "amix=inputs=2:duration=first:dropout_transition=2",
            "-f",
            "wav",
            wav};
}

QString run(const BgmRequest &r, const std::atomic_bool &stop)
{
    const bool mp3 = isMp3(r.format);
    jobrun::OutputClaim result;
    if (!result.claim(QDir::cleanPath(r.outputFolder), outputnames::outputNameFor(r.fileName),
                      mp3 ? ".mp3" : ".wav")) {
        qDebug() << "bgm no free output name";
        return {};
    }
    // A WAV result is written by the mix pass itself, an MP3 by its own pass.
    jobrun::WorkFiles work;
    const QString wav = mp3 ? work.add(r.workFolder, QString(), ".wav") : result.writePath();
    if (!jobrun::runPass(mixArguments(r.inputPath, r.musicPath, r.loop, wav), r.ffmpeg,
                         r.durationMs, stop))
        return {};
    // Reads the intermediate WAV, so it must follow a successful mix. The muxer is named
    // explicitly from the claim.
    if (mp3 &&
        !jobrun::runPass(jobrun::withOutputFormat(
                             effectjob::mp3PassArguments(wav, result.writePath()), result.muxer()),
                         r.ffmpeg, r.durationMs, stop))
        return {};
    if (!result.commit())
        return {};
    return result.path();
}

} // namespace bgmjob
