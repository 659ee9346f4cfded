// The cut and extraction pages' input rows and hint bubbles.

#include "ClueFrame.h"
#include "InputItem.h"
#include "init_resources.h"

#include <QColor>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Tests the input row and the hint bubble on their own, without the page that holds them. Rows are
// filled from made-up profiles, given pointer events directly, and read back through named child
// widgets or the pixels they draw. The helpers stop the whole run with qFatal() when a child is
// absent or the look is unclear, as they return values and can't use QVERIFY. Delete and close are
// checked to do no more than emit a signal: the owner decides what follows.
class TestClipInputs : public QObject
{
    Q_OBJECT

    static MediaProfile profile(const QString &name, int durationMs)
    {
        MediaProfile p;
        // No such file exists, so tests using this path show that a row can be filled from the
        // profile alone.
        p.filePath = "/nonexistent/" + name;
        p.fileName = name;
        // Everything before the first dot: "song.mp3" gives "song".
        p.baseName = name.section('.', 0, 0);
        p.format = "MP3";
        p.durationMs = durationMs;
        return p;
    }
    template <class T> static T *child(QWidget &w, const char *name)
    {
        T *c = w.findChild<T *>(QString::fromLatin1(name));
        if (!c)
            qFatal("no %s", name);
        return c;
    }
    // The look as drawn: the row's background left of the name.
    static bool highlighted(InputItem &row)
    {
        // grab() renders the row even when it was never shown, so the look can be read without
        // opening a window.
        const QString back = QColor(row.grab().toImage().pixel(4, 4)).name();
        const bool on = back == "#363f54";
        // A third colour means the pixel no longer lies on the plain background. Stopping here
        // keeps it from passing as "not highlighted".
        if (!on && back != "#2b3245")
            qFatal("unclear look: %s", qPrintable(back));
        // The delete button goes with the highlighted look; it is made when first shown.
        auto *remove = row.findChild<QPushButton *>("deleteButton");
        // isHidden() tells the button's own state. isVisible() would be false for each child of a
        // row that isn't on screen. A button not made yet counts as hidden.
        if ((remove && !remove->isHidden()) != on)
            qFatal("delete button out of step with the look");
        return on;
    }
    static void send(QWidget &w, QEvent::Type type)
    {
        QEvent e(type);
        // Delivered before the call returns, so the look can be checked on the next line.
        QApplication::sendEvent(&w, &e);
    }

private slots:
    void initTestCase() { initTonariaResources(); }

    void timeLabel_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero") << 0 << "00:00:00.000";
        // 212260 ms is 3 min (180000) plus 32 s (32000) plus 260 ms.
        QTest::newRow("minutes") << 212260 << "00:03:32.260";
        // 90061001 ms is 25 h (90000000) plus 1 min, 1 s and 1 ms: the hours run on past 24 and
        // don't wrap into days.
        QTest::newRow("past a day") << 90061001 << "25:01:01.001";
    }
    void timeLabel()
    {
        QFETCH(int, ms);
        QFETCH(QString, shown);
        InputItem row;
        row.setMedia(profile("song.mp3", ms));
        QCOMPARE(child<QLabel>(row, "timeLabel")->text(), shown);
        QCOMPARE(row.mediaProfile().durationMs, ms);
        QCOMPARE(row.mediaProfile().baseName, QString("song"));
    }

    // The name is elided once it is as wide as the label less 10 px.
    void elision_data()
    {
        QTest::addColumn<int>("extra"); // label width - 10 - name width
        QTest::addColumn<bool>("elided");
        // The limit itself counts as too wide: with 0 spare pixels the name is elided, with 1 it
        // is shown whole.
        QTest::newRow("exactly the limit") << 0 << true;
        QTest::newRow("one pixel narrower") << 1 << false;
        QTest::newRow("wider than the limit") << -40 << true;
    }
    void elision()
    {
        QFETCH(int, extra);
        QFETCH(bool, elided);
        const QString name = QString("很长的歌曲名字").repeated(4) + ".mp3";
        InputItem row;
        auto *label = child<QLabel>(row, "nameLabel");
        // Applies the style's font first. Without it the name could be measured in another font
        // than the one it is drawn in, and the one-pixel cases would mean nothing.
        label->ensurePolished();
        const int width = label->fontMetrics().horizontalAdvance(name);
        QVERIFY(width > 300);
        // Set before setMedia(), which elides against the label's width at that moment.
        label->setFixedWidth(width + 10 + extra);
        row.setMedia(profile(name, 1000));
        QCOMPARE(label->text() != name, elided);
        if (elided) {
            QVERIFY(label->text().contains(QChar(0x2026)));
            // width + extra is the label's width less 10. For extra = -40 the shortened text has
            // to fit in 40 px less than the full name.
            QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= width + extra);
        }
    }

    void defaultLimitIsTheMinimumWidth()
    {
        InputItem row;
        // The width holds before any layout has run, so a row filled while hidden already has a
        // usable limit.
        QCOMPARE(child<QLabel>(row, "nameLabel")->width(), 300);
        row.setMedia(profile("short.mp3", 1000));
        QCOMPARE(child<QLabel>(row, "nameLabel")->text(), QString("short.mp3"));
    }

    void hoverAndSelection()
    {
        InputItem row;
        row.setMedia(profile("a.mp3", 1000));
        QVERIFY(!highlighted(row));
        send(row, QEvent::Enter);
        QVERIFY(highlighted(row));
        send(row, QEvent::Leave);
        QVERIFY(!highlighted(row));

        // A selected row keeps its look whatever the pointer does.
        row.setSelected(true);
        QVERIFY(highlighted(row));
        send(row, QEvent::Leave);
        QVERIFY(highlighted(row));
        send(row, QEvent::Enter);
        QVERIFY(highlighted(row));
        // Unselected with the pointer still over it: normal until the next enter.
        row.setSelected(false);
        // Clearing the selection doesn't look at where the pointer is. The last event sent was an
        // enter, yet the row goes back to normal.
        QVERIFY(!highlighted(row));
        send(row, QEvent::Enter);
        QVERIFY(highlighted(row));
    }

    void deleteOnlyAsks()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("x.mp3");
        // A real file, though empty, because fileExists() is checked against the disk.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        MediaProfile p = profile("x.mp3", 1000);
        p.filePath = path;
        QWidget host;
        auto *row = new InputItem(&host);
        row->setMedia(p);
        // Makes the row highlighted, which creates the delete button. Without this child() would
        // find none and stop the run.
        row->setSelected(true);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(row->fileExists());
        QSignalSpy removed(row, &InputItem::remove);
        QTest::mouseClick(child<QPushButton>(*row, "deleteButton"), Qt::LeftButton);
        QCOMPARE(removed.count(), 1);
        QVERIFY(row->isVisible());
        // The row is still among the host's children: removing it is left to whoever listens to
        // the signal.
        QCOMPARE(host.findChildren<InputItem *>().size(), 1);
        // Removing succeeds just if the file is still there, so this also proves that the click
        // didn't delete it.
        QVERIFY(QFile::remove(path));
        // The answer follows the disk at the time of the call and isn't remembered from setMedia()
        // or the earlier check.
        QVERIFY(!row->fileExists());
    }

    void bubbleWords_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("passed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("picture");
        const QString range = "拖动指针选择片段。", time = "点击选择当前时间。";
        QTest::newRow("range") << 0 << range << range << ":/Res/clip/pic_xfbg02.png";
        QTest::newRow("range, other text")
            << 0 << "anything" << range << ":/Res/clip/pic_xfbg02.png";
        QTest::newRow("time without full stop")
            << 1 << "点击选择当前时间" << time << ":/Res/clip/pic_xfbg.png";
        // The range text passed with kind 7 still gives the time text and picture. The kind
        // decides, with 0 for the range and the other kinds tested for the time.
        QTest::newRow("any other kind") << 7 << range << time << ":/Res/clip/pic_xfbg.png";
    }
    void bubbleWords()
    {
        QFETCH(int, kind);
        QFETCH(QString, passed);
        QFETCH(QString, shown);
        QFETCH(QString, picture);
        ClueFrame bubble(kind, passed);
        QCOMPARE(child<QLabel>(bubble, "label")->text(), shown);
        QVERIFY(child<QWidget>(bubble, "widget")->styleSheet().contains("url(" + picture + ")"));
        QVERIFY(bubble.testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(bubble.size(), QSize(128, 27));
    }

    void bubbleCloseOnlyAsks()
    {
        QWidget page;
        // A QPointer turns null if the bubble is deleted, so the checks at the end can ask about
        // it without touching freed memory.
        QPointer<ClueFrame> bubble = new ClueFrame(0, QString(), &page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QSignalSpy closing(bubble.data(), &ClueFrame::closeframe);
        QTest::mouseClick(child<QPushButton>(*bubble, "pushButton"), Qt::LeftButton);
        QCOMPARE(closing.count(), 1);
        // Carries out any pending deleteLater() now. Otherwise a bubble that had scheduled its own
        // deletion would still look alive below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(bubble);
        QVERIFY(bubble->isVisible());
    }
};

QTEST_MAIN(TestClipInputs)
#include "tst_clipinputs.moc"
