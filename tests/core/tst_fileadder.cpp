/*
 * Tests how audio and video files are let into a list: which names a rule set accepts, what is
 * refused, and in which order the results come. The rules are checked first through runAdd(),
 * which works within the call and hands each accepted file to a callback. The later tests use
 * FileAdder, which does the same work on worker threads and reports through a start signal, item
 * signals and a finished signal that need a running event loop. The files made in initTestCase()
 * are shared and left unchanged, and each is built to pass or fail one particular check. The last
 * tests destroy an adder in the middle of its work and then check that a new one still functions.
 */
#include "Adding.h"
#include "TestMedia.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>

// QTest columns and QFETCH pass values through QVariant, so both enums must be known to the
// meta-type system before the class uses them.
Q_DECLARE_METATYPE(AddRules)
Q_DECLARE_METATYPE(AddSource)

class TestFileAdder : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    QString p(const QString &name) const { return dir.filePath(name); }

    // The default content cannot be probed as audio, so such a file passes a check of its suffix
    // and fails one of its data. A failed QVERIFY in here leaves this helper but not the test that
    // called it.
    static void touch(const QString &path, const QByteArray &content = "not audio")
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

private slots:
    void initTestCase()
    {
        testmedia::useSystemTools();
        // Makes both levels at once. The file in "sub" is there to show that a folder is not
        // searched below its first level.
        QDir(dir.path()).mkpath("folder/sub");
        for (const char *name : {"folder/a.mp3", "folder/b.mp3", "folder/c.mp3", "folder/sub/d.mp3",
                                 "one.mp3", "two.wav", "UPPER.MP3"})
            QVERIFY(testmedia::tone(p(name), 0.5));
        // Real MP3 data under a suffix that is not on the list. The format is named because ffmpeg
        // could not choose one from ".dat".
        QVERIFY(testmedia::tone(p("mp3data.dat"), 0.5, {"-f", "mp3"}));
        // A picture source alone, so this clip has video and no sound.
        QVERIFY(testmedia::generate(p("clip.mp4"),
                                    {"-f", "lavfi", "-i", "testsrc=duration=0.5:size=64x64"}));
        // Has the same content as bad.mp3, so only its name can make the rules report it as
        // protected.
        touch(p("song.ncm"));
        touch(p("bad.mp3"));
        touch(p("folder/e.ncm"));
        touch(p("readme.txt"));
    }

    void filters()
    {
        // The whole text is compared, including the "; " before the closing bracket, so a change
        // in spacing or order fails too.
        QCOMPARE(adding::dialogFilter(AddRules::Cut),
                 QString("All Supported Formats(*.mp3; *.wav; *.flac; *.aac; *.ogg; *.m4a; *.wma; "
                         "*.ac3; *.m4r; *.ape; *.3gpp; *.amr; )"));
        QVERIFY(adding::dialogFilter(AddRules::Convert)
                    .endsWith("*.amr; *.qmc3; *.xm; *.mgg; *.mflac; *.kgm; *.ncm; *.kwm; )"));
        // The video list closes without the space that the two audio lists have.
        QVERIFY(adding::dialogFilter(AddRules::Extract).endsWith("*.m4v; *.mkv;)"));
        // The count with the first and last entry catches a lost, added or moved extension without
        // repeating the list.
        QCOMPARE(adding::videoExtensions().size(), 25);
        QCOMPARE(adding::videoExtensions().first(), QString("swf"));
        QCOMPARE(adding::videoExtensions().last(), QString("mkv"));
    }

    void rules_data()
    {
        QTest::addColumn<AddRules>("rules");
        QTest::addColumn<AddSource>("source");
        QTest::addColumn<QStringList>("inputs");
        // The names the callback must receive, in this order; "flag" is the separate yes or no in
        // the result.
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("protectedSeen");
        using R = AddRules;
        using S = AddSource;
        // Names come in descending order and sub/d.mp3 is absent. The folder also holds e.ncm, yet
        // a drop under these rules does not note it as protected.
        QTest::newRow("folder in reverse order, not recursive")
            << R::Batch << S::Drop << QStringList{"folder"}
            << QStringList{"c.mp3", "b.mp3", "a.mp3"} << true << false;
        QTest::newRow("convert: protected only")
            << R::Convert << S::Files << QStringList{"song.ncm"} << QStringList{} << false << true;
        // The protected file is skipped and noted, and the file after it is still added.
        QTest::newRow("convert: protected and mp3")
            << R::Convert << S::Files << QStringList{"song.ncm", "one.mp3"}
            << QStringList{"one.mp3"} << true << true;
        // The flag follows the last file here: two files were added, but bad.mp3 came last and was
        // refused, so it is false. The batch row with the same inputs expects true.
        QTest::newRow("convert: last refused")
            << R::Convert << S::Files << QStringList{"one.mp3", "two.wav", "bad.mp3"}
            << QStringList{"one.mp3", "two.wav"} << false << false;
        // The same folder as in the first row, but these rules do note e.ncm.
        QTest::newRow("convert: folder notes protected")
            << R::Convert << S::Folders << QStringList{"folder"}
            << QStringList{"c.mp3", "b.mp3", "a.mp3"} << true << true;
        // Under these rules the suffix decides first, so good audio data in a .dat file is passed
        // over without a word.
        QTest::newRow("convert: other suffix ignored")
            << R::Convert << S::Files << QStringList{"mp3data.dat"} << QStringList{} << false
            << false;
        QTest::newRow("batch: last refused still added")
            << R::Batch << S::Files << QStringList{"one.mp3", "two.wav", "bad.mp3"}
            << QStringList{"one.mp3", "two.wav"} << true << false;
        QTest::newRow("batch: protected alone is not added")
            << R::Batch << S::Files << QStringList{"song.ncm"} << QStringList{} << false << true;
        QTest::newRow("batch: missing file refused")
            << R::Batch << S::Files << QStringList{"gone.mp3"} << QStringList{} << false << false;
        // A file picked by hand is judged by its content, whatever its suffix; the next row drops
        // the same file and gets nothing.
        QTest::newRow("cut: dialog probes any suffix")
            << R::Cut << S::Files << QStringList{"mp3data.dat"} << QStringList{"mp3data.dat"}
            << true << false;
        QTest::newRow("cut: drop needs an audio suffix")
            << R::Cut << S::Drop << QStringList{"mp3data.dat", "readme.txt"} << QStringList{}
            << false << false;
        // The suffix check ignores case, and the name keeps its capitals.
        QTest::newRow("cut: upper-case suffix dropped")
            << R::Cut << S::Drop << QStringList{"UPPER.MP3"} << QStringList{"UPPER.MP3"} << true
            << false;
        QTest::newRow("cut: refused drop")
            << R::Cut << S::Drop << QStringList{"bad.mp3"} << QStringList{} << false << false;
        // one.mp3 is good audio but no video, so it is ignored and does not turn the flag false
        // although it comes last.
        QTest::newRow("extract: video drop, audio ignored")
            << R::Extract << S::Drop << QStringList{"clip.mp4", "one.mp3"}
            << QStringList{"clip.mp4"} << true << false;
    }
    void rules()
    {
        QFETCH(AddRules, rules);
        QFETCH(AddSource, source);
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, added);
        QFETCH(bool, flag);
        QFETCH(bool, protectedSeen);
        QStringList paths;
        for (const QString &i : inputs)
            paths << p(i);
        QStringList names;
        // runAdd() has finished its work when it returns, so the names can be compared right away
        // without an event loop.
        const AddResult r = runAdd(rules, source, paths, [&](const MediaProfile &m) {
            names << m.fileName;
            return true;
        });
        QCOMPARE(names, added);
        QCOMPARE(r.added, flag);
        QCOMPARE(r.protectedSeen, protectedSeen);
    }

    void workerReportsInOrderAfterPause()
    {
        FileAdder adder(AddRules::Batch);
        QStringList events;
        connect(&adder, &FileAdder::asyn_add_start, [&] { events << "start"; });
        connect(&adder, &FileAdder::asyn_add_item,
                [&](const MediaProfile &m) { events << m.fileName; });
        // The spy is in place before the request, so the signal cannot be missed.
        QSignalSpy finished(&adder, &FileAdder::asyn_add_finished);
        QElapsedTimer t;
        t.start();
        // The web address is no local file. It yields no item, and it does not spoil the result of
        // the two files before it.
        adder.addDrop({QUrl::fromLocalFile(p("one.mp3")), QUrl::fromLocalFile(p("two.wav")),
                       QUrl("https://example.invalid/x.mp3")});
        QVERIFY(finished.wait(20000));
        // Adding is held back for at least a second, so code that waits for the result must allow
        // for that.
        QVERIFY(t.elapsed() >= 1000);
        QCOMPARE(events, QStringList({"start", "one.mp3", "two.wav"}));
        QCOMPARE(finished.first().at(0).toBool(), true);
    }

    // Busy from the call on, before its thread exists, until the handlers of the
    // last request's end have run.
    void busyFromTheCallToTheEnd()
    {
        FileAdder adder(AddRules::Batch);
        QVERIFY(!adder.busy());
        QList<bool> busyAtStart, busyAtEnd;
        connect(&adder, &FileAdder::asyn_add_start, [&] { busyAtStart << adder.busy(); });
        connect(&adder, &FileAdder::asyn_add_finished, [&] { busyAtEnd << adder.busy(); });
        adder.addFiles({p("one.mp3")});
        // Checked before the event loop has run, so busy() cannot depend on the start signal
        // having arrived.
        QVERIFY(adder.busy());
        // Made while the first request is still open. The two are not merged: each has its own
        // start and finish, hence two entries in both lists.
        adder.addDrop({QUrl::fromLocalFile(p("two.wav"))});
        QTRY_COMPARE_WITH_TIMEOUT(busyAtEnd.size(), 2, 30000);
        QCOMPARE(busyAtStart, QList<bool>({true, true}));
        // The adder still counts as busy inside the finished handlers, even the last one. A
        // handler that waits for busy() to turn false would not see it happen.
        QCOMPARE(busyAtEnd, QList<bool>({true, true}));
        QVERIFY(!adder.busy());
    }

    void adderDestroyedWhileWorking()
    {
        auto *adder = new FileAdder(AddRules::Batch);
        int items = 0;
        connect(adder, &FileAdder::asyn_add_item, [&] { ++items; });
        adder->addFolders({p("folder")});
        // Much shorter than the pause of a second before results, so the adder is deleted with its
        // request under way.
        QTest::qWait(50);
        delete adder;
        FileAdder::waitForWorkers();
        // Delivers what the worker may have queued before it ended. No item may arrive from an
        // adder that is gone.
        QCoreApplication::processEvents();
        QCOMPARE(items, 0);

        // Adding works again after the wait.
        FileAdder again(AddRules::Batch);
        QSignalSpy finished(&again, &FileAdder::asyn_add_finished);
        again.addFiles({p("one.mp3")});
        QVERIFY(finished.wait(20000));
    }

    void parallelProbesKeepTheOrder()
    {
        // The first entry (by descending name) is the slowest to probe: raw AAC
        // is decoded once to measure it.
        const QString folder = p("ordered");
        QVERIFY(QDir().mkpath(folder));
        // Half a minute of sound against half a second in the others, so the later files are
        // probed well before this one is ready.
        QVERIFY(testmedia::tone(folder + "/z-slow.aac", 30.0));
        QStringList expected{"z-slow.aac"};
        for (int i = 11; i >= 0; --i) {
            // Two digits with a leading zero, so that order by name equals order by number: 11
            // down to 00, with 5 giving "song05.mp3".
            const QString name = QString("song%1.mp3").arg(i, 2, 10, QChar('0'));
            QVERIFY(QFile::copy(p("one.mp3"), folder + "/" + name));
            expected << name;
            if (i == 5) {
                // Sorts between song06.mp3 and song05.mp3. It is missing from the expected list,
                // so its refusal must neither leave a gap nor shift its neighbours.
                touch(folder + "/song05x.mp3"); // refused, in the middle
            }
        }
        FileAdder adder(AddRules::Batch);
        QStringList order;
        connect(&adder, &FileAdder::asyn_add_item,
                [&](const MediaProfile &profile) { order << profile.fileName; });
        QSignalSpy finished(&adder, &FileAdder::asyn_add_finished);
        adder.addFolders({folder});
        QVERIFY(finished.wait(60000));
        // Items must wait for their turn: a result that is ready early is held until those before
        // it are out.
        QCOMPARE(order, expected);
        QCOMPARE(finished.first().at(0).toBool(), true);
    }

    void closingDuringAHangingProbe()
    {
        // ffprobe waits forever for a writer of this "file".
        const QString fifo = p("x.mp3.fifo/x.mp3");
        QVERIFY(QDir().mkpath(QFileInfo(fifo).path()));
        // mkfifo() gives 0 when the pipe was made. Without it the probe would fail at once and
        // nothing would hang.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        auto adder = std::make_unique<FileAdder>(AddRules::Convert);
        adder->addFiles({fifo});
        // The adder may be destroyed only once ffprobe is running, or the test would not reach the
        // case it is for.
        QTRY_COMPARE_WITH_TIMEOUT(testmedia::childProcesses("ffprobe").size(), 1, 10000);
        QElapsedTimer t;
        t.start();
        adder.reset();
        // True means that the workers ended within the limit. The probe would not end on its own,
        // so destroying the adder must have broken it off.
        QVERIFY(FileAdder::waitForWorkers(3000));
        QVERIFY(t.elapsed() < 3000);
        // The process itself must go as well, not just the thread that waited for it.
        QTRY_VERIFY(testmedia::childProcesses("ffprobe").isEmpty());

        // Adding works again after the wait.
        FileAdder again(AddRules::Batch);
        QSignalSpy finished(&again, &FileAdder::asyn_add_finished);
        again.addFiles({p("one.mp3")});
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().at(0).toBool(), true);
    }
};

QTEST_GUILESS_MAIN(TestFileAdder)
#include "tst_fileadder.moc"
