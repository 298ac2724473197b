#include "core/http.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>
#include <tuple>

#include "core/addresses.h"
#include "core/hosts.h"
#include "platform/platform.h"
#include "core/writers/download.h"
#include "support/loopback_server.h"
#include "support/temp_env.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::LoopbackServer;
using test::read_file;
using test::write_file;

// Gives each test its own server and a destination path under the temporary root. The
// destination's folder is not created here, so a test that downloads into it must call
// make_dest_folder() first.
class HttpTest : public test::HubTest {
protected:
    void TearDown() override {
        // The override is kept outside the fixture, so without this reset the half second set by
        // the stall test would carry over into later tests in the same process.
        set_http_timeout_override_for_testing(std::nullopt);
        server.stop();
        test::HubTest::TearDown();
    }

    fs::path dest() const { return root() / "downloads" / "asset.zip"; }
    void make_dest_folder() const { fs::create_directories(dest().parent_path()); }
    // Files other than the destination left in its folder (temporary parts).
    std::vector<std::string> leftovers() const {
        std::vector<std::string> out;
        // directory_iterator throws when the folder does not exist, so make_dest_folder() has to
        // run before this.
        for (const auto& e : fs::directory_iterator(dest().parent_path())) {
            if (e.path() != dest()) out.push_back(e.path().filename().string());
        }
        return out;
    }

    LoopbackServer server;
};

using Call = std::function<void(const std::string& url, const std::string& dest)>;
struct NamedCall {
    const char* name;
    Call call;
};
// Lets one loop put both download functions through the same checks. The redirect test reads
// entries 0 and 1 by index, and FollowsRedirects expects one request per entry, so adding or
// removing an entry means changing those places too. The second entry passes a callback that does
// nothing, which keeps the progress reporting in play during the failure tests.
const std::vector<NamedCall>& download_calls() {
    static const std::vector<NamedCall> calls = {
        {"download_file", [](const std::string& u, const std::string& d) { download_file(u, d); }},
        {"download_file_with_progress",
         [](const std::string& u, const std::string& d) { download_file_with_progress(u, d, [](const std::string&) {}); }},
    };
    return calls;
}

TEST_F(HttpTest, SendsExactlyTheHeadersOfEachRequestKind) {
    server.serve_json("/repos/o/r/releases/latest", R"({"tag_name":"v1.2"})");
    server.serve("/file.bin", 200, "payload");
    make_dest_folder();

    struct Case {
        std::string name;
        std::function<void()> call;
        std::map<std::string, std::string> expected;
    };
    const std::vector<Case> cases = {
        {"github_request",
         [&] { EXPECT_EQ(github_request(server.url("/repos/o/r/releases/latest"))["tag_name"], "v1.2"); },
         {{"Accept", "application/vnd.github+json"},
          {"User-Agent", "ORVANDEL'S VR HUB"},
          {"X-GitHub-Api-Version", "2022-11-28"}}},
        {"download_file", [&] { download_file(server.url("/file.bin"), dest().string()); },
         {{"Accept", "*/*"}, {"User-Agent", "ORVANDEL'S VR HUB"}}},
        {"download_file_with_progress", [&] { download_file_with_progress(server.url("/file.bin"), dest().string()); },
         {{"Accept", "*/*"}, {"User-Agent", "ORVANDEL'S VR HUB"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.call();
        // The last request recorded belongs to the call just made, because each case sends a
        // single request and no redirect is involved.
        const auto sent = server.requests().back();
        std::set<std::string> names;
        for (const auto& [k, v] : sent.headers) names.insert(k);
        // Host is expected by name only, as its value holds the server's port. The other headers
        // are compared by value as well, and the comparison of the two name sets then catches a
        // header that was added without being listed in the case.
        std::set<std::string> expected_names{"Host"};
        for (const auto& [k, v] : c.expected) {
            expected_names.insert(k);
            EXPECT_EQ(sent.header(k), v) << k;
        }
        EXPECT_EQ(names, expected_names) << "no other header, no token";
    }
    EXPECT_EQ(read_file(dest()), "payload");
}

TEST_F(HttpTest, ErrorStatusRaisesWithTheServiceMessageAndWritesNothing) {
    struct Case {
        int status;
        std::string body;
        std::string message_part;
    };
    // The first two cases look for the status number in the message; the third looks for the
    // service's own sentence, taken from the "message" field of the JSON body.
    const std::vector<Case> cases = {
        {404, R"({"message":"Not Found"})", "HTTP Error 404"},
        {500, "oops", "HTTP Error 500"},
        {403, R"({"message":"API rate limit exceeded for 127.0.0.1.","documentation_url":"x"})",
         "API rate limit exceeded for 127.0.0.1."},
    };
    make_dest_folder();
    // With a file already in place, a failed download that emptied or replaced it would show up in
    // the checks below.
    write_file(dest(), "old file");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        server.serve_json("/api", c.body, c.status);
        try {
            github_request(server.url("/api"));
            ADD_FAILURE() << "no error raised";
        } catch (const HttpError& e) {
            EXPECT_EQ(e.status(), c.status);
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
        // The same error answer goes to the downloads: its body must not end up in the destination
        // as if it were the file asked for.
        for (const auto& d : download_calls()) {
            SCOPED_TRACE(d.name);
            EXPECT_THROW(d.call(server.url("/api"), dest().string()), HttpError);
            EXPECT_EQ(read_file(dest()), "old file");
            EXPECT_TRUE(leftovers().empty());
        }
    }
}

TEST_F(HttpTest, FollowsRedirects) {
    server.redirect("/repos/o/r/releases/latest", "/moved/latest", 301);
    server.serve_json("/moved/latest", R"({"tag_name":"v2"})");
    // This target is a full address with the server's origin, while the one above is a bare path,
    // so both ways of giving a target are followed.
    server.redirect("/asset", server.url("/cdn/asset"), 302);
    server.serve("/cdn/asset", 200, "bytes of the asset");
    make_dest_folder();

    EXPECT_EQ(github_request(server.url("/repos/o/r/releases/latest"))["tag_name"], "v2");
    for (const auto& d : download_calls()) {
        SCOPED_TRACE(d.name);
        // Without this, the second function could pass on the file the first one left behind.
        fs::remove(dest());
        d.call(server.url("/asset"), dest().string());
        EXPECT_EQ(read_file(dest()), "bytes of the asset");
    }
    // Two requests, one for each entry of download_calls().
    EXPECT_EQ(server.request_count("/cdn/asset"), 2u);
}

// A loop or a refused target used to surface as "HTTP Error 302: Found".
TEST_F(HttpTest, RedirectsThatAreNotFollowedNameTheirCause) {
    // The two addresses point at each other, one with status 307, so following them never reaches
    // a body; the call must end with the same cause as a chain that is merely too long.
    server.redirect("/loop/a", "/loop/b");
    server.redirect("/loop/b", "/loop/a", 307);
    server.redirect("/to-file", "file:///etc/passwd");
    server.redirect("/to-ftp", "ftp://127.0.0.1/asset.zip", 301);
    // Ten redirects are followed, the eleventh is not.
    for (int i = 0; i < 11; ++i) server.redirect("/hop/" + std::to_string(i), "/hop/" + std::to_string(i + 1));
    server.serve("/hop/11", 200, "the end");
    make_dest_folder();

    // Starting at /hop/1, the redirects of hops 1 to 10 make exactly ten and lead to /hop/11.
    // Starting at /hop/0, as in the table below, needs eleven and fails, so the two starts pin the
    // limit from both sides.
    EXPECT_EQ(http_get({server.url("/hop/1"), {}, std::chrono::seconds(5)}).body, "the end");
    struct Case {
        const char* path;
        const char* cause;
        const char* target;
    };
    const Case cases[] = {
        {"/loop/a", "Too many redirects", ""},
        {"/hop/0", "Too many redirects", ""},
        {"/to-file", "an address the Hub does not follow", "file:///etc/passwd"},
        {"/to-ftp", "an address the Hub does not follow", "ftp://127.0.0.1/asset.zip"},
    };
    for (const Case& c : cases) {
        // github_request takes no destination, so its wrapper ignores the second argument to fit
        // the shared Call signature.
        const std::vector<std::pair<const char*, Call>> calls = {
            {"github_request", [](const std::string& u, const std::string&) { github_request(u); }},
            {download_calls()[0].name, download_calls()[0].call},
            {download_calls()[1].name, download_calls()[1].call},
        };
        for (const auto& [name, call] : calls) {
            SCOPED_TRACE(std::string(c.path) + " " + name);
            try {
                call(server.url(c.path), dest().string());
                ADD_FAILURE() << "no error";
            } catch (const HttpError& e) {
                ADD_FAILURE() << "reported as a status: " << e.what();
            } catch (const HubError& e) {
                const std::string m = e.what();
                EXPECT_NE(m.find(c.cause), std::string::npos) << m;
                EXPECT_NE(m.find(c.target), std::string::npos) << m;
                EXPECT_EQ(m.find("HTTP Error"), std::string::npos) << m;
            }
            // Nothing was written to the destination before this loop, so a file here could only
            // come from a download that should have failed.
            EXPECT_FALSE(fs::exists(dest()));
            EXPECT_TRUE(leftovers().empty());
        }
    }
    EXPECT_EQ(server.request_count("/hop/11"), 1u);  // only the request ten redirects away got there
}

TEST(RedirectRefusal, OnlyWebAddressesAndNeverFromHttpsDownToHttp) {
    // The flag is true where the redirect may be followed. Going from http up to https is allowed
    // and from https down to http is not. Schemes are compared without regard to case, as "HTTPS"
    // to "Http" must still be refused, and a target with no scheme at all is refused too.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"https://api.github.com/a", "https://objects.githubusercontent.com/b", true},
        {"http://127.0.0.1/a", "https://example.invalid/b", true},
        {"http://127.0.0.1/a", "HTTP://127.0.0.1/b", true},
        {"https://api.github.com/a", "http://objects.githubusercontent.com/b", false},
        {"HTTPS://api.github.com/a", "Http://example.invalid/b", false},
        {"https://api.github.com/a", "file:///C:/Windows/win.ini", false},
        {"http://127.0.0.1/a", "ftp://127.0.0.1/b", false},
        {"http://127.0.0.1/a", "/relative", false},
    };
    for (const auto& [from, to, followed] : cases) {
        // An empty text means the redirect may be followed; otherwise the text is the reason for
        // refusing it.
        EXPECT_EQ(redirect_refusal(from, to).empty(), followed) << from << " -> " << to;
    }
}

TEST_F(HttpTest, ProgressTextsWithAndWithoutContentLength) {
    std::string body(1000000, '\0');
    // The cast keeps the low byte of i * 7, which runs through all 256 byte values, zeros and line
    // breaks included, so a download that treated the body as text would not compare equal.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = char(i * 7);
    server.serve("/sized", 200, body);
    server.serve_chunked("/unsized", body, 10000);
    make_dest_folder();

    struct Case {
        std::string path;
        std::vector<std::string> texts;
    };
    // The figures fit a report after every 262144 bytes and one at the end. With a length, 262144
    // of 1000000 is 26%, then 52%, 78% and 100%. Without one, the count is shown in units of
    // 1048576 bytes: 0.25 prints as 0.2, 0.5 as 0.5, 0.75 as 0.8, and the full 0.95 as 1.0. A
    // change to the size of these steps changes both lists.
    const std::vector<Case> cases = {
        {"/sized",
         {"Download progress: 26%", "Download progress: 52%", "Download progress: 78%", "Download progress: 100%"}},
        {"/unsized", {"Downloaded 0.2 MB...", "Downloaded 0.5 MB...", "Downloaded 0.8 MB...", "Downloaded 1.0 MB..."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::string> seen;
        download_file_with_progress(server.url(c.path), dest().string(),
                                    [&](const std::string& t) { seen.push_back(t); });
        EXPECT_EQ(seen, c.texts);
        EXPECT_EQ(read_file(dest()), body);
        // The same file without a callback, over the earlier one.
        write_file(dest(), "older");
        download_file_with_progress(server.url(c.path), dest().string());
        EXPECT_EQ(read_file(dest()), body);
    }
    EXPECT_TRUE(leftovers().empty());
}

TEST(DownloadProgressText, ReportsInStepsOfFiveAndAlwaysAtHundred) {
    // The function updates this with the percentage it last reported. Starting at -1 puts the
    // first report at 4: 3 is only four steps on, 4 is five. Then 8 is silent and 9 and 14 report;
    // 99 reports, and 100 does so although it is one step further, because the end is always told.
    int last = -1;
    std::vector<std::string> seen;
    for (std::uint64_t got : {3u, 4u, 8u, 9u, 14u, 99u, 100u}) {
        if (auto t = download_progress_text(got, 100, last)) seen.push_back(*t);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Download progress: 4%", "Download progress: 9%",
                                              "Download progress: 14%", "Download progress: 99%",
                                              "Download progress: 100%"}));
}

TEST_F(HttpTest, BodyCutShortRaisesAndKeepsTheOldFile) {
    // The server announces 600000 bytes and sends 300000, so the call can tell the body is
    // incomplete only by holding what arrived against the announced length.
    server.serve_cut_short("/short", std::string(300000, 'n'), 600000);
    make_dest_folder();
    write_file(dest(), "old file");
    for (const auto& d : download_calls()) {
        SCOPED_TRACE(d.name);
        EXPECT_THROW(d.call(server.url("/short"), dest().string()), HubError);
        EXPECT_EQ(read_file(dest()), "old file");
        EXPECT_TRUE(leftovers().empty());
    }
}

// Answers every connection with the same bytes, written as given, then closes it: for
// answers the loopback server cannot send, such as a status line of another version.
class RawAnswerServer {
public:
    // Binds to port 0, so the system picks a free port, and getsockname then reads back which one.
    // The thread starts last, when the listener and port are ready, so a request made right after
    // construction finds a listening socket.
    explicit RawAnswerServer(std::string answer) : answer_(std::move(answer)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("raw answer server: no port on 127.0.0.1");
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The thread is joined before the listener is closed, so serve() never polls or accepts on a
    // descriptor that is already closed. Joining can take as long as the connection being served.
    ~RawAnswerServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    // Handles one connection at a time: reads the request up to the blank line that ends its
    // headers, writes the answer, then closes. The close matters to the tests, as it is the only
    // end of body a client sees when the answer gives no length and no chunks.
    void serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            // The 20 ms limit makes the loop come back to stop_ regularly; a blocking accept would
            // leave the destructor waiting for a connection that never comes.
            if (::poll(&p, 1, 20) <= 0) continue;
            const int c = ::accept(listener_, nullptr, nullptr);
            if (c < 0) continue;
            std::string request;
            char buf[4096];
            // The blank line can arrive split over several reads, so the search runs over
            // everything gathered so far. A read of 0 or less means the client closed or failed,
            // and the loop gives up waiting.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) break;
                request.append(buf, static_cast<std::size_t>(n));
            }
            // write may take fewer bytes than offered, so the rest is sent from where it stopped.
            for (std::size_t sent = 0; sent < answer_.size();) {
                const ssize_t n = ::write(c, answer_.data() + sent, answer_.size() - sent);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            ::close(c);
        }
    }

    // Set before the thread starts and not changed afterwards, so serve() reads it without a lock.
    std::string answer_;
    int listener_ = -1;
    int port_ = 0;
    // Written by the destructor's thread and read by the serving thread, hence atomic.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Only a body the answer frames (a length, chunked coding, an HTTP/2 stream) counts as
// whole; one that ends with the connection might have been cut short.
TEST_F(HttpTest, TheReceiptSaysWhetherTheAnswerFramedItsBody) {
    const std::string body = "the first part of a longer file";
    struct Case {
        const char* what;
        std::string head;
        std::string body_sent;
        bool framed;
    };
    // The body is 31 characters, so this announces exactly what is sent.
    const std::string sized = "Content-Length: " + std::to_string(body.size()) + "\r\n";
    // In the chunked case "a" is hexadecimal for 10: one chunk holds the first ten characters of
    // the body, and the chunk of size 0 ends it. The saved file is then 10 bytes long, not 31,
    // which is why the receipt is compared with the file's size rather than with the body's.
    const std::vector<Case> cases = {
        {"HTTP/1.0, no length", "HTTP/1.0 200 OK\r\n", body, false},
        {"HTTP/1.1, no length", "HTTP/1.1 200 OK\r\n", body, false},
        // A status line claiming HTTP/2 over a cleartext HTTP/1.1 connection frames nothing.
        {"HTTP/2 status line over HTTP/1.1, no length", "HTTP/2 200\r\n", body, false},
        {"HTTP/2 status line over HTTP/1.1, with a length", "HTTP/2 200\r\n" + sized, body, true},
        {"HTTP/1.1 with a length", "HTTP/1.1 200 OK\r\n" + sized, body, true},
        {"HTTP/1.1 chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n",
         "a\r\n" + body.substr(0, 10) + "\r\n0\r\n\r\n", true},
    };
    make_dest_folder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new server for each case, on its own port; it is stopped at the end of the pass. The
        // empty line after Content-Type ends the headers, so each head in the table must end with
        // a line break of its own.
        const RawAnswerServer raw(c.head + "Content-Type: application/octet-stream\r\n\r\n" + c.body_sent);
        const DownloadReceipt receipt = http_download(download_request(raw.url("/asset.zip"), false), dest().string());
        EXPECT_EQ(receipt.framed, c.framed);
        EXPECT_EQ(receipt.bytes, fs::file_size(dest()));
    }
}

// Loading libcurl and its libraries costs more than a small request: it stays once loaded.
TEST_F(HttpTest, TheNetworkLibraryStaysLoadedAfterARequest) {
    // Looks through this process's memory map for the first libcurl entry and returns its address
    // range, the text before the first space, or an empty string when the library is not mapped.
    const auto curl_mapping = [] {
        std::ifstream maps("/proc/self/maps");
        for (std::string line; std::getline(maps, line);)
            if (line.find("/libcurl") != std::string::npos) return line.substr(0, line.find(' '));
        return std::string();
    };
    server.serve("/small", 200, "small");
    make_dest_folder();
    download_file(server.url("/small"), dest().string());
    const std::string first = curl_mapping();
    EXPECT_NE(first, "") << "libcurl was unloaded after the request";
    EXPECT_EQ(http_get({server.url("/small"), {}, std::chrono::seconds(5)}).body, "small");
    // The same range after a second request is taken as the sign that the library stayed in place
    // rather than being loaded afresh.
    EXPECT_EQ(curl_mapping(), first);
}

TEST_F(HttpTest, StalledServerTimesOutAndKeepsTheOldFile) {
    // Shortens the wait so that a stall ends the request after about half a second instead of the
    // normal limit.
    set_http_timeout_override_for_testing(std::chrono::milliseconds(500));
    server.serve_stall("/stall-body", 5000, 100000);
    server.serve_stall("/stall-answer");
    make_dest_folder();
    write_file(dest(), "old file");

    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(download_file(server.url("/stall-body"), dest().string()), HubError);
    EXPECT_THROW(github_request(server.url("/stall-answer")), HubError);
    // Two timeouts of 500 ms come to about one second; five seconds leaves room for a slow machine
    // and still fails if the override is not obeyed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(read_file(dest()), "old file");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(HttpTest, TransportAndContentFailuresRaise) {
    server.serve_json("/not-json", "<html>rate limited</html>");
    make_dest_folder();
    // The server does answer, but the body is HTML, so the error has to come from reading it as
    // JSON.
    EXPECT_THROW(github_request(server.url("/not-json")), HubError);
    // A download does not care that the body is not JSON; what fails here is the destination, as
    // its folder is missing and the download must not create it.
    EXPECT_THROW(download_file(server.url("/not-json"), (root() / "missing-folder" / "a.zip").string()), HubError);

    std::string closed_origin;
    {
        // Lives only for this block: it supplies an origin that was really in use, and once it is
        // destroyed nothing listens there, so the download below cannot connect.
        LoopbackServer gone;
        closed_origin = gone.origin();
    }
    EXPECT_THROW(download_file(closed_origin + "/x", dest().string()), HubError);
    EXPECT_FALSE(fs::exists(dest()));
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(HttpTest, TestOriginReplacesOnlyFixedHosts) {
    // With no test origin set, an address passes through unchanged.
    EXPECT_EQ(apply_test_origin("https://api.github.com/repos/a/b/releases"), "https://api.github.com/repos/a/b/releases");

    // The origin is set with a slash at its end, while the results expected below have a single
    // slash before the path, so the extra one has to be dropped.
    set_env("ORVANDEL_HUB_TEST_ORIGIN", server.origin() + "/");
    // The new value takes effect through this call; it must come after set_env and before the
    // first address is looked up.
    platform::reload_seams();
    const std::string o = server.origin();
    // The host is matched whole and without regard to case: "GitHub.com" is replaced, but
    // "github.com.example.net", which only begins with it, is not. The http address stays as it is
    // although its host is one of the fixed ones, so the scheme counts too.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://api.github.com/repos/a/b/releases?per_page=30", o + "/repos/a/b/releases?per_page=30"},
        {"https://GitHub.com/Morlith/UEVR/releases", o + "/Morlith/UEVR/releases"},
        {address_origin(ADDR_HUB_DOWNLOAD_SERVER) + "/downloads/x.json", o + "/downloads/x.json"},
        {"https://api.github.com", o},
        {"https://github.com.example.net/a", "https://github.com.example.net/a"},
        {"https://objects.githubusercontent.com/asset", "https://objects.githubusercontent.com/asset"},
        {"http://api.github.com/a", "http://api.github.com/a"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(apply_test_origin(in), out) << in;

    server.serve_json("/repos/o/r/releases/tags/v1.0.0", R"({"tag_name":"v1.0.0"})");
    // Builds the ordinary API address and sends it, which shows that a real request ends up at the
    // local server and not only that the text is rewritten.
    EXPECT_EQ(github_request(github_api_url("/repos/o/r/releases/tags/v1.0.0"))["tag_name"], "v1.0.0");
}

}  // namespace
}  // namespace hub

namespace hub {
namespace {
// Tests must never leave this machine, even when the code under test builds a public address.
TEST_F(HttpTest, RequestsBeyondLoopbackRaiseAtOnceInTests) {
    // The time limit separates a refusal before any connection from a request that went out and
    // failed later; a lookup or connection attempt could also raise HubError, only more slowly.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(github_request("https://api.github.com/repos/x/y/releases/latest"), HubError);
    EXPECT_THROW(download_file("https://downloads.example/file.zip", (root() / "f.zip").string()), HubError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(std::filesystem::exists(root() / "f.zip"));
}
}  // namespace
}  // namespace hub
