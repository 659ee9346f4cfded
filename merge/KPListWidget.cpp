#include "KPListWidget.h"

#include <QDropEvent>

KPListWidget::KPListWidget(QWidget *parent) : QListWidget(parent)
{
    setAcceptDrops(true);
    setDragEnabled(true);
}

bool KPListWidget::moveCurrentTo(const QPoint &pos)
{
    QListWidgetItem *old = currentItem();
    QWidget *moved = old ? itemWidget(old) : nullptr;
    if (!moved)
        return false;
    int target = indexAt(pos).row();
    if (target < 0)
        target = count();
    auto *item = new QListWidgetItem;
    item->setSizeHint(QSize(width(), 49));
    insertItem(target, item);
    // The widget goes to the new item before the old one is deleted: deleting an
    // item deletes the widget still registered to it.
    setItemWidget(item, moved);
    moved->update();
    setCurrentItem(item);
    delete takeItem(row(old));
    return true;
}

void KPListWidget::dropEvent(QDropEvent *event)
{
    moveCurrentTo(QPoint(qRound(event->posF().x()), qRound(event->posF().y())));
    // The move is done here. Reported as a move, the drag's source would then
    // remove the selected row, which is the one just moved.
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}
