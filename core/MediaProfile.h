#pragma once

#include <QMetaType>
#include <QString>

// One input file as the probe described it; copied whole into every job row.
struct MediaProfile
{
    QString filePath;
    QString fileName;
    QString baseName;
    QString format;
    qint32 durationMs = 0;
    QString bitrate;
    QString sizeText;
    QString pcmCodec;
};

Q_DECLARE_METATYPE(MediaProfile)

// Registers "MediaProfile" for queued signals; safe to call more than once.
void registerMediaProfile();
