// The one way jobs write their results: the claim of a name, the temporary that
// ffmpeg writes, the move onto the name after a clean run, and the clean-up.

#include "ChildProcess.h"
#include "JobRun.h"
#include "Paths.h"
#include "TestMedia.h"
#include "UserInfoManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <thread>

// Goes from the parts to the whole: first the format options and the claim of a name by itself,
// then full runs with a fake or a real ffmpeg, then the helpers for work on other threads. Two
// checks come back throughout: what is left in the output folder, and whether the name is free
// again. Each test takes a new folder, so neither files nor held names carry over.
class TestJobRun : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString input;     // 2 s tone
    QString longInput; // 10 min tone, for runs that are still going
    int folderCount = 0;

    // Every entry, hidden ones too.
    static QStringList entries(const QString &folder)
    {
        // Temporaries begin with a dot, so without the hidden flag a leftover would go unseen. The
        // list is sorted by name, and a folder that does not exist gives an empty one.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    QString newFolder()
    {
        // The counter goes up before use, giving out1, out2 and so on, so no two calls share a
        // folder.
        const QString folder = dir.filePath(QString("out%1").arg(++folderCount));
        QDir().mkpath(folder);
        return folder;
    }

    // A request for folder/song.mp3 from the given source. Tests change single fields of it before
    // they start the run.
    JobRun::Request toneRequest(const QString &folder, const QString &source)
    {
        JobRun::Request request;
        request.folder = folder;
        request.stem = "song";
        request.extension = ".mp3";
        // A function and not a list, because the path to write to is not known until the run has
        // claimed a name. The source is captured by value, since the function is used after this
        // helper has returned.
        request.arguments = [source](const QString &writePath) {
            return QStringList{"-i", source, writePath};
        };
        // Fits the 2 s tone; a test on the long input sets its own duration where it matters.
        request.durationMs = 2000;
        request.pollMs = 20;
        return request;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(makePrivateFolder(appDataFolder()));
        testmedia::useSystemTools();
        // Ends with a slash, so that a file name can be put straight after it.
        gUserInfo->workFolder = dir.filePath("work/");
        QVERIFY(QDir().mkpath(gUserInfo->workFolder));
        input = dir.filePath("in.wav");
        QVERIFY(testmedia::tone(input, 2.0));
        longInput = dir.filePath("long.flac");
        QVERIFY(testmedia::tone(longInput, 600.0));
    }

    // Runs after each test and each data row, so an ffmpeg that outlives its test fails there and
    // does not disturb the next count of child processes.
    void cleanup() { QTRY_VERIFY(testmedia::childProcesses("ffmpeg").isEmpty()); }

    // The temporary's suffix says nothing to ffmpeg: the muxer given for it makes
    // the very file that the suffix itself would have made.
    void muxerIsFfmpegsOwnGuess_data()
    {
        QTest::addColumn<QString>("extension");
        for (const char *e : {"mp3", "wav", "flac", "aac", "ogg", "m4a", "wma", "ac3"})
            QTest::newRow(e) << QString(e);
    }
    void muxerIsFfmpegsOwnGuess()
    {
        QFETCH(QString, extension);
        // Asked with a dot and in capitals, such as ".MP3", so the lookup must accept both.
        const QString muxer = jobrun::muxerFor("." + extension.toUpper());
        QVERIFY(!muxer.isEmpty());
        // The bitexact flags keep changing details such as encoder names and random numbers out of
        // the file. Without them two runs could differ in bytes though the format is the same.
        const QStringList common{"-v",       "error",      "-f",      "lavfi",
                                 "-i",       "sine=d=0.5", "-fflags", "+bitexact",
                                 "-flags:a", "+bitexact",  "-y"};
        const QString byName = dir.filePath("guess." + extension);
        // Shaped like a temporary, with a last suffix that tells ffmpeg nothing, so the format has
        // to come from "-f".
        const QString byMuxer = dir.filePath(".guess." + extension + ".part");
        QCOMPARE(QProcess::execute(gUserInfo->ffmpegPath, common + QStringList{byName}), 0);
        QCOMPARE(
            QProcess::execute(gUserInfo->ffmpegPath, common + QStringList{"-f", muxer, byMuxer}),
            0);
        // Guards the comparison below, which two empty files would pass as well.
        QVERIFY(QFileInfo(byName).size() > 0);
        QCOMPARE(testmedia::readFile(byMuxer), testmedia::readFile(byName));
    }

    void outputFormat_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("muxer");
        QTest::addColumn<QStringList>("expected");
        // The output is the last argument, and its options must stand before it, so "-f mp3" goes
        // in just ahead of "o".
        QTest::newRow("before the output")
            << QStringList{"-i", "a", "-ab", "128k", "o"} << "mp3"
            << QStringList{"-i", "a", "-ab", "128k", "-f", "mp3", "o"};
        // This "-f" stands after the input and so belongs to the output. The caller's choice wins
        // over the muxer offered.
        QTest::newRow("the output's own format stays")
            << QStringList{"-i", "a", "-f", "wav", "o"} << "mp3"
            << QStringList{"-i", "a", "-f", "wav", "o"};
        // This "-f" stands before "-i" and describes the input, so the output still needs one of
        // its own.
        QTest::newRow("an input's format is no output's")
            << QStringList{"-f", "concat", "-i", "l", "-c", "copy", "o"} << "mp3"
            << QStringList{"-f", "concat", "-i", "l", "-c", "copy", "-f", "mp3", "o"};
        // An empty muxer name adds nothing, since "-f" with an empty value would make ffmpeg fail.
        QTest::newRow("unknown muxer")
            << QStringList{"-i", "a", "o"} << "" << QStringList{"-i", "a", "o"};
    }
    void outputFormat()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, muxer);
        QFETCH(QStringList, expected);
        QCOMPARE(jobrun::withOutputFormat(args, muxer), expected);
    }

    // While a run writes, nothing stands under the result's name; the name is held.
    void claimHoldsOnlyATemporary()
    {
        const QString folder = newFolder();
        QVERIFY(testmedia::writeFile(folder + "/a.wav", "theirs"));
        jobrun::OutputClaim claim;
        QVERIFY(claim.claim(folder, "a", ".wav"));
        // a.wav exists already, so the claim moves on to the first free number.
        QCOMPARE(claim.path(), folder + "/a_1.wav");
        // The name is held in memory and not by a file on disk, which the next check confirms.
        QVERIFY(outputnames::isOutputPathReserved(claim.path()));
        QVERIFY(!QFileInfo::exists(claim.path()));
        QVERIFY(QFileInfo(claim.writePath()).fileName().startsWith('.'));
        // In the same folder as the result, so that the move at the end stays within one file
        // system and needs no copying.
        QCOMPARE(QFileInfo(claim.writePath()).absolutePath(), folder);
        // The temporary is made by the claim itself, which shows early whether the folder can be
        // written to.
        QVERIFY(QFileInfo(claim.writePath()).isFile());
        QCOMPARE(claim.muxer(), QString("wav"));

        QVERIFY(testmedia::writeFile(claim.writePath(), "data"));
        QVERIFY(claim.commit());
        QCOMPARE(testmedia::readFile(folder + "/a_1.wav"), QByteArray("data"));
        QCOMPARE(testmedia::readFile(folder + "/a.wav"), QByteArray("theirs"));
        // After the commit the file itself guards the name, so the hold is given up.
        QVERIFY(!outputnames::isOutputPathReserved(folder + "/a_1.wav"));
        QCOMPARE(entries(folder), QStringList({"a.wav", "a_1.wav"}));
    }

    // A commit never writes over a file: one made at the name meanwhile sends the
    // result to the next free name.
    void commitPassesOverANameTakenMeanwhile()
    {
        const QString folder = newFolder();
        jobrun::OutputClaim claim;
        QVERIFY(claim.claim(folder, "b", ".mp3"));
        // b.mp3 was free when it was claimed and is taken now, as another program might do during
        // a long run.
        QVERIFY(testmedia::writeFile(folder + "/b.mp3", "theirs"));
        QVERIFY(testmedia::writeFile(claim.writePath(), "ours"));
        QVERIFY(claim.commit());
        // path() can change in commit(), so a caller has to read it afterwards to learn where the
        // result went.
        QCOMPARE(claim.path(), folder + "/b_1.mp3");
        QCOMPARE(testmedia::readFile(folder + "/b.mp3"), QByteArray("theirs"));
        QCOMPARE(testmedia::readFile(folder + "/b_1.mp3"), QByteArray("ours"));
        // Both the name first claimed and the one used in the end must be free again.
        QVERIFY(!outputnames::isOutputPathReserved(folder + "/b.mp3"));
        QVERIFY(!outputnames::isOutputPathReserved(folder + "/b_1.mp3"));
    }

    // An empty or vanished temporary is no result; failure, discard and
    // destruction leave nothing and free the name.
    void noResultLeavesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("nothing written") << "empty";
        QTest::newRow("temporary gone") << "gone";
        QTest::newRow("folder gone") << "folder";
        QTest::newRow("discarded") << "discard";
        QTest::newRow("destroyed") << "destroy";
    }
    void noResultLeavesNothing()
    {
        QFETCH(QString, how);
        const QString folder = newFolder();
        QString name;
        {
            jobrun::OutputClaim claim;
            QVERIFY(claim.claim(folder, "c", ".mp3"));
            // Copied now, because the claim no longer exists when the name is checked.
            name = claim.path();
            if (how == "gone")
                QVERIFY(QFile::remove(claim.writePath()));
            if (how == "folder")
                QVERIFY(QDir(folder).removeRecursively());
            if (how == "discard" || how == "destroy")
                QVERIFY(testmedia::writeFile(claim.writePath(), "partial"));
            // Three cases end without a result. "empty", "gone" and "folder" try a commit that
            // must fail, "discard" gives up by hand, and "destroy" does nothing and leaves the
            // clean-up to the end of the block.
            if (how == "discard")
                claim.discard();
            else if (how != "destroy")
                QVERIFY(!claim.commit());
        }
        QVERIFY(!outputnames::isOutputPathReserved(name));
        QCOMPARE(entries(folder), QStringList());
    }

    void claimFailsWhereNoFileCanBe()
    {
        jobrun::OutputClaim claim;
        // The missing folders are not created: the claim fails and holds no name.
        QVERIFY(!claim.claim(dir.filePath("no/such/folder"), "d", ".mp3"));
        QVERIFY(!claim.isClaimed());
        QVERIFY(!outputnames::isOutputPathReserved(dir.filePath("no/such/folder/d.mp3")));
        // A name as long as a folder takes still gets a temporary.
        const QString folder = newFolder();
        // 5 characters of 3 bytes each make 15, and 16 times that is 240. With ".mp3" it is 244,
        // close to the 255 bytes that common file systems allow, so the temporary cannot simply be
        // this name with more added to it.
        const QString longStem = QString("很长的名字").repeated(16); // 240 bytes
        // The same object is used again, so a failed claim must leave it ready for another try.
        QVERIFY(claim.claim(folder, longStem, ".mp3"));
        QVERIFY(QFileInfo(claim.writePath()).isFile());
        QVERIFY(testmedia::writeFile(claim.writePath()));
        QVERIFY(claim.commit());
        QVERIFY(QFileInfo::exists(folder + "/" + longStem + ".mp3"));
    }

    // The end of a run as ffmpeg can end: done only for a clean exit that left a
    // file with data.
    void endsAsFfmpegEnds_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("ok");
        // The doubled backslashes put a backslash and an "n" into the text, not line breaks.
        const QByteArray end = "out_time_ms=2000000\\nprogress=end\\n";
        QTest::newRow("clean") << end << QByteArray("mp3 data") << 0 << true;
        // The exit code outweighs the end mark: ffmpeg reported the end and wrote data, but 1
        // still means failure.
        QTest::newRow("end mark, then exit 1") << end << QByteArray("mp3 data") << 1 << false;
        // The reverse case: a clean exit does not count without data in the file.
        QTest::newRow("exit 0, nothing written") << end << QByteArray() << 0 << false;
        // Progress is not needed for success; a clean exit and one byte of data are enough.
        QTest::newRow("no progress file, exit 0") << QByteArray() << QByteArray("x") << 0 << true;
    }
    void endsAsFfmpegEnds()
    {
        QFETCH(QByteArray, report);
        QFETCH(QByteArray, data);
        QFETCH(int, code);
        QFETCH(bool, ok);
        const QString folder = newFolder();
        JobRun run;
        QSignalSpy finished(&run, &JobRun::finished);
        JobRun::Request request = toneRequest(folder, input);
        // The row's name is used for the fake program, so that each row gets its own with its own
        // data and exit code.
        request.program = testmedia::standInFfmpeg(dir.filePath(QTest::currentDataTag()), data,
                                                   report, QByteArray(), code);
        run.start(request);
        QVERIFY(run.isRunning());
        // The final path is known from the start, although no file stands there until the run is
        // done.
        QCOMPARE(run.outputPath(), folder + "/song.mp3");
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), ok);
        QCOMPARE(run.end(), ok ? JobRun::End::Done : JobRun::End::Failed);
        QCOMPARE(entries(folder), ok ? QStringList{"song.mp3"} : QStringList());
        // A failed run clears its path, so a caller cannot show or open a file that is not there.
        QCOMPARE(run.outputPath(), ok ? folder + "/song.mp3" : QString());
        QVERIFY(!outputnames::isOutputPathReserved(folder + "/song.mp3"));
    }

    // A real run: ffmpeg writes the temporary, with the format given, and the
    // file lands under its name.
    void realRun()
    {
        const QString folder = newFolder();
        JobRun run;
        QSignalSpy finished(&run, &JobRun::finished);
        QSignalSpy progressed(&run, &JobRun::progressed);
        run.start(toneRequest(folder, input));
        // Taken while the run is on, since writePath() is empty once it has ended.
        const QString temp = run.writePath();
        QVERIFY(temp.startsWith(folder + "/."));
        QVERIFY(finished.wait(30000));
        QVERIFY(finished.at(0).at(0).toBool());
        QVERIFY(!progressed.isEmpty());
        QCOMPARE(run.progress(), 1.0f);
        // The last position lies near the 2000 ms of the tone. The limit leaves room because
        // reports come at intervals and need not match the length exactly.
        QVERIFY(run.positionMs() > 1500);
        // Looks into the file itself: the name says mp3 either way, but the stream shows what
        // ffmpeg really encoded.
        QCOMPARE(testmedia::probeStreams(folder + "/song.mp3").value("codec_name"), QString("mp3"));
        QCOMPARE(entries(folder), QStringList{"song.mp3"});
        QVERIFY(run.writePath().isEmpty());
    }

    // The output folder removed while ffmpeg writes: ffmpeg ends well, but there
    // is no file, so the run failed.
    void folderRemovedMidRunFails()
    {
        const QString folder = newFolder();
        JobRun run;
        QSignalSpy finished(&run, &JobRun::finished);
        JobRun::Request request = toneRequest(folder, input);
        // Real time, as WAV, which ffmpeg writes out at once (it buffers 32 KB).
        request.extension = ".wav";
        request.arguments = [this](const QString &writePath) {
            // "-t" ends the run after 8 s of the long tone, so it stops by itself and fits well
            // within the 30 s wait.
            return QStringList{"-re", "-i", longInput, "-t", "8", writePath};
        };
        run.start(request);
        // Data must have reached the temporary first, so that the folder goes in the middle of
        // writing and not before it.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(run.writePath()).size() > 0, 20000);
        // On Unix an open file can be written to after its name is gone, so ffmpeg notices nothing
        // and ends cleanly. The failure must come from the missing file.
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(run.end(), JobRun::End::Failed);
        // The run must not bring back a folder that the user has removed.
        QVERIFY(!QFileInfo::exists(folder));
    }

    // Nothing runs for a range of no length, and nothing is written.
    void emptyRangeRefused_data()
    {
        QTest::addColumn<int>("range");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -500;
    }
    void emptyRangeRefused()
    {
        QFETCH(int, range);
        const QString folder = newFolder();
        JobRun run;
        QSignalSpy finished(&run, &JobRun::finished);
        JobRun::Request request = toneRequest(folder, input);
        // A zero or negative range is refused before a process is started, even though durationMs
        // is valid.
        request.rangeMs = range;
        run.start(request);
        QVERIFY(testmedia::childProcesses("ffmpeg").isEmpty());
        QCOMPARE(finished.count(), 0); // from the event loop, after start() returned
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(run.end(), JobRun::End::EmptyRange);
        QCOMPARE(entries(folder), QStringList());
    }

    void noNameFails()
    {
        const QString folder = newFolder();
        QVERIFY(testmedia::writeFile(folder + "/song.mp3"));
        // With song.mp3 itself this takes 1000 names, up to song_999.mp3, the last number that is
        // tried.
        for (int i = 1; i <= 999; ++i)
            QVERIFY(testmedia::writeFile(QString("%1/song_%2.mp3").arg(folder).arg(i)));
        JobRun run;
        QSignalSpy finished(&run, &JobRun::finished);
        run.start(toneRequest(folder, input));
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(run.end(), JobRun::End::NoName);
        // Still the 1000 files from before, so no temporary was left by the search for a name.
        QCOMPARE(entries(folder).size(), 1000);
    }

    // Cancelled or destroyed mid-run: ffmpeg stops, its temporary goes (also one
    // it makes again while going), the name is free, nothing is reported.
    void cancelLeavesNothing_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("cancel") << false;
        QTest::newRow("destroy") << true;
    }
    void cancelLeavesNothing()
    {
        QFETCH(bool, destroy);
        const QString folder = newFolder();
        // Held by pointer so that one row can destroy the run while the test goes on.
        auto run = std::make_unique<JobRun>();
        QSignalSpy finished(run.get(), &JobRun::finished);
        JobRun::Request request = toneRequest(folder, longInput);
        request.durationMs = 600000;
        QString work;
        // Captures by reference, which works because the run calls this inside start(): the work
        // file exists as soon as that returns.
        request.arguments = [&](const QString &writePath) {
            work = run->newWorkFile(".txt");
            testmedia::writeFile(work);
            return QStringList{"-i", longInput, writePath};
        };
        run->start(request);
        QVERIFY(QFileInfo::exists(work));
        // Waits until ffmpeg has written something, so that there is a partial file to clean up.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(run->writePath()).size() > 0, 20000);
        if (destroy)
            run.reset();
        else
            run->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(testmedia::childProcesses("ffmpeg").isEmpty(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(entries(folder), QStringList(), 5000);
        QVERIFY(!QFileInfo::exists(work));
        QVERIFY(!outputnames::isOutputPathReserved(folder + "/song.mp3"));
        // Waits past the time a stopping process is given and looks once more, so that a file made
        // again late would be found.
        QTest::qWait(ChildProcess::kStopGraceMs + 300);
        QCOMPARE(entries(folder), QStringList());
        // The spy keeps its count after the run is destroyed, so this holds for both rows. The
        // caller asked for the end and gets no signal about it.
        QCOMPARE(finished.count(), 0);
    }

    // A step after ffmpeg writes the result itself (the AMR encoder's way).
    void stepAfterFfmpeg()
    {
        const QString folder = newFolder();
        JobRun run;
        QSignalSpy finished(&run, &JobRun::finished);
        JobRun::Request request = toneRequest(folder, input);
        QString samples;
        // The path is ignored because ffmpeg writes raw samples to a work file here, and the step
        // after it fills the temporary.
        request.arguments = [&](const QString &) {
            samples = run.newWorkFile(".pcm");
            return QStringList{"-i", input, "-f", "s16le", samples};
        };
        bool stepped = false;
        request.after = [&](const QString &writePath, std::function<void(bool)> done) {
            // The samples must already be complete on disk when the step is called.
            stepped = QFileInfo(samples).size() > 0;
            testmedia::writeFile(writePath, "encoded");
            // Answers later, so the run has to stay open until done() is called. The callback is
            // copied into the timer, since the parameter itself is gone when the step returns.
            QTimer::singleShot(10, &run, [done] { done(true); });
        };
        run.start(request);
        QVERIFY(finished.wait(30000));
        QVERIFY(stepped);
        QVERIFY(finished.at(0).at(0).toBool());
        QCOMPARE(testmedia::readFile(folder + "/song.mp3"), QByteArray("encoded"));
        // Work files live as long as the step needs them and go with the end of the run.
        QVERIFY(!QFileInfo::exists(samples));
    }

    // On a job thread: a stopped pass ends its ffmpeg, and what it wrote goes.
    void stoppedPassLeavesNothing()
    {
        std::atomic_bool stop{false};
        // Starts as true, so that the test passes only if runPass() really returned false.
        bool ok = true;
        const QString out = dir.filePath("stopped-pass.wav");
        // runPass() blocks until the pass is over, so it needs a thread of its own while the test
        // watches the file and sets the flag.
        std::thread worker([&] {
            ok =
                jobrun::runPass({"-re", "-i", longInput, out}, gUserInfo->ffmpegPath, 600000, stop);
        });
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(out).size() > 0, 20000);
        stop = true;
        // Joined before "ok" is read, because the worker writes it without a lock.
        worker.join();
        QVERIFY(!ok);
        QTRY_VERIFY_WITH_TIMEOUT(testmedia::childProcesses("ffmpeg").isEmpty(), 10000);
        // This pass writes straight to the path it was given, with no claim, so the partial file
        // under that very name has to be removed.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(out), 5000);
    }

    void workFilesGoWithTheirOwner()
    {
        QString made;
        {
            jobrun::WorkFiles work;
            // Only the start and the end of the path are fixed. What lies between is left to
            // add(), so callers must use the path it returns.
            made = work.add(gUserInfo->workFolder, "_x", ".wav");
            QVERIFY(made.startsWith(gUserInfo->workFolder));
            QVERIFY(made.endsWith("_x.wav"));
            QVERIFY(testmedia::writeFile(made));
        }
        // The owner deletes what was written at its paths when it goes out of scope, with no call
        // needed.
        QVERIFY(!QFileInfo::exists(made));
    }
};

QTEST_GUILESS_MAIN(TestJobRun)
#include "tst_jobrun.moc"
