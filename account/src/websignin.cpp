/*
 * Builds the sign-in page address from the service settings and a tag, and judges hosts and
 * navigation targets. Both isConfigured and pageUrl go through page(), so a provider counts as
 * configured exactly when an address can be built for it. The tag is inserted unescaped, which
 * works because pageUrl first limits it to ASCII letters and digits.
 */
#include "websignin.h"

#include "ServiceSettings.h"

namespace websignin {

namespace {

QByteArray hostOnly(const QByteArray &hostAndPort)
{
    // A bracketed IPv6 host contains colons itself, so it is cut at the bracket: "[::1]:8080"
    // gives "[::1]". Without a closing bracket the result is empty and matches no loopback name.
    if (hostAndPort.startsWith('[')) {
        const int end = hostAndPort.indexOf(']');
        return end < 0 ? QByteArray() : hostAndPort.left(end + 1);
    }
    const int colon = hostAndPort.lastIndexOf(':');
    return colon < 0 ? hostAndPort : hostAndPort.left(colon);
}

QString origin(const QByteArray &host)
{
    return (isLoopbackHost(host) ? QStringLiteral("http://") : QStringLiteral("https://")) +
           QString::fromLatin1(host);
}

} // namespace

bool isLoginTag(const QString &tag)
{
    if (tag.size() != 32)
        return false;
    for (QChar c : tag) {
        const ushort u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

bool isLoopbackHost(const QByteArray &hostAndPort)
{
    const QByteArray host = hostOnly(hostAndPort).toLower();
    return host == "127.0.0.1" || host == "[::1]" || host == "localhost";
}

namespace {

QUrl page(Provider provider, const AccountServiceSettings &settings, const QString &tag)
{
    if (settings.webSignInHost.isEmpty())
        return QUrl();
    QString text;
    if (provider == Provider::Wechat) {
        text = origin(settings.webSignInHost) + QStringLiteral("/scanlogin/") + tag;
    } else {
        if (settings.qqSignInHost.isEmpty() || settings.qqClientId.isEmpty())
            return QUrl();
        // QQ expects the redirect address as it stands, not percent-encoded.
        text = origin(settings.qqSignInHost) +
               QStringLiteral("/oauth2.0/show?which=Login&display=pc&client_id=") +
               QString::fromLatin1(settings.qqClientId) +
               QStringLiteral("&response_type=token&scope=all&redirect_uri=") +
               origin(settings.webSignInHost) + QStringLiteral("/scanlogin/qqlogin?state=") + tag;
    }
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() ? url : QUrl();
}

} // namespace

bool isConfigured(Provider provider, const AccountServiceSettings &settings)
{
    // Thirty-two zeros have the form of a tag, so the result depends on the settings alone.
    return page(provider, settings, QString(32, QLatin1Char('0'))).isValid();
}

QUrl pageUrl(Provider provider, const AccountServiceSettings &settings, const QString &tag)
{
    return isLoginTag(tag) ? page(provider, settings, tag) : QUrl();
}

bool isAllowedNavigation(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    // QUrl::host() returns an IPv6 address without brackets, hence "::1" here but "[::1]" in
    // isLoopbackHost.
    const QString host = url.host().toLower();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
           host == QLatin1String("localhost");
}

} // namespace websignin
