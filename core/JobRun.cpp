/*
 * Runs ffmpeg on a temporary file and moves that onto the result's name only after a clean end.
 * OutputClaim holds the name and its temporary; JobRun::start() builds the command line around the
 * temporary, poll() follows the process from a timer and from its end handler, and finish()
 * commits or drops the claim before it reports. cancel() is the silent way out. start() and
 * cancel() both raise runId, by which queued calls and late callbacks see that their run is over.
 * runPass() is the blocking counterpart for job threads and makes no claim itself.
 */
#include "JobRun.h"

#include "FfmpegJob.h"
#include "Paths.h"
#include "RunFiles.h"
#include "UserInfoManager.h"

#include <QAtomicInt>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QTimerEvent>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jobrun {

namespace {

// A name of its own beside `result`, hidden, never taken for a result.
QString temporaryFor(const QString &result)
{
    // The counter keeps the claims of one process apart, the pid those of several: song.mp3 in
    // process 4711 first gives ".song.mp3.4711-0.part".
    static QAtomicInt counter;
    const QFileInfo info(result);
    const QString tag =
        QStringLiteral(".%1-%2.part").arg(::getpid()).arg(counter.fetchAndAddRelaxed(1));
    // A long result name must not make the temporary's too long for the folder.
    QString name = info.fileName();
    // The limit counts encoded bytes, not characters, and only the name is cut, so the tag that
    // makes it unique survives.
    while (!name.isEmpty() && QFile::encodeName(name + tag).size() > 250)
        name.chop(1);
    return info.absolutePath() + QStringLiteral("/.") + name + tag;
}

void unlinkFile(const QString &path)
{
    if (!path.isEmpty())
        ::unlink(QFile::encodeName(path).constData());
}

// rename() that never replaces a file; 0 or the errno.
int renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // These three are taken to mean that the flag is not supported, and the ways below are tried;
    // any other error, EEXIST included, is the answer.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // File systems without it: a hard link fails on an existing name too.
    if (::link(a.constData(), b.constData()) == 0) {
        ::unlink(a.constData());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    // Nor hard links (FAT): the name is made exclusively, then replaced by our file.
    if (!outputnames::claimOutputFile(to))
        return EEXIST;
    if (::rename(a.constData(), b.constData()) == 0)
        return 0;
    // Saved before unlink() can overwrite it; the unlink takes away the empty file made for the
    // name.
    const int error = errno;
    ::unlink(b.constData());
    return error;
}

bool hasData(const QString &path)
{
    struct stat st;
    // lstat() does not follow links, so a symbolic link counts as no data, like a folder, a
    // missing file or one of 0 bytes.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_size > 0;
}

} // namespace

QString muxerFor(const QString &extension)
{
    // The muxer ffmpeg's own guess takes for each suffix the pages write, and
    // for the two it does not know: ".m4r" is MP4, ".ape" is WAV data.
    static const QHash<QString, QString> muxers = {
        {"mp3", "mp3"}, {"wav", "wav"},  {"flac", "flac"}, {"aac", "adts"},
        {"ogg", "ogg"}, {"m4a", "ipod"}, {"wma", "asf"},   {"ac3", "ac3"},
        {"m4r", "mp4"}, {"ape", "wav"},  {"amr", "amr"},   {"mp4", "mp4"},
    };
    // The suffix may have a dot and any case: ".M4A" becomes "m4a" and gives "ipod".
    QString key = extension.toLower();
    if (key.startsWith(QLatin1Char('.')))
        key.remove(0, 1);
    return muxers.value(key);
}

QStringList withOutputFormat(QStringList args, const QString &muxer)
{
    if (muxer.isEmpty() || args.isEmpty())
        return args;
    // A "-f" before the last "-i" describes an input and does not count. In "-f concat -i list.txt
    // out.mp3" the last "-i" is at 2, the scan starts at 4, the output itself, and so finds
    // nothing.
    const int lastInput = args.lastIndexOf(QStringLiteral("-i"));
    for (int i = lastInput < 0 ? 0 : lastInput + 2; i < args.size() - 1; ++i)
        if (args.at(i) == QLatin1String("-f"))
            return args;
    // Both inserts go just before the output, which stays last: "-i a.wav out" becomes "-i a.wav
    // -f mp3 out".
    args.insert(args.size() - 1, QStringLiteral("-f"));
    args.insert(args.size() - 1, muxer);
    return args;
}

OutputClaim::~OutputClaim()
{
    discard();
}

bool OutputClaim::claim(const QString &folder_, const QString &stem_, const QString &extension_,
                        const outputnames::NameRule &rule_)
{
    // An object used again gives up what it still holds, so it never holds two names.
    discard();
    committed = false;
    const QString name = outputnames::reserveFreeOutputPath(folder_, stem_, extension_, rule_);
    if (name.isEmpty())
        return false;
    // Noted before it is made, so a program that dies between the two steps leaves no file that
    // was not noted.
    const QString temp = temporaryFor(name);
    runfiles::note(temp);
    if (!outputnames::claimOutputFile(temp)) {
        // tempPath is still empty here and discard() would do nothing, so the name is released
        // directly.
        outputnames::releaseOutputPath(name);
        return false;
    }
    // A filled tempPath is what marks the claim as held, so it is set only when both name and file
    // are ours. The other values are kept for commit(), which may need another name.
    resultPath = name;
    tempPath = temp;
    folder = folder_;
    stem = stem_;
    extension = extension_;
    rule = rule_;
    return true;
}

bool OutputClaim::fill(const QString &source)
{
    if (!isClaimed())
        return false;
    // On failure the claim stays held and the temporary may have part of the data, which commit()
    // would accept: the caller must discard it.
    QFile in(source);
    QFile out(tempPath);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        // An empty chunk before the end is a read error; going on would loop forever.
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            return false;
    }
    // Closing writes out what is still buffered, so the error is asked for only afterwards.
    out.close();
    return out.error() == QFileDevice::NoError;
}

bool OutputClaim::commit()
{
    if (!isClaimed())
        return false;
    // A run whose folder went, or that wrote nothing, has no result.
    if (!hasData(tempPath)) {
        qDebug() << "no result written:" << resultPath;
        discard();
        return false;
    }
    for (;;) {
        const int error = renameNoReplace(tempPath, resultPath);
        if (error == 0)
            break;
        if (error != EEXIST) {
            qDebug() << "result not moved into place:" << resultPath << error;
            discard();
            return false;
        }
        // Another program made the name meanwhile: the next free one.
        const QString next = outputnames::reserveFreeOutputPath(folder, stem, extension, rule);
        outputnames::releaseOutputPath(resultPath);
        // Set before the check, so that discard() does not release the old name a second time.
        resultPath = next;
        if (next.isEmpty()) {
            discard();
            return false;
        }
    }
    // From here the file itself stands for the name. With tempPath empty, a later discard() or the
    // destructor leaves the result alone.
    outputnames::releaseOutputPath(resultPath);
    tempPath.clear();
    committed = true;
    return true;
}

void OutputClaim::discard()
{
    if (tempPath.isEmpty())
        return;
    unlinkFile(tempPath);
    outputnames::releaseOutputPath(resultPath);
    tempPath.clear();
}

QString OutputClaim::discardLater()
{
    // Copied first because discard() clears it; empty when nothing is held.
    const QString temp = tempPath;
    discard();
    return temp;
}

QString WorkFiles::add(const QString &folder, const QString &suffix, const QString &extension)
{
    const QString path =
        outputnames::freeOutputPath(QDir::cleanPath(folder), uniqueTimeName() + suffix, extension);
    return add(path);
}

const QString &WorkFiles::add(const QString &path)
{
    // The returned reference points into the list, so it must be copied before the list changes
    // again.
    runfiles::note(path);
    paths << path;
    return paths.last();
}

void WorkFiles::removeAll()
{
    // release() empties the list first, so the destructor finds nothing left after an earlier
    // call.
    for (const QString &p : release())
        unlinkFile(p);
}

QStringList WorkFiles::release()
{
    QStringList out;
    out.swap(paths);
    return out;
}

bool runPass(const QStringList &args, const QString &ffmpeg, int durationMs,
             const std::atomic_bool &stop)
{
    FfmpegJob job(args, FfmpegJob::newProgressFile(), ffmpeg, durationMs);
    job.start();
    // Once the wait reports the end, the loop goes round once more, so that stop and failed() are
    // asked again before the run counts as a success.
    bool ended = false;
    for (;;) {
        if (stop) {
            // What it was writing goes once it is gone: it may make it again while it goes.
            job.stop(args.isEmpty() ? QStringList() : QStringList{args.last()});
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

} // namespace jobrun

JobRun::JobRun(QObject *parent) : QObject(parent) {}

JobRun::~JobRun()
{
    cancel();
}

void JobRun::start(const Request &s)
{
    if (running)
        return;
    request = s;
    if (request.program.isEmpty())
        request.program = gUserInfo->ffmpegPath;
    // Set before the refusals below, because endLater() finishes only a run that counts as
    // running.
    running = true;
    stepping = false;
    lastProgress = 0.0f;
    lastPositionMs = -1;
    donePath.clear();
    lastEnd = End::None;
    ++runId;
    // Made before request.arguments() is called, so that the callback can already use
    // newWorkFile().
    work = std::make_unique<jobrun::WorkFiles>();
    // An unset range passes; one from 5000 to 5000 ms has length 0 and is refused.
    if (request.rangeMs && *request.rangeMs <= 0) {
        qDebug() << "empty range refused";
        endLater(End::EmptyRange);
        return;
    }
    if (!request.folder.isEmpty()) {
        claim = std::make_unique<jobrun::OutputClaim>();
        if (!claim->claim(request.folder, request.stem, request.extension, request.rule)) {
            qDebug() << "no free output name in" << request.folder;
            claim.reset();
            endLater(End::NoName);
            return;
        }
        // commit() may end up with another name, which finish() then notes too.
        if (request.workResult)
            runfiles::note(claim->path());
    }
    const QString target = claim ? claim->writePath() : QString();
    QStringList args = request.arguments(target);
    // The temporary's suffix says nothing: the format is given.
    if (claim && !args.isEmpty() && args.last() == target)
        args = jobrun::withOutputFormat(args, claim->muxer());
    job = std::make_unique<FfmpegJob>(args, FfmpegJob::newProgressFile(), request.program,
                                      request.durationMs);
    // The end is seen at once, not at the next tick.
    job->setEndHandler(this, [this] { poll(); });
    // The end handler is queued, so even a start that fails at once cannot reach poll() before the
    // timer is set.
    job->start();
    timerId = startTimer(request.pollMs, Qt::CoarseTimer);
}

void JobRun::endLater(End how)
{
    // A cancel() before this call arrives raises runId, so the refusal is not reported for a run
    // started since.
    QMetaObject::invokeMethod(
        this,
        [this, id = runId, how] {
            if (id == runId && running)
                finish(how);
        },
        Qt::QueuedConnection);
}

void JobRun::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == timerId)
        poll();
    else
        QObject::timerEvent(event);
}

void JobRun::poll()
{
    // Stopped first, so that no tick comes in while a slot of progressed() runs its own event
    // loop; it is started again below only while ffmpeg runs.
    if (timerId) {
        killTimer(timerId);
        timerId = 0;
    }
    // There is no job while the step after ffmpeg runs, nor once the run is over.
    if (!job)
        return;
    if (job->failed()) {
        finish(End::Failed);
        return;
    }
    lastProgress = job->progress();
    lastPositionMs = job->positionMs();
    // A slot of progressed() may delete this object, cancel or start a new run, or let a nested
    // poll() finish this one. The pointer, the id and the job test below catch these, the pointer
    // first because the others read members.
    const QPointer<JobRun> self(this);
    const quint64 id = runId;
    emit progressed(lastProgress);
    if (!self || id != runId || !job)
        return;
    // Only the clean exit ends it: ffmpeg may still be finishing its file after
    // its end mark.
    if (!job->waitForEnd(0)) {
        timerId = startTimer(request.pollMs, Qt::CoarseTimer);
        return;
    }
    // The process may have ended since the first check, so its exit is judged again.
    if (job->failed()) {
        finish(End::Failed);
        return;
    }
    if (!request.after) {
        finish(End::Done);
        return;
    }
    // Without a job, poll() does nothing during the step. finish() and cancel() clear stepping, so
    // a second or late call of the callback is ignored.
    job.reset();
    stepping = true;
    request.after(claim ? claim->writePath() : QString(), [self, id](bool ok) {
        if (self && id == self->runId && self->stepping)
            self->finish(ok ? End::Done : End::Failed);
    });
}

void JobRun::finish(End how)
{
    if (timerId) {
        killTimer(timerId);
        timerId = 0;
    }
    // Goes first, so that the process is stopped before the temporary is moved or removed.
    job.reset();
    if (claim) {
        // Copied because commit() may change the path. A failed commit turns Done into Failed;
        // after any other end, resetting the claim removes the temporary.
        const QString claimed = claim->path();
        if (how == End::Done && claim->commit())
            donePath = claim->path();
        else if (how == End::Done)
            how = End::Failed;
        if (request.workResult && !donePath.isEmpty() && donePath != claimed)
            runfiles::note(donePath);
        claim.reset();
    }
    work.reset();
    running = false;
    stepping = false;
    lastEnd = how;
    // Comes last, with all state settled: a slot may start the next run or delete this object.
    emit finished(how == End::Done);
}

void JobRun::cancel()
{
    if (!running)
        return;
    if (timerId) {
        killTimer(timerId);
        timerId = 0;
    }
    running = false;
    stepping = false;
    // Calls queued by endLater() and a late answer from the step no longer match from here on.
    ++runId;
    // What ffmpeg was writing goes now, and again once it has surely gone.
    QStringList leftovers = work ? work->release() : QStringList();
    // Its list was just emptied, so this removes no file; the paths are in leftovers.
    work.reset();
    if (claim)
        leftovers << claim->discardLater();
    claim.reset();
    for (const QString &path : leftovers)
        QFile::remove(path);
    if (job)
        job->stop(leftovers);
    job.reset();
}

QString JobRun::outputPath() const
{
    if (running)
        return claim ? claim->path() : QString();
    // Empty after a failed or cancelled run: start() clears it and only a commit fills it.
    return donePath;
}

QString JobRun::writePath() const
{
    return running && claim ? claim->writePath() : QString();
}

QString JobRun::newWorkFile(const QString &extension)
{
    return work ? work->add(gUserInfo->workFolder, QString(), extension) : QString();
}

qint64 JobRun::positionMs() const
{
    // Keeps the last value after the end, until the next start() sets it back to -1.
    return lastPositionMs;
}
