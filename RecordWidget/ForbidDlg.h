#pragma once

#include "HeaderDrag.h"

#include <QDialog>

namespace Ui {
class ForbidDlg;
}

// Tells the user that settings cannot change while a recording runs.
class ForbidDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ForbidDlg(QWidget *parent = nullptr);
    ~ForbidDlg() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_closeButton_clicked();
    void on_btnOK_clicked();

private:
    Ui::ForbidDlg *ui;
    HeaderDrag m_drag{HeaderDrag::OnlyLeftHeld};
};
