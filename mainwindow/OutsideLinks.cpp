/*
 * Looks up a page's address in an ini file and opens it in the browser if it passes the checks. A
 * value of blanks only is trimmed to nothing and counts as not configured.
 */
#include "OutsideLinks.h"

#include "Paths.h"

#include <QDesktopServices>
#include <QSettings>
#include <QUrl>

namespace outside {

QString address(Page page)
{
    const char *key = "/Url/Help";
    switch (page) {
    case Page::Help:
        key = "/Url/Help";
        break;
    case Page::Service:
        key = "/Url/Service";
        break;
    case Page::Feedback:
        key = "/Url/Feedback";
        break;
    case Page::Group:
        key = "/Url/Group";
        break;
    }
    QSettings settings(appDataFolder() + QStringLiteral("/Set.ini"), QSettings::IniFormat);
    // Must be set before the first value is read, or non-ASCII text would be decoded wrongly.
    settings.setIniCodec("GBK");
    return settings.value(QLatin1String(key)).toString().trimmed();
}

bool open(Page page)
{
    const QString text = address(page);
    if (text.isEmpty())
        return false;
    const QUrl url(text, QUrl::TolerantMode);
    // Only web pages: a setting must not make the browser call start a local program.
    const QString scheme = url.scheme().toLower();
    // An address written without a scheme is refused as well.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    QDesktopServices::openUrl(url);
    return true;
}

} // namespace outside
