// The merge guide over the main window: asked for by the add that makes two
// rows, its clear strip where the first row lies, and its flag once closed.

#include "KPListWidget.h"
#include "MainWindow.h"
#include "MediaProbe.h"
#include "MergeGuideFrame.h"
#include "MergeWidget.h"
#include "Paths.h"
#include "SwitchFrame.h"
#include "TestMedia.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Checks the merge guide inside the real main window, by comparing pictures taken before and after
// it appears. The test switches to the merge page, feeds it rows through the same calls an add
// uses, and expects the guide request when an add finishes with two rows. Pixels equal in both
// pictures mark the clear strip, which must match the first row's rectangle. Closing the guide
// sets a flag, which is then read back from the saved settings and must keep a later add from
// asking again.
class TestMergeGuide : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initTonariaResources();
        registerMediaProfile();
        testmedia::useSystemTools();
        QVERIFY(makePrivateFolder(appDataFolder()));
    }

    void stripShowsTheFirstRow()
    {
        QTemporaryDir media;
        QVERIFY(testmedia::tone(media.path() + "/a.mp3", 2));
        MediaProfile p;
        QVERIFY(probeAudioFile(media.path() + "/a.mp3", p));
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The guide is asked for only while this flag is false, and closing the guide sets it
        // again.
        gUserInfo->mergeTip = false;
        QTest::mouseClick(w.findChild<SwitchFrame *>("frame_2"), Qt::LeftButton);
        auto *page = w.findChild<MergeWidget *>("merge");
        QSignalSpy asked(page, &MergeWidget::merge_guide_show);
        page->asyn_add_item_impl(p);
        page->asyn_add_finished_impl(true);
        QCOMPARE(asked.count(), 0); // one row
        page->asyn_add_item_impl(p);
        QTest::qWait(200);
        // Taken with both rows in place but before the guide, so the two pictures differ by the
        // overlay alone.
        const QImage plain = w.grab().toImage();
        page->asyn_add_finished_impl(true);
        QCOMPARE(asked.count(), 1);
        auto *guide = w.findChild<MergeGuideFrame *>();
        QVERIFY(guide && guide->isVisible());
        QTest::qWait(200);
        const QImage dimmed = w.grab().toImage();

        auto clear = [&](int x, int y) { return plain.pixel(x, y) == dimmed.pixel(x, y); };
        const int right = w.width() - 1;
        // The strip covers y from 207 to 255, which is 49 lines. Across, it begins at x = 12 and
        // ends 12 px before the last column, while column 11 on both sides is dimmed.
        for (int y : {207, 230, 255}) {
            QVERIFY2(clear(12, y) && clear(right - 12, y) && clear(w.width() / 2, y),
                     qPrintable(QString::number(y)));
            QVERIFY2(!clear(11, y) && !clear(right - 11, y), qPrintable(QString::number(y)));
        }
        // The lines directly above and below the strip must already be dimmed.
        for (int y : {206, 256})
            QVERIFY2(!clear(w.width() / 2, y), qPrintable(QString::number(y)));
        // The page puts its first row right there.
        auto *list = page->findChild<KPListWidget *>("mergeList");
        // Item rectangles are relative to the viewport; map them to the window, whose coordinates
        // the pictures use.
        const QRect first(
            list->viewport()->mapTo(&w, list->visualItemRect(list->item(0)).topLeft()),
            list->visualItemRect(list->item(0)).size());
        QCOMPARE(first.top(), 207);
        QCOMPARE(first.height(), 49);

        QTest::mouseClick(guide->findChild<QPushButton *>("pushButton"), Qt::LeftButton);
        QVERIFY(gUserInfo->mergeTip);
        gUserInfo->save();
        // Read through a separate QSettings object, so the value comes from the saved settings and
        // not from gUserInfo.
        QSettings s(UserInfoManager::configFile(), QSettings::IniFormat);
        s.setIniCodec("GBK");
        QCOMPARE(s.value("/User/MergeTip").toBool(), true);
        page->asyn_add_item_impl(p);
        page->asyn_add_finished_impl(true);
        // This add finished with three rows, yet the count stays at 1 because the flag is set now.
        QCOMPARE(asked.count(), 1);
    }
};

QTEST_MAIN(TestMergeGuide)
#include "tst_mergeguide.moc"
