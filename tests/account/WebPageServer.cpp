/*
 * Serves small HTML pages over plain HTTP, so that a browser view can walk through a web sign-in
 * without leaving the machine. Both listeners give each accepted socket to the same reader, which
 * collects the request head and passes on just the request target. The main listener appends that
 * target to `paths` before it chooses a page, because serve() reads the last entry back; the
 * second listener only counts. The confirming pages call the fake account service directly, so a
 * sign-in finished here shows up in the client's next state query.
 */
#include "WebPageServer.h"

#include "FakeAccountService.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QUrlQuery>

#include <functional>

namespace {

void respond(QTcpSocket *socket, const QByteArray &status, const QByteArray &headers,
             const QByteArray &body)
{
    // `headers` stands directly before Content-Type, so each header passed in must bring its own
    // line end. The length counts bytes, not characters, which matters for the Chinese text.
    socket->write("HTTP/1.1 " + status + "\r\n" + headers +
                  "Content-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

// Reads one request head and hands its target to `handle`.
void onRequest(QTcpSocket *socket, const std::function<void(const QByteArray &)> &handle)
{
    // The socket is also the context object, so the lambda goes away with it. The captures are
    // constant copies, so the state between two calls lives in properties of the socket.
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, handle] {
        if (socket->property("handled").toBool())
            return;
        // A head may arrive in pieces: "GET /confirm/ab" is kept until the blank line that ends
        // the head has come too.
        QByteArray head = socket->property("head").toByteArray() + socket->readAll();
        socket->setProperty("head", head);
        if (!head.contains("\r\n\r\n"))
            return;
        // Set before the handler runs, so later bytes on this connection cannot cause a second
        // answer.
        socket->setProperty("handled", true);
        // "GET /confirm/ab HTTP/1.1" gives "/confirm/ab"; a line without a second word gives an
        // empty target, which ends in the 404 page.
        handle(head.left(head.indexOf("\r\n")).split(' ').value(1));
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

} // namespace

WebPageServer::WebPageServer(FakeAccountService *service, const QByteArray &account,
                             const QByteArray &clientId)
    : service_(service), account_(account), clientId_(clientId)
{
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = server_.nextPendingConnection())
            onRequest(s, [this, s](const QByteArray &target) {
                paths << target;
                serve(s);
            });
    });
    connect(&outside_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = outside_.nextPendingConnection())
            onRequest(s, [this, s](const QByteArray &) {
                ++outsideHits;
                respond(s, "200 OK", {}, page("outside", "outside"));
            });
    });
}

bool WebPageServer::start()
{
    // No port is named, so the system picks a free one for each listener. host() and outsidePort()
    // therefore mean something only after this has succeeded.
    return server_.listen(QHostAddress::LocalHost) &&
           outside_.listen(QHostAddress(QStringLiteral("127.0.0.2")));
}

QByteArray WebPageServer::host() const
{
    return "127.0.0.1:" + QByteArray::number(server_.serverPort());
}

QByteArray WebPageServer::page(const QByteArray &title, const QByteArray &body) const
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
           "</title><style>body{margin:0;font:16px sans-serif;background:#fff}"
           "a,button{position:absolute;left:20px;width:200px;height:50px;display:block}"
           "</style></head><body>" +
           body + "</body></html>";
}

void WebPageServer::serve(QTcpSocket *socket)
{
    const QByteArray path = paths.last();
    const QByteArray qqRedirect = "/scanlogin/qqlogin?state=";
    // Tested before "/scanlogin/", which is a prefix of it; in the other order the redirect target
    // would get the scan page and confirm nothing.
    if (path.startsWith(qqRedirect)) {
        service_->confirmWebLogin(path.mid(qqRedirect.size()), account_);
        respond(socket, "200 OK", {}, page("qq-confirmed", "<p>QQ 已授权</p>"));
    } else if (path.startsWith("/confirm/")) {
        service_->confirmWebLogin(path.mid(9), account_);
        respond(socket, "200 OK", {}, page("confirmed", "<p>已确认登录</p>"));
    } else if (path.startsWith("/oauth2.0/show?")) {
        // The redirect address stands unencoded at the end of the query.
        const QByteArray query = path.mid(15);
        const int at = query.indexOf("&redirect_uri=");
        const QUrlQuery params(QString::fromLatin1(query.left(at)));
        const QByteArray redirect = at < 0 ? QByteArray() : query.mid(at + 14);
        const QByteArray expected = "http://" + host() + qqRedirect;
        // The state must be exactly 32 characters long. A '#' is refused because the answer adds
        // its own fragment behind the address.
        const bool ok = params.queryItemValue("which") == "Login" &&
                        params.queryItemValue("display") == "pc" &&
                        params.queryItemValue("client_id") == QString::fromLatin1(clientId_) &&
                        params.queryItemValue("response_type") == "token" &&
                        params.queryItemValue("scope") == "all" && redirect.startsWith(expected) &&
                        redirect.size() == expected.size() + 32 && !redirect.contains('#');
        if (!ok) {
            refused << path;
            respond(socket, "400 Bad Request", {}, page("refused", "refused"));
        } else {
            // A browser keeps the fragment to itself, so the redirected request arrives without it
            // and the tag cut from it is just the state.
            respond(socket, "302 Found", "Location: " + redirect + "#access_token=fake\r\n",
                    QByteArray());
        }
    } else if (path.startsWith("/scanlogin/")) {
        const QByteArray tag = path.mid(11);
        const QByteArray outside = "http://127.0.0.2:" + QByteArray::number(outsidePort()) + "/";
        // The click points in the header follow from these offsets: left 20 plus half of 200 is x
        // 120, and tops 35, 135 and 205 plus half of 50 are y 60, 160 and 230. Change both
        // together.
        respond(socket, "200 OK", {},
                page("scan", "<button id=\"confirm\" style=\"top:35px\" onclick=\"location.href="
                             "'/confirm/" +
                                 tag +
                                 "'\">确认登录</button>"
                                 "<a id=\"unknown\" style=\"top:135px\" href=\"tonariax://open\">"
                                 "打开应用</a>"
                                 "<a id=\"outside\" style=\"top:205px\" href=\"" +
                                 outside + "\">外部网页</a>"));
    } else {
        respond(socket, "404 Not Found", {}, page("missing", "missing"));
    }
}
