// A small HTTP server on 127.0.0.1 for tests: a free port, routes registered per
// test (also after start), every request recorded. Stopping it releases handlers
// that stall, so a test never hangs on its own server.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace hub::test {

struct RecordedRequest {
    std::string method;
    std::string path;    // without the query
    std::string target;  // path and query as sent
    std::multimap<std::string, std::string> headers;  // names as sent
    // The value of a header, compared without letter case; "" when absent.
    std::string header(const std::string& name) const;
    bool has_header(const std::string& name) const;
};

class LoopbackServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    using Headers = std::vector<std::pair<std::string, std::string>>;

    LoopbackServer();  // starts at once on a free port
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    void stop();

    int port() const { return port_; }
    std::string origin() const;                     // "http://127.0.0.1:PORT"
    std::string url(const std::string& path) const;  // origin + path

    // Routes match the exact path (the query is ignored); a later route for the
    // same path replaces the earlier. Unknown paths answer 404.
    void on(const std::string& path, Handler handler);
    void serve(const std::string& path, int status, std::string body,
               const std::string& content_type = "application/octet-stream", Headers headers = {});
    void serve_json(const std::string& path, const std::string& json_text, int status = 200, Headers headers = {});
    void redirect(const std::string& path, const std::string& location, int status = 302);
    // Sent with chunked transfer coding, so no Content-Length is announced.
    void serve_chunked(const std::string& path, std::string body, std::size_t chunk_size = 65536);
    // Sent with neither a Content-Length nor chunked coding: the body ends when the
    // server closes the connection, as an HTTP/1.0 server does.
    void serve_unframed(const std::string& path, std::string body);
    // Announces `announced_length` but closes the connection after `body`.
    void serve_cut_short(const std::string& path, std::string body, std::size_t announced_length);
    // Sends the headers (and `first_bytes` of a body of `announced_length`), then
    // sends nothing more until the server stops. `announced_length` 0: stall before
    // any answer at all.
    void serve_stall(const std::string& path, std::size_t first_bytes = 0, std::size_t announced_length = 0);
    // `size` bytes of a repeating pattern, made on the fly (for big downloads).
    void serve_generated(const std::string& path, std::uint64_t size);

    std::vector<RecordedRequest> requests() const;
    std::size_t request_count(const std::string& path) const;

    // For handlers: wait until the server stops, at most `limit`. False on time-out.
    bool wait_for_stop(std::chrono::milliseconds limit) const;

private:
    void dispatch(const httplib::Request& req, httplib::Response& res);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable stop_cv_;
    bool stopping_ = false;
    std::map<std::string, Handler> routes_;
    std::vector<RecordedRequest> requests_;
};

// The pattern serve_generated sends, for checking a downloaded file.
char generated_byte(std::uint64_t offset);

}  // namespace hub::test
