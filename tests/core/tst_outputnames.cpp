/*
 * Checks how a free output name is chosen, held for a run and turned into a file. freeOutputPath
 * only looks, at the disk and at the reserved names; reserveFreeOutputPath chooses and reserves in
 * one call; claimOutputFile then creates the file and fails if the name is already in use on disk.
 * Tests that touch the disk have a temporary folder of their own, but reservations are held
 * outside it, so a test that makes them also releases them.
 */
#include "OutputNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

class TestOutputNames : public QObject
{
    Q_OBJECT

    static bool touch(const QString &path, const QByteArray &data = "x")
    {
        // Creates the file or empties an existing one, and is true only if all the bytes were
        // accepted. The QFile closes on return, which flushes the data before the caller looks at
        // the folder.
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
    }

    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        // The marker keeps a file that cannot be opened apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private slots:
    void outputName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("name");
        // Only the last point and what follows it are cut, so "Live.2021.mp3" keeps its inner
        // point.
        QTest::newRow("points inside") << "Live.2021.mp3"
                                       << "Live.2021";
        QTest::newRow("no point") << "README"
                                  << "README";
        QTest::newRow("blanks") << "my song.flac"
                                << "my song";
        QTest::newRow("trailing point") << "song."
                                        << "song";
    }
    void outputName()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, name);
        QCOMPARE(outputnames::outputNameFor(fileName), name);
    }

    void freeNameSequence()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        const auto path = [&](const QString &n) { return folder + "/" + n; };

        // The plain name comes first and the numbers start at 1 once it exists. The call creates
        // nothing, so touch has to make each file before the next name is expected.
        QCOMPARE(outputnames::freeOutputPath(folder, "a", ".mp3"), path("a.mp3"));
        QVERIFY(touch(path("a.mp3")));
        QCOMPARE(outputnames::freeOutputPath(folder, "a", ".mp3"), path("a_1.mp3"));
        QVERIFY(touch(path("a_1.mp3")));
        QCOMPARE(outputnames::freeOutputPath(folder, "a", ".mp3"), path("a_2.mp3"));
        // Another extension is another name.
        QCOMPARE(outputnames::freeOutputPath(folder, "a", ".wav"), path("a.wav"));

        // A name picked for a run that has not ended is taken.
        outputnames::reserveOutputPath(path("a_2.mp3"));
        // a_2.mp3 is not on disk at this point; the reservation alone moves the choice on to
        // a_3.mp3, and releasing it makes a_2.mp3 free again.
        QVERIFY(outputnames::isOutputPathReserved(path("a_2.mp3")));
        QCOMPARE(outputnames::freeOutputPath(folder, "a", ".mp3"), path("a_3.mp3"));
        outputnames::releaseOutputPath(path("a_2.mp3"));
        QVERIFY(!outputnames::isOutputPathReserved(path("a_2.mp3")));
        QCOMPARE(outputnames::freeOutputPath(folder, "a", ".mp3"), path("a_2.mp3"));

        // A dangling link would let ffmpeg write through it: it counts as taken.
        QVERIFY(QFile::link(path("nowhere"), path("b.mp3")));
        QCOMPARE(outputnames::freeOutputPath(folder, "b", ".mp3"), path("b_1.mp3"));
        // Gaps are used: the first free number wins.
        QVERIFY(touch(path("c.mp3")));
        QVERIFY(touch(path("c_2.mp3")));
        QCOMPARE(outputnames::freeOutputPath(folder, "c", ".mp3"), path("c_1.mp3"));
    }

    void noFreeName()
    {
        QTemporaryDir dir;
        QVERIFY(touch(dir.filePath("n.ogg")));
        // With n.ogg and n_1 to n_998 present, n_999.ogg is the last name this rule can give. Once
        // that exists too, the result is an empty string, which callers have to check for.
        for (int i = 1; i <= 998; ++i)
            QVERIFY(touch(dir.filePath(QString("n_%1.ogg").arg(i))));
        QCOMPARE(outputnames::freeOutputPath(dir.path(), "n", ".ogg"), dir.filePath("n_999.ogg"));
        QVERIFY(touch(dir.filePath("n_999.ogg")));
        QCOMPARE(outputnames::freeOutputPath(dir.path(), "n", ".ogg"), QString());
    }

    void renameRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "song" << true;
        QTest::newRow("blanks and point") << "my song.live" << true;
        // The rule looks at single characters and at emptiness, so a name of blanks alone passes.
        QTest::newRow("only blanks") << "  " << true;
        QTest::newRow("chinese") << "新的歌" << true;
        QTest::newRow("leading dash") << "-x" << true;
        QTest::newRow("empty") << "" << false;
        // Each of these characters gets a row of its own, set between two letters: * is tried as
        // "a*b".
        const QString refused = "\"*/:<>?\\|";
        for (const QChar c : refused)
            QTest::newRow(qPrintable(QString("refused %1").arg(c)))
                << QString("a%1b").arg(c) << false;
    }
    void renameRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QCOMPARE(outputnames::acceptableOutputName(name), accepted);
    }

    void claimNeverTakesAnExistingFile()
    {
        QTemporaryDir dir;
        // Reserving creates no file, so the name can still be taken on disk between this call and
        // the claim.
        const QString chosen = outputnames::reserveFreeOutputPath(dir.path(), "song", ".mp3");
        QCOMPARE(chosen, dir.filePath("song.mp3"));
        QVERIFY(outputnames::isOutputPathReserved(chosen));
        // Another program makes the file after the choice.
        QVERIFY(touch(chosen, "theirs"));
        // Holding the reservation does not help: the claim fails because the file exists, and its
        // content must stay as it was.
        QVERIFY(!outputnames::claimOutputFile(chosen));
        QCOMPARE(readAll(chosen), QByteArray("theirs"));
        outputnames::releaseOutputPath(chosen);

        // Nor a link, dangling or not, nor a folder that takes no file.
        QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath("link.mp3")));
        QVERIFY(!outputnames::claimOutputFile(dir.filePath("link.mp3")));
        // A claim that followed the dangling link would have created its target.
        QVERIFY(!QFileInfo::exists(dir.filePath("nowhere")));
        QVERIFY(!outputnames::claimOutputFile(dir.filePath("no/such/folder.mp3")));
        QVERIFY(!outputnames::claimOutputFile(QString()));

        // A successful claim leaves a real file behind, so a second claim of the same path fails
        // even for the same caller.
        QVERIFY(outputnames::claimOutputFile(dir.filePath("mine.mp3")));
        QVERIFY(QFileInfo(dir.filePath("mine.mp3")).isFile());
        QVERIFY(!outputnames::claimOutputFile(dir.filePath("mine.mp3")));
    }

    // Each page's counting: the first free name, passing over taken ones.
    void nameRules_data()
    {
        // rule is an index into the array in nameRules, so the numbers here and the order there
        // must stay in step.
        QTest::addColumn<int>("rule");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("chosen");
        // 0 bare, 1 numbered, 2 parenthesised, 3 dashed
        QTest::newRow("bare, empty") << 0 << QStringList() << "s.mp3";
        QTest::newRow("bare, taken") << 0 << QStringList{"s.mp3"} << "s_1.mp3";
        QTest::newRow("numbered, empty") << 1 << QStringList() << "s_1.mp3";
        // This rule starts at s_1 and does not try s.mp3, even when that name is free.
        QTest::newRow("numbered, the bare name does not count")
            << 1 << QStringList{"s_1.mp3"} << "s_2.mp3";
        QTest::newRow("parenthesised, from 0") << 2 << QStringList() << "s(0).mp3";
        // With 0 and 2 taken, the gap at 1 is used before 3.
        QTest::newRow("parenthesised, gap")
            << 2 << QStringList{"s(0).mp3", "s(2).mp3"} << "s(1).mp3";
        QTest::newRow("dashed") << 3 << QStringList{"s-1.mp3"} << "s-2.mp3";
    }
    void nameRules()
    {
        QFETCH(int, rule);
        QFETCH(QStringList, present);
        QFETCH(QString, chosen);
        const outputnames::NameRule rules[] = {
            outputnames::NameRule::bare(), outputnames::NameRule::numbered(),
            outputnames::NameRule::parenthesised(), outputnames::NameRule::dashed()};
        QTemporaryDir dir;
        for (const QString &name : present)
            QVERIFY(touch(dir.filePath(name)));
        QCOMPARE(outputnames::freeOutputPath(dir.path(), "s", ".mp3", rules[rule]),
                 dir.filePath(chosen));
    }

    // The names of the parenthesised rule never run out.
    void parenthesisedHasNoEnd()
    {
        QTemporaryDir dir;
        // 0 to 1000 are taken, so the count must go on to 1001, beyond the 999 where the default
        // rule gives up.
        for (int i = 0; i <= 1000; ++i)
            QVERIFY(touch(dir.filePath(QString("p(%1).mp3").arg(i))));
        QCOMPARE(outputnames::freeOutputPath(dir.path(), "p", ".mp3",
                                             outputnames::NameRule::parenthesised()),
                 dir.filePath("p(1001).mp3"));
    }

    void threadsNeverShareAName()
    {
        QTemporaryDir dir;
        const int threads = 8, perThread = 20;
        // Each thread appends only to its own list, so the lists need no lock; they are read after
        // the joins.
        std::vector<QStringList> picked(threads);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                for (int i = 0; i < perThread; ++i)
                    picked[t] << outputnames::reserveFreeOutputPath(dir.path(), "x", ".mp3");
            });
        for (auto &w : workers)
            w.join();
        QStringList all;
        for (const QStringList &list : picked)
            all += list;
        // 8 threads with 20 names each make 160, well within the numbers the default rule has. The
        // size must be the same after duplicates are removed, or two threads were given one name.
        QCOMPARE(all.size(), threads * perThread);
        QVERIFY(!all.contains(QString()));
        all.removeDuplicates();
        QCOMPARE(all.size(), threads * perThread);
        for (const QString &path : all)
            outputnames::releaseOutputPath(path);
    }
};

QTEST_GUILESS_MAIN(TestOutputNames)
#include "tst_outputnames.moc"
