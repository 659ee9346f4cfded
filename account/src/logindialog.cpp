#include "logindialog.h"

#include "AccountLog.h"
#include "ButtonAgent.h"
#include "ServiceSettings.h"
#include "UserManager.h"
#include "WebInterfaceClient.h"
#include "signinrules.h"
#include "weblogindialog.h"

#include <QBuffer>
#include <QEvent>
#include <QImageReader>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QStackedWidget>
#include <QTimerEvent>

#include <cmath>

namespace {

// The account state keeps the same file with the same set-up: one codec for
// the whole file, so a write here never re-encodes the "User" keys.
QSettings *openSettings()
{
    return new QSettings(UserManager::configFile(), QSettings::IniFormat);
}

// Shown in place of a refusal when no reply came at all.
const char kNoReplyText[] = QT_TRANSLATE_NOOP("LoginDialog", "网络连接失败，请检查网络后重试");

} // namespace

LoginDialog::LoginDialog(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Mapped);
    setWindowModality(Qt::WindowModal);
    installEventFilter(this);
}

LoginDialog::~LoginDialog()
{
    disconnect(this, &LoginDialog::webInterfaceCallback_signal, this,
               &LoginDialog::onWebInterfaceCallback);
    // Once the client is gone no callback of it runs any more.
    m_client.reset();
}

void LoginDialog::bindWidgets(
    QObject *headerWidget_, QStackedWidget *stackedWidget_, QStackedWidget *loginStack_,
    QLabel *labelRegistMsgErr_, QPushButton *registGetMessageButton_, QLabel *labelLoginMsgErr_,
    QLineEdit *lineEditRegisPhone_, QPushButton *loginGetMessageButton_, QLabel *labelResetPwdErr_,
    QPushButton *registButton_, QPushButton *resetGetMessageButton_,
    QLineEdit *lineEditLoginMsgPhone_, QLabel *labelLoginPwdErr_, QLabel *labelRegistCaptchaErr_,
    QLabel *labelRegistPwdErr_, QPushButton *MessageLoginButton_, QLabel *labelRegistCaptcha_,
    QPushButton *PwdLoginButton_, QPushButton *resetPwdButton_, QLabel *labelResetCaptcha_,
    QLabel *labelLoginMsgCaptcha_, QPushButton *switchToLoginPwd_, QWidget *pageLogin_,
    QLabel *label_qqLogin_, QLabel *label_wechartLogin_, QLabel *label_passwadLogin_,
    QLineEdit *lineEditLoginMsgMsg_, QPushButton *QQButton_, QLineEdit *lineEditLoginPwdPhone_,
    QLineEdit *lineEditLoginPwdPwd_, QLabel *labelRegistPhoneErr_, QLabel *label_phoneLogin_,
    QLineEdit *lineEditLoginMsgCaptcha_, QLineEdit *lineEditRegistCaptcha_, QWidget *loginPwd_,
    QWidget *loginMessage_, QLineEdit *lineEditResetPwd_, QPushButton *WechatButton_,
    QPushButton *returnButton_, QLineEdit *lineEditResetPhone_, QLineEdit *lineEditResetCaptcha_,
    QStackedWidget *mainstackedWidget_, QWidget *loginRegist_, QWidget *pageOther_,
    QLineEdit *lineEditRegistPwd_, QPushButton *QQLogin_, QPushButton *WechatLogin_,
    QLineEdit *lineEditResetMessage_, QLineEdit *lineEditRegistMessage_, QWidget *login_,
    QWidget *pageResetSucc_, QWidget *pageResetPwd_)
{
    headerWidget_->installEventFilter(this);
    headerWidget = headerWidget_;
    stackedWidget = stackedWidget_;
    loginStack = loginStack_;
    labelRegistMsgErr = labelRegistMsgErr_;
    registGetMessageButton = registGetMessageButton_;
    labelLoginMsgErr = labelLoginMsgErr_;
    lineEditRegisPhone = lineEditRegisPhone_;
    loginGetMessageButton = loginGetMessageButton_;
    labelResetPwdErr = labelResetPwdErr_;
    registButton = registButton_;
    resetGetMessageButton = resetGetMessageButton_;
    lineEditLoginMsgPhone = lineEditLoginMsgPhone_;
    labelLoginPwdErr = labelLoginPwdErr_;
    labelRegistCaptchaErr = labelRegistCaptchaErr_;
    labelRegistPwdErr = labelRegistPwdErr_;
    MessageLoginButton = MessageLoginButton_;
    labelRegistCaptcha = labelRegistCaptcha_;
    PwdLoginButton = PwdLoginButton_;
    resetPwdButton = resetPwdButton_;
    labelResetCaptcha = labelResetCaptcha_;
    labelLoginMsgCaptcha = labelLoginMsgCaptcha_;
    switchToLoginPwd = switchToLoginPwd_;
    pageLogin = pageLogin_;
    label_qqLogin = label_qqLogin_;
    label_wechartLogin = label_wechartLogin_;
    label_passwadLogin = label_passwadLogin_;
    lineEditLoginMsgMsg = lineEditLoginMsgMsg_;
    QQButton = QQButton_;
    lineEditLoginPwdPhone = lineEditLoginPwdPhone_;
    lineEditLoginPwdPwd = lineEditLoginPwdPwd_;
    labelRegistPhoneErr = labelRegistPhoneErr_;
    label_phoneLogin = label_phoneLogin_;
    lineEditLoginMsgCaptcha = lineEditLoginMsgCaptcha_;
    lineEditRegistCaptcha = lineEditRegistCaptcha_;
    loginPwd = loginPwd_;
    loginMessage = loginMessage_;
    lineEditResetPwd = lineEditResetPwd_;
    WechatButton = WechatButton_;
    returnButton = returnButton_;
    lineEditResetPhone = lineEditResetPhone_;
    lineEditResetCaptcha = lineEditResetCaptcha_;
    mainstackedWidget = mainstackedWidget_;
    loginRegist = loginRegist_;
    pageOther = pageOther_;
    lineEditRegistPwd = lineEditRegistPwd_;
    QQLogin = QQLogin_;
    WechatLogin = WechatLogin_;
    lineEditResetMessage = lineEditResetMessage_;
    lineEditRegistMessage = lineEditRegistMessage_;
    login = login_;
    pageResetSucc = pageResetSucc_;
    pageResetPwd = pageResetPwd_;
    initDialog();
}

void LoginDialog::setTitleStrip(QWidget *strip)
{
    titleStrip = strip;
    if (strip)
        strip->installEventFilter(this);
}

void LoginDialog::initDialog()
{
    m_qqPollTimerId = -1;
    m_wechatPollTimerId = -1;
    stackedWidget->setCurrentIndex(0);
    loginStack->setCurrentIndex(1);
    connect(this, &LoginDialog::webInterfaceCallback_signal, this,
            &LoginDialog::onWebInterfaceCallback);
    lineEditRegisPhone->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), this));
    connect(new ButtonAgent(labelRegistCaptcha), &ButtonAgent::clicked, this,
            &LoginDialog::registCaptcha_clicked);
    connect(new ButtonAgent(labelLoginMsgCaptcha), &ButtonAgent::clicked, this,
            &LoginDialog::loginCaptcha_clicked);
    connect(new ButtonAgent(labelResetCaptcha), &ButtonAgent::clicked, this,
            &LoginDialog::resetCaptcha_clicked);
    clearErr();
    m_client = UserManager::Instance()->createWebInterfaceClient(this);
    m_client->setCallback(&LoginDialog::webInterfaceCallbackThunk);
    switchPage(5);
    m_telephoneNumber.clear();
    loadLoginSettings();
}

void LoginDialog::makeDefault(QPushButton *button)
{
    button->setDefault(true);
    button->setFocus();
    button->setShortcut(QKeySequence(QKeySequence::InsertParagraphSeparator));
}

void LoginDialog::requestCaptcha(int objectId)
{
    m_client->requestImgVerify(78, 30, 4, 15, objectId);
}

void LoginDialog::switchPage(int page)
{
    clearErr();
    mainstackedWidget->setCurrentWidget(login);
    returnButton->hide();
    switch (page) {
    case 0:
        requestCaptcha(RegistCaptchaId);
        stackedWidget->setCurrentWidget(pageLogin);
        loginStack->setCurrentWidget(loginRegist);
        makeDefault(registButton);
        returnButton->show(); // the way back from registration
        break;
    case 1:
        stackedWidget->setCurrentWidget(pageLogin);
        loginStack->setCurrentWidget(loginPwd);
        makeDefault(PwdLoginButton);
        break;
    case 2:
        requestCaptcha(LoginCaptchaId);
        stackedWidget->setCurrentWidget(pageLogin);
        loginStack->setCurrentWidget(loginMessage);
        makeDefault(MessageLoginButton);
        break;
    case 3:
        requestCaptcha(ResetCaptchaId);
        stackedWidget->setCurrentWidget(pageResetPwd);
        makeDefault(resetPwdButton);
        returnButton->show();
        break;
    case 4:
        stackedWidget->setCurrentWidget(pageResetSucc);
        makeDefault(switchToLoginPwd);
        break;
    case 5:
        stackedWidget->setCurrentWidget(pageOther);
        break;
    default:
        break;
    }
}

void LoginDialog::loadLoginSettings()
{
    std::unique_ptr<QSettings> ini(openSettings());
    if (ini->contains(QStringLiteral("TelephoneNumber")))
        m_telephoneNumber = ini->value(QStringLiteral("TelephoneNumber")).toString();
    int type = 4;
    if (ini->contains(QStringLiteral("LoginType")))
        type = ini->value(QStringLiteral("LoginType")).toInt();
    label_wechartLogin->setVisible(type == 0);
    label_qqLogin->setVisible(type == 1);
    label_passwadLogin->setVisible(type == 2);
    label_phoneLogin->setVisible(type == 3);
}

void LoginDialog::saveLoginType(int loginType)
{
    std::unique_ptr<QSettings> ini(openSettings());
    ini->setValue(QStringLiteral("LoginType"), loginType);
    ini->sync();
}

bool LoginDialog::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == headerWidget || (titleStrip && watched == titleStrip)) &&
        m_drag.filter(this, event))
        return true;
    return QDialog::eventFilter(watched, event);
}

// ---- replies ----

void LoginDialog::webInterfaceCallbackThunk(QObject *owner, int interfaceType, unsigned objectId,
                                            std::string *reply)
{
    auto *dialog = qobject_cast<LoginDialog *>(owner);
    if (!dialog || !reply)
        return;
    emit dialog->webInterfaceCallback_signal(interfaceType, static_cast<int>(objectId),
                                             QString::fromUtf8(reply->c_str()));
}

void LoginDialog::onWebInterfaceCallback(int interfaceType, int objectId, QString reply)
{
    if (m_signedIn)
        return;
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
    auto refused = [&](const char *text) { return noReply ? tr(kNoReplyText) : tr(text); };

    switch (interfaceType) {
    case WebInterfaceClient::ImgVerify:
        if (objectId == RegistCaptchaId || objectId == LoginCaptchaId || objectId == ResetCaptchaId)
            showCaptchaImage(objectId, code, message);
        break;
    case WebInterfaceClient::SmsVerify:
        if (objectId != RegistSmsId && objectId != LoginSmsId && objectId != ResetSmsId)
            break;
        if (ok) {
            startCountdown(objectId);
        } else if (objectId == RegistSmsId) {
            registCaptcha_clicked(false);
            labelRegistMsgErr->setText(code == 19003 ? tr("账号已被注册")
                                                     : refused(QT_TR_NOOP("图片验证码输入错误")));
        } else if (objectId == LoginSmsId) {
            loginCaptcha_clicked(false);
            labelLoginMsgErr->setText(refused(QT_TR_NOOP("图片验证码输入错误")));
        } else {
            resetCaptcha_clicked(false);
            labelResetPwdErr->setText(refused(QT_TR_NOOP("图片验证码输入错误")));
        }
        break;
    case WebInterfaceClient::Register:
        if (objectId != RegisterId)
            break;
        if (ok)
            completeSignIn(interfaceType, objectId, object);
        else
            labelRegistMsgErr->setText(refused(QT_TR_NOOP("注册失败，请重新输入")));
        break;
    case WebInterfaceClient::Login:
    case WebInterfaceClient::LoginQuick:
        if (objectId == PwdLoginId) {
            if (ok)
                completeSignIn(interfaceType, objectId, object);
            else
                labelLoginPwdErr->setText(refused(QT_TR_NOOP("账号、密码错误")));
        } else if (objectId == SmsLoginId) {
            if (ok)
                completeSignIn(interfaceType, objectId, object);
            else
                labelLoginMsgErr->setText(refused(QT_TR_NOOP("验证码错误")));
        }
        break;
    case WebInterfaceClient::ForgetPwd:
        if (objectId != ResetPwdId)
            break;
        if (ok)
            switchPage(4);
        else
            labelResetPwdErr->setText(refused(QT_TR_NOOP("重设密码失败，请重新尝试")));
        break;
    case WebInterfaceClient::WechatGuid:
    case WebInterfaceClient::QQGuid:
        onLoginTagReply(interfaceType, objectId, ok, object);
        if (!ok && noReply)
            webSignInLabel()->setText(tr(kNoReplyText));
        break;
    case WebInterfaceClient::WechatState:
        if (objectId != QQStateId && objectId != WechatStateId)
            break;
        if (ok)
            completeSignIn(interfaceType, objectId, object);
        else // not confirmed yet
            startPoll(objectId == QQStateId ? Provider::QQ : Provider::Wechat, 1000);
        break;
    default:
        break;
    }
}

QPixmap LoginDialog::captchaPixmap(const QString &message)
{
    const int comma = message.indexOf(QLatin1Char(','));
    const QString text = comma < 0 ? message : message.mid(comma + 1);
    // Base64 of the limit, so an oversized answer is not decoded at all.
    if (text.size() > (kCaptchaLimit / 3 + 1) * 4)
        return QPixmap();
    const QByteArray data = QByteArray::fromBase64(text.toLatin1());
    if (data.isEmpty() || data.size() > kCaptchaLimit)
        return QPixmap();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg" && format != "gif")
        return QPixmap();
    QPixmap pixmap;
    pixmap.loadFromData(data, format.constData());
    return pixmap;
}

void LoginDialog::showCaptchaImage(int objectId, int code, QString message)
{
    Q_UNUSED(code); // an image shows whatever the code says
    QLabel *label = objectId == RegistCaptchaId  ? labelRegistCaptcha
                    : objectId == LoginCaptchaId ? labelLoginMsgCaptcha
                    : objectId == ResetCaptchaId ? labelResetCaptcha
                                                 : nullptr;
    if (label)
        label->setPixmap(captchaPixmap(message));
}

// ---- SMS-code countdowns ----

LoginDialog::Countdown LoginDialog::countdown(int smsObjectId)
{
    switch (smsObjectId) {
    case RegistSmsId:
        return {&m_registTimerId, &m_registCountdown, labelRegistMsgErr, registGetMessageButton};
    case LoginSmsId:
        return {&m_loginMsgTimerId, &m_loginMsgCountdown, labelLoginMsgErr, loginGetMessageButton};
    default:
        return {&m_resetTimerId, &m_resetCountdown, labelResetPwdErr, resetGetMessageButton};
    }
}

int LoginDialog::countdownTimerId(int smsObjectId) const
{
    switch (smsObjectId) {
    case RegistSmsId:
        return m_registTimerId;
    case LoginSmsId:
        return m_loginMsgTimerId;
    case ResetSmsId:
        return m_resetTimerId;
    default:
        return -1;
    }
}

void LoginDialog::startCountdown(int smsObjectId)
{
    const Countdown c = countdown(smsObjectId);
    c.notice->setText(tr("短信验证码发送成功"));
    c.button->setEnabled(false);
    *c.counter = 60;
    // One live timer per page: a new code restarts the count.
    if (*c.timerId != -1)
        killTimer(*c.timerId);
    *c.timerId = startTimer(1000, Qt::CoarseTimer);
}

void LoginDialog::tick(int smsObjectId)
{
    const Countdown c = countdown(smsObjectId);
    --*c.counter;
    if (*c.counter > 0) {
        c.button->setText(QString::number(*c.counter));
        return;
    }
    killTimer(*c.timerId);
    *c.timerId = -1;
    *c.counter = 60;
    c.button->setText(tr("获取验证码"));
    c.button->setEnabled(true);
}

void LoginDialog::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (id == -1)
        return;
    if (id == m_wechatPollTimerId)
        pollTick(Provider::Wechat);
    else if (id == m_qqPollTimerId)
        pollTick(Provider::QQ);
    else if (id == m_registTimerId)
        tick(RegistSmsId);
    else if (id == m_loginMsgTimerId)
        tick(LoginSmsId);
    else if (id == m_resetTimerId)
        tick(ResetSmsId);
}

// ---- sign-in ----

void LoginDialog::completeSignIn(int interfaceType, int objectId, const QJsonObject &reply)
{
    const QJsonObject info = reply.value(QStringLiteral("userinfo")).toObject();
    const QString token = info.value(QStringLiteral("usertoken")).toString();
    const QString nickname = info.value(QStringLiteral("nickname")).toString();
    const QString head = info.value(QStringLiteral("head_portrait")).toString();
    const QString username = info.value(QStringLiteral("username")).toString();

    QString loginType = QStringLiteral("mobile");
    if (interfaceType == WebInterfaceClient::WechatState) {
        if (objectId == QQStateId) {
            loginType = QStringLiteral("qq");
            saveLoginType(1);
        } else {
            loginType = QStringLiteral("weixin");
            saveLoginType(0);
        }
    }
    const QJsonValue uid = info.value(QStringLiteral("uid"));
    const double uidNumber = uid.isDouble() ? uid.toDouble() : 0.0;
    const auto user = UserManager::Instance();
    user->setUID(std::isfinite(uidNumber) ? static_cast<long long>(std::trunc(uidNumber)) : 0);
    user->setLogin(username, token, nickname, head, loginType, false);
    user->notifyApp(10);

    if (interfaceType == WebInterfaceClient::Login ||
        interfaceType == WebInterfaceClient::LoginQuick) {
        std::unique_ptr<QSettings> ini(openSettings());
        const bool byPassword = objectId == PwdLoginId;
        ini->setValue(QStringLiteral("LoginType"), byPassword ? 2 : 3);
        // The number that was sent, not what the field holds now.
        ini->setValue(QStringLiteral("TelephoneNumber"),
                      byPassword ? m_pwdLoginPhone : m_smsLoginPhone);
        ini->sync();
    }
    // Every kind closes an open web sign-in page, so none stays over an accepted dialog.
    QSK_LOG << "close_web";
    emit close_web();
    m_signedIn = true;
    acceptFun();
}

// ---- buttons ----

void LoginDialog::clearErr()
{
    for (QLabel *label : {labelRegistPhoneErr, labelRegistPwdErr, labelRegistCaptchaErr,
                          labelRegistMsgErr, labelLoginPwdErr, labelLoginMsgErr, labelResetPwdErr})
        label->clear();
    if (labelOtherErr)
        labelOtherErr->clear();
}

QLabel *LoginDialog::webSignInLabel() const
{
    if (stackedWidget->currentWidget() != pageLogin && labelOtherErr)
        return labelOtherErr;
    if (loginStack->currentWidget() == loginRegist)
        return labelRegistMsgErr;
    if (loginStack->currentWidget() == loginMessage)
        return labelLoginMsgErr;
    return labelLoginPwdErr;
}

void LoginDialog::registCaptcha_clicked(bool)
{
    switchPage(0);
}

void LoginDialog::loginCaptcha_clicked(bool)
{
    switchPage(2);
}

void LoginDialog::resetCaptcha_clicked(bool)
{
    switchPage(3);
}

void LoginDialog::setOtherLoginStatus(bool enabled)
{
    QQButton->setEnabled(enabled);
    WechatButton->setEnabled(enabled);
    QQLogin->setEnabled(enabled);
    WechatLogin->setEnabled(enabled);
}

void LoginDialog::on_switchResetPwd_clicked()
{
    switchPage(3);
}

void LoginDialog::on_switchToMessage_clicked()
{
    switchPage(2);
}

void LoginDialog::on_switchToPwd_clicked()
{
    switchPage(1);
}

void LoginDialog::on_switchToLoginPwd_clicked()
{
    switchPage(1);
}

void LoginDialog::on_switchToRegist_clicked()
{
    switchPage(0);
}

void LoginDialog::on_closeButton_clicked()
{
    switchPage(5);
}

// ---- password, SMS-code, registration and reset requests ----

bool LoginDialog::passes(std::initializer_list<Check> checks)
{
    clearErr();
    for (const Check &c : checks) {
        if (!c.rule(c.field->text())) {
            c.label->setText(tr(c.text));
            return false;
        }
    }
    return true;
}

namespace {
QByteArray utf8(const QLineEdit *field)
{
    return field->text().toUtf8();
}
} // namespace

void LoginDialog::on_PwdLoginButton_clicked()
{
    using namespace signinrules;
    if (!passes({{lineEditLoginPwdPhone, phoneOk, labelLoginPwdErr, QT_TR_NOOP("手机号码输入错误")},
                 {lineEditLoginPwdPwd, passwordOk, labelLoginPwdErr, QT_TR_NOOP("密码输入错误")}}))
        return;
    m_pwdLoginPhone = lineEditLoginPwdPhone->text();
    m_client->requestLogin(utf8(lineEditLoginPwdPhone), utf8(lineEditLoginPwdPwd), PwdLoginId);
}

void LoginDialog::on_loginGetMessageButton_clicked()
{
    using namespace signinrules;
    if (!passes(
            {{lineEditLoginMsgPhone, phoneOk, labelLoginMsgErr, QT_TR_NOOP("手机号码输入错误")},
             {lineEditLoginMsgCaptcha, captchaOk, labelLoginMsgErr, QT_TR_NOOP("验证码输入错误")}}))
        return;
    m_client->requestSmsVerify(utf8(lineEditLoginMsgPhone), UserManager::Instance()->accountType,
                               utf8(lineEditLoginMsgCaptcha), "quicklogin", QByteArray(),
                               QByteArray(), LoginSmsId);
}

void LoginDialog::on_MessageLoginButton_clicked()
{
    using namespace signinrules;
    if (!passes(
            {{lineEditLoginMsgPhone, phoneOk, labelLoginMsgErr, QT_TR_NOOP("手机号码输入错误")},
             {lineEditLoginMsgCaptcha, captchaOk, labelLoginMsgErr, QT_TR_NOOP("验证码输入错误")},
             {lineEditLoginMsgMsg, smsCodeOk, labelLoginMsgErr, QT_TR_NOOP("短信验证码输入错误")}}))
        return;
    m_smsLoginPhone = lineEditLoginMsgPhone->text();
    m_client->requestLoginQuick(utf8(lineEditLoginMsgPhone), UserManager::Instance()->accountType,
                                utf8(lineEditLoginMsgMsg), utf8(lineEditLoginMsgCaptcha),
                                SmsLoginId);
}

void LoginDialog::on_registGetMessageButton_clicked()
{
    using namespace signinrules;
    if (!passes({{lineEditRegisPhone, phoneOk, labelRegistPhoneErr, QT_TR_NOOP("手机号码输入错误")},
                 {lineEditRegistPwd, passwordOk, labelRegistPwdErr, QT_TR_NOOP("密码输入错误")},
                 {lineEditRegistCaptcha, captchaOk, labelRegistCaptchaErr,
                  QT_TR_NOOP("验证码输入错误")}}))
        return;
    m_client->requestSmsVerify(utf8(lineEditRegisPhone), UserManager::Instance()->accountType,
                               utf8(lineEditRegistCaptcha), "register", QByteArray(), QByteArray(),
                               RegistSmsId);
}

void LoginDialog::on_registButton_clicked()
{
    using namespace signinrules;
    if (!passes({{lineEditRegisPhone, phoneOk, labelRegistPhoneErr, QT_TR_NOOP("手机号码输入错误")},
                 {lineEditRegistPwd, passwordOk, labelRegistPwdErr, QT_TR_NOOP("密码输入错误")},
                 {lineEditRegistCaptcha, captchaOk, labelRegistCaptchaErr,
                  QT_TR_NOOP("验证码输入错误")},
                 {lineEditRegistMessage, smsCodeOk, labelRegistMsgErr,
                  QT_TR_NOOP("短信验证码输入错误")}}))
        return;
    m_client->requestRegister(utf8(lineEditRegisPhone), utf8(lineEditRegistPwd),
                              utf8(lineEditRegistMessage), utf8(lineEditRegistCaptcha), RegisterId);
}

void LoginDialog::on_resetGetMessageButton_clicked()
{
    using namespace signinrules;
    if (!passes(
            {{lineEditResetPhone, phoneOk, labelResetPwdErr, QT_TR_NOOP("手机号码输入错误")},
             {lineEditResetCaptcha, captchaOk, labelResetPwdErr, QT_TR_NOOP("验证码输入错误")}}))
        return;
    m_client->requestSmsVerify(utf8(lineEditResetPhone), UserManager::Instance()->accountType,
                               utf8(lineEditResetCaptcha), "forgetpwd", QByteArray(), QByteArray(),
                               ResetSmsId);
}

void LoginDialog::on_resetPwdButton_clicked()
{
    using namespace signinrules;
    if (!passes(
            {{lineEditResetPhone, phoneOk, labelResetPwdErr, QT_TR_NOOP("手机号码输入错误")},
             {lineEditResetCaptcha, captchaOk, labelResetPwdErr, QT_TR_NOOP("验证码输入错误")},
             {lineEditResetMessage, smsCodeOk, labelResetPwdErr, QT_TR_NOOP("手机验证码输入错误")},
             {lineEditResetPwd, passwordOk, labelResetPwdErr, QT_TR_NOOP("密码输入错误")}}))
        return;
    m_client->requestForgetPwd(utf8(lineEditResetPhone), utf8(lineEditResetPwd),
                               utf8(lineEditResetMessage), utf8(lineEditResetCaptcha), ResetPwdId);
}

void LoginDialog::on_backToLogin_clicked()
{
    switchPage(1);
}

void LoginDialog::on_accountLogin_clicked()
{
    if (!m_telephoneNumber.isEmpty()) {
        lineEditLoginPwdPhone->setText(m_telephoneNumber);
        lineEditLoginMsgPhone->setText(m_telephoneNumber);
        lineEditLoginPwdPwd->setFocus();
    }
    switchPage(1);
}

void LoginDialog::on_phoneLogin_clicked()
{
    if (!m_telephoneNumber.isEmpty()) {
        lineEditLoginPwdPhone->setText(m_telephoneNumber);
        lineEditLoginMsgPhone->setText(m_telephoneNumber);
        lineEditLoginMsgCaptcha->setFocus();
    }
    switchPage(2);
}

void LoginDialog::on_returnButton_clicked()
{
    switchPage(1);
}

void LoginDialog::on_closeWindow_clicked()
{
    reject();
}

void LoginDialog::on_switchToMessage_2_clicked()
{
    on_switchToMessage_clicked();
}

void LoginDialog::on_switchToPwd_2_clicked()
{
    on_switchToPwd_clicked();
}

void LoginDialog::acceptFun()
{
    accept();
}

// ---- QQ and WeChat web sign-in ----

void LoginDialog::on_QQButton_clicked()
{
    QSK_LOG << "QQButton";
    on_QQLogin_clicked();
}

void LoginDialog::on_WechatButton_clicked()
{
    QSK_LOG << "WechateButton";
    on_WechatLogin_clicked();
}

void LoginDialog::on_QQLogin_clicked()
{
    QSK_LOG << "QQLogin函数";
    startWebSignIn(Provider::QQ);
}

void LoginDialog::on_WechatLogin_clicked()
{
    QSK_LOG << "WechatLogin函数";
    startWebSignIn(Provider::Wechat);
}

void LoginDialog::startWebSignIn(Provider provider)
{
    webSignInLabel()->clear();
    // Without its page settings a provider has no service to ask.
    if (!websignin::isConfigured(provider, AccountServiceSettings::load())) {
        webSignInLabel()->setText(tr(kNoReplyText));
        return;
    }
    setOtherLoginStatus(false);
    const bool qq = provider == Provider::QQ;
    int &timerId = qq ? m_qqPollTimerId : m_wechatPollTimerId;
    if (timerId != -1) {
        killTimer(timerId);
        timerId = -1;
    }
    if (qq)
        QSK_LOG << "m_qqPollTimerId" << m_qqPollTimerId;
    (qq ? m_qqLoginTag : m_wechatLoginTag).clear();
    if (qq) {
        const int queued = m_client->requestQQGuid(QQGuidId);
        QSK_LOG << "V4QQLogin" << queued;
    } else {
        m_client->requestWechatGuid(WechatGuidId);
    }
}

void LoginDialog::onLoginTagReply(int interfaceType, int objectId, bool ok,
                                  const QJsonObject &reply)
{
    if (interfaceType == WebInterfaceClient::QQGuid)
        QSK_LOG << "nInterfaceThpe==" << interfaceType;
    if (objectId != QQGuidId && objectId != WechatGuidId)
        return;
    const Provider provider = objectId == QQGuidId ? Provider::QQ : Provider::Wechat;
    // Only a tag of the service's own form goes into an address; anything else
    // would open a page that can never be confirmed.
    const QString tag = reply.value(QStringLiteral("logintag")).toString();
    const QUrl page =
        ok ? websignin::pageUrl(provider, AccountServiceSettings::load(), tag) : QUrl();
    if (!page.isValid()) {
        setOtherLoginStatus(true);
        return;
    }
    (provider == Provider::QQ ? m_qqLoginTag : m_wechatLoginTag) = tag;
    if (interfaceType == WebInterfaceClient::QQGuid && objectId == QQGuidId)
        QSK_LOG << QStringLiteral("%1=%2").arg(objectId).arg(QQGuidId);
    openWebPage(provider, page, interfaceType == WebInterfaceClient::QQGuid ? 1000 : 2000);
}

void LoginDialog::openWebPage(Provider provider, const QUrl &page, int firstPollMs)
{
    WebLoginDialog web(this);
    connect(this, &LoginDialog::close_web, &web, &QDialog::accept);
    web.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    web.setFixedSize(650, 420);
    // Over the sign-in surface, which it covers while it is open.
    web.move(frameGeometry().center() - QPoint(325, 210));
    web.setUrl(page);
    startPoll(provider, firstPollMs);
    // Poll ticks and replies, the confirming one too, arrive inside this loop.
    web.exec();
    setOtherLoginStatus(true);
}

void LoginDialog::startPoll(Provider provider, int delayMs)
{
    // One recorded timer per provider, so a restarted sign-in never leaves one behind.
    int &timerId = provider == Provider::QQ ? m_qqPollTimerId : m_wechatPollTimerId;
    if (timerId != -1)
        killTimer(timerId);
    timerId = startTimer(delayMs, Qt::CoarseTimer);
}

void LoginDialog::pollTick(Provider provider)
{
    const bool qq = provider == Provider::QQ;
    int &timerId = qq ? m_qqPollTimerId : m_wechatPollTimerId;
    killTimer(timerId);
    timerId = -1;
    const QString &tag = qq ? m_qqLoginTag : m_wechatLoginTag;
    if (!tag.isEmpty())
        m_client->requestWechatState(tag.toUtf8(), qq ? QQStateId : WechatStateId);
}
