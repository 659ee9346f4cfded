// What a run of the program leaves when it dies: its children end with it, and
// the next start removes its files, never a live run's or a user's.

#include "RunFiles.h"
#include "TestMedia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

class TestRunFiles : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    struct Helper
    {
        std::unique_ptr<QProcess> process;
        QList<qint64> children;
        QString work;
    };

    // A run of spawn_helper that notes `notes`, with its two children started.
    static Helper startRun(const QString &data, const QString &work, const QStringList &notes)
    {
        Helper h;
        h.process = std::make_unique<QProcess>();
        h.process->start(QStringLiteral(SPAWN_HELPER), QStringList{"children", data, work} + notes);
        QByteArray out;
        while (!out.contains("ready\n") && h.process->waitForReadyRead(20000))
            out += h.process->readAllStandardOutput();
        for (const QByteArray &line : out.split('\n')) {
            if (line.startsWith("pids "))
                for (const QByteArray &pid : line.mid(5).split(' '))
                    h.children << pid.toLongLong();
            if (line.startsWith("work "))
                h.work = QString::fromLocal8Bit(line.mid(5));
        }
        return h;
    }

    static void kill9(Helper &h)
    {
        ::kill(pid_t(h.process->processId()), SIGKILL);
        h.process->waitForFinished(10000);
    }

private slots:
    // Killed with SIGKILL, the program runs no code: its children still end.
    void childrenEndWithTheProgram()
    {
        const QString data = dir.filePath("data1"), work = dir.filePath("work1");
        QVERIFY(QDir().mkpath(data) && QDir().mkpath(work));
        Helper run = startRun(data, work, {});
        QCOMPARE(run.children.size(), 2);
        for (qint64 pid : run.children)
            QVERIFY(pid > 0 && !testmedia::hasEnded(pid));
        kill9(run);
        QTRY_VERIFY_WITH_TIMEOUT(testmedia::hasEnded(run.children.at(0)) &&
                                     testmedia::hasEnded(run.children.at(1)),
                                 2000);
    }

    void nextStartRemovesWhatADeadRunLeft()
    {
        const QString data = dir.filePath("data2"), work = dir.filePath("work2");
        const QString out = dir.filePath("out2");
        QVERIFY(QDir().mkpath(data) && QDir().mkpath(work) && QDir().mkpath(out));
        const QString progress = data + "/43200000_0";
        const QString temporary = out + "/.song.mp3.4711-0.part";
        const QString shared = data + "/43200000_1"; // both runs picked this name
        const QString linked = data + "/43200000_2";
        const QString users = out + "/song.mp3";
        const QString unnoted = data + "/43200000_3";
        QVERIFY(testmedia::writeFile(users, "the user's own song"));
        QVERIFY(testmedia::writeFile(unnoted, "not this run's"));

        Helper dead = startRun(data, work, {progress, temporary, shared, linked});
        Helper live = startRun(data, work, {shared});
        QVERIFY(QFileInfo::exists(dead.work) && QFileInfo::exists(live.work));
        QVERIFY(dead.work != live.work);
        kill9(dead);
        // Something else stands where the dead run had a file: a link is never followed.
        QVERIFY(QFile::remove(linked));
        QVERIFY(QFile::link(users, linked));

        const QString mine = runfiles::begin(data, work);
        QVERIFY(!QFileInfo::exists(progress));
        QVERIFY(!QFileInfo::exists(temporary));
        QVERIFY(!QFileInfo::exists(dead.work));
        QVERIFY(QFileInfo::exists(shared));
        QVERIFY(QFileInfo::exists(live.work));
        QVERIFY(QFileInfo(linked).isSymLink());
        QCOMPARE(testmedia::readFile(users), QByteArray("the user's own song"));
        QCOMPARE(testmedia::readFile(unnoted), QByteArray("not this run's"));
        QVERIFY(mine.startsWith(QDir(work).filePath("run-")));
        QVERIFY(mine.endsWith('/'));
        QVERIFY(QFileInfo(mine).isDir());
        // One record each for the live run and this one; the dead one's went.
        QCOMPARE(QDir(data + "/runs").entryList(QDir::Files).size(), 2);
        QCOMPARE(runfiles::begin(data, work), mine);

        // A clean end takes this run's work folder and record with it.
        runfiles::end();
        QVERIFY(!QFileInfo::exists(mine));
        QCOMPARE(QDir(data + "/runs").entryList(QDir::Files).size(), 1);
        kill9(live);
    }
};

QTEST_GUILESS_MAIN(TestRunFiles)
#include "tst_runfiles.moc"
