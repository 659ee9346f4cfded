/*
 * Exercises the menu, the help popup and the about dialog, along with the fitting of the header
 * name and the opening of configured web addresses. Addresses are written to Set.ini in a
 * test-mode data folder, and QDesktopServices is redirected to a UrlSink, so whatever would reach
 * the browser ends up in a list the tests compare. Test mode has to be on before the data folder
 * is first used, and init() empties the sink before each test row. Pointer input is mostly sent
 * straight to child widgets found by object name.
 */
#include "AboutDialog.h"
#include "HelpFrame.h"
#include "MainWindow.h"
#include "MenuFrame.h"
#include "OutsideLinks.h"
#include "Paths.h"
#include "UserInfoManager.h"
#include "init_resources.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>

// Receives what the program hands to the browser.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    // Addresses in the order they were opened. The one sink serves the whole class, so a test that
    // counts twice clears it in between.
    QList<QUrl> opened;
public slots:
    // Called by name through setUrlHandler(), so it has to stay a slot called "open" that takes a
    // QUrl.
    void open(const QUrl &url) { opened << url; }
};

namespace {

// These are compared with whole style sheets as exact strings, so even a change of spacing in the
// program's sheets makes the checks fail.
const QString kLit = QStringLiteral("background-color: #42495D;");
const QString kResting = QStringLiteral("background-color: #32394C;");

// Replaces the whole set of links: the file is removed first, so keys of an earlier row cannot
// linger, and an empty map leaves no addresses at all. The codec is set before the values because
// it decides how non-ASCII text is written. The values reach the disk when the QSettings object
// goes out of scope at the end.
void writeLinks(const QMap<QString, QString> &links)
{
    makePrivateFolder(appDataFolder());
    const QString file = appDataFolder() + QStringLiteral("/Set.ini");
    QFile::remove(file);
    QSettings s(file, QSettings::IniFormat);
    s.setIniCodec("GBK");
    for (auto it = links.begin(); it != links.end(); ++it)
        s.setValue(it.key(), it.value());
}

void send(QWidget *target, QEvent::Type type)
{
    // Only the release is built as a mouse event with a position; Enter, Leave and
    // WindowDeactivate are sent as bare events.
    if (type == QEvent::MouseButtonRelease) {
        QMouseEvent e(type, QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    } else {
        QEvent e(type);
        QApplication::sendEvent(target, &e);
    }
}

} // namespace

class TestHeaderPopups : public QObject
{
    Q_OBJECT
    UrlSink sink;

    // Finds a child by object name and stops the whole program if it is absent, so callers use the
    // pointer unchecked. QVERIFY would not do here, as it returns without a value.
    template <class T> static T *child(QWidget *in, const char *name)
    {
        T *c = in->findChild<T *>(QLatin1String(name));
        if (!c)
            qFatal("no child %s", name);
        return c;
    }
    // Refreshes the hover and sound marks before showing, so a menu opened a second time does not
    // start with the looks of the first. A failed QVERIFY here leaves only this helper; the
    // calling test goes on.
    static void openMenu(MenuFrame &menu)
    {
        menu.resetHover();
        menu.showSoundState();
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
    }

private slots:
    void initTestCase()
    {
        // Has to come before the first appDataFolder() call: that folder is deleted two lines
        // further down, and it must be the test one.
        QStandardPaths::setTestModeEnabled(true);
        initTonariaResources();
        QDir(appDataFolder()).removeRecursively();
        // "file" and "mailto" are caught too, so an address that should have been refused would
        // show up in the sink instead of starting a program.
        for (const char *scheme : {"http", "https", "file", "mailto"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &sink, "open");
    }
    void init() { sink.opened.clear(); }

    // The width is the text's advance plus 12, held between 52 and 168: 40 gives 52, 41 gives 53,
    // 156 gives 168, and 157 no longer grows.
    void headerNameWidth_data()
    {
        QTest::addColumn<int>("advance");
        QTest::addColumn<int>("width");
        QTest::newRow("empty") << 0 << 52;
        QTest::newRow("39") << 39 << 52;
        QTest::newRow("40") << 40 << 52;
        QTest::newRow("41") << 41 << 53;
        QTest::newRow("156") << 156 << 168;
        QTest::newRow("157") << 157 << 168;
        QTest::newRow("400") << 400 << 168;
    }
    void headerNameWidth()
    {
        QFETCH(int, advance);
        QFETCH(int, width);
        QCOMPARE(headerNameLabelWidth(advance), width);
    }

    void headerNameElidesLongNames()
    {
        QFont font(QStringLiteral("Microsoft YaHei UI"));
        font.setPixelSize(15);
        const QFontMetrics fm(font);
        const QString shortName = QStringLiteral("小明");
        QCOMPARE(fitHeaderName(shortName, fm).text, shortName);

        QString longName = QStringLiteral("一个非常非常长的昵称");
        // Glyph widths depend on the fonts installed, so the name is lengthened until it is surely
        // wider than the 156 px that a 168 px label leaves for text.
        while (fm.horizontalAdvance(longName) <= 200)
            longName += QStringLiteral("长");
        const HeaderName fitted = fitHeaderName(longName, fm);
        QCOMPARE(fitted.width, 168);
        QVERIFY(fitted.text != longName);
        // U+2026 is the ellipsis. With the first and last characters both still present, the cut
        // has to be in the middle.
        QVERIFY(fitted.text.contains(QChar(0x2026)));
        QVERIFY(fitted.text.startsWith(longName.left(1)));
        QVERIFY(fitted.text.endsWith(longName.right(1)));
        // Inside the label's padding, whole.
        QVERIFY(fm.horizontalAdvance(fitted.text) <= 168 - 12);
    }

    void outsideAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        // The non-ASCII path must also survive being written to Set.ini in GBK and read back.
        QTest::newRow("web page") << "https://help.example.org/页面?a=1" << true;
        QTest::newRow("plain http") << "http://example.org/feedback" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces only") << "   " << false;
        QTest::newRow("local file") << "file:///bin/sh" << false;
        QTest::newRow("mail") << "mailto:someone@example.org" << false;
        QTest::newRow("no scheme") << "/usr/bin/xterm" << false;
    }
    void outsideAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        writeLinks({{"Url/Help", address}});
        QCOMPARE(outside::open(outside::Page::Help), opened);
        // Checked besides the return value, so a refused address must not have reached the handler
        // either.
        QCOMPARE(sink.opened.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(sink.opened.first(), QUrl(address.trimmed()));
    }

    // Walks through the sound sub-menu in both states: starting with the sound off, it switches it
    // on by the "on" row, reopens the menu, and switches it off again. Each choice must change
    // gUserInfo and close the menu.
    void menuSoundSwitch()
    {
        gUserInfo->audioTip = false;
        MenuFrame menu;
        openMenu(menu);
        auto *sub = child<QWidget>(&menu, "widget_2");
        auto *audio = child<QWidget>(&menu, "audioTip");
        QVERIFY(!sub->isVisible());
        // The icons sit in the closed sub-menu, where isVisible() would be false for both.
        // isHidden() reports each icon's own flag and so tells them apart.
        QVERIFY(!child<QLabel>(&menu, "offIcon")->isHidden());
        QVERIFY(child<QLabel>(&menu, "onIcon")->isHidden());
        QCOMPARE(child<QWidget>(&menu, "offWidget")->styleSheet(), kLit);
        QCOMPARE(child<QWidget>(&menu, "onWidget")->styleSheet(), kResting);

        // Hovering "提示音" opens the sub-menu; moving into it keeps the entry lit.
        send(audio, QEvent::Enter);
        QVERIFY(sub->isVisible());
        QCOMPARE(audio->styleSheet(), kLit);
        send(audio, QEvent::Leave);
        QCOMPARE(audio->styleSheet(), kLit);
        // Another entry closes the sub-menu and rests "提示音".
        send(child<QLabel>(&menu, "contactLabel"), QEvent::Enter);
        QVERIFY(!sub->isVisible());
        QCOMPARE(audio->styleSheet(), kResting);
        // The same closing is repeated with the other entry, since each entry has to close the
        // sub-menu.
        send(audio, QEvent::Enter);
        send(child<QLabel>(&menu, "QQLabel"), QEvent::Enter);
        QVERIFY(!sub->isVisible());

        send(audio, QEvent::Enter);
        auto *onRow = child<QWidget>(&menu, "onWidget");
        send(onRow, QEvent::Enter);
        send(onRow, QEvent::MouseButtonRelease);
        QVERIFY(gUserInfo->audioTip);
        QVERIFY(!menu.isVisible());

        openMenu(menu);
        QVERIFY(!sub->isVisible());
        QVERIFY(!child<QLabel>(&menu, "onIcon")->isHidden());
        QVERIFY(child<QLabel>(&menu, "offIcon")->isHidden());
        // With the sound on, "开" stays lit when left and "关" rests.
        send(audio, QEvent::Enter);
        // Leaving a row must bring back the look that fits the current setting, not simply the
        // resting one, so both rows are entered and left.
        send(onRow, QEvent::Enter);
        send(onRow, QEvent::Leave);
        QCOMPARE(onRow->styleSheet(), kLit);
        auto *offRow = child<QWidget>(&menu, "offWidget");
        send(offRow, QEvent::Enter);
        send(offRow, QEvent::Leave);
        QCOMPARE(offRow->styleSheet(), kResting);

        send(offRow, QEvent::Enter);
        send(offRow, QEvent::MouseButtonRelease);
        QVERIFY(!gUserInfo->audioTip);
        QVERIFY(!menu.isVisible());
    }

    void menuAboutHidesFirst()
    {
        MenuFrame menu;
        openMenu(menu);
        int emitted = 0;
        bool hiddenBefore = false;
        connect(&menu, &MenuFrame::about_us, this, [&] {
            ++emitted;
            // Noted inside the handler: after the event has been handled the menu is hidden in
            // either order, and the check would prove nothing.
            hiddenBefore = !menu.isVisible();
        });
        auto *contact = child<QLabel>(&menu, "contactLabel");
        send(contact, QEvent::Enter);
        QCOMPARE(contact->styleSheet(), kLit);
        send(contact, QEvent::MouseButtonRelease);
        QCOMPARE(emitted, 1);
        QVERIFY(hiddenBefore);
    }

    void menuChatGroup_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("set") << "https://group.example.org/join?k=1";
        QTest::newRow("empty") << "";
    }
    void menuChatGroup()
    {
        QFETCH(QString, address);
        writeLinks({{"Url/Group", address}});
        MenuFrame menu;
        openMenu(menu);
        send(child<QLabel>(&menu, "QQLabel"), QEvent::MouseButtonRelease);
        // The menu closes even when no address is set and nothing is opened.
        QVERIFY(!menu.isVisible());
        QCOMPARE(sink.opened, address.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(address)});
    }

    void menuHidesWhenDeactivated()
    {
        MenuFrame menu;
        openMenu(menu);
        send(&menu, QEvent::WindowDeactivate);
        QVERIFY(!menu.isVisible());
    }

    void helpEntries_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("key");
        QTest::newRow("help") << "helpButton"
                              << "Url/Help";
        QTest::newRow("service") << "contactButton"
                                 << "Url/Service";
        QTest::newRow("feedback") << "feedbackButton"
                                  << "Url/Feedback";
    }
    void helpEntries()
    {
        QFETCH(QString, button);
        QFETCH(QString, key);
        writeLinks({{"Url/Help", "https://example.org/help"},
                    {"Url/Service", "https://chat.example.org/?key=0123456789abcdef"},
                    {"Url/Feedback", "https://feedback.example.org/p/1"}});
        // The expected address is read back by key from the file just written, so the data rows
        // need not repeat it.
        QSettings links(appDataFolder() + "/Set.ini", QSettings::IniFormat);
        HelpFrame help;
        help.show();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        QTest::mouseClick(child<QPushButton>(&help, qPrintable(button)), Qt::LeftButton);
        QVERIFY(!help.isVisible());
        QCOMPARE(sink.opened, QList<QUrl>{QUrl(links.value(key).toString())});

        // With no address the entry opens nothing.
        writeLinks({});
        // The same HelpFrame is used again after the links are gone, so it has to look the address
        // up at each click and not keep the earlier one.
        sink.opened.clear();
        help.show();
        QTest::mouseClick(child<QPushButton>(&help, qPrintable(button)), Qt::LeftButton);
        QVERIFY(sink.opened.isEmpty());
    }

    void helpHidesAfterThePointerLeft()
    {
        HelpFrame help;
        help.show();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        // Never entered: stays open.
        QTest::qWait(400);
        QVERIFY(help.isVisible());

        // Back within 200 ms: stays open, no timer left. The pauses between the
        // pointer's events sleep without running the event loop, so a machine
        // slower than the pause cannot let the timer fire in between.
        send(&help, QEvent::Leave);
        QThread::msleep(80);
        send(&help, QEvent::Enter);
        // Twice the 200 ms delay, so a timer that survived the Enter would have fired by now.
        QTest::qWait(400);
        QVERIFY(help.isVisible());

        // Leave, enter, leave: hides 200 ms after the last leave, not the first.
        QElapsedTimer clock;
        clock.start();
        send(&help, QEvent::Leave);
        QThread::msleep(100);
        send(&help, QEvent::Enter);
        send(&help, QEvent::Leave);
        const qint64 lastLeave = clock.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(!help.isVisible(), 20000);
        // Hiding counted from the first leave would come about 100 ms after the last one and fail.
        // The 10 ms of slack allows for Qt's coarse timers, which may fire up to 5% early: 5% of
        // 200 is 10.
        QVERIFY(clock.elapsed() - lastLeave >= 190);

        help.show();
        send(&help, QEvent::WindowDeactivate);
        QVERIFY(!help.isVisible());
    }

    void aboutDialog()
    {
        AboutDialog about;
        QCOMPARE(child<QLabel>(&about, "versionLabel")->text(), QStringLiteral("版本号：1.5.0.0"));
        QVERIFY(about.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(about.size(), QSize(420, 273));
        // Set up before exec(), which blocks until the dialog closes; its inner event loop is what
        // lets the timer fire.
        QTimer::singleShot(100, &about, [&] {
            QTest::mouseClick(child<QPushButton>(&about, "closeButton"), Qt::LeftButton);
        });
        QCOMPARE(about.exec(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestHeaderPopups)
#include "tst_headerpopups.moc"
