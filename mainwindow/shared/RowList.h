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

// From now on the rows of `list` that come into its view take their late forms
// (see LateForm); the list's viewport is watched once, however often this is called.
void showFormsInView(QListWidget *list);

} // namespace rowlist

// The form of a row, made apart from the row and put into it the first time the
// row comes into its list's view: a row's widgets are polished against the style
// sheets and painted only then, which is most of what a row costs, so the rows
// that nobody scrolls to cost little. A row made anywhere but in a list's viewport
// takes its form at once.
class LateForm : public QObject
{
public:
    // `form` is the row's form, made by its setupUi without a parent (made inside
    // the row, each of its widgets would take the list's style sheet at once); its
    // signals reach the row's "on_<name>_<signal>" slots as if it were made in the
    // row. `shown` is called once the form is in the row, for what depends on the
    // form's looks there (elided texts).
    LateForm(QWidget *row, QWidget *form, std::function<void()> shown = {});
    ~LateForm() override;

    // Puts the form into the row now; nothing when it is there already.
    void show();
    bool isShown() const { return shown_; }

    // The late form of `row`; null when it has none.
    static LateForm *of(const QWidget *row);

private:
    QWidget *row;
    QWidget *form;
    std::function<void()> onShown;
    bool shown_ = false;
};

// Lists the rows of a page's add requests in chunks. The worker hands over its
// files one by one, and each listing lays the whole list out and places all its
// rows again, so it costs more the longer the list; while a request runs, the
// profiles wait up to kChunkMs and are listed together. A profile that comes
// outside a request is listed at once.
class RowFeed : public QObject
{
public:
    static const int kChunkMs = 250;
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
