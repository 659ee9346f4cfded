#include "BatchQueue.h"

#include "EndSound.h"

BatchQueue::BatchQueue(QObject *parent) : QObject(parent) {}

BatchQueue::BatchQueue(std::function<QList<BatchRow *>()> list_, QObject *parent)
    : QObject(parent), list(std::move(list_)), endSounds(false)
{}

bool BatchQueue::start(const QList<BatchRow *> &rows)
{
    if (current)
        return false;
    waiting.clear();
    for (BatchRow *row : rows) {
        if (row && row->canStart())
            waiting << row;
    }
    if (waiting.isEmpty())
        return false;
    startNext();
    return current != nullptr;
}

bool BatchQueue::start()
{
    return list && start(list());
}

void BatchQueue::add(BatchRow *row)
{
    if (row && row != current && !waiting.contains(row))
        waiting << row;
}

void BatchQueue::remove(BatchRow *row)
{
    waiting.removeAll(row);
    if (row && row == current) {
        current = nullptr;
        startNext();
    }
}

void BatchQueue::rowEnded(BatchRow *row, bool ok)
{
    if (endSounds)
        endsound::play(ok);
    if (!row || row != current) {
        // A run outside the batch (by the row's own button): it continues nothing.
        waiting.removeAll(row);
        return;
    }
    current = nullptr;
    startNext();
}

void BatchQueue::clear()
{
    waiting.clear();
}

void BatchQueue::stop()
{
    waiting.clear();
    current = nullptr;
}

// Rows that cannot start any more (run by their own button meanwhile) are passed over.
void BatchQueue::startNext()
{
    // The whole list, as it is now.
    if (list && current == nullptr && waiting.isEmpty()) {
        for (BatchRow *row : list())
            if (row && row->canStart())
                waiting << row;
    }
    while (!waiting.isEmpty()) {
        BatchRow *row = waiting.takeFirst();
        if (!row->canStart())
            continue;
        current = row;
        if (list)
            waiting.clear();
        row->startJob();
        return;
    }
    emit finished();
}
