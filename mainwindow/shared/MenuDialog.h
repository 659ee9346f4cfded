#pragma once

#include <QDialog>

namespace Ui {
class MenuDialog;
}

// The loading spinner shown modally while files are added: 33 pictures, one every
// 40 ms, no frame, no text. Closed by the page's finished signal.
class MenuDialog : public QDialog
{
    Q_OBJECT
public:
    explicit MenuDialog(QWidget *parent = nullptr);
    ~MenuDialog() override;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    Ui::MenuDialog *ui;
    int frameIndex = 0;
    int timerId = 0;
};
