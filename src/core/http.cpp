/*
 * Runs HTTP GET requests through libcurl and collects the body in memory or writes it to a file.
 * http_get and http_download each give perform a Transfer with a sink; perform drives one curl
 * handle through every redirect step while curl's callbacks fill the Transfer. Only the body of a
 * 2xx answer reaches the sink. An exception must not cross curl's C code, so the download's sink
 * stores it and perform throws it again. A download is written beside its destination and renamed
 * at the end, so a failed transfer leaves an earlier file as it was.
 */
#include "core/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <exception>
#include <fstream>
#include <memory>
#include <random>
#include <string_view>
#include <system_error>

#include "core/fs_util.h"
#include "core/lazy_library.h"
#include "core/registry.h"
#include "platform/platform.h"
#include "core/writers/download.h"

namespace hub {

namespace {

// A longer error answer is still read to its end, but only this much of it is kept.
constexpr std::size_t ERROR_BODY_LIMIT = 64 * 1024;

// Both settings hold for the whole process. The time-out is read once per request, the loopback
// switch before every redirect step.
std::atomic<long long> g_timeout_override{0};  // milliseconds; 0: none
std::atomic<bool> g_loopback_only{false};

bool is_loopback_url(const std::string& url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string::npos) return false;
    std::string host = url.substr(scheme_end + 3);
    host = host.substr(0, host.find_first_of("/?#"));
    // The host is what follows the last "@". Without this step, user information that reads
    // "localhost:" would pass for the host.
    if (const auto at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
    // A bracketed IPv6 address has colons of its own, so it is settled before the port is cut off
    // at the first colon.
    if (!host.empty() && host.front() == '[') return host.rfind("[::1]", 0) == 0;
    host = host.substr(0, host.find(':'));
    return host == "127.0.0.1" || iequals(host, "localhost");
}

// libcurl's entry points. Where the build names the shared library (HUB_CURL_SHARED_LIBRARY,
// on Linux) it is opened at the first request, not at start-up: with its TLS and directory
// libraries it adds megabytes the window never needs while nothing is downloaded. Once
// opened it stays, as loading it costs more than a small request. Elsewhere the entry
// points are the linked ones.
#define HUB_CURL_FUNCTIONS(X)                                                                           \
    X(curl_global_init) X(curl_easy_init) X(curl_easy_setopt) X(curl_easy_perform) X(curl_easy_getinfo) \
    X(curl_easy_strerror) X(curl_easy_cleanup) X(curl_slist_append) X(curl_slist_free_all)

// The fields come from the list above and take their types from curl's own declarations. A
// function added to the list gets its field and its lookup in both kinds of build.
struct CurlApi {
#define HUB_CURL_FIELD(f) decltype(&::f) f = nullptr;
    HUB_CURL_FUNCTIONS(HUB_CURL_FIELD)
#undef HUB_CURL_FIELD
};

CurlApi load_curl_api() {
    CurlApi api;
#ifdef HUB_CURL_SHARED_LIBRARY
    void* library = open_library_or_throw(HUB_CURL_SHARED_LIBRARY, "network library");
#define HUB_CURL_RESOLVE(f) \
    api.f = reinterpret_cast<decltype(api.f)>(library_symbol_or_throw(library, #f, "network library"));
    HUB_CURL_FUNCTIONS(HUB_CURL_RESOLVE)
#undef HUB_CURL_RESOLVE
#else
#define HUB_CURL_LINKED(f) api.f = &::f;
    HUB_CURL_FUNCTIONS(HUB_CURL_LINKED)
#undef HUB_CURL_LINKED
#endif
    if (api.curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
#ifdef HUB_CURL_SHARED_LIBRARY
        // Closed again because the next request repeats the whole load and opens the library anew.
        platform::close_shared_library(library);
#endif
        throw HubError("The network library could not be initialised.");
    }
    return api;
}

// Loaded once, at the first request, and kept; a failed load is tried again by the next request.
const CurlApi& curl_api() {
    // The language initialises a local static once, so threads that arrive together wait for one
    // load. A throw leaves it uninitialised, which is what makes the next call try again.
    static const CurlApi api = load_curl_api();
    return api;
}

// Gives the first match when a header is repeated. The pointer leads into `headers` and holds only
// while that list is unchanged.
const std::string* find_header(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [k, v] : headers) {
        if (iequals(k, name)) return &v;
    }
    return nullptr;
}

// Content-Length as a whole number; missing, unreadable or not positive: 0.
std::uint64_t announced_length(const HttpHeaders& headers) {
    const std::string* v = find_header(headers, "Content-Length");
    if (!v) return 0;
    const std::string_view t = trim_whitespace(*v);
    std::uint64_t n = 0;
    // The whole text must be digits: "12abc" stops early, "-5" does not parse as an unsigned
    // number, and a number too large sets the error. All of them give 0, which the progress text
    // takes as an unknown size.
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec != std::errc() || end != t.data() + t.size()) return 0;
    return n;
}

// The state perform shares with curl's callbacks. Curl is given its address, so the object has to
// outlive the transfer. perform resets the answer and the activity counts for each redirect step;
// the sink and the stall limit stay.
struct Transfer {
    // Stall watch: the last time any byte moved, and whether the watch fired.
    std::chrono::steady_clock::time_point last_activity;
    curl_off_t last_down = 0;
    curl_off_t last_up = 0;
    std::chrono::milliseconds stall_limit{0};
    bool stalled = false;

    // 0 means that no status line has been read yet.
    long status = 0;
    std::string reason;
    // The answer came on an HTTP/2 (or later) stream, which frames every body. The status
    // line's own "HTTP/2" proves nothing: a server can send it over HTTP/1.1.
    bool framed_stream = false;
    HttpHeaders headers;
    std::string error_body;
    // Receives the body of a 2xx answer; false aborts the transfer.
    std::function<bool(const char*, std::size_t)> sink;
};

// Curl calls this once per header line. "HTTP/1.1 404 Not Found" gives status 404 and reason "Not
// Found"; "HTTP/2 200" has no second space, so the reason stays empty. The return value must be
// the full byte count, or curl ends the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // Trimming removes the line end, so the blank line that closes the headers is empty here and
    // matches neither branch.
    const std::string_view line = trim_whitespace(std::string_view(data, n));
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
        // A new response starts (after a redirect or an interim answer): forget the last one.
        t->headers.clear();
        t->reason.clear();
        t->status = 0;
        const std::size_t sp = line.find(' ');
        if (sp != std::string_view::npos) {
            std::string_view rest = line.substr(sp + 1);
            const std::size_t sp2 = rest.find(' ');
            const std::string_view code = rest.substr(0, sp2);
            std::from_chars(code.data(), code.data() + code.size(), t->status);
            if (sp2 != std::string_view::npos) t->reason = std::string(trim_whitespace(rest.substr(sp2 + 1)));
        }
    } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
        // Splits at the first colon only, so a value with colons of its own, such as an address,
        // stays whole. Repeated headers are kept as separate entries.
        t->headers.emplace_back(std::string(trim_whitespace(line.substr(0, colon))), std::string(trim_whitespace(line.substr(colon + 1))));
    }
    return n;
}

// Curl calls this while it waits as well as when data moves, which is what lets it notice silence.
// With a limit of 30 seconds and the last byte at second 10, the transfer ends at about second 40;
// a byte at second 39 starts the wait again.
int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* t = static_cast<Transfer*>(user);
    const auto now = std::chrono::steady_clock::now();
    if (dlnow != t->last_down || ulnow != t->last_up) {
        t->last_down = dlnow;
        t->last_up = ulnow;
        t->last_activity = now;
        return 0;
    }
    if (now - t->last_activity >= t->stall_limit) {
        // Curl only reports that a callback aborted. This flag lets perform name the time-out as
        // the cause.
        t->stalled = true;
        return 1;  // aborts the transfer
    }
    return 0;
}

bool is_success(long status) { return status >= 200 && status <= 299; }

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // on_header has set the status before any body arrives. The body of a redirect comes this way
    // too and so never mixes with the final one.
    if (!is_success(t->status)) {
        // Keep the start of an error answer for the message; nothing reaches the sink.
        const std::size_t room = ERROR_BODY_LIMIT - std::min(ERROR_BODY_LIMIT, t->error_body.size());
        // With 65,000 bytes kept and 1,000 arriving, 536 are added and the rest dropped. The full
        // count is still returned so that curl goes on reading.
        t->error_body.append(data, std::min(room, n));
        return n;
    }
    if (t->sink && !t->sink(data, n)) return 0;  // any count other than n aborts
    return n;
}

// Goes through the function table because the library may have been opened at run time. Wherever a
// handle exists the table is already loaded, so cleaning up does not start a load.
struct CurlDeleter {
    void operator()(CURL* h) const { curl_api().curl_easy_cleanup(h); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_api().curl_slist_free_all(l); }
};

// An error body that is not JSON, or that was cut at the limit, gives an empty text, and the
// message then goes without the detail.
std::string api_message(const std::string& body) {
    try {
        const Json j = Json::parse(body);
        if (j.is_object() && j.contains("message") && j["message"].is_string()) return j["message"].get<std::string>();
    } catch (const std::exception&) {
    }
    return {};
}

// Status 404 with reason "Not Found" and the JSON message "No such release" reads "HTTP Error 404:
// Not Found (No such release)". Status, reason and body also travel as separate values for callers
// that act on them.
[[noreturn]] void raise_http_error(const Transfer& t) {
    std::string message = "HTTP Error " + std::to_string(t.status);
    if (!t.reason.empty()) message += ": " + t.reason;
    const std::string detail = api_message(t.error_body);
    if (!detail.empty()) message += " (" + detail + ")";
    throw HttpError(t.status, t.reason, t.error_body, message);
}

// A positive override replaces the time-out of every request, whatever the request asked for.
std::chrono::milliseconds effective_timeout(std::chrono::seconds requested) {
    const long long o = g_timeout_override.load();
    return o > 0 ? std::chrono::milliseconds(o) : std::chrono::milliseconds(requested);
}

// Writes the shortest form, whatever the locale: 1500 ms gives "1.5" and 30000 ms gives "30".
std::string seconds_text(std::chrono::milliseconds ms) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(ms.count()) / 1000.0);
    return std::string(buf, res.ptr);
}

// The lower-case scheme of an address ("https"), "" when it has none.
std::string url_scheme(const std::string& url) {
    const auto end = url.find("://");
    if (end == std::string::npos || end == 0) return {};
    return ascii_lower(std::string_view(url).substr(0, end));
}

// Other 3xx answers, such as 304, are not followed and end as an HTTP error in perform.
bool is_followed_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Whether the transfer ran on an HTTP/2 or HTTP/3 stream. libcurl reports the version of
// the status line it read, so over cleartext (where it never speaks HTTP/2, see
// CURLOPT_HTTP_VERSION) a server's "HTTP/2 200" would pass for one.
bool spoke_http2(const CurlApi& api, CURL* h, const std::string& final_url) {
    long version = 0;
    if (api.curl_easy_getinfo(h, CURLINFO_HTTP_VERSION, &version) != CURLE_OK) return false;
    bool framed = version == CURL_HTTP_VERSION_2_0;
#if LIBCURL_VERSION_NUM >= 0x074200
    framed = framed || version == CURL_HTTP_VERSION_3;
#endif
    return framed && url_scheme(final_url) == "https";
}

// Runs one GET, following redirects itself so each step is checked: the scheme,
// the step count and, in tests, the host. Raises for transport failures and for
// an answer outside 2xx. `sink_failure` is rethrown when the sink stopped the transfer.
void perform(const HttpRequest& request, Transfer& t, std::exception_ptr& sink_failure,
             std::string* effective_url = nullptr) {
    const CurlApi& api = curl_api();
    std::unique_ptr<CURL, CurlDeleter> handle(api.curl_easy_init());
    if (!handle) throw HubError("The network request could not be started.");
    CURL* h = handle.get();

    // Exactly the headers asked for: curl's own Accept is removed when none is given.
    curl_slist* raw = nullptr;
    bool has_accept = false;
    for (const auto& [name, value] : request.headers) {
        if (iequals(name, "Accept")) has_accept = true;
        raw = api.curl_slist_append(raw, (name + ": " + value).c_str());
    }
    // For curl, a header name with nothing after the colon means that its own header of that name
    // is left out.
    if (!has_accept) raw = api.curl_slist_append(raw, "Accept:");
    // Curl stores only the pointer to this list, so the list has to live until the last redirect
    // step is done.
    std::unique_ptr<curl_slist, SlistDeleter> header_list(raw);

    const std::chrono::milliseconds timeout = effective_timeout(request.timeout);
    t.stall_limit = timeout;
    char errbuf[CURL_ERROR_SIZE] = {0};

    api.curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    api.curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get());
    // Curl hands every redirect back to the loop below, which checks it before going on.
    api.curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
#if LIBCURL_VERSION_NUM >= 0x075500
    api.curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
#else
    api.curl_easy_setopt(h, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    // HTTP/2 only where the TLS handshake agrees on it: a cleartext connection is always HTTP/1.x.
    api.curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_2TLS));
    // Keeps curl from using signals for its time-outs, which do not work reliably in a program
    // with several threads.
    api.curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    api.curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 asks that the certificate names the host being contacted.
    api.curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // The connection, then every wait for data: no byte for the whole time-out ends
    // the transfer; a slow one that keeps moving goes on. (curl's low-speed limit
    // averages over several seconds, so a stall after a burst would be seen late.)
    api.curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
    // Curl calls the progress function only when this is 0; without it the stall watch would never
    // run.
    api.curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    api.curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
    api.curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    api.curl_easy_setopt(h, CURLOPT_BUFFERSIZE, long(DOWNLOAD_CHUNK_SIZE));
    api.curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    api.curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
    api.curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    api.curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
    api.curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);

    std::string url = request.url;
    for (int redirects = 0;; ++redirects) {
        // Checked at every step, so a local server cannot redirect a test to an outside host.
        if (g_loopback_only.load() && !is_loopback_url(url)) {
            throw HubError("Network access outside this machine is switched off for tests: " + url);
        }
        // Clears what the previous step left. Otherwise a redirect target that cannot be reached
        // would still show the earlier 302 and its headers. The stall clock also starts afresh, so
        // each step has the full time-out.
        t.status = 0;
        t.reason.clear();
        t.headers.clear();
        t.error_body.clear();
        t.last_down = t.last_up = 0;
        t.last_activity = std::chrono::steady_clock::now();
        errbuf[0] = 0;
        api.curl_easy_setopt(h, CURLOPT_URL, url.c_str());

        const CURLcode rc = api.curl_easy_perform(h);
        // Written at every step, so the address of the last one stands in the end.
        if (effective_url) {
            char* eff = nullptr;
            if (api.curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &eff) == CURLE_OK && eff) *effective_url = eff;
        }
        char* location = nullptr;
        // Curl works out the target from the Location header and makes a relative one absolute. A
        // redirect status without a target is not followed and ends as an HTTP error below.
        if (rc == CURLE_OK && is_followed_redirect(t.status) &&
            api.curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location && *location) {
            // Copied because the text belongs to the handle, which is used again for the next
            // step.
            const std::string next = location;
            // `redirects` counts the steps already followed: with a limit of 3, three are followed
            // and the fourth raises.
            if (redirects >= MAX_HTTP_REDIRECTS) {
                throw HubError("Too many redirects: the server redirected the request more than " +
                               std::to_string(MAX_HTTP_REDIRECTS) + " times, so the Hub stopped following it (" +
                               request.url + ").");
            }
            // Compared with the current step, not the first address, so going from http to https
            // and back to http is refused at the second redirect.
            const std::string refusal = redirect_refusal(url, next);
            if (!refusal.empty()) {
                throw HubError("The server redirected the request to an address the Hub does not follow (" + next +
                               "): " + refusal + ". Requested address: " + request.url);
            }
            url = next;
            continue;
        }
        // Comes before the transport checks because the server's answer says more: a 404 whose
        // body breaks off is still reported as a 404. Status 0 means that no answer came, and the
        // code below explains why.
        if (t.status != 0 && !is_success(t.status)) raise_http_error(t);
        // The sink's own error, such as a failed write to disk, replaces curl's general write
        // error.
        if (rc == CURLE_WRITE_ERROR && sink_failure) std::rethrow_exception(sink_failure);
        if (rc != CURLE_OK) {
            const std::string why = errbuf[0] ? std::string(errbuf) : std::string(api.curl_easy_strerror(rc));
            if (rc == CURLE_ABORTED_BY_CALLBACK && t.stalled) {
                throw HubError("The server did not answer in time (" + url + "): no data arrived for " +
                               seconds_text(timeout) + " seconds.");
            }
            if (rc == CURLE_OPERATION_TIMEDOUT) {
                throw HubError("The server did not answer in time (" + url + "): " + why);
            }
            if (rc == CURLE_PARTIAL_FILE) {
                throw HubError("The download ended before the whole file arrived (" + url + "): " + why);
            }
            throw HubError("The network request failed (" + url + "): " + why);
        }
        // Only status 0 can still fail here: the transfer ended well but gave no readable status
        // line.
        if (!is_success(t.status)) raise_http_error(t);
        t.framed_stream = spoke_http2(api, h, url);
        return;
    }
}

// Gives eight hex digits, the counter mixed into the low ones, so calls close together differ even
// if the random source repeats itself. A random 0x1234abcd with the counter at 3 gives "abcd0003".
std::string random_suffix() {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    const unsigned long long v = (static_cast<unsigned long long>(rd()) << 16) ^ counter.fetch_add(1);
    char buf[17];
    std::snprintf(buf, sizeof buf, "%08llx", v & 0xffffffffULL);
    return buf;
}

std::string format_megabytes(std::uint64_t bytes) {
    // Locale-independent, so a comma locale still reads "1.5 MB".
    char buf[64];
    // One MB is 1,048,576 bytes here, so 1,572,864 bytes read "1.5".
    const double mb = static_cast<double>(bytes) / 1048576.0;
    const auto res = std::to_chars(buf, buf + sizeof buf, mb, std::chars_format::fixed, 1);
    return std::string(buf, res.ptr);
}

}  // namespace

// An empty text means the step may be taken; going from http to https is allowed. `to_url` must be
// absolute, since an address without a scheme is refused.
std::string redirect_refusal(const std::string& from_url, const std::string& to_url) {
    const std::string to = url_scheme(to_url);
    if (to != "http" && to != "https") return "only http and https addresses are followed";
    if (url_scheme(from_url) == "https" && to == "http") {
        return "a secure https address is never followed to an unencrypted http one";
    }
    return {};
}

// Without a known total every call gives a text. Otherwise a text comes after at least five more
// percent, or once at 100: starting from -1, the first comes at 4% and the next at 9%.
// `last_percent` moves only when a text is returned, so the caller must keep it between calls.
std::optional<std::string> download_progress_text(std::uint64_t received, std::uint64_t total, int& last_percent) {
    if (total == 0) return "Downloaded " + format_megabytes(received) + " MB...";
    const int percent =
        static_cast<int>(std::floor(static_cast<double>(received) / static_cast<double>(total) * 100.0));
    if (percent != last_percent && (percent == 100 || percent >= last_percent + 5)) {
        last_percent = percent;
        return "Download progress: " + std::to_string(percent) + "%";
    }
    return std::nullopt;
}

// The whole body is held in memory. This sink never stops the transfer, so `failure` stays empty.
HttpResponse http_get(const HttpRequest& request) {
    Transfer t;
    HttpResponse response;
    t.sink = [&response](const char* data, std::size_t n) {
        response.body.append(data, n);
        return true;
    };
    std::exception_ptr failure;
    perform(request, t, failure, &response.effective_url);
    response.status = t.status;
    response.headers = std::move(t.headers);
    return response;
}

namespace {

// Whether the protocol itself marks the end of the body, by an HTTP/2 stream, a length or chunks.
// Without any of these the body ends when the connection closes, and a broken connection can look
// like a complete file.
bool body_is_framed(const Transfer& t) {
    if (t.framed_stream) return true;
    const HttpHeaders& headers = t.headers;
    if (find_header(headers, "Content-Length")) return true;
    const std::string* coding = find_header(headers, "Transfer-Encoding");
    return coding && ascii_lower(*coding).find("chunked") != std::string::npos;
}

}  // namespace

DownloadReceipt http_download(const HttpRequest& request, const std::string& dest_path,
                              const ProgressCallback& progress_callback) {
    const fs::path dest = to_path(dest_path);
    if (dest.filename().empty()) throw HubError("No file name was given for the download (" + dest_path + ").");
    // In the same folder as the destination, so the final rename stays on one file system. For
    // "mod.zip" it is a name like "mod.zip.abcd0003.part", and two downloads of the same file do
    // not write into each other.
    const fs::path temp = dest.parent_path() / to_path(path_utf8(dest.filename()) + "." + random_suffix() + ".part");

    std::ofstream out;
    bool opened = false;
    std::exception_ptr failure;
    Transfer t;

    std::string chunk;
    std::uint64_t received = 0;
    std::uint64_t received_total = 0;  // written, with or without progress
    std::uint64_t total = 0;
    int last_percent = -1;

    // Called at the first body byte of a 2xx answer, so a refused request creates no file. The
    // headers are complete by then and belong to the final answer, not to a redirect.
    auto open_temp = [&] {
        out.open(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw HubError("The download could not be written to " + dest_path + ".");
        opened = true;
        total = announced_length(t.headers);
    };
    auto write_out = [&](const char* data, std::size_t n) {
        out.write(data, static_cast<std::streamsize>(n));
        if (!out) throw HubError("The download could not be written to " + dest_path + ".");
        received_total += n;
    };
    // The callback runs in the middle of the transfer, on the thread that asked for the download.
    // An exception from it ends the download like a failed write.
    auto flush_chunk = [&] {
        write_out(chunk.data(), chunk.size());
        received += chunk.size();
        chunk.clear();
        if (auto text = download_progress_text(received, total, last_percent)) progress_callback(*text);
    };

    t.sink = [&](const char* data, std::size_t n) {
        // A C callback: exceptions stop here and are rethrown after the transfer.
        try {
            if (!opened) open_temp();
            // Without a callback nothing is gathered: the bytes go straight to the file and
            // `chunk` stays empty.
            if (!progress_callback) {
                write_out(data, n);
                return true;
            }
            while (n > 0) {
                // `chunk` is emptied as soon as it is full, so the subtraction cannot go below
                // zero. One delivery from curl may fill several chunks or only part of one.
                const std::size_t take = std::min(n, DOWNLOAD_CHUNK_SIZE - chunk.size());
                chunk.append(data, take);
                data += take;
                n -= take;
                if (chunk.size() == DOWNLOAD_CHUNK_SIZE) flush_chunk();
            }
            return true;
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
    };

    std::error_code ec;
    try {
        if (progress_callback) chunk.reserve(DOWNLOAD_CHUNK_SIZE);
        perform(request, t, failure);
        if (!opened) open_temp();  // an empty body still makes an empty file
        // Writes the last partial chunk and reports the progress it brings. Without a callback
        // `chunk` is empty, so the missing callback is not called.
        if (!chunk.empty()) flush_chunk();
        // Closing writes out what the stream still buffers, so a full disk may show only now. The
        // check has to come after it and before the rename.
        out.close();
        if (!out) throw HubError("The download could not be written to " + dest_path + ".");
    } catch (...) {
        // Closed before the removal, since Windows does not delete a file this stream still holds
        // open.
        if (out.is_open()) out.close();
        if (opened) fs::remove(temp, ec);
        throw;
    }
    // Replaces an existing file at the destination, which has stayed untouched until now.
    fs::rename(temp, dest, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw HubError("The downloaded file could not be saved as " + dest_path + ": " + ec.message());
    }
    // Reports the bytes written and whether the end of the body was marked, so the caller can
    // judge how far to rely on the length.
    return {received_total, body_is_framed(t)};
}

Json github_request(const std::string& url) {
    HttpRequest request{url,
                        {{"Accept", GITHUB_ACCEPT}, {"User-Agent", APP_TITLE}, {"X-GitHub-Api-Version", GITHUB_API_VERSION}},
                        GITHUB_REQUEST_TIMEOUT};
    // An answer outside 2xx raises in here, so only a successful body reaches the parser.
    const HttpResponse response = http_get(request);
    try {
        return Json::parse(response.body);
    } catch (const Json::exception& e) {
        throw HubError("The answer from " + url + " is not valid JSON: " + e.what());
    }
}

// Progress changes only the time-out; the headers are the same either way.
HttpRequest download_request(const std::string& url, bool with_progress) {
    return {url, {{"User-Agent", APP_TITLE}, {"Accept", "*/*"}},
            with_progress ? DOWNLOAD_WITH_PROGRESS_TIMEOUT : DOWNLOAD_FILE_TIMEOUT};
}

void download_file(const std::string& url, const std::string& dest_path) {
    http_download(download_request(url, false), dest_path);
}

void download_file_with_progress(const std::string& url, const std::string& dest_path,
                                 const ProgressCallback& progress_callback) {
    http_download(download_request(url, true), dest_path, progress_callback);
}

void set_loopback_only_for_testing(bool on) { g_loopback_only.store(on); }

void set_http_timeout_override_for_testing(std::optional<std::chrono::milliseconds> timeout) {
    // 0 stands for no override, so a time-out of zero or less is raised to 1 ms. An empty value
    // switches the override off.
    g_timeout_override.store(timeout ? std::max<long long>(1, timeout->count()) : 0);
}

}  // namespace hub
