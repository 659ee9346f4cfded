#pragma once

#include "MediaProfile.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

// Which files a page takes and how its add request reports "something was added".
enum class AddRules
{
    Convert, // audio; protected formats noted and skipped; flag = result of the last probe
    Cut,     // audio; dialog files probed whatever their suffix
    Extract, // video extensions and the video probe
    Batch,   // merge, speed/volume, noise suppression, background music
    Ring,    // one song: a folder gives its first entry that probes, a drop its first file
};

// The rules, the extension tables and the worker that probes what a page is given.
// Nothing here shows a window: the dialogs are the widget layer's.

namespace adding {

const QStringList &audioExtensions();
const QStringList &protectedExtensions();
const QStringList &videoExtensions();

// The add-file dialog's name filter of a page.
QString dialogFilter(AddRules rules);
// "*.ext" patterns for listing a folder; the add-file dialog lists by them too.
QStringList folderNameFilters(AddRules rules);
// Entries of `folder` matching the page's patterns, by descending name, not recursive.
QStringList listFolder(const QString &folder, AddRules rules);

} // namespace adding

// Where an add request's paths come from: dialog files, dialog folders or a drop.
enum class AddSource
{
    Files,
    Folders,
    Drop
};

struct AddResult
{
    bool added = false;
    bool protectedSeen = false;
};

// What one worker does, on the calling thread and without its pause: goes through
// `paths` by the page's rules and hands each accepted file to `accept`, which
// returns false to stop early.
AddResult runAdd(AddRules rules, AddSource source, const QStringList &paths,
                 const std::function<bool(const MediaProfile &)> &accept);

struct AddChannel;

// Runs a page's add requests on detached worker threads and reports back on the
// page's thread. Destroying the adder (with its page) detaches running workers,
// which then report to nobody; waitForWorkers() lets the program wait for them.
class FileAdder : public QObject
{
    Q_OBJECT
public:
    explicit FileAdder(AddRules rules, QObject *parent = nullptr);
    ~FileAdder() override;

    AddRules rules() const { return rules_; }
    // A request runs: from the call that starts it (before its thread exists) until
    // the handlers of its asyn_add_finished have returned.
    bool busy() const { return pending > 0; }

    void addFiles(const QStringList &files);
    void addFolders(const QStringList &folders);
    void addDrop(const QList<QUrl> &urls);

    // Asks every worker of the process to stop (a running probe is ended) and waits
    // at most `ms` for all of them; called once before the pages are destroyed.
    // True when none is left.
    static bool waitForWorkers(int ms = 3000);

signals:
    void asyn_add_start();
    void asyn_add_item(MediaProfile profile);
    // `added` by the page's rule; `protectedSeen` when a protected format was met.
    void asyn_add_finished(bool added, bool protectedSeen);

private:
    void start(AddSource source, const QStringList &paths);

    AddRules rules_;
    std::shared_ptr<AddChannel> channel;
    int pending = 0; // requests started and not yet finished, on the adder's thread
};
