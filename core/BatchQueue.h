#pragma once

#include <QList>
#include <QObject>

// What a batch sees of a job row; the row widget inherits it beside QWidget.
class BatchRow
{
public:
    virtual ~BatchRow() = default;
    virtual bool canStart() const = 0; // as the page decides (idle, ticked, ...)
    virtual void startJob() = 0;
    virtual bool isRunning() const = 0;
};

// A page's batch: the startable rows in list order, one at a time, the next
// when one ends (also after a failure), the end sound after each row.
class BatchQueue : public QObject
{
    Q_OBJECT
public:
    explicit BatchQueue(QObject *parent = nullptr);

    // Takes the startable rows in list order and starts the first; false when none.
    bool start(const QList<BatchRow *> &rows);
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

    QList<BatchRow *> waiting;
    BatchRow *current = nullptr;
    bool endSounds = true;
};
