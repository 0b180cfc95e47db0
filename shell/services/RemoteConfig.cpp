#include "services/RemoteConfig.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <jansson.h>
#include <thread>

#include "foundation/base/Log.h"
#include "services/RemoteKeys.h"

namespace {

/** What a worker needs, copied on the frame thread when the query starts. */
struct Request
{
    std::string url;
    std::string host;
    std::string scheme;
    std::string key;
    std::string caFile;
    ShellSettings::NetworkLimits limits;
    RemoteHandler handler;
    ShellRunLoop::OwnerToken owner;
    bool hasOwner = false;
    ShellRunLoop::OwnerToken delivery;
};

/** What a worker hands back to the frame thread. */
struct Outcome
{
    std::string logLine;
    bool callHandler = false;
    std::unique_ptr<RemoteAnswer> answer;
    std::unique_ptr<RemoteError> error;
    RemoteHandler handler;
    ShellRunLoop::OwnerToken owner;
    bool hasOwner = false;
};

struct Transfer
{
    std::string body;
    std::size_t limit = 0;
    bool tooLarge = false;
    const std::atomic<bool>* abort = nullptr;
};

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    Transfer* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->body.size() + bytes > transfer->limit)
    {
        transfer->tooLarge = true;
        return 0; // aborts the transfer
    }
    transfer->body.append(data, bytes);
    return bytes;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const Transfer* transfer = static_cast<const Transfer*>(user);
    return transfer->abort->load() ? 1 : 0;
}

/**
 * libcurl, opened by the first query. Linked in, it and the two dozen libraries it needs (TLS,
 * Kerberos, LDAP, SSH, ...) would be loaded and relocated by every launch, though the game stays
 * offline unless a configuration host is set: about 11 ms of each start.
 */
struct Curl
{
    static constexpr const char* kLibrary = "libcurl.so.4";

    std::string name;
    void* library = nullptr;
    std::string failure;
    CURLcode (*global_init)(long) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    CURLM* (*multi_init)() = nullptr;
    CURLMcode (*multi_add_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_perform)(CURLM*, int*) = nullptr;
    CURLMcode (*multi_poll)(CURLM*, struct curl_waitfd[], unsigned int, int, int*) = nullptr;
    CURLMsg* (*multi_info_read)(CURLM*, int*) = nullptr;
    CURLMcode (*multi_wakeup)(CURLM*) = nullptr;
    CURLMcode (*multi_cleanup)(CURLM*) = nullptr;

    bool usable() const { return library != nullptr; }

    template <typename Function>
    bool find(Function* function, const char* name)
    {
        *function = reinterpret_cast<Function>(dlsym(library, name));
        if (*function == nullptr)
            failure = this->name + " has no " + name;
        return *function != nullptr;
    }

    explicit Curl(const char* file) : name(file)
    {
        library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
        {
            const char* reason = dlerror();
            failure = reason ? reason : name + " could not be opened";
            return;
        }
        // The first name missing is the one reported.
        const bool complete =
            find(&global_init, "curl_global_init") && find(&easy_init, "curl_easy_init") &&
            find(&easy_setopt, "curl_easy_setopt") && find(&easy_getinfo, "curl_easy_getinfo") &&
            find(&easy_strerror, "curl_easy_strerror") &&
            find(&easy_cleanup, "curl_easy_cleanup") && find(&multi_init, "curl_multi_init") &&
            find(&multi_add_handle, "curl_multi_add_handle") &&
            find(&multi_remove_handle, "curl_multi_remove_handle") &&
            find(&multi_perform, "curl_multi_perform") && find(&multi_poll, "curl_multi_poll") &&
            find(&multi_info_read, "curl_multi_info_read") &&
            find(&multi_wakeup, "curl_multi_wakeup") && find(&multi_cleanup, "curl_multi_cleanup");
        if (!complete || global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        {
            if (failure.empty())
                failure = name + " could not start";
            // Left open: a library that ran its initialisers is not safely unloaded.
            library = nullptr;
        }
    }
};

const Curl& libcurl()
{
    static const Curl instance(Curl::kLibrary);
    return instance;
}

/** The library the queries use: libcurl, opened on the frame thread by the first query before
 *  any worker uses it (a test may put another in its place while no worker runs). */
const Curl* g_curl = nullptr;

const Curl& curl()
{
    return *g_curl;
}

void initialiseLibrariesOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_curl = &libcurl();
        // jansson seeds its hash tables on first use; doing it here keeps that off the workers.
        json_object_seed(0);
    });
}

/** The error of a query that cannot go out from this machine: no configuration host, or no
 *  transfer that can be set up. The handler gets it at once, on the caller. */
void failLocally(const RemoteHandler& handler)
{
    RemoteError error;
    error.domain = RemoteKeys::kDomainLocal;
    error.code = 0;
    error.message = RemoteKeys::kLocalErrorMessage;
    handler(nullptr, &error);
}

void deliver(std::shared_ptr<Outcome> outcome, ShellRunLoop::OwnerToken delivery)
{
    ShellRunLoop::getInstance()->post(
        [outcome] {
            if (!outcome->logLine.empty())
                e2d::log("%s", outcome->logLine.c_str());
            if (!outcome->callHandler || !outcome->handler)
                return;
            std::shared_ptr<const void> alive;
            if (outcome->hasOwner)
            {
                alive = outcome->owner.lock();
                if (!alive)
                    return;
            }
            outcome->handler(outcome->answer.get(), outcome->error.get());
        },
        std::move(delivery));
}

} // namespace

struct RemoteConfig::Worker
{
    std::thread thread;
    std::atomic<bool> abort{false};
    std::atomic<bool> done{false};
    CURLM* multi = nullptr;
    // Kept here, not on the worker's stack: a handler that is never delivered is destroyed by
    // the frame thread that joins the worker.
    Request request;

    void run();
};

void RemoteConfig::Worker::run()
{
    auto outcome = std::make_shared<Outcome>();
    const std::string where = "remote configuration: " + request.host + " (" + request.key + ")";

    Transfer transfer;
    transfer.limit = request.limits.maxBodyBytes;
    transfer.abort = &abort;
    char errorText[CURL_ERROR_SIZE] = {};

    CURL* easy = curl().easy_init();
    CURLcode result = CURLE_FAILED_INIT;
    long status = 0;
    if (easy != nullptr)
    {
        curl().easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, request.scheme.c_str());
        curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, request.scheme.c_str());
        curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!request.caFile.empty())
            curl().easy_setopt(easy, CURLOPT_CAINFO, request.caFile.c_str());
        curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, request.limits.connectTimeoutMs);
        curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, request.limits.totalTimeoutMs);
        curl().easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                           static_cast<curl_off_t>(request.limits.maxBodyBytes));
        curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
        curl().easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        curl().easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl().easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl().easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
        curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
        curl().easy_setopt(easy, CURLOPT_USERAGENT, "Velmor/1.0");
        if (ShellSettings::isLoopbackHost(request.host))
            curl().easy_setopt(easy, CURLOPT_NOPROXY, "*");

        // The multi interface, so that a shutdown can wake the wait at once.
        curl().multi_add_handle(multi, easy);
        int running = 1;
        while (!abort.load())
        {
            if (curl().multi_perform(multi, &running) != CURLM_OK || running == 0)
                break;
            curl().multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        int queued = 0;
        while (CURLMsg* message = curl().multi_info_read(multi, &queued))
        {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                result = message->data.result;
        }
        if (running != 0 && result == CURLE_FAILED_INIT)
            result = CURLE_ABORTED_BY_CALLBACK;
        curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl().multi_remove_handle(multi, easy);
        curl().easy_cleanup(easy);
    }

    if (abort.load())
    {
        done.store(true);
        return;
    }

    outcome->handler = std::move(request.handler);
    outcome->owner = request.owner;
    outcome->hasOwner = request.hasOwner;
    if (result != CURLE_OK)
    {
        // A transport failure: no handler, one line (the body never goes into it).
        if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
            outcome->logLine = where + ": the answer is larger than "
                               + std::to_string(request.limits.maxBodyBytes) + " bytes";
        else
            outcome->logLine =
                where + ": " + (errorText[0] != '\0' ? errorText : curl().easy_strerror(result));
    }
    else
    {
        outcome->callHandler = true;
        std::string reason;
        auto answer = std::make_unique<RemoteAnswer>();
        if (status < 200 || status > 299)
            reason = "HTTP status " + std::to_string(status);
        else if (!RemoteAnswer::parse(transfer.body.data(), transfer.body.size(), answer.get(),
                                      &reason))
        {
            answer.reset();
            if (reason.empty())
                reason = "the answer was refused";
        }
        if (!reason.empty())
        {
            outcome->logLine = where + ": " + reason;
            outcome->error = std::make_unique<RemoteError>();
            outcome->error->domain = RemoteKeys::kDomainRemote;
            outcome->error->code = static_cast<int>(status);
            outcome->error->message = reason;
        }
        else
        {
            outcome->answer = std::move(answer);
        }
    }
    deliver(std::move(outcome), request.delivery);
    done.store(true);
}

RemoteConfig* RemoteConfig::getInstance()
{
    static RemoteConfig instance;
    return &instance;
}

RemoteConfig::RemoteConfig()
{
    // Made first, so that the run loop outlives this client at the process's exit.
    ShellRunLoop::getInstance();
}

RemoteConfig::~RemoteConfig()
{
    shutdown();
}

bool RemoteConfig::isReachable()
{
    return !ShellSettings::get().getConfigHost().empty();
}

void RemoteConfig::query(const std::string& prefix, const std::string& key,
                         RemoteHandler handler, ShellRunLoop::OwnerToken owner)
{
    if (!handler)
        return;
    const ShellSettings& settings = ShellSettings::get();
    if (!isReachable())
    {
        failLocally(handler);
        return;
    }
    initialiseLibrariesOnce();
    reapFinished();
    CURLM* multi = curl().usable() ? curl().multi_init() : nullptr;
    if (multi == nullptr)
    {
        // Nothing can go out (no libcurl on this machine): the caller hears so as it would
        // without a host, instead of waiting for an answer that never comes.
        e2d::log("remote configuration: no transfer could be set up (%s)",
                 curl().usable() ? "curl_multi_init failed" : curl().failure.c_str());
        failLocally(handler);
        return;
    }

    Request request;
    request.host = settings.getConfigHost();
    request.scheme = ShellSettings::isLoopbackHost(request.host) && !settings.loopbackTls
                         ? "http"
                         : "https";
    request.url = request.scheme + "://" + request.host + "/v1/value_of/" + prefix + "/" + key;
    request.key = key;
    request.caFile = settings.caFile;
    request.limits = settings.limits;
    request.handler = std::move(handler);
    request.hasOwner = ShellRunLoop::namesOwner(owner);
    request.owner = std::move(owner);
    request.delivery = _delivery.token();

    auto worker = std::make_unique<Worker>();
    worker->multi = multi;
    worker->request = std::move(request);
    Worker* raw = worker.get();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _workers.push_back(std::move(worker));
    }
    _workersStarted.fetch_add(1);
    raw->thread = std::thread([raw] { raw->run(); });
}

void RemoteConfig::reapFinished()
{
    std::vector<std::unique_ptr<Worker>> finished;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (auto it = _workers.begin(); it != _workers.end();)
        {
            if ((*it)->done.load())
            {
                finished.push_back(std::move(*it));
                it = _workers.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }
    for (auto& worker : finished)
    {
        worker->thread.join();
        curl().multi_cleanup(worker->multi);
    }
}

void RemoteConfig::shutdown()
{
    std::vector<std::unique_ptr<Worker>> workers;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        workers.swap(_workers);
    }
    for (auto& worker : workers)
    {
        worker->abort.store(true);
        curl().multi_wakeup(worker->multi);
    }
    for (auto& worker : workers)
    {
        if (worker->thread.joinable())
            worker->thread.join();
        curl().multi_cleanup(worker->multi);
    }
    // Answers already posted but not yet run are dropped with the old token.
    _delivery.reset();
}

void RemoteConfig::useTransferLibraryForTesting(const char* name)
{
    // No worker may outlive the library its transfer was set up with.
    shutdown();
    initialiseLibrariesOnce();
    // Kept to the process's end, as libcurl is: the client may shut down after static objects
    // are gone.
    static const Curl* replacement = nullptr;
    g_curl = &libcurl();
    delete replacement;
    replacement = name != nullptr ? new Curl(name) : nullptr;
    if (replacement != nullptr)
        g_curl = replacement;
}

std::size_t RemoteConfig::getWorkerCount()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _workers.size();
}
