#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>
#include <string>

class QObject;

namespace velmora::qsk {

// Called on the worker thread with the owner, the interface type, the object
// id given with that very request and the reply text (valid during the call).
using ResultCallback = void (*)(QObject *owner, int interfaceType, unsigned objectId,
                                std::string *reply);

struct VmCallBackData;

// The HTTPS transport of one interface type: one queue and one worker thread
// that performs the queued requests one after the other and hands each reply
// to the callback the request was made with.
//
// Destruction never waits for a transfer: it stops the worker, which aborts
// its transfer through curl's progress callback and ends on its own. Once the
// destructor has returned no callback of this transport runs any more.
class curlhttp
{
public:
    static constexpr long PostTimeoutMs = 10000;
    static constexpr long GetTimeoutMs = 20000;
    static constexpr int ServerTimeType = 65;

    curlhttp(QObject *owner, int interfaceType, ResultCallback callback, int objectId);
    ~curlhttp();
    curlhttp(const curlhttp &) = delete;
    curlhttp &operator=(const curlhttp &) = delete;

    void setObjectId(int objectId) { objectId_ = objectId; }
    void setCallback(ResultCallback callback) { callback_ = callback; }
    // PEM file of the CAs to trust; empty keeps the system's store.
    void setCaFile(const QByteArray &path) { caFile_ = path; }
    // How long a POST waits for its reply; 0 or less keeps PostTimeoutMs.
    void setPostTimeoutMs(long ms) { postTimeoutMs_ = ms > 0 ? ms : PostTimeoutMs; }

    // Queue a request and return at once. An empty URL fails the request
    // without touching the network (its caller gets the error reply).
    void postJson(const char *url, const char *body);
    void getForm(const char *url);

    // No callback starts after this returns; queued requests are dropped.
    void stop();

    // The last server time parsed from a time reply, 0 before the first.
    static qint64 serverTime();

    // Reads the time of a time reply; false when the reply has none.
    static bool parseServerTime(const std::string &reply, qint64 *time);
    // The reply a caller gets for a failed transfer; it is not JSON. An HTTP
    // error status without a body fails the transfer too: nothing came back.
    static std::string errorReply(int curlCode);
    // True for exactly the texts errorReply makes.
    static bool isErrorReply(const std::string &reply);

private:
    struct Shared;

    void queue(const char *url, const char *body, bool post);
    static void workerLoop(std::shared_ptr<Shared> shared);

    QObject *owner_;
    int interfaceType_;
    ResultCallback callback_;
    int objectId_;
    QByteArray caFile_;
    long postTimeoutMs_ = PostTimeoutMs;
    std::shared_ptr<Shared> shared_;
};

} // namespace velmora::qsk
