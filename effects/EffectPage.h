#pragma once

#include "BatchQueue.h"

#include <QListWidget>
#include <QScrollBar>
#include <QStackedWidget>

// List handling that the noise-suppression and background-music pages share.
namespace effectpage {

template <class Row> Row *rowAt(const QListWidget *list, int index)
{
    return qobject_cast<Row *>(list->itemWidget(list->item(index)));
}

// The page's batch over the rows of `list` as it is at each end; when it ends,
// `footer` shows the start button again.
template <class Row> BatchQueue *makeBatch(QListWidget *list, QStackedWidget *footer, QObject *page)
{
    auto *batch = new BatchQueue(
        [list] {
            QList<BatchRow *> rows;
            for (int i = 0; i < list->count(); ++i)
                if (Row *row = rowAt<Row>(list, i))
                    rows << row;
            return rows;
        },
        page);
    QObject::connect(batch, &BatchQueue::finished, footer,
                     [footer] { footer->setCurrentIndex(0); });
    return batch;
}

// The size of a row of `list`: as wide as the list less its scroll bar (which
// comes with the later rows), `height` high.
inline QSize rowSize(const QListWidget *list, int height)
{
    return QSize(list->width() - list->verticalScrollBar()->sizeHint().width(), height);
}

// Takes `row` out of `list` and destroys it with its entry, its signals to `page`
// cut first.
template <class Row> void destroyRow(QListWidget *list, Row *row, QObject *page)
{
    for (int i = 0; i < list->count(); ++i) {
        if (rowAt<Row>(list, i) != row)
            continue;
        QObject::disconnect(row, nullptr, page, nullptr);
        QListWidgetItem *item = list->takeItem(i);
        delete row;
        delete item;
        return;
    }
}

// The rows of the two entries get the plain and the selected look.
template <class Row>
void moveSelection(const QListWidget *list, QListWidgetItem *current, QListWidgetItem *previous)
{
    if (auto *row = qobject_cast<Row *>(list->itemWidget(previous)))
        row->setSelected(false);
    if (auto *row = qobject_cast<Row *>(list->itemWidget(current)))
        row->setSelected(true);
}

} // namespace effectpage
