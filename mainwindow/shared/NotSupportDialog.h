#pragma once

#include "HeaderDrag.h"

#include <QDialog>

namespace Ui {
class NotSupportDialog;
}

// Tells the user that the protected music-service formats cannot be converted. Both
// its buttons accept.
class NotSupportDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NotSupportDialog(QWidget *parent = nullptr);
    ~NotSupportDialog() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    HeaderDrag m_drag;
    Ui::NotSupportDialog *ui;
};
