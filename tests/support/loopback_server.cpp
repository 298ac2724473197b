#include "support/loopback_server.h"

#include <httplib.h>

#include <algorithm>
#include <stdexcept>

#include "core/fs_util.h"

namespace hub::test {

namespace {
constexpr std::uint64_t PATTERN_PERIOD = 251;  // prime, so chunk seams never line up with it
constexpr std::size_t GENERATED_SLICE = 1 << 20;

const std::string& pattern_buffer() {
    // Built once on first use; initialising a function-local static is thread-safe, so concurrent
    // requests can share it.
    static const std::string buf = [] {
        // The extra period lets a full slice start at any phase: the latest start, 250, plus
        // 1048576 is 1048826, still inside the 1048827 bytes.
        std::string b(GENERATED_SLICE + PATTERN_PERIOD, '\0');
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = generated_byte(i);
        return b;
    }();
    return buf;
}
}  // namespace

// Offsets 0 to 250 give the values 0 to 250, and offset 251 starts again at 0. A receiver can thus
// check a byte from its offset alone.
char generated_byte(std::uint64_t offset) { return static_cast<char>(offset % PATTERN_PERIOD); }

// Ignores case in the name and returns the first match. A missing header and an empty one both
// give "", and has_header() tells them apart.
std::string RecordedRequest::header(const std::string& name) const {
    for (const auto& [k, v] : headers) {
        if (iequals(k, name)) return v;
    }
    return {};
}

bool RecordedRequest::has_header(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& kv) { return iequals(kv.first, name); });
}

LoopbackServer::LoopbackServer() : server_(std::make_unique<httplib::Server>()) {
    // Short keep-alive so stop() never waits long on an idle connection.
    server_->set_keep_alive_timeout(1);
    // One catch-all route: paths are looked up in dispatch(), so on() can add or replace handlers
    // while the server runs.
    server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("loopback server: no free port on 127.0.0.1");
    // Binding came first, so the port is already known. The loop below holds the constructor until
    // the thread reports that the server runs, so a test can send requests straight away.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() { stop(); }

void LoopbackServer::stop() {
    {
        // Changing the flag under the lock means a waiter cannot miss the wake-up between testing
        // the flag and going to sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    stop_cv_.notify_all();
    // After the first join the thread is no longer joinable, so the destructor can follow an
    // explicit stop(). Waiters were woken above because join() would otherwise wait for a stalled
    // handler to reach its limit.
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

std::string LoopbackServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
std::string LoopbackServer::url(const std::string& path) const { return origin() + path; }

void LoopbackServer::on(const std::string& path, Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces an earlier handler for the path; a request already dispatched goes on with its own
    // copy.
    routes_[path] = std::move(handler);
}

void LoopbackServer::serve(const std::string& path, int status, std::string body, const std::string& content_type,
                           Headers headers) {
    on(path, [status, body = std::move(body), content_type, headers = std::move(headers)](const httplib::Request&,
                                                                                           httplib::Response& res) {
        res.status = status;
        for (const auto& [k, v] : headers) res.set_header(k, v);
        res.set_content(body, content_type);
    });
}

void LoopbackServer::serve_json(const std::string& path, const std::string& json_text, int status, Headers headers) {
    serve(path, status, json_text, "application/json; charset=utf-8", std::move(headers));
}

void LoopbackServer::redirect(const std::string& path, const std::string& location, int status) {
    on(path, [location, status](const httplib::Request&, httplib::Response& res) { res.set_redirect(location, status); });
}

void LoopbackServer::serve_chunked(const std::string& path, std::string body, std::size_t chunk_size) {
    // The provider runs after the handler has returned, so it must share ownership of the body.
    // The shared pointer also spares the bytes when dispatch() copies the handler.
    auto shared = std::make_shared<std::string>(std::move(body));
    // A size of 0 would write nothing and never move the offset forward, so it is raised to 1.
    chunk_size = std::max<std::size_t>(1, chunk_size);
    on(path, [shared, chunk_size](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream",
                                         [shared, chunk_size](std::size_t offset, httplib::DataSink& sink) {
                                             if (offset >= shared->size()) {
                                                 sink.done();
                                                 return true;
                                             }
                                             // A body of 10 bytes with chunks of 4 goes out as 4,
                                             // 4 and 2; the call at offset 10 then ends it.
                                             const std::size_t n = std::min(chunk_size, shared->size() - offset);
                                             return sink.write(shared->data() + offset, n);
                                         });
    });
}

void LoopbackServer::serve_unframed(const std::string& path, std::string body) {
    auto shared = std::make_shared<std::string>(std::move(body));
    on(path, [shared](const httplib::Request&, httplib::Response& res) {
        // Neither a length nor chunked coding is given here, so the headers do not tell the client
        // where the body ends.
        res.set_content_provider("application/octet-stream", [shared](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= shared->size()) {
                sink.done();
                return true;
            }
            return sink.write(shared->data() + offset, shared->size() - offset);
        });
    });
}

void LoopbackServer::serve_cut_short(const std::string& path, std::string body, std::size_t announced_length) {
    auto shared = std::make_shared<std::string>(std::move(body));
    on(path, [shared, announced_length](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(announced_length, "application/octet-stream",
                                 [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     // With 100 bytes announced and a body of 40, the client gets
                                     // 40 and then loses the connection with 60 outstanding. The
                                     // cut needs announced_length to be larger than the body.
                                     if (offset >= shared->size()) return false;  // drops the connection
                                     return sink.write(shared->data() + offset,
                                                       std::min(length, shared->size() - offset));
                                 });
    });
}

void LoopbackServer::serve_stall(const std::string& path, std::size_t first_bytes, std::size_t announced_length) {
    constexpr auto limit = std::chrono::seconds(30);
    on(path, [this, first_bytes, announced_length, limit](const httplib::Request&, httplib::Response& res) {
        // With no length announced, the stall happens inside the handler, before even the status
        // line is sent.
        if (announced_length == 0) {
            wait_for_stop(limit);
            res.status = 503;
            return;
        }
        res.set_content_provider(
            announced_length, "application/octet-stream",
            [this, first_bytes, limit](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // Sends what is left of the first part, so the stall starts exactly at
                // first_bytes. That must be below announced_length, or the response is complete
                // before the stall is reached.
                if (offset < first_bytes) {
                    const std::string part(first_bytes - offset, 'x');
                    return sink.write(part.data(), part.size());
                }
                wait_for_stop(limit);
                // Whether stop() or the time limit ended the wait, the response is given up
                // unfinished.
                return false;
            });
    });
}

void LoopbackServer::serve_generated(const std::string& path, std::uint64_t size) {
    on(path, [size](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(static_cast<std::size_t>(size), "application/octet-stream",
                                 [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     const std::string& buf = pattern_buffer();
                                     // Starts the slice at the right phase of the pattern: offset
                                     // 1048576 leaves 149, which is also generated_byte(1048576).
                                     // The body is never held whole, so a large size costs no more
                                     // memory than a small one.
                                     const std::size_t start = offset % PATTERN_PERIOD;
                                     return sink.write(buf.data() + start, std::min(length, GENERATED_SLICE));
                                 });
    });
}

// Returns a copy, so the caller can walk it while further requests are being recorded.
std::vector<RecordedRequest> LoopbackServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::size_t LoopbackServer::request_count(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(requests_.begin(), requests_.end(), [&](const RecordedRequest& r) { return r.path == path; }));
}

// Answers true once stop() was called and false when the limit passed first. The predicate covers
// a stop() that came before the wait and wake-ups without cause. The mutex is released while
// waiting, so other requests still get through.
bool LoopbackServer::wait_for_stop(std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return stop_cv_.wait_for(lock, limit, [this] { return stopping_; });
}

void LoopbackServer::dispatch(const httplib::Request& req, httplib::Response& res) {
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        RecordedRequest rec;
        rec.method = req.method;
        rec.path = req.path;
        rec.target = req.target;
        for (const auto& [k, v] : req.headers) {
            // The server adds the peer's addresses as pseudo-headers; they were not sent.
            if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT") continue;
            rec.headers.emplace(k, v);
        }
        // Recorded before the route is looked up, so requests answered with 404 count too.
        requests_.push_back(std::move(rec));
        // Copied so that it can run without the lock: a stalling handler takes mutex_ itself, and
        // stop() needs it as well.
        if (auto it = routes_.find(req.path); it != routes_.end()) handler = it->second;
    }
    if (!handler) {
        res.status = 404;
        res.set_content("Not Found", "text/plain");
        return;
    }
    handler(req, res);
}

}  // namespace hub::test
