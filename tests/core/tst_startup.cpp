/*
 * Runs the startup steps on a real data folder: unpacking the bundled tools, repairing them,
 * recovering from a failed unzip, filling gUserInfo and choosing renderers and a private work
 * folder. The cases run in the order they are declared and build on each other through the folder
 * on disk. firstStartUnpacks() leaves the tools that the next ones keep, remove or damage, so
 * moving a case can change what it tests.
 */
#include "Paths.h"
#include "Startup.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestStartup : public QObject
{
    Q_OBJECT
    QString data;
    // Ends with a slash, so a tool's name can be appended directly.
    QString tools;

    // Gives the permission bits of what the path leads to, links followed. The -1 for a failed
    // stat() equals no real mode, and masked with 022 it is not 0 either, so a missing path fails
    // those checks too.
    static int mode(const QString &path)
    {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return -1;
        return st.st_mode & 07777;
    }

private slots:
    void initTestCase()
    {
        initTonariaBundle();
        QStandardPaths::setTestModeEnabled(true);
        // An organisation folder of our own, so that removing the data folder's
        // parent touches no other test's files.
        QCoreApplication::setOrganizationName(QStringLiteral("tst_startup_parent"));
        // Asked for only after test mode and the organisation name are set, because the path is
        // kept and its parent is deleted below.
        data = appDataFolder();
        tools = data + "/STD/";
        QDir(data).removeRecursively();
        // The data folder's parents may be missing on a fresh account.
        QDir(QFileInfo(data).path()).removeRecursively();
    }

    void firstStartUnpacks()
    {
        QCOMPARE(startup::prepareDataFolder(), data);
        QCOMPARE(mode(data), 0700);
        // True means that tools were unpacked. False covers both nothing to do and a failed
        // unpack, as the cases below show.
        QVERIFY(startup::ensureTools(data));
        for (const char *tool : {"ffmpeg", "ffprobe", "mpv"}) {
            QCOMPARE(mode(tools + tool), 0755);
        }
        QVERIFY(QFileInfo(tools + "lib").isDir());
        QCOMPARE(mode(data + "/STD.zip"), 0600);
        // Neither group nor others may write to the folder the programs are started from.
        QCOMPARE(mode(tools) & 022, 0);
        // The unpacked tools run.
        QProcess p;
        p.start(tools + "ffprobe", {"-version"});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
    }

    void laterStartDoesNothing()
    {
        const QDateTime before = QFileInfo(tools + "ffmpeg").lastModified();
        // With the archive copy gone, a needless unpack would show as a new STD.zip, besides
        // changing the tool's time.
        QFile::remove(data + "/STD.zip");
        QVERIFY(!startup::ensureTools(data));
        QVERIFY(!QFile::exists(data + "/STD.zip"));
        QCOMPARE(QFileInfo(tools + "ffmpeg").lastModified(), before);
    }

    void missingToolIsRestored()
    {
        // The case above also removed STD.zip, so the restore has to work without an archive copy
        // in the data folder.
        QVERIFY(QFile::remove(tools + "mpv"));
        QVERIFY(startup::ensureTools(data));
        QVERIFY(QFileInfo(tools + "mpv").isExecutable());
    }

    void damagedCopyIsRefreshed()
    {
        QFile zip(data + "/STD.zip");
        QVERIFY(zip.open(QIODevice::WriteOnly | QIODevice::Truncate));
        zip.write("not a zip");
        zip.close();
        // A tool has to be missing too, since a complete set makes ensureTools() return before it
        // needs the archive.
        QVERIFY(QFile::remove(tools + "ffprobe"));
        QVERIFY(startup::ensureTools(data));
        QVERIFY(QFileInfo(tools + "ffprobe").isExecutable());
        // The 9 bytes written above must have been replaced by a copy as large as the bundled
        // archive.
        QCOMPARE(QFileInfo(data + "/STD.zip").size(), QFile(":/Res/ffmpeg/STD.zip").size());
    }

    // An unzip that fails, leaves tools out or never ends: nothing half-made
    // stays, and the next start unpacks again.
    void failedUnpackIsRemoved_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<QString>("logged");
        // The scripts stand in for unzip and take their fourth argument as the folder to unpack
        // into.
        const QString partial = "mkdir -p \"$4/STD\"; echo x > \"$4/STD/ffmpeg\"; ";
        // The three tools are in place here, so the exit code alone must make the unpack fail.
        QTest::newRow("exit code") << partial + "echo x > \"$4/STD/ffprobe\"; "
                                                "echo x > \"$4/STD/mpv\"; exit 9"
                                   << 60000 << "unzip exit code 9";
        QTest::newRow("tools missing") << partial + "exit 0" << 60000 << "tools missing";
        // exec puts sleep in the shell's place, so ending the started process ends the sleep as
        // well.
        QTest::newRow("never ends") << partial + "exec sleep 600" << 500 << "did not end";
        // An empty script makes the test pass a path where no program exists.
        QTest::newRow("no unzip") << QString() << 60000 << "did not start";
    }
    void failedUnpackIsRemoved()
    {
        QFETCH(QString, script);
        QFETCH(int, waitMs);
        QFETCH(QString, logged);
        QTemporaryDir bin;
        QString fake = bin.filePath("unzip");
        if (script.isEmpty()) {
            fake = bin.filePath("missing");
        } else {
            QFile f(fake);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(("#!/bin/sh\n" + script + "\n").toUtf8());
            f.close();
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        }
        startup::prepareDataFolder();
        // Without the tools folder ensureTools() has to call the fake unzip.
        QVERIFY(QDir(tools).removeRecursively());
        // Also a check: QtTest fails the case if no warning matching this text arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(logged));
        QElapsedTimer t;
        t.start();
        QVERIFY(!startup::ensureTools(data, fake, waitMs));
        // Far below the script's 600 seconds, so the 500 ms limit really cut it off.
        QVERIFY(t.elapsed() < 30000);
        const QStringList left = QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Only the archive copy may stay: neither STD nor a folder used while unpacking.
        QCOMPARE(left, QStringList{"STD.zip"});

        QVERIFY(startup::ensureTools(data));
        QVERIFY(startup::toolsPresent(tools));
        QCOMPARE(QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({"STD", "STD.zip"}));
    }

    void runFillsPaths()
    {
        startup::run();
        // absolutePath() drops the trailing slash of tools, so the expected path has a single one.
        QCOMPARE(gUserInfo->ffmpegPath, QDir(tools).absolutePath() + "/ffmpeg");
        QCOMPARE(gUserInfo->ffprobePath, QDir(tools).absolutePath() + "/ffprobe");
        QCOMPARE(gUserInfo->mpvPath, QDir(tools).absolutePath() + "/mpv");
        QCOMPARE(gUserInfo->soundBase, QString("qrc:/Res/STD/"));
        QVERIFY(gUserInfo->workFolder.endsWith("/"));
        QVERIFY(QFileInfo(gUserInfo->workFolder).isDir());
        QCOMPARE(mode(gUserInfo->workFolder), 0700);
    }

    // The program's renderers go in only where the user chose none.
    void renderersKeepTheUsersChoice()
    {
        // qgetenv() gives a null array for an unset variable and an empty one for a variable set
        // to nothing. The isNull() tests at the end rely on that to restore either state.
        const QByteArray gl = qgetenv("QT_XCB_GL_INTEGRATION");
        const QByteArray quick = qgetenv("QT_QUICK_BACKEND");
        qunsetenv("QT_XCB_GL_INTEGRATION");
        qputenv("QT_QUICK_BACKEND", "rhi");
        startup::chooseRenderers();
        QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("none"));
        QCOMPARE(qgetenv("QT_QUICK_BACKEND"), QByteArray("rhi"));
        qunsetenv("QT_QUICK_BACKEND");
        startup::chooseRenderers();
        QCOMPARE(qgetenv("QT_QUICK_BACKEND"), QByteArray("software"));
        gl.isNull() ? qunsetenv("QT_XCB_GL_INTEGRATION") : qputenv("QT_XCB_GL_INTEGRATION", gl);
        quick.isNull() ? qunsetenv("QT_QUICK_BACKEND") : qputenv("QT_QUICK_BACKEND", quick);
    }

    void foreignWorkFolderIsRefused()
    {
        const QString own = startup::prepareWorkFolder();
        QVERIFY(QDir(own).removeRecursively());
        const QString elsewhere = QDir::tempPath() + "/tonaria-elsewhere";
        QDir().mkpath(elsewhere);
        // chopped(1) drops the final slash, so that the link takes the folder's own name. Removing
        // that name later deletes the link, not its target.
        QVERIFY(QFile::link(elsewhere, own.chopped(1)));
        const QString chosen = startup::prepareWorkFolder();
        QVERIFY(chosen != own);
        // The fallback lies inside the data folder.
        QVERIFY(chosen.startsWith(data));
        QVERIFY(isOwnPrivateFolder(chosen));
        QFile::remove(own.chopped(1));
        QDir(elsewhere).removeRecursively();

        // A plain file in its place is refused too; an own folder left open is closed.
        QFile file(own.chopped(1));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(startup::prepareWorkFolder() != own);
        QVERIFY(file.remove());
        QVERIFY(QDir().mkdir(own));
        // This is mode 0705; the folder is kept in use but must come back as 0700.
        QVERIFY(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadOther | QFile::ExeOther));
        QCOMPARE(startup::prepareWorkFolder(), own);
        QCOMPARE(mode(own), 0700);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
