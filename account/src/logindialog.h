/*
 * Declares the sign-in dialog, which leaves decisions to SignInFlow and keeps only widgets, the
 * web client and the remembered phone number. The owner constructs it, may set the title strip and
 * the start notice, and calls bindWidgets, which finishes the setup through initDialog. From then
 * on slots and timer events pass their input to m_flow, and the private helpers show the outcome
 * or send its request.
 */
#pragma once

#include "HeaderDrag.h"
#include "signinflow.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
// Only declared here, so m_client's type is incomplete in this header. That is why the destructor
// is defined in the source file, where unique_ptr can delete the client.
class WebInterfaceClient;

// The sign-in dialog: frameless, translucent and window-modal over the main
// window. Accepted means a user has signed in; it has then stored the account
// and told the application before closing. Every reply of its own client
// comes back through onWebInterfaceCallback on the main thread. What the
// replies and the buttons' input mean is SignInFlow's; the dialog shows it.
class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    // Leaves the dialog without a client and with null widget pointers until bindWidgets is
    // called.
    explicit LoginDialog(QWidget *parent);
    ~LoginDialog() override;

    // Keeps the pointers without taking ownership, installs the drag filter on the header and ends
    // with initDialog.
    void bindWidgets(
        QObject *headerWidget, QStackedWidget *stackedWidget, QStackedWidget *loginStack,
        QLabel *labelRegistMsgErr, QPushButton *registGetMessageButton, QLabel *labelLoginMsgErr,
        QLineEdit *lineEditRegisPhone, QPushButton *loginGetMessageButton, QLabel *labelResetPwdErr,
        QPushButton *registButton, QPushButton *resetGetMessageButton,
        QLineEdit *lineEditLoginMsgPhone, QLabel *labelLoginPwdErr, QLabel *labelRegistCaptchaErr,
        QLabel *labelRegistPwdErr, QPushButton *MessageLoginButton, QLabel *labelRegistCaptcha,
        QPushButton *PwdLoginButton, QPushButton *resetPwdButton, QLabel *labelResetCaptcha,
        QLabel *labelLoginMsgCaptcha, QPushButton *switchToLoginPwd, QWidget *pageLogin,
        QLabel *label_qqLogin, QLabel *label_wechartLogin, QLabel *label_passwadLogin,
        QLineEdit *lineEditLoginMsgMsg, QPushButton *QQButton, QLineEdit *lineEditLoginPwdPhone,
        QLineEdit *lineEditLoginPwdPwd, QLabel *labelRegistPhoneErr, QLabel *label_phoneLogin,
        QLineEdit *lineEditLoginMsgCaptcha, QLineEdit *lineEditRegistCaptcha, QWidget *loginPwd,
        QWidget *loginMessage, QLineEdit *lineEditResetPwd, QPushButton *WechatButton,
        QPushButton *returnButton, QLineEdit *lineEditResetPhone, QLineEdit *lineEditResetCaptcha,
        QStackedWidget *mainstackedWidget, QWidget *loginRegist, QWidget *pageOther,
        QLineEdit *lineEditRegistPwd, QPushButton *QQLogin, QPushButton *WechatLogin,
        QLineEdit *lineEditResetMessage, QLineEdit *lineEditRegistMessage, QWidget *login,
        QWidget *pageResetSucc, QWidget *pageResetPwd);

    // The visible title strip of the sign-in surface moves the dialog too.
    void setTitleStrip(QWidget *strip);
    // The start page's message line, for the web sign-in tiles there.
    void setStartNotice(QLabel *label) { labelOtherErr = label; }
    // Already called by bindWidgets, so callers of that need no call of their own.
    void initDialog();
    // Needs the client for pages 0, 2 and 3, which request a captcha as they open.
    void switchPage(int page);
    // Changes the remembered number and the four last-used marks, but does not fill the phone
    // fields; that happens when the user picks password or phone sign-in.
    void loadLoginSettings();
    void saveLoginType(int loginType);
    // The object id names the captcha label to fill, and message holds the image in the form that
    // SignInFlow::captchaImage reads.
    void showCaptchaImage(int objectId, int code, QString message);

signals:
    // The bridge from the static client callback to onWebInterfaceCallback. Its arguments are
    // types that Qt can queue, so it may be emitted from another thread.
    void webInterfaceCallback_signal(int interfaceType, int objectId, QString reply);
    // Emitted for every kind of sign-in. With no web page open it has no receiver from openWebPage
    // and does nothing there.
    void close_web();

public slots:
    void onWebInterfaceCallback(int interfaceType, int objectId, QString reply);
    void clearErr();
    void registCaptcha_clicked(bool);
    void loginCaptcha_clicked(bool);
    void resetCaptcha_clicked(bool);
    void setOtherLoginStatus(bool enabled);
    // initDialog connects only the three captcha slots; the on_..._clicked slots have to be
    // connected by the code that supplies the buttons.
    void on_switchResetPwd_clicked();
    void on_switchToMessage_clicked();
    void on_switchToPwd_clicked();
    void on_switchToLoginPwd_clicked();
    void on_switchToRegist_clicked();
    void on_closeButton_clicked();
    void on_registGetMessageButton_clicked();
    void on_registButton_clicked();
    void on_PwdLoginButton_clicked();
    void on_loginGetMessageButton_clicked();
    void on_MessageLoginButton_clicked();
    void on_QQLogin_clicked();
    void on_WechatLogin_clicked();
    void on_resetGetMessageButton_clicked();
    void on_resetPwdButton_clicked();
    void on_backToLogin_clicked();
    void on_QQButton_clicked();
    void on_WechatButton_clicked();
    void on_accountLogin_clicked();
    void on_phoneLogin_clicked();
    void on_returnButton_clicked();
    void on_closeWindow_clicked();
    void on_switchToMessage_2_clicked();
    void on_switchToPwd_2_clicked();
    // Accepts the dialog without recording anything, so a sign-in has to go through
    // completeSignIn.
    void acceptFun();

protected:
    // Sees the events of the header, the title strip and the dialog itself, but only the first two
    // can start a drag.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Receives the timers that m_flow starts through the constructor's lambdas.
    void timerEvent(QTimerEvent *event) override;

private:
    // Shows what the flow decided, in the order the outcome gives.
    void apply(const SignInFlow::Outcome &outcome);
    // Requires m_client, so it must not be reached before initDialog has created it.
    void send(const SignInFlow::Request &request);
    // May return null, which callers must read as "no label".
    QLabel *label(SignInFlow::Label label) const;
    QPushButton *button(SignInFlow::Button button) const;
    void setCaptcha(int objectId, const QImage &image);
    // Records the user, closes any web page and then accepts, in that order.
    void completeSignIn(const SignInFlow::SignedIn &user);
    // Blocks in a nested event loop until the page closes, while replies and timers keep running.
    void openWebPage(const SignInFlow::WebPage &page);
    void makeDefault(QPushButton *button);
    void requestCaptcha(int objectId);
    // The message line under the web sign-in buttons of the page shown.
    QLabel *webSignInLabel() const;
    // Static because the client takes a plain function; the dialog is found again through owner.
    static void webInterfaceCallbackThunk(QObject *owner, int interfaceType, unsigned objectId,
                                          std::string *reply);

    // One drag state serves both the header and the title strip.
    HeaderDrag m_drag;
    std::unique_ptr<WebInterfaceClient> m_client;
    // The countdowns, the web sign-in polls and the replies' meaning.
    SignInFlow m_flow;
    // The number loaded from the settings, empty if there is none. It is not updated from what the
    // user types.
    QString m_telephoneNumber;

    // This and the widget pointers below are borrowed: the dialog never deletes them. A plain
    // QObject is enough here, as the header is only filtered and compared.
    QObject *headerWidget = nullptr;
    // Optional, like labelOtherErr: both may stay null and are checked before use.
    QWidget *titleStrip = nullptr;
    QLabel *labelOtherErr = nullptr;
    // Chooses between pageLogin, pageResetPwd, pageResetSucc and pageOther. The forms loginRegist,
    // loginPwd and loginMessage are chosen by loginStack and count as shown only while pageLogin
    // is current.
    QStackedWidget *stackedWidget = nullptr;
    QStackedWidget *loginStack = nullptr;
    QLabel *labelRegistMsgErr = nullptr;
    QPushButton *registGetMessageButton = nullptr;
    QLabel *labelLoginMsgErr = nullptr;
    QLineEdit *lineEditRegisPhone = nullptr;
    QPushButton *loginGetMessageButton = nullptr;
    QLabel *labelResetPwdErr = nullptr;
    QPushButton *registButton = nullptr;
    QPushButton *resetGetMessageButton = nullptr;
    QLineEdit *lineEditLoginMsgPhone = nullptr;
    QLabel *labelLoginPwdErr = nullptr;
    QLabel *labelRegistCaptchaErr = nullptr;
    QLabel *labelRegistPwdErr = nullptr;
    QPushButton *MessageLoginButton = nullptr;
    QLabel *labelRegistCaptcha = nullptr;
    QPushButton *PwdLoginButton = nullptr;
    QPushButton *resetPwdButton = nullptr;
    QLabel *labelResetCaptcha = nullptr;
    QLabel *labelLoginMsgCaptcha = nullptr;
    QPushButton *switchToLoginPwd = nullptr;
    QWidget *pageLogin = nullptr;
    QLabel *label_qqLogin = nullptr;
    QLabel *label_wechartLogin = nullptr;
    QLabel *label_passwadLogin = nullptr;
    QLineEdit *lineEditLoginMsgMsg = nullptr;
    QPushButton *QQButton = nullptr;
    QLineEdit *lineEditLoginPwdPhone = nullptr;
    QLineEdit *lineEditLoginPwdPwd = nullptr;
    QLabel *labelRegistPhoneErr = nullptr;
    QLabel *label_phoneLogin = nullptr;
    QLineEdit *lineEditLoginMsgCaptcha = nullptr;
    QLineEdit *lineEditRegistCaptcha = nullptr;
    QWidget *loginPwd = nullptr;
    QWidget *loginMessage = nullptr;
    QLineEdit *lineEditResetPwd = nullptr;
    QPushButton *WechatButton = nullptr;
    QPushButton *returnButton = nullptr;
    QLineEdit *lineEditResetPhone = nullptr;
    QLineEdit *lineEditResetCaptcha = nullptr;
    // switchPage sets this stack to login each time, whichever inner page is wanted.
    QStackedWidget *mainstackedWidget = nullptr;
    QWidget *loginRegist = nullptr;
    QWidget *pageOther = nullptr;
    QLineEdit *lineEditRegistPwd = nullptr;
    QPushButton *QQLogin = nullptr;
    QPushButton *WechatLogin = nullptr;
    QLineEdit *lineEditResetMessage = nullptr;
    QLineEdit *lineEditRegistMessage = nullptr;
    QWidget *login = nullptr;
    QWidget *pageResetSucc = nullptr;
    QWidget *pageResetPwd = nullptr;
};
