// Shadow overlay, undo bar and the two notice banners: dimming, the undo signals,
// and banner widths measured with the label's own font.

#include "AddfileFrame.h"
#include "NotExistFrame.h"
#include "ShadowFrame.h"
#include "UndoFrame.h"
#include "init_resources.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The undo bar and both banners use the same object name for their text label, so one lookup
// serves them.
QLabel *label(QWidget &w)
{
    return w.findChild<QLabel *>("label");
}

// Expected widths come from the label's own font, so the tests hold whatever font the machine
// supplies.
int textWidth(QLabel *l, const QString &t)
{
    return QFontMetrics(l->font()).horizontalAdvance(t);
}

// The shortest prefix of `base` repeated whose width in l's font reaches `px`.
QString reaching(QLabel *l, int px)
{
    // Wide and narrow characters are mixed, so the width grows in uneven steps.
    const QString base = QStringLiteral("文件名File_");
    QString s;
    int i = 0;
    // Adds one character at a time and starts over after the eighth. The loop stops at the first
    // string that reaches `px`, so dropping its last character gives a width below `px`;
    // notExistWidths() relies on that.
    while (textWidth(l, s) < px)
        s += base.at(i++ % base.size());
    return s;
}

// The text must fit where the layout put the label, or it would be cut off.
void checkFits(QWidget &frame)
{
    // The label gets its final size only once the frame is shown and events have run. A failed
    // check in here returns from this helper alone; the calling test goes on but is still marked
    // as failed.
    frame.show();
    QCoreApplication::processEvents();
    QLabel *l = label(frame);
    QVERIFY2(l->contentsRect().width() >= textWidth(l, l->text()),
             qPrintable(QString("%1 px for a %2 px text")
                            .arg(l->contentsRect().width())
                            .arg(textWidth(l, l->text()))));
    QCOMPARE(frame.height(), 40);
}

} // namespace

class TestNotices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTonariaResources(); }

    void shadowDims()
    {
        QWidget owner;
        // The sheet has no selector, so it applies to the child page too, and the shadow has white
        // beneath it.
        owner.setStyleSheet("background: #FFFFFF;");
        owner.resize(200, 120);
        auto *page = new QWidget(&owner);
        page->resize(200, 120);
        auto *shadow = new ShadowFrame(&owner);
        shadow->setFixedSize(owner.size());
        shadow->show();
        owner.show();
        QCoreApplication::processEvents();
        const QColor c = owner.grab().toImage().pixelColor(100, 60);
        // Black at alpha 153 over white leaves 102.
        QVERIFY2(qAbs(c.red() - 102) <= 2 && c.red() == c.blue(), qPrintable(c.name()));
        QCOMPARE(shadow->pos(), QPoint(0, 0));
    }

    void undoCount_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << "已删除1个文件。";
        // The first row equals the text a new bar starts with, so only this one proves that
        // setCount() changes the label.
        QTest::newRow("twelve") << 12 << "已删除12个文件。";
    }
    void undoCount()
    {
        QFETCH(int, n);
        QFETCH(QString, text);
        UndoFrame bar;
        QCOMPARE(label(bar)->text(), QString("已删除1个文件。"));
        QCOMPARE(bar.size(), QSize(188, 35));
        bar.setCount(n);
        QCOMPARE(label(bar)->text(), text);
    }

    // Either button hides the bar before its signal, so a receiver may show it again.
    void undoButtons_data()
    {
        // The signal travels as text: SIGNAL() yields the signature with its leading code digit,
        // the form the string-based QSignalSpy constructor expects.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("signal");
        QTest::newRow("undo") << "pushButton" << SIGNAL(undo());
        QTest::newRow("dismiss") << "pushButton_2" << SIGNAL(cancel_undo());
    }
    void undoButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, signal);
        UndoFrame bar;
        bar.show();
        QSignalSpy spy(&bar, qPrintable(signal));
        bool hiddenAtSignal = false;
        auto showAgain = [&] {
            hiddenAtSignal = !bar.isVisible();
            bar.show();
        };
        // Both signals lead to the same receiver while the spy listens to just the expected one,
        // so a button that sent the wrong signal would leave the spy's count at 0.
        connect(&bar, &UndoFrame::undo, showAgain);
        connect(&bar, &UndoFrame::cancel_undo, showAgain);
        bar.findChild<QPushButton *>(button)->click();
        QCOMPARE(spy.count(), 1);
        QVERIFY(hiddenAtSignal);
        // The receiver showed the bar again during the signal; this fails if the bar were hidden
        // after emitting instead of before.
        QVERIFY(bar.isVisible());
    }

    void notExistShowsLastPart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("path") << "/home/u/音乐/歌.mp3"
                              << "歌.mp3";
        QTest::newRow("no slash") << "当前格式不支持"
                                  << "当前格式不支持";
        // Nothing follows the last slash, so the label is empty and the banner is 0 + 40 = 40 px
        // wide.
        QTest::newRow("trailing slash") << "/home/u/"
                                        << "";
    }
    void notExistShowsLastPart()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        NotExistFrame f(text);
        QCOMPARE(label(f)->text(), shown);
        QCOMPARE(f.width(), textWidth(label(f), shown) + 40);
        checkFits(f);
    }

    // Below 300 px the name shows whole; from 300 px on it is elided to 285 px.
    void notExistWidths()
    {
        // The label's font is known only once a frame exists, so a throwaway text comes first and
        // the test strings are then measured against that font.
        NotExistFrame f("x");
        QLabel *l = label(f);
        const QString wide = reaching(l, 300);
        const QString narrow = wide.left(wide.size() - 1);
        QVERIFY(textWidth(l, narrow) < 300);

        f.setText("/music/" + narrow);
        QCOMPARE(l->text(), narrow);
        QCOMPARE(f.width(), textWidth(l, narrow) + 40);
        checkFits(f);

        f.setText("/music/" + wide);
        QVERIFY(l->text() != wide);
        // U+2026 is the ellipsis. Its place in the name is left open here, unlike in
        // addfileWidths(), where it must come last.
        QVERIFY(l->text().contains(QChar(0x2026)));
        QVERIFY(textWidth(l, l->text()) <= 285);
        // An elided name gets the full limit, 285 + 40 = 325, even if the elided text itself is a
        // little narrower.
        QCOMPARE(f.width(), 325);
        checkFits(f);

        // A shorter text shrinks the banner again.
        f.setText("a.mp3");
        QCOMPARE(f.width(), textWidth(l, "a.mp3") + 40);
    }

    void addfileWidths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << "请至少选择一个文件";
        QTest::newRow("path") << "/a/b/请至少选择一个文件";
        // 7 characters repeated 8 times make 56; at about 14 px each that is near 780 px, well
        // past the limit.
        QTest::newRow("long") << QString("一个很长的提示").repeated(8);
        QTest::newRow("trailing slash") << "/a/";
    }
    void addfileWidths()
    {
        QFETCH(QString, text);
        AddfileFrame f(text);
        QLabel *l = label(f);
        // Applies the style sheet before the frame is shown; until then font() could still report
        // the default font, and the widths below would be measured with it.
        l->ensurePolished();
        QCOMPARE(l->font().pixelSize(), 14); // the label's own style sheet
        // Takes what follows the last slash: the whole text when there is none, and an empty
        // string for "/a/".
        const QString part = text.section('/', -1);
        const int full = textWidth(l, part);
        // The limit is inclusive: a text of exactly 300 px stays whole here, while NotExistFrame
        // elides from 300 px on.
        if (full <= 300) {
            QCOMPARE(l->text(), part);
            QCOMPARE(f.width(), full + 40);
        } else {
            QVERIFY(l->text().endsWith(QChar(0x2026)));
            QVERIFY(f.width() <= 340);
            // This banner follows the elided text's real width, at most 300 + 40 = 340, where
            // NotExistFrame takes a fixed 325.
            QCOMPARE(f.width(), textWidth(l, l->text()) + 40);
        }
        checkFits(f);
    }
};

QTEST_MAIN(TestNotices)
#include "tst_notices.moc"
