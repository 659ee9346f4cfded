#pragma once

#include "websignin.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QJsonObject;

// What the sign-in dialog does, without its widgets: the input checks of its
// buttons, the decoding and routing of every reply, the three SMS-code
// countdowns, the web sign-in polls and the sign-in that ends it all. Each
// call returns an Outcome, which the dialog shows. Main thread only.
class SignInFlow
{
public:
    // Object ids of the requests the dialog sends.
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

    // The dialog's message lines. WebSignIn is the one under the web sign-in
    // buttons of the page shown.
    enum class Label
    {
        None,
        RegistPhone,
        RegistPwd,
        RegistCaptcha,
        RegistMsg,
        LoginPwd,
        LoginMsg,
        ResetPwd,
        WebSignIn,
    };
    // The get-code buttons, each with its countdown.
    enum class Button
    {
        None,
        RegistGetCode,
        LoginGetCode,
        ResetGetCode,
    };
    enum class WebButtons
    {
        Unchanged,
        Enabled,
        Disabled,
    };

    // One request for the dialog's client; type 0 sends nothing.
    struct Request
    {
        int type = 0;
        int objectId = 0;
        QByteArray account;
        QByteArray password;
        QByteArray imgcode;
        QByteArray smscode;
        QByteArray verifytype;
        QByteArray logintag;
        int width = 0, height = 0, length = 0, fontsize = 0; // of a captcha
    };

    // Who signed in, and what is kept of it.
    struct SignedIn
    {
        int interfaceType = 0;
        int objectId = 0;
        long long uid = 0;
        QString account;
        QString token;
        QString nickname;
        QString headPortrait;
        QString loginType;
        int savedLoginType = -1; // "LoginType" written; -1 leaves it
        QString telephone;       // "TelephoneNumber" written with LoginType 2 and 3
    };

    struct WebPage
    {
        websignin::Provider provider = websignin::Provider::QQ;
        QUrl url;
        int firstPollMs = 0;
    };

    // What the dialog does, in this order.
    struct Outcome
    {
        int page = -1;       // switchPage first (a fresh captcha on its pages); -1 none
        int captchaFor = -1; // the captcha label of this object id shows `captcha` (null clears)
        QImage captcha;
        Label label = Label::None;
        QString text;
        Button button = Button::None;
        std::optional<QString> buttonText; // unchanged when empty
        bool buttonEnabled = true;
        WebButtons webButtons = WebButtons::Unchanged;
        Request request;
        std::optional<SignedIn> signedIn; // then the dialog is accepted
        std::optional<WebPage> webPage;   // opened over the dialog; its poll starts with it
    };

    // The dialog's timers: start returns the id that timer() is later called with.
    struct Timers
    {
        std::function<int(int ms)> start;
        std::function<void(int id)> stop;
    };

    explicit SignInFlow(Timers timers);

    // A reply of the dialog's client. After a sign-in, nothing more.
    Outcome reply(int interfaceType, int objectId, const QString &reply);
    // A tick of one of the timers this flow started.
    Outcome timer(int timerId);

    // The buttons: the first failing check, or the request.
    Outcome pwdLogin(const QString &phone, const QString &password);
    Outcome loginGetCode(const QString &phone, const QString &captcha);
    Outcome smsLogin(const QString &phone, const QString &captcha, const QString &smsCode);
    Outcome registGetCode(const QString &phone, const QString &password, const QString &captcha);
    Outcome regist(const QString &phone, const QString &password, const QString &captcha,
                   const QString &smsCode);
    Outcome resetGetCode(const QString &phone, const QString &captcha);
    Outcome reset(const QString &phone, const QString &captcha, const QString &smsCode,
                  const QString &password);
    // A web sign-in button: a new attempt of that provider.
    Outcome startWebSignIn(websignin::Provider provider);
    // (Re)starts the provider's poll timer.
    void startPoll(websignin::Provider provider, int delayMs);

    bool signedIn() const { return m_signedIn; }

    static Request captchaRequest(int objectId);
    // The decoded captcha as it may be shown: PNG, JPEG or GIF of at most
    // kCaptchaLimit bytes, else a null image.
    static QImage captchaImage(const QString &message);

    // The dialog's two keys of "qskconfig.ini".
    struct LoginSettings
    {
        QString telephone;
        int loginType = 4; // 4: none stored
    };
    static LoginSettings loadLoginSettings();
    static void saveLoginType(int loginType);
    // Records a sign-in: the account state, the application told, the keys written.
    static void record(const SignedIn &user);

private:
    struct Countdown
    {
        int *timerId;
        int *counter;
        Label notice;
        Button button;
    };
    Countdown countdown(int smsObjectId);
    Outcome startCountdown(int smsObjectId);
    Outcome tick(int smsObjectId);
    Outcome completeSignIn(int interfaceType, int objectId, const QJsonObject &reply);
    Outcome loginTagReply(int interfaceType, int objectId, bool ok, bool noReply,
                          const QJsonObject &reply);
    Outcome pollTick(websignin::Provider provider);
    int &pollTimerId(websignin::Provider provider);
    QString &loginTag(websignin::Provider provider);

    Timers m_timers;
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
    // The numbers sent with the last password and SMS sign-ins: what is stored on success.
    QString m_pwdLoginPhone;
    QString m_smsLoginPhone;
    // After a completed sign-in no later reply may act.
    bool m_signedIn = false;
};
