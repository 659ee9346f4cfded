#pragma once

#include <QMap>
#include <QSize>
#include <QString>
#include <QVector>

namespace art {

// One file to draw. A manifest line with a {…} group in its path expands to several.
struct Entry
{
    QString path;    // resource path without the leading ":/"
    QSize size;      // pixels
    QString painter; // name of the drawing routine
    QMap<QString, QString> params;
    int state = 0;      // position in a {a,b,c} group: 0 normal, 1 hover, 2 pressed, 3 disabled
    int frame = 0;      // position in a {00..32} group
    int frameCount = 1; // length of that group
    int line = 0;       // manifest line, for messages

    bool isGif() const { return path.endsWith(QLatin1String(".gif")); }
};

// Parses the manifest text. Returns false with a message naming the line on the
// first malformed line.
bool parseManifest(const QString &text, QVector<Entry> *entries, QString *error);
bool readManifest(const QString &file, QVector<Entry> *entries, QString *error);

} // namespace art
