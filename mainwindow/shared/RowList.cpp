#include "RowList.h"

#include "Adding.h"

#include <QListWidget>
#include <QTimerEvent>

namespace rowlist {

void append(QListWidget *list, const QList<QWidget *> &rows)
{
    if (rows.isEmpty())
        return;
    const int first = list->count();
    // Entries without data, as `new QListWidgetItem` makes them, in one go.
    list->model()->insertRows(first, rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        QListWidgetItem *item = list->item(first + i);
        item->setSizeHint(rows[i]->size());
        list->setItemWidget(item, rows[i]);
    }
}

} // namespace rowlist

RowFeed::RowFeed(const FileAdder *adder, Lister lister, QObject *parent)
    : QObject(parent), adder(adder), lister(std::move(lister))
{}

void RowFeed::add(const MediaProfile &profile)
{
    waiting << profile;
    if (!adder || !adder->busy())
        flush();
    else if (!timer.isActive())
        timer.start(kChunkMs, this);
}

void RowFeed::flush()
{
    timer.stop();
    if (waiting.isEmpty())
        return;
    const QList<MediaProfile> chunk = std::move(waiting);
    waiting.clear();
    lister(chunk);
}

void RowFeed::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == timer.timerId())
        flush();
    else
        QObject::timerEvent(event);
}
