#pragma once

#include "SecretStore.h"
#include "WaitFor.h"
#include "WebInterfaceClient.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class FakeAccountService;

namespace acctest {

// Gives this test executable a data folder of its own, so that its
// "qskSet.ini" does not meet another test's.
void useOwnDataFolder(const char *testName);

// Writes the account service settings that the next client reads.
void writeSettings(const QByteArray &apiHost, const QString &caFile, const QByteArray &signKey,
                   const QByteArray &alternateHost = QByteArray(),
                   const QByteArray &testHost = QByteArray());

// "127.0.0.1:" and a port nothing listens on: a connection there is refused.
QByteArray closedHost();

// A throw-away CA and certificates made with the openssl tool.
struct Pki
{
    QTemporaryDir dir;
    QString caFile;     // trusted by the tests
    QString serverCert; // for 127.0.0.1, issued by caFile
    QString serverKey;
    QString otherCaFile;   // a CA that issued nothing the service shows
    QString wrongNameCert; // issued by caFile, but for another host name
    QString wrongNameKey;
    bool make(QString *error);
};

// The owner of a client in the tests: the callback re-emits each reply as a
// queued signal, as the account side's owners do.
class ReplySink : public QObject
{
    Q_OBJECT
public:
    struct Reply
    {
        int type = 0;
        int objectId = 0;
        QString text;
        std::thread::id callbackThread;
        std::thread::id slotThread;
    };
    ReplySink();
    QList<Reply> replies;
    Reply last() const { return replies.value(replies.size() - 1); }

    static void callback(QObject *owner, int type, unsigned objectId, std::string *reply);

signals:
    void webInterfaceCallback_signal(int type, int objectId, QString reply);

private slots:
    void onWebInterfaceCallback(int type, int objectId, QString reply);

private:
    struct Call
    {
        int type;
        int objectId;
        std::thread::id thread;
    };
    std::mutex mutex_;
    QList<Call> calls_;
};

// A secret store in memory; the test keeps the state to look into it.
struct MemoryStoreState
{
    bool reachable = true;
    QByteArray token;
    int writes = 0;
};
class MemorySecretStore : public SecretStore
{
public:
    explicit MemorySecretStore(std::shared_ptr<MemoryStoreState> state) : state_(std::move(state))
    {}
    bool read(QByteArray *token) override;
    bool write(const QByteArray &token) override;

private:
    std::shared_ptr<MemoryStoreState> state_;
};

// Collects the program's log lines while it lives (create it in initTestCase,
// after Qt Test installed its own handler).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    static QStringList lines();
    static bool contains(const QString &text);
    static void clear();
};

// The image in a file format ("PNG", "JPEG", "BMP").
QByteArray imageBytes(const QImage &image, const char *format);
// A PNG of one colour, as the service would serve an avatar.
QByteArray pngBytes(int width, int height, const QColor &colour);
// A PNG of random pixels: it does not compress.
QByteArray noisePng(int width, int height);

// A PNG portrait (a figure on orange) for the screenshot programs.
QByteArray portraitPng();

extern const QByteArray kDeviceId;
extern const QByteArray kSoftName;

// A client with the program's identity values and the sink's callback.
std::unique_ptr<WebInterfaceClient> makeClient(ReplySink *sink, int hostMode = 0,
                                               bool withCallback = true);

// For the screenshot programs: the output folder (argv[1], else the current
// one) made, a data folder of their own, the fake service started and the
// settings pointing at it. An empty result means no service.
QString startShot(int argc, char **argv, const char *name, Pki &pki, FakeAccountService &service);
using testsupport::waitFor;

} // namespace acctest
