// libcurl (and the twenty-odd libraries it pulls in) is loaded with the first
// request, on the request worker, not at start: each libcurl function used here
// is defined in this file and forwards to the library's own. Without the library
// a request fails as one that could not be set up.

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <QtGlobal>

#include <cstdarg>
#include <dlfcn.h>
#include <mutex>

namespace {

void *resolve(const char *name)
{
    static void *handle = nullptr;
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            qWarning("cannot load libcurl: %s", dlerror());
    });
    return handle ? dlsym(handle, name) : nullptr;
}

template <class F> F real(const char *name)
{
    return reinterpret_cast<F>(resolve(name));
}

} // namespace

#define LAZY(ret, name, params, args, fallback)                                                    \
    extern "C" ret name params                                                                     \
    {                                                                                              \
        using Real = ret(*) params;                                                                \
        static const Real f = real<Real>(#name);                                                   \
        return f ? f args : fallback;                                                              \
    }

LAZY(CURLcode, curl_global_init, (long flags), (flags), CURLE_FAILED_INIT)
LAZY(CURL *, curl_easy_init, (void), (), nullptr)
LAZY(CURLcode, curl_easy_perform, (CURL * curl), (curl), CURLE_FAILED_INIT)
LAZY(const char *, curl_easy_strerror, (CURLcode code), (code), "libcurl not available")
LAZY(curl_slist *, curl_slist_append, (curl_slist * list, const char *text), (list, text), nullptr)

extern "C" void curl_easy_cleanup(CURL *curl)
{
    using Real = void (*)(CURL *);
    static const Real f = real<Real>("curl_easy_cleanup");
    if (f)
        f(curl);
}

extern "C" void curl_slist_free_all(curl_slist *list)
{
    using Real = void (*)(curl_slist *);
    static const Real f = real<Real>("curl_slist_free_all");
    if (f)
        f(list);
}

// Every info used here is read into a pointer.
extern "C" CURLcode curl_easy_getinfo(CURL *curl, CURLINFO info, ...)
{
    using Real = CURLcode (*)(CURL *, CURLINFO, ...);
    static const Real f = real<Real>("curl_easy_getinfo");
    if (!f)
        return CURLE_FAILED_INIT;
    va_list ap;
    va_start(ap, info);
    const CURLcode result = f(curl, info, va_arg(ap, void *));
    va_end(ap);
    return result;
}

// One value follows the option; its type is given by the option's range, as
// libcurl itself reads it.
extern "C" CURLcode curl_easy_setopt(CURL *curl, CURLoption option, ...)
{
    using Real = CURLcode (*)(CURL *, CURLoption, ...);
    static const Real f = real<Real>("curl_easy_setopt");
    if (!f)
        return CURLE_FAILED_INIT;
    va_list ap;
    va_start(ap, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = f(curl, option, va_arg(ap, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = f(curl, option, va_arg(ap, void *));
    else if (option < CURLOPTTYPE_OFF_T)
        result = f(curl, option, va_arg(ap, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = f(curl, option, va_arg(ap, curl_off_t));
    else
        result = f(curl, option, va_arg(ap, void *));
    va_end(ap);
    return result;
}
