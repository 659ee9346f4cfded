#include "EffectJob.h"

#include "FfmpegJob.h"
#include "OutputNames.h"

#include <QDebug>
#include <QFile>

std::shared_ptr<JobReport> JobReport::create()
{
    return std::shared_ptr<JobReport>(new JobReport, [](JobReport *r) { r->deleteLater(); });
}

namespace effectjob {

bool runPass(const QStringList &args, const QString &ffmpeg, int durationMs,
             const std::atomic_bool &stop)
{
    FfmpegJob job(args, FfmpegJob::newProgressFile(), ffmpeg, durationMs);
    job.start();
    bool ended = false;
    for (;;) {
        if (stop) {
            job.stop();
            return false;
        }
        if (job.failed()) {
            qDebug() << "worker fail";
            return false;
        }
        // Success is the clean end of the process, not its "progress=end" line:
        // ffmpeg closes its output only after writing that line.
        if (ended) {
            qDebug() << "worker succ";
            return true;
        }
        ended = job.waitForEnd(200);
    }
}

QStringList mp3PassArguments(const QString &wav, const QString &mp3)
{
    return {"-i", wav, mp3};
}

Reservation::Reservation(const QString &path) : path(path) {}

Reservation::~Reservation()
{
    if (!path.isEmpty())
        outputnames::releaseOutputPath(path);
}

bool fillClaimedFile(const QString &source, const QString &claimed)
{
    QFile in(source);
    QFile out(claimed);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            return false;
    }
    out.close();
    return out.error() == QFileDevice::NoError;
}

WorkFiles::~WorkFiles()
{
    for (const QString &p : paths)
        if (!p.isEmpty() && QFile::exists(p))
            QFile::remove(p);
}

const QString &WorkFiles::add(const QString &path)
{
    paths << path;
    return paths.last();
}

} // namespace effectjob
