// Animated button: plays its picture while hovered (or always), resets on leave,
// and keeps the last frame of a picture that plays once.

#include "GifButton.h"
#include "init_resources.h"

#include <QImageReader>
#include <QMovie>
#include <QSignalSpy>
#include <QtTest>

namespace {

void hover(QWidget *w, bool in)
{
    QEvent e(in ? QEvent::Enter : QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

QImage iconImage(const GifButton &b)
{
    return b.icon()
        .pixmap(b.iconSize())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QVector<QImage> frames(const QString &path)
{
    QImageReader r(path);
    QVector<QImage> out;
    for (QImage img = r.read(); !img.isNull(); img = r.read())
        out << img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return out;
}

} // namespace

class TestGifButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTonariaResources(); }

    void withoutMovie()
    {
        GifButton b;
        hover(&b, true);
        hover(&b, false);
        QVERIFY(b.icon().isNull());
        QVERIFY(!b.findChild<QMovie *>());
        b.setGif(QString());
        QVERIFY(!b.findChild<QMovie *>());
    }

    void hoverPlaysAndLeaveResets()
    {
        GifButton b;
        b.setGif(":/Res/footer/convert.gif");
        const QVector<QImage> f = frames(":/Res/footer/convert.gif");
        QCOMPARE(b.styleSheet(), QString("background: transparent; border:none;"));
        QVERIFY(b.isFlat());
        QCOMPARE(b.iconSize(), QSize(157, 45));
        QCOMPARE(iconImage(b), f.first());
        auto *movie = b.findChild<QMovie *>();
        QCOMPARE(movie->state(), QMovie::NotRunning); // setGif does not start it

        hover(&b, true);
        QCOMPARE(movie->state(), QMovie::Running);
        QTRY_VERIFY(iconImage(b) != f.first());
        hover(&b, false);
        QCOMPARE(movie->state(), QMovie::NotRunning);
        QCOMPARE(iconImage(b), f.first());
    }

    void alwaysPlay()
    {
        GifButton b;
        b.setGif(":/Res/footer/clip.gif");
        b.setAlwaysPlay(true);
        auto *movie = b.findChild<QMovie *>();
        b.show();
        QCOMPARE(movie->state(), QMovie::Running);
        const QImage first = frames(":/Res/footer/clip.gif").first();
        QTRY_VERIFY(movie->currentFrameNumber() > 0 && iconImage(b) != first);
        const int frame = movie->currentFrameNumber();
        hover(&b, false); // leaving does not reset it
        QCOMPARE(movie->state(), QMovie::Running);
        QCOMPARE(movie->currentFrameNumber(), frame);
        QVERIFY(iconImage(b) != first);
    }

    // Every page's start button plays always, mostly hidden under its footer: a
    // hidden one decodes no frames, and goes on where it stood when shown again.
    void alwaysPlayOnlyWhileVisible()
    {
        QWidget footer;
        auto *b = new GifButton(&footer);
        b->setGif(":/Res/footer/clip.gif");
        b->setAlwaysPlay(true);
        auto *movie = b->findChild<QMovie *>();
        QSignalSpy frames(movie, &QMovie::frameChanged);
        QTest::qWait(300);
        QCOMPARE(frames.count(), 0); // never shown yet
        footer.show();
        QCOMPARE(movie->state(), QMovie::Running);
        QTRY_VERIFY(movie->currentFrameNumber() > 0);
        footer.hide();
        QCOMPARE(movie->state(), QMovie::Paused);
        const int frame = movie->currentFrameNumber();
        frames.clear();
        QTest::qWait(300);
        QCOMPARE(frames.count(), 0);
        footer.show();
        QCOMPARE(movie->state(), QMovie::Running);
        QCOMPARE(movie->currentFrameNumber(), frame);
    }

    void replacingTheMovie()
    {
        GifButton b;
        b.setGif(":/Res/header/min.gif");
        QPointer<QMovie> old = b.findChild<QMovie *>();
        b.setGif(":/Res/header/close.gif");
        QVERIFY(old.isNull());
        QCOMPARE(b.findChildren<QMovie *>().size(), 1);
        QCOMPARE(iconImage(b), frames(":/Res/header/close.gif").first());
        // An empty path keeps the movie and the icon.
        QMovie *current = b.findChild<QMovie *>();
        b.setGif(QString());
        QCOMPARE(b.findChild<QMovie *>(), current);
        QCOMPARE(iconImage(b), frames(":/Res/header/close.gif").first());
    }

    // The close picture plays once: it ends on its last frame while the pointer stays.
    void onceOnlyKeepsLastFrame()
    {
        GifButton b;
        b.setGif(":/Res/header/close.gif");
        const QVector<QImage> f = frames(":/Res/header/close.gif");
        auto *movie = b.findChild<QMovie *>();
        QSignalSpy finished(movie, &QMovie::finished);
        hover(&b, true);
        QVERIFY(finished.wait(2000));
        QCOMPARE(movie->state(), QMovie::NotRunning);
        QCOMPARE(iconImage(b), f.last());
        QTest::qWait(100);
        QCOMPARE(iconImage(b), f.last()); // no second run
        hover(&b, false);
        QCOMPARE(iconImage(b), f.first());
        hover(&b, true); // plays again on the next hover
        QCOMPARE(movie->state(), QMovie::Running);
    }
};

QTEST_MAIN(TestGifButton)
#include "tst_gifbutton.moc"
