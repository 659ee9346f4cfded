/*
 * Reads the service settings from an INI file into a plain struct, filtering values on the way in.
 * Hosts and the client id pass through character checks that turn an unacceptable value into an
 * empty one, so later code has only emptiness to test. Nothing is cached: each load() reads the
 * file anew and returns its own copy.
 */
#include "ServiceSettings.h"

#include "Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

// A host is a name or address with an optional port; anything that could
// change the rest of the URL (a path, user info, blanks) makes it empty.
QByteArray checkedHost(const QString &value)
{
    const QByteArray host = value.trimmed().toLatin1();
    // "example.org:8443" and "[::1]:8443" pass, while "example.org/x" is refused whole rather than
    // cut at the slash. Only characters are checked, not the form of the host.
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' || c == '[' ||
                        c == ']';
        if (!ok)
            return QByteArray();
    }
    return host;
}

QByteArray checkedClientId(const QString &value)
{
    const QByteArray id = value.trimmed().toLatin1();
    for (char c : id) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return QByteArray();
    }
    return id;
}

} // namespace

QString AccountServiceSettings::defaultFile()
{
    return appDataFolder() + QStringLiteral("/qskSet.ini");
}

AccountServiceSettings AccountServiceSettings::load(const QString &file)
{
    AccountServiceSettings s;
    if (!QFileInfo::exists(file))
        return s;
    QSettings ini(file, QSettings::IniFormat);
    s.apiHost = checkedHost(ini.value(QStringLiteral("Service/ApiHost")).toString());
    s.alternateHost = checkedHost(ini.value(QStringLiteral("Service/AlternateHost")).toString());
    s.testHost = checkedHost(ini.value(QStringLiteral("Service/TestHost")).toString());
    s.webSignInHost = checkedHost(ini.value(QStringLiteral("Service/WebSignInHost")).toString());
    s.qqSignInHost = checkedHost(ini.value(QStringLiteral("Service/QQSignInHost")).toString());
    s.qqClientId = checkedClientId(ini.value(QStringLiteral("Service/QQClientId")).toString());
    // Not trimmed or filtered like the hosts: the key becomes part of the signing text, where
    // every byte counts.
    s.signKey = ini.value(QStringLiteral("Service/SignKey")).toString().toUtf8();
    bool ok = false;
    // A missing key or non-numeric text leaves ok false and the timeout at 0. 10000 is taken; 0,
    // -5 and 60001 are not.
    const long timeout =
        ini.value(QStringLiteral("Service/RequestTimeoutMs")).toString().toLong(&ok);
    // A minute at most: a request that waits longer holds its worker's queue.
    if (ok && timeout > 0 && timeout <= 60000)
        s.requestTimeoutMs = timeout;
    const QString ca = ini.value(QStringLiteral("Service/CaFile")).toString();
    // A relative path counts from the folder of the settings file, not the working directory:
    // "ca.pem" beside /data/qskSet.ini becomes /data/ca.pem. An absolute path is kept.
    if (!ca.isEmpty())
        s.caFile = QFileInfo(QFileInfo(file).absoluteDir(), ca).absoluteFilePath();
    return s;
}
