#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

struct AccountServiceSettings;

// The QQ and WeChat web sign-in pages: which tags are taken, which addresses
// they give, and where the page view may go.
namespace websignin {

enum class Provider
{
    QQ,
    Wechat,
};

// The service's own tag form: 32 ASCII letters and digits. A tag ends up in
// a page address and a poll request, so nothing else is taken.
bool isLoginTag(const QString &tag);

// 127.0.0.1, [::1] or localhost, with or without a port.
bool isLoopbackHost(const QByteArray &hostAndPort);

// True when the settings name everything the provider's page needs.
bool isConfigured(Provider provider, const AccountServiceSettings &settings);

// The provider's page for a checked tag; an invalid URL when the tag or the
// settings do not allow one. Loopback hosts are reached over http, all others
// over https.
QUrl pageUrl(Provider provider, const AccountServiceSettings &settings, const QString &tag);

// Main-frame navigation the sign-in view allows: https anywhere (the
// provider's steps cross hosts we do not know), http only to a loopback host.
bool isAllowedNavigation(const QUrl &url);

} // namespace websignin
