/*
 * Runs the account panel inside a real controller against a fake service and checks labels,
 * pixels, timers and callback order. Before each test, init starts a new service, plants an
 * in-memory token store and creates the host window; start then writes the ini file and calls
 * qskInit, and showPanel may follow only after that. The callbacks and the dialog helper append to
 * one shared list, gOrder, from which start learns that the stored sign-in is done and signOut
 * reads the sequence of events. The hide tests move the real pointer, so they depend on where it
 * rests and on the waits between steps.
 */
#include "AccountSdk.h"
#include "AccountTestKit.h"
#include "FakeAccountService.h"
#include "UserManager.h"
#include "init_resources.h"
#include "managerprivate.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>

using namespace acctest;

namespace {

// Global because the SDK callbacks are plain function pointers and carry no context. init empties
// it for each test.
QStringList gOrder;

// Keeps only the state number: start waits for "status 10", and signOut expects "status 0" when
// the user confirms.
void recordStatus(int state, const char *, const char *, const char *, const char *, const char *)
{
    gOrder << QStringLiteral("status %1").arg(state);
}
void before()
{
    gOrder << "before";
}
void after()
{
    gOrder << "after";
}
void reserved() {}

// Filled by position. The last three share one signature, so swapping them would still compile and
// only signOut's order check would show it.
const SdkCallbacks kCallbacks = {&recordStatus, &before, &after, &reserved};
const QByteArray kAccount = "13800000000";

// Remembers the ids of the timers that tick on the panel.
class TimerIds : public QObject
{
public:
    // A set, so many ticks of one timer count once, while two timers running side by side give a
    // size of 2.
    QSet<int> ids;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Timer)
            ids << static_cast<QTimerEvent *>(e)->timerId();
        // Returning false lets the panel handle its own tick; true would swallow it and stop the
        // behaviour being watched.
        return false;
    }
};

// One fixed, non-premultiplied format, so that pixel values and alpha from different pixmaps can
// be compared directly.
QImage argb(const QPixmap &p)
{
    return p.toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// The account panel driven through the account side's entry points, with the real
// controller and the fake service.
class TestAccountPanel : public QObject
{
    Q_OBJECT

    Pki pki;
    std::unique_ptr<FakeAccountService> service;
    // Shared with the secret store given to the UserManager, so a test can plant a token and later
    // see whether it was erased.
    std::shared_ptr<MemoryStoreState> store;
    std::unique_ptr<QWidget> window;

    // Looked up on each call and not kept, because init and cleanup reset the controller that
    // hands it out.
    NewUserInfoFrame *panel() const { return ManagerPrivate::instance()->panel(); }
    QLabel *label(const char *name) const { return panel()->findChild<QLabel *>(name); }

    // Starts the account side; with a token, a stored sign-in whose avatar is `portrait`.
    void start(bool signedIn, const QByteArray &portrait = QByteArray())
    {
        // Removes what an earlier test left, so neither its sign-in nor its head picture shows up
        // in this one.
        QFile::remove(UserManager::configFile());
        QFile::remove(UserManager::headImagePath(false));
        QSettings ini(UserManager::configFile(), QSettings::IniFormat);
        ini.setValue("/User/Guid", "0123456789ABCDEF0123456789ABCDEF");
        if (signedIn) {
            service->addUser(kAccount, "pw", u8"小明");
            // The fake service issues the token, and putting it in the store imitates a sign-in
            // remembered from an earlier run.
            store->token = service->signIn(kAccount, portrait);
            ini.setValue("/User/Autologin", true);
            ini.setValue("/User/Account", QString::fromLatin1(kAccount));
            ini.setValue("/User/LoginType", "mobile");
        }
        // Writes the values out before qskInit; ini lives until the end of the function, so its
        // own write could come too late.
        ini.sync();
        QVERIFY(qskInit(false, ":/qsk/rec.rcc", 0, window.get(), kCallbacks));
        // The stored sign-in goes over the network while the event loop runs, so wait for its
        // status before the test goes on.
        if (signedIn)
            QTRY_VERIFY_WITH_TIMEOUT(gOrder.contains("status 10"), 20000);
    }

    // Shows the panel away from the pointer's resting place.
    void showPanel()
    {
        // Moved first, so a pointer left over the panel by an earlier test does not send it an
        // Enter, which would cancel a pending hide.
        QCursor::setPos(5, 5);
        qskShowUserInfo(400, 300);
        QVERIFY(panel()->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(panel()));
    }

    // Answers the confirmation dialog once it runs.
    void answerDialog(const char *button)
    {
        // The dialog runs inside the click that opens it, so code after that click comes too late
        // to answer. A timer started beforehand still ticks in the dialog's loop.
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, timer, button] {
            // Null until a modal dialog is up; the next tick, 20 ms later, tries again.
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Done before the click, so no further tick can answer twice. deleteLater is used
            // because this code runs in the timer's own signal.
            timer->deleteLater();
            timer->stop();
            // Notes whether the panel was already gone when the question appeared; signOut expects
            // it hidden.
            gOrder << QStringLiteral("dialog %1")
                          .arg(panel()->isVisible() ? "panel shown" : "panel hidden");
            QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
        });
        timer->start(20);
    }

private slots:
    void initTestCase()
    {
        useOwnDataFolder(TONARIA_TEST_NAME);
        initTonariaResources();
        QString error;
        QVERIFY2(pki.make(&error), qPrintable(error));
    }

    void init()
    {
        // A new controller and user manager, so that no user, avatar or pending hide carries over.
        ManagerPrivate::resetInstance();
        UserManager::resetInstance();
        service.reset(new FakeAccountService);
        QVERIFY(service->start(pki.serverCert, pki.serverKey));
        // Needs the running service for its host, and comes before the UserManager is created and
        // qskInit runs.
        writeSettings(service->host(), pki.caFile, service->signKey);
        // Wide and plain red: whatever way it is cropped to a square, its centre stays red for the
        // avatar test.
        service->files["/avatar.png"] = pngBytes(200, 120, Qt::red);
        store = std::make_shared<MemoryStoreState>();
        // Must be in place before start, because qskInit begins the stored sign-in with the token
        // kept here.
        UserManager::Instance()->setSecretStore(std::make_unique<MemorySecretStore>(store));
        window.reset(new QWidget);
        window->resize(1000, 700);
        gOrder.clear();
    }

    void cleanup()
    {
        // The controller goes first, while the window it was given and the service it talks to
        // still exist.
        ManagerPrivate::resetInstance();
        window.reset();
        service.reset();
    }

    // An ID of 5000000000 does not fit in 32 bits, so a narrowing on the way to the label would
    // show. The one-digit ID leaves a long name more room, up to the cap of 120.
    void refreshShowsTheAccount_data()
    {
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<qlonglong>("uid");
        QTest::addColumn<bool>("shortened");
        QTest::newRow("short") << u8"小明" << 5000000000LL << false;
        QTest::newRow("markup") << "<b>x</b>" << 7LL << false;
        QTest::newRow("long") << QString(u8"一个非常非常长的音乐爱好者的昵称") << 5000000000LL
                              << true;
        QTest::newRow("long, short id")
            << QString(u8"一个非常非常长的音乐爱好者的昵称") << 7LL << true;
    }
    void refreshShowsTheAccount()
    {
        QFETCH(QString, nickname);
        QFETCH(qlonglong, uid);
        QFETCH(bool, shortened);
        start(false);
        auto user = UserManager::Instance();
        user->setUID(uid);
        // Sets the user directly, with no request to the service; showing the panel then brings
        // the labels up to date.
        user->setLogin(kAccount, "t", nickname, "", "mobile", false);
        showPanel();
        auto *name = label("labelNickname");
        auto *id = label("labelUID");
        QCOMPARE(id->text(), QStringLiteral("（ID:%1）").arg(uid));
        QCOMPARE(id->textFormat(), Qt::PlainText);
        // text() returns "<b>x</b>" even when a label renders it as bold, so the format has to be
        // checked as well as the text.
        QCOMPARE(name->textFormat(), Qt::PlainText);
        const QString shown = name->text();
        const QFontMetrics metrics(name->font());
        // Once the row has settled, the name fits its label.
        QTRY_VERIFY2_WITH_TIMEOUT(metrics.horizontalAdvance(shown) <= name->contentsRect().width(),
                                  qPrintable(QStringLiteral("%1 > %2")
                                                 .arg(metrics.horizontalAdvance(shown))
                                                 .arg(name->contentsRect().width())),
                                  2000);
        // Whole, or shortened in the middle to the room beside the ID.
        if (shortened) {
            // The name gets at most 120 pixels, less if the ID needs them. In a row 250 wide, an
            // ID of 110 gives min(120, 132) = 120, and an ID of 160 gives 82.
            const int room =
                qMin(120, name->parentWidget()->contentsRect().width() - id->width() - 8);
            // The unused room must be less than two full-width characters, so a name cut much
            // shorter than needed fails.
            QVERIFY2(
                room - metrics.horizontalAdvance(shown) <
                    2 * metrics.horizontalAdvance(QChar(0x4E00)),
                qPrintable(
                    QStringLiteral("%1 in %2").arg(metrics.horizontalAdvance(shown)).arg(room)));
            QVERIFY(shown.contains(QChar(0x2026)));
            QVERIFY(shown.startsWith(nickname.left(1)) && shown.endsWith(nickname.right(1)));
        } else {
            QCOMPARE(shown, nickname);
        }
        QVERIFY(name->width() <= 120);
        QVERIFY(id->width() >= id->sizeHint().width()); // the ID is never cut
        // After a short name, a long one is shortened the same way.
        panel()->hide();
        // "ab" leaves a narrow label. Were the room taken from the label's current width, the long
        // name would now be cut shorter than before.
        user->setLogin(kAccount, "t", "ab", "", "mobile", false);
        showPanel();
        panel()->hide();
        user->setLogin(kAccount, "t", nickname, "", "mobile", false);
        showPanel();
        QCOMPARE(name->text(), shown);
    }

    void refreshSignedOut()
    {
        start(false);
        auto user = UserManager::Instance();
        user->setUID(77);
        user->setLogin(kAccount, "t", u8"小明", "", "mobile", false);
        // Gives the panel a picture to get rid of; without it the null pixmap check below would
        // prove little.
        panel()->setAvatar(QPixmap(":/Res/status/txmr.png"));
        user->setLogout();
        showPanel();
        QCOMPARE(label("labelNickname")->text(), QStringLiteral("未登录"));
        QVERIFY(label("labelHead")->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(label("labelUID")->text(), QStringLiteral("（ID:0）"));
        // The default picture shows through the empty label.
        const QImage shown = panel()->grab().toImage();
        // The label is 44 by 44, so (22, 22) is its centre.
        const QPoint centre = label("labelHead")->mapTo(panel(), QPoint(22, 22));
        QCOMPARE(qAlpha(shown.pixel(centre)), 255);
    }

    void hidesOnceThePointerLeft()
    {
        start(false);
        showPanel();
        QElapsedTimer clock;
        clock.start();
        qskCloseUserInfo();
        // Closing only starts a delayed hide; the clock, started before the call, then bounds the
        // delay between 150 and 2000 ms.
        QVERIFY(panel()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!panel()->isVisible(), 5000);
        QVERIFY2(clock.elapsed() >= 150 && clock.elapsed() <= 2000,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!panel()->hidePending());
    }

    void staysWhileThePointerIsInside_data()
    {
        QTest::addColumn<QPoint>("offset"); // from the panel's top-left corner
        QTest::addColumn<bool>("ticking");  // over the painted part, Enter drops the check
        QTest::newRow("header") << QPoint(100, 40) << false;
        QTest::newRow("unpainted part") << QPoint(100, 250) << true;
        // The panel is 320 by 300, so its last pixel is (319, 299). This point and the next row's
        // lie one past it and still count as inside.
        QTest::newRow("right edge") << QPoint(320, 100) << true;
        QTest::newRow("bottom edge") << QPoint(100, 300) << true;
    }
    void staysWhileThePointerIsInside()
    {
        QFETCH(QPoint, offset);
        QFETCH(bool, ticking);
        start(false);
        showPanel();
        QCOMPARE(panel()->size(), QSize(320, 300));
        TimerIds ticks;
        panel()->installEventFilter(&ticks);
        QCursor::setPos(panel()->mapToGlobal(QPoint(0, 0)) + offset);
        QTest::qWait(200); // the pointer's Enter, where it comes, is in
        qskCloseUserInfo();
        QTest::qWait(700);
        QVERIFY(panel()->isVisible());
        // A panel that nobody checks would stay visible too. A tick proves that the check ran and
        // found the pointer inside.
        if (ticking)
            QVERIFY(!ticks.ids.isEmpty());
        // Out again: the ticking check hides it.
        QCursor::setPos(5, 5);
        // Asked again for the header row, where Enter may have dropped the first check; in the
        // other rows one is still running.
        qskCloseUserInfo();
        QTRY_VERIFY_WITH_TIMEOUT(!panel()->isVisible(), 5000);
    }

    void pendingHideCancelled_data()
    {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("enter") << true;
        QTest::newRow("show") << false;
    }
    void pendingHideCancelled()
    {
        QFETCH(bool, byEnter);
        start(false);
        showPanel();
        qskCloseUserInfo();
        // Shorter than the 150 ms minimum before a hide, so the hide is still pending when it is
        // cancelled.
        QTest::qWait(50);
        if (byEnter) {
            // Only the event is sent; the pointer stays at (5, 5), so a hide that survived would
            // take the panel away during the wait below.
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(panel(), &enter);
        } else {
            qskShowUserInfo(400, 300);
        }
        QVERIFY(!panel()->hidePending());
        QTest::qWait(700);
        QVERIFY(panel()->isVisible());
    }

    void deactivationHidesAtOnce()
    {
        start(false);
        showPanel();
        // Over the header the pointer check alone would keep the panel open, so only the
        // deactivation can hide it here.
        QCursor::setPos(panel()->mapToGlobal(QPoint(100, 40)));
        qskCloseUserInfo();
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(panel(), &deactivate);
        QVERIFY(!panel()->isVisible());
        QVERIFY(!panel()->hidePending());
    }

    void oneHideTimerAtATime()
    {
        start(false);
        showPanel();
        QCursor::setPos(panel()->mapToGlobal(QPoint(100, 40)));
        // Lets the Enter arrive before the requests; coming later, it would cancel the hide under
        // test.
        QTest::qWait(200);
        TimerIds ticks;
        panel()->installEventFilter(&ticks);
        qskCloseUserInfo();
        qskCloseUserInfo();
        QTRY_VERIFY_WITH_TIMEOUT(ticks.ids.size() >= 1, 5000);
        QTest::qWait(700);
        // The second request must not leave another timer running beside the first.
        QCOMPARE(ticks.ids.size(), 1);
        panel()->cancelHide();
        // Cancelling with nothing pending has to be harmless.
        panel()->cancelHide();
        ticks.ids.clear();
        QTest::qWait(500);
        QVERIFY(ticks.ids.isEmpty());
        QVERIFY(panel()->isVisible());
    }

    void signOut_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QStringList>("order");
        // Go by the results and not the button names: pushButton confirms, acceptButton cancels.
        // "before" and "after" enclose the dialog in all three rows, and "status 0" comes only
        // with a confirmed sign-out.
        QTest::newRow("confirmed")
            << QByteArray("pushButton")
            << QStringList{"before", "dialog panel hidden", "status 0", "after"};
        QTest::newRow("cancelled")
            << QByteArray("acceptButton") << QStringList{"before", "dialog panel hidden", "after"};
        QTest::newRow("closed") << QByteArray("closeButton")
                                << QStringList{"before", "dialog panel hidden", "after"};
    }
    void signOut()
    {
        QFETCH(QByteArray, button);
        QFETCH(QStringList, order);
        start(true);
        const bool confirmed = order.contains("status 0");
        showPanel();
        QCOMPARE(label("labelNickname")->text(), QStringLiteral("小明"));
        // Drops what the sign-in recorded, so the comparison sees only the events of the click.
        gOrder.clear();
        // Must precede the click, which returns only once the dialog has been answered.
        answerDialog(button.constData());
        QTest::mouseClick(panel()->findChild<QPushButton *>("logoutButton"), Qt::LeftButton);
        QCOMPARE(gOrder, order);
        QVERIFY(!panel()->isVisible());
        QVERIFY(!panel()->hidePending());
        auto user = UserManager::Instance();
        QCOMPARE(user->isLogin(), !confirmed);
        QCOMPARE(store->token.isEmpty(), confirmed);
        // Read through a new QSettings: the stored account is gone after confirming and kept after
        // cancelling, like the token.
        QSettings ini(UserManager::configFile(), QSettings::IniFormat);
        QCOMPARE(ini.value("/User/Account").toString().isEmpty(), confirmed);
    }

    void avatar_data()
    {
        QTest::addColumn<bool>("withPortrait");
        QTest::newRow("downloaded") << true;
        QTest::newRow("default") << false;
    }
    void avatar()
    {
        QFETCH(bool, withPortrait);
        start(true, withPortrait ? "https://" + service->host() + "/avatar.png" : QByteArray());
        auto *head = label("labelHead");
        const QImage fallback = argb(QPixmap(":/Res/status/txmr.png"));
        // With a portrait, waiting for just any picture could end on the default one, so the wait
        // is for the red centre.
        if (withPortrait)
            QTRY_VERIFY_WITH_TIMEOUT(!head->pixmap(Qt::ReturnByValue).isNull() &&
                                         argb(head->pixmap(Qt::ReturnByValue)).pixel(50, 50) ==
                                             qRgb(255, 0, 0),
                                     20000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(!head->pixmap(Qt::ReturnByValue).isNull(), 5000);
        const QImage held = argb(head->pixmap(Qt::ReturnByValue));
        QCOMPARE(held.size(), QSize(100, 100));
        // In a 100 by 100 picture the circle's radius is 50, and (1, 1) lies about 69 from the
        // centre, so it must be transparent.
        QCOMPARE(qAlpha(held.pixel(1, 1)), 0); // round
        QCOMPARE(held.pixel(50, 50), withPortrait ? qRgb(255, 0, 0) : fallback.pixel(50, 50));
        QVERIFY(head->hasScaledContents());

        showPanel();
        QCOMPARE(head->size(), QSize(44, 44));
        QVERIFY(!head->pixmap(Qt::ReturnByValue).isNull()); // kept for a signed-in user
        // On screen: the picture's centre, and the header band in its corner.
        const QImage shown = panel()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QPoint at = head->mapTo(panel(), QPoint(0, 0));
        const QRgb centre = shown.pixel(at + QPoint(22, 22));
        QCOMPARE(centre, withPortrait ? qRgb(255, 0, 0) : fallback.pixel(50, 50));
        const QRgb corner = shown.pixel(at + QPoint(1, 1));
        // Four pixels left of the avatar at the same height, so this is bare header to compare the
        // see-through corner with.
        const QRgb band = shown.pixel(at + QPoint(-4, 1));
        QVERIFY2(
            qAbs(qRed(corner) - qRed(band)) < 24 && qAbs(qBlue(corner) - qBlue(band)) < 24,
            qPrintable(QStringLiteral("corner %1, band %2").arg(corner, 0, 16).arg(band, 0, 16)));
    }
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestAccountPanel)
#include "tst_accountpanel.moc"
