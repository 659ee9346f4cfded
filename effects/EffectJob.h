#pragma once

#include "JobThreads.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

// What a job thread tells its row. It lives on the main thread; the row connects
// to it with queued connections, so a row destroyed meanwhile drops the report.
class JobReport : public QObject
{
    Q_OBJECT
public:
    // Deleted through deleteLater() wherever the last holder lets go of it.
    static std::shared_ptr<JobReport> create();

signals:
    void ns_start();
    void ns_finished(bool ok, QString outputPath);
};

namespace effectjob {

// "-i" the clean WAV, then the MP3 to write (ffmpeg's default MP3 settings).
QStringList mp3PassArguments(const QString &wav, const QString &mp3);

// Runs `job` on a job thread. Its start and its result (empty: failed) reach the
// row's ns_start_impl() and ns_finished_impl(bool, QString) queued, or nobody
// once the row is gone.
template <class Row>
void startReported(Row *row, std::function<QString(const std::atomic_bool &stop)> job)
{
    const std::shared_ptr<JobReport> report = JobReport::create();
    QObject::connect(report.get(), &JobReport::ns_start, row, &Row::ns_start_impl,
                     Qt::QueuedConnection);
    QObject::connect(report.get(), &JobReport::ns_finished, row, &Row::ns_finished_impl,
                     Qt::QueuedConnection);
    jobthreads::start([report, job = std::move(job)](const std::atomic_bool &stop) {
        emit report->ns_start();
        const QString result = job(stop);
        emit report->ns_finished(!result.isEmpty(), result);
    });
}

} // namespace effectjob
