#pragma once

#include <QFrame>

namespace Ui {
class HelpFrame;
}

// The header's help pop-up: the online help, the customer-service chat and the
// feedback page. Hides 200 ms after the pointer leaves it.
class HelpFrame : public QFrame
{
    Q_OBJECT
public:
    explicit HelpFrame(QWidget *parent = nullptr);
    ~HelpFrame() override;

private slots:
    void on_helpButton_clicked();
    void on_contactButton_clicked();
    void on_feedbackButton_clicked();

protected:
    bool event(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    Ui::HelpFrame *ui;
    int hideTimer = -1;
};
