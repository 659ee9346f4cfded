/*
 * Joins a form type chosen at compile time to NewUserInfoFrame, which fills the three labels and
 * times the hiding.
 */
#pragma once

#include "AccountLog.h"
#include "newuserinfoframe.h"

// Owns the panel's form and hands its widgets to the frame.
template <class Form> class NewUseInforManager : public NewUserInfoFrame
{
public:
    explicit NewUseInforManager(QWidget *parent) : NewUserInfoFrame(parent), ui(new Form())
    {
        QSK_LOG << (ui ? "UI is not null" : "UI is null");
        ui->setupUi(this);
        bindWidgets(ui->labelNickname, ui->labelUID, ui->labelHead);
    }
    ~NewUseInforManager() override
    {
        QSK_LOG << "NewUseInforManager delete ui";
        delete ui;
    }
    NewUseInforManager(const NewUseInforManager &) = delete;
    NewUseInforManager &operator=(const NewUseInforManager &) = delete;

    void show()
    {
        // A check left pending by an earlier leave could otherwise hide the panel moments after
        // this call.
        cancelHide();
        QWidget::show();
    }
    void move(int x, int y) { QWidget::move(x, y); }
    void hide() { QWidget::hide(); }

private:
    Form *ui;
};
