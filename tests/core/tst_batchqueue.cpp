/*
 * Drives BatchQueue with short scripts and compares which rows it started, which end sounds came
 * and how often it emitted finished(). Each data row builds fake rows from letters; the steps then
 * play the page's part, changing a row's state by hand and telling the queue about it. A fake row
 * writes its index to a shared log when the queue starts it, so the log keeps the order, while a
 * handler set in endsound collects the sound files. A separate slot checks endsound alone against
 * the user's setting.
 */
#include "BatchQueue.h"
#include "EndSound.h"
#include "UserInfoManager.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// A row of a page: 'i' idle and ticked (startable), 'u' not ticked, 'd' done,
// 'r' running.
struct FakeRow : BatchRow
{
    char state = 'i';
    // Set when the queue starts the row and never cleared, so a row counts as running for the
    // batch only together with the state 'r'.
    bool byBatch = false;
    QStringList *log = nullptr;
    int index = 0;
    const std::vector<std::unique_ptr<FakeRow>> *all = nullptr;

    bool canStart() const override { return state == 'i'; }
    bool isRunning() const override { return state == 'r'; }
    // Nothing really runs here: the row stays in 'r' until a step changes it, which lets a script
    // put other steps between a start and its end.
    void startJob() override
    {
        // Never two rows of the batch at once.
        for (const auto &other : *all)
            if (other->byBatch && other->state == 'r')
                *log << QStringLiteral("overlap");
        // Set after the loop, since the loop visits this row too. In "S E0 E1 T0 S F0" row 0
        // starts a second time with byBatch still true, and an earlier 'r' would make it report an
        // overlap with itself.
        state = 'r';
        byBatch = true;
        *log << QString::number(index);
    }
};

} // namespace

class TestBatchQueue : public QObject
{
    Q_OBJECT

private slots:
    // The sound names compared in both tests begin with this base, so it has to be set before the
    // first of them runs.
    void initTestCase() { gUserInfo->soundBase = QStringLiteral("qrc:/snd"); }

    // Steps: S start (its result noted when false), E<n>/F<n> row n ended well/badly,
    // R<n> row n removed, O<n> row n started by its own button, T<n> row n ticked,
    // A<n> row n added, C clear, X stop, Q end sounds off. Rows named "whole list"
    // use the queue that looks at the whole list at each end.
    void rowsStartedNext_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("steps");
        // Holds the indexes in the order of their starts, with "refused" in the place of a start
        // that returned false.
        QTest::addColumn<QString>("started");
        QTest::addColumn<QString>("sounds");
        QTest::addColumn<int>("finished");
        // The blank in the rows is dropped, giving rows 0 to 4 as i, d, i, u, i. S starts 0, E0
        // passes over the done row 1 and starts 2, E2 passes over the unticked row 3 and starts 4,
        // and E4 finds nothing more and finishes.
        QTest::newRow("list order, passing over rows that cannot start") << "idiu i"
                                                                         << "S E0 E2 E4"
                                                                         << "0 2 4"
                                                                         << "s s s" << 1;
        QTest::newRow("continues after a failure") << "iii"
                                                   << "S F0 E1 F2"
                                                   << "0 1 2"
                                                   << "f s f" << 1;
        QTest::newRow("nothing startable") << "ddu"
                                           << "S"
                                           << "refused"
                                           << "" << 0;
        QTest::newRow("start while running is refused") << "ii"
                                                        << "S S E0 E1"
                                                        << "0 refused 1"
                                                        << "s s" << 1;
        // A removal is not an end: R0 starts row 1 without a sound, so three started rows give
        // only two sounds.
        QTest::newRow("removing the running row starts the next") << "iii"
                                                                  << "S R0 E1 E2"
                                                                  << "0 1 2"
                                                                  << "s s" << 1;
        QTest::newRow("removing the last running row finishes") << "i"
                                                                << "S R0"
                                                                << "0"
                                                                << "" << 1;
        QTest::newRow("removing a waiting row") << "iii"
                                                << "S R1 E0 E2"
                                                << "0 2"
                                                << "s s" << 1;
        // O1 puts row 1 in 'r' while row 0 runs, so E0 starts row 2. E1 then gives its sound but
        // starts nothing, as row 2 is still the batch's running row, and E2 finishes.
        QTest::newRow("a row run by its own button is passed over and continues nothing")
            << "iii"
            << "S O1 E0 E1 E2"
            << "0 2"
            << "s s s" << 1;
        QTest::newRow("a run outside any batch only sounds") << "ii"
                                                             << "O0 F0"
                                                             << ""
                                                             << "f" << 0;
        // Row 2 cannot start when S runs. T2 makes it startable, and A2 puts it behind row 1
        // instead of making it the next.
        QTest::newRow("added rows join at the end") << "iiu"
                                                    << "S T2 A2 E0 E1 E2"
                                                    << "0 1 2"
                                                    << "s s s" << 1;
        // The batch still counts as running after the clear, so E0 gives both its sound and
        // finished().
        QTest::newRow("clear forgets the waiting rows, the running one runs on") << "iii"
                                                                                 << "S C E0"
                                                                                 << "0"
                                                                                 << "s" << 1;
        QTest::newRow("end sounds off") << "ii"
                                        << "Q S E0 F1"
                                        << "0 1"
                                        << "" << 1;
        QTest::newRow("a second batch after the first") << "ii"
                                                        << "S E0 E1 T0 S F0"
                                                        << "0 1 0"
                                                        << "s s f" << 2;
        // After a stop the end of row 0 is treated like that of a row outside any batch: it
        // sounds, but row 1 is not started and finished() does not come.
        QTest::newRow("stop forgets the running row") << "ii"
                                                      << "S X E0"
                                                      << "0"
                                                      << "s" << 0;
        // Row 1 is done at the start and is reset by T1 while row 0 runs, so the look at E0 finds
        // it before row 2. The queue of the whole list gives no end sounds, which is why F1 and
        // the other ends here expect none.
        QTest::newRow("whole list: a row reset meanwhile runs too") << "idi"
                                                                    << "S T1 E0 F1 E2"
                                                                    << "0 1 2"
                                                                    << "" << 1;
        QTest::newRow("whole list: a row ticked meanwhile joins") << "iu"
                                                                  << "S T1 E0 E1"
                                                                  << "0 1"
                                                                  << "" << 1;
        // Row 1 is the only one startable at S. The look at E1 begins at the top again and finds
        // row 0, which stands before the row that just ended.
        QTest::newRow("whole list: list order at each end") << "ui"
                                                            << "S T0 E1 E0"
                                                            << "1 0"
                                                            << "" << 1;
        QTest::newRow("whole list: nothing startable") << "du"
                                                       << "S"
                                                       << "refused"
                                                       << "" << 0;
        QTest::newRow("whole list: stop") << "ii"
                                          << "S X E0"
                                          << "0"
                                          << "" << 0;
    }
    void rowsStartedNext()
    {
        QFETCH(QString, rows);
        QFETCH(QString, steps);
        QFETCH(QString, started);
        QFETCH(QString, sounds);
        QFETCH(int, finished);

        // Set for each data row because the setting is global and the other slot changes it too.
        gUserInfo->audioTip = true;
        QStringList played;
        endsound::setHandler([&](const QString &file) {
            // A file that is neither of the two goes in under its full name, so a failed
            // comparison shows what was asked for.
            played << (file == "qrc:/snd/succ.wav"   ? "s"
                       : file == "qrc:/snd/fail.wav" ? "f"
                                                     : file);
        });

        QStringList log;
        std::vector<std::unique_ptr<FakeRow>> list;
        const QString states = QString(rows).remove(' ');
        for (int i = 0; i < states.size(); ++i) {
            auto row = std::make_unique<FakeRow>();
            row->state = states.at(i).toLatin1();
            row->log = &log;
            row->index = i;
            row->all = &list;
            list.push_back(std::move(row));
        }
        // These are plain pointers: the rows belong to list, which is declared before the queue
        // and so outlives it.
        QList<BatchRow *> order;
        for (const auto &row : list)
            order << row.get();

        // The beginning of the data row's name chooses the constructor and the form of start(), so
        // renaming such a row changes what it tests.
        const bool wholeList = QByteArray(QTest::currentDataTag()).startsWith("whole list");
        std::unique_ptr<BatchQueue> made =
            wholeList ? std::make_unique<BatchQueue>([&] { return order; }, nullptr)
                      : std::make_unique<BatchQueue>();
        BatchQueue &queue = *made;
        QSignalSpy done(&queue, &BatchQueue::finished);
        for (const QString &step : steps.split(' ', Qt::SkipEmptyParts)) {
            const char kind = step.at(0).toLatin1();
            // The number is all that follows the letter, so "E12" would mean row 12. A step
            // without a number has a null row, which only S, C, X and Q may have.
            FakeRow *row = step.size() > 1 ? list.at(step.mid(1).toInt()).get() : nullptr;
            switch (kind) {
            case 'S':
                if (!(wholeList ? queue.start() : queue.start(order)))
                    log << "refused";
                break;
            case 'E':
            case 'F':
                // The state changes before the queue is told, because rowEnded() starts the next
                // row within the call. With the old row still in 'r', that start would log an
                // overlap.
                row->state = 'd';
                queue.rowEnded(row, kind == 'E');
                break;
            case 'R':
                // A row leaves the list with its run stopped.
                row->state = 'd';
                queue.remove(row);
                break;
            case 'O':
                // The queue is not told, and byBatch stays as it is, so a row started this way
                // beside the batch's row is no overlap.
                row->state = 'r';
                break;
            case 'T':
                row->state = 'i';
                break;
            case 'A':
                queue.add(row);
                break;
            case 'C':
                queue.clear();
                break;
            case 'X':
                queue.stop();
                break;
            case 'Q':
                queue.setEndSounds(false);
                break;
            }
        }
        // The handler refers to the local list played, so it is taken out before the comparisons,
        // which leave the function when they fail.
        endsound::setHandler({});
        QCOMPARE(log.join(' '), started);
        QCOMPARE(played.join(' '), sounds);
        QCOMPARE(done.count(), finished);
        // Each script has to leave the queue idle and empty, also after a refused start or a stop.
        QVERIFY(!queue.isRunning());
        QVERIFY(queue.isEmpty());
    }

    void endSoundFollowsTheSetting()
    {
        QStringList played;
        endsound::setHandler([&](const QString &file) { played << file; });
        gUserInfo->audioTip = false;
        endsound::play(true);
        // With the setting off the call does not even reach the handler, so the later comparison
        // holds exactly the two sounds played after it was turned on.
        QCOMPARE(played, QStringList());
        gUserInfo->audioTip = true;
        endsound::play(true);
        endsound::play(false);
        QCOMPARE(played, QStringList({"qrc:/snd/succ.wav", "qrc:/snd/fail.wav"}));
        endsound::setHandler({});
        // With the handler in place, the plays above have left no player behind.
        QVERIFY(!endsound::player());
    }
};

QTEST_GUILESS_MAIN(TestBatchQueue)
#include "tst_batchqueue.moc"
