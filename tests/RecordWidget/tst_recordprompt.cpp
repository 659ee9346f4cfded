// The recorder's prompt: its results and its drag by the title bar.

#include "MyMessageBox.h"
#include "init_resources.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Delivers the event synchronously, so its effect can be checked on the next line. The local
// position is worked out anew on each call, since a drag moves the window under the same global
// point. `button` is the one that changed and `held` are those down, so a move passes Qt::NoButton
// with the held one.
void send(QWidget *target, QEvent::Type type, const QPoint &global, Qt::MouseButton button,
          Qt::MouseButtons held)
{
    QMouseEvent e(type, target->mapFromGlobal(global), global, button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

} // namespace

class TestRecordPrompt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTonariaResources(); }
    void results_data();
    void results();
    void drag_data();
    void drag();
};

void TestRecordPrompt::results_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("close") << "btnMsgClose" << 0;
    QTest::newRow("cancel") << "btnOK" << 0;
    QTest::newRow("recheck") << "btnBack" << 1;
    // The empty name stands for the Escape key, which results() sends to the box itself.
    QTest::newRow("escape") << "" << 0;
}

void TestRecordPrompt::results()
{
    QFETCH(QString, button);
    QFETCH(int, result);
    MyMessageBox box(3, nullptr);
    QCOMPARE(box.findChild<QPushButton *>("btnOK")->text(), QString("取消"));
    QCOMPARE(box.findChild<QPushButton *>("btnBack")->text(), QString("重新检测"));
    QVERIFY(box.findChild<QLabel *>("labelBody")->text().contains("录音设备"));
    QVERIFY(!box.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);

    bool pressed = false;
    // exec() blocks, so the press has to be queued first; a 0 ms timer fires once the dialog's own
    // event loop runs.
    QTimer::singleShot(0, &box, [&] {
        QVERIFY(box.isVisible());
        if (button.isEmpty())
            QTest::keyClick(&box, Qt::Key_Escape);
        else
            QTest::mouseClick(box.findChild<QPushButton *>(button), Qt::LeftButton);
        // Set last, to prove that the press was sent. A result of 0 alone could also come from a
        // dialog that closed by itself.
        pressed = true;
    });
    QCOMPARE(box.exec(), result);
    QVERIFY(pressed);
}

void TestRecordPrompt::drag_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("moves");
    QTest::newRow("title bar, left") << "widgetTitle" << int(Qt::LeftButton) << true;
    QTest::newRow("title text, left") << "labelTitle" << int(Qt::LeftButton) << true;
    QTest::newRow("body, left") << "labelBody" << int(Qt::LeftButton) << false;
    QTest::newRow("icon, left") << "labelIcon" << int(Qt::LeftButton) << false;
    QTest::newRow("title bar, right") << "widgetTitle" << int(Qt::RightButton) << false;
}

void TestRecordPrompt::drag()
{
    QFETCH(QString, from);
    QFETCH(int, button);
    QFETCH(bool, moves);
    MyMessageBox box(3, nullptr);
    box.move(200, 150);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Read back rather than assumed to be (200, 150), because the window system may place the
    // window elsewhere.
    const QPoint before = box.pos();

    // Mouse events reach the dialog through the child that the user pressed.
    QWidget *child = box.findChild<QWidget *>(from);
    QVERIFY(child);
    // Fixed in global coordinates before the drag, so the later points do not shift along with the
    // dialog.
    const QPoint start = child->mapToGlobal(QPoint(child->width() / 2, 5));
    const auto b = Qt::MouseButton(button);
    send(child, QEvent::MouseButtonPress, start, b, b);
    send(child, QEvent::MouseMove, start + QPoint(40, 30), Qt::NoButton, b);
    // The second offset is again counted from the press, so the dialog must end at +(80, 60). Code
    // that added up both offsets would end at +(120, 90).
    send(child, QEvent::MouseMove, start + QPoint(80, 60), Qt::NoButton, b);
    send(child, QEvent::MouseButtonRelease, start + QPoint(80, 60), b, Qt::NoButton);
    QCOMPARE(box.pos(), moves ? before + QPoint(80, 60) : before);

    // After the release, moving without a press does nothing.
    send(child, QEvent::MouseMove, start + QPoint(120, 90), Qt::NoButton, Qt::NoButton);
    QCOMPARE(box.pos(), moves ? before + QPoint(80, 60) : before);
}

QTEST_MAIN(TestRecordPrompt)
#include "tst_recordprompt.moc"
