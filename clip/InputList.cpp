#include "InputList.h"

#include "InputItem.h"
#include "RowList.h"

#include <QComboBox>
#include <QLayout>
#include <QListView>
#include <QListWidget>
#include <QStackedWidget>

namespace inputlist {

namespace {

const int kRowHeight = 40;

} // namespace

void fillPartCounts(QComboBox *box)
{
    box->setView(new QListView(box));
    for (int n = 2; n <= 10; ++n)
        box->addItem(QString::number(n), n);
    box->view()->window()->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint |
                                          Qt::NoDropShadowWindowHint);
}

InputItem *current(QListWidget *list)
{
    QListWidgetItem *item = list->currentItem();
    return item ? qobject_cast<InputItem *>(list->itemWidget(item)) : nullptr;
}

QList<InputItem *> append(QStackedWidget *stack, QListWidget *list,
                          const QList<MediaProfile> &profiles)
{
    if (stack->currentIndex() != 1) {
        // The list page was hidden until now: give it its size before the rows take it.
        stack->setCurrentIndex(1);
        stack->layout()->activate();
    }
    QList<InputItem *> rows;
    QList<QWidget *> made;
    for (const MediaProfile &profile : profiles) {
        // Made inside the list, so its style is resolved once rather than again on insertion.
        auto *row = new InputItem(list->viewport());
        row->setFixedSize(list->width(), kRowHeight);
        // Filled before it is laid out, as the name's room is taken then.
        row->setMedia(profile);
        rows << row;
        made << row;
    }
    rowlist::append(list, made);
    return rows;
}

bool take(QListWidget *list, InputItem *row)
{
    for (int i = 0; row && i < list->count(); ++i) {
        if (list->itemWidget(list->item(i)) != row)
            continue;
        delete list->takeItem(i);
        row->deleteLater();
        return true;
    }
    return false;
}

void clear(QListWidget *list)
{
    list->setCurrentItem(nullptr);
    list->clear();
}

void disconnectChildren(QWidget *page)
{
    for (QObject *child : page->findChildren<QObject *>())
        child->disconnect(page);
}

} // namespace inputlist
