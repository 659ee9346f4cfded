/*
 * Builds the shared report object and the ffmpeg argument list that the jobs use.
 */
#include "EffectJob.h"

std::shared_ptr<JobReport> JobReport::create()
{
    return std::shared_ptr<JobReport>(new JobReport, [](JobReport *r) { r->deleteLater(); });
}

namespace effectjob {

QStringList mp3PassArguments(const QString &wav, const QString &mp3)
{
    return {"-i", wav, mp3};
}

} // namespace effectjob
