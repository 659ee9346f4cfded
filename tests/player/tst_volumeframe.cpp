/*
 * Drives the volume popup from outside and checks what a user or a listening page would notice.
 * The tests find the slider and the label by object name, act through setValue, key presses or
 * window events, and compare the volume_change signal with the label's text. Each test builds its
 * own frame, so each starts with the slider at 50 and an empty label.
 */
#include "VolumeFrame.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

class TestVolumeFrame : public QObject
{
    Q_OBJECT

    static QSlider *slider(VolumeFrame &f) { return f.findChild<QSlider *>("volumeSlider"); }
    static QLabel *label(VolumeFrame &f) { return f.findChild<QLabel *>("volumeLabel"); }

private slots:
    void freshPopupIsSilent()
    {
        VolumeFrame f;
        QVERIFY(slider(f) && label(f));
        QCOMPARE(f.size(), QSize(38, 137));
        QVERIFY(f.windowFlags() & Qt::Popup);
        QVERIFY(f.testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(slider(f)->minimum(), 0);
        QCOMPARE(slider(f)->maximum(), 100);
        QCOMPARE(slider(f)->orientation(), Qt::Vertical);
        QSignalSpy spy(&f, &VolumeFrame::volume_change);
        f.setValue(50); // the slider already holds 50
        QCOMPARE(spy.count(), 0);
        QCOMPARE(label(f)->text(), QString());
    }

    void setValue_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("reported");
        // No row may use 50: the slider would not move, no signal would come, and the count of one
        // below would fail.
        QTest::newRow("35") << 35 << 35;
        QTest::newRow("silent") << 0 << 0;
        QTest::newRow("loudest") << 100 << 100;
        // The slider clamps before anything is reported, so 150 must arrive as a single signal
        // carrying 100, with "100%" on the label.
        QTest::newRow("above the range") << 150 << 100;
        QTest::newRow("below the range") << -5 << 0;
    }
    void setValue()
    {
        QFETCH(int, value);
        QFETCH(int, reported);
        VolumeFrame f;
        QSignalSpy spy(&f, &VolumeFrame::volume_change);
        f.setValue(value);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), reported);
        QCOMPARE(label(f)->text(), QStringLiteral("%1%").arg(reported));
    }

    void everyStepIsReportedAfterTheLabel()
    {
        VolumeFrame f;
        f.show();
        QStringList seen;
        // Reads the label while the signal is being delivered, which pins the order. Were the
        // signal sent before the label was written, the first entry would be "51:" instead of
        // "51:51%".
        connect(&f, &VolumeFrame::volume_change, this,
                [&](int v) { seen << QStringLiteral("%1:%2").arg(v).arg(label(f)->text()); });
        slider(f)->setFocus();
        QTest::keyClick(slider(f), Qt::Key_Up);
        QTest::keyClick(slider(f), Qt::Key_Up);
        QTest::keyClick(slider(f), Qt::Key_Down);
        QCOMPARE(seen, QStringList({"51:51%", "52:52%", "51:51%"}));
    }

    void hidesWhenDeactivated()
    {
        VolumeFrame f;
        f.showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(f.isVisible());
        // The control case: an activation sent the same way must leave the popup up, so the hiding
        // below is tied to deactivation alone.
        QEvent other(QEvent::WindowActivate);
        QApplication::sendEvent(&f, &other);
        QVERIFY(f.isVisible());
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(&f, &deactivate);
        QVERIFY(!f.isVisible());

        // Shown again, it stays reusable.
        f.showNormal();
        QVERIFY(f.isVisible());
        f.setValue(20);
        QCOMPARE(label(f)->text(), QStringLiteral("20%"));
    }
};

QTEST_MAIN(TestVolumeFrame)
#include "tst_volumeframe.moc"
