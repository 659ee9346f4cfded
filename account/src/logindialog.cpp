/*
 * Shows the sign-in surface and carries input and replies between its widgets, the web client and
 * SignInFlow. A button handler or a client reply is handed to m_flow, which returns an Outcome,
 * and apply turns that into page changes, texts, button states, requests, a finished sign-in or a
 * web page. Timer ticks take the same path, since m_flow runs its timers on this dialog.
 * bindWidgets has to run before any page is shown or any button is handled, because it stores the
 * widget pointers and, through initDialog, creates the client. The web sign-in page runs in a
 * nested event loop, so apply can be entered again while an earlier call is still on the stack.
 */
#include "logindialog.h"

#include "AccountLog.h"
#include "ButtonAgent.h"
#include "UserManager.h"
#include "WebInterfaceClient.h"
#include "weblogindialog.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTimerEvent>

using websignin::Provider;

// m_flow has no event loop of its own: it starts and stops timers through these two lambdas, so
// its ticks come back to this dialog's timerEvent under the ids that startTimer returned. Coarse
// timers may be off by about five percent, so an interval here is not exact.
LoginDialog::LoginDialog(QWidget *parent)
    : QDialog(parent), m_flow({[this](int ms) { return startTimer(ms, Qt::CoarseTimer); },
                               [this](int id) { killTimer(id); }})
{
    // The frameless hint goes with the translucent background below: on Windows, Qt needs a
    // frameless window for translucency to work. Without a system title bar, moving the window is
    // left to eventFilter.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Mapped);
    setWindowModality(Qt::WindowModal);
    installEventFilter(this);
}

LoginDialog::~LoginDialog()
{
    // Cut first, so that a callback during the client's teardown emits a signal that reaches no
    // slot. The client is then released by hand because the members would otherwise go in reverse
    // order, m_flow before m_client.
    disconnect(this, &LoginDialog::webInterfaceCallback_signal, this,
               &LoginDialog::onWebInterfaceCallback);
    // Once the client is gone no callback of it runs any more.
    m_client.reset();
}

// Stores borrowed pointers and then sets the dialog up. Apart from the title strip and the start
// notice, which have their own setters, the widgets are used without null checks, so each one must
// be valid and must outlive its use here. Many neighbouring parameters share a type, so the
// compiler does not notice two swapped arguments.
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
    // Last on purpose: initDialog uses the pointers stored above.
    initDialog();
}

void LoginDialog::setTitleStrip(QWidget *strip)
{
    titleStrip = strip;
    if (strip)
        strip->installEventFilter(this);
}

// Meant to run once for each dialog. The connections are not unique ones, so a second run would
// deliver each reply twice and apply its outcome twice.
void LoginDialog::initDialog()
{
    stackedWidget->setCurrentIndex(0);
    loginStack->setCurrentIndex(1);
    // The automatic connection compares the emitting thread with the dialog's own. A reply emitted
    // on another thread is queued to the dialog's thread, so the widgets are touched only there.
    // It is made before the client exists, so no reply can come too early.
    connect(this, &LoginDialog::webInterfaceCallback_signal, this,
            &LoginDialog::onWebInterfaceCallback);
    // The validator matches the whole text, so typing "138a" stops at the letter. An empty field
    // still counts as unfinished input, not as valid. The dialog is the parent and frees the
    // validator.
    lineEditRegisPhone->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), this));
    // A click on a captcha picture enters its own page again, which is how a new image is
    // requested.
    connect(new ButtonAgent(labelRegistCaptcha), &ButtonAgent::clicked, this,
            &LoginDialog::registCaptcha_clicked);
    connect(new ButtonAgent(labelLoginMsgCaptcha), &ButtonAgent::clicked, this,
            &LoginDialog::loginCaptcha_clicked);
    connect(new ButtonAgent(labelResetCaptcha), &ButtonAgent::clicked, this,
            &LoginDialog::resetCaptcha_clicked);
    clearErr();
    // The dialog is passed as owner, and the static callback below casts the owner it receives
    // back to a LoginDialog. The client must be in place before a page with a captcha is shown,
    // because switchPage sends its request at once.
    m_client = UserManager::Instance()->createWebInterfaceClient(this);
    m_client->setCallback(&LoginDialog::webInterfaceCallbackThunk);
    // Replaces the index 0 set above with the start page. Page 5 needs no captcha, so opening the
    // dialog sends no request.
    switchPage(5);
    // Cleared before loading, because loadLoginSettings leaves the number alone when none is
    // stored.
    m_telephoneNumber.clear();
    loadLoginSettings();
}

// Lets Enter press the page's main button, even while the focus is in a line edit. Several pages
// give their buttons the same shortcut. They do not clash, because Qt ignores the shortcuts of
// widgets that are not visible and the stacks show one page at a time.
void LoginDialog::makeDefault(QPushButton *button)
{
    button->setDefault(true);
    button->setFocus();
    button->setShortcut(QKeySequence(QKeySequence::InsertParagraphSeparator));
}

void LoginDialog::requestCaptcha(int objectId)
{
    send(SignInFlow::captchaRequest(objectId));
}

// Pages are 0 registration, 1 password sign-in, 2 SMS sign-in, 3 password reset, 4 reset done and
// 5 the start page. Another number still clears the messages and hides the return button but
// leaves the inner page as it is. Text typed into the line edits is kept. Since old messages are
// wiped here, a new one must be set after this call.
void LoginDialog::switchPage(int page)
{
    clearErr();
    mainstackedWidget->setCurrentWidget(login);
    returnButton->hide();
    switch (page) {
    case 0:
        // The page appears without waiting for the image. The reply comes later with the same
        // object id, which selects the label that gets the picture.
        requestCaptcha(SignInFlow::RegistCaptchaId);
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
        requestCaptcha(SignInFlow::LoginCaptchaId);
        stackedWidget->setCurrentWidget(pageLogin);
        loginStack->setCurrentWidget(loginMessage);
        makeDefault(MessageLoginButton);
        break;
    case 3:
        requestCaptcha(SignInFlow::ResetCaptchaId);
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

// Takes over the remembered number and marks the last way of signing in: 0 WeChat, 1 QQ, 2
// password, 3 phone. With a stored type of 1 only label_qqLogin is visible; a value outside 0 to 3
// hides all four marks.
void LoginDialog::loadLoginSettings()
{
    const SignInFlow::LoginSettings stored = SignInFlow::loadLoginSettings();
    // Null means that no number was loaded; an empty but non-null string would still be taken
    // over.
    if (!stored.telephone.isNull())
        m_telephoneNumber = stored.telephone;
    label_wechartLogin->setVisible(stored.loginType == 0);
    label_qqLogin->setVisible(stored.loginType == 1);
    label_passwadLogin->setVisible(stored.loginType == 2);
    label_phoneLogin->setVisible(stored.loginType == 3);
}

void LoginDialog::saveLoginType(int loginType)
{
    SignInFlow::saveLoginType(loginType);
}

bool LoginDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Both strips feed the same drag state, and an event that m_drag reports as handled goes no
    // further. The dialog also filters itself, but its own events match neither strip and fall
    // through to the base class.
    if ((watched == headerWidget || (titleStrip && watched == titleStrip)) &&
        m_drag.filter(this, event))
        return true;
    return QDialog::eventFilter(watched, event);
}

// ---- showing the flow's outcomes ----

QLabel *LoginDialog::label(SignInFlow::Label which) const
{
    using L = SignInFlow::Label;
    // WebSignIn is the one value without a fixed label: it is resolved from the page shown at the
    // time of the call. None gives null, which apply takes as "write no text".
    switch (which) {
    case L::RegistPhone:
        return labelRegistPhoneErr;
    case L::RegistPwd:
        return labelRegistPwdErr;
    case L::RegistCaptcha:
        return labelRegistCaptchaErr;
    case L::RegistMsg:
        return labelRegistMsgErr;
    case L::LoginPwd:
        return labelLoginPwdErr;
    case L::LoginMsg:
        return labelLoginMsgErr;
    case L::ResetPwd:
        return labelResetPwdErr;
    case L::WebSignIn:
        return webSignInLabel();
    case L::None:
        break;
    }
    return nullptr;
}

QLabel *LoginDialog::webSignInLabel() const
{
    // Away from the sign-in pages the start notice is used if one was set. Without it the choice
    // falls through to loginStack, whose current page counts even while it is hidden; the password
    // label is the last resort.
    if (stackedWidget->currentWidget() != pageLogin && labelOtherErr)
        return labelOtherErr;
    if (loginStack->currentWidget() == loginRegist)
        return labelRegistMsgErr;
    if (loginStack->currentWidget() == loginMessage)
        return labelLoginMsgErr;
    return labelLoginPwdErr;
}

QPushButton *LoginDialog::button(SignInFlow::Button which) const
{
    using B = SignInFlow::Button;
    switch (which) {
    case B::RegistGetCode:
        return registGetMessageButton;
    case B::LoginGetCode:
        return loginGetMessageButton;
    case B::ResetGetCode:
        return resetGetMessageButton;
    case B::None:
        break;
    }
    return nullptr;
}

// The order matters. The page comes first, because switchPage clears the messages: for page 1 with
// a text for LoginPwd, the label is emptied and then filled, whereas the other way round the text
// would be lost. It also settles which label WebSignIn means. Negative values for page and
// captchaFor mean no change.
void LoginDialog::apply(const SignInFlow::Outcome &o)
{
    if (o.page >= 0)
        switchPage(o.page);
    if (o.captchaFor >= 0)
        setCaptcha(o.captchaFor, o.captcha);
    if (QLabel *l = label(o.label))
        l->setText(o.text);
    if (QPushButton *b = button(o.button)) {
        // Without a new caption the old one stays, but the enabled state is applied whenever a
        // button is named.
        if (o.buttonText)
            b->setText(*o.buttonText);
        b->setEnabled(o.buttonEnabled);
    }
    if (o.webButtons != SignInFlow::WebButtons::Unchanged)
        setOtherLoginStatus(o.webButtons == SignInFlow::WebButtons::Enabled);
    // Called for every outcome; send does nothing for a type it has no case for.
    send(o.request);
    if (o.signedIn)
        completeSignIn(*o.signedIn);
    // Must stay the last step: openWebPage returns only when the web page closes, and until then
    // ticks and replies enter apply again with outcomes of their own.
    if (o.webPage)
        openWebPage(*o.webPage);
}

// Turns a request into the matching client call. The object id travels with it and comes back with
// the reply, where m_flow gets it together with the interface type. The account type is read anew
// for each request and used only by the SMS code and quick sign-in calls.
void LoginDialog::send(const SignInFlow::Request &r)
{
    const int accountType = UserManager::Instance()->accountType;
    switch (r.type) {
    case WebInterfaceClient::ImgVerify:
        m_client->requestImgVerify(r.width, r.height, r.length, r.fontsize, r.objectId);
        break;
    case WebInterfaceClient::SmsVerify:
        m_client->requestSmsVerify(r.account, accountType, r.imgcode, r.verifytype, QByteArray(),
                                   QByteArray(), r.objectId);
        break;
    case WebInterfaceClient::Register:
        m_client->requestRegister(r.account, r.password, r.smscode, r.imgcode, r.objectId);
        break;
    case WebInterfaceClient::Login:
        m_client->requestLogin(r.account, r.password, r.objectId);
        break;
    case WebInterfaceClient::LoginQuick:
        m_client->requestLoginQuick(r.account, accountType, r.smscode, r.imgcode, r.objectId);
        break;
    case WebInterfaceClient::ForgetPwd:
        m_client->requestForgetPwd(r.account, r.password, r.smscode, r.imgcode, r.objectId);
        break;
    case WebInterfaceClient::QQGuid: {
        const int queued = m_client->requestQQGuid(r.objectId);
        QSK_LOG << "V4QQLogin" << queued;
        break;
    }
    case WebInterfaceClient::WechatGuid:
        m_client->requestWechatGuid(r.objectId);
        break;
    case WebInterfaceClient::WechatState:
        m_client->requestWechatState(r.logintag, r.objectId);
        break;
    default:
        break;
    }
}

// ---- replies ----

void LoginDialog::webInterfaceCallbackThunk(QObject *owner, int interfaceType, unsigned objectId,
                                            std::string *reply)
{
    // The cast gives null for a missing owner or one of another class, and the reply is then
    // dropped.
    auto *dialog = qobject_cast<LoginDialog *>(owner);
    if (!dialog || !reply)
        return;
    // Copies the text into a QString, so a queued delivery does not depend on the caller's buffer.
    // Reading through c_str ends the text at the first zero byte.
    emit dialog->webInterfaceCallback_signal(interfaceType, static_cast<int>(objectId),
                                             QString::fromUtf8(reply->c_str()));
}

void LoginDialog::onWebInterfaceCallback(int interfaceType, int objectId, QString reply)
{
    apply(m_flow.reply(interfaceType, objectId, reply));
}

void LoginDialog::setCaptcha(int objectId, const QImage &image)
{
    // An unknown id selects no label, and the image is ignored.
    QLabel *target = objectId == SignInFlow::RegistCaptchaId  ? labelRegistCaptcha
                     : objectId == SignInFlow::LoginCaptchaId ? labelLoginMsgCaptcha
                     : objectId == SignInFlow::ResetCaptchaId ? labelResetCaptcha
                                                              : nullptr;
    if (target)
        target->setPixmap(QPixmap::fromImage(image));
}

// Shows a picture straight from a reply's text, without passing through m_flow or changing its
// state.
void LoginDialog::showCaptchaImage(int objectId, int code, QString message)
{
    Q_UNUSED(code); // an image shows whatever the code says
    setCaptcha(objectId, SignInFlow::captchaImage(message));
}

// An event carries only a timer id; m_flow tells from it which of its timers fired and what has to
// change.
void LoginDialog::timerEvent(QTimerEvent *event)
{
    apply(m_flow.timer(event->timerId()));
}

// The account is recorded before the dialog closes, so code that sees it accepted finds the user
// already stored. In a web sign-in this runs inside openWebPage's loop, so that call is still on
// the stack after accept and the dialog must live until it has returned.
void LoginDialog::completeSignIn(const SignInFlow::SignedIn &user)
{
    SignInFlow::record(user);
    // Every kind closes an open web sign-in page, so none stays over an accepted dialog.
    QSK_LOG << "close_web";
    emit close_web();
    acceptFun();
}

// ---- buttons ----

void LoginDialog::clearErr()
{
    // These labels come from bindWidgets and are not checked; the start notice below is optional.
    for (QLabel *l : {labelRegistPhoneErr, labelRegistPwdErr, labelRegistCaptchaErr,
                      labelRegistMsgErr, labelLoginPwdErr, labelLoginMsgErr, labelResetPwdErr})
        l->clear();
    if (labelOtherErr)
        labelOtherErr->clear();
}

// Going to the page already shown is enough for a new captcha, and what the user has typed stays.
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

// The four buttons switch together: the QQ and WeChat pair on the sign-in pages and the pair on
// the start page lead to the same two actions.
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

// Goes back to the start page and keeps the dialog open; on_closeWindow_clicked is the one that
// ends it.
void LoginDialog::on_closeButton_clicked()
{
    switchPage(5);
}

// ---- password, SMS-code, registration and reset requests ----

void LoginDialog::on_PwdLoginButton_clicked()
{
    // An outcome writes at most one label, so messages from an earlier try are removed first.
    // Clearing after apply would wipe the new message. The other request handlers below keep the
    // same order.
    clearErr();
    apply(m_flow.pwdLogin(lineEditLoginPwdPhone->text(), lineEditLoginPwdPwd->text()));
}

void LoginDialog::on_loginGetMessageButton_clicked()
{
    clearErr();
    apply(m_flow.loginGetCode(lineEditLoginMsgPhone->text(), lineEditLoginMsgCaptcha->text()));
}

void LoginDialog::on_MessageLoginButton_clicked()
{
    clearErr();
    apply(m_flow.smsLogin(lineEditLoginMsgPhone->text(), lineEditLoginMsgCaptcha->text(),
                          lineEditLoginMsgMsg->text()));
}

void LoginDialog::on_registGetMessageButton_clicked()
{
    clearErr();
    // The password goes along although only a code is asked for, so m_flow sees the whole form
    // except the code.
    apply(m_flow.registGetCode(lineEditRegisPhone->text(), lineEditRegistPwd->text(),
                               lineEditRegistCaptcha->text()));
}

void LoginDialog::on_registButton_clicked()
{
    clearErr();
    apply(m_flow.regist(lineEditRegisPhone->text(), lineEditRegistPwd->text(),
                        lineEditRegistCaptcha->text(), lineEditRegistMessage->text()));
}

void LoginDialog::on_resetGetMessageButton_clicked()
{
    clearErr();
    apply(m_flow.resetGetCode(lineEditResetPhone->text(), lineEditResetCaptcha->text()));
}

void LoginDialog::on_resetPwdButton_clicked()
{
    clearErr();
    // Here the password comes last, while regist takes it second. All arguments are strings, so a
    // mix-up would still compile.
    apply(m_flow.reset(lineEditResetPhone->text(), lineEditResetCaptcha->text(),
                       lineEditResetMessage->text(), lineEditResetPwd->text()));
}

void LoginDialog::on_backToLogin_clicked()
{
    switchPage(1);
}

void LoginDialog::on_accountLogin_clicked()
{
    // Both phone fields are filled, so the number is still there when the user changes between
    // password and SMS sign-in. It replaces whatever was typed; with no remembered number the
    // fields are left alone.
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
    // The return button is shown only on pages 0 and 3, and both lead back to the password page.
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
    // Opens no page by itself: a web page appears only when an outcome, this one or a later
    // reply's, carries one.
    apply(m_flow.startWebSignIn(Provider::QQ));
}

void LoginDialog::on_WechatLogin_clicked()
{
    QSK_LOG << "WechatLogin函数";
    apply(m_flow.startWebSignIn(Provider::Wechat));
}

void LoginDialog::openWebPage(const SignInFlow::WebPage &page)
{
    WebLoginDialog web(this);
    // Lets completeSignIn close the page from inside the loop below. The connection ends when web
    // is destroyed on return.
    connect(this, &LoginDialog::close_web, &web, &QDialog::accept);
    web.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // The move below subtracts half of this size, 325 and 210, so both must change together. With
    // the dialog's centre at (800, 500), the page's top left corner lands at (475, 290).
    web.setFixedSize(650, 420);
    // Over the sign-in surface, which it covers while it is open.
    web.move(frameGeometry().center() - QPoint(325, 210));
    web.setUrl(page.url);
    // Started before exec, which blocks until the page closes; after it, the first poll would come
    // too late to notice the sign-in.
    m_flow.startPoll(page.provider, page.firstPollMs);
    // Poll ticks and replies, the confirming one too, arrive inside this loop.
    web.exec();
    // Runs however the page was closed, so buttons that an outcome had disabled can be used for
    // another try.
    setOtherLoginStatus(true);
}
