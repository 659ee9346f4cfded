#pragma once

#include "Paths.h"
#include "TestMedia.h"
#include "UserInfoManager.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace nskit {

// Fresh work and output folders in `dir`, the system's tools, and a data folder
// for the progress files.
inline void useFolders(const QTemporaryDir &dir, const QString &tag)
{
    testmedia::useSystemTools();
    makePrivateFolder(appDataFolder());
    const QString work = dir.filePath(tag + "/work/");
    QDir().mkpath(work);
    gUserInfo->workFolder = work;
    gUserInfo->setOutputFolder(dir.filePath(tag + "/out"));
}

inline QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

// The progress files a run left in the data folder (they have no suffix).
inline QStringList progressFiles()
{
    QStringList out;
    for (const QString &f : filesIn(appDataFolder()))
        if (!f.contains('.'))
            out << f;
    return out;
}

// No work file, progress file or ffmpeg child is left once a job has ended.
inline void verifyNothingLeft()
{
    QCOMPARE(filesIn(gUserInfo->workFolder), QStringList());
    QCOMPARE(progressFiles(), QStringList());
    QTRY_COMPARE(testmedia::childProcesses("ffmpeg"), QList<int>());
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A script standing in for ffmpeg: it notes each call in `log`, fails any run that
// writes MP3 (after leaving a partial file where it writes) and passes the rest on.
inline void fakeFfmpeg(const QString &path, const QString &log)
{
    writeBytes(path,
               QStringLiteral("#!/bin/sh\n"
                              "echo \"$*\" >> '%1'\n"
                              "mp3=; prev=; out=\n"
                              "case \" $* \" in *' -f mp3 '*) mp3=1;; esac\n"
                              "for a in \"$@\"; do [ \"$a\" = -hide_banner ] && out=$prev; "
                              "prev=$a; case \"$a\" in *.mp3) mp3=1;; esac; done\n"
                              "if [ -n \"$mp3\" ]; then printf partial > \"$out\"; exit 1; fi\n"
                              "exec /usr/bin/ffmpeg \"$@\"\n")
                   .arg(log)
                   .toUtf8());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// White noise with a 1 kHz tone in the first half second of every two.
inline bool noiseWithBursts(const QString &path, int seconds)
{
    return testmedia::generate(
        path,
        {"-f", "lavfi", "-i",
         QString("anoisesrc=color=white:amplitude=0.08:sample_rate=16000:duration=%1").arg(seconds),
         "-f", "lavfi", "-i",
         QString("sine=frequency=1000:sample_rate=16000:duration=%1").arg(seconds),
         "-filter_complex",
         "[1]volume='if(lt(mod(t,2),0.5),0.6,0)':eval=frame[t];[0][t]amix=inputs=2", "-ac", "2"});
}

// mean_volume in dB of `seconds` of `path` from `from` (volumedetect), after
// `filters` when given.
inline double meanVolume(const QString &path, double from, double seconds,
                         const QString &filters = QString())
{
    QProcess p;
    p.start("/usr/bin/ffmpeg",
            {"-hide_banner", "-ss", QString::number(from), "-t", QString::number(seconds), "-i",
             path, "-af", filters.isEmpty() ? "volumedetect" : filters + ",volumedetect", "-f",
             "null", "-"});
    p.waitForFinished(60000);
    const QString log = QString::fromUtf8(p.readAllStandardError());
    const auto m = QRegularExpression("mean_volume: (-?[0-9.]+) dB").match(log);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

} // namespace nskit
