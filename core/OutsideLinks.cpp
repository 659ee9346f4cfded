/*
 * Looks up web addresses in an INI file and hands them to the desktop. Each page maps to a key in
 * the "Url" group, whose value is read and filtered on every request, and an address that fails
 * the filter ends as an empty URL that is not opened.
 */
#include "OutsideLinks.h"

#include "Paths.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QSettings>

QString appSettingsFile()
{
    return appDataFolder() + QStringLiteral("/Set.ini");
}

QUrl outsideAddress(const QString &key, const QString &file)
{
    if (!QFileInfo::exists(file))
        return QUrl();
    // An unquoted comma makes QSettings read a list, whose toString() is empty, so an address with
    // a comma needs quotes in the file.
    QSettings ini(file, QSettings::IniFormat);
    ini.setIniCodec("GBK");
    const QUrl url(ini.value(key).toString().trimmed(), QUrl::TolerantMode);
    // Only web pages: a setting must not make the browser call start a local program.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return url;
}

namespace outside {

QUrl address(Page page)
{
    switch (page) {
    case Page::Help:
        return outsideAddress(QStringLiteral("Url/Help"));
    case Page::Service:
        return outsideAddress(QStringLiteral("Url/Service"));
    case Page::Feedback:
        return outsideAddress(QStringLiteral("Url/Feedback"));
    case Page::Group:
        return outsideAddress(QStringLiteral("Url/Group"));
    }
    return QUrl();
}

bool open(Page page)
{
    const QUrl url = address(page);
    if (url.isEmpty())
        return false;
    QDesktopServices::openUrl(url);
    return true;
}

} // namespace outside
