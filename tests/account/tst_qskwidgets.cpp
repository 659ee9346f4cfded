/*
 * Tests a button that plays a GIF as its icon and a confirmation dialog that uses such a button.
 * The button tests send enter and leave events, reach the button's QMovie as its child object and
 * compare the icon's pixels with the movie's current frame. The dialog tests click inside the
 * modal loop to check the returned result, or send press, move and release events to check
 * dragging. Events are sent directly, so their immediate effects can be checked on the next line,
 * while playing needs the event loop and is polled.
 */
#include "init_resources.h"
#include "qskconfirmdialog.h"
#include "qskgifbutton.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

const QString kClose = QStringLiteral(":/Res/header/close.gif");
const QString kMin = QStringLiteral(":/Res/header/min.gif");

// Rendered at the icon's own size and converted to ARGB32, as are the two helpers below, so that
// comparisons depend on pixels and not on differing image formats.
QImage iconImage(const QPushButton &b)
{
    return b.icon().pixmap(b.iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage frameImage(const QString &path, int frame)
{
    // A GIF is read front to back; the wanted frame is the last one read.
    QImageReader reader(path);
    QImage image;
    // Reads frame + 1 times: frame 0 takes one read, frame 2 takes three. Reading past the last
    // frame gives a null image.
    for (int i = 0; i <= frame; ++i)
        image = reader.read();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage movieImage(QMovie *m)
{
    return m->currentImage().convertToFormat(QImage::Format_ARGB32);
}

// For events that carry no data the button needs, such as enter and leave. sendEvent() returns
// after the widget has handled the event.
void sendPlain(QWidget *w, QEvent::Type type)
{
    QEvent e(type);
    QApplication::sendEvent(w, &e);
}

// A mouse event as the window system delivers it, unhandled ones going on to the parent.
void sendMouse(QWidget *w, QEvent::Type type, const QPoint &global, Qt::MouseButton button,
               Qt::MouseButtons held)
{
    QMouseEvent e(type, w->mapFromGlobal(global), global, button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

// The account side's animated button and its yes/no dialog.
class TestQskWidgets : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the tests, which open pictures under ":/Res".
    void initTestCase() { initTonariaResources(); }

    void gifButtonAtRestAndPlaying()
    {
        QSKGifButton b;
        sendPlain(&b, QEvent::Enter); // no movie yet: nothing happens
        QVERIFY(b.icon().isNull());
        b.setGif(kClose);
        auto *movie = b.findChild<QMovie *>();
        QVERIFY(movie && movie->isValid());
        const int frames = movie->frameCount();
        // The middle-of-play check further down waits for frame number 2, which exists only if
        // there are at least three frames.
        QVERIFY(frames > 2);
        QCOMPARE(b.iconSize(), frameImage(kClose, 0).size());
        QCOMPARE(movie->currentFrameNumber(), 0);
        QCOMPARE(movie->state(), QMovie::NotRunning);
        const QImage rest = iconImage(b);
        QCOMPARE(rest, movieImage(movie));

        // Entering plays it once and holds the last frame.
        QElapsedTimer clock;
        clock.start();
        sendPlain(&b, QEvent::Enter);
        QCOMPARE(movie->state(), QMovie::Running);
        QTRY_VERIFY_WITH_TIMEOUT(movie->state() == QMovie::NotRunning, 5000);
        const qint64 took = clock.elapsed();
        // Takes the delay of one frame as that of each frame. With 10 frames of 50 ms the length
        // is 500, and any time from 350 to 2500 ms passes; the wide upper margin is for slow
        // machines.
        const int length = frames * movie->nextFrameDelay();
        QVERIFY2(took >= length - 150 && took <= length + 2000,
                 qPrintable(QStringLiteral("%1 ms for %2").arg(took).arg(length)));
        QCOMPARE(movie->currentFrameNumber(), frames - 1);
        QCOMPARE(iconImage(b), movieImage(movie));
        // The last frame has to differ from the one at rest, or the checks that leaving restores
        // the first picture would prove nothing.
        QVERIFY(iconImage(b) != rest);

        // Leaving jumps back at once, also in the middle of playing.
        sendPlain(&b, QEvent::Leave);
        // Checked without running the event loop, so the jump to frame 0 must happen within the
        // leave event.
        QCOMPARE(movie->currentFrameNumber(), 0);
        QCOMPARE(iconImage(b), rest);
        sendPlain(&b, QEvent::Enter);
        QTRY_VERIFY_WITH_TIMEOUT(movie->currentFrameNumber() >= 2, 5000);
        sendPlain(&b, QEvent::Leave);
        QCOMPARE(movie->state(), QMovie::NotRunning);
        QCOMPARE(movie->currentFrameNumber(), 0);
        QCOMPARE(iconImage(b), rest);
        // Gives a frame timer left over from the interrupted run time to fire; the movie must
        // still be at frame 0 afterwards.
        QTest::qWait(300);
        QCOMPARE(movie->currentFrameNumber(), 0);
    }

    void gifButtonReplacingTheMovie()
    {
        QSKGifButton b;
        b.setGif(kClose);
        b.setGif(kMin);
        // No event loop has run since the second setGif(), so the first movie must already be gone
        // from the button's children. One left behind could go on writing its frames to the icon.
        QCOMPARE(b.findChildren<QMovie *>().size(), 1);
        QCOMPARE(b.findChild<QMovie *>()->fileName(), kMin);
        QCOMPARE(b.findChild<QMovie *>()->currentFrameNumber(), 0);
        QCOMPARE(iconImage(b), movieImage(b.findChild<QMovie *>()));
        // A null path is ignored and the movie already set stays in place.
        b.setGif(QString());
        QCOMPARE(b.findChildren<QMovie *>().size(), 1);
        QCOMPARE(b.findChild<QMovie *>()->fileName(), kMin);

        // Only the second movie's frames reach the icon.
        sendPlain(&b, QEvent::Enter);
        QTRY_VERIFY_WITH_TIMEOUT(b.findChild<QMovie *>()->state() == QMovie::NotRunning, 5000);
        QCOMPARE(b.findChild<QMovie *>()->currentFrameNumber(),
                 b.findChild<QMovie *>()->frameCount() - 1);
        QCOMPARE(iconImage(b), movieImage(b.findChild<QMovie *>()));
    }

    void gifButtonUnreadablePicture()
    {
        QSKGifButton b;
        // The button gets its size here, since without a picture the icon has none. This leaves an
        // area for the click to hit.
        b.resize(28, 26);
        b.setGif(QStringLiteral("/nonexistent/close.gif"));
        QCOMPARE(b.iconSize(), QSize(0, 0));
        QVERIFY(b.isFlat());
        // Entering with a movie that can't be played must not disturb the button, which has to
        // answer the click below.
        sendPlain(&b, QEvent::Enter);
        QSignalSpy clicked(&b, &QPushButton::clicked);
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        QTest::mouseClick(&b, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
    }

    void dialogAnswers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("ok") << "pushButton" << 1;
        // The names mislead: acceptButton is the one that cancels, and pushButton confirms. The
        // results 1 and 0 equal QDialog::Accepted and QDialog::Rejected.
        QTest::newRow("cancel") << "acceptButton" << 0;
        QTest::newRow("close") << "closeButton" << 0;
    }
    void dialogAnswers()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        QWidget host;
        QSKConfirmDialog d(&host);
        auto *b = d.findChild<QPushButton *>(button);
        QVERIFY(b);
        // exec() doesn't return until the dialog is closed, so the click is queued beforehand and
        // runs inside the dialog's own event loop.
        QTimer::singleShot(0, b, [b] {
            QVERIFY(QTest::qWaitForWindowExposed(b->window()));
            QTest::mouseClick(b, Qt::LeftButton);
        });
        QCOMPARE(d.exec(), result);
    }

    void dialogLooks()
    {
        QSKConfirmDialog d;
        QVERIFY(d.findChild<QLabel *>("label")->isHidden());
        QCOMPARE(d.findChild<QLabel *>("textLabel")->text(), QStringLiteral("确定要退出登录"));
        QCOMPARE(d.findChild<QLabel *>("titleLabel")->text(), QStringLiteral("温馨提示"));
        QVERIFY(d.windowFlags() & Qt::FramelessWindowHint);
        auto *close = d.findChild<QPushButton *>("closeButton");
        // inherits() compares whole class names, so a class called GifButton must be among the
        // button's bases; the name QSKGifButton alone wouldn't match.
        QVERIFY(close->inherits("GifButton"));
        QCOMPARE(close->iconSize(), frameImage(kClose, 0).size());
    }

    // The column button is the one pressed, while held is what the move event reports. Presses on
    // the logo and the title must start a drag like those on the header around them, whereas the
    // close button keeps its press to itself.
    void dialogDrag_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("held");
        QTest::addColumn<bool>("moves");
        QTest::newRow("header left")
            << "headerWidget" << int(Qt::LeftButton) << int(Qt::LeftButton) << true;
        QTest::newRow("logo left")
            << "logoLabel" << int(Qt::LeftButton) << int(Qt::LeftButton) << true;
        QTest::newRow("title left")
            << "titleLabel" << int(Qt::LeftButton) << int(Qt::LeftButton) << true;
        QTest::newRow("header right")
            << "headerWidget" << int(Qt::RightButton) << int(Qt::RightButton) << false;
        QTest::newRow("moved without a button")
            << "headerWidget" << int(Qt::LeftButton) << int(Qt::NoButton) << false;
        QTest::newRow("close button")
            << "closeButton" << int(Qt::LeftButton) << int(Qt::LeftButton) << false;
    }
    void dialogDrag()
    {
        QFETCH(QString, pressed);
        QFETCH(int, button);
        QFETCH(int, held);
        QFETCH(bool, moves);
        QSKConfirmDialog d;
        d.move(300, 200);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto *header = d.findChild<QWidget *>("headerWidget");
        auto *target = d.findChild<QWidget *>(pressed);
        QVERIFY(header && target);
        const QPoint start = d.pos();
        // Taken in global coordinates, so the same point serves both the pressed widget and the
        // header, each event mapping it to its own receiver.
        const QPoint at = target->mapToGlobal(target->rect().center());
        sendMouse(target, QEvent::MouseButtonPress, at, Qt::MouseButton(button),
                  Qt::MouseButtons(button));
        // The move reaches the header strip, as it would once a drag has begun.
        sendMouse(header, QEvent::MouseMove, at + QPoint(30, 20), Qt::NoButton,
                  Qt::MouseButtons(held));
        QCOMPARE(d.pos(), moves ? start + QPoint(30, 20) : start);
        sendMouse(header, QEvent::MouseButtonRelease, at + QPoint(30, 20), Qt::MouseButton(button),
                  Qt::NoButton);
        // Any release ends the drag.
        const QPoint after = d.pos();
        // The left button is reported as held again, so a drag that looked just at the held
        // buttons would go on. Staying put shows that the release itself ended it.
        sendMouse(header, QEvent::MouseMove, at + QPoint(60, 60), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(d.pos(), after);
    }
};

QTEST_MAIN(TestQskWidgets)
#include "tst_qskwidgets.moc"
