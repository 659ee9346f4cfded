/*
 * Runs the external processes behind a recording. A start opens a new capture segment, a pause
 * ends it, and a stop collects the written segments into a list that a separate process joins into
 * the output file. Joins are kept in m_joins apart from m_config, so a new recording can begin
 * while earlier ones are still being saved. The output path is reserved from the first start until
 * its join has ended or the recording turned out empty. Results reach the owner as recordSaved or
 * recordFailed.
 */
#include "RecordPrivate.h"

#include "ChildProcess.h"
#include "OCInterface.h"
#include "OutputNames.h"
#include "UserInfoManager.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>

namespace {

// Together these give the device listing up to 20 seconds, in waits of one second.
const int kListingWaits = 20;
const int kListingWaitMs = 1000;
const int kQuitGraceMs = 2000;
const int kTerminateGraceMs = 1000;

QString commandLine(const QString &program, const QStringList &args)
{
    return program + QLatin1Char(' ') + args.join(QLatin1Char(' '));
}

void logOutput(QProcess *p, const char *errorTag, const char *outputTag)
{
    // The process is also the context object, so the connection goes with it. The tags are kept as
    // bare pointers and must outlive it, as string literals do.
    QObject::connect(p, &QProcess::readyReadStandardError, p, [p, errorTag] {
        qDebug().noquote() << errorTag << QString::fromLocal8Bit(p->readAllStandardError());
    });
    QObject::connect(p, &QProcess::readyReadStandardOutput, p, [p, outputTag] {
        qDebug().noquote() << outputTag << QString::fromLocal8Bit(p->readAllStandardOutput());
    });
}

void logStates(QProcess *p, const char *tag)
{
    QObject::connect(p, &QProcess::stateChanged, p,
                     [tag](QProcess::ProcessState state) { qDebug() << tag << state; });
}

// A segment the capture never wrote would fail the whole join.
QStringList writtenSegments(const CaptureConfig &config)
{
    // The order of the names is kept, as it is the order of the sound. If the second of three
    // segments is empty, the first and third are joined.
    QStringList written;
    for (const QString &name : config.m_segments) {
        const QFileInfo fi(config.m_segmentDir + QLatin1Char('/') + name);
        if (fi.isFile() && !fi.isSymLink() && fi.size() > 0)
            written << name;
        else
            qDebug() << "segment not written:" << fi.filePath();
    }
    return written;
}

} // namespace

// One save in progress. It goes from unclaimed to claimed when its empty output file is made, and
// to saved when the joining process has filled that file. An output that is not claimed belongs to
// someone else and must not be removed.
struct RecordPrivate::Join
{
    std::unique_ptr<ChildProcess> process;
    // Once saved, the file's length is read before the join counts as ended.
    std::unique_ptr<ChildProcess> probe;
    QString segmentDir;
    QString outputFile;
    bool claimed = false;
    bool saved = false;
};

bool removeSegmentFolder(const QString &folder)
{
    const QFileInfo fi(folder);
    // Canonical paths let a parent reached through a link still match. A parent that does not
    // exist gives an empty string, which is refused before the comparison, because two empty paths
    // would match.
    const QString parent = QFileInfo(segmentParentFolder()).canonicalFilePath();
    if (!fi.isDir() || fi.isSymLink() || parent.isEmpty() ||
        QFileInfo(fi.absolutePath()).canonicalFilePath() != parent) {
        qDebug() << "segment folder left alone:" << folder;
        return false;
    }
    return QDir(folder).removeRecursively();
}

RecordPrivate::RecordPrivate(QObject *parent)
    : QObject(parent), m_ffprobePath(gUserInfo->ffprobePath)
{
    setFfmpegPath(m_config);
}

RecordPrivate::~RecordPrivate()
{
    // The process objects go before the output files they may be writing to are removed.
    m_capture.reset();
    for (const std::unique_ptr<Join> &join : m_joins) {
        join->probe.reset();
        join->process.reset();
        if (join->saved)
            continue;
        // An unfinished join keeps its segments; its partial output goes.
        if (join->claimed)
            QFile::remove(join->outputFile);
        outputnames::releaseOutputPath(join->outputFile);
    }
    // A recording that was not stopped still holds the reservation made in beginRecording().
    if (m_state != 0)
        outputnames::releaseOutputPath(m_config.m_outputFile);
}

void RecordPrivate::setOutputFile(const QString &path)
{
    if (m_state == 0 && !path.isEmpty())
        m_config.m_outputFile = path;
}

void RecordPrivate::queryDevices()
{
    ChildProcess listing;
    listing.start(m_config.m_ffmpegPath, buildListDevicesArgs());
    QByteArray text;
    bool ended = false;
    // On a timeout the text stays empty, so the devices are picked from an empty list instead of a
    // half-written one.
    for (int i = 0; i < kListingWaits && !ended; ++i)
        ended = listing.waitForEnd(kListingWaitMs);
    QProcess *p = listing.process();
    if (ended && p) {
        text = p->readAllStandardError() + p->readAllStandardOutput();
    } else if (p) {
        qDebug() << "device listing did not end; killed";
        p->kill();
        listing.waitForEnd(kTerminateGraceMs);
    }
    pickCaptureDevices(m_config, parseDeviceList(text));
}

bool RecordPrivate::beginRecording()
{
    // The output is this recording's from now until its join has ended.
    const QString output = m_config.m_outputFile;
    const QFileInfo fi(output);
    // exists() follows links and is false for a dangling one, hence the separate link test.
    if (output.isEmpty() || fi.exists() || fi.isSymLink() ||
        outputnames::isOutputPathReserved(output)) {
        qDebug() << "output file not free:" << output;
        return false;
    }
    outputnames::reserveOutputPath(output);
    if (!prepareSegmentFolder(m_config)) {
        // A failed start gives the name back, or it would stay taken for later recordings.
        outputnames::releaseOutputPath(output);
        return false;
    }
    return true;
}

// Starts a recording from idle or resumes a paused one. From idle it reserves the output and
// prepares a segment folder; from paused it skips that and captures with the same configuration.
// The device query comes first and blocks, even when a capture is already running.
void RecordPrivate::startCaptureAndRecord()
{
    queryDevices();
    if (m_state == 1)
        return;
    if (m_state == 0 && !beginRecording()) {
        reportLater(1, m_config.m_outputFile);
        return;
    }
    m_state = 1;
    const QStringList args = buildAudioRecordArgs(m_config);
    qDebug().noquote() << "args start: " + commandLine(m_config.m_ffmpegPath, args);

    // The last endSegment() left this set; unless it is cleared, the new capture ending by itself
    // would go unnoticed.
    m_endingSegment = false;
    m_capture = std::make_unique<ChildProcess>();
    ChildProcess *capture = m_capture.get();
    // Connected before the start, so that an end reported from within start() is heard too. The
    // pointer travels along to tell this capture from a later one.
    connect(capture, &ChildProcess::ended, this, [this, capture] { onCaptureEnded(capture); });
    capture->start(m_config.m_ffmpegPath, args, QIODevice::ReadWrite);
    if (QProcess *p = capture->process()) {
        logOutput(p, "recordProcess readyReadStandardError", "recordProcess readAllStandardOutput");
        logStates(p, "record state:");
    }
}

// Reports a capture that ended unasked. The state stays 1 and the segments stay listed until the
// owner calls stopCaptureAndRecord(), which saves what was captured.
void RecordPrivate::onCaptureEnded(ChildProcess *capture)
{
    if (capture != m_capture.get() || m_endingSegment || m_state != 1)
        return;
    qDebug() << "capture ended by itself, exit code" << capture->exitCode();
    reportLater(1, m_config.m_outputFile);
}

void RecordPrivate::endSegment()
{
    if (!m_capture)
        return;
    // Set before the waits below, since the end may be signalled from within them and would
    // otherwise be reported as a failure.
    m_endingSegment = true;
    if (!m_capture->hasEnded()) {
        // "q" lets ffmpeg finish the segment file.
        QProcess *p = m_capture->process();
        p->write("q");
        p->waitForBytesWritten(kTerminateGraceMs);
        // The steps grow harsher: 2 seconds after "q", one after terminate and one after kill.
        // With the second for the write, the caller is blocked for about 5 seconds at the longest.
        if (!m_capture->waitForEnd(kQuitGraceMs)) {
            qDebug() << "capture ignored q; terminated";
            p->terminate();
            if (!m_capture->waitForEnd(kTerminateGraceMs)) {
                p->kill();
                m_capture->waitForEnd(kTerminateGraceMs);
            }
        }
    }
    m_capture.reset();
}

void RecordPrivate::pauseCaptureAndRecord()
{
    qDebug() << "CapturePrivate::pauseCaptureAndRecord";
    endSegment();
    m_state = 2;
}

// Ends the recording and hands its segments to a join, without waiting for that join. If no
// segment holds data, the folder and the reservation are given up and no signal is sent.
void RecordPrivate::stopCaptureAndRecord()
{
    qDebug() << "CapturePrivate::stopCaptureAndRecord";
    if (m_state == 0)
        return;
    if (m_capture && !m_capture->hasEnded()) {
        endSegment();
        qDebug().noquote() << QStringLiteral("录制结束");
    }
    m_capture.reset();
    m_state = 0;
    // The devices were made for this recording; a resume would still need them.
    OCInterface::instance()->restoreDevices();

    m_config.m_segments = writtenSegments(m_config);
    if (m_config.m_segments.isEmpty()) {
        qDebug() << "nothing recorded:" << m_config.m_outputFile;
        removeSegmentFolder(m_config.m_segmentDir);
        outputnames::releaseOutputPath(m_config.m_outputFile);
        return;
    }
    writeConcatList(m_config);
    // The list needs the segment names, so it is written before they are cleared. The join then
    // works from the copy, leaving m_config free for the next recording.
    const CaptureConfig recording = m_config;
    clearSegments(m_config);
    startJoin(recording);
}

void RecordPrivate::startJoin(const CaptureConfig &recording)
{
    auto owned = std::make_unique<Join>();
    Join *join = owned.get();
    join->segmentDir = recording.m_segmentDir;
    join->outputFile = recording.m_outputFile;
    join->process = std::make_unique<ChildProcess>();
    // Listed before anything can end, because onJoinEnded() ignores a join that is not in m_joins.
    // The vector may grow and move its pointers, but the Join itself keeps its address.
    m_joins.push_back(std::move(owned));
    ++m_joinCount;

    // Made here exclusively, so "-y" can only ever write over our own empty file.
    join->claimed = outputnames::claimOutputFile(join->outputFile);
    if (!join->claimed) {
        qDebug() << "output file cannot be made:" << join->outputFile;
        // With claimed still false, the failure is reported without touching whatever lies at that
        // path.
        onJoinEnded(join, false);
        return;
    }
    // The list file's path is absolute and the demuxer reads its names
    // relative to the list's own folder, so no working folder is needed.
    const QStringList args = buildConcatArgs(recording);
    qDebug().noquote() << "args stop:" << commandLine(m_config.m_ffmpegPath, args);
    connect(join->process.get(), &ChildProcess::ended, this,
            [this, join](bool ok) { onJoinEnded(join, ok); });
    join->process->start(m_config.m_ffmpegPath, args, QIODevice::ReadWrite);
    // A join that could not start has been handled already.
    if (!isRunningJoin(join))
        return;
    if (QProcess *p = join->process->process()) {
        logOutput(p, "mergeProcess readyReadStandardError", "mergeProcess readAllStandardOutput");
        logStates(p, "mergeProcess state:");
    }
}

// Compares addresses without reading through the pointer, so it may be asked about a join that has
// already been destroyed.
bool RecordPrivate::isRunningJoin(const Join *join) const
{
    return std::any_of(m_joins.begin(), m_joins.end(),
                       [join](const std::unique_ptr<Join> &j) { return j.get() == join; });
}

void RecordPrivate::onJoinEnded(Join *join, bool ok)
{
    if (!isRunningJoin(join) || join->saved)
        return;
    const QFileInfo output(join->outputFile);
    // The claimed file exists from the start, so its presence proves nothing; it must also have
    // content and the process must have succeeded.
    join->saved = ok && output.isFile() && output.size() > 0;
    if (join->saved) {
        // The segments are the sole copy of the sound until here, so they go after the output is
        // known to be written.
        removeSegmentFolder(join->segmentDir);
    } else {
        qDebug() << "join failed; segments kept in" << join->segmentDir;
        if (join->claimed)
            QFile::remove(join->outputFile);
        reportLater(2, join->outputFile);
    }
    outputnames::releaseOutputPath(join->outputFile);
    // At program end nobody needs the length, so the probe is skipped.
    if (join->saved && !m_finishing)
        startProbe(join);
    else
        dropJoin(join, true);
}

void RecordPrivate::startProbe(Join *join)
{
    join->probe = std::make_unique<ChildProcess>();
    connect(join->probe.get(), &ChildProcess::ended, this, [this, join] { onProbeEnded(join); });
    join->probe->start(m_ffprobePath, buildLengthProbeArgs(join->outputFile), QIODevice::ReadOnly);
}

void RecordPrivate::onProbeEnded(Join *join)
{
    if (!isRunningJoin(join))
        return;
    qint64 ms = -1;
    if (join->probe->succeeded())
        ms = parseLengthProbe(join->probe->process()->readAllStandardOutput());
    // Copied first, as dropJoin() destroys the join. The signal comes last, when runningJoins() no
    // longer counts it.
    const QString output = join->outputFile;
    dropJoin(join, true);
    emit recordSaved(output, ms);
}

// Takes a join off the list and destroys it, so the caller's pointer is dead afterwards. Callers
// reached from a process's signal pass true for `later`; finish() passes false and has the
// processes destroyed at once.
void RecordPrivate::dropJoin(Join *join, bool later)
{
    auto it = std::find_if(m_joins.begin(), m_joins.end(),
                           [join](const std::unique_ptr<Join> &j) { return j.get() == join; });
    if (it == m_joins.end())
        return;
    std::unique_ptr<Join> owned = std::move(*it);
    m_joins.erase(it);
    --m_joinCount;
    if (!later)
        return;
    // Its processes may be inside their own signals: they go later.
    for (std::unique_ptr<ChildProcess> *p : {&owned->process, &owned->probe}) {
        if (*p)
            p->release()->deleteLater();
    }
}

void RecordPrivate::finish(int joinMs)
{
    // Set before the stop, so that joins ending from now on go without a probe.
    m_finishing = true;
    if (m_state != 0)
        stopCaptureAndRecord();
    // Each pass takes one join off the list, here or in onJoinEnded(), so the loop ends. With a
    // limit of 10 seconds, three stuck joins take about 30.
    while (!m_joins.empty()) {
        Join *join = m_joins.front().get();
        // Saved already; its length no longer matters.
        if (join->saved) {
            dropJoin(join, false);
            continue;
        }
        join->process->waitForEnd(joinMs);
        // Its end is usually handled from within the wait.
        if (!isRunningJoin(join))
            continue;
        // The process has ended but its signal has not been handled, so its result is handled
        // here.
        if (join->process->hasEnded()) {
            onJoinEnded(join, join->process->succeeded());
            continue;
        }
        qDebug() << "join unfinished at quit; segments kept in" << join->segmentDir;
        // The process goes first, then its partial output; the segments stay on disk.
        join->process.reset();
        if (join->claimed)
            QFile::remove(join->outputFile);
        outputnames::releaseOutputPath(join->outputFile);
        dropJoin(join, false);
    }
}

void RecordPrivate::reportLater(int kind, const QString &outputPath)
{
    // Callers are inside the page's own calls; it hears of the failure after.
    QMetaObject::invokeMethod(
        this, [this, kind, outputPath] { emit recordFailed(kind, outputPath); },
        Qt::QueuedConnection);
}
