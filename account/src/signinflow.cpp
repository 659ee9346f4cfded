/*
 * Works out the next step of the sign-in dialog without touching its widgets: typed text, server
 * replies and timer ids go in, and an Outcome with texts, button states, a page or a request comes
 * out. Checked input becomes a Request, and reply() expects the answer under the same interface
 * type and object id. A sent SMS code starts a countdown, while a login tag leads to a web page
 * and then to polling. A confirmed sign-in ends in completeSignIn(), after which reply() ignores
 * whatever still arrives. Storing the result is a separate step, record().
 */
#include "signinflow.h"

#include "AccountLog.h"
#include "ServiceSettings.h"
#include "UserManager.h"
#include "WebInterfaceClient.h"
#include "signinrules.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <cmath>
#include <initializer_list>
#include <memory>

using websignin::Provider;

namespace {

// The texts are the dialog's, in its translation context.
QString text(const char *source)
{
    // The lookup happens at the time of the call. QT_TRANSLATE_NOOP only marks a literal for
    // extraction, so the constants below hold the source text whatever language is loaded.
    return QCoreApplication::translate("LoginDialog", source);
}

// Shown in place of a refusal when no reply came at all.
const char kNoReplyText[] = QT_TRANSLATE_NOOP("LoginDialog", "网络连接失败，请检查网络后重试");

// The account state keeps the same file with the same set-up: one codec for
// the whole file, so a write here never re-encodes the "User" keys.
std::unique_ptr<QSettings> openSettings()
{
    return std::make_unique<QSettings>(UserManager::configFile(), QSettings::IniFormat);
}

struct Check
{
    // A reference, not a copy: a Check is valid only while the caller's string lives, which holds
    // for lists built inside the call to fails().
    const QString &field;
    bool (*rule)(const QString &);
    SignInFlow::Label label;
    const char *message;
};

// The first failing check shows its text; nothing is sent then.
bool fails(std::initializer_list<Check> checks, SignInFlow::Outcome *out)
{
    // List order is message order. With a bad phone number and a bad password, pwdLogin() shows
    // only the phone text.
    for (const Check &c : checks) {
        if (!c.rule(c.field)) {
            out->label = c.label;
            out->text = text(c.message);
            return true;
        }
    }
    return false;
}

// Sets the two values by which reply() later routes the answer; the callers fill in what else
// their interface needs.
SignInFlow::Request request(int type, int objectId)
{
    SignInFlow::Request r;
    r.type = type;
    r.objectId = objectId;
    return r;
}

// Every text goes as typed, in UTF-8.
SignInFlow::Request codeRequest(int objectId, const QString &phone, const QString &captcha,
                                const char *verifytype)
{
    SignInFlow::Request r = request(WebInterfaceClient::SmsVerify, objectId);
    r.account = phone.toUtf8();
    r.imgcode = captcha.toUtf8();
    r.verifytype = verifytype;
    return r;
}

// The four strings share one type, so a mix-up compiles. The SMS code comes before the captcha
// here, while regist() and reset() take the captcha first. Callers pass an empty string for what
// their form does not have.
SignInFlow::Request submit(int type, int objectId, const QString &phone, const QString &password,
                           const QString &smsCode, const QString &captcha)
{
    SignInFlow::Request r = request(type, objectId);
    r.account = phone.toUtf8();
    r.password = password.toUtf8();
    r.smscode = smsCode.toUtf8();
    r.imgcode = captcha.toUtf8();
    return r;
}

const char kPhoneErr[] = QT_TRANSLATE_NOOP("LoginDialog", "手机号码输入错误");
const char kPasswordErr[] = QT_TRANSLATE_NOOP("LoginDialog", "密码输入错误");
const char kCaptchaErr[] = QT_TRANSLATE_NOOP("LoginDialog", "验证码输入错误");
const char kSmsErr[] = QT_TRANSLATE_NOOP("LoginDialog", "短信验证码输入错误");

} // namespace

// Timers are started and stopped through what is passed in here. The ids that start returns are
// kept in the members and expected back in timer().
SignInFlow::SignInFlow(Timers timers) : m_timers(std::move(timers)) {}

// ---- replies ----

SignInFlow::Outcome SignInFlow::reply(int interfaceType, int objectId, const QString &reply)
{
    Outcome o;
    // A late answer, such as a poll reply that arrives after a password sign-in, gives an empty
    // Outcome instead of a second sign-in.
    if (m_signedIn)
        return o;
    // Stays -1 when the text is not a JSON object and becomes 0 when the object has no integer
    // code. Neither equals 10000, so both count as refused.
    int code = -1;
    QString message;
    QJsonObject object;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(reply.toUtf8(), &error);
    if (error.error == QJsonParseError::NoError && doc.isObject()) {
        object = doc.object();
        code = object.value(QStringLiteral("code")).toInt(0);
        message = object.value(QStringLiteral("message")).toString();
    }
    const bool ok = code == 10000;
    // A refusal names what was wrong; without a reply nothing was checked.
    const bool noReply = WebInterfaceClient::isNoReply(reply);
    // The server's own message is not shown for a refusal; the user sees the fixed text of the
    // step that failed.
    auto refused = [&](Label label, const char *refusal) {
        o.label = label;
        o.text = noReply ? text(kNoReplyText) : text(refusal);
    };

    // The interface type and the object id have to belong together. A pair that does not match
    // leaves the Outcome empty, so nothing changes in the dialog.
    switch (interfaceType) {
    case WebInterfaceClient::ImgVerify:
        // An image shows whatever the code says.
        if (objectId == RegistCaptchaId || objectId == LoginCaptchaId ||
            objectId == ResetCaptchaId) {
            // Set even when the picture can't be decoded; the image is then null, but the captcha
            // it was meant for is still known.
            o.captchaFor = objectId;
            o.captcha = captchaImage(message);
        }
        break;
    case WebInterfaceClient::SmsVerify:
        if (objectId != RegistSmsId && objectId != LoginSmsId && objectId != ResetSmsId)
            break;
        if (ok)
            return startCountdown(objectId);
        // A fresh captcha first, which empties the labels, then the text.
        if (objectId == RegistSmsId) {
            o.page = 0;
            // This code has a text of its own, because typing the captcha again would not help
            // with a number that is already registered.
            if (code == 19003) {
                o.label = Label::RegistMsg;
                o.text = text("账号已被注册");
            } else {
                refused(Label::RegistMsg, QT_TRANSLATE_NOOP("LoginDialog", "图片验证码输入错误"));
            }
        } else if (objectId == LoginSmsId) {
            o.page = 2;
            refused(Label::LoginMsg, QT_TRANSLATE_NOOP("LoginDialog", "图片验证码输入错误"));
        } else {
            o.page = 3;
            refused(Label::ResetPwd, QT_TRANSLATE_NOOP("LoginDialog", "图片验证码输入错误"));
        }
        break;
    case WebInterfaceClient::Register:
        if (objectId != RegisterId)
            break;
        if (ok)
            return completeSignIn(interfaceType, objectId, object);
        refused(Label::RegistMsg, QT_TRANSLATE_NOOP("LoginDialog", "注册失败，请重新输入"));
        break;
    case WebInterfaceClient::Login:
    case WebInterfaceClient::LoginQuick:
        // Either login interface is accepted with either id; the id alone picks the label and text
        // here, and the stored login type in completeSignIn().
        if (objectId != PwdLoginId && objectId != SmsLoginId)
            break;
        if (ok)
            return completeSignIn(interfaceType, objectId, object);
        if (objectId == PwdLoginId)
            refused(Label::LoginPwd, QT_TRANSLATE_NOOP("LoginDialog", "账号、密码错误"));
        else
            refused(Label::LoginMsg, QT_TRANSLATE_NOOP("LoginDialog", "验证码错误"));
        break;
    case WebInterfaceClient::ForgetPwd:
        if (objectId != ResetPwdId)
            break;
        // A successful reset only changes the page. It does not sign the user in, so later replies
        // are still handled.
        if (ok)
            o.page = 4;
        else
            refused(Label::ResetPwd, QT_TRANSLATE_NOOP("LoginDialog", "重设密码失败，请重新尝试"));
        break;
    case WebInterfaceClient::WechatGuid:
    case WebInterfaceClient::QQGuid:
        return loginTagReply(interfaceType, objectId, ok, noReply, object);
    case WebInterfaceClient::WechatState:
        // This one interface answers for both providers, and the object id tells them apart. An
        // answer without success, even a lost one, schedules the next check, so a single network
        // failure does not end the polling.
        if (objectId != QQStateId && objectId != WechatStateId)
            break;
        if (ok)
            return completeSignIn(interfaceType, objectId, object);
        // Not confirmed yet.
        startPoll(objectId == QQStateId ? Provider::QQ : Provider::Wechat, 1000);
        break;
    default:
        break;
    }
    return o;
}

QImage SignInFlow::captchaImage(const QString &message)
{
    const int comma = message.indexOf(QLatin1Char(','));
    // Drops a data URL prefix: "data:image/png;base64,AAAA" leaves "AAAA". Text without a comma is
    // taken whole.
    const QString base64 = comma < 0 ? message : message.mid(comma + 1);
    // Base64 of the limit, so an oversized answer is not decoded at all.
    if (base64.size() > (kCaptchaLimit / 3 + 1) * 4)
        return QImage();
    const QByteArray data = QByteArray::fromBase64(base64.toLatin1());
    // The length test above rounds up and can let through up to three bytes too many: a limit of
    // 300 allows 404 characters, which decode to 303 bytes. Hence the second test on the real
    // size.
    if (data.isEmpty() || data.size() > kCaptchaLimit)
        return QImage();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format is detected from the bytes, so the type named in the prefix has no effect. Only
    // three formats go on to the decoder, which is then told which one to use.
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg" && format != "gif")
        return QImage();
    QImage image;
    // If decoding fails the image stays null, the same result as for the early returns.
    image.loadFromData(data, format.constData());
    return image;
}

SignInFlow::Request SignInFlow::captchaRequest(int objectId)
{
    // The three captchas are requested alike; only the object id lets reply() tell which page the
    // picture belongs to.
    Request r = request(WebInterfaceClient::ImgVerify, objectId);
    r.width = 78;
    r.height = 30;
    r.length = 4;
    r.fontsize = 15;
    return r;
}

// ---- SMS-code countdowns ----

SignInFlow::Countdown SignInFlow::countdown(int smsObjectId)
{
    // Gathers one page's timer id, counter, label and button, so that startCountdown() and tick()
    // serve three pages. The pointers lead to the members themselves. Other ids would fall to the
    // reset page, but reply() and timer() pass only the three SMS ids.
    switch (smsObjectId) {
    case RegistSmsId:
        return {&m_registTimerId, &m_registCountdown, Label::RegistMsg, Button::RegistGetCode};
    case LoginSmsId:
        return {&m_loginMsgTimerId, &m_loginMsgCountdown, Label::LoginMsg, Button::LoginGetCode};
    default:
        return {&m_resetTimerId, &m_resetCountdown, Label::ResetPwd, Button::ResetGetCode};
    }
}

SignInFlow::Outcome SignInFlow::startCountdown(int smsObjectId)
{
    const Countdown c = countdown(smsObjectId);
    Outcome o;
    o.label = c.notice;
    o.text = text("短信验证码发送成功");
    // The button keeps its text until the first tick.
    o.button = c.button;
    o.buttonEnabled = false;
    *c.counter = 60;
    // One live timer per page: a new code restarts the count.
    if (*c.timerId != -1)
        m_timers.stop(*c.timerId);
    *c.timerId = m_timers.start(1000);
    return o;
}

SignInFlow::Outcome SignInFlow::tick(int smsObjectId)
{
    const Countdown c = countdown(smsObjectId);
    Outcome o;
    o.button = c.button;
    // Counting from 60, the first tick shows 59 and the 59th shows 1. The 60th reaches 0, stops
    // the timer and frees the button.
    --*c.counter;
    if (*c.counter > 0) {
        o.buttonText = QString::number(*c.counter);
        o.buttonEnabled = false;
        return o;
    }
    // Stopping needs the old id, so it comes before the reset to -1, which tells startCountdown()
    // that no timer is running.
    m_timers.stop(*c.timerId);
    *c.timerId = -1;
    *c.counter = 60;
    o.buttonText = text("获取验证码");
    o.buttonEnabled = true;
    return o;
}

SignInFlow::Outcome SignInFlow::timer(int timerId)
{
    // Idle members hold -1, so without this test that id would match one of them and run a tick
    // for a timer that does not exist.
    if (timerId == -1)
        return {};
    if (timerId == m_wechatPollTimerId)
        return pollTick(Provider::Wechat);
    if (timerId == m_qqPollTimerId)
        return pollTick(Provider::QQ);
    if (timerId == m_registTimerId)
        return tick(RegistSmsId);
    if (timerId == m_loginMsgTimerId)
        return tick(LoginSmsId);
    if (timerId == m_resetTimerId)
        return tick(ResetSmsId);
    return {};
}

// ---- sign-in ----

SignInFlow::Outcome SignInFlow::completeSignIn(int interfaceType, int objectId,
                                               const QJsonObject &reply)
{
    const QJsonObject info = reply.value(QStringLiteral("userinfo")).toObject();
    SignedIn user;
    user.interfaceType = interfaceType;
    user.objectId = objectId;
    user.token = info.value(QStringLiteral("usertoken")).toString();
    user.nickname = info.value(QStringLiteral("nickname")).toString();
    user.headPortrait = info.value(QStringLiteral("head_portrait")).toString();
    user.account = info.value(QStringLiteral("username")).toString();
    const QJsonValue uid = info.value(QStringLiteral("uid"));
    const double uidNumber = uid.isDouble() ? uid.toDouble() : 0.0;
    // JSON numbers arrive as doubles; the fraction is cut off, so 12.9 gives 12. A uid sent as
    // text, or one that is not finite, becomes 0.
    user.uid = std::isfinite(uidNumber) ? static_cast<long long>(std::trunc(uidNumber)) : 0;

    // Registration keeps this value and leaves savedLoginType at its default. The stored numbers
    // are 0 for WeChat, 1 for QQ, 2 for password and 3 for SMS code.
    user.loginType = QStringLiteral("mobile");
    if (interfaceType == WebInterfaceClient::WechatState) {
        const bool qq = objectId == QQStateId;
        user.loginType = qq ? QStringLiteral("qq") : QStringLiteral("weixin");
        user.savedLoginType = qq ? 1 : 0;
    } else if (interfaceType == WebInterfaceClient::Login ||
               interfaceType == WebInterfaceClient::LoginQuick) {
        const bool byPassword = objectId == PwdLoginId;
        user.savedLoginType = byPassword ? 2 : 3;
        // The number that was sent, not what the field holds now.
        user.telephone = byPassword ? m_pwdLoginPhone : m_smsLoginPhone;
    }
    // Set here and not in record(), so further replies are shut out even before the result is
    // stored.
    m_signedIn = true;
    Outcome o;
    o.signedIn = user;
    return o;
}

void SignInFlow::record(const SignedIn &user)
{
    // A web sign-in has no phone number, so it stores the login type alone and leaves the
    // remembered number as it was.
    const bool web = user.interfaceType == WebInterfaceClient::WechatState;
    if (web)
        saveLoginType(user.savedLoginType);
    const auto account = UserManager::Instance();
    // The user ID and login data are set before notifyApp(), so code reached from there finds the
    // new account in place.
    account->setUID(user.uid);
    account->setLogin(user.account, user.token, user.nickname, user.headPortrait, user.loginType,
                      false);
    account->notifyApp(10);
    // A negative type means there is nothing to remember, and the file keeps its earlier type and
    // number.
    if (!web && user.savedLoginType >= 0) {
        auto ini = openSettings();
        ini->setValue(QStringLiteral("LoginType"), user.savedLoginType);
        ini->setValue(QStringLiteral("TelephoneNumber"), user.telephone);
        ini->sync();
    }
}

SignInFlow::LoginSettings SignInFlow::loadLoginSettings()
{
    LoginSettings s;
    auto ini = openSettings();
    if (ini->contains(QStringLiteral("TelephoneNumber")))
        s.telephone = ini->value(QStringLiteral("TelephoneNumber")).toString();
    // Without this test a missing key would read as 0, the number stored for WeChat. An absent key
    // leaves the default of LoginSettings instead.
    if (ini->contains(QStringLiteral("LoginType")))
        s.loginType = ini->value(QStringLiteral("LoginType")).toInt();
    return s;
}

void SignInFlow::saveLoginType(int loginType)
{
    auto ini = openSettings();
    ini->setValue(QStringLiteral("LoginType"), loginType);
    ini->sync();
}

// ---- password, SMS-code, registration and reset requests ----

SignInFlow::Outcome SignInFlow::pwdLogin(const QString &phone, const QString &password)
{
    Outcome o;
    if (fails({{phone, signinrules::phoneOk, Label::LoginPwd, kPhoneErr},
               {password, signinrules::passwordOk, Label::LoginPwd, kPasswordErr}},
              &o))
        return o;
    // Stored only once the checks have passed, so a rejected input does not replace the number of
    // the last request.
    m_pwdLoginPhone = phone;
    o.request = submit(WebInterfaceClient::Login, PwdLoginId, phone, password, {}, {});
    return o;
}

SignInFlow::Outcome SignInFlow::loginGetCode(const QString &phone, const QString &captcha)
{
    Outcome o;
    // When a check fails, the Outcome carries just the label and its text, and the request stays
    // as constructed.
    if (!fails({{phone, signinrules::phoneOk, Label::LoginMsg, kPhoneErr},
                {captcha, signinrules::captchaOk, Label::LoginMsg, kCaptchaErr}},
               &o))
        o.request = codeRequest(LoginSmsId, phone, captcha, "quicklogin");
    return o;
}

SignInFlow::Outcome SignInFlow::smsLogin(const QString &phone, const QString &captcha,
                                         const QString &smsCode)
{
    Outcome o;
    if (fails({{phone, signinrules::phoneOk, Label::LoginMsg, kPhoneErr},
               {captcha, signinrules::captchaOk, Label::LoginMsg, kCaptchaErr},
               {smsCode, signinrules::smsCodeOk, Label::LoginMsg, kSmsErr}},
              &o))
        return o;
    // Kept apart from the password form's number, so trying one way to sign in does not change
    // what is recorded for the other.
    m_smsLoginPhone = phone;
    // The picture captcha is sent again beside the SMS code, although loginGetCode() has already
    // sent one to obtain that code.
    o.request = submit(WebInterfaceClient::LoginQuick, SmsLoginId, phone, {}, smsCode, captcha);
    return o;
}

SignInFlow::Outcome SignInFlow::registGetCode(const QString &phone, const QString &password,
                                              const QString &captcha)
{
    Outcome o;
    // The password is checked here but goes only with the registration.
    if (!fails({{phone, signinrules::phoneOk, Label::RegistPhone, kPhoneErr},
                {password, signinrules::passwordOk, Label::RegistPwd, kPasswordErr},
                {captcha, signinrules::captchaOk, Label::RegistCaptcha, kCaptchaErr}},
               &o))
        o.request = codeRequest(RegistSmsId, phone, captcha, "register");
    return o;
}

SignInFlow::Outcome SignInFlow::regist(const QString &phone, const QString &password,
                                       const QString &captcha, const QString &smsCode)
{
    Outcome o;
    // Here the checks name different labels, one for each field; the login and reset forms put all
    // their messages in a single label.
    if (!fails({{phone, signinrules::phoneOk, Label::RegistPhone, kPhoneErr},
                {password, signinrules::passwordOk, Label::RegistPwd, kPasswordErr},
                {captcha, signinrules::captchaOk, Label::RegistCaptcha, kCaptchaErr},
                {smsCode, signinrules::smsCodeOk, Label::RegistMsg, kSmsErr}},
               &o))
        o.request =
            submit(WebInterfaceClient::Register, RegisterId, phone, password, smsCode, captcha);
    return o;
}

SignInFlow::Outcome SignInFlow::resetGetCode(const QString &phone, const QString &captcha)
{
    Outcome o;
    if (!fails({{phone, signinrules::phoneOk, Label::ResetPwd, kPhoneErr},
                {captcha, signinrules::captchaOk, Label::ResetPwd, kCaptchaErr}},
               &o))
        o.request = codeRequest(ResetSmsId, phone, captcha, "forgetpwd");
    return o;
}

SignInFlow::Outcome SignInFlow::reset(const QString &phone, const QString &captcha,
                                      const QString &smsCode, const QString &password)
{
    // The password is checked last here but second in regist(), so with both a bad code and a bad
    // password the code's text wins.
    Outcome o;
    // The reset page's code has a text of its own.
    if (!fails({{phone, signinrules::phoneOk, Label::ResetPwd, kPhoneErr},
                {captcha, signinrules::captchaOk, Label::ResetPwd, kCaptchaErr},
                {smsCode, signinrules::smsCodeOk, Label::ResetPwd,
                 QT_TRANSLATE_NOOP("LoginDialog", "手机验证码输入错误")},
                {password, signinrules::passwordOk, Label::ResetPwd, kPasswordErr}},
               &o))
        o.request =
            submit(WebInterfaceClient::ForgetPwd, ResetPwdId, phone, password, smsCode, captcha);
    return o;
}

// ---- QQ and WeChat web sign-in ----

int &SignInFlow::pollTimerId(Provider provider)
{
    // Returned by reference, so assigning to the result changes the provider's own member.
    return provider == Provider::QQ ? m_qqPollTimerId : m_wechatPollTimerId;
}

QString &SignInFlow::loginTag(Provider provider)
{
    return provider == Provider::QQ ? m_qqLoginTag : m_wechatLoginTag;
}

SignInFlow::Outcome SignInFlow::startWebSignIn(Provider provider)
{
    Outcome o;
    o.label = Label::WebSignIn; // emptied, or the reason nothing starts
    // Without its page settings a provider has no service to ask.
    if (!websignin::isConfigured(provider, AccountServiceSettings::load())) {
        o.text = text(kNoReplyText);
        return o;
    }
    // The buttons stay disabled while the tag is requested; loginTagReply() enables them again if
    // no page can be opened.
    o.webButtons = WebButtons::Disabled;
    const bool qq = provider == Provider::QQ;
    int &timerId = pollTimerId(provider);
    if (timerId != -1) {
        m_timers.stop(timerId);
        timerId = -1;
    }
    if (qq)
        QSK_LOG << "m_qqPollTimerId" << m_qqPollTimerId;
    // A poll reply from the previous attempt may still arrive and restart the timer. With the tag
    // empty, pollTick() then sends nothing and does not ask about the abandoned sign-in.
    loginTag(provider).clear();
    o.request = qq ? request(WebInterfaceClient::QQGuid, QQGuidId)
                   : request(WebInterfaceClient::WechatGuid, WechatGuidId);
    return o;
}

SignInFlow::Outcome SignInFlow::loginTagReply(int interfaceType, int objectId, bool ok,
                                              bool noReply, const QJsonObject &reply)
{
    Outcome o;
    if (interfaceType == WebInterfaceClient::QQGuid)
        QSK_LOG << "nInterfaceThpe==" << interfaceType;
    if (objectId != QQGuidId && objectId != WechatGuidId)
        return o;
    const Provider provider = objectId == QQGuidId ? Provider::QQ : Provider::Wechat;
    // Only a tag of the service's own form goes into an address; anything else
    // would open a page that can never be confirmed.
    const QString tag = reply.value(QStringLiteral("logintag")).toString();
    // An invalid address stands for both a refused request and a tag that was not accepted, so one
    // test below covers the two.
    const QUrl page =
        ok ? websignin::pageUrl(provider, AccountServiceSettings::load(), tag) : QUrl();
    if (!page.isValid()) {
        o.webButtons = WebButtons::Enabled;
        // Only a lost reply gets a text; after a refusal or an unusable tag the buttons simply
        // come back.
        if (!ok && noReply) {
            o.label = Label::WebSignIn;
            o.text = text(kNoReplyText);
        }
        return o;
    }
    // Stored once the page address is valid, so a rejected tag is never polled.
    loginTag(provider) = tag;
    if (interfaceType == WebInterfaceClient::QQGuid && objectId == QQGuidId)
        QSK_LOG << QStringLiteral("%1=%2").arg(objectId).arg(QQGuidId);
    // No timer is started here. The page goes out in the Outcome, and polling begins only with a
    // call to startPoll().
    o.webPage = WebPage{provider, page, interfaceType == WebInterfaceClient::QQGuid ? 1000 : 2000};
    return o;
}

void SignInFlow::startPoll(Provider provider, int delayMs)
{
    // One recorded timer per provider, so a restarted sign-in never leaves one behind.
    int &timerId = pollTimerId(provider);
    if (timerId != -1)
        m_timers.stop(timerId);
    timerId = m_timers.start(delayMs);
}

SignInFlow::Outcome SignInFlow::pollTick(Provider provider)
{
    int &timerId = pollTimerId(provider);
    // The timer would repeat, so it is stopped at its first tick. The next one starts when reply()
    // has seen the answer, which keeps slow answers from piling up requests.
    m_timers.stop(timerId);
    timerId = -1;
    Outcome o;
    const QString &tag = loginTag(provider);
    // With no tag there is neither a request nor a new timer, so this round of polling ends here.
    if (!tag.isEmpty()) {
        o.request = request(WebInterfaceClient::WechatState,
                            provider == Provider::QQ ? QQStateId : WechatStateId);
        o.request.logintag = tag.toUtf8();
    }
    return o;
}
