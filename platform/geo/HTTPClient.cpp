/*
 * Fetches one URL with a curl easy handle made for that call. The body, its size limit and the
 * stop token sit in one struct on the caller's stack, which curl hands back to both callbacks
 * while curl_easy_perform blocks. Either callback can end the transfer, and that looks to the
 * caller like any other failure.
 */
#include "platform/geo/HTTPClient.h"

#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace vexa::geo {
namespace {

struct Transfer {
    std::string body;
    std::size_t maxBytes = 0;
    std::stop_token stop;
};

// Returning a count other than the one offered makes curl fail the transfer. A body of exactly
// maxBytes still passes.
size_t receive(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->body.size() + bytes > transfer->maxBytes) return 0; // aborts the transfer
    transfer->body.append(data, bytes);
    return bytes;
}

// A nonzero return makes curl abort, so a stop request takes effect during the transfer too.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->stop.stop_requested() ? 1 : 0;
}

} // namespace

std::optional<std::string> httpGet(const std::string& url, const std::string& userAgent, std::stop_token stop,
                                   std::size_t maxBytes) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (stop.stop_requested()) return std::nullopt;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return std::nullopt;
    Transfer transfer{{}, maxBytes, stop};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 5L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 15L);
    // Keeps curl from using signals for its timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    // The progress callback is off by default; without this line a stop request would go unnoticed
    // during the transfer.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    if (curl_easy_perform(handle) != CURLE_OK) return std::nullopt;
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) return std::nullopt;
    return std::move(transfer.body);
}

} // namespace vexa::geo
