/*
 * Sets up what an account test needs around the client: a fresh data folder and settings file,
 * throw-away certificates, a receiver for replies, a secret store in memory and a log recorder. A
 * test calls useOwnDataFolder() first, because it empties the folder, then makes the certificates,
 * starts the fake service and writes its address with writeSettings() before it creates a client.
 * Replies may come in on another thread; ReplySink notes that thread and hands the text over by
 * signal to its own. The log lines sit in globals behind a mutex, shared by all LogCapture
 * objects.
 */
#include "AccountTestKit.h"
#include "FakeAccountService.h"

#include "Paths.h"
#include "ServiceSettings.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>

#include <cstdio>

namespace acctest {

const QByteArray kDeviceId = "0123456789ABCDEF0123456789ABCDEF";
const QByteArray kSoftName = u8"朔铃音频转换器";

// Wipes whatever an earlier run left behind. Test mode and both names are set before the folder is
// looked up, because Qt derives its standard paths from them; in another order the removal could
// hit a different folder.
void useOwnDataFolder(const char *testName)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("TonariaTests"));
    QCoreApplication::setApplicationName(QString::fromLatin1(testName));
    QDir(appDataFolder()).removeRecursively();
    makePrivateFolder(appDataFolder());
}

void writeSettings(const QByteArray &apiHost, const QString &caFile, const QByteArray &signKey,
                   const QByteArray &alternateHost, const QByteArray &testHost)
{
    const QString file = AccountServiceSettings::defaultFile();
    // Starting from no file keeps keys of an earlier call from surviving. The QSettings object
    // writes its values out when it is destroyed, so the file is complete once the function
    // returns.
    QFile::remove(file);
    QSettings ini(file, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Service/ApiHost"), QString::fromLatin1(apiHost));
    ini.setValue(QStringLiteral("Service/AlternateHost"), QString::fromLatin1(alternateHost));
    ini.setValue(QStringLiteral("Service/TestHost"), QString::fromLatin1(testHost));
    ini.setValue(QStringLiteral("Service/SignKey"), QString::fromLatin1(signKey));
    ini.setValue(QStringLiteral("Service/CaFile"), caFile);
}

QByteArray closedHost()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    // Listening on port 0 lets the system pick a free port. It must be read before close(), after
    // which serverPort() gives 0.
    const quint16 port = s.serverPort();
    s.close();
    return "127.0.0.1:" + QByteArray::number(port);
}

namespace {

bool openssl(const QStringList &args, QString *error)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (program.isEmpty()) {
        *error = QStringLiteral("openssl not found (scripts/setup installs it)");
        return false;
    }
    QProcess p;
    p.start(program, args);
    // waitForFinished() also returns false when the program could not start or needs more than 30
    // seconds, so these count as failures like a non-zero exit code.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}

// Writes a self-signed certificate to base.pem and its key to base.key. "-nodes" leaves the key
// without a passphrase, as nobody is there to type one.
bool makeCa(const QString &base, const QString &name, QString *error)
{
    return openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", base + ".key", "-out", base + ".pem", "-days", "2",
                    "-subj", "/CN=" + name, "-addext", "basicConstraints=critical,CA:TRUE",
                    "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                   error);
}

bool makeServer(const QString &dir, const QString &base, const QString &ca, const QString &altName,
                QString *error)
{
    const QString ext = base + ".ext";
    QFile f(ext);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n"
            "subjectAltName=" +
            altName.toLatin1() + "\n");
    // Closing flushes the text to disk before openssl opens the file.
    f.close();
    return openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", base + ".key", "-out", base + ".csr", "-subj", "/CN=fake service"},
                   error) &&
           openssl({"x509", "-req", "-in", base + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
                    "-CAcreateserial", "-CAserial", dir + "/ca.srl", "-out", base + ".pem", "-days",
                    "2", "-extfile", ext},
                   error);
}

} // namespace

bool Pki::make(QString *error)
{
    if (!dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString d = dir.path();
    // The authorities come first because the server certificates are signed with the key of "ca".
    // "wrongname" has the same issuer as "server", so a client that refuses it does so for the
    // host name alone. The members are filled only after all four steps worked.
    if (!makeCa(d + "/ca", "Tonaria Test CA", error) ||
        !makeCa(d + "/otherca", "Other Test CA", error) ||
        !makeServer(d, d + "/server", d + "/ca", "IP:127.0.0.1", error) ||
        !makeServer(d, d + "/wrongname", d + "/ca", "DNS:elsewhere.invalid", error))
        return false;
    caFile = d + "/ca.pem";
    otherCaFile = d + "/otherca.pem";
    serverCert = d + "/server.pem";
    serverKey = d + "/server.key";
    wrongNameCert = d + "/wrongname.pem";
    wrongNameKey = d + "/wrongname.key";
    return true;
}

ReplySink::ReplySink()
{
    // The default connection type decides at each emit: from another thread the slot is queued
    // into the sink's thread, from the same thread it runs at once.
    connect(this, &ReplySink::webInterfaceCallback_signal, this,
            &ReplySink::onWebInterfaceCallback);
}

void ReplySink::callback(QObject *owner, int type, unsigned objectId, std::string *reply)
{
    auto *sink = qobject_cast<ReplySink *>(owner);
    if (!sink)
        return;
    {
        // The call is noted before the signal goes out, so the slot can find it. The lock ends
        // before the emit, because a slot run directly would lock the same mutex again and hang.
        std::lock_guard<std::mutex> lock(sink->mutex_);
        sink->calls_.append({type, static_cast<int>(objectId), std::this_thread::get_id()});
    }
    // fromUtf8() makes a copy, so a queued signal does not depend on the caller's string.
    emit sink->webInterfaceCallback_signal(type, static_cast<int>(objectId),
                                           QString::fromUtf8(reply->c_str()));
}

void ReplySink::onWebInterfaceCallback(int type, int objectId, QString reply)
{
    Reply r;
    r.type = type;
    r.objectId = objectId;
    r.text = reply;
    r.slotThread = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Takes the oldest call with the same type and id and removes it, so two equal calls are
        // paired in order. With no match, callbackThread keeps its default value, which is no
        // thread.
        for (int i = 0; i < calls_.size(); ++i) {
            if (calls_[i].type == type && calls_[i].objectId == objectId) {
                r.callbackThread = calls_.takeAt(i).thread;
                break;
            }
        }
    }
    replies.append(r);
}

QByteArray imageBytes(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray pngBytes(int width, int height, const QColor &colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return imageBytes(image, "PNG");
}

// Each pixel carries 24 random bits, so 100 x 100 pixels come to about 30,000 bytes; a test can
// pick a file size through the dimensions.
QByteArray noisePng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, QRandomGenerator::global()->generate());
    return imageBytes(image, "PNG");
}

QByteArray portraitPng()
{
    QImage image(160, 160, QImage::Format_RGB32);
    image.fill(QColor("#F5A623"));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor("#FFFFFF"));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(80, 62), 30, 30);
    // Centred on the lower edge, so only the upper half shows as shoulders; they start at y = 110,
    // below the head that ends at y = 92.
    p.drawEllipse(QPointF(80, 160), 60, 50);
    // The painter has to let go of the image before it is saved.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool MemorySecretStore::read(QByteArray *token)
{
    // Cleared first, so a failed read leaves no old token with the caller. A reachable store
    // without a token returns true and an empty value, which keeps "nothing stored" apart from
    // "failed".
    token->clear();
    if (!state_->reachable)
        return false;
    *token = state_->token;
    return true;
}

bool MemorySecretStore::write(const QByteArray &token)
{
    if (!state_->reachable)
        return false;
    // Counts successful writes only; an unreachable store changes nothing.
    ++state_->writes;
    state_->token = token;
    return true;
}

namespace {

// A Qt message handler is a plain function without an object, so its state has to be global;
// messages may come from several threads, hence the mutex.
std::mutex gLogMutex;
QStringList gLogLines;
QtMessageHandler gPreviousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    {
        std::lock_guard<std::mutex> lock(gLogMutex);
        gLogLines << msg;
    }
    // Passed on after the lock is released, so the test log still shows the line and no other
    // handler runs under this mutex.
    if (gPreviousHandler)
        gPreviousHandler(type, context, msg);
}

} // namespace

LogCapture::LogCapture()
{
    clear();
    gPreviousHandler = qInstallMessageHandler(&captureMessage);
}

LogCapture::~LogCapture()
{
    // Puts the earlier handler back. The collected lines stay readable until the next clear().
    qInstallMessageHandler(gPreviousHandler);
}

QStringList LogCapture::lines()
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    return gLogLines;
}

bool LogCapture::contains(const QString &text)
{
    const QStringList all = lines();
    for (const QString &l : all) {
        if (l.contains(text))
            return true;
    }
    return false;
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    gLogLines.clear();
}

// The sink is the client's owner and so the object that the callback receives. Without the
// callback no reply reaches the sink.
std::unique_ptr<WebInterfaceClient> makeClient(ReplySink *sink, int hostMode, bool withCallback)
{
    auto client = std::make_unique<WebInterfaceClient>(sink, kDeviceId, kSoftName, "2.6.0.0",
                                                       "zh-cn", hostMode);
    client->setDeviceInfo("macosmacos", "PC", "318");
    if (withCallback)
        client->setCallback(&ReplySink::callback);
    return client;
}

QString startShot(int argc, char **argv, const char *name, Pki &pki, FakeAccountService &service)
{
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    useOwnDataFolder(name);
    QString error;
    // The certificates must exist before the service can load them, and the service must be
    // listening before host() can name its port for the settings below.
    if (!pki.make(&error) || !service.start(pki.serverCert, pki.serverKey)) {
        std::fprintf(stderr, "no fake service: %s\n", qPrintable(error));
        return QString();
    }
    writeSettings(service.host(), pki.caFile, service.signKey);
    return out;
}

} // namespace acctest
