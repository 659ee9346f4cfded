/*
 * Turns account operations into signed JSON requests and hands each to a transport chosen by
 * interface type. A request operation collects only its own fields; sendSigned adds the device
 * fields and a timestamp, signs the whole set and queues it. The server-time request takes another
 * path: it goes out unsigned and works without a callback. Its reply reaches applyServerTime,
 * which sets a process-wide offset that later timestamps add to the local clock. A callback has to
 * be set before a signed request, or sendSigned queues nothing.
 */
#include "WebInterfaceClient.h"

#include "AccountLog.h"
#include "ErrorMessageTable.h"
#include "RequestSigning.h"

#include <QDateTime>

#include <atomic>

using velmora::qsk::curlhttp;

namespace {

// Seconds to add to the local clock. Atomic because a transport's worker thread writes it while
// the thread that builds requests reads it.
std::atomic<qint64> gServerTimeOffset{0};

QByteArray number(qint64 n)
{
    return QByteArray::number(n);
}

} // namespace

// Settings are read once here, so a later change to them does not reach this client. The stored
// server time is process-wide: a client made after the first time reply sends no request of its
// own.
WebInterfaceClient::WebInterfaceClient(QObject *owner, const QByteArray &deviceid,
                                       const QByteArray &softname, const QByteArray &softversion,
                                       const QByteArray &language, int hostMode)
    : owner_(owner), deviceid_(deviceid), softname_(softname), softversion_(softversion),
      language_(language), hostMode_(hostMode), settings_(AccountServiceSettings::load())
{
    // Nobody listens to this one; it only brings the server time in.
    if (curlhttp::serverTime() <= 0)
        requestUtcTime(0);
}

WebInterfaceClient::~WebInterfaceClient()
{
    // Two passes, so that each worker has been told to stop before the first transport is
    // destroyed. Transfers on the different interfaces are then aborted side by side, and no
    // callback can start once this loop is through.
    for (auto &w : workers_) {
        if (w)
            w->stop();
    }
    for (auto &w : workers_)
        w.reset();
}

void WebInterfaceClient::setDeviceInfo(const QByteArray &deviceos, const QByteArray &devicetype,
                                       const QByteArray &productid)
{
    // sendSigned reads these when a request is built, so a change affects later requests only.
    // Until they are set, the three fields are sent empty.
    deviceos_ = deviceos;
    devicetype_ = devicetype;
    productid_ = productid;
}

void WebInterfaceClient::applyServerTime(qint64 serverTime)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // A difference under two minutes counts as none and resets the offset. With the local clock at
    // 1000, a server time of 1119 gives 0, 1120 gives 120 and 880 gives -120. A server time of 0
    // or less also gives 0.
    const qint64 diff = serverTime - now;
    gServerTimeOffset = (serverTime > 0 && (diff >= 120 || diff <= -120)) ? diff : 0;
}

qint64 WebInterfaceClient::serverTimeOffset()
{
    return gServerTimeOffset.load();
}

QByteArray WebInterfaceClient::rewriteHost(const QByteArray &url, int hostMode,
                                           const AccountServiceSettings &settings)
{
    if (settings.apiHost.isEmpty())
        return url;
    QByteArray out = url;
    // Modes other than 1 and 2 leave the URL on the default host. The replacement is textual and
    // changes every occurrence of that host, in a path or query too.
    if (hostMode == 1)
        out.replace(settings.apiHost, settings.alternateHost);
    else if (hostMode == 2)
        out.replace(settings.apiHost, settings.testHost);
    return out;
}

QByteArray WebInterfaceClient::url(const char *path) const
{
    // An empty URL is how a missing host is passed on: the transport answers it with an error
    // reply, so the caller still hears back.
    if (settings_.apiHost.isEmpty())
        return QByteArray();
    const QByteArray u = rewriteHost("https://" + settings_.apiHost + path, hostMode_, settings_);
    // A mode whose host is not set leaves "https:///...": no request.
    return u.startsWith("https:///") ? QByteArray() : u;
}

curlhttp *WebInterfaceClient::worker(int interfaceType, int objectId)
{
    // The type is used directly as the index and must stay below InterfaceCount. A transport and
    // its thread are created at the first request of a type and kept until the client is
    // destroyed.
    auto &slot = workers_[static_cast<size_t>(interfaceType)];
    if (!slot) {
        slot = std::make_unique<curlhttp>(owner_, interfaceType, callback_, objectId);
        slot->setCaFile(settings_.caFile.toLocal8Bit());
        slot->setPostTimeoutMs(settings_.requestTimeoutMs);
    }
    // Refreshed on each call because the transport copies both into a request when it is queued.
    // Requests already waiting keep the values they were queued with.
    slot->setObjectId(objectId);
    slot->setCallback(callback_);
    return slot.get();
}

int WebInterfaceClient::sendSigned(int interfaceType, const char *path, Params params, int objectId)
{
    if (!callback_)
        return 1;
    // These assignments replace a caller's entry of the same name. They must come before datasign,
    // since the signature and the body are made from the same map.
    params["deviceid"] = deviceid_;
    params["deviceos"] = deviceos_;
    params["devicetype"] = devicetype_;
    params["language"] = language_;
    params["productid"] = productid_;
    params["softname"] = softname_;
    params["softversion"] = softversion_;
    params["timestamp"] = number(QDateTime::currentSecsSinceEpoch() + gServerTimeOffset.load());

    curlhttp *w = worker(interfaceType, objectId);
    if (settings_.signKey.isEmpty()) {
        QSK_LOG << "no signing key set, request" << interfaceType << "not sent";
        // The empty URL gives the caller an error reply through the callback, which is why the
        // result is still 0, as for a queued request.
        w->postJson("", "");
        return 0;
    }
    const QByteArray body =
        velmora::qsk::jsonBody(params, velmora::qsk::datasign(params, settings_.signKey));
    // Both pointers are valid only until the end of this statement; postJson copies the texts
    // before it returns.
    w->postJson(url(path).constData(), body.constData());
    return 0;
}

int WebInterfaceClient::requestImgVerify(int width, int height, int length, int fontsize,
                                         int objectId)
{
    return sendSigned(ImgVerify, "/api/v4/imgverify",
                      {{"width", number(width)},
                       {"height", number(height)},
                       {"length", number(length)},
                       {"fontsize", number(fontsize)}},
                      objectId);
}

int WebInterfaceClient::requestSmsVerify(const QByteArray &account, int accountType,
                                         const QByteArray &imgcode, const QByteArray &verifytype,
                                         const QByteArray &bindaccount, const QByteArray &usertoken,
                                         int objectId)
{
    Params p{{"account", account},
             {"accounttype", number(accountType)},
             {"imgcode", imgcode},
             {"verifytype", verifytype}};
    // The two binding fields travel together: without a user token, bindaccount is left out even
    // if the caller gave one.
    if (!usertoken.isEmpty()) {
        p["bindaccount"] = bindaccount;
        p["usertoken"] = usertoken;
    }
    return sendSigned(SmsVerify, "/api/v4/smsverify", std::move(p), objectId);
}

int WebInterfaceClient::requestRegister(const QByteArray &account, const QByteArray &password,
                                        const QByteArray &smscode, const QByteArray &imgcode,
                                        int objectId)
{
    return sendSigned(
        Register, "/api/v4/register",
        {{"account", account}, {"password", password}, {"smscode", smscode}, {"imgcode", imgcode}},
        objectId);
}

int WebInterfaceClient::requestLogin(const QByteArray &account, const QByteArray &password,
                                     int objectId)
{
    return sendSigned(Login, "/api/v4/login", {{"account", account}, {"password", password}},
                      objectId);
}

int WebInterfaceClient::requestLoginQuick(const QByteArray &account, int accountType,
                                          const QByteArray &smscode, const QByteArray &imgcode,
                                          int objectId)
{
    return sendSigned(LoginQuick, "/api/v4/loginquick",
                      {{"account", account},
                       {"accounttype", number(accountType)},
                       {"smscode", smscode},
                       {"imgcode", imgcode}},
                      objectId);
}

int WebInterfaceClient::requestForgetPwd(const QByteArray &account, const QByteArray &password,
                                         const QByteArray &smscode, const QByteArray &imgcode,
                                         int objectId)
{
    return sendSigned(
        ForgetPwd, "/api/v4/forgetpwd",
        {{"account", account}, {"password", password}, {"smscode", smscode}, {"imgcode", imgcode}},
        objectId);
}

int WebInterfaceClient::requestWechatGuid(int objectId)
{
    return sendSigned(WechatGuid, "/api/v4/wechatguid", {}, objectId);
}

int WebInterfaceClient::requestQQGuid(int objectId)
{
    // Same request as WeChat's; its own worker keeps the two apart.
    return sendSigned(QQGuid, "/api/v4/wechatguid", {}, objectId);
}

int WebInterfaceClient::requestWechatState(const QByteArray &logintag, int objectId)
{
    return sendSigned(WechatState, "/api/v4/wechatstate", {{"logintag", logintag}}, objectId);
}

int WebInterfaceClient::requestMemProfile(const QByteArray &account, int accountType,
                                          const QByteArray &usertoken, int objectId)
{
    return sendSigned(
        MemProfile, "/api/v4/memprofile",
        {{"account", account}, {"accounttype", number(accountType)}, {"usertoken", usertoken}},
        objectId);
}

int WebInterfaceClient::requestUtcTime(int objectId)
{
    // Bypasses sendSigned, so neither a callback nor a signing key is needed. That lets the
    // constructor call it before setCallback.
    worker(GetUtcTime, objectId)->getForm(url("/api/v4/getutctime").constData());
    return 0;
}

bool WebInterfaceClient::isNoReply(const QString &reply)
{
    return curlhttp::isErrorReply(reply.toStdString());
}

std::string WebInterfaceClient::errorText(int type, int code)
{
    return ErrorMessageTable::lookup(type, code);
}
