#pragma once

#include "AccountLog.h"
#include "logindialog.h"

// Owns the sign-in dialog's form.
template <class Form> class LoginManager : public LoginDialog
{
public:
    explicit LoginManager(QWidget *parent) : LoginDialog(parent), ui(new Form())
    {
        ui->setupUi(this);
    }
    ~LoginManager() override
    {
        QSK_LOG << "LoginManager delete ui";
        delete ui;
    }
    LoginManager(const LoginManager &) = delete;
    LoginManager &operator=(const LoginManager &) = delete;

private:
    Form *ui;
};
