#pragma once

#include "ConfirmDialog.h"

// The sign-out question: the shared yes/no dialog with its icon hidden.
// exec() returns QDialog::Accepted only for the OK button.
class QSKConfirmDialog : public ConfirmDialog
{
    Q_OBJECT
public:
    explicit QSKConfirmDialog(QWidget *parent = nullptr);
};
