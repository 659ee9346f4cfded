#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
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

// One ffmpeg run on a job thread, waited for at most 200 ms at a time. True when
// ffmpeg ended with exit code 0; false when it failed, could not start, or `stop`
// was raised (the process is then killed).
bool runPass(const QStringList &args, const QString &ffmpeg, int durationMs,
             const std::atomic_bool &stop);

// Copies `source` into `claimed`, a file this job created empty for its result.
bool fillClaimedFile(const QString &source, const QString &claimed);

// Removes the listed files that exist when it goes out of scope.
class WorkFiles
{
public:
    WorkFiles() = default;
    WorkFiles(const WorkFiles &) = delete;
    WorkFiles &operator=(const WorkFiles &) = delete;
    ~WorkFiles();
    const QString &add(const QString &path);

private:
    QStringList paths;
};

} // namespace effectjob
