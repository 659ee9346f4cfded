#include "logindialog.h"

#include "UserManager.h"
#include "WebInterfaceClient.h"

#include <string>

LoginDialog::LoginDialog(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::WindowModal);
    client_ = UserManager::Instance()->createWebInterfaceClient(this);
    client_->setCallback(&LoginDialog::webInterfaceCallbackThunk);
    connect(this, &LoginDialog::webInterfaceCallback_signal, this,
            &LoginDialog::onWebInterfaceCallback);
}

// The client goes first: once it is gone no reply can reach this object.
LoginDialog::~LoginDialog()
{
    client_.reset();
}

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
    Q_UNUSED(interfaceType);
    Q_UNUSED(objectId);
    Q_UNUSED(reply);
}
