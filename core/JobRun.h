#pragma once

#include "OutputNames.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class FfmpegJob;

// How every job of the program writes its result: a free name is picked and
// held against other rows, ffmpeg writes a hidden temporary name beside it,
// and only a clean run whose file holds data is moved onto the name. A crash
// therefore never leaves a partial file under a result's name, and a failed,
// cancelled or abandoned run leaves nothing.
namespace jobrun {

// ffmpeg's muxer for an output suffix ("mp3", ".M4A"), the one it would pick
// from the name itself; empty for a suffix it does not know.
QString muxerFor(const QString &extension);

// `args` with "-f" `muxer` before its last argument (the output), unless the
// output's format is given already (a "-f" after the last input) or `muxer`
// is empty.
QStringList withOutputFormat(QStringList args, const QString &muxer);

// One result name and its temporary. Usable on any thread, one thread at a time.
class OutputClaim
{
public:
    OutputClaim() = default;
    ~OutputClaim(); // discard() unless committed
    OutputClaim(const OutputClaim &) = delete;
    OutputClaim &operator=(const OutputClaim &) = delete;

    // Reserves the first free name of `rule` and creates its temporary
    // exclusively; false (nothing held) when no name is free or the folder takes
    // no file.
    bool claim(const QString &folder, const QString &stem, const QString &extension,
               const outputnames::NameRule &rule = outputnames::NameRule::bare());
    bool isClaimed() const { return !tempPath.isEmpty(); }

    // The result's name; after a commit, the name the file has.
    const QString &path() const { return resultPath; }
    // What the run writes.
    const QString &writePath() const { return tempPath; }
    QString muxer() const { return muxerFor(extension); }

    // Copies `source` into the temporary (a result made outside ffmpeg).
    bool fill(const QString &source);
    // The temporary, when it is a file that holds data, becomes the result: under
    // its name, or the next free one when another program took that meanwhile.
    // False otherwise; the claim is then discarded.
    bool commit();
    // The temporary goes and the name is free again.
    void discard();
    // For a run whose ffmpeg may still be going: the temporary goes and the name
    // is free now; the temporary is returned, for removing once ffmpeg is gone
    // (it may make it again while it goes).
    QString discardLater();

private:
    QString resultPath;
    QString tempPath;
    QString folder;
    QString stem;
    QString extension;
    outputnames::NameRule rule = outputnames::NameRule::bare();
    bool committed = false;
};

// Files of a run that no result keeps (decoded samples, a concat list): each is
// noted for the next start in case the program dies, and removed when this goes.
class WorkFiles
{
public:
    WorkFiles() = default;
    WorkFiles(const WorkFiles &) = delete;
    WorkFiles &operator=(const WorkFiles &) = delete;
    ~WorkFiles() { removeAll(); }
    // A free name `folder`/<unique><suffix><extension>, noted and kept.
    QString add(const QString &folder, const QString &suffix, const QString &extension);
    // `path` itself, made by the caller.
    const QString &add(const QString &path);
    void removeAll();
    // Forgets the files without removing them; returned for whoever removes them.
    QStringList release();

private:
    QStringList paths;
};

// One ffmpeg run on a job thread, waited for at most 200 ms at a time. True when
// ffmpeg ended with exit code 0; false when it failed, could not start, or `stop`
// was raised (the process is then stopped, and its output, the last argument,
// removed once it is gone).
bool runPass(const QStringList &args, const QString &ffmpeg, int durationMs,
             const std::atomic_bool &stop);

} // namespace jobrun

// One run of a row's job on the main thread: its result claimed as above, its
// ffmpeg started and polled, its end seen at once, its files cleaned up.
class JobRun : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        // The result; a run without `folder` writes only what its arguments name.
        QString folder;
        QString stem;
        QString extension;
        outputnames::NameRule rule = outputnames::NameRule::bare();
        // The result is itself a work file (a merge intermediate): the next start
        // removes it when the program dies before its owner does.
        bool workResult = false;
        // The command line for the path ffmpeg writes (the temporary).
        std::function<QStringList(const QString &writePath)> arguments;
        QString program;    // ffmpeg
        int durationMs = 0; // what progress is measured against
        // A range job's length: 0 or less is refused before anything runs.
        std::optional<int> rangeMs;
        int pollMs = 500;
        // A step after ffmpeg's clean end that writes the result itself (the AMR
        // encoder); it calls `done` once, on this thread.
        std::function<void(const QString &writePath, std::function<void(bool ok)> done)> after;
    };

    enum class End
    {
        None,
        Done,
        Failed,     // ffmpeg or the step failed, or no file came of it
        NoName,     // no free name, or the folder takes no file
        EmptyRange, // refused: nothing would be written
    };

    explicit JobRun(QObject *parent = nullptr);
    // A run still going is cancelled.
    ~JobRun() override;

    // Starts a run unless one is going. A refused start ends (finished(false))
    // from the event loop, as every end does after start() has returned.
    void start(const Request &request);
    // Stops ffmpeg; its files go, the name is free; no finished() follows.
    void cancel();

    bool isRunning() const { return running; }
    End end() const { return lastEnd; }
    // The result's name while running; after a success, where the file is.
    QString outputPath() const;
    // What ffmpeg writes while running; empty otherwise.
    QString writePath() const;
    // A work file of this run in the work folder, removed when the run ends.
    QString newWorkFile(const QString &extension);
    // The latest poll's fraction and output position in ms (-1: none yet).
    float progress() const { return lastProgress; }
    qint64 positionMs() const;

signals:
    // Every poll while ffmpeg runs.
    void progressed(float fraction);
    // Once a run: true only when its file is there under its name.
    void finished(bool ok);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void poll();
    void finish(End how);
    void endLater(End how);

    Request request;
    std::unique_ptr<FfmpegJob> job;
    std::unique_ptr<jobrun::OutputClaim> claim;
    std::unique_ptr<jobrun::WorkFiles> work;
    QString donePath;
    int timerId = 0;
    bool running = false;
    bool stepping = false;
    float lastProgress = 0.0f;
    qint64 lastPositionMs = -1;
    End lastEnd = End::None;
    quint64 runId = 0;
};
