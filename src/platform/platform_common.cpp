// Parts of the platform layer shared by both implementations: environment,
// seams and the launch log.
#include "platform/platform.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

namespace hub::platform {

namespace {
std::mutex g_mutex;
Seams g_seams;
bool g_seams_loaded = false;
bool g_recording = false;
std::vector<LaunchRecord> g_records;
}  // namespace

std::optional<std::string> get_env(const std::string& name) {
#ifdef _WIN32
    // Read as wide text so non-ASCII folder names survive.
    std::wstring wname(name.begin(), name.end());
    const wchar_t* v = _wgetenv(wname.c_str());
    if (!v) return std::nullopt;
    std::wstring w(v);
    std::string out;
    for (size_t i = 0; i < w.size(); ++i) {
        unsigned int cp = w[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < w.size()) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unsigned(w[++i]) - 0xDC00);
        }
        if (cp < 0x80) out += char(cp);
        else if (cp < 0x800) { out += char(0xC0 | (cp >> 6)); out += char(0x80 | (cp & 0x3F)); }
        else if (cp < 0x10000) { out += char(0xE0 | (cp >> 12)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F)); }
        else { out += char(0xF0 | (cp >> 18)); out += char(0x80 | ((cp >> 12) & 0x3F)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F)); }
    }
    return out;
#else
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
#endif
}

void set_env(const std::string& name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name.c_str(), value.c_str());
#else
    ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

void unset_env(const std::string& name) {
#ifdef _WIN32
    _putenv_s(name.c_str(), "");
#else
    ::unsetenv(name.c_str());
#endif
}

static Seams read_seams() {
    Seams s;
    auto val = [](const char* n) {
        auto v = get_env(n);
        return v ? *v : std::string();
    };
    s.registry_file = val("ORVANDEL_HUB_REGISTRY_FILE");
    s.test_origin = val("ORVANDEL_HUB_TEST_ORIGIN");
    while (!s.test_origin.empty() && s.test_origin.back() == '/') s.test_origin.pop_back();
    s.launch_log = val("ORVANDEL_HUB_LAUNCH_LOG");
    return s;
}

const Seams& seams() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_seams_loaded) {
        g_seams = read_seams();
        g_seams_loaded = true;
    }
    return g_seams;
}

void reload_seams() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_seams = read_seams();
    g_seams_loaded = true;
}

void start_recording_for_testing() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_recording = true;
    g_records.clear();
}

std::vector<LaunchRecord> recorded_launches() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_records;
}

void stop_recording_for_testing() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_recording = false;
    g_records.clear();
}

bool launches_are_recorded() {
    const bool log = !seams().launch_log.empty();
    std::lock_guard<std::mutex> lock(g_mutex);
    return log || g_recording;
}

void append_launch_log(const LaunchRecord& record) {
    const std::string path = seams().launch_log;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_recording) g_records.push_back(record);
    }
    if (path.empty()) return;
    nlohmann::ordered_json line = {
        {"kind", record.kind}, {"target", record.target}, {"args", record.args}, {"cwd", record.cwd}};
    std::lock_guard<std::mutex> lock(g_mutex);
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

}  // namespace hub::platform
