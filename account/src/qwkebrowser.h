#pragma once

#include <QSet>
#include <QWebEnginePage>
#include <QWebEngineView>

// The sign-in view's page: it keeps the main frame on https (or loopback
// http), refuses certificate errors and keeps page console output out of
// the log, where a page could otherwise write its sign-in tag.
class WebSignInPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit WebSignInPage(QObject *parent);

signals:
    // A main-frame navigation that was refused; the address is not logged.
    void navigationRefused(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    bool certificateError(const QWebEngineCertificateError &error) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;
};

// A web view that loads an address given as text and relays its address and
// title changes as text. Its events stay with the web view's own handlers,
// whose context-menu handling a right-click needs.
class QWKEBrowser : public QWebEngineView
{
    Q_OBJECT
public:
    explicit QWKEBrowser(QWidget *parent);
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
