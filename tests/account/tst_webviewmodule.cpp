#include "AccountTestKit.h"
#include "FakeAccountService.h"
#include "Startup.h"
#include "WebPageServer.h"
#include "managerprivate.h"
#include "weblogindialog.h"
#include "webviewmodule.h"

#include <QApplication>
#include <QFile>
#include <QOpenGLContext>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

bool webEngineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt5WebEngine");
}

QObject *pageOf(QWidget *view)
{
    for (QObject *c : view->children())
        if (c->inherits("WebSignInPage"))
            return c;
    return nullptr;
}

// As the program runs (its renderers chosen before the application object), or
// with OpenGL drawing the view.
bool software()
{
    return qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("software");
}

} // namespace

// The web sign-in dialog in a program that neither links the web view module
// nor asked the application for a shared OpenGL context: the dialog loads
// the module when it first needs a view.
class TestWebViewModule : public QObject
{
    Q_OBJECT

    std::unique_ptr<acctest::LogCapture> log;

private slots:
    void initTestCase()
    {
        acctest::useOwnDataFolder(TONARIA_TEST_NAME);
        QVERIFY(ManagerPrivate::registerPackage(":/qsk/rec.rcc"));
        log.reset(new acctest::LogCapture);
    }

    void pageShowsInLoadedView()
    {
        QVERIFY(!webEngineMapped());
        QVERIFY(!QOpenGLContext::globalShareContext());
        FakeAccountService service;
        WebPageServer pages(&service, "13900000000", "101706");
        QVERIFY(pages.start());
        const QString origin = "http://" + QString::fromLatin1(pages.host());

        WebLoginDialog web(nullptr);
        web.setFixedSize(650, 420);
        web.setUrl(QUrl(origin + "/scanlogin/0123456789abcdef0123456789abcdef"));
        QVERIFY(webEngineMapped());
        // The program draws the view with Qt Quick's software renderer and needs
        // no shared context; with OpenGL the web engine needs one.
        QCOMPARE(!QOpenGLContext::globalShareContext(), software());
        web.show();
        QVERIFY(QTest::qWaitForWindowExposed(&web));
        auto *view = web.findChild<QWidget *>(QStringLiteral("axWidget"));
        QVERIFY(view);
        QVERIFY(view->inherits("QWKEBrowser"));
        QCOMPARE(view->parentWidget(), web.findChild<QWidget *>(QStringLiteral("webArea")));
        QTRY_COMPARE_WITH_TIMEOUT(view->property("title").toString(), QStringLiteral("scan"),
                                  30000);
        QVERIFY(view->width() > 600 && view->height() > 300);

        // The dialog's navigation rule reached the module: an outside host stays shut.
        QObject *page = pageOf(view);
        QVERIFY(page);
        QSignalSpy refused(page, SIGNAL(navigationRefused(QUrl)));
        web.setUrl(QUrl("http://127.0.0.2:" + QString::number(pages.outsidePort()) + "/"));
        QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 20000);
        QCOMPARE(pages.outsideHits, 0);
        QCOMPARE(view->property("title").toString(), QStringLiteral("scan"));

        // The web engine found what it needs without complaint.
        for (const QString &line : acctest::LogCapture::lines()) {
            QVERIFY2(!line.contains("plugin", Qt::CaseInsensitive), qPrintable(line));
            QVERIFY2(!line.contains("deprecated", Qt::CaseInsensitive), qPrintable(line));
        }
    }

    void missingModule()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no module"));
        QVERIFY(!webviewmodule::load({QStringLiteral("/nonexistent/libtonaria_webview.so")}));
        // A file that is no module: refused with a warning, no crash.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot load"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no module"));
        QVERIFY(!webviewmodule::load({QFINDTESTDATA("tst_webviewmodule.cpp")}));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("TONARIA_PROGRAM_RENDERERS"))
        startup::chooseRenderers();
    QApplication app(argc, argv);
    TestWebViewModule test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webviewmodule.moc"
