#include "RowList.h"

#include "Adding.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QEvent>
#include <QListWidget>
#include <QMetaMethod>
#include <QPointer>
#include <QTimerEvent>

#include <algorithm>

namespace rowlist {

namespace {

// The first entry at the list's top edge, or just below it when the edge falls in
// the spacing; -1 when none is laid out there.
int topRow(const QListWidget *list)
{
    QModelIndex index = list->indexAt(QPoint(1, 1));
    if (!index.isValid())
        index = list->indexAt(QPoint(1, list->spacing() + 2));
    return index.isValid() ? index.row() : -1;
}

const char *const kWatchedProperty = "lateFormsWatched";

// Before the viewport paints, the rows it is about to paint take their forms; they
// are laid out and shown then, so they are painted in the same pass.
class ViewWatcher : public QObject
{
public:
    explicit ViewWatcher(QListWidget *list) : QObject(list->viewport()), list(list) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Paint)
            showVisible();
        return false;
    }

private:
    void showVisible()
    {
        const QRect area = list->viewport()->rect();
        for (int i = topRow(list); i >= 0 && i < list->count(); ++i) {
            QListWidgetItem *item = list->item(i);
            const QRect rect = list->visualItemRect(item);
            if (rect.top() > area.bottom())
                break;
            if (!rect.intersects(area) || item->isHidden())
                continue;
            if (LateForm *form = LateForm::of(list->itemWidget(item)))
                form->show();
        }
    }

    QListWidget *list;
};

} // namespace

void showFormsInView(QListWidget *list)
{
    QWidget *viewport = list->viewport();
    if (viewport->property(kWatchedProperty).toBool())
        return;
    viewport->setProperty(kWatchedProperty, true);
    viewport->installEventFilter(new ViewWatcher(list));
}

void append(QListWidget *list, const QList<QWidget *> &rows)
{
    if (rows.isEmpty())
        return;
    showFormsInView(list);
    const int first = list->count();
    // Entries without data, as `new QListWidgetItem` makes them, in one go.
    list->model()->insertRows(first, rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        QListWidgetItem *item = list->item(first + i);
        item->setSizeHint(rows[i]->size());
        list->setItemWidget(item, rows[i]);
    }
    // The new rows that will be in view take their forms now, not at the paint:
    // they are usable as soon as they are listed.
    int y = 0;
    for (int i = first > 0 ? std::max(0, topRow(list)) : 0; i < list->count(); ++i) {
        if (y > list->viewport()->height())
            break;
        QListWidgetItem *item = list->item(i);
        if (item->isHidden())
            continue;
        if (i >= first)
            if (LateForm *form = LateForm::of(list->itemWidget(item)))
                form->show();
        y += item->sizeHint().height() + list->spacing();
    }
}

} // namespace rowlist

namespace {

// What QMetaObject::connectSlotsByName does for the children of a receiver, for
// the widgets of a form that is not (yet) among them.
void connectByName(QObject *receiver, QObject *form)
{
    const QMetaObject *meta = receiver->metaObject();
    const QList<QObject *> named = form->findChildren<QObject *>();
    for (int m = 0; m < meta->methodCount(); ++m) {
        const QMetaMethod slot = meta->method(m);
        const QByteArray signature = slot.methodSignature();
        if (slot.methodType() != QMetaMethod::Slot || !signature.startsWith("on_"))
            continue;
        for (QObject *object : named) {
            const QByteArray prefix = "on_" + object->objectName().toLatin1() + '_';
            if (object->objectName().isEmpty() || !signature.startsWith(prefix))
                continue;
            const QByteArray wanted = signature.mid(prefix.size());
            const QMetaObject *om = object->metaObject();
            int index = om->indexOfSignal(wanted.constData());
            // As by name: a signal may carry more than the slot takes.
            for (int s = 0; index < 0 && s < om->methodCount(); ++s) {
                const QMetaMethod signal = om->method(s);
                if (signal.methodType() == QMetaMethod::Signal &&
                    signal.name() == slot.name().mid(prefix.size()) &&
                    QMetaObject::checkConnectArgs(signal, slot))
                    index = s;
            }
            if (index >= 0) {
                QMetaObject::connect(object, index, receiver, m);
                break;
            }
        }
    }
}

} // namespace

LateForm::LateForm(QWidget *row, QWidget *form, std::function<void()> shown)
    : QObject(row), row(row), form(form), onShown(std::move(shown))
{
    setObjectName(QStringLiteral("lateForm"));
    auto *box = new QVBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    connectByName(row, form);
    // The row keeps the bounds its form gives it.
    row->setMinimumSize(form->minimumSize());
    row->setMaximumSize(form->maximumSize());
    const QWidget *parent = row->parentWidget();
    const auto *view =
        parent ? qobject_cast<const QAbstractItemView *>(parent->parentWidget()) : nullptr;
    if (!view || view->viewport() != parent)
        show();
}

LateForm::~LateForm()
{
    // In the row, the form goes with it.
    if (!shown_)
        delete form;
}

void LateForm::show()
{
    if (shown_)
        return;
    shown_ = true;
    if (form->parentWidget() != row)
        form->setParent(row);
    row->layout()->addWidget(form);
    form->show();
    row->layout()->activate();
    if (onShown)
        onShown();
}

LateForm *LateForm::of(const QWidget *row)
{
    return row ? row->findChild<LateForm *>(QStringLiteral("lateForm"), Qt::FindDirectChildrenOnly)
               : nullptr;
}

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
