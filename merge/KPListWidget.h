#pragma once

#include <QListWidget>

// The merge list: a drop moves the current row's own widget to the drop place,
// so the row keeps its range, job and intermediate.
class KPListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit KPListWidget(QWidget *parent = nullptr);

    // What a drop at `pos` (viewport coordinates) does; false without a current row.
    bool moveCurrentTo(const QPoint &pos);

protected:
    void dropEvent(QDropEvent *event) override;
};
