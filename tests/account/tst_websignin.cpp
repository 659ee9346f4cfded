/*
 * Clicks the login dialog's provider buttons and follows each sign-in from the tag request through
 * the web page and the polls to the status callback. A test stores a scenario in the
 * application-wide event filter before it clicks; the filter runs it once the web dialog shows,
 * and the test body then waits on locals that the scenario fills in. The fake service's request
 * log supplies tags and poll times, while caught URLs and recorded states show the outside
 * effects. Tags are collected across tests so that the last step can search the log for them. The
 * tests run in a re-executed child process whose leftovers the parent waits for.
 */
#include "LoginDialogFixture.h"
#include "ServiceSettings.h"
#include "UrlCatcher.h"
#include "UserManager.h"
#include "WebPageServer.h"
#include "qwkebrowser.h"
#include "weblogindialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <functional>

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace acctest;

namespace {

// States in order of arrival. Comparing the whole list with {10} checks both the value and that
// the callback ran exactly once.
QList<int> gStates;
// Passed as a plain function pointer, which can carry no test object, so the state goes into a
// file-level list.
void recordStatus(int state, const char *, const char *, const char *, const char *, const char *)
{
    gStates << state;
}
// The local pages and the direct confirmations in backgroundPolls() use the same account.
const QByteArray kAccount = "13900000000";

// Runs a scenario inside the web dialog's own event loop, once it shows: the
// dialog's exec() does not return to the test until it closes.
class WebDialogHook : public QObject
{
public:
    // Set it before the click that opens the page. Scenarios capture the test's locals by
    // reference, so the test has to wait for the dialog to go before it returns.
    std::function<void(WebLoginDialog *)> scenario;
    // Counts shows with or without a scenario, which lets tagFailures() demand that no page
    // appeared.
    int shown = 0;
    qint64 shownAt = 0; // as FakeAccountService::Received::atMs
    // Installed on the application, so it sees events of other objects too; the cast picks out the
    // web dialog's.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *web = qobject_cast<WebLoginDialog *>(watched);
        if (web && event->type() == QEvent::Show) {
            ++shown;
            // A timer that has just started reports its start against the clock's own reference,
            // so shownAt can be subtracted from a poll's arrival time.
            QElapsedTimer clock;
            clock.start();
            shownAt = clock.msecsSinceReference();
            auto *view = web->findChild<QWKEBrowser *>();
            // A new load takes the mark back. Without this, loaded() could accept a redirect
            // target on the strength of the previous page's finish.
            connect(view, &QWebEngineView::loadStarted, view,
                    [view] { view->setProperty("finished", false); });
            connect(view, &QWebEngineView::loadFinished, view,
                    [view] { view->setProperty("finished", true); });
            if (scenario) {
                // Moved out and cleared before it runs, so a second show event cannot start the
                // same scenario again. The explicit null is needed because a moved-from
                // std::function has no specified content.
                auto run = std::move(scenario);
                scenario = nullptr;
                // The zero timer lets the show event finish first. With the dialog as context, the
                // call is dropped if the dialog is destroyed before the timer fires.
                QTimer::singleShot(0, web, [run, web] {
                    run(web);
                    // A failed check must not leave the nested loop running.
                    if (web->isVisible())
                        web->reject();
                });
            }
        }
        // The event is only observed, so it still goes on to its receiver.
        return false;
    }
};

} // namespace

// QQ and WeChat web sign-in with the real web engine under Xvfb, against the
// fake service and local pages.
class TestWebSignIn : public QObject, LoginDialogFixture
{
    Q_OBJECT

    std::unique_ptr<WebPageServer> pages;
    UrlCatcher catcher;
    WebDialogHook hook;
    QStringList tags; // every tag the service handed out

    // Finds a child by object name and never returns null: a missing one aborts the run, so
    // callers use the result unchecked. QVERIFY would not compile here, as it returns without a
    // value.
    template <class T> T *child(QObject *in, const char *name)
    {
        T *c = in->findChild<T *>(QLatin1String(name));
        if (!c)
            qFatal("no child %s", name);
        return c;
    }
    // Two buttons for each provider, since both places in the dialog can start a sign-in.
    QList<QPushButton *> startButtons()
    {
        return {child<QPushButton>(d, "QQButton"), child<QPushButton>(d, "WechatButton"),
                child<QPushButton>(d, "QQLogin"), child<QPushButton>(d, "WechatLogin")};
    }
    // Not the negation of buttonsDisabled(): with a mixture of states both return false, so the
    // tests notice if the four buttons do not switch together.
    bool buttonsEnabled()
    {
        for (auto *b : startButtons())
            if (!b->isEnabled())
                return false;
        return true;
    }
    bool buttonsDisabled()
    {
        for (auto *b : startButtons())
            if (b->isEnabled())
                return false;
        return true;
    }
    // The polls that reached the service, as (arrival, tag).
    QList<QPair<qint64, QString>> polls(qint64 after = 0)
    {
        QList<QPair<qint64, QString>> out;
        for (const auto &r : service->received)
            if (r.path == "/api/v4/wechatstate" && r.atMs > after)
                out << qMakePair(r.atMs, QString::fromLatin1(r.value("logintag")));
        return out;
    }
    int pollsFor(const QString &tag)
    {
        int n = 0;
        for (const auto &p : polls())
            n += p.second == tag;
        return n;
    }
    // The last tag request's arrival and the tag it was given.
    QPair<qint64, QString> lastTag()
    {
        for (int i = service->received.size() - 1; i >= 0; --i) {
            const auto &r = service->received[i];
            if (r.path == "/api/v4/wechatguid")
                return {r.atMs,
                        QJsonDocument::fromJson(r.reply).object().value("logintag").toString()};
        }
        return {};
    }
    // A real click in the page, at view coordinates.
    static void clickPage(QWKEBrowser *view, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QWidget *target = view->focusProxy() ? view->focusProxy() : view;
        QTest::mouseClick(target, button, Qt::NoModifier, at);
    }
    // Needs the title as well as the finished mark, since a title can arrive while the page is
    // still loading and a finished page may be the wrong one.
    static bool loaded(QWKEBrowser *view, const QString &title)
    {
        return view->title() == title && view->property("finished").toBool();
    }

private slots:
    void initTestCase()
    {
        start(&recordStatus, std::make_shared<MemoryStoreState>());
        pages.reset(new WebPageServer(service.get(), kAccount, "101706"));
        // The server must be running before its host is read into the settings below.
        QVERIFY(pages->start());
        {
            // The inner scope ends the QSettings object, whose destructor writes the values out
            // before a test opens the dialog.
            QSettings ini(AccountServiceSettings::defaultFile(), QSettings::IniFormat);
            ini.setValue("Service/WebSignInHost", QString::fromLatin1(pages->host()));
            ini.setValue("Service/QQSignInHost", QString::fromLatin1(pages->host()));
            ini.setValue("Service/QQClientId", "101706");
        }
        // openUrl() for these schemes now calls the catcher, so no real browser starts and the
        // tests can compare what was handed over.
        QDesktopServices::setUrlHandler("http", &catcher, "open");
        QDesktopServices::setUrlHandler("https", &catcher, "open");
        QDesktopServices::setUrlHandler("tonariax", &catcher, "open");
        qApp->installEventFilter(&hook);
    }

    // The request log is not emptied here. Tests clear it after open(), so requests made while the
    // dialog opens do not count.
    void init()
    {
        gStates.clear();
        catcher.urls.clear();
        hook.shown = 0;
        hook.scenario = nullptr;
        service->clearScripts();
    }

    // Runs after failed tests too. An entry left in the browser registry after closing means a
    // view outlived its dialog.
    void cleanup()
    {
        closeDialog();
        QVERIFY(QWKEBrowser::registry().isEmpty());
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler("http");
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("tonariax");
        // No address, tag or token fragment reaches the log.
        for (const QString &tag : tags)
            QVERIFY2(!LogCapture::contains(tag), "a tag was logged");
        QVERIFY(!LogCapture::contains("access_token"));
        QVERIFY(!LogCapture::contains(QString::fromLatin1(pages->host())));
        // Guards the checks above: they would also pass if nothing had been captured, so one
        // expected message has to be present.
        QVERIFY(LogCapture::contains("WechatLogin函数"));
    }

    // The rows use one button from each place and one of each provider. The last column is the
    // number expected under the top-level LoginType key, 0 for weixin and 1 for qq.
    void signIn_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("firstPollMs");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("saved");
        QTest::newRow("WeChat tile") << "WechatButton" << 2000 << "weixin" << 0;
        QTest::newRow("QQ strip") << "QQLogin" << 1000 << "qq" << 1;
    }
    // The click returns before the page opens. The page then runs its nested loop inside one of
    // the waits below, and the scenario confirms the sign-in from there.
    void signIn()
    {
        QFETCH(QString, button);
        QFETCH(int, firstPollMs);
        QFETCH(QString, type);
        QFETCH(int, saved);
        const bool qq = type == "qq";
        open();
        service->received.clear();
        bool ran = false;
        hook.scenario = [&](WebLoginDialog *web) {
            ran = true;
            QVERIFY(buttonsDisabled());
            QVERIFY(web->isVisible());
            QCOMPARE(web->size(), QSize(650, 420));
            QVERIFY(web->windowFlags() & Qt::FramelessWindowHint);
            QCOMPARE(web->windowModality(), Qt::WindowModal);
            const auto tag = lastTag();
            // Recorded before the page is checked, so that the log search covers this tag even if
            // a later check fails.
            tags << tag.second;
            auto *view = child<QWKEBrowser>(web, "axWidget");
            // The QQ page moves on by itself and needs no click, whereas the WeChat page waits for
            // one at its confirm spot.
            if (qq) {
                // The authorization page checked its parameters and sent the view on.
                QTRY_VERIFY_WITH_TIMEOUT(loaded(view, "qq-confirmed"), 30000);
                QCOMPARE(view->url().path(), QStringLiteral("/scanlogin/qqlogin"));
                QCOMPARE(view->url().query(), "state=" + tag.second);
                QVERIFY(pages->refused.isEmpty());
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(loaded(view, "scan"), 30000);
                QCOMPARE(view->url().path(), "/scanlogin/" + tag.second);
                // Unconfirmed polls follow each other about a second apart.
                QTRY_VERIFY_WITH_TIMEOUT(polls().size() >= 3, 20000);
                const auto p = polls();
                for (int i = 1; i < p.size(); ++i) {
                    const qint64 gap = p[i].first - p[i - 1].first;
                    // Three polls give two gaps; arrivals at 2000, 3010 and 4030 give 1010 and
                    // 1020. A gap under 900 would point to two timers running at once, one over
                    // 2500 to a stall.
                    QVERIFY2(gap >= 900 && gap <= 2500, qPrintable(QString::number(gap)));
                }
                clickPage(view, {WebPageServer::kConfirmX, WebPageServer::kConfirmY});
            }
            // An accepted dialog is already hidden, so the hook's reject() is not reached and
            // cannot overwrite the result.
            QTRY_COMPARE_WITH_TIMEOUT(web->result(), int(QDialog::Accepted), 20000);
            QCOMPARE(d->result(), int(QDialog::Accepted));
        };
        child<QPushButton>(d, button.toLatin1())->click();
        // Checked straight after the click: the buttons lock while the tag request is still under
        // way, which prevents a second start.
        QVERIFY(buttonsDisabled());
        QTRY_VERIFY_WITH_TIMEOUT(ran, 30000);
        // The ran flag is set at the scenario's start, so it does not show that the page is done;
        // the dialog's disappearance does.
        QTRY_VERIFY_WITH_TIMEOUT(d->findChildren<WebLoginDialog *>().isEmpty(), 10000);
        QVERIFY(buttonsEnabled());

        const auto p = polls();
        QVERIFY(!p.isEmpty());
        // The first poll counts from the page's opening (its timer starts just before).
        const qint64 first = p.first().first - hook.shownAt;
        // For WeChat, 2000 accepts 1600 to 2400 ms; for QQ, 1000 accepts 600 to 1400 ms. The two
        // ranges do not overlap, so swapped delays would fail.
        QVERIFY2(first >= firstPollMs - 400 && first <= firstPollMs + 400,
                 qPrintable(QString::number(first)));
        for (const auto &poll : p)
            QCOMPARE(poll.second, tags.last());
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(gStates, QList<int>{10});
        QCOMPARE(UserManager::Instance()->getLoginType(), type);
        // Read from the file itself, to show that the type was written and not just held in
        // memory. The two keys store it differently, as a number and as text.
        QSettings ini(UserManager::configFile(), QSettings::IniFormat);
        QCOMPARE(ini.value("LoginType").toInt(), saved);
        QCOMPARE(ini.value("User/LoginType").toString(), type);
        // A normal sign-in stays in the web dialog and hands nothing to the desktop browser.
        QVERIFY(catcher.urls.isEmpty());
    }

    // The user closes the page; polls of both providers go on in the
    // background, a restart polls only its new tag, and two confirmations
    // together sign in once.
    void backgroundPolls()
    {
        open();
        service->received.clear();
        QString wechat, qqTag;
        // Closes the page as soon as it shows, well before the first poll is due, so the polls
        // counted below come from the background.
        hook.scenario = [&](WebLoginDialog *web) {
            wechat = lastTag().second;
            QTest::mouseClick(child<QPushButton>(web, "closeButton"), Qt::LeftButton);
        };
        child<QPushButton>(d, "WechatLogin")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!wechat.isEmpty() && d->findChildren<WebLoginDialog *>().isEmpty(),
                                 30000);
        QVERIFY(buttonsEnabled());
        // Still unaccepted: closing the page neither signs in nor ends the login dialog.
        QCOMPARE(d->result(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(pollsFor(wechat) >= 2, 20000);

        hook.scenario = [&](WebLoginDialog *web) {
            qqTag = lastTag().second;
            QTest::mouseClick(child<QPushButton>(web, "closeButton"), Qt::LeftButton);
        };
        child<QPushButton>(d, "QQButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!qqTag.isEmpty() && d->findChildren<WebLoginDialog *>().isEmpty(),
                                 30000);
        QTRY_VERIFY_WITH_TIMEOUT(pollsFor(qqTag) >= 2, 20000);
        // Counted anew after QQ has started, so growth from here proves that the second provider
        // did not stop the first one's polls.
        const int wechatBefore = pollsFor(wechat);
        QTRY_VERIFY_WITH_TIMEOUT(pollsFor(wechat) > wechatBefore, 10000);

        // Restart WeChat while both poll in the background.
        QString renewed;
        qint64 renewedAt = 0;
        const int qqBefore = pollsFor(qqTag);
        hook.scenario = [&](WebLoginDialog *web) {
            const auto t = lastTag();
            renewed = t.second;
            // The arrival of the new tag request is the dividing line: polls after it should carry
            // the new tag.
            renewedAt = t.first;
            // The page stays open for four polls, which gives three gaps to measure below.
            QTRY_VERIFY_WITH_TIMEOUT(pollsFor(renewed) >= 4, 30000);
            QTest::mouseClick(child<QPushButton>(web, "closeButton"), Qt::LeftButton);
        };
        child<QPushButton>(d, "WechatButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(
            !renewed.isEmpty() && d->findChildren<WebLoginDialog *>().isEmpty(), 60000);
        QVERIFY(renewed != wechat);
        tags << wechat << qqTag << renewed;
        // At most the one poll already on its way carries the old tag.
        int stale = 0;
        QList<qint64> renewedTimes;
        for (const auto &p : polls(renewedAt)) {
            stale += p.second == wechat;
            if (p.second == renewed)
                renewedTimes << p.first;
        }
        QVERIFY2(stale <= 1, qPrintable(QString::number(stale)));
        for (int i = 1; i < renewedTimes.size(); ++i) {
            const qint64 gap = renewedTimes[i] - renewedTimes[i - 1];
            // If the old timer had survived the restart and taken up the new tag, two series would
            // interleave and some gaps would fall below a second.
            QVERIFY2(gap >= 900, qPrintable(QString::number(gap)));
        }
        QVERIFY(pollsFor(qqTag) > qqBefore);

        // Both confirmed at once: one sign-in.
        service->confirmWebLogin(renewed.toLatin1(), kAccount);
        // Neither page is open any more, so the background polls have to pick the confirmations
        // up.
        service->confirmWebLogin(qqTag.toLatin1(), kAccount);
        QTRY_COMPARE_WITH_TIMEOUT(d->result(), int(QDialog::Accepted), 10000);
        // Polls come about once a second, so this wait covers at least one more round for the
        // provider that lost. A second sign-in would then appear in gStates.
        QTest::qWait(2500);
        QCOMPARE(gStates, QList<int>{10});
    }

    void tagFailures_data()
    {
        QTest::addColumn<QByteArray>("body");
        // One character short of the accepted 32. The rows append nothing for 31, two characters
        // for 33, and one escaped letter for a tag of the right length but with a wrong character.
        const QByteArray tag31 = "Ab3dEf6hIj9lMn2pQr5tUv8xYz1B4D7";
        QTest::newRow("refused") << QByteArray("{\"code\":10011,\"message\":\"x\"}");
        QTest::newRow("no tag") << QByteArray("{\"code\":10000}");
        QTest::newRow("empty") << QByteArray("{\"code\":10000,\"logintag\":\"\"}");
        QTest::newRow("path") << QByteArray("{\"code\":10000,\"logintag\":\"../x\"}");
        QTest::newRow("31") << "{\"code\":10000,\"logintag\":\"" + tag31 + "\"}";
        QTest::newRow("33") << "{\"code\":10000,\"logintag\":\"" + tag31 + "ab\"}";
        QTest::newRow("non-ASCII") << "{\"code\":10000,\"logintag\":\"" + tag31 + "\\u00e9\"}";
        QTest::newRow("number") << QByteArray("{\"code\":10000,\"logintag\":12345}");
    }
    // A reply without a usable tag must unlock the buttons again, show no page and start no polls.
    void tagFailures()
    {
        QFETCH(QByteArray, body);
        open();
        service->received.clear();
        FakeAccountService::Script s;
        s.body = body;
        service->script("/api/v4/wechatguid", s);
        child<QPushButton>(d, "WechatLogin")->click();
        QVERIFY(buttonsDisabled());
        QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(), 20000);
        // Longer than the later of the two first-poll delays, 2000 ms, so a poll started by
        // mistake would have arrived by now.
        QTest::qWait(3000);
        QCOMPARE(hook.shown, 0);
        QCOMPARE(service->count("/api/v4/wechatstate"), 0);
        QCOMPARE(d->result(), 0);
    }

    // "无法登录?", a right-click and the links the view must refuse.
    void pageView()
    {
        open();
        service->received.clear();
        // This counter is not reset between tests, so the end of the test compares against its
        // value here.
        const int outsideBefore = pages->outsideHits;
        bool ran = false;
        QString tag;
        hook.scenario = [&](WebLoginDialog *web) {
            tag = lastTag().second;
            tags << tag;
            auto *view = child<QWKEBrowser>(web, "axWidget");
            QTRY_VERIFY_WITH_TIMEOUT(loaded(view, "scan"), 30000);
            const QUrl page = view->url();

            // Any button opens the page in the browser once; the press still
            // reaches the button.
            auto *fallback = child<QPushButton>(web, "pushButton");
            // Press and release are sent separately to show that the address is already handed
            // over on the press.
            QTest::mousePress(fallback, Qt::LeftButton);
            QCOMPARE(catcher.urls, QList<QUrl>{page});
            QVERIFY(fallback->isDown());
            QTest::mouseRelease(fallback, Qt::LeftButton);
            QTest::mouseClick(fallback, Qt::RightButton);
            // Two entries after two buttons: the left release added none, and the right click
            // added one.
            QCOMPARE(catcher.urls, (QList<QUrl>{page, page}));

            // The title bar drags with the left button only.
            auto *header = child<QWidget>(web, "headerWidget");
            const QPoint start = web->pos();
            // Kept in global coordinates because the header moves with the window; send() converts
            // to local ones for each event, after any earlier move.
            const QPoint g = header->mapToGlobal(QPoint(200, 20));
            auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton b,
                            Qt::MouseButtons held) {
                QMouseEvent e(type, header->mapFromGlobal(at), at, b, held, Qt::NoModifier);
                QCoreApplication::sendEvent(header, &e);
            };
            send(QEvent::MouseButtonPress, g, Qt::RightButton, Qt::RightButton);
            // Qt's move events name no button of their own; the held button travels in the last
            // argument, so both have to be set as a real drag would.
            send(QEvent::MouseMove, g + QPoint(40, 40), Qt::NoButton, Qt::RightButton);
            send(QEvent::MouseButtonRelease, g + QPoint(40, 40), Qt::RightButton, Qt::NoButton);
            QCOMPARE(web->pos(), start);
            send(QEvent::MouseButtonPress, g, Qt::LeftButton, Qt::LeftButton);
            send(QEvent::MouseMove, g + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, g + QPoint(30, 20), Qt::LeftButton, Qt::NoButton);
            // The window follows the pointer by the same distance: from (100, 100) it would go to
            // (130, 120).
            QCOMPARE(web->pos(), start + QPoint(30, 20));

            QVERIFY(web->isVisible());
            QTest::mouseClick(child<QPushButton>(web, "closeButton"), Qt::LeftButton);
            QVERIFY(!web->isVisible());
            QCOMPARE(web->result(), int(QDialog::Rejected));
            QCOMPARE(catcher.urls.size(), 2);
            // Set last, unlike in signIn(): a failed check leaves only the scenario, and the outer
            // wait then fails as well.
            ran = true;
        };
        child<QPushButton>(d, "WechatButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(ran, 40000);
        QTRY_VERIFY_WITH_TIMEOUT(d->findChildren<WebLoginDialog *>().isEmpty(), 10000);

        ran = false;
        hook.scenario = [&](WebLoginDialog *web) {
            tags << lastTag().second;
            auto *view = child<QWKEBrowser>(web, "axWidget");
            QTRY_VERIFY_WITH_TIMEOUT(loaded(view, "scan"), 30000);
            const QUrl page = view->url();
            int refused = 0;
            connect(qobject_cast<WebSignInPage *>(view->page()), &WebSignInPage::navigationRefused,
                    view, [&] { ++refused; });

            // A right-click opens the view's own menu and nothing breaks.
            clickPage(view, {400, 300}, Qt::RightButton);
            // The menu request passes through the web engine's own process, so the menu does not
            // appear within the click itself.
            QTest::qWait(1000);
            // An open menu is a top-level widget, so it is found here and closed before the next
            // clicks.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *menu = qobject_cast<QMenu *>(w))
                    menu->close();

            clickPage(view, {WebPageServer::kUnknownX, WebPageServer::kUnknownY});
            clickPage(view, {WebPageServer::kOutsideX, WebPageServer::kOutsideY});
            QTRY_VERIFY_WITH_TIMEOUT(refused >= 1, 10000);
            // Gives a late navigation or a late hand-over to the desktop time to show up before
            // the checks.
            QTest::qWait(2000);
            QCOMPARE(view->url(), page);
            QVERIFY(catcher.urls.isEmpty());
            // Nothing here closes the page; the hook rejects it once the scenario returns.
            ran = true;
        };
        // Drops the two addresses caught in the first half, so that the empty check covers the
        // second page alone.
        catcher.urls.clear();
        child<QPushButton>(d, "WechatButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(ran, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(d->findChildren<WebLoginDialog *>().isEmpty(), 10000);
        // The view's unchanged address would not reveal a fetch in the background, so the server's
        // own counter is compared too.
        QCOMPARE(pages->outsideHits, outsideBefore);
        QVERIFY(catcher.urls.isEmpty());
    }

    // A provider without its page settings has no service to ask: it says so and sends nothing.
    void unconfigured()
    {
        const QString file = AccountServiceSettings::defaultFile();
        // The temporary QSettings is destroyed at the end of the statement, which writes the
        // removal before the dialog opens.
        QSettings(file, QSettings::IniFormat).remove("Service/QQClientId");
        open();
        service->received.clear();
        child<QPushButton>(d, "QQButton")->click();
        // Checked without waiting: the refusal happens inside the click, so the buttons are not
        // left locked.
        QVERIFY(buttonsEnabled());
        QCOMPARE(child<QLabel>(d, "labelOtherErr")->text(),
                 QStringLiteral("网络连接失败，请检查网络后重试"));
        QTest::qWait(1500);
        QCOMPARE(service->count("/api/v4/wechatguid"), 0);
        // Restores the value that initTestCase() wrote, since the settings file is shared by the
        // tests.
        QSettings(file, QSettings::IniFormat).setValue("Service/QQClientId", "101706");
    }
};

// Runs the tests in a child, then waits for every process the child left:
// as subreaper this process inherits the web engine's helpers if they outlive it.
int main(int argc, char **argv)
{
    // The variable tells the two roles apart: unset in the parent, set by the forked child before
    // it executes the same binary again.
    if (qEnvironmentVariableIsEmpty("TONARIA_WEBSIGNIN_CHILD")) {
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        const pid_t child = fork();
        if (child == 0) {
            setenv("TONARIA_WEBSIGNIN_CHILD", "1", 1);
            execv("/proc/self/exe", argv);
            // Reached only if execv() fails. _exit() leaves without running the exit handlers
            // copied from the parent.
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A child ended by a signal has no exit status and counts as a failure with 1.
        const int rc = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
        // At most 200 rounds of 50 ms, about ten seconds, for the helpers to end.
        for (int i = 0; i < 200; ++i) {
            while (waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            // Zero means that children are still running; an error with ECHILD means none is left,
            // and only then is the tests' own result returned.
            if (waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD)
                return rc;
            usleep(50000);
        }
        fprintf(stderr, "FAIL: web engine processes outlived the tests\n");
        const QByteArray self = QByteArray::number(getpid());
        for (const QString &pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat("/proc/" + pid + "/stat");
            // Entries that are not processes have no such file, and a process may end after the
            // listing; both are skipped.
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // The process name stands in parentheses and may itself hold spaces or brackets, so
            // fields are counted from the last one. "812 (a) b) S 640 1" leaves "S 640 1", where
            // index 1 is the parent's id, 640.
            const QByteArray text = stat.readAll();
            if (text.mid(text.lastIndexOf(')') + 2).split(' ').value(1) == self)
                kill(pid.toInt(), SIGKILL);
        }
        // Leftover processes fail the run even if the tests themselves passed.
        return 1;
    }
    // The web engine needs these before the application object exists.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Appends to flags already in the environment; trimming removes the leading space when there
    // were none.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    flags += " --disable-background-networking";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    QApplication app(argc, argv);
    TestWebSignIn test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_websignin.moc"
