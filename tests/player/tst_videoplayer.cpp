/*
 * Drives the preview controller against real mpv processes and checks both sides of it. A typical
 * test lets a VideoPlayer start mpv on its own socket, then connects an MpvClient to the same
 * socket and compares what mpv reports with the controller's own count, volume and state. Process
 * lists show whether mpv was started, replaced or ended. Commands take effect asynchronously, so
 * results are polled with QTRY macros, which also run the event loop the controller depends on.
 * The tests share the generated sound files and the global mpv path, and after each one no mpv may
 * be left.
 */
#include "VideoPlayer.h"

#include "ChildProcess.h"
#include "MpvClient.h"
#include "TestMedia.h"
#include "UserInfoManager.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QList<int> mpvProcesses()
{
    return testmedia::childProcesses("mpv");
}

// A killed child keeps its /proc entry until its parent reaps it, so the existence of the entry
// alone does not mean that the process runs.
bool isZombie(int pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state letter follows the program name, which stands in parentheses and may itself hold
    // spaces or a parenthesis. Searching for the last one is therefore needed: in "12 (a) b) Z 1"
    // it finds the one before " Z", and two characters on is the state.
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

// One mpv runs, and it is not one of `before`.
bool replaced(const QList<int> &before)
{
    const QList<int> now = mpvProcesses();
    // The count must be exactly one, so the gap between the old process and the new one, or a
    // moment with both, does not pass as a replacement.
    return now.size() == 1 && !before.contains(now.first());
}

// The one mpv that a controller has just started, once it runs as mpv (the
// start returns before the child has become mpv).
QList<int> startedMpv()
{
    QList<int> now;
    QElapsedTimer t;
    t.start();
    while ((now = mpvProcesses()).size() != 1 && t.elapsed() < 10000)
        QTest::qWait(10);
    // On a timeout this is whatever was last seen, possibly an empty list, so a caller that needs
    // the pid must check the size before it uses first().
    return now;
}

int msOf(const QTime &t)
{
    // Milliseconds since midnight, as the controller's count is a QTime that starts at 0:00:
    // QTime(0, 0, 1) gives 1000.
    return QTime(0, 0).msecsTo(t);
}

} // namespace

class TestVideoPlayer : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString tone;  // 8 s
    QString other; // 8 s, a name that looks like an option
    QString bad;   // not media at all

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        testmedia::useSystemTools();
        QVERIFY(QFileInfo(gUserInfo->mpvPath).isExecutable());
        tone = dir.filePath("tone.wav");
        other = dir.filePath("-other tone.wav");
        bad = dir.filePath("bad.wav");
        QVERIFY(testmedia::tone(tone, 8.0));
        QVERIFY(testmedia::generate(
            other, {"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=44100:duration=8"}));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The text reaches the disk when f is destroyed at the end of this function, before a test
        // can play it.
        f.write("not a sound\n");
    }

    void cleanup()
    {
        // Every test ends its players: no mpv may outlive them.
        QTRY_VERIFY(mpvProcesses().isEmpty());
        // unplayableInputIsHarmless() points this global at a program that does not exist; without
        // the reset the tests after it could not start mpv.
        gUserInfo->mpvPath = "/usr/bin/mpv";
    }

    void commandLine()
    {
        // The list is compared as a whole, so the order counts too. WId(-1) is the largest
        // unsigned 64-bit number, and the volume is doubled on its way to mpv: 50 becomes 100. The
        // file comes last as an absolute path, whose leading slash keeps a name such as "-a.mp3"
        // from being read as an option.
        const QStringList expected{"--wid=18446744073709551615",
                                   "--audio-display=no",
                                   "--no-video",
                                   "--input-ipc-server=/run/x/a.sock",
                                   "--no-config",
                                   "--no-msg-color",
                                   "--no-fs",
                                   "--no-input-default-bindings",
                                   "--input-vo-keyboard=no",
                                   "--no-input-cursor",
                                   "--cursor-autohide=no",
                                   "--loop-playlist=inf",
                                   "--volume=100",
                                   "/music/-a.mp3"};
        QCOMPARE(VideoPlayer::arguments(WId(-1), 50, "/run/x/a.sock", "/music/-a.mp3"), expected);
        const QStringList dialog = VideoPlayer::arguments(WId(1), 35, "/s", "/f");
        QCOMPARE(dialog.first(), QStringLiteral("--wid=1"));
        // Index 12 is the volume's place in the list above, and 35 doubled is 70.
        QCOMPARE(dialog.at(12), QStringLiteral("--volume=70"));
    }

    void socketsArePrivateAndDistinct()
    {
        VideoPlayer a(WId(-1)), b(WId(1));
        QVERIFY(!a.socketPath().isEmpty());
        QVERIFY(a.socketPath() != b.socketPath());
        const QString folder = QFileInfo(a.socketPath()).absolutePath();
        QCOMPARE(QFileInfo(b.socketPath()).absolutePath(), folder);
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty())
            QCOMPARE(folder, QFileInfo(runtime).absoluteFilePath());
        struct stat st;
        // lstat() does not follow a symbolic link, so a link in place of the folder would be
        // judged by its own mode and fail the check for 0700.
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QCOMPARE(st.st_uid, ::getuid());
    }

    void playPauseResume()
    {
        VideoPlayer p(WId(-1));
        p.play(tone);
        QTRY_COMPARE(mpvProcesses().size(), 1);
        MpvClient mpv;
        QTRY_VERIFY(mpv.open(p.socketPath()));
        QTRY_COMPARE(mpv.get("path").toString(), tone);
        QCOMPARE(mpv.get("volume").toDouble(), 100.0); // the new controller's 50, doubled
        QCOMPARE(mpv.get("pause").toBool(), false);
        QTRY_VERIFY(mpv.timePos() > 0.2); // the sound server takes a moment to start
        const double t0 = mpv.timePos();
        QTest::qWait(600);
        // Half of the 0.6 s waited is enough, which leaves room for a slow machine but still tells
        // playing from standing still.
        QVERIFY2(mpv.timePos() > t0 + 0.3, "mpv does not play in real time");
        QVERIFY(msOf(p.getCurrentTime()) >= 400);

        // The argument says whether to play, not whether to pause: false pauses and true resumes.
        p.pause(false);
        QTRY_COMPARE(mpv.get("pause").toBool(), true);
        // The position may settle once after the pause takes effect: wait
        // until two reads apart agree.
        double t1 = -1;
        // The lambda runs anew on each retry and reads the position twice, 200 ms apart. It leaves
        // the settled value in t1, which the checks below use as the reference.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const double before = mpv.timePos();
                QTest::qWait(200);
                t1 = mpv.timePos();
                return t1 == before;
            }(),
            10000);
        // Two clocks have to hold still here: mpv's position and the time the controller counts by
        // itself.
        const QTime counted = p.getCurrentTime();
        QTest::qWait(500);
        QCOMPARE(mpv.timePos(), t1);
        QCOMPARE(p.getCurrentTime(), counted);

        p.pause(true);
        QTRY_COMPARE(mpv.get("pause").toBool(), false);
        QTest::qWait(500);
        QVERIFY(mpv.timePos() > t1 + 0.2);
        QVERIFY(p.getCurrentTime() > counted);
    }

    void pauseFollowsItsArgument()
    {
        VideoPlayer p(WId(-1));
        p.play(tone);
        MpvClient mpv;
        QTRY_VERIFY(mpv.open(p.socketPath()));

        p.pause(true); // already playing: still playing afterwards
        // A volume is sent only during playback and held back while paused, so its arrival in mpv
        // shows that the call above did not toggle playback into a pause.
        p.setVolume(30);
        QTRY_COMPARE(mpv.get("volume").toDouble(), 60.0);

        p.pause(false);
        // If pause() toggled, this second call would resume playback and the check below would
        // fail.
        p.pause(false);
        QTRY_COMPARE(mpv.get("pause").toBool(), true);
        p.pause(true);
        QTRY_COMPARE(mpv.get("pause").toBool(), false);
        p.setVolume(20);
        QTRY_COMPARE(mpv.get("volume").toDouble(), 40.0);
    }

    void seekLandsAndPlays()
    {
        VideoPlayer p(WId(-1));
        p.play(tone);
        MpvClient mpv;
        QTRY_VERIFY(mpv.open(p.socketPath()));
        p.pause(false);
        QTRY_COMPARE(mpv.get("pause").toBool(), true);

        p.setCurrent(4000.7f);
        // The position is given in milliseconds and the fraction is dropped, so 4000.7 counts as
        // exactly 4 s. No events run between the two lines, so the count cannot have moved on yet.
        QCOMPARE(p.getCurrentTime(), QTime(0, 0, 4));
        QTRY_COMPARE(mpv.get("pause").toBool(), false); // a seek always plays
        // Wide: a loaded machine starts mpv's audio output late.
        QTRY_VERIFY_WITH_TIMEOUT(mpv.timePos() >= 4.0, 15000);
        // The lower bound alone would also pass if mpv had gone far beyond the target.
        QVERIFY(mpv.timePos() < 5.0);
        QTest::qWait(300);
        QVERIFY(p.getCurrentTime() > QTime(0, 0, 4)); // the count runs again

        p.setCurrent(1000);
        // mpv stood past 4 s, so a position below 2 s can only come from the backward seek; the
        // next line then rules out a jump to the very start.
        QTRY_VERIFY(mpv.timePos() < 2.0);
        QVERIFY(mpv.timePos() >= 1.0);
    }

    // Commands given before mpv has bound its socket reach it once it has.
    void commandsBeforeTheConnection()
    {
        VideoPlayer p(WId(-1));
        p.play(tone);
        // play() returns before the connection stands, so the three calls below have to be kept
        // and delivered in order: volume 30 while playing, then the pause, then 35 while paused.
        QVERIFY(!p.isConnected());
        p.setVolume(30);
        p.pause(false);
        p.setVolume(35);
        MpvClient mpv;
        QTRY_VERIFY(mpv.open(p.socketPath()));
        QTRY_VERIFY(p.isConnected());
        QTRY_COMPARE(mpv.get("pause").toBool(), true);
        // Paused, the second volume waits for the resume.
        QTRY_COMPARE(mpv.get("volume").toDouble(), 60.0);
        p.pause(true);
        QTRY_COMPARE(mpv.get("volume").toDouble(), 70.0);

        // A seek given at once lands, although mpv refuses seeks until the file
        // is loaded: the first position past the start is the seek's.
        p.play(other);
        // play() has replaced the first mpv, so this seek is meant for a process that has no
        // connection yet.
        p.setCurrent(6000);
        QTRY_VERIFY(mpv.open(p.socketPath()));
        double first = -1;
        QElapsedTimer t;
        t.start();
        while (first < 0 && t.elapsed() < 20000) {
            const double now = mpv.timePos();
            // Had the file played from its beginning, the first position caught here would lie
            // near 0.5, far below the 6.0 asked for. If no position comes within 20 s, first stays
            // at -1 and the check fails as well.
            if (now >= 0.5)
                first = now;
            else
                QTest::qWait(20);
        }
        QVERIFY2(first >= 6.0, qPrintable(QString::number(first)));
        QCOMPARE(mpv.get("path").toString(), other);
        QCOMPARE(mpv.get("pause").toBool(), false);
    }

    // mpv does not read its standard input: what the position queries leave
    // there stays small however long the preview runs.
    void standardInputStaysSmall()
    {
        VideoPlayer p(WId(-1));
        p.play(tone);
        MpvClient mpv;
        QTRY_VERIFY(mpv.open(p.socketPath()));
        auto *child = p.findChild<ChildProcess *>();
        QVERIFY(child && child->process());
        qint64 most = 0;
        for (int i = 0; i < 4000; ++i) {
            p.refresh();
            // Running the event loop now and then lets pending writes and replies be handled, as
            // in normal use.
            if (i % 100 == 0)
                QCoreApplication::processEvents();
            // Measured after each refresh, because the peak counts: the amount left at the end
            // could be small although it had grown large in between.
            most = qMax(most, child->process()->bytesToWrite());
        }
        QVERIFY2(most <= 4096 + 64, qPrintable(QString::number(most)));
    }

    void volume()
    {
        VideoPlayer p(WId(-1));
        // Without a process the new value is not even stored, so volume() still gives the initial
        // 50, and the mpv started below begins at 100.
        p.setVolume(30); // no mpv yet: lost
        QCOMPARE(p.volume(), 50);
        p.play(tone);
        MpvClient mpv;
        QTRY_VERIFY(mpv.open(p.socketPath()));
        QCOMPARE(mpv.get("volume").toDouble(), 100.0);

        p.setVolume(30);
        QCOMPARE(p.volume(), 30);
        QTRY_COMPARE(mpv.get("volume").toDouble(), 60.0);
        // A negative value is ignored and leaves the stored volume as it was.
        p.setVolume(-1);
        QCOMPARE(p.volume(), 30);
        p.setVolume(100);
        QTRY_COMPARE(mpv.get("volume").toDouble(), 200.0);

        // Paused: kept, and sent when playback resumes.
        p.pause(false);
        p.setVolume(40);
        QCOMPARE(p.volume(), 40);
        // Gives a volume sent by mistake time to arrive, so that the unchanged 200 below means
        // something.
        QTest::qWait(200);
        QCOMPARE(mpv.get("volume").toDouble(), 200.0);
        p.pause(true);
        QTRY_COMPARE(mpv.get("volume").toDouble(), 80.0);

        // A new file starts at the stored volume.
        p.play(other);
        // The new file runs in a new mpv, so the client has to connect again before it can read
        // anything.
        QTRY_VERIFY(mpv.open(p.socketPath()));
        QCOMPARE(mpv.get("volume").toDouble(), 80.0);
    }

    void stopPausesAndKeepsTheProcess()
    {
        VideoPlayer p(WId(-1));
        p.play(tone);
        MpvClient mpv;
        QTRY_VERIFY(mpv.open(p.socketPath()));
        QTest::qWait(300);
        p.stop();
        QTRY_COMPARE(mpv.get("pause").toBool(), true);
        QTRY_COMPARE(mpvProcesses().size(), 1);
        const QTime counted = p.getCurrentTime();
        // stop() only pauses: the count keeps its place and does not go back to 0.
        QVERIFY(counted > QTime(0, 0));
        QTest::qWait(300);
        QCOMPARE(p.getCurrentTime(), counted);
        p.stop();        // not playing: nothing
        // The order matters, since a seek resumes playback: with stop() first, the sound would go
        // on from 0.
        p.setCurrent(0); // the stop button's sequence: seek to 0, then stop
        p.stop();
        QTRY_COMPARE(mpv.get("pause").toBool(), true);
        QCOMPARE(p.getCurrentTime(), QTime(0, 0));
    }

    void loopsAtEndTime()
    {
        VideoPlayer p(WId(-1));
        int highest = 0;
        QTimer watch;
        // Samples the count every 10 ms while the waits below run the event loop. The timer is
        // declared after p and highest, so it is destroyed before the two objects its lambda
        // refers to.
        connect(&watch, &QTimer::timeout, this,
                [&] { highest = qMax(highest, msOf(p.getCurrentTime())); });
        watch.start(10);

        p.play(tone, QTime(0, 0, 1));
        // Taken right after the start, because the end time of 1 s soon replaces this process and
        // its pid is needed to recognise the change.
        const QList<int> first = startedMpv();
        QCOMPARE(first.size(), 1);
        // The count passes the end time once (to 1089 ms), then mpv starts over.
        QTRY_VERIFY_WITH_TIMEOUT(replaced(first), 5000);
        QVERIFY2(highest >= 1000 && highest <= 1100, qPrintable(QString::number(highest)));
        QVERIFY(msOf(p.getCurrentTime()) < 500);
        MpvClient mpv;
        QTRY_VERIFY(mpv.open(p.socketPath()));
        QVERIFY(mpv.timePos() < 0.6);
        QTRY_COMPARE(mpvProcesses().size(), 1);

        // The end time holds for the next pass, also after quit().
        p.quit();
        QTRY_VERIFY(mpvProcesses().isEmpty());
        // No end time is given this time. The clip lasts 8 s, so a replacement within the 5 s
        // allowed below can only come from the end time set earlier.
        p.play(tone);
        const QList<int> third = startedMpv();
        QTRY_VERIFY_WITH_TIMEOUT(replaced(third), 5000);
    }

    void twoControllersStayApart()
    {
        VideoPlayer a(WId(-1)), b(WId(1));
        a.play(tone);
        b.play(other);
        QTRY_COMPARE(mpvProcesses().size(), 2);
        MpvClient ma, mb;
        QTRY_VERIFY(ma.open(a.socketPath()));
        QTRY_VERIFY(mb.open(b.socketPath()));
        QTRY_COMPARE(ma.get("path").toString(), tone);
        QTRY_COMPARE(mb.get("path").toString(), other);

        a.pause(false);
        b.setVolume(10);
        // Both commands are waited for first. Only once they have arrived do the unchanged values
        // below show that neither reached the other mpv.
        QTRY_COMPARE(ma.get("pause").toBool(), true);
        QTRY_COMPARE(mb.get("volume").toDouble(), 20.0);
        QCOMPARE(mb.get("pause").toBool(), false);
        QCOMPARE(ma.get("volume").toDouble(), 100.0);

        a.quit();
        QTRY_COMPARE(mpvProcesses().size(), 1);
        QCOMPARE(mb.get("pause").toBool(), false);
    }

    void quitAndDestructionLeaveNothing()
    {
        auto p = std::make_unique<VideoPlayer>(WId(-1));
        p->play(tone);
        // Kept in a variable because the path is checked again after the controller has been
        // destroyed.
        const QString socket = p->socketPath();
        QTRY_VERIFY(QFileInfo::exists(socket));
        QTest::qWait(300);
        p->quit();
        QTRY_VERIFY(mpvProcesses().isEmpty());
        QTRY_VERIFY(!QFileInfo::exists(socket));
        QCOMPARE(p->getCurrentTime(), QTime(0, 0));
        QTest::qWait(300); // nothing counts or restarts
        QCOMPARE(p->getCurrentTime(), QTime(0, 0));
        QTRY_VERIFY(mpvProcesses().isEmpty());
        // After quit() there is no process to talk to: these calls must do nothing, and the play()
        // after them must still work.
        p->pause(false);
        p->setCurrent(100);
        p->setVolume(10);
        p->refresh();

        p->play(tone);
        QTRY_COMPARE(mpvProcesses().size(), 1);
        // This time the controller is destroyed in the middle of playback, without quit(), and has
        // to end mpv and leave no socket file by itself.
        p.reset();
        QTRY_VERIFY(mpvProcesses().isEmpty());
        QTRY_VERIFY(!QFileInfo::exists(socket));
    }

    void missingFileIsHarmless()
    {
        VideoPlayer p(WId(-1));
        p.play(tone);
        QTRY_COMPARE(mpvProcesses().size(), 1);
        p.play(dir.filePath("missing.wav")); // ends the previous preview, starts nothing
        QTRY_VERIFY(mpvProcesses().isEmpty());
        QTRY_VERIFY(!QFileInfo::exists(p.socketPath()));
        p.setVolume(30);
        // As before the first play(), a volume set without a running mpv is lost.
        QCOMPARE(p.volume(), 50);
        p.pause(false);
        p.setCurrent(500);
        p.refresh();
        p.stop();
        p.quit();
        QTRY_VERIFY(mpvProcesses().isEmpty());
    }

    void unplayableInputIsHarmless_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("badFile");
        QTest::newRow("missing mpv") << "/nonexistent/mpv" << false;
        QTest::newRow("not a sound") << "/usr/bin/mpv" << true;
    }
    void unplayableInputIsHarmless()
    {
        QFETCH(QString, program);
        QFETCH(bool, badFile);
        // Set before play(), which starts the program named here; cleanup() puts the usual path
        // back after each row.
        gUserInfo->mpvPath = program;
        VideoPlayer p(WId(-1));
        QElapsedTimer t;
        t.start();
        p.play(badFile ? bad : tone);
        QVERIFY2(t.elapsed() < 6000, "the connection wait is not bounded");
        // Runs the event loop so the controller can learn of the failed start or exit before the
        // calls below. A failure must not lead to a restart, unlike the exit with code 0 in
        // cleanExitRestarts().
        QTest::qWait(300);
        p.pause(true);
        p.setVolume(30);
        p.setCurrent(500);
        p.refresh();
        p.stop();
        QTest::qWait(300);
        QTRY_VERIFY(mpvProcesses().isEmpty()); // no restart loop either
        QTRY_VERIFY(!QFileInfo::exists(p.socketPath()));
    }

    void killedMpvIsHarmless()
    {
        VideoPlayer p(WId(-1));
        p.play(tone);
        const QList<int> pids = startedMpv();
        QCOMPARE(pids.size(), 1);
        QCOMPARE(::kill(pids.first(), SIGKILL), 0);
        // Before the event loop lets the controller notice, its socket still
        // looks connected: these writes reach a dead peer and must neither
        // raise SIGPIPE nor restart mpv.
        QElapsedTimer t;
        t.start();
        // Dead: a zombie, or already reaped by Qt's own signal handler.
        const auto dead = [&] {
            return isZombie(pids.first()) || !QFile::exists(QString("/proc/%1").arg(pids.first()));
        };
        // Sleeps without running the event loop, unlike QTest::qWait(), which would let the
        // controller notice the death too early and spoil the case tested here.
        while (!dead() && t.elapsed() < 3000)
            QThread::msleep(5);
        QVERIFY(dead());
        p.setVolume(20);
        p.pause(false);
        p.pause(true);
        p.refresh();
        p.setCurrent(1000);
        // The event loop runs again from here, so the calls after this line meet a controller that
        // has had the chance to notice the loss.
        QTRY_VERIFY(mpvProcesses().isEmpty());
        p.setVolume(30);
        p.pause(true);
        p.stop();
        QTest::qWait(500);
        QTRY_VERIFY(mpvProcesses().isEmpty());
        // SIGKILL gives mpv no chance to tidy up, so its socket file goes away only if the
        // controller sees to it.
        QTRY_VERIFY(!QFileInfo::exists(p.socketPath()));

        p.play(tone);
        MpvClient mpv;
        QTRY_VERIFY(mpv.open(p.socketPath()));
        // The pause and stop calls made around the kill must not carry over into a new preview.
        QCOMPARE(mpv.get("pause").toBool(), false);
    }

    void cleanExitRestarts()
    {
        VideoPlayer p(WId(-1));
        p.play(tone);
        const QList<int> first = startedMpv();
        MpvClient mpv;
        QTRY_VERIFY(mpv.open(p.socketPath()));
        mpv.call({"quit"}); // mpv ends with exit code 0
        QTRY_VERIFY_WITH_TIMEOUT(replaced(first), 5000);
        // The client's old connection ended with the first process, so it has to be opened again
        // to ask the new one for its file.
        QTRY_VERIFY(mpv.open(p.socketPath()));
        QTRY_COMPARE(mpv.get("path").toString(), tone);
    }
};

// A core application is enough, as no window is created: the window ids are plain numbers handed
// to the controllers.
QTEST_GUILESS_MAIN(TestVideoPlayer)
#include "tst_videoplayer.moc"
