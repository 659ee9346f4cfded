// The merge progress cover: bar values, its two looks, the spinner and its buttons.

#include "CoverFrame.h"
#include "init_resources.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

// Drives the cover through its public calls and reads the outcome from child widgets, found by
// object name, and from its signals. Each test slot makes its own cover, so no widget state passes
// between them. The resources registered in initTestCase are shared, and the spinner test loads
// its reference pictures from them.
class TestCoverFrame : public QObject
{
    Q_OBJECT

    static QImage argb(const QImage &img) { return img.convertToFormat(QImage::Format_ARGB32); }

private slots:
    void initTestCase() { initTonariaResources(); }

    void progressOutsideTheRangeIsIgnored()
    {
        CoverFrame cover;
        auto *bar = cover.findChild<QProgressBar *>("progressBar");
        // Covers both ends of the range and ends on 75, so the rejected values below can be told
        // from clamped ones: clamping would give 100 for 101 and 0 for -1.
        for (int v : {0, 31, 100, 75}) {
            cover.setProgress(v);
            QCOMPARE(bar->value(), v);
        }
        cover.setProgress(101);
        QCOMPARE(bar->value(), 75);
        cover.setProgress(-1);
        QCOMPARE(bar->value(), 75);
    }

    void doneAndReset()
    {
        CoverFrame cover;
        auto *bar = cover.findChild<QProgressBar *>("progressBar");
        auto *up = cover.findChild<QStackedWidget *>("upstackedWidget");
        auto *low = cover.findChild<QStackedWidget *>("lowstackedWidget");
        QCOMPARE(up->currentIndex(), 0);
        QCOMPARE(low->currentIndex(), 0);
        QVERIFY(bar->isTextVisible());
        // Starting from 40 shows that the 100 checked below is set by showDone itself.
        cover.setProgress(40);
        cover.showDone("/out/合并文件-10_00_00_000.mp3");
        QCOMPARE(cover.findChild<QLabel *>("nameLabel")->text(),
                 QString("/out/合并文件-10_00_00_000.mp3"));
        QCOMPARE(cover.findChild<QLabel *>("label_3")->text(), QString("合并完成"));
        QCOMPARE(bar->value(), 100);
        QVERIFY(!bar->isTextVisible());
        QCOMPARE(up->currentIndex(), 1);
        QCOMPARE(low->currentIndex(), 1);
        // Undoes every change showDone made to the bar and both stacks, so the same cover can show
        // progress again.
        cover.reset();
        QCOMPARE(bar->value(), 0);
        QVERIFY(bar->isTextVisible());
        QCOMPARE(up->currentIndex(), 0);
        QCOMPARE(low->currentIndex(), 0);
    }

    // One turn is twenty pictures; after the last comes the first again.
    void spinnerWrapsAround()
    {
        CoverFrame cover; // turns while hidden too
        auto *gif = cover.findChild<QLabel *>("gifLabel");
        // Waiting for the last picture first makes the later 0 prove a wrap, as 0 alone could be
        // the starting frame. The macro runs the event loop while it waits, which lets timers
        // fire.
        QTRY_COMPARE_WITH_TIMEOUT(cover.spinnerFrame(), 19, 10000);
        // QImage equality also depends on the pixel format, which a trip through QPixmap may
        // change, so both sides are converted first.
        QCOMPARE(argb(gif->pixmap(Qt::ReturnByValue).toImage()),
                 argb(QImage(":/Res/merge/ico_zhuan_19.png")));
        QTRY_COMPARE_WITH_TIMEOUT(cover.spinnerFrame(), 0, 2000);
        QCOMPARE(argb(gif->pixmap(Qt::ReturnByValue).toImage()),
                 argb(QImage(":/Res/merge/ico_zhuan_0.png")));
        // Two images that failed to load would be equal, so this also keeps the comparisons above
        // from passing on null pictures.
        QVERIFY(QImage(":/Res/merge/ico_zhuan_0.png") != QImage(":/Res/merge/ico_zhuan_10.png"));
    }

    void buttons()
    {
        CoverFrame cover;
        cover.showDone("x");
        const QList<QPair<const char *, const char *>> pairs = {{"cancelButton", SIGNAL(cancel())},
                                                                {"okButton", SIGNAL(ok())},
                                                                {"openButton", SIGNAL(open())}};
        // click() works on a button that is not visible, so all three can be pressed whichever
        // stack page is current. A new spy per pair keeps the expected count at 1.
        for (const auto &pair : pairs) {
            QSignalSpy spy(&cover, pair.second);
            cover.findChild<QPushButton *>(pair.first)->click();
            QVERIFY2(spy.count() == 1, pair.first);
        }
    }
};

QTEST_MAIN(TestCoverFrame)
#include "tst_coverframe.moc"
