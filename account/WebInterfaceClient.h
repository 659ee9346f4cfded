#pragma once

#include "ServiceSettings.h"
#include "curlhttp.h"

#include <QByteArray>

#include <array>
#include <map>
#include <memory>
#include <string>

class QObject;

// The client of the account web interface, one per owner. Each request
// operation builds and signs its request and queues it on the transport of
// its interface type; the reply comes back on that transport's worker thread
// to the result callback. Used on the owner's (main) thread only.
class WebInterfaceClient
{
public:
    enum InterfaceType
    {
        ImgVerify = 29,
        SmsVerify = 30,
        Register = 31,
        Login = 32,
        LoginQuick = 33,
        ForgetPwd = 34,
        WechatGuid = 41,
        WechatState = 42,
        MemProfile = 45,
        QQGuid = 51,
        GetUtcTime = 65,
    };
    static constexpr int InterfaceCount = 69;

    // Texts are UTF-8. Sends a server-time request when none is stored yet.
    WebInterfaceClient(QObject *owner, const QByteArray &deviceid, const QByteArray &softname,
                       const QByteArray &softversion, const QByteArray &language, int hostMode);
    ~WebInterfaceClient();
    WebInterfaceClient(const WebInterfaceClient &) = delete;
    WebInterfaceClient &operator=(const WebInterfaceClient &) = delete;

    void setDeviceInfo(const QByteArray &deviceos, const QByteArray &devicetype,
                       const QByteArray &productid);
    void setCallback(velmora::qsk::ResultCallback callback) { callback_ = callback; }

    // Each returns 0 when the request was queued, 1 when no callback is set
    // (then nothing is sent). requestUtcTime is always sent and returns 0.
    int requestImgVerify(int width, int height, int length, int fontsize, int objectId);
    int requestSmsVerify(const QByteArray &account, int accountType, const QByteArray &imgcode,
                         const QByteArray &verifytype, const QByteArray &bindaccount,
                         const QByteArray &usertoken, int objectId);
    int requestRegister(const QByteArray &account, const QByteArray &password,
                        const QByteArray &smscode, const QByteArray &imgcode, int objectId);
    int requestLogin(const QByteArray &account, const QByteArray &password, int objectId);
    int requestLoginQuick(const QByteArray &account, int accountType, const QByteArray &smscode,
                          const QByteArray &imgcode, int objectId);
    int requestForgetPwd(const QByteArray &account, const QByteArray &password,
                         const QByteArray &smscode, const QByteArray &imgcode, int objectId);
    int requestWechatGuid(int objectId);
    int requestQQGuid(int objectId);
    int requestWechatState(const QByteArray &logintag, int objectId);
    int requestMemProfile(const QByteArray &account, int accountType, const QByteArray &usertoken,
                          int objectId);
    int requestUtcTime(int objectId);

    // Process-wide: a server time two minutes or more away from the local
    // clock makes every later timestamp follow the server.
    static void applyServerTime(qint64 serverTime);
    static qint64 serverTimeOffset();

    // True when a reply says that nothing came back from the service: none is
    // set, it cannot be reached, it did not answer in time, or it answered an
    // HTTP error without a body. A refusal or an answer that is not JSON is a reply.
    static bool isNoReply(const QString &reply);

    // The catalogue's message for a reply code of an interface type (UTF-8; empty when none).
    static std::string errorText(int type, int code);

    // Moves a URL built on the default host to the host of `hostMode`.
    static QByteArray rewriteHost(const QByteArray &url, int hostMode,
                                  const AccountServiceSettings &settings);

private:
    using Params = std::map<QByteArray, QByteArray>;

    int sendSigned(int interfaceType, const char *path, Params params, int objectId);
    velmora::qsk::curlhttp *worker(int interfaceType, int objectId);
    QByteArray url(const char *path) const;

    QObject *owner_;
    QByteArray deviceid_;
    QByteArray softname_;
    QByteArray softversion_;
    QByteArray language_;
    int hostMode_;
    QByteArray deviceos_;
    QByteArray devicetype_;
    QByteArray productid_;
    velmora::qsk::ResultCallback callback_ = nullptr;
    std::array<std::unique_ptr<velmora::qsk::curlhttp>, InterfaceCount> workers_;
    AccountServiceSettings settings_;
};
