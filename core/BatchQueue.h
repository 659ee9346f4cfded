#pragma once

#include <QList>
#include <QObject>

#include <functional>

// What a batch sees of a job row; the row widget inherits it beside QWidget.
class BatchRow
{
public:
    virtual ~BatchRow() = default;
    virtual bool canStart() const = 0; // as the page's batch decides (idle, ticked, ...)
    virtual void startJob() = 0;
    virtual bool isRunning() const = 0;
};

// A page's batch: one row at a time, the next when one ends (also after a
// failure), in list order. Two policies:
// - collected (conversion, cut and extraction pages): the rows startable when the
//   batch starts, the end sound after each row;
// - whole list (merge and effects pages): the first startable row of the list as
//   it is at each end, so rows added or reset meanwhile join in; no end sound.
class BatchQueue : public QObject
{
    Q_OBJECT
public:
    // The collected policy.
    explicit BatchQueue(QObject *parent = nullptr);
    // The whole-list policy; `list` gives the page's rows in list order.
    BatchQueue(std::function<QList<BatchRow *>()> list, QObject *parent);

    // Takes the startable rows in list order and starts the first; false when none.
    bool start(const QList<BatchRow *> &rows);
    // The whole-list policy's start.
    bool start();
    // A row joining the running batch, at the end.
    void add(BatchRow *row);
    // Before a row is destroyed or leaves the batch; the next starts if it was running.
    void remove(BatchRow *row);
    // Every end of a row's run (also of a run outside the batch): the end sound
    // when on, then, if it was the batch's running row, the next startable row
    // or finished().
    void rowEnded(BatchRow *row, bool ok);
    // Forgets the waiting rows; a running row keeps running.
    void clear();
    // Forgets the running and the waiting rows; nothing more starts, no finished().
    void stop();

    bool isRunning() const { return current != nullptr; }
    // No row running and none waiting.
    bool isEmpty() const { return !current && waiting.isEmpty(); }
    bool contains(BatchRow *row) const { return row && (row == current || waiting.contains(row)); }
    BatchRow *runningRow() const { return current; }
    void setEndSounds(bool on) { endSounds = on; }

signals:
    void finished();

private:
    void startNext();

    std::function<QList<BatchRow *>()> list;
    QList<BatchRow *> waiting;
    BatchRow *current = nullptr;
    bool endSounds = true;
};
