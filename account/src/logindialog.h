#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class WebInterfaceClient;

// The sign-in dialog: frameless, translucent and window-modal over the main
// window. Accepted means a user has signed in; it has then stored the account
// and told the application before closing.
class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LoginDialog(QWidget *parent);
    ~LoginDialog() override;

signals:
    void webInterfaceCallback_signal(int interfaceType, int objectId, QString reply);

private slots:
    void onWebInterfaceCallback(int interfaceType, int objectId, QString reply);

private:
    static void webInterfaceCallbackThunk(QObject *owner, int interfaceType, unsigned objectId,
                                          std::string *reply);

    std::unique_ptr<WebInterfaceClient> client_;
};
