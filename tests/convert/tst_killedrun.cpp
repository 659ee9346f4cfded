// The program killed in the middle of a conversion (a crash, kill -9): nothing
// it started runs on, nothing stands under the result's name, and the next
// start removes what it left.

#include "RunFiles.h"
#include "TestMedia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Qt Test runs the slots in declaration order on one object, so the second slot works on the
// folder and the printed paths that the first one stored. Run alone, it stops at its first check
// because told is still empty.
class TestKilledRun : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QMap<QString, QString> told; // what the helper printed

private slots:
    void killedMidConversion()
    {
        const QString input = dir.filePath("long.flac");
        QVERIFY(testmedia::tone(input, 600.0, {"-ac", "2"}));
        const QString out = dir.filePath("out"), work = dir.filePath("work");
        QVERIFY(QDir().mkpath(work));
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QStringLiteral(KILLED_RUN_HELPER), {input, out, work});
        QByteArray lines;
        // Output can arrive in pieces, so it is gathered until the whole ready line is in. If
        // nothing new comes for 30 seconds, or the helper exits, the loop ends and the check below
        // prints what did arrive.
        while (!lines.contains("ready\n") && helper.waitForReadyRead(30000))
            lines += helper.readAllStandardOutput();
        for (const QByteArray &line : lines.split('\n')) {
            // Cutting at the first blank only keeps a path with blanks whole: "temp /a b" gives
            // the key temp and the value "/a b". The ready line has no blank and is not stored.
            const int blank = line.indexOf(' ');
            if (blank > 0)
                told.insert(QString::fromLatin1(line.left(blank)),
                            QString::fromLocal8Bit(line.mid(blank + 1)));
        }
        QVERIFY2(lines.contains("ready\n"), lines.constData());
        const qint64 ffmpeg = told.value("ffmpeg").toLongLong();
        const qint64 mpv = told.value("mpv").toLongLong();
        // Children that had already ended by themselves would make the check after the kill pass
        // without proving anything.
        QVERIFY(!testmedia::hasEnded(ffmpeg) && !testmedia::hasEnded(mpv));
        QVERIFY(QFileInfo(told.value("temp")).size() > 0);

        ::kill(pid_t(helper.processId()), SIGKILL);
        QVERIFY(helper.waitForFinished(10000));
        // The children end some time after the helper does, so their end is polled for.
        QTRY_VERIFY_WITH_TIMEOUT(testmedia::hasEnded(ffmpeg) && testmedia::hasEnded(mpv), 2000);
        QVERIFY(!QFileInfo::exists(told.value("result")));
        // Hidden files are not listed without QDir::Hidden, so a hidden leftover does not fail
        // this check; the next slot lists those too.
        QVERIFY(QFileInfo(told.value("result")).dir().entryList(QDir::Files).isEmpty());
    }

    // The next start: the dead run's temporary, progress file and work folder go.
    void nextStartRemovesWhatItLeft()
    {
        const QString data = told.value("data");
        QVERIFY(!data.isEmpty());
        const QString temp = told.value("temp");
        QVERIFY(QFileInfo::exists(temp));
        // The names are taken before begin() so that the later check covers the dead run's files
        // and not those a new run may add.
        const QStringList progress = QDir(data).entryList({QStringLiteral("*_*")}, QDir::Files);
        QVERIFY(!progress.isEmpty());
        const QStringList workFolders =
            QDir(dir.filePath("work")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(workFolders.size(), 1);

        runfiles::begin(data, dir.filePath("work"));
        QVERIFY(!QFileInfo::exists(temp));
        for (const QString &name : progress)
            QVERIFY2(!QFileInfo::exists(data + "/" + name), qPrintable(name));
        QVERIFY(!QFileInfo::exists(dir.filePath("work/" + workFolders.first())));
        QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden), QStringList());
        runfiles::end();
    }
};

QTEST_GUILESS_MAIN(TestKilledRun)
#include "tst_killedrun.moc"
