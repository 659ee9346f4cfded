#pragma once

#include "MediaProfile.h"

#include <QBasicTimer>
#include <QList>
#include <QObject>

#include <functional>

class FileAdder;
class QListWidget;
class QWidget;

namespace rowlist {

// Appends `rows`, each made inside the list's viewport at its fixed size, as the
// item widgets of new entries at the end of `list`: one insertion for all of them,
// so the list lays itself out and places its rows once, not once per row.
void append(QListWidget *list, const QList<QWidget *> &rows);

} // namespace rowlist

// Lists the rows of a page's add requests in chunks. The worker hands over its
// files one by one, and a row listed on its own lays the whole list out and paints
// it again; so while a request runs, the profiles wait up to kChunkMs and are
// listed together. A profile that comes outside a request is listed at once.
class RowFeed : public QObject
{
public:
    static const int kChunkMs = 100;
    using Lister = std::function<void(const QList<MediaProfile> &)>;

    // `lister` makes and lists the rows of a chunk (in arrival order).
    RowFeed(const FileAdder *adder, Lister lister, QObject *parent);

    void add(const MediaProfile &profile);
    // Lists what waits now; the page calls it before it handles a request's end.
    void flush();
    int pending() const { return waiting.size(); }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    const FileAdder *adder;
    Lister lister;
    QList<MediaProfile> waiting;
    QBasicTimer timer;
};
