#pragma once

#include <QString>
#include <QUrl>

// Outside web addresses, read from "Set.ini" in the data folder:
//
//   [Url]
//   CustomerService=https://...
//
// The program never writes that file. A missing file or key, or an address
// that is not http or https, gives an empty URL: the link then does nothing.
QString appSettingsFile();
QUrl outsideAddress(const QString &key, const QString &file = appSettingsFile());
