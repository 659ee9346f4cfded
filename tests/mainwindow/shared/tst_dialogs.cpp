// Confirmation dialog and not-supported notice: their results, their texts, and
// moving them by the header (the drag shared with the main window's header).

#include "ConfirmDialog.h"
#include "HeaderDrag.h"
#include "NotSupportDialog.h"
#include "init_resources.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Runs the dialog and, once it is up, clicks the named button (or presses Escape).
int runAndPress(QDialog &d, const QString &button)
{
    // Queued before exec() and run by the dialog's own event loop, so the press comes when the
    // dialog is up. The references stay valid because exec() blocks this function until then.
    QTimer::singleShot(0, &d, [&] {
        if (button == "escape")
            QTest::keyClick(&d, Qt::Key_Escape);
        else
            d.findChild<QPushButton *>(button)->click();
    });
    // Returns when the press closes the dialog. A button that does not close it would leave the
    // test waiting here.
    return d.exec();
}

// The local position is the same for every event and only the global one changes, so a drag has to
// be worked out from global coordinates.
void mouse(QWidget *w, QEvent::Type type, QPoint global, Qt::MouseButton button,
           Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(5, 5), QPointF(5, 5), QPointF(global), button, held,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

// Checks the dialogs in two ways. For results, runAndPress opens a dialog modally, presses one
// named button or Escape, and the exit code is compared. For drags, mouse() sends events to a part
// of a dialog that is not shown and its position is compared. mainWindowRule leaves the dialogs
// out and calls HeaderDrag itself, with the stricter rule for held buttons.
class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Has to come before the first dialog, since the icons are loaded from resource paths.
    void initTestCase() { initTonariaResources(); }

    void confirmResults_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("confirm") << "pushButton" << int(QDialog::Accepted);
        // The button named acceptButton is the cancel button.
        QTest::newRow("acceptButton cancels") << "acceptButton" << int(QDialog::Rejected);
        // Closing by the header button counts as a refusal here, while the not-supported notice
        // accepts it.
        QTest::newRow("close") << "closeButton" << int(QDialog::Rejected);
        QTest::newRow("escape") << "escape" << int(QDialog::Rejected);
    }
    void confirmResults()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        ConfirmDialog d;
        QCOMPARE(runAndPress(d, button), result);
    }

    void confirmTexts_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("question");
        // Variant 0 calls no setter, so this row covers the texts the dialog is constructed with.
        QTest::newRow("default") << 0 << "image: url(:/Res/dialog/btn_yichu_01.png);"
                                 << "确定要清空所有文件？";
        QTest::newRow("merge") << 1 << "image: url(:/Res/switch/btn_hebing_01.png);"
                               << "确定要取消合并吗？";
        QTest::newRow("cut") << 2 << "image: url(:/Res/switch/btn_caiqie_01.png);"
                             << "确定要取消剪切吗？";
        QTest::newRow("extract") << 3 << "image: url(:/Res/switch/btn_tiqu_01.png);"
                                 << "确定要取消提取吗？";
        QTest::newRow("convert") << 4 << "image: url(:/Res/switch/btn_zhuanhuan_01.png);"
                                 << "确定要取消转换吗？";
    }
    void confirmTexts()
    {
        QFETCH(int, variant);
        QFETCH(QString, icon);
        QFETCH(QString, question);
        ConfirmDialog d;
        switch (variant) {
        case 1:
            d.setCancelMergeText();
            break;
        case 2:
            d.setCancelCutText();
            break;
        case 3:
            d.setCancelExtractText();
            break;
        case 4:
            d.setCancelConvertText();
            break;
        default:
            break;
        }
        // The whole style sheet string is compared, so even a change in spacing or an added rule
        // fails the row.
        QCOMPARE(d.findChild<QLabel *>("label")->styleSheet(), icon);
        QCOMPARE(d.findChild<QLabel *>("textLabel")->text(), question);
        QCOMPARE(d.findChild<QLabel *>("titleLabel")->text(), QString("温馨提示"));
        QVERIFY(d.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(d.testAttribute(Qt::WA_TranslucentBackground));
        // The icon's image exists in the tree.
        QVERIFY(!QPixmap(icon.section('(', 1).section(')', 0, 0)).isNull());
    }

    void notSupportResults_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("acknowledge") << "acceptButton" << int(QDialog::Accepted);
        QTest::newRow("close accepts too") << "closeButton" << int(QDialog::Accepted);
        // Escape is the one way to a Rejected result here; both buttons accept, so a caller cannot
        // tell them apart.
        QTest::newRow("escape") << "escape" << int(QDialog::Rejected);
    }
    void notSupportResults()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        NotSupportDialog d;
        QCOMPARE(runAndPress(d, button), result);
    }

    void notSupportText()
    {
        NotSupportDialog d;
        // The 27 trailing spaces are part of the label's text, and trimming them fails the
        // comparison.
        QCOMPARE(d.findChild<QLabel *>("textLabel")->text(),
                 QString("抱歉，由于版权问题，此格式暂不支持转换") + QString(27, ' '));
        QCOMPARE(d.size(), QSize(542, 183));
        QVERIFY(!d.findChild<QLabel *>("label")->pixmap(Qt::ReturnByValue).isNull());
    }

    // Both dialogs move only by their header, only after a left press.
    void headerDrag_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("pressOn");
        QTest::addColumn<int>("pressButton");
        QTest::addColumn<int>("held");
        QTest::addColumn<QPoint>("moved");
        // The expected shift equals the way from the press at (300, 210) to the last move at (350,
        // 240).
        const QPoint by(50, 30), none(0, 0);
        // Four cases for each of the two dialogs, with the dialog's name in front to keep the row
        // names apart.
        for (bool confirm : {true, false}) {
            const char *n = confirm ? "confirm" : "notsupport";
            QTest::newRow(qPrintable(QString("%1 left drag").arg(n)))
                << confirm << "headerWidget" << int(Qt::LeftButton) << int(Qt::LeftButton) << by;
            QTest::newRow(qPrintable(QString("%1 right press").arg(n)))
                << confirm << "headerWidget" << int(Qt::RightButton) << int(Qt::RightButton)
                << none;
            QTest::newRow(qPrintable(QString("%1 question area").arg(n)))
                << confirm << "widget_3" << int(Qt::LeftButton) << int(Qt::LeftButton) << none;
            // Once started, a move with any button held moves the dialog.
            QTest::newRow(qPrintable(QString("%1 other button held").arg(n)))
                << confirm << "headerWidget" << int(Qt::LeftButton) << int(Qt::MiddleButton) << by;
        }
    }
    void headerDrag()
    {
        QFETCH(bool, confirm);
        QFETCH(QString, pressOn);
        QFETCH(int, pressButton);
        QFETCH(int, held);
        QFETCH(QPoint, moved);
        // One branch is cast so that both have the type QDialog *, as the two dialog classes do
        // not convert to each other.
        QScopedPointer<QDialog> d(confirm ? static_cast<QDialog *>(new ConfirmDialog)
                                          : new NotSupportDialog);
        d->move(200, 200);
        QWidget *w = d->findChild<QWidget *>(pressOn);
        // A renamed widget would give null here; the check ends the test before an event is sent
        // to it.
        QVERIFY(w);
        mouse(w, QEvent::MouseButtonPress, {300, 210}, Qt::MouseButton(pressButton),
              Qt::MouseButton(pressButton));
        // Two moves, because each must count from the press and not add up: the first leads to
        // (230, 220), the second to (250, 230). Adding both offsets would end at (280, 250).
        mouse(w, QEvent::MouseMove, {330, 230}, Qt::NoButton, Qt::MouseButtons(held));
        mouse(w, QEvent::MouseMove, {350, 240}, Qt::NoButton, Qt::MouseButtons(held));
        QCOMPARE(d->pos(), QPoint(200, 200) + moved);
        mouse(w, QEvent::MouseButtonRelease, {350, 240}, Qt::MouseButton(pressButton),
              Qt::NoButton);
        // The left button is still reported as held, so only the release can have stopped the
        // drag. Otherwise the dialog would go to (300, 290).
        mouse(w, QEvent::MouseMove, {400, 300}, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(d->pos(), QPoint(200, 200) + moved); // the release ended it
    }

    // The main window's header moves only while exactly the left button is held.
    void mainWindowRule()
    {
        QWidget window;
        window.move(100, 100);
        // In this mode a move needs the left button and no other. filter returns true for an event
        // it used and false for one it leaves to others.
        HeaderDrag drag(HeaderDrag::OnlyLeftHeld);
        // Each event is kept in a variable because filter takes its address.
        auto event = [](QEvent::Type t, QPoint g, Qt::MouseButton b, Qt::MouseButtons held) {
            return QMouseEvent(t, QPointF(1, 1), QPointF(1, 1), QPointF(g), b, held,
                               Qt::NoModifier);
        };
        // Pressed at (110, 110) with the window at (100, 100), so the pointer holds the window at
        // an offset of (10, 10).
        QMouseEvent press =
            event(QEvent::MouseButtonPress, {110, 110}, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(drag.filter(&window, &press));
        // A second button held makes the move pass by without effect, but the drag is only paused:
        // the next move with the left button alone works without a new press.
        QMouseEvent both =
            event(QEvent::MouseMove, {150, 150}, Qt::NoButton, Qt::LeftButton | Qt::RightButton);
        QVERIFY(!drag.filter(&window, &both));
        QCOMPARE(window.pos(), QPoint(100, 100));
        QMouseEvent left = event(QEvent::MouseMove, {150, 150}, Qt::NoButton, Qt::LeftButton);
        QVERIFY(drag.filter(&window, &left));
        // 150 - 110 = 40 on each axis, added to the starting point of 100. The ignored move has
        // left no trace in the sum.
        QCOMPARE(window.pos(), QPoint(140, 140));
        // The right button is released while the left is still held.
        QMouseEvent release =
            event(QEvent::MouseButtonRelease, {150, 150}, Qt::RightButton, Qt::LeftButton);
        QVERIFY(drag.filter(&window, &release)); // any release ends the drag
        QVERIFY(!drag.dragging());
        // An event that is not a mouse event must be passed on.
        QEvent other(QEvent::Enter);
        QVERIFY(!drag.filter(&window, &other));
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
