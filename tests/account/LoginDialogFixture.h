#pragma once

#include "AccountTestKit.h"
#include "FakeAccountService.h"
#include "UserManager.h"
#include "init_resources.h"
#include "loginmanager.h"
#include "managerprivate.h"
#include "ui_LoginDialog.h"

#include <QFile>
#include <QSettings>
#include <QTest>

namespace acctest {

// What the sign-in dialog's tests share: the fake service, the account state
// with a store in memory, a parent window and the dialog under test.
struct LoginDialogFixture
{
    using Dialog = LoginManager<Ui::LoginDialog>;

    Pki pki;
    std::unique_ptr<FakeAccountService> service;
    std::unique_ptr<LogCapture> log;
    std::unique_ptr<QWidget> window;
    Dialog *d = nullptr;

    template <class T> T *child(const char *name)
    {
        T *c = d->findChild<T *>(QLatin1String(name));
        if (!c)
            qFatal("no child %s", name);
        return c;
    }

    // A fresh "qskconfig.ini" with a device id and these keys.
    void writeIni(const QMap<QString, QVariant> &values)
    {
        QFile::remove(UserManager::configFile());
        QSettings ini(UserManager::configFile(), QSettings::IniFormat);
        ini.setValue("/User/Guid", "0123456789ABCDEF0123456789ABCDEF");
        for (auto it = values.begin(); it != values.end(); ++it)
            ini.setValue(it.key(), it.value());
    }

    void open()
    {
        delete d;
        d = new Dialog(window.get());
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d));
    }

    // For initTestCase: the service, the settings pointing at it, the account
    // state signed out with `status` as the application's status callback.
    void start(decltype(SdkCallbacks::userStatus) status, std::shared_ptr<MemoryStoreState> store)
    {
        useOwnDataFolder(TONARIA_TEST_NAME);
        initTonariaResources();
        QVERIFY(ManagerPrivate::registerPackage(":/qsk/rec.rcc"));
        log.reset(new LogCapture);
        QString error;
        QVERIFY2(pki.make(&error), qPrintable(error));
        service.reset(new FakeAccountService);
        QVERIFY(service->start(pki.serverCert, pki.serverKey, 600000));
        writeSettings(service->host(), pki.caFile, service->signKey);
        auto user = UserManager::Instance();
        user->setSecretStore(std::make_unique<MemorySecretStore>(std::move(store)));
        user->callbacks = {status, &noop, &noop, &noop};
        user->productName = QByteArray(u8"朔铃音频转换器");
        user->productVersion = "2.6.0.0";
        user->language = "zh-cn";
        user->productId = "318";
        writeIni({});
        user->load(1920);
        window.reset(new QWidget);
        window->resize(800, 600);
        window->show();
    }

    // For cleanup: the dialog gone and nobody signed in.
    void closeDialog()
    {
        delete d;
        d = nullptr;
        if (UserManager::Instance()->isLogin())
            UserManager::Instance()->setLogout();
    }

    static void noop() {}
};

} // namespace acctest
