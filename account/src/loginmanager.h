/*
 * Joins a form type known only at compile time to the LoginDialog base: the constructor creates
 * the form, builds its widgets on this dialog and passes them on as pointers, so the base needs no
 * knowledge of the form.
 */
#pragma once

#include "AccountLog.h"
#include "logindialog.h"

// Owns the sign-in dialog's form and hands its widgets to the dialog.
template <class Form> class LoginManager : public LoginDialog
{
public:
    explicit LoginManager(QWidget *parent) : LoginDialog(parent), ui(new Form())
    {
        // Creates the widgets, so it has to run before any of the form's pointers is read.
        ui->setupUi(this);
        setTitleStrip(ui->widget);
        setStartNotice(ui->labelOtherErr);
        // Arguments are matched by position, so two of the same widget type could be swapped
        // without a compile error.
        bindWidgets(ui->headerWidget, ui->stackedWidget, ui->loginStack, ui->labelRegistMsgErr,
                    ui->registGetMessageButton, ui->labelLoginMsgErr, ui->lineEditRegisPhone,
                    ui->loginGetMessageButton, ui->labelResetPwdErr, ui->registButton,
                    ui->resetGetMessageButton, ui->lineEditLoginMsgPhone, ui->labelLoginPwdErr,
                    ui->labelRegistCaptchaErr, ui->labelRegistPwdErr, ui->MessageLoginButton,
                    ui->labelRegistCaptcha, ui->PwdLoginButton, ui->resetPwdButton,
                    ui->labelResetCaptcha, ui->labelLoginMsgCaptcha, ui->switchToLoginPwd,
                    ui->pageLogin, ui->label_qqLogin, ui->label_wechartLogin,
                    ui->label_passwadLogin, ui->lineEditLoginMsgMsg, ui->QQButton,
                    ui->lineEditLoginPwdPhone, ui->lineEditLoginPwdPwd, ui->labelRegistPhoneErr,
                    ui->label_phoneLogin, ui->lineEditLoginMsgCaptcha, ui->lineEditRegistCaptcha,
                    ui->loginPwd, ui->loginMessage, ui->lineEditResetPwd, ui->WechatButton,
                    ui->returnButton, ui->lineEditResetPhone, ui->lineEditResetCaptcha,
                    ui->mainstackedWidget, ui->loginRegist, ui->pageOther, ui->lineEditRegistPwd,
                    ui->QQLogin, ui->WechatLogin, ui->lineEditResetMessage,
                    ui->lineEditRegistMessage, ui->login, ui->pageResetSucc, ui->pageResetPwd);
    }
    ~LoginManager() override
    {
        QSK_LOG << "LoginManager delete ui";
        // Frees the form object only; the widgets are children of the dialog and go later, in the
        // QWidget destructor.
        delete ui;
    }
    // A copied pointer would delete the same form twice.
    LoginManager(const LoginManager &) = delete;
    LoginManager &operator=(const LoginManager &) = delete;

    int exec() override { return QDialog::exec(); }

private:
    Form *ui;
};
