/*
 * Tests the format pop-up alone, then together with the conversion row that opens it. A click on
 * the row's button creates the pop-up as a child of the row; a click on an entry sends
 * format_change, the row takes the format and reports update_oformat, and the pop-up closes.
 * Closing hides it at once but deletes it later from the event loop, so the tests wait for it to
 * go with the QTRY macros. Spies are set up right before the step they measure, so that earlier
 * signals do not count.
 */
#include "ConvertItem.h"
#include "FormatSelectFrame.h"
#include "init_resources.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// The formats list is the order of the entries from top to bottom. An entry's text is the format
// itself and its object name is the same in lower case, which is how the tests find the buttons.
class TestFormatSelect : public QObject
{
    Q_OBJECT

    const QStringList formats{"MP3", "WAV", "FLAC", "AAC", "OGG", "M4A",
                              "WMA", "AC3", "M4R",  "APE", "AMR"};

    // The numbers agree with each other: 1411 kb/s over 1000 ms is about 176 kB, shown as 0.17MB.
    static MediaProfile profile()
    {
        MediaProfile p;
        p.filePath = "/nonexistent/song.wav";
        p.fileName = "song.wav";
        p.format = "WAV";
        p.durationMs = 1000;
        p.bitrate = "1411 kb/s";
        p.sizeText = "0.17MB";
        p.pcmCodec = "pcm_s16le";
        return p;
    }

    // Works because the pop-up is a child of its row even though it is a window. The list is
    // gathered anew on each call, so its size tells how many pop-ups exist now.
    static QList<FormatSelectFrame *> popups(ConvertItem &row)
    {
        return row.findChildren<FormatSelectFrame *>();
    }

    static QPushButton *formatButton(ConvertItem &row)
    {
        return row.findChild<QPushButton *>("formatSelect");
    }

private slots:
    // QtTest runs this once before the other slots, so the resources are in place before the first
    // widget is built.
    void initTestCase() { initTonariaResources(); }

    void form()
    {
        FormatSelectFrame frame;
        QCOMPARE(frame.objectName(), QString("FormatSelectFrame"));
        QCOMPARE(frame.size(), QSize(86, 306));
        QCOMPARE(frame.minimumSize(), QSize(86, 306));
        // The width is fixed at 86, while the height may grow from 306 by up to 30.
        QCOMPARE(frame.maximumSize(), QSize(86, 336));
        QVERIFY(frame.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(frame.windowType(), Qt::Tool);
        QVERIFY(frame.testAttribute(Qt::WA_TranslucentBackground));

        // Top to bottom: the eleven entries with a 1-px line between neighbours.
        auto *column = frame.findChild<QWidget *>("widget");
        QVERIFY(column);
        auto *layout = qobject_cast<QVBoxLayout *>(column->layout());
        QVERIFY(layout);
        // Eleven buttons and the ten lines between them.
        QCOMPARE(layout->count(), 21);
        for (int i = 0; i < formats.size(); ++i) {
            // Buttons sit at the even positions 0 to 20 and lines at the odd positions 1 to 19, so
            // entry i is at 2 * i.
            auto *button = qobject_cast<QPushButton *>(layout->itemAt(2 * i)->widget());
            QVERIFY(button);
            QCOMPARE(button->objectName(), formats.at(i).toLower());
            QCOMPARE(button->text(), formats.at(i));
            // The last entry has no line below it.
            if (i + 1 < formats.size()) {
                auto *line = qobject_cast<QLabel *>(layout->itemAt(2 * i + 1)->widget());
                QVERIFY(line);
                // The first line is plain "label" and the count then goes on from 2: i = 1 gives
                // label_2 and i = 9 gives label_10.
                QCOMPARE(line->objectName(),
                         i == 0 ? QString("label") : QString("label_%1").arg(i + 1));
                QCOMPARE(line->maximumHeight(), 1);
            }
        }
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // The image is measured in device pixels, so it matches the widget's size at a scale
        // factor of 1.
        const QImage shot = frame.grab().toImage();
        QCOMPARE(shot.size(), QSize(86, 306));
    }

    void choice_data()
    {
        QTest::addColumn<QString>("format");
        for (const QString &f : formats)
            QTest::newRow(qPrintable(f)) << f;
    }
    void choice()
    {
        QFETCH(QString, format);
        auto *frame = new FormatSelectFrame;
        // The frame deletes itself on close, so it must live on the heap and must not be deleted
        // here. The QPointer turns null once that has happened.
        frame->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<FormatSelectFrame> alive(frame);
        QSignalSpy sent(frame, &FormatSelectFrame::format_change);
        frame->show();
        QTest::mouseClick(frame->findChild<QPushButton *>(format.toLower()), Qt::LeftButton);
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(0).toString(), format);
        // Closing takes effect within the click, so this needs no wait; the deletion checked next
        // does.
        QVERIFY(!frame->isVisible());
        QTRY_VERIFY(!alive);
    }

    void rowOpensOnePopupUnderItsButton()
    {
        ConvertItem row(nullptr);
        row.resize(840, 136);
        row.setMedia(profile());
        row.SetOutputFormat("MP3");
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));

        QTest::mouseClick(formatButton(row), Qt::LeftButton);
        QCOMPARE(popups(row).size(), 1);
        FormatSelectFrame *frame = popups(row).first();
        QVERIFY(frame->isVisible());
        QVERIFY(frame->isWindow());
        QVERIFY(frame->testAttribute(Qt::WA_DeleteOnClose));
        const QPoint corner = formatButton(row)->mapToGlobal(QPoint(0, 0));
        // The pop-up starts 34 pixels left of the button and directly below it: a button at (500,
        // 300) that is 24 high puts it at (466, 324). The window system may place a window late,
        // hence the wait.
        QTRY_COMPARE(frame->pos(),
                     QPoint(corner.x() - 34, corner.y() + formatButton(row)->height()));

        QSignalSpy changed(&row, &ConvertItem::update_oformat);
        QTest::mouseClick(frame->findChild<QPushButton *>("wav"), Qt::LeftButton);
        QCOMPARE(row.oformat(), QString("WAV"));
        // The label shows the format in lower case, while the row keeps it in upper case.
        QCOMPARE(row.findChild<QLabel *>("outputFormat")->text(), QString("格式：wav"));
        QCOMPARE(changed.count(), 1);
        QTRY_COMPARE(popups(row).size(), 0);

        // The format the row already has is sent and ignored.
        QTest::mouseClick(formatButton(row), Qt::LeftButton);
        // The earlier pop-up is gone and its pointer is stale, so the new one has to be fetched.
        frame = popups(row).first();
        QSignalSpy sent(frame, &FormatSelectFrame::format_change);
        QTest::mouseClick(frame->findChild<QPushButton *>("wav"), Qt::LeftButton);
        QCOMPARE(sent.count(), 1);
        // The count stays at 1 from the first choice: the pop-up did send its signal, but the row
        // reports real changes only.
        QCOMPARE(changed.count(), 1);
        QTRY_COMPARE(popups(row).size(), 0);
    }

    void lossOfActivationClosesWithoutChoice()
    {
        ConvertItem row(nullptr);
        row.resize(840, 136);
        row.setMedia(profile());
        row.SetOutputFormat("MP3");
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QTest::mouseClick(formatButton(row), Qt::LeftButton);
        QPointer<FormatSelectFrame> frame = popups(row).first();
        // The pop-up must be active first, or there would be no activation to lose and it would
        // stay open.
        QVERIFY(QTest::qWaitForWindowActive(frame.data()));
        QSignalSpy sent(frame.data(), &FormatSelectFrame::format_change);

        // Another window takes the activation, as a click elsewhere does.
        QWidget other;
        other.resize(200, 200);
        other.show();
        other.activateWindow();
        QTRY_VERIFY(!frame);
        // The spy keeps its own record, so it can still be read after the pop-up it watched is
        // deleted.
        QCOMPARE(sent.count(), 0);
        QCOMPARE(row.oformat(), QString("MP3"));
    }

    // State 1 is the running state and the one in which the button opens nothing; in states 0, 2
    // and 3 it opens a pop-up.
    void convertingRowOpensNothing()
    {
        ConvertItem row(nullptr);
        row.setMedia(profile());
        row.SetOutputFormat("MP3");
        for (int s : {0, 2, 3}) {
            row.setState(s);
            QTest::mouseClick(formatButton(row), Qt::LeftButton);
            QCOMPARE(popups(row).size(), 1);
            popups(row).first()->close();
            // The old pop-up must be gone before the next round, or the count of 1 would not show
            // that the new click opened one.
            QTRY_COMPARE(popups(row).size(), 0);
        }
        row.setState(1);
        QTest::mouseClick(formatButton(row), Qt::LeftButton);
        QCOMPARE(popups(row).size(), 0);
    }

    // A pop-up opened before the row started still reaches it; the row keeps
    // the choice for its next run without leaving its running state.
    void choiceAfterStartReachesRow()
    {
        ConvertItem row(nullptr);
        row.setMedia(profile());
        row.SetOutputFormat("MP3");
        QTest::mouseClick(formatButton(row), Qt::LeftButton);
        FormatSelectFrame *frame = popups(row).first();
        // The state changes after the pop-up is open, because a click on the button in state 1
        // would not open it.
        row.setState(1);
        QSignalSpy changed(&row, &ConvertItem::update_oformat);
        QTest::mouseClick(frame->findChild<QPushButton *>("ogg"), Qt::LeftButton);
        QCOMPARE(row.oformat(), QString("OGG"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(row.state(), 1);
        // The label still shows the format of the current run, although oformat() already gives
        // the new one.
        QCOMPARE(row.findChild<QLabel *>("outputFormat")->text(), QString("格式：mp3"));
    }

    void popupGoesWithItsRow()
    {
        auto *row = new ConvertItem(nullptr);
        row->setMedia(profile());
        QTest::mouseClick(formatButton(*row), Qt::LeftButton);
        QPointer<FormatSelectFrame> frame = popups(*row).first();
        // A parent deletes its children at once, so the pointer is null without waiting for the
        // event loop.
        delete row;
        QVERIFY(!frame);
    }
};

// Widgets need a full QApplication, and the tests that wait for exposure or activation need a
// platform that provides both.
QTEST_MAIN(TestFormatSelect)
#include "tst_formatselect.moc"
