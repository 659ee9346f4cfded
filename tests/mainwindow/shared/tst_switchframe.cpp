// Switch-bar tab: its three looks follow selection and the pointer, and only a
// release on a tab that is not selected is a click.

#include "SwitchFrame.h"
#include "init_resources.h"

#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Delivers one synthetic event straight to the widget and synchronously, so a tab can be tested
// without being shown and its state can be checked on the very next line. Enter and Leave go out
// as plain events; other types become mouse events.
void send(QWidget *w, QEvent::Type type, Qt::MouseButton button = Qt::LeftButton)
{
    if (type == QEvent::Enter || type == QEvent::Leave) {
        QEvent e(type);
        QCoreApplication::sendEvent(w, &e);
        return;
    }
    // The buttons argument is the state after the event, so a release passes NoButton while a
    // press or move still carries the button. The local point (10, 10) lies well inside the 110 x
    // 61 tab.
    QMouseEvent e(type, QPointF(10, 10), QPointF(10, 10), QPointF(110, 110), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Takes the colour from the text of the label's style sheet, not from painted pixels. "color:" is
// six characters long, hence at + 6, and the value ends at the next semicolon: "color: #FFFFFF; x"
// gives "#FFFFFF". The first match counts, so a "background-color:" placed ahead of the text
// colour would be picked up instead.
QString titleColour(SwitchFrame &tab)
{
    const QString s = tab.findChild<QLabel *>("labelText")->styleSheet();
    const int at = s.indexOf("color:");
    return s.mid(at + 6).section(';', 0, 0).trimmed();
}

} // namespace

class TestSwitchFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTonariaResources(); }

    void construction()
    {
        SwitchFrame tab;
        QCOMPARE(tab.objectName(), QString("Frame"));
        QCOMPARE(tab.size(), QSize(110, 61));
        QCOMPARE(tab.styleSheet(), QString(SwitchFrame::kRestingLook));
        QCOMPARE(titleColour(tab), QString("#CFD0E5"));
        QVERIFY(!tab.isSelected());
        // clicked() is connectable without its argument.
        QVERIFY(tab.metaObject()->indexOfSignal("clicked()") >= 0);
        // moc lists a signal with a default argument under both signatures, and SIGNAL() strings
        // are looked up by signature, so string-based connections to either form depend on these
        // two entries.
        QVERIFY(tab.metaObject()->indexOfSignal("clicked(bool)") >= 0);
    }

    // Sequences of selection changes and pointer events, and the look they end in.
    void looks_data()
    {
        // Space-separated words, which looks() replays from left to right on a new tab.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("look");
        QTest::addColumn<QString>("colour");
        QTest::newRow("selected") << "select"
                                  << "selected"
                                  << "#FFFFFF";
        QTest::newRow("hovered") << "enter"
                                 << "hovered"
                                 << "#CFD0E5";
        QTest::newRow("left again") << "enter leave"
                                    << "resting"
                                    << "#CFD0E5";
        QTest::newRow("hover keeps selected") << "select enter"
                                              << "selected"
                                              << "#FFFFFF";
        QTest::newRow("leave keeps selected") << "select enter leave"
                                              << "selected"
                                              << "#FFFFFF";
        // Deselected under the pointer: resting until the pointer leaves and comes back.
        QTest::newRow("deselected under pointer") << "enter select deselect"
                                                  << "resting"
                                                  << "#CFD0E5";
        QTest::newRow("then re-entered") << "enter select deselect leave enter"
                                         << "hovered"
                                         << "#CFD0E5";
        // QWidget drops mouse button events while it is disabled but still gets Enter, so here the
        // tab itself has to keep the resting look.
        QTest::newRow("disabled ignores pointer") << "disable enter"
                                                  << "resting"
                                                  << "#CFD0E5";
    }
    void looks()
    {
        QFETCH(QString, steps);
        QFETCH(QString, look);
        QFETCH(QString, colour);
        SwitchFrame tab;
        // Words without a branch of their own end in the last one, and there anything but "enter"
        // is sent as Leave. A new kind of step therefore needs its own branch.
        for (const QString &s : steps.split(' ')) {
            if (s == "select")
                tab.setSelected(true);
            else if (s == "deselect")
                tab.setSelected(false);
            else if (s == "disable")
                tab.setEnabled(false);
            else
                send(&tab, s == "enter" ? QEvent::Enter : QEvent::Leave);
        }
        // Any look name other than "selected" and "hovered" is compared with the resting sheet.
        const char *expected = look == "selected"  ? SwitchFrame::kSelectedLook
                               : look == "hovered" ? SwitchFrame::kHoveredLook
                                                   : SwitchFrame::kRestingLook;
        QCOMPARE(tab.styleSheet(), QString(expected));
        QCOMPARE(titleColour(tab), colour);
    }

    void clickRule_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("enabled");
        // Kept as int and cast back in clickRule(), because QFETCH must name the same type as the
        // column.
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("clicks");
        QTest::newRow("resting, left") << false << true << int(Qt::LeftButton) << 1;
        QTest::newRow("resting, right") << false << true << int(Qt::RightButton) << 1;
        QTest::newRow("selected") << true << true << int(Qt::LeftButton) << 0;
        QTest::newRow("disabled") << false << false << int(Qt::LeftButton) << 0;
    }
    void clickRule()
    {
        QFETCH(bool, selected);
        QFETCH(bool, enabled);
        QFETCH(int, button);
        QFETCH(int, clicks);
        SwitchFrame tab;
        tab.setSelected(selected);
        tab.setEnabled(enabled);
        // The spy comes after the selection and enabling calls, so it counts what the pointer
        // events cause and nothing from the set-up.
        QSignalSpy spy(&tab, SIGNAL(clicked(bool)));
        send(&tab, QEvent::MouseButtonPress, Qt::MouseButton(button));
        send(&tab, QEvent::MouseMove, Qt::MouseButton(button));
        QCOMPARE(spy.count(), 0); // a press alone is no click
        send(&tab, QEvent::MouseButtonRelease, Qt::MouseButton(button));
        QCOMPARE(spy.count(), clicks);
        // The argument is read only when a click is expected, as at(0) on an empty spy would
        // assert. It is false because the tab is not yet selected when clicked.
        if (clicks)
            QCOMPARE(spy.at(0).at(0).toBool(), false);
    }

    // The tab takes the mouse grab, so a release off the tab still counts.
    void releaseAfterPressElsewhere()
    {
        QWidget window;
        window.resize(300, 100);
        auto *tab = new SwitchFrame(&window);
        tab->move(0, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy spy(tab, SIGNAL(clicked(bool)));
        // Both events go through the window, not the tab, so Qt picks the receiver. The press at
        // (50, 30) is inside the 110 x 61 tab; the release at (250, 80) is outside it but within
        // the 300 x 100 window, and reaches the tab only through the grab.
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(50, 30));
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(250, 80));
        QCOMPARE(spy.count(), 1);
    }

    void pictures()
    {
        SwitchFrame tab;
        auto *icon = tab.findChild<QLabel *>("labelIcon");
        tab.setGif(":/Res/switch/ico_hebing.gif");
        tab.setPixmap(":/Res/switch/btn_hebing_01.png");
        tab.setText("音频合并");
        QCOMPARE(tab.findChild<QLabel *>("labelText")->text(), QString("音频合并"));
        // QImage comparison also compares the pixel format, so both sides are converted to the
        // same one first.
        const QImage still = QImage(":/Res/switch/btn_hebing_01.png")
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        auto shown = [&] {
            return icon->pixmap(Qt::ReturnByValue)
                .toImage()
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        // The animation was set before the still picture, and as long as it is not started the
        // still is what the icon shows.
        QCOMPARE(shown(), still);

        auto *movie = tab.findChild<QMovie *>();
        QVERIFY(movie);
        QCOMPARE(movie->state(), QMovie::NotRunning);
        tab.setGif(QString()); // an empty path keeps the picture
        QCOMPARE(tab.findChild<QMovie *>(), movie);

        // A frame of the picture replaces the icon; switching animation off restores it.
        movie->start();
        // Frames arrive from the movie's timer through the event loop, so this has to poll.
        QTRY_VERIFY(shown() != still);
        tab.setAnimated(false);
        QCOMPARE(movie->state(), QMovie::NotRunning);
        QCOMPARE(shown(), still);

        // The QPointer turns null when the movie is destroyed. Checking it right after setGif()
        // requires the old movie to be deleted at once, not by a later pass of the event loop.
        QPointer<QMovie> old(movie);
        tab.setGif(":/Res/switch/ico_tiqu.gif");
        QVERIFY(old.isNull());
        QCOMPARE(tab.findChildren<QMovie *>().size(), 1);
        QCOMPARE(shown(), still);
    }
};

QTEST_MAIN(TestSwitchFrame)
#include "tst_switchframe.moc"
