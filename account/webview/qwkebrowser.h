#pragma once

#include <QSet>
#include <QWebEnginePage>
#include <QWebEngineView>

class QUrl;

// Decides which main-frame addresses the view may go to; the account side
// owns the rule, so the module needs nothing of it but this pointer.
using NavigationRule = bool (*)(const QUrl &url);

// The sign-in view's page: it keeps the main frame where its rule allows
// (none without one), refuses certificate errors and keeps page console
// output out of the log, where a page could otherwise write its sign-in tag.
class WebSignInPage : public QWebEnginePage
{
    Q_OBJECT
public:
    WebSignInPage(QObject *parent, NavigationRule allow);

signals:
    // A main-frame navigation that was refused; the address is not logged.
    void navigationRefused(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    bool certificateError(const QWebEngineCertificateError &error) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;

private:
    NavigationRule m_allow;
};

// A web view that loads an address given as text and relays its address and
// title changes as text. Its events stay with the web view's own handlers,
// whose context-menu handling a right-click needs.
class QWKEBrowser : public QWebEngineView
{
    Q_OBJECT
public:
    QWKEBrowser(QWidget *parent, NavigationRule allow);
    ~QWKEBrowser() override;

    static const QSet<QWKEBrowser *> &registry();

signals:
    void titleChanged(QString title);
    void urlChanged(QString url);
    void alertBox(QString text);

public slots:
    void onUrlChanged(const QUrl &url);
    void onTitleChanged(const QString &title);
};

// What the program resolves after loading the module: a view of `parent`
// under `allow`. It loads an address through its "url" property.
extern "C" Q_DECL_EXPORT QWidget *tonaria_make_web_view(QWidget *parent, NavigationRule allow);
