// A real drag of a merge row with the pointer (xdotool on the test's display):
// the row widget itself moves, and no row is lost or doubled.

#include "KPListWidget.h"
#include "MediaProbe.h"
#include "MergeItem.h"
#include "MergeWidget.h"
#include "Paths.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Replays a pointer drag on a merge list and checks that the row's own widget arrives at its new
// place. The setup registers what the page needs and skips the whole run unless the platform is
// xcb, because the pointer is driven from another process. Each data row gives a source row, a
// target and the resulting order. The test fills a page with three short tones, turns start and
// target into screen points, lets xdotool play the path while the test's event loop serves the
// page, then compares the widget, the row count and the names.
class TestMergeDrag : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initTonariaResources();
        registerMediaProfile();
        testmedia::useSystemTools();
        gUserInfo->mergeTip = true;
        if (QGuiApplication::platformName() != "xcb")
            QSKIP("needs an X display for the pointer");
    }

    void dragMovesTheRow_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to"); // -1: below the last row
        QTest::addColumn<QStringList>("order");
        QTest::newRow("last to top") << 2 << 0 << QStringList{"c.wav", "a.wav", "b.wav"};
        QTest::newRow("first below the end") << 0 << -1 << QStringList{"b.wav", "c.wav", "a.wav"};
    }
    void dragMovesTheRow()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, order);
        QTemporaryDir media;
        MergeWidget page;
        // A fixed size keeps the screen points worked out below inside the list: they lie 200 px
        // from the viewport's left edge.
        page.resize(1261, 637);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        for (const QString &name : QStringList{"a.wav", "b.wav", "c.wav"}) {
            QVERIFY(testmedia::tone(media.path() + "/" + name, 1));
            MediaProfile p;
            QVERIFY(probeAudioFile(media.path() + "/" + name, p));
            page.asyn_add_item_impl(p);
        }
        auto *list = page.findChild<KPListWidget *>("mergeList");
        auto rowAt = [&](int i) {
            return qobject_cast<MergeItem *>(list->itemWidget(list->item(i)));
        };
        // QPointer turns null when the widget is deleted, so the check after the drop tells a
        // moved row from a rebuilt one with the same content.
        QPointer<MergeItem> moved = rowAt(from);
        auto centre = [&](int i, int dy) {
            const QRect r = list->visualItemRect(list->item(i));
            return list->viewport()->mapToGlobal(QPoint(200, r.center().y() + dy));
        };
        const QPoint start = centre(from, 0);
        // For -1 the drop lies 100 px under the centre of row 2, the last one; otherwise 10 px
        // above the target's centre, so it counts as before that row.
        const QPoint end = to < 0 ? centre(2, 100) : centre(to, -10);
        QStringList xdo{"mousemove",
                        QString::number(start.x()),
                        QString::number(start.y()),
                        "sleep",
                        "0.3",
                        "mousedown",
                        "1",
                        "sleep",
                        "0.3"};
        for (int k = 1; k <= 6; ++k) {
            // Six equal steps: over 60 px the pointer advances 10 px a time, and k = 6 lands
            // exactly on the end.
            const QPoint at = start + (end - start) * k / 6;
            xdo << "mousemove" << QString::number(at.x()) << QString::number(at.y()) << "sleep"
                << "0.15";
        }
        xdo << "sleep"
            << "0.3"
            << "mouseup"
            << "1";
        QProcess xdotool;
        xdotool.start("xdotool", xdo);
        QVERIFY(xdotool.waitForStarted(5000));
        // Waiting this way keeps the event loop running; a blocking wait would leave the page
        // unable to react to the pointer.
        QTRY_VERIFY_WITH_TIMEOUT(xdotool.state() == QProcess::NotRunning, 20000);
        QTest::qWait(300);
        // Widgets given to deleteLater live until this event is delivered, so flush it before
        // looking at pointers and counts.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(moved);
        QCOMPARE(list->count(), 3);
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << rowAt(i)->profile().fileName;
        QCOMPARE(names, order);
        // The expected position comes from the name: in "last to top" c.wav has index 0, so row 0
        // must be the widget remembered before the drag.
        QCOMPARE(rowAt(order.indexOf(moved->profile().fileName)), moved.data());
        // Counts the widgets, not the list items, so a leftover row widget without an item would
        // show up.
        QCOMPARE(list->findChildren<MergeItem *>().size(), 3);
    }
};

QTEST_MAIN(TestMergeDrag)
#include "tst_mergedrag.moc"
