#pragma once

#include <QString>
#include <QUrl>

// Outside web addresses, read from "Set.ini" in the data folder:
//
//   [Url]
//   Help=https://...       online help page
//   Service=https://...    customer-service chat
//   Feedback=https://...   user-feedback page
//   Group=https://...      users' chat-group invite page
//
// The program never writes that file. A missing file or key, or an address
// that is not http or https, gives an empty URL: the link then does nothing.
QString appSettingsFile();
QUrl outsideAddress(const QString &key, const QString &file = appSettingsFile());

namespace outside {

enum class Page
{
    Help,
    Service,
    Feedback,
    Group
};

// The configured address of `page`, or an empty URL.
QUrl address(Page page);

// Hands the page's address to the desktop's browser; an empty or refused
// address opens nothing. True when handed on.
bool open(Page page);

} // namespace outside
