#pragma once

#include <QDialog>

namespace Ui {
class AboutDialog;
}

// Product name, icon, keywords, version and rights line; opened from the menu.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

private:
    Ui::AboutDialog *ui;
};
