#pragma once

#include <QByteArray>
#include <QString>

// Where the account web service lives and how requests are signed, read from
// "qskSet.ini" in the data folder. The program never writes that file; a
// missing file or key leaves the value empty, and an empty host or signing
// key makes the requests that need it fail without touching the network.
//
//   [Service]
//   ApiHost=host[:port]        default API host
//   AlternateHost=host[:port]  host mode 1
//   TestHost=host[:port]       host mode 2
//   SignKey=...                the constant shared with the service
//   CaFile=/path/ca.pem        extra trusted CAs; empty uses the system store
//   WebSignInHost=host[:port]  the service's web sign-in pages
//   QQSignInHost=host[:port]   QQ's authorization page
//   QQClientId=...             letters and digits; anything else leaves it empty
//   RequestTimeoutMs=10000     how long a signed request waits for its reply
struct AccountServiceSettings
{
    QByteArray apiHost;
    QByteArray alternateHost;
    QByteArray testHost;
    QByteArray signKey;
    QString caFile;
    QByteArray webSignInHost;
    QByteArray qqSignInHost;
    QByteArray qqClientId;
    long requestTimeoutMs = 0; // 0: the transport's own

    static QString defaultFile();
    static AccountServiceSettings load(const QString &file = defaultFile());
};
