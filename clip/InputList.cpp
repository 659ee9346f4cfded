#include "InputList.h"

#include "InputItem.h"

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

InputItem *append(QStackedWidget *stack, QListWidget *list, const MediaProfile &profile)
{
    if (stack->currentIndex() != 1) {
        // The list page was hidden until now: give it its size before the row takes it.
        stack->setCurrentIndex(1);
        stack->layout()->activate();
    }
    auto *item = new QListWidgetItem;
    item->setSizeHint(QSize(list->width(), kRowHeight));
    auto *row = new InputItem(nullptr);
    row->setFixedSize(item->sizeHint());
    row->setMedia(profile);
    list->addItem(item);
    list->setItemWidget(item, row);
    return row;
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
