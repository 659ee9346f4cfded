#pragma once

// What the benchmarks of the noise-suppression and background-music pages share:
// waiting on the page, and the shell loop that they are measured against.

#include "BenchKit.h"
#include "FfmpegJob.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <functional>
#include <vector>

namespace effectbench {

using testsupport::waitFor;
// One word for the shell.
inline QString quoted(const QString &arg)
{
    return testsupport::shellQuoted(arg);
}

// One line of the loop; an ffmpeg run gets the options the job runner adds.
inline QString commandLine(const QString &program, QStringList args, bool ffmpeg)
{
    if (ffmpeg)
        args << "-hide_banner"
             << "-y"
             << "-progress" << FfmpegJob::newProgressFile();
    QStringList parts{quoted(program)};
    for (const QString &a : args)
        parts << quoted(a);
    return parts.join(QLatin1Char(' ')) + QStringLiteral(" </dev/null >/dev/null 2>&1\n");
}

// Runs `script` with bash and returns its wall time in ms, or -1 when it failed.
inline qint64 runLoop(const QString &scriptPath, const QString &script)
{
    QFile f(scriptPath);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    f.write(("set -e\n" + script).toUtf8());
    f.close();
    QElapsedTimer timer;
    timer.start();
    const int rc = QProcess::execute("/bin/bash", {scriptPath});
    return rc == 0 ? timer.elapsed() : -1;
}

// The middle of the figures: rounds that alternate page and loop, so that a load
// change on the shared machine does not fall on one side only.
inline qint64 median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace effectbench
