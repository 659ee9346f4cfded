#include "OutsideLinks.h"

#include "Paths.h"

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
    const QSettings ini(file, QSettings::IniFormat);
    const QUrl url(ini.value(key).toString().trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return url;
}
