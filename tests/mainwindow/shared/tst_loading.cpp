// Loading dialog: picture 0 first, then 1 … 32 and round again, one every 40 ms,
// with nothing visible around the picture.

#include "MenuDialog.h"
#include "init_resources.h"

#include <QLabel>
#include <QTimerEvent>
#include <QtTest>

namespace {

QImage frame(int n)
{
    return QImage(QString(":/Res/loading/jz_%1.png").arg(n, 5, 10, QLatin1Char('0')))
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

int shownFrame(QWidget *d)
{
    const QImage img = d->findChild<QLabel *>("label")
                           ->pixmap(Qt::ReturnByValue)
                           .toImage()
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int n = 0; n <= 32; ++n)
        if (img == frame(n))
            return n;
    return -1;
}

// Notes, at every tick of the dialog's timer, the picture shown until then.
class TickSpy : public QObject
{
public:
    QVector<int> seen;
    QSet<int> ids;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Timer) {
            ids << static_cast<QTimerEvent *>(e)->timerId();
            seen << shownFrame(static_cast<QWidget *>(o));
        }
        return false;
    }
};

} // namespace

class TestLoading : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTonariaResources(); }

    void sequence()
    {
        MenuDialog d;
        QCOMPARE(d.size(), QSize(130, 110));
        QCOMPARE(d.minimumSize(), d.maximumSize());
        QCOMPARE(shownFrame(&d), 0);
        TickSpy spy;
        d.installEventFilter(&spy);
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(spy.seen.size() >= 36, 5000);
        const qint64 took = clock.elapsed();
        d.removeEventFilter(&spy);
        QCOMPARE(spy.ids.size(), 1);
        // 0 first, then 1 … 32, then 0 again: one step per tick.
        for (int i = 0; i < spy.seen.size(); ++i)
            QCOMPARE(spy.seen[i], i % 33);
        QVERIFY2(took >= 35 * 40 * 9 / 10, qPrintable(QString::number(took)));

        // Another timer's events change nothing.
        const int before = shownFrame(&d);
        QTimerEvent foreign(*spy.ids.begin() + 1000);
        QCoreApplication::sendEvent(&d, &foreign);
        QCOMPARE(shownFrame(&d), before);
    }

    void nothingAroundThePicture()
    {
        MenuDialog d;
        QVERIFY(d.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(d.testAttribute(Qt::WA_TranslucentBackground));
        d.show();
        QCoreApplication::processEvents();
        const QImage img = d.grab().toImage();
        const QImage pic = frame(shownFrame(&d));
        // Where the picture is transparent the dialog shows nothing of its own.
        QCOMPARE(qAlpha(pic.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
        QVERIFY(qAlpha(img.pixel(65, 55)) > 0);
    }
};

QTEST_MAIN(TestLoading)
#include "tst_loading.moc"
