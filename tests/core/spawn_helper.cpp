// A program for the tests of what outlives it: it starts children the way the
// program does and waits to be killed.
//   spawn_helper children <data> <work> <note>...   "sleep 300" with channels and
//       quiet; this run's record in <data> notes each <note> (made empty); prints
//       "pids <a> <b>", "work <folder>" and "ready"
#include "ChildProcess.h"
#include "RunFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4 || args.at(1) != QLatin1String("children"))
        return 2;
    const QString work = runfiles::begin(args.at(2), args.at(3));
    for (int i = 4; i < args.size(); ++i) {
        runfiles::note(args.at(i));
        QFile(args.at(i)).open(QIODevice::WriteOnly);
    }
    QFile(work + QStringLiteral("intermediate.wav")).open(QIODevice::WriteOnly);
    ChildProcess withChannels;
    withChannels.start(QStringLiteral("sleep"), {QStringLiteral("300")});
    withChannels.process()->waitForStarted(10000);
    ChildProcess quiet;
    quiet.startQuiet(QStringLiteral("sleep"), {QStringLiteral("300")});
    std::printf("pids %lld %lld\nwork %s\nready\n", withChannels.processId(), quiet.processId(),
                qPrintable(work));
    std::fflush(stdout);
    return app.exec();
}
