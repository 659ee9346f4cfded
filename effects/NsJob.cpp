#include "NsJob.h"

#include "EffectJob.h"
#include "NoiseSuppression.h"
#include "OutputNames.h"
#include "Paths.h"

#include <QDebug>
#include <QDir>
#include <QFile>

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

namespace {

QString workName(const QString &folder, const QString &suffix, const QString &extension)
{
    return outputnames::freeOutputPath(QDir::cleanPath(folder), uniqueTimeName() + suffix,
                                       extension);
}

} // namespace

QString run(const NsRequest &r, const std::atomic_bool &stop)
{
    const effectjob::Reservation result(outputnames::reserveFreeOutputPath(
        QDir::cleanPath(r.outputFolder), outputnames::outputNameFor(r.fileName),
        extensionFor(r.format)));
    if (result.path.isEmpty()) {
        qDebug() << "ns no free output name";
        return {};
    }
    effectjob::WorkFiles work;
    const QString workWav = work.add(workName(r.workFolder, QString(), ".wav"));
    if (!effectjob::runPass(firstPassArguments(r.inputPath, workWav), r.ffmpeg, r.durationMs, stop))
        return {};

    const QString cleanWav = work.add(workName(r.workFolder, "_ns", ".wav"));
    const QString mp3 = work.add(workName(r.workFolder, "_ns", ".mp3"));
    const bool cleaned = noise_suppression(workWav.toUtf8().constData(),
                                           cleanWav.toUtf8().constData(), policyForLevel(r.level));
    qDebug() << (cleaned ? "true" : "false");
    if (!cleaned || stop)
        return {};

    const bool toMp3 = extensionFor(r.format) == QLatin1String(".mp3");
    if (toMp3 && !effectjob::runPass(effectjob::mp3PassArguments(cleanWav, mp3), r.ffmpeg,
                                     r.durationMs, stop))
        return {};
    if (!outputnames::claimOutputFile(result.path))
        return {};
    if (!effectjob::fillClaimedFile(toMp3 ? mp3 : cleanWav, result.path)) {
        QFile::remove(result.path);
        return {};
    }
    qDebug() << (toMp3 ? "ns succ mp3" : "ns succ wav");
    return result.path;
}

} // namespace nsjob
