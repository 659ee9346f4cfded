/*
 * Turns one media file into a noise-reduced WAV or MP3 by chaining ffmpeg passes around an engine
 * call. An output name is claimed first, the input is decoded to a work WAV, the engine writes a
 * second one, and that is encoded or filled into the claimed place. A step that fails ends the job
 * with an empty string.
 */
#include "NsJob.h"

#include "EffectJob.h"
#include "JobRun.h"
#include "NoiseSuppression.h"

#include <QDebug>
#include <QDir>

namespace nsjob {

int policyForLevel(int level)
{
    return level >= 1 && level <= 4 ? level - 1 : 2;
}

QString extensionFor(const QString &format)
{
    return format == QLatin1String("MP3") ? QStringLiteral(".mp3") : QStringLiteral(".wav");
}

QStringList firstPassArguments(const QString &input, const QString &workWav)
{
    return {"-i", input, "-acodec", "pcm_s16le", "-ac", "2", "-ar", "16000", workWav};
}

QString run(const NsRequest &r, const std::atomic_bool &stop)
{
    jobrun::OutputClaim result;
    if (!result.claim(QDir::cleanPath(r.outputFolder), outputnames::outputNameFor(r.fileName),
                      extensionFor(r.format))) {
        qDebug() << "ns no free output name";
        return {};
    }
    jobrun::WorkFiles work;
    const QString workWav = work.add(r.workFolder, QString(), ".wav");
    if (!jobrun::runPass(firstPassArguments(r.inputPath, workWav), r.ffmpeg, r.durationMs, stop))
        return {};

    const QString cleanWav = work.add(r.workFolder, "_ns", ".wav");
    // The UTF-8 temporaries live until this full expression ends, so both pointers stay valid
    // during the call.
    const bool cleaned = noise_suppression(workWav.toUtf8().constData(),
                                           cleanWav.toUtf8().constData(), policyForLevel(r.level));
    qDebug() << (cleaned ? "true" : "false");
    // The engine call gets no stop flag, so a stop raised while it runs takes effect only here.
    if (!cleaned || stop)
        return {};

    // The MP3 pass writes the result itself; a WAV result is the engine's file.
    const bool toMp3 = extensionFor(r.format) == QLatin1String(".mp3");
    if (toMp3 && !jobrun::runPass(
                     jobrun::withOutputFormat(
                         effectjob::mp3PassArguments(cleanWav, result.writePath()), result.muxer()),
                     r.ffmpeg, r.durationMs, stop))
        return {};
    // For MP3 the fill is skipped by short-circuit, but both routes need the commit before the
    // path is returned.
    if ((!toMp3 && !result.fill(cleanWav)) || !result.commit())
        return {};
    qDebug() << (toMp3 ? "ns succ mp3" : "ns succ wav");
    return result.path();
}

} // namespace nsjob
