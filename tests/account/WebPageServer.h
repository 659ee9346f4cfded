#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

class FakeAccountService;

// Plain-HTTP stand-ins for the web sign-in pages on 127.0.0.1, beside the
// fake account service:
//   /scanlogin/<tag>               the scan page: a confirm button and two
//                                  links the view must refuse
//   /confirm/<tag>                 what the confirm button opens: confirms
//   /oauth2.0/show?...             checks the QQ parameters, then redirects to
//                                  redirect_uri with "#access_token=fake"
//   /scanlogin/qqlogin?state=<tag> the redirect target: confirms
// A second listener on 127.0.0.2 counts whatever reaches that outside host.
class WebPageServer : public QObject
{
    Q_OBJECT
public:
    WebPageServer(FakeAccountService *service, const QByteArray &account,
                  const QByteArray &clientId);
    bool start();
    QByteArray host() const; // "127.0.0.1:<port>"
    quint16 outsidePort() const { return outside_.serverPort(); }

    QList<QByteArray> paths;   // request targets, in order
    QList<QByteArray> refused; // oauth requests whose parameters did not match
    int outsideHits = 0;

    // Where the confirm button and the two links sit on the scan page.
    static constexpr int kConfirmX = 120, kConfirmY = 60;
    static constexpr int kUnknownX = 120, kUnknownY = 160;
    static constexpr int kOutsideX = 120, kOutsideY = 230;

private:
    void serve(QTcpSocket *socket);
    QByteArray page(const QByteArray &title, const QByteArray &body) const;

    FakeAccountService *service_;
    QByteArray account_;
    QByteArray clientId_;
    QTcpServer server_;
    QTcpServer outside_;
};
