// Blocking HTTP(S) requests and downloads on libcurl, meant for worker threads.
//
// Every time-out bounds the connection and each single wait for data, never the
// whole transfer: a slow download that keeps receiving is not cut off.
// Downloads stream into a temporary file beside the destination and replace it
// only when the body arrived whole, so a failed download leaves an existing
// destination file as it was.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/json.h"

namespace hub {

inline constexpr const char* GITHUB_ACCEPT = "application/vnd.github+json";
inline constexpr const char* GITHUB_API_VERSION = "2022-11-28";
inline constexpr std::chrono::seconds GITHUB_REQUEST_TIMEOUT{30};
inline constexpr std::chrono::seconds DOWNLOAD_FILE_TIMEOUT{90};
inline constexpr std::chrono::seconds DOWNLOAD_WITH_PROGRESS_TIMEOUT{120};
inline constexpr std::size_t DOWNLOAD_CHUNK_SIZE = 262144;
inline constexpr int MAX_HTTP_REDIRECTS = 10;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;
using ProgressCallback = std::function<void(const std::string& text)>;

// The server answered with a status outside 200-299.
class HttpError : public HubError {
public:
    HttpError(long status, std::string reason, std::string body, const std::string& message)
        : HubError(message), status_(status), reason_(std::move(reason)), body_(std::move(body)) {}
    long status() const { return status_; }
    const std::string& reason() const { return reason_; }
    // The start of the error body (at most 64 KiB), e.g. the service's JSON answer.
    const std::string& body() const { return body_; }

private:
    long status_;
    std::string reason_;
    std::string body_;
};

// One GET: the headers sent are exactly `headers` (curl adds only Host).
struct HttpRequest {
    std::string url;
    HttpHeaders headers;
    std::chrono::seconds timeout{30};
};

struct HttpResponse {
    long status = 0;
    HttpHeaders headers;  // of the final response, after redirects
    std::string body;
    std::string effective_url;
};

// The general forms, for requests whose headers or time-out differ from the three below.
// Both follow up to MAX_HTTP_REDIRECTS redirects (only to http and https, never from
// https to http) and raise HttpError for a final status outside 200-299 and HubError
// for a transport failure, a time-out, a body shorter than announced, too many
// redirects or a redirect that is not followed.
HttpResponse http_get(const HttpRequest& request);
// The requests download_file and download_file_with_progress send.
HttpRequest download_request(const std::string& url, bool with_progress);

// GET of a REST address of the code-hosting service, parsed as JSON.
Json github_request(const std::string& url);

// Why a redirect from one address to the next is not followed, "" when it is.
std::string redirect_refusal(const std::string& from_url, const std::string& to_url);

// The progress text for a chunk, or nothing when none is due. `last_percent` starts
// at -1 and is updated when a percentage is reported. `total` 0: no length known.
std::optional<std::string> download_progress_text(std::uint64_t received, std::uint64_t total, int& last_percent);

// Test switch: replaces every time-out (connection and stall) while set.
// Test switch: every request to a host other than this machine raises at once.
void set_loopback_only_for_testing(bool on);
void set_http_timeout_override_for_testing(std::optional<std::chrono::milliseconds> timeout);

}  // namespace hub
