// The merge edit dialog: the pieces each tab hands out, closing without any,
// the preview held inside the range, the header drag and the preview's end.

#include "MergeEditDialog.h"
#include "MpvClient.h"
#include "RangeSlider.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "VideoPlayer.h"
#include "init_resources.h"

#include "PageTestKit.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>
#include <memory>

using Pieces = QList<QList<int>>;

// Opens the merge edit dialog on made-up profiles and checks what it emits, how it closes and how
// its preview plays. The split tests set a tab and its control, click accept and compare the
// add_item signals caught by a spy with the expected pieces. The closing tests expect an empty
// spy, and the name and header tests need an exposed window because they depend on real geometry.
// Only the preview test creates a real sound file; it follows the player through its socket and
// ends by destroying the dialog.
class TestMergeEditDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir media;

    // Builds a profile without probing, so a test can use any duration, 0 included, and a path
    // where no file exists.
    static MediaProfile profileOf(const QString &path, int durationMs)
    {
        MediaProfile p;
        p.filePath = path;
        p.fileName = QFileInfo(path).fileName();
        p.durationMs = durationMs;
        return p;
    }
    // Argument 0 of add_item is the profile; the three after it are start, end and index, which
    // form one piece here.
    static Pieces piecesOf(const QSignalSpy &spy)
    {
        Pieces out;
        for (const QList<QVariant> &a : spy)
            out << QList<int>{a.at(1).toInt(), a.at(2).toInt(), a.at(3).toInt()};
        return out;
    }

private slots:
    void initTestCase()
    {
        initTonariaResources();
        registerMediaProfile();
        testmedia::useSystemTools();
    }

    // tab: 0 one range, 1 equal parts, 2 fixed length. arg: the handles
    // (lower * 100000 + upper), the part count or the piece length.
    void pieces_data()
    {
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("arg");
        QTest::addColumn<Pieces>("expected");
        // The handles are packed into one int: 200007000 / 100000 gives 2000 and 200007000 %
        // 100000 gives 7000. The upper handle must therefore stay below 100000.
        QTest::newRow("range") << 10000 << 0 << 2000 * 100000 + 7000 << Pieces{{2000, 7000, 1}};
        // 10000 / 3 is 3333 in whole milliseconds; the last part runs to the duration and is 3334
        // long, so nothing is cut off.
        QTest::newRow("three parts")
            << 10000 << 1 << 3 << Pieces{{0, 3333, 1}, {3333, 6666, 2}, {6666, 10000, 3}};
        // 10005 / 10 is 1000, and the last part takes the spare 5 ms: 9000 to 10005.
        QTest::newRow("ten parts, remainder last")
            << 10005 << 1 << 10
            << Pieces{{0, 1000, 1},    {1000, 2000, 2},  {2000, 3000, 3}, {3000, 4000, 4},
                      {4000, 5000, 5}, {5000, 6000, 6},  {6000, 7000, 7}, {7000, 8000, 8},
                      {8000, 9000, 9}, {9000, 10005, 10}};
        // The last piece is just what is left, here 2000 ms after two full pieces of 4000.
        QTest::newRow("4 s pieces")
            << 10000 << 2 << 4000 << Pieces{{0, 4000, 1}, {4000, 8000, 2}, {8000, 10000, 3}};
        QTest::newRow("5 s pieces") << 10000 << 2 << 5000 << Pieces{{0, 5000, 1}, {5000, 10000, 2}};
        // A tenth of 10000 is 1000, so 500 is too short and the split comes out as ten pieces of
        // 1000.
        QTest::newRow("below a tenth is refused")
            << 10000 << 2 << 500
            << Pieces{{0, 1000, 1},    {1000, 2000, 2},  {2000, 3000, 3}, {3000, 4000, 4},
                      {4000, 5000, 5}, {5000, 6000, 6},  {6000, 7000, 7}, {7000, 8000, 8},
                      {8000, 9000, 9}, {9000, 10000, 10}};
        // An arg of -1 leaves the length field untouched. With a duration of 0 accepting still
        // closes the dialog, but no piece is emitted.
        QTest::newRow("empty file") << 0 << 2 << -1 << Pieces{};
        // The field starts at a quarter of the duration, and 3 / 4 is 0 in whole numbers. A zero
        // length must yield no pieces, not a split that makes no headway.
        QTest::newRow("zero length") << 3 << 2 << -1 << Pieces{};
    }
    void pieces()
    {
        QFETCH(int, duration);
        QFETCH(int, tab);
        QFETCH(int, arg);
        QFETCH(Pieces, expected);
        MergeEditDialog dialog;
        dialog.setMedia(profileOf(media.path() + "/none.mp3", duration), 0, duration);
        auto *tabs = dialog.findChild<QTabWidget *>("tabWidget");
        auto *slider = dialog.findChild<RangeSlider *>("progressSlider");
        tabs->setCurrentIndex(tab);
        if (tab == 0) {
            slider->setLowerValue(arg / 100000);
            slider->setUpperValue(arg % 100000);
            QCOMPARE(slider->mode, 1);
        } else if (tab == 1) {
            auto *count = dialog.findChild<QComboBox *>("countSelect");
            // The part count is stored as the entry's data, so look it up instead of relying on
            // its position in the box.
            count->setCurrentIndex(count->findData(arg));
            QCOMPARE(slider->mode, 2);
            QCOMPARE(slider->partCount, arg);
        } else {
            auto *edit = dialog.findChild<QTimeEdit *>("timeEdit");
            // Untouched, the field holds a quarter of the duration: 2500 for 10000 ms.
            QCOMPARE(edit->time().msecsSinceStartOfDay(), duration / 4);
            if (arg >= 0)
                edit->setTime(QTime(0, 0).addMSecs(arg));
            QCOMPARE(slider->mode, 3);
            // Compare with the field and not with arg, because arg may be -1 or a length that the
            // dialog does not take.
            QCOMPARE(slider->splitLength, edit->time().msecsSinceStartOfDay());
        }
        QSignalSpy spy(&dialog, &MergeEditDialog::add_item);
        // open() returns at once, unlike exec(), so the test itself can go on and click the
        // button.
        dialog.open();
        dialog.findChild<QPushButton *>("acceptButton")->click();
        QCOMPARE(piecesOf(spy), expected);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Runs zero times for the cases without pieces; otherwise every signal must carry the
        // profile given to setMedia.
        for (const QList<QVariant> &a : spy)
            QCOMPARE(a.at(0).value<MediaProfile>().fileName, QString("none.mp3"));
    }

    void leavingEmitsNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << "cancelButton";
        QTest::newRow("close") << "closeButton";
        QTest::newRow("escape") << "escape";
    }
    // The value of "how" is either the word escape or the object name of the button to click.
    void leavingEmitsNothing()
    {
        QFETCH(QString, how);
        MergeEditDialog dialog;
        dialog.setMedia(profileOf(media.path() + "/none.mp3", 10000), 0, 10000);
        QSignalSpy spy(&dialog, &MergeEditDialog::add_item);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (how == "escape")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.findChild<QPushButton *>(how)->click();
        // The dialog may need a turn of the event loop to hide, so poll for it before reading the
        // result.
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(spy.count(), 0);
    }

    // In a QDialog, Return normally presses the default button, which would accept and emit pieces
    // while the user is still typing a time.
    void returnDoesNotClose()
    {
        MergeEditDialog dialog;
        dialog.setMedia(profileOf(media.path() + "/none.mp3", 10000), 0, 10000);
        QSignalSpy spy(&dialog, &MergeEditDialog::add_item);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Return);
        QTest::keyClick(&dialog, Qt::Key_Enter);
        // Gives a close that was only queued time to happen, so that the visibility check means
        // something.
        QTest::qWait(100);
        QVERIFY(dialog.isVisible());
        QCOMPARE(spy.count(), 0);
    }

    // Elided against the width the name bar has on screen, not the form's.
    void nameFitsTheBar()
    {
        // 12 times 10 characters plus ".mp3" makes 124 characters, meant to be wider than the bar;
        // the check at the end of the loop confirms it.
        const QString longName = QString("long name ").repeated(12) + ".mp3";
        for (const QString &file : {QString("many.dots.in.name.FLAC"), longName}) {
            MergeEditDialog dialog;
            dialog.setMedia(profileOf(media.path() + "/" + file, 10000), 0, 10000);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            auto *name = dialog.findChild<QLabel *>("nameLabel");
            const QFontMetrics metrics(name->font());
            // The text has 10 px less than the label's width at its disposal.
            const int width = name->width() - 10;
            // Guards the comparison below: with a tiny width even the short name would be elided.
            QVERIFY(width > 300);
            // The limit is inclusive: a name exactly as wide as the room goes through elidedText
            // too.
            const QString expected = metrics.horizontalAdvance(file) >= width
                                         ? metrics.elidedText(file, Qt::ElideMiddle, width)
                                         : file;
            QCOMPARE(name->text(), expected);
            // The short name must appear unchanged and the long one must not, so both branches
            // above are really taken.
            QCOMPARE(name->text() == file, file != longName);
        }
    }

    void headerDragMovesIt()
    {
        MergeEditDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.move(100, 100);
        // The window system may apply the move later; the drag is measured from this position, so
        // wait until it holds.
        QTRY_COMPARE(dialog.pos(), QPoint(100, 100));
        QWidget *header = dialog.findChild<QWidget *>("headerWidget");
        const QPoint at(200, 15);
        // The global position is worked out when the event is sent, from where the header lies at
        // that moment. "held" is the button state after the event, which is why the release passes
        // NoButton.
        auto send = [&](QEvent::Type type, const QPoint &local, Qt::MouseButtons held) {
            QMouseEvent e(type, local, header->mapToGlobal(local), Qt::LeftButton, held,
                          Qt::NoModifier);
            QApplication::sendEvent(header, &e);
        };
        send(QEvent::MouseButtonPress, at, Qt::LeftButton);
        send(QEvent::MouseMove, at + QPoint(40, 25), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at + QPoint(40, 25), Qt::NoButton);
        // The pointer went 40 right and 25 down, so 100, 100 becomes 140, 125. The release must
        // not shift the window a second time.
        QTRY_COMPARE(dialog.pos(), QPoint(140, 125));
    }

    // The preview starts at 0, jumps to the lower handle at the first tick and
    // comes back to it once it has passed the upper one.
    void previewStaysInTheRange()
    {
        const QString file = media.path() + "/a.mp3";
        QVERIFY(testmedia::tone(file, 60));
        // Held by pointer so that the test can destroy the dialog at a chosen moment and watch its
        // player end.
        auto dialog = std::make_unique<MergeEditDialog>();
        dialog->setMedia(profileOf(file, 60000), 30000, 32000);
        QVERIFY(dialog->positionTimerRunning());
        MpvClient mpv;
        QTRY_VERIFY_WITH_TIMEOUT(mpv.open(dialog->player()->socketPath()), 30000);
        // A negative value means that no position is known yet, so wait for the first real one.
        QTRY_VERIFY_WITH_TIMEOUT(mpv.timePos() >= 0, 30000);
        // The jump may come before mpv shows any position: a seek given while
        // the file loads is applied once it has.
        const double start = mpv.timePos();
        QVERIFY2(start < 5 || (start >= 30 && start < 32), qPrintable(QString::number(start)));
        QTRY_VERIFY_WITH_TIMEOUT(mpv.timePos() >= 30, 10000);
        // Then it plays on through the upper handle and comes back.
        double highest = 0;
        // "back" counts only after "passed"; otherwise the first seconds of play, which begin near
        // 30, would already look like a return.
        bool passed = false, back = false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 15000 && !back) {
            const double pos = mpv.timePos();
            highest = qMax(highest, pos);
            // The upper handle is at 32000 ms, so a position above 32.0 means that play has run
            // past it.
            passed |= pos > 32.0;
            // The 0.1 s below the lower handle allows for a seek that lands slightly early.
            back = passed && pos >= 29.9 && pos < 31.0;
            QTest::qWait(50);
        }
        QVERIFY2(passed && back, qPrintable(QString("highest %1").arg(highest)));
        // The return has to come within 1.5 s of play after the upper handle.
        QVERIFY2(highest < 33.5, qPrintable(QString::number(highest)));

        // See a running mpv first; without that, the empty process list after the reset would
        // prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!testmedia::childProcesses("mpv").isEmpty(), 5000);
        dialog.reset();
        QTRY_VERIFY_WITH_TIMEOUT(testmedia::childProcesses("mpv").isEmpty(), 5000);
    }
};

QTEST_MAIN(TestMergeEditDialog)
#include "tst_mergeeditdialog.moc"
