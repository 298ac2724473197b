// The Windows test program is built without curl: every request raises, so code that
// reaches the network links, and a test that reached it would fail with this message.
#include "core/errors.h"
#include "core/http.h"
#include "core/writers/download.h"

namespace hub {
namespace {
[[noreturn]] void absent(const std::string& url) {
    throw HubError("The Windows test program makes no network requests: " + url);
}
}  // namespace

HttpResponse http_get(const HttpRequest& request) { absent(request.url); }
DownloadReceipt http_download(const HttpRequest& request, const std::string&, const ProgressCallback&) {
    absent(request.url);
}
HttpRequest download_request(const std::string& url, bool) {
    HttpRequest request;
    request.url = url;
    return request;
}
Json github_request(const std::string& url) { absent(url); }
void download_file(const std::string& url, const std::string&) { absent(url); }
void download_file_with_progress(const std::string& url, const std::string&, const ProgressCallback&) { absent(url); }

}  // namespace hub
