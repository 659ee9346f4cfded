// libsecret first: glib's headers use names that Qt defines as macros.
#include <libsecret/secret.h>

#include "SecretStore.h"

#include "AccountLog.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr auto kCallLimit = std::chrono::seconds(5);

const SecretSchema *schema()
{
    // Static, because libsecret gets a pointer to it on every call. The entry with the null name
    // ends the attribute list.
    static const SecretSchema s = {
        "org.tonaria.Account",
        SECRET_SCHEMA_NONE,
        {{"item", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &s;
}

const char kItem[] = "signin-token";

// Cancels a libsecret call that has not come back within the limit (a store
// waiting on a prompt nobody answers, a bus that does not reply).
class Watchdog
{
public:
    Watchdog() : cancellable_(g_cancellable_new())
    {
        // Started in the constructor body, when the mutex, the condition variable and done_
        // already exist for the thread to use.
        thread_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            // The predicate covers spurious wake-ups and a call that finishes before the wait
            // begins; the result is false only if the limit passed with done_ still unset.
            if (!cv_.wait_for(lock, kCallLimit, [this] { return done_; }))
                g_cancellable_cancel(cancellable_);
        });
    }
    ~Watchdog()
    {
        {
            // done_ changes under the mutex so that the thread cannot miss the notification
            // between testing the predicate and going to sleep.
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        // The join comes before the unref because the thread may still be cancelling through this
        // object.
        thread_.join();
        g_object_unref(cancellable_);
    }
    GCancellable *cancellable() const { return cancellable_; }

private:
    GCancellable *cancellable_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

// Takes ownership of `error` and frees it, so callers must not touch it afterwards; null is
// accepted and logs the text alone.
void logError(const char *what, GError *error)
{
    QSK_LOG << what << (error ? error->message : "");
    if (error)
        g_error_free(error);
}

class LibsecretStore : public SecretStore
{
public:
    bool read(QByteArray *token) override
    {
        token->clear();
        // Lives until the function returns; its destructor then stops the timer thread.
        Watchdog dog;
        GError *error = nullptr;
        gchar *value = secret_password_lookup_sync(schema(), dog.cancellable(), &error, "item",
                                                   kItem, nullptr);
        // A missing item is no error: the lookup gives null, and read() returns true with an empty
        // token.
        if (error) {
            logError("secret store unreachable:", error);
            return false;
        }
        if (value) {
            *token = QByteArray(value);
            // The bytes were copied into the token above, so libsecret's own buffer can be
            // released here.
            secret_password_free(value);
        }
        return true;
    }

    bool write(const QByteArray &token) override
    {
        Watchdog dog;
        GError *error = nullptr;
        if (token.isEmpty()) {
            // The returned flag is ignored because it is also false when there was nothing to
            // remove; only `error` means failure.
            secret_password_clear_sync(schema(), dog.cancellable(), &error, "item", kItem, nullptr);
            if (error) {
                logError("secret store unreachable:", error);
                return false;
            }
            return true;
        }
        const gboolean ok = secret_password_store_sync(
            schema(), SECRET_COLLECTION_DEFAULT, "Tonaria sign-in", token.constData(),
            dog.cancellable(), &error, "item", kItem, nullptr);
        if (error || !ok) {
            logError("token not stored:", error);
            return false;
        }
        return true;
    }
};

} // namespace

std::unique_ptr<SecretStore> makeSystemSecretStore()
{
    return std::make_unique<LibsecretStore>();
}
