#include "BgmJob.h"

#include "EffectJob.h"
#include "OutputNames.h"
#include "Paths.h"

#include <QDebug>
#include <QDir>
#include <QFile>

namespace bgmjob {

bool isMp3(const QString &format)
{
    return format.toUpper() == QLatin1String("MP3");
}

QStringList mixArguments(const QString &input, const QString &music, bool loop, const QString &wav)
{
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
    const QString folder = QDir::cleanPath(r.outputFolder);
    const QString base = outputnames::outputNameFor(r.fileName);
    const bool mp3 = isMp3(r.format);
    // A WAV result is written by the mix pass itself, so it is claimed now; an MP3
    // result is only held until its pass.
    const effectjob::Reservation result(
        mp3 ? outputnames::reserveFreeOutputPath(folder, base, ".mp3")
            : outputnames::claimFreeOutputPath(folder, base, ".wav"));
    if (result.path.isEmpty()) {
        qDebug() << "bgm no free output name";
        return {};
    }
    effectjob::WorkFiles work;
    const QString wav = mp3 ? work.add(outputnames::freeOutputPath(QDir::cleanPath(r.workFolder),
                                                                   uniqueTimeName(), ".wav"))
                            : result.path;
    if (!effectjob::runPass(mixArguments(r.inputPath, r.musicPath, r.loop, wav), r.ffmpeg,
                            r.durationMs, stop)) {
        if (!mp3)
            QFile::remove(wav);
        return {};
    }
    if (!mp3)
        return result.path;
    if (!outputnames::claimOutputFile(result.path))
        return {};
    if (!effectjob::runPass(effectjob::mp3PassArguments(wav, result.path), r.ffmpeg, r.durationMs,
                            stop)) {
        QFile::remove(result.path);
        return {};
    }
    return result.path;
}

} // namespace bgmjob
