/*
 * Performs HTTPS requests through libcurl on a detached worker thread for each transport. postJson
 * and getForm copy their input, with the current object id and callback, into a record and queue
 * it; workerLoop takes the records in order, performs them and passes the reply or an error text
 * to the record's callback. The worker holds the Shared state but never the curlhttp object, so it
 * may outlive it. A stop flag, checked between the steps, and a mutex held during callbacks let
 * stop() end the callbacks without waiting for a transfer. Time replies are also stored
 * process-wide.
 */
#include "curlhttp.h"

#include "AccountLog.h"
#include "WebInterfaceClient.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace velmora::qsk {

namespace {

std::atomic<qint64> gServerTime{0};

// A reply larger than this is no answer of the account service.
constexpr size_t MaxReplyBytes = 4 * 1024 * 1024;

void initCurlOnce()
{
    // Each transport has its own thread, so several first requests may arrive here together.
    // call_once lets one of them initialise curl while the others wait for it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

// One request with its curl handles and buffers. Curl keeps pointers into it, so it has to stay in
// place until the transfer is over. It is passed by shared pointer or reference: a copy would free
// the same handles twice.
struct VmCallBackData
{
    int objectId = 0;
    ResultCallback callback = nullptr;
    CURL *easy = nullptr;
    curl_slist *headers = nullptr;
    std::string reply;
    std::string url;
    std::string body;
    std::string caFile;
    long timeoutMs = 0;
    bool post = false;
    // Only the time request is idempotent, so only it is sent again after
    // a time-out; a POST that timed out may well have been acted upon.
    bool repeatOnTimeout = false;
    CURLcode failCode = CURLE_OK; // set when the request cannot be sent at all

    ~VmCallBackData()
    {
        curl_slist_free_all(headers);
        if (easy)
            curl_easy_cleanup(easy);
    }
};

struct curlhttp::Shared
{
    // Borrowed. It is used only for a callback, under callMutex and after a check of stop, so it
    // has to live until stop() has returned, not until the thread ends.
    QObject *owner = nullptr;
    int interfaceType = 0;
    std::atomic<bool> stop{false};
    std::mutex queueMutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<VmCallBackData>> queue;
    // Held while a callback runs; stop() takes it once so that no callback is
    // still running or starts after it. Recursive for a callback that stops.
    std::recursive_mutex callMutex;
};

namespace {

size_t writeReply(char *data, size_t size, size_t count, void *userdata)
{
    auto *reply = static_cast<std::string *>(userdata);
    const size_t n = size * count;
    // The limit applies to the total. With 4194300 bytes held, a chunk of 4 is still appended and
    // one of 5 is refused.
    if (reply->size() + n > MaxReplyBytes)
        return 0; // ends the transfer with a write error
    reply->append(data, n);
    return n;
}

int abortWhenStopped(void *userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // Curl calls this during a transfer, and a result of 1 makes it give up. The flag lies in
    // Shared, which the worker keeps alive.
    return static_cast<std::atomic<bool> *>(userdata)->load() ? 1 : 0;
}

} // namespace

curlhttp::curlhttp(QObject *owner, int interfaceType, ResultCallback callback, int objectId)
    : owner_(owner), interfaceType_(interfaceType), callback_(callback), objectId_(objectId),
      shared_(std::make_shared<Shared>())
{
    shared_->owner = owner;
    shared_->interfaceType = interfaceType;
    try {
        // The thread gets its own shared pointer, so Shared stays valid after the transport is
        // gone and the destructor need not join.
        std::thread(&curlhttp::workerLoop, shared_).detach();
    } catch (const std::system_error &e) {
        QSK_LOG << "worker thread not started:" << e.what();
    }
}

curlhttp::~curlhttp()
{
    stop();
}

void curlhttp::stop()
{
    shared_->stop = true;
    shared_->wake.notify_all();
    std::deque<std::shared_ptr<VmCallBackData>> dropped;
    {
        // The requests are only swapped out under the lock; they are destroyed when the function
        // returns, without any callback.
        std::lock_guard<std::mutex> lock(shared_->queueMutex);
        dropped.swap(shared_->queue);
    }
    // Waits at most for a callback that is running now, never for a transfer.
    std::lock_guard<std::recursive_mutex> fence(shared_->callMutex);
}

qint64 curlhttp::serverTime()
{
    return gServerTime.load();
}

std::string curlhttp::errorReply(int curlCode)
{
    // Code 28 gives {"code":28curl_easy_perform error }. isErrorReply looks for the same head and
    // tail, so a change of this text has to be made there too.
    return "{\"code\":" + std::to_string(curlCode) + "curl_easy_perform error }";
}

bool curlhttp::isErrorReply(const std::string &reply)
{
    static const std::string head = "{\"code\":";
    static const std::string tail = "curl_easy_perform error }";
    // The size check demands at least one character between head and tail, and the loop then
    // accepts digits only. A service reply such as {"code":10000} already fails on the tail.
    if (reply.size() <= head.size() + tail.size() || reply.compare(0, head.size(), head) != 0 ||
        reply.compare(reply.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    for (size_t i = head.size(); i < reply.size() - tail.size(); ++i) {
        if (reply[i] < '0' || reply[i] > '9')
            return false;
    }
    return true;
}

bool curlhttp::parseServerTime(const std::string &reply, qint64 *time)
{
    static const std::string prefix = "{\"code\":10000,\"utctime\":";
    // The prefix has 24 characters, so nothing shorter can hold it. The match is literal: a blank
    // or another order of fields counts as no time. If no digits follow the prefix, the time reads
    // as 0.
    if (reply.size() < 24)
        return false;
    const size_t at = reply.find(prefix);
    if (at == std::string::npos)
        return false;
    // Read like a C decimal integer: blanks, an optional sign, the digits.
    *time = std::strtoll(reply.c_str() + at + prefix.size(), nullptr, 10);
    return true;
}

void curlhttp::postJson(const char *url, const char *body)
{
    queue(url, body, true);
}

void curlhttp::getForm(const char *url)
{
    queue(url, nullptr, false);
}

void curlhttp::queue(const char *url, const char *body, bool post)
{
    auto rec = std::make_shared<VmCallBackData>();
    rec->objectId = objectId_;
    rec->callback = callback_;
    rec->repeatOnTimeout = !post;
    rec->post = post;
    if (post && body)
        rec->body = body;
    // A request without a URL is queued as well, so its error reply comes from the worker, in turn
    // with the others, and not from inside this call.
    if (!url || !*url)
        rec->failCode = CURLE_URL_MALFORMAT;
    else
        rec->url = url;
    rec->caFile = caFile_.toStdString();
    rec->timeoutMs = post ? postTimeoutMs_ : GetTimeoutMs;

    {
        std::lock_guard<std::mutex> lock(shared_->queueMutex);
        shared_->queue.push_back(std::move(rec));
    }
    shared_->wake.notify_one();
}

// On the worker: libcurl is loaded with the first request, away from the window.
static CURLcode prepareRequest(VmCallBackData &rec, std::atomic<bool> &stop)
{
    initCurlOnce();
    rec.easy = curl_easy_init();
    if (!rec.easy)
        return CURLE_FAILED_INIT;
    CURL *h = rec.easy;
    const long timeout = rec.timeoutMs;
    rec.headers = curl_slist_append(
        nullptr, rec.post ? "Content-Type:application/json"
                          : "Content-Type:application/x-www-form-urlencoded;charset:utf-8");
    // Curl copies the strings for URL and CA file, but not the header list, the body or the reply
    // buffer. Those live in rec, which the worker holds beyond the transfer.
    curl_easy_setopt(h, CURLOPT_URL, rec.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!rec.caFile.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, rec.caFile.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, rec.headers);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeReply);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &rec.reply);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeout);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeout);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_2_0));
    curl_easy_setopt(h, CURLOPT_PIPEWAIT, 1L);
    // Keeps curl from using signals for its time-outs, which would not work with several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Curl calls the progress function only with this option at 0; otherwise stop() could not
    // abort a running transfer.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, abortWhenStopped);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &stop);
    if (rec.post) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, long(rec.body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, rec.body.c_str());
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    return CURLE_OK;
}

void curlhttp::workerLoop(std::shared_ptr<Shared> s)
{
    for (;;) {
        std::shared_ptr<VmCallBackData> rec;
        {
            std::unique_lock<std::mutex> lock(s->queueMutex);
            // The condition also looks at the queue, so a request queued before the worker began
            // to wait is not missed.
            s->wake.wait(lock, [&] { return s->stop.load() || !s->queue.empty(); });
            if (s->stop)
                break;
            rec = std::move(s->queue.front());
            s->queue.pop_front();
        }

        CURLcode res = rec->failCode;
        if (res == CURLE_OK)
            res = prepareRequest(*rec, s->stop);
        if (res == CURLE_OK) {
            for (;;) {
                res = curl_easy_perform(rec->easy);
                // Any result but a time-out ends the loop, as does a stop. Only the GET sets
                // repeatOnTimeout, so a POST is performed once.
                if (res != CURLE_OPERATION_TIMEDOUT || !rec->repeatOnTimeout || s->stop)
                    break;
                QSK_LOG << "time request timed out, sending again";
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (s->stop)
                    break;
                // writeReply appends, so a partial reply left from the last try would end up in
                // front of the next one.
                rec->reply.clear();
            }
        }
        // Curl counts an HTTP error status as success here. A 500 with a body is passed on as a
        // reply, while an empty one becomes an error. The handle exists, since res is CURLE_OK
        // only after prepareRequest.
        if (res == CURLE_OK && rec->reply.empty()) {
            long status = 0;
            curl_easy_getinfo(rec->easy, CURLINFO_RESPONSE_CODE, &status);
            if (status >= 400)
                res = CURLE_HTTP_RETURNED_ERROR;
        }
        if (s->stop)
            break;

        if (res != CURLE_OK) {
            QSK_LOG << "curl_easy_perform error" << s->interfaceType << rec->objectId << int(res)
                    << curl_easy_strerror(res);
            rec->reply = errorReply(res);
        } else {
            QSK_LOG << "worker succ" << s->interfaceType << rec->objectId;
        }

        qint64 time = 0;
        if (s->interfaceType == ServerTimeType && parseServerTime(rec->reply, &time)) {
            // Offset first: whoever sees the stored time sees its offset too.
            WebInterfaceClient::applyServerTime(time);
            gServerTime = time;
        }

        if (rec->callback) {
            // The flag is checked again with the mutex held. If stop() came first, the loop ends
            // here; if this thread did, stop() waits until the callback has returned.
            std::lock_guard<std::recursive_mutex> guard(s->callMutex);
            if (s->stop)
                break;
            std::string reply = rec->reply;
            rec->callback(s->owner, s->interfaceType, static_cast<unsigned>(rec->objectId), &reply);
        }
        if (s->stop)
            break;
    }
}

} // namespace velmora::qsk
