#pragma once

#include "HeaderDrag.h"
#include "websignin.h"

#include <QDialog>
#include <QJsonObject>
#include <QString>

#include <initializer_list>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class WebInterfaceClient;

// The sign-in dialog: frameless, translucent and window-modal over the main
// window. Accepted means a user has signed in; it has then stored the account
// and told the application before closing. Every reply of its own client
// comes back through onWebInterfaceCallback on the main thread.
class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LoginDialog(QWidget *parent);
    ~LoginDialog() override;

    // Object ids of the requests this dialog sends.
    enum ObjectId
    {
        RegistCaptchaId = 100,
        RegistSmsId = 101,
        RegisterId = 102,
        LoginCaptchaId = 103,
        LoginSmsId = 104,
        ResetCaptchaId = 105,
        ResetSmsId = 106,
        PwdLoginId = 107,
        SmsLoginId = 108,
        ResetPwdId = 109,
        QQGuidId = 110,
        WechatGuidId = 111,
        QQStateId = 112,
        WechatStateId = 113,
    };
    static constexpr int kCaptchaLimit = 256 * 1024;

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
    void initDialog();
    void switchPage(int page);
    void loadLoginSettings();
    void saveLoginType(int loginType);
    void showCaptchaImage(int objectId, int code, QString message);

    // The decoded captcha as it may be shown: PNG, JPEG or GIF of at most
    // kCaptchaLimit bytes, else a null pixmap.
    static QPixmap captchaPixmap(const QString &message);

    WebInterfaceClient *client() const { return m_client.get(); }
    // The running countdown's timer id of an SMS object id (101, 104, 106); -1 when idle.
    int countdownTimerId(int smsObjectId) const;

signals:
    void webInterfaceCallback_signal(int interfaceType, int objectId, QString reply);
    void close_web();

public slots:
    void onWebInterfaceCallback(int interfaceType, int objectId, QString reply);
    void clearErr();
    void registCaptcha_clicked(bool);
    void loginCaptcha_clicked(bool);
    void resetCaptcha_clicked(bool);
    void setOtherLoginStatus(bool enabled);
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
    void acceptFun();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    struct Countdown
    {
        int *timerId;
        int *counter;
        QLabel *notice;
        QPushButton *button;
    };
    Countdown countdown(int smsObjectId);
    void startCountdown(int smsObjectId);
    void tick(int smsObjectId);
    void completeSignIn(int interfaceType, int objectId, const QJsonObject &reply);
    struct Check
    {
        QLineEdit *field;
        bool (*rule)(const QString &);
        QLabel *label;
        const char *text;
    };
    // Runs the checks in order; the first failure shows its text and stops.
    bool passes(std::initializer_list<Check> checks);
    void makeDefault(QPushButton *button);
    void requestCaptcha(int objectId);
    // The message line under the web sign-in buttons of the page shown.
    QLabel *webSignInLabel() const;
    using Provider = websignin::Provider;
    void startWebSignIn(Provider provider);
    void onLoginTagReply(int interfaceType, int objectId, bool ok, const QJsonObject &reply);
    void openWebPage(Provider provider, const QUrl &page, int firstPollMs);
    void startPoll(Provider provider, int delayMs);
    void pollTick(Provider provider);
    static void webInterfaceCallbackThunk(QObject *owner, int interfaceType, unsigned objectId,
                                          std::string *reply);

    HeaderDrag m_drag;
    std::unique_ptr<WebInterfaceClient> m_client;
    int m_registTimerId = -1;
    int m_loginMsgTimerId = -1;
    int m_resetTimerId = -1;
    int m_registCountdown = 60;
    int m_loginMsgCountdown = 60;
    int m_resetCountdown = 60;
    int m_qqPollTimerId = -1;
    QString m_qqLoginTag;
    int m_wechatPollTimerId = -1;
    QString m_wechatLoginTag;
    QString m_telephoneNumber;
    // The numbers sent with the last password and SMS sign-ins: what is stored on success.
    QString m_pwdLoginPhone;
    QString m_smsLoginPhone;
    // After a completed sign-in no later reply may act.
    bool m_signedIn = false;

    QObject *headerWidget = nullptr;
    QWidget *titleStrip = nullptr;
    QLabel *labelOtherErr = nullptr;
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
