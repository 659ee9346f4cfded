/*
 * Provides the web engine view that the exported factory function creates, with a page that
 * applies the caller's navigation rule. Address and title changes from the engine pass through
 * slots that emit them again as text. Each view is in a shared set from construction to
 * destruction.
 */
#include "qwkebrowser.h"

#include <QWebEngineCertificateError>
#include <QWebEngineSettings>

namespace {

QSet<QWKEBrowser *> &liveViews()
{
    static QSet<QWKEBrowser *> views;
    return views;
}

} // namespace

WebSignInPage::WebSignInPage(QObject *parent, NavigationRule allow)
    : QWebEnginePage(parent), m_allow(allow)
{
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
}

bool WebSignInPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // Without a rule, main-frame navigation is refused; subframes skip the rule and go to the base
    // class.
    if (isMainFrame && !(m_allow && m_allow(url))) {
        emit navigationRefused(url);
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

bool WebSignInPage::certificateError(const QWebEngineCertificateError &)
{
    // Returning false rejects the certificate, so the load does not continue.
    return false;
}

void WebSignInPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                             const QString &)
{}

QWKEBrowser::QWKEBrowser(QWidget *parent, NavigationRule allow) : QWebEngineView(parent)
{
    liveViews().insert(this);
    // The view is the page's parent and so deletes it.
    setPage(new WebSignInPage(this, allow));
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_KeyCompression);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    // The class's own urlChanged hides the base signal, so the base one is named explicitly.
    connect(this, &QWebEngineView::urlChanged, this, &QWKEBrowser::onUrlChanged);
    connect(this, &QWebEngineView::titleChanged, this, &QWKEBrowser::onTitleChanged);
}

QWKEBrowser::~QWKEBrowser()
{
    liveViews().remove(this);
}

const QSet<QWKEBrowser *> &QWKEBrowser::registry()
{
    return liveViews();
}

void QWKEBrowser::onUrlChanged(const QUrl &url)
{
    // This emits the QString signal declared in this class, not the base signal connected to this
    // slot, so it does not loop.
    emit urlChanged(url.toString());
}

void QWKEBrowser::onTitleChanged(const QString &title)
{
    emit titleChanged(title);
}

QWidget *tonaria_make_web_view(QWidget *parent, NavigationRule allow)
{
    return new QWKEBrowser(parent, allow);
}
