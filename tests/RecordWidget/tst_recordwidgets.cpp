// The record page's small widgets and its naming, without sound.

#include "ForbidDlg.h"
#include "MacHelper.h"
#include "OutputNames.h"
#include "RecordItem.h"
#include "RecordTipsButton.h"
#include "RecordWidget.h"
#include "TipsFrame.h"
#include "init_resources.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

class TestRecordWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTonariaResources(); }
    void rowTime_data();
    void rowTime();
    void rowName();
    void rowButtonsByState();
    void rowReveal();
    void tipsButtonNeverClicks();
    void tipsFrameHidesOnDeactivate();
    void pageTipsFollowTheButton();
    void forbidDialogAccepts_data();
    void forbidDialogAccepts();
    void naming();
};

void TestRecordWidgets::rowTime_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("shown");
    QTest::newRow("0") << 0 << "00:00:00";
    QTest::newRow("59") << 59 << "00:00:59";
    QTest::newRow("3661") << 3661 << "01:01:01";
    // 86405 seconds is one day and five seconds, and a time of day has no room for the day.
    QTest::newRow("a day wraps") << 86400 + 5 << "00:00:05";
}

void TestRecordWidgets::rowTime()
{
    QFETCH(int, seconds);
    QFETCH(QString, shown);
    RecordItem row;
    row.slotUpdateTime(seconds);
    QCOMPARE(row.findChild<QTimeEdit *>("recordTime")->text(), shown);
    QCOMPARE(row.findChild<QTimeEdit *>("recordTime")->focusPolicy(), Qt::NoFocus);
}

void TestRecordWidgets::rowName()
{
    RecordItem row;
    auto *label = row.findChild<QLabel *>("inputLabel");
    row.setInfo("Rec0003.mp3", "/music/Rec0003.mp3");
    QCOMPARE(label->text(), QString("Rec0003.mp3"));

    // Wider than 80 % of the label: the start and the extension stay.
    const QString longName = QString("Recording of the evening rehearsal, take ") +
                             QString(40, 'x') + QString(" final.mp3");
    // This name has 91 characters, and only its middle may give way to the ellipsis.
    row.setInfo(longName, "/music/" + longName);
    const QString shown = label->text();
    QVERIFY(shown != longName);
    QVERIFY(shown.startsWith("Recording"));
    QVERIFY(shown.endsWith(".mp3"));
    QVERIFY(shown.contains(QChar(0x2026)));
    // Measured in the label's own font, as the width of a text depends on it. A label 200 pixels
    // wide would allow 160.
    QVERIFY(QFontMetrics(label->font()).horizontalAdvance(shown) <= int(0.8 * label->width()));
    // Only the shown text is shortened; the row must still know the full name.
    QCOMPARE(row.fileName(), longName);
}

void TestRecordWidgets::rowButtonsByState()
{
    RecordItem row;
    row.setInfo("Rec0000.mp3", "/music/Rec0000.mp3");
    auto *open = row.findChild<QPushButton *>("actionButton");
    auto *remove = row.findChild<QPushButton *>("deleteButton");
    // Indexed by state: the buttons work in states 0 and 3 and are off in 1 and 2.
    const bool enabled[] = {true, false, false, true};
    for (int state = 0; state < 4; ++state) {
        row.setState(state);
        QCOMPARE(row.state(), state);
        QCOMPARE(open->isEnabled(), enabled[state]);
        QCOMPARE(remove->isEnabled(), enabled[state]);
    }
    // The loop left the row in state 3, where the button is enabled; a disabled one would swallow
    // the click.
    QSignalSpy removed(&row, &RecordItem::remove);
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(removed.count(), 1);
}

void TestRecordWidgets::rowReveal()
{
    QStringList revealed;
    // The handler is global and captures a local list by reference, so it must be taken out again
    // before this function returns.
    setRevealHandler([&](const QString &path) { revealed << path; });
    RecordItem row;
    // The folder name has a space in it, to show that the path arrives whole and unescaped.
    row.setInfo("Rec0000.mp3", "/music/a b/Rec0000.mp3");
    row.setState(3);
    QTest::mouseClick(row.findChild<QPushButton *>("actionButton"), Qt::LeftButton);
    setRevealHandler(nullptr);
    QCOMPARE(revealed, QStringList{QDir::toNativeSeparators("/music/a b/Rec0000.mp3")});
}

void TestRecordWidgets::tipsButtonNeverClicks()
{
    RecordTipsButton button;
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QSignalSpy entered(&button, &RecordTipsButton::signalEnter);
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    // At least one rather than exactly one, since the real pointer may also enter the window when
    // it appears.
    QVERIFY(entered.count() >= 1);
    QCOMPARE(clicked.count(), 0);
    QVERIFY(!button.isDown());
}

void TestRecordWidgets::tipsFrameHidesOnDeactivate()
{
    TipsFrame frame;
    QCOMPARE(frame.size(), QSize(240, 95));
    QVERIFY(frame.testAttribute(Qt::WA_TranslucentBackground));
    frame.show();
    QVERIFY(frame.isVisible());
    // Sent by hand, so the test does not depend on the window system really moving the focus.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&frame, &deactivate);
    QVERIFY(!frame.isVisible());
}

void TestRecordWidgets::pageTipsFollowTheButton()
{
    RecordWidget page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *button = page.findChild<RecordTipsButton *>("btnTips");
    // Searches afresh on each call, so it also works before the frame exists and then gives null.
    // Qt lists hidden top-level widgets too, which is why the frame can still be found after it
    // has been hidden.
    auto tips = [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *t = qobject_cast<TipsFrame *>(w))
                return t;
        }
        return static_cast<TipsFrame *>(nullptr);
    };
    // A press counts as entering the button.
    QTest::mousePress(button, Qt::LeftButton);
    QVERIFY(tips() && tips()->isVisible());
    // The frame hangs directly below the button, its left edge 12 pixels to the left of the
    // button's.
    QCOMPARE(tips()->pos(), button->mapToGlobal(QPoint(-12, button->height())));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    QVERIFY(!tips()->isVisible());
    // The frame has to come back after a leave, this time through a real enter event instead of a
    // press.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(button, &enter);
    QVERIFY(tips()->isVisible());
}

void TestRecordWidgets::forbidDialogAccepts_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("好的") << "btnOK";
    QTest::newRow("close") << "closeButton";
}

void TestRecordWidgets::forbidDialogAccepts()
{
    QFETCH(QString, button);
    ForbidDlg dlg;
    QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
    // Queued before exec(), which blocks; the click then arrives inside the dialog's event loop.
    // Both buttons, the closing one too, must end in Accepted.
    QTimer::singleShot(
        0, &dlg, [&] { QTest::mouseClick(dlg.findChild<QPushButton *>(button), Qt::LeftButton); });
    QCOMPARE(dlg.exec(), int(QDialog::Accepted));
}

void TestRecordWidgets::naming()
{
    QTemporaryDir dir;
    // Leaves an empty file of that name; the QFile closes it when the lambda ends.
    auto touch = [&](const QString &name) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    };
    QCOMPARE(nextRecordingName(dir.path(), "mp3").name, QString("Rec0000.mp3"));
    QCOMPARE(nextRecordingName(dir.path(), "mp3").path, dir.filePath("Rec0000.mp3"));
    // The two extensions count apart.
    touch("Rec0000.wav");
    QCOMPARE(nextRecordingName(dir.path(), "mp3").name, QString("Rec0000.mp3"));
    touch("Rec0000.mp3");
    touch("Rec0001.mp3");
    // 0000 and 0001 are taken as mp3, so the lowest free number is 2.
    QCOMPARE(nextRecordingName(dir.path(), "mp3").name, QString("Rec0002.mp3"));
    // A freed number is used again.
    QVERIFY(QFile::remove(dir.filePath("Rec0000.mp3")));
    QCOMPARE(nextRecordingName(dir.path(), "mp3").name, QString("Rec0000.mp3"));
    // A recording still being saved holds its name; so do a folder and a dangling link.
    outputnames::reserveOutputPath(dir.filePath("Rec0000.mp3"));
    QVERIFY(QDir(dir.path()).mkdir("Rec0002.mp3"));
    // QFile::exists() follows links and reports false for a dangling one, so a check built on it
    // alone would hand out Rec0003.mp3.
    QVERIFY(QFile::link(dir.filePath("gone"), dir.filePath("Rec0003.mp3")));
    // 0000 is reserved, 0001 is a file, 0002 a folder and 0003 a link, which leaves 4.
    QCOMPARE(nextRecordingName(dir.path(), "mp3").name, QString("Rec0004.mp3"));
    outputnames::releaseOutputPath(dir.filePath("Rec0000.mp3"));
    // No file was ever made under the reserved name, so releasing it is enough to free the number.
    QCOMPARE(nextRecordingName(dir.path(), "mp3").name, QString("Rec0000.mp3"));
}

QTEST_MAIN(TestRecordWidgets)
#include "tst_recordwidgets.moc"
