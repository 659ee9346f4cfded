#include "Adding.h"

#include "MediaProbe.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace adding {

const QStringList &audioExtensions()
{
    static const QStringList list{"mp3", "wav", "flac", "aac", "ogg",  "m4a",
                                  "wma", "ac3", "m4r",  "ape", "3gpp", "amr"};
    return list;
}

const QStringList &protectedExtensions()
{
    static const QStringList list{"qmc3", "xm", "mgg", "mflac", "kgm", "ncm", "kwm"};
    return list;
}

static const QString &videoFilterText()
{
    static const QString text = QStringLiteral(
        "All Supported Formats(*.swf; *.wtv; *.ogv; *.mxf; *.vro; *.webm; *.divx; *.avi; *.mp4; "
        "*.mpg; *.mka; *.mpeg; *.vob; *.3gp; *.3g2; *.wmv; *.asf; *.rm; *.rmvb; *.dat; *.mov; "
        "*.flv; *.f4v; *.m4v; *.mkv;)");
    return text;
}

static QStringList videoPatterns()
{
    QString inner = videoFilterText();
    inner = inner.mid(inner.indexOf(QLatin1Char('(')) + 1);
    inner.chop(1);
    inner.remove(QLatin1Char(' '));
    return inner.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

const QStringList &videoExtensions()
{
    static const QStringList list = [] {
        QStringList out;
        for (const QString &pattern : videoPatterns())
            out << pattern.mid(2);
        return out;
    }();
    return list;
}

static QStringList patterns(const QStringList &extensions)
{
    QStringList out;
    for (const QString &ext : extensions)
        out << QStringLiteral("*.") + ext;
    return out;
}

QString dialogFilter(AddRules rules)
{
    if (rules == AddRules::Extract)
        return videoFilterText();
    QString filter = QStringLiteral("All Supported Formats(");
    QStringList extensions = audioExtensions();
    if (rules == AddRules::Convert)
        extensions += protectedExtensions();
    for (const QString &ext : extensions)
        filter += QStringLiteral("*.") + ext + QStringLiteral("; ");
    return filter + QLatin1Char(')');
}

QStringList folderNameFilters(AddRules rules)
{
    switch (rules) {
    case AddRules::Convert:
        return patterns(audioExtensions() + protectedExtensions());
    case AddRules::Extract:
        return videoPatterns();
    case AddRules::Ring:
        // Protected files are listed so that they can be passed over.
        return patterns(audioExtensions() + protectedExtensions());
    default:
        return patterns(audioExtensions());
    }
}

QStringList listFolder(const QString &folder, AddRules rules)
{
    QDir dir(folder);
    dir.setFilter(QDir::Dirs | QDir::Files);
    dir.setNameFilters(folderNameFilters(rules));
    dir.setSorting(QDir::Name | QDir::Reversed);
    QStringList out;
    for (const QFileInfo &info : dir.entryInfoList())
        out << info.absoluteFilePath();
    return out;
}

} // namespace adding

namespace {

QString lowerSuffix(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

// Applies one page's rules to the worker's inputs: the files to probe, in the
// order their results count, and how each result counts.
class AddPlan
{
public:
    enum class Kind
    {
        Probe,       // a success adds
        ProbeAssign, // the result is the flag (the convert page's last probe wins)
        Protected,   // a protected format was met
    };
    struct Step
    {
        Kind kind;
        QString path;
        int group = -1;       // of a group only the first success counts
        bool endsAdd = false; // a success ends the add
    };

    explicit AddPlan(AddRules rules) : rules(rules) {}

    QList<Step> steps;
    int groups = 0;

    // A file chosen in the dialog (or met in a folder, or dropped, on the convert page).
    void dialogFile(const QString &path)
    {
        const QString ext = lowerSuffix(path);
        switch (rules) {
        case AddRules::Convert:
            if (!QFileInfo(path).exists())
                return;
            if (adding::protectedExtensions().contains(ext))
                steps << Step{Kind::Protected, path};
            else if (adding::audioExtensions().contains(ext))
                steps << Step{Kind::ProbeAssign, path};
            return;
        case AddRules::Batch:
            if (QFileInfo(path).exists() && adding::protectedExtensions().contains(ext)) {
                // Skipped; only a real file counts as added, so a selection of
                // protected files alone still tells the user nothing was taken.
                steps << Step{Kind::Protected, path};
                return;
            }
            [[fallthrough]];
        default:
            steps << Step{Kind::Probe, path};
            return;
        }
    }

    void folderEntry(const QString &path)
    {
        if (rules == AddRules::Convert)
            dialogFile(path);
        else
            steps << Step{Kind::Probe, path};
    }

    void folder(const QString &path)
    {
        if (rules == AddRules::Ring) {
            // At most one song a folder: the first entry that probes.
            const int group = groups++;
            for (const QString &entry : adding::listFolder(path, rules)) {
                if (!adding::protectedExtensions().contains(lowerSuffix(entry)))
                    steps << Step{Kind::Probe, entry, group};
            }
            return;
        }
        for (const QString &entry : adding::listFolder(path, rules))
            folderEntry(entry);
    }

    void droppedFile(const QString &path)
    {
        if (rules == AddRules::Convert) {
            dialogFile(path);
            return;
        }
        const QStringList &table =
            rules == AddRules::Extract ? adding::videoExtensions() : adding::audioExtensions();
        if (rules == AddRules::Ring && !QFileInfo(path).isFile())
            return;
        // One song: the dropped files after the first that probes are not looked at.
        if (table.contains(lowerSuffix(path)))
            steps << Step{Kind::Probe, path, -1, rules == AddRules::Ring};
    }

private:
    AddRules rules;
};

// Probes the plan's files on up to one thread per core, handing out the
// results in plan order as soon as each one and those before it are in. A probe
// that an earlier success made needless (its group is settled, the add is over)
// is passed over.
class ParallelProbes
{
public:
    ParallelProbes(AddRules rules, const QList<AddPlan::Step> &steps) : rules(rules)
    {
        for (const AddPlan::Step &step : steps)
            if (step.kind != AddPlan::Kind::Protected)
                probes.push_back(step);
        slots_.resize(probes.size());
        const int threads = qMin(qMax(1, QThread::idealThreadCount()), int(probes.size()));
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([this] { work(); });
    }

    ~ParallelProbes()
    {
        cancelled = true;
        for (std::thread &w : workers)
            w.join();
    }

    // The n-th probe's result; waits for it.
    bool result(int n, MediaProfile &profile)
    {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [&] { return slots_[size_t(n)].done; });
        profile = slots_[size_t(n)].profile;
        return slots_[size_t(n)].ok;
    }

private:
    struct Slot
    {
        bool done = false;
        bool ok = false;
        MediaProfile profile;
    };

    // Callers hold the mutex.
    bool needless(int n) const
    {
        const AddPlan::Step &step = probes[size_t(n)];
        if (n > endAt)
            return true;
        const auto won = groupWin.find(step.group);
        return step.group >= 0 && won != groupWin.end() && won->second < n;
    }

    void work()
    {
        for (;;) {
            const int n = next++;
            if (n >= int(probes.size()))
                return;
            bool skip = cancelled;
            {
                std::lock_guard<std::mutex> lock(mutex);
                skip = skip || needless(n);
            }
            MediaProfile profile;
            bool ok = false;
            if (!skip) {
                const QString &path = probes[size_t(n)].path;
                ok = rules == AddRules::Extract ? probeVideoFile(path, profile)
                                                : probeAudioFile(path, profile);
            }
            std::lock_guard<std::mutex> lock(mutex);
            slots_[size_t(n)] = Slot{true, ok, profile};
            if (ok) {
                const AddPlan::Step &step = probes[size_t(n)];
                if (step.endsAdd)
                    endAt = qMin(endAt, n);
                if (step.group >= 0) {
                    auto won = groupWin.find(step.group);
                    if (won == groupWin.end())
                        groupWin[step.group] = n;
                    else
                        won->second = qMin(won->second, n);
                }
            }
            ready.notify_all();
        }
    }

    AddRules rules;
    std::vector<AddPlan::Step> probes;
    std::vector<Slot> slots_;
    std::atomic_int next{0};
    std::atomic_bool cancelled{false};
    std::mutex mutex;
    std::condition_variable ready;
    int endAt = std::numeric_limits<int>::max();
    std::map<int, int> groupWin;
    std::vector<std::thread> workers;
};

// Raised by each waitForWorkers(): a worker stops when it differs from the value
// it started with, so workers started later run normally even after a wait that
// timed out.
std::atomic<unsigned> stopGeneration{0};
std::mutex workersMutex;
std::condition_variable workersDone;
int workersRunning = 0;

} // namespace

AddResult runAdd(AddRules rules, AddSource source, const QStringList &paths,
                 const std::function<bool(const MediaProfile &)> &accept)
{
    AddPlan plan(rules);
    for (const QString &path : paths) {
        switch (source) {
        case AddSource::Files:
            plan.dialogFile(path);
            break;
        case AddSource::Folders:
            plan.folder(path);
            break;
        case AddSource::Drop:
            if (QFileInfo(path).isDir())
                plan.folder(path);
            else
                plan.droppedFile(path);
            break;
        }
    }

    AddResult result;
    ParallelProbes probes(rules, plan.steps);
    std::set<int> settled;
    int n = 0;
    for (const AddPlan::Step &step : plan.steps) {
        if (step.kind == AddPlan::Kind::Protected) {
            result.protectedSeen = true;
            continue;
        }
        const int index = n++;
        if (settled.count(step.group))
            continue;
        MediaProfile profile;
        const bool ok = probes.result(index, profile);
        if (step.kind == AddPlan::Kind::ProbeAssign)
            result.added = ok;
        else if (ok)
            result.added = true;
        if (!ok)
            continue;
        if (step.group >= 0)
            settled.insert(step.group);
        // A false answer stops the add after this file.
        if (!accept(profile) || step.endsAdd)
            break;
    }
    return result;
}

// The worker's only way back to its adder; cleared when the adder goes.
struct AddChannel
{
    std::mutex mutex;
    FileAdder *adder = nullptr;

    // Queued to the adder's thread; an event pending for an adder that is
    // destroyed meanwhile is dropped with it.
    template <typename F> void post(F call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        FileAdder *target = adder;
        if (target)
            QMetaObject::invokeMethod(
                target, [target, call] { call(target); }, Qt::QueuedConnection);
    }
};

FileAdder::FileAdder(AddRules rules, QObject *parent)
    : QObject(parent), rules_(rules), channel(std::make_shared<AddChannel>())
{
    registerMediaProfile();
    channel->adder = this;
}

FileAdder::~FileAdder()
{
    std::lock_guard<std::mutex> lock(channel->mutex);
    channel->adder = nullptr;
}

void FileAdder::addFiles(const QStringList &files)
{
    start(AddSource::Files, files);
}

void FileAdder::addFolders(const QStringList &folders)
{
    start(AddSource::Folders, folders);
}

void FileAdder::addDrop(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    start(AddSource::Drop, paths);
}

void FileAdder::start(AddSource source, const QStringList &paths)
{
    // Counted here, not when the thread's start signal arrives: a drop that comes
    // in between is refused too.
    ++pending;
    {
        std::lock_guard<std::mutex> lock(workersMutex);
        ++workersRunning;
    }
    const unsigned generation = stopGeneration.load();
    std::thread([channel = channel, rules = rules_, source, paths, generation] {
        const auto stopped = [generation] { return stopGeneration.load() != generation; };
        channel->post([](FileAdder *a) { emit a->asyn_add_start(); });
        const AddResult result = runAdd(rules, source, paths, [&](const MediaProfile &profile) {
            channel->post([profile](FileAdder *a) { emit a->asyn_add_item(profile); });
            return !stopped();
        });
        // The pause keeps the loading dialog up long enough to be seen.
        for (int i = 0; i < 20 && !stopped(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        channel->post([result](FileAdder *a) {
            QPointer<FileAdder> alive(a);
            emit a->asyn_add_finished(result.added, result.protectedSeen);
            // A handler may have destroyed the adder with its page.
            if (alive)
                --alive->pending;
        });
        std::lock_guard<std::mutex> lock(workersMutex);
        --workersRunning;
        workersDone.notify_all();
    }).detach();
}

bool FileAdder::waitForWorkers(int ms)
{
    ++stopGeneration;
    probe::stopAll(true); // kills the probes that run now
    std::unique_lock<std::mutex> lock(workersMutex);
    const bool done = workersDone.wait_for(lock, std::chrono::milliseconds(ms),
                                           [] { return workersRunning == 0; });
    // The running probes saw the flag long ago; a worker that outlived the wait
    // stays stopped by its generation, and later adds work again.
    probe::stopAll(false);
    return done;
}
