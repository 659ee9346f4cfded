/*
 * Gives tests their media files, scripted replacements for ffmpeg, and a view of running
 * processes. Real audio and video come from the system's ffmpeg and are read back through ffprobe,
 * each run blocking until it ends or its time limit passes. The process helpers read /proc, so
 * they work only on Linux, and both count a zombie as ended.
 */
#include "TestMedia.h"

#include "UserInfoManager.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtDebug>

#include <unistd.h>

namespace testmedia {

void useSystemTools()
{
    gUserInfo->setToolFolder(QStringLiteral("/usr/bin"));
    gUserInfo->setPlayerFolder(QStringLiteral("/usr/bin"));
}

bool generate(const QString &path, const QStringList &args)
{
    QProcess p;
    // With -y ffmpeg overwrites an existing file instead of asking, so a repeated call does not
    // stall on a prompt.
    QStringList all{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    all << args << path;
    p.start(QStringLiteral("/usr/bin/ffmpeg"), all);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << "ffmpeg failed for" << path << p.readAllStandardError();
        return false;
    }
    return true;
}

bool tone(const QString &path, double seconds, const QStringList &extra)
{
    QStringList args{
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds)};
    // Placed after the input and before the path, so ffmpeg takes them as output options, such as
    // a codec or a bit rate.
    args << extra;
    return generate(path, args);
}

// Puts the first audio stream's fields and the container's into one map, keyed by ffprobe's names.
// It stays empty when ffprobe prints nothing.
QMap<QString, QString> probeStreams(const QString &path)
{
    QProcess p;
    p.start(
        QStringLiteral("/usr/bin/ffprobe"),
        {"-v", "error", "-select_streams", "a:0", "-show_entries",
         "stream=codec_name,channels,sample_fmt,bit_rate,sample_rate:format=format_name,duration",
         "-of", "default=nw=1", path});
    p.waitForFinished(30000);
    QMap<QString, QString> values;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    for (const QString &line : lines) {
        // Splits at the first '=' only, so a value may hold more of them; blank lines give -1 and
        // are skipped.
        const int eq = line.indexOf('=');
        if (eq > 0)
            values.insert(line.left(eq), line.mid(eq + 1).trimmed());
    }
    return values;
}

// Writes a shell script that takes ffmpeg's place: it fills its output files, runs `then` and
// exits with `code`. Both `data` and `report` become printf formats inside single quotes, so
// backslash escapes work, a percent sign must be doubled, and a single quote would end the string.
QString standInFfmpeg(const QString &path, const QByteArray &data, const QByteArray &report,
                      const QByteArray &then, int code)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return path;
    // The output is the argument just before -hide_banner, and the report goes to the last one.
    // For "a.wav -hide_banner r.txt", out is a.wav and last is r.txt.
    f.write("#!/bin/sh\nout=\nprev=\nfor a; do [ \"$a\" = -hide_banner ] && out=$prev; "
            "prev=$a; last=$a; done\n");
    if (!data.isEmpty())
        f.write("printf '" + data + "' > \"$out\"\n");
    if (!report.isEmpty())
        f.write("printf '" + report + "' > \"$last\"\n");
    f.write(then + "\nexit " + QByteArray::number(code) + "\n");
    // Closed before anyone runs it, as Linux refuses to execute a file that is still open for
    // writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // The marker lets a comparison tell an absent file from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("<missing>");
}

bool hasEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The process name stands in parentheses and may hold some itself, so the last one ends it. In
    // "7 (a) b) Z 1" the state is two characters further on.
    const int close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) == "Z";
}

// Finds direct children only, not grandchildren. The kernel cuts this name to 15 characters, so a
// longer `name` matches nothing.
QList<int> childProcesses(const QString &name)
{
    QList<int> pids;
    const QString self = QString::number(::getpid());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process may end between the listing and this open, so a failure just skips it.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const int open = line.indexOf('(');
        const int close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QString comm = QString::fromUtf8(line.mid(open + 1, close - open - 1));
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        // rest[0] is the state, rest[1] the parent id; zombies have ended.
        if (rest.size() > 1 && comm == name && rest.at(1) == self.toUtf8() && rest.at(0) != "Z")
            pids << pid;
    }
    return pids;
}

} // namespace testmedia
