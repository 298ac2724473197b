// Parts of the platform layer shared by both implementations: environment,
// seams, the launch log and recording, and the decision whether a start is
// really done (platform_native.h) or only written down.
#include "platform/platform.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/platform_native.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <io.h>
#include <process.h>
#else
#include <unistd.h>

#include <mutex>
#endif

namespace hub::platform {

namespace {
// A plain lock: mingw's win32 thread model has no std::mutex.
class Mutex {
public:
#ifdef _WIN32
    // Both variants are exclusive and not recursive: a thread that already holds the lock and asks
    // for it again never gets it.
    void lock() { AcquireSRWLockExclusive(&lock_); }
    void unlock() { ReleaseSRWLockExclusive(&lock_); }

private:
    // SRWLOCK_INIT is a static initialiser, so the lock needs no create or destroy call.
    SRWLOCK lock_ = SRWLOCK_INIT;
#else
    void lock() { m_.lock(); }
    void unlock() { m_.unlock(); }

private:
    std::mutex m_;
#endif
};

// Holds the lock for one scope, so early returns and exceptions release it too. Several functions
// below open an inner block just to end a Guard before calling something that locks again.
class Guard {
public:
    explicit Guard(Mutex& m) : m_(m) { m_.lock(); }
    ~Guard() { m_.unlock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    Mutex& m_;
};

// Guards the plain globals below, and also g_elevated_result and g_files_in_use further down. The
// file identity hook is atomic instead.
Mutex g_mutex;
Seams g_seams;
bool g_seams_loaded = false;
bool g_recording = false;
std::vector<LaunchRecord> g_records;
// No value means no override, so is_windows() decides by the seams.
std::optional<bool> g_forced_windows;
// The function and its user pointer are written and read as a pair under one lock, so a call never
// mixes an old function with a new pointer.
CommandFake g_command_fake = nullptr;
void* g_command_fake_user = nullptr;
LaunchHook g_launch_hook = nullptr;
void* g_launch_hook_user = nullptr;

// Going through u8string marks the bytes as UTF-8; a path built from a plain std::string would be
// read in the active code page on Windows.
std::filesystem::path utf8_path(const std::string& s) {
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

// JSON text of a string; bytes that are not UTF-8 become U+FFFD. Written by hand
// so this file builds with nothing but the standard library on every system.
void json_string(std::string& out, const std::string& s) {
    out += '"';
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    if (c < 0x20) {
                        static const char hex[] = "0123456789abcdef";
                        out += "\\u00";
                        out += hex[c >> 4];
                        out += hex[c & 15];
                    } else {
                        out += char(c);
                    }
            }
            ++i;
            continue;
        }
        // Length and smallest code point of a well-formed sequence starting with c.
        size_t len = 0;
        // cp collects the payload bits; min is the smallest value that really needs this length,
        // used below to reject overlong forms.
        unsigned int cp = 0, min = 0;
        if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F, min = 0x80;
        else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F, min = 0x800;
        else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07, min = 0x10000;
        // A stray continuation byte leaves len at 0 and a sequence cut off by the end of the
        // string fails the size test, so the loop never reads past the end.
        bool ok = len != 0 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            // Each following byte must look like 10xxxxxx and adds six bits. For C3 A9, cp starts
            // as 3 and becomes (3 << 6) | 0x29 = 0xE9.
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Rejects overlong forms, values above the Unicode range and surrogates. C0 80 decodes to
        // 0, which is below its min of 0x80.
        ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (ok) {
            out.append(s, i, len);
            i += len;
        } else {
            // Only one byte is skipped after a failure, so a valid character right behind a broken
            // one is still found. C0 80 therefore gives two replacement characters.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    out += '"';
}

// Builds one JSON object without a line break: json_string escapes any newline inside a value, so
// each record stays on one line of the log.
std::string launch_line(const LaunchRecord& r) {
    std::string out = "{\"kind\":";
    json_string(out, r.kind);
    out += ",\"target\":";
    json_string(out, r.target);
    out += ",\"args\":[";
    for (size_t i = 0; i < r.args.size(); ++i) {
        if (i) out += ',';
        json_string(out, r.args[i]);
    }
    out += "],\"cwd\":";
    json_string(out, r.cwd);
    out += "}";
    return out;
}

}  // namespace

#ifdef _WIN32
namespace native {
// Two passes: the first call only counts the wide characters, the second fills a buffer of that
// size. The length is passed explicitly, so no terminator is counted and embedded zeros survive. A
// failed count gives an empty string.
std::wstring widen(const std::string& s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

// The reverse of widen(), with the same count-then-fill scheme and the same empty result on
// failure.
std::string narrow(const std::wstring& w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}
}  // namespace native
using native::narrow;
using native::widen;
#endif

// ---------------------------------------------------------------- command lines

namespace native {

// Quotes one argument so that the usual Windows argument parsing gives it back unchanged. Text
// without blanks or quotes passes as it is, backslashes included; an empty argument becomes a pair
// of quotes, since otherwise it would vanish from the command line.
std::string quote_windows_arg(const std::string& arg) {
    // Only ASCII characters are special, so the UTF-8 bytes can be walked as they are.
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    std::string out = "\"";
    for (size_t i = 0;; ++i) {
        // Backslashes are special only in front of a quote, so a run is counted first and written
        // once the character behind it is known.
        size_t backslashes = 0;
        while (i < arg.size() && arg[i] == '\\') {
            ++i;
            ++backslashes;
        }
        if (i == arg.size()) {
            out.append(backslashes * 2, '\\');  // so the closing quote stays a quote
            break;
        }
        if (arg[i] == '"') {
            // Each backslash is doubled and one more escapes the quote: one backslash and a quote
            // become three backslashes and a quote.
            out.append(backslashes * 2 + 1, '\\');
            out += '"';
        } else {
            out.append(backslashes, '\\');
            out += arg[i];
        }
    }
    out += '"';
    return out;
}

std::string windows_args_text(const std::vector<std::string>& args) {
    std::string out;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) out += ' ';
        out += quote_windows_arg(args[i]);
    }
    return out;
}

std::string windows_command_line(const std::string& program, const std::vector<std::string>& args) {
    // The program is always quoted, even without blanks, and gets none of the backslash handling
    // used for arguments. It must not contain a quote itself.
    std::string cmd = "\"" + program + "\"";
    if (!args.empty()) cmd += " " + windows_args_text(args);
    return cmd;
}

}  // namespace native

// ---------------------------------------------------------------- environment

std::optional<std::string> get_env(const std::string& name) {
#ifdef _WIN32
    // Read as wide text so non-ASCII folder names survive.
    const wchar_t* v = _wgetenv(widen(name).c_str());
    // No value means the variable is not set.
    if (!v) return std::nullopt;
    return narrow(v);
#else
    // getenv returns a pointer into the environment, which a later change can invalidate, so the
    // text is copied out.
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
#endif
}

void set_env(const std::string& name, const std::string& value) {
#ifdef _WIN32
    _wputenv_s(widen(name).c_str(), widen(value).c_str());
#else
    ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

void unset_env(const std::string& name) {
#ifdef _WIN32
    // On Windows, setting an empty value is how the C runtime removes a variable.
    _wputenv_s(widen(name).c_str(), L"");
#else
    ::unsetenv(name.c_str());
#endif
}

// ---------------------------------------------------------------- folders and files

std::string home_dir() {
#ifdef _WIN32
    const char* order[] = {"USERPROFILE", "HOME"};
#else
    const char* order[] = {"HOME", "USERPROFILE"};
#endif
    // The first variable that is set and not empty wins; an empty one counts as missing. If
    // neither helps, the caller gets an empty string.
    for (const char* name : order)
        if (auto v = get_env(name); v && !v->empty()) return *v;
    return {};
}

std::string without_extended_length_prefix(const std::string& path) {
#ifdef _WIN32
    // The prefix is 8 characters long, so \\?\UNC\server\share becomes \\server\share.
    if (path.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + path.substr(8);
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    // Only a drive path is shortened: \\?\C:\x becomes C:\x. Other forms, such as a volume name,
    // have no plain spelling to fall back to and are returned as they are. The size test comes
    // first because characters 4 and 5 are read.
    if (path.size() >= 6 && path.rfind("\\\\?\\", 0) == 0 && letter(path[4]) && path[5] == ':') return path.substr(4);
#endif
    return path;
}

// Counts the UTF-16 units of a UTF-8 path without converting it. The two bytes C3 A9 count as one
// unit; a four-byte character such as F0 9F 98 80 counts as two, one from each test.
std::size_t windows_path_length(const std::string& path) {
    std::size_t units = 0;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++units;  // a character starts here
        if (byte >= 0xF0) ++units;           // beyond the first plane: two units
    }
    return units;
}

// The caller owns the returned stream and must close it; null means the open failed.
std::FILE* open_c_file(const std::string& path, const char* mode) {
#ifdef _WIN32
    return _wfopen(widen(extended_length_path(path)).c_str(), widen(mode).c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

// Works on the file descriptor, below the stdio buffer, so the caller must fflush the stream first
// or buffered data is not covered.
bool sync_c_file(std::FILE* f) {
#ifdef _WIN32
    return _commit(_fileno(f)) == 0;
#else
    return ::fsync(::fileno(f)) == 0;
#endif
}

long process_id() {
#ifdef _WIN32
    return long(_getpid());
#else
    return long(::getpid());
#endif
}

// The two systems take the arguments in opposite order and report success differently: a zero
// error code on Windows, a non-null pointer elsewhere.
bool local_time(std::time_t t, std::tm& out) {
#ifdef _WIN32
    return localtime_s(&out, &t) == 0;
#else
    return localtime_r(&t, &out) != nullptr;
#endif
}

// ---------------------------------------------------------------- seams

static Seams read_seams() {
    Seams s;
    // An unset variable and an empty one both read as an empty string, which means the seam is
    // off.
    auto val = [](const char* n) {
        auto v = get_env(n);
        return v ? *v : std::string();
    };
    s.registry_file = val("ORVANDEL_HUB_REGISTRY_FILE");
    // Every trailing slash is cut by the loop that follows.
    s.test_origin = val("ORVANDEL_HUB_TEST_ORIGIN");
    while (!s.test_origin.empty() && s.test_origin.back() == '/') s.test_origin.pop_back();
    s.launch_log = val("ORVANDEL_HUB_LAUNCH_LOG");
    return s;
}

// Reads the environment once, on first use; later changes to the variables show only after
// reload_seams(). The reference is to the shared object, so it reflects such a reload.
const Seams& seams() {
    Guard lock(g_mutex);
    if (!g_seams_loaded) {
        g_seams = read_seams();
        g_seams_loaded = true;
    }
    return g_seams;
}

void reload_seams() {
    Guard lock(g_mutex);
    g_seams = read_seams();
    g_seams_loaded = true;
}

bool is_windows() {
#ifdef _WIN32
    return true;
#else
    {
        // This block must end before seams() is called, because seams() takes the same lock.
        Guard lock(g_mutex);
        if (g_forced_windows) return *g_forced_windows;
    }
    return seams().any();
#endif
}

void force_windows_mode_for_testing(std::optional<bool> on) {
    Guard lock(g_mutex);
    g_forced_windows = on;
}

// ---------------------------------------------------------------- registry

std::optional<std::string> registry_read_string(Hive hive, const std::string& key_path, const std::string& value_name,
                                                RegView view) {
    auto v = registry_read(hive, key_path, value_name, view);
    if (!v) return std::nullopt;
    // A text value is returned as it is; a number becomes decimal text, so 16 reads as "16".
    if (const auto* s = std::get_if<std::string>(&*v)) return *s;
    return std::to_string(std::get<std::int64_t>(*v));
}

// ---------------------------------------------------------------- recording

void start_recording_for_testing() {
    Guard lock(g_mutex);
    g_recording = true;
    g_records.clear();
}

std::vector<LaunchRecord> recorded_launches() {
    Guard lock(g_mutex);
    // Returns a copy, so the caller can walk it without the lock while further starts are
    // recorded.
    return g_records;
}

void stop_recording_for_testing() {
    Guard lock(g_mutex);
    g_recording = false;
    g_records.clear();
}

bool launches_are_recorded() {
    // seams() is read before the Guard, because it locks g_mutex itself; the other order would
    // deadlock.
    const bool log = !seams().launch_log.empty();
    Guard lock(g_mutex);
    return log || g_recording;
}

void append_launch_log(const LaunchRecord& record) {
    // Copied before the Guard, as seams() takes the same lock.
    const std::string path = seams().launch_log;
    Guard lock(g_mutex);
    // The two sinks are independent: a record can go to memory, to the log file, or to both.
    if (g_recording) g_records.push_back(record);
    if (path.empty()) return;
    // Opened for each record under the lock, so lines from different threads do not mix. Binary
    // mode keeps the line end a single \n on Windows.
    std::ofstream out(utf8_path(path), std::ios::app | std::ios::binary);
    out << launch_line(record) << "\n";
}

void set_launch_hook_for_testing(LaunchHook hook, void* user) {
    Guard lock(g_mutex);
    g_launch_hook = hook;
    g_launch_hook_user = user;
}

void set_command_fake_for_testing(CommandFake fake, void* user) {
    Guard lock(g_mutex);
    g_command_fake = fake;
    g_command_fake_user = user;
}

// ---------------------------------------------------------------- starting things

static std::optional<LaunchResult> recorded(const char* kind, const std::string& target,
                                            const std::vector<std::string>& args, const std::string& cwd) {
    // No value tells the caller to do the real start; any value is the result to return in its
    // place.
    if (!launches_are_recorded()) return std::nullopt;
    const LaunchRecord record{kind, target, args, cwd};
    append_launch_log(record);
    LaunchHook hook;
    void* user;
    {
        // The hook is copied out and called after the lock is released, so it may itself call
        // functions that lock, such as recorded_launches().
        Guard lock(g_mutex);
        hook = g_launch_hook;
        user = g_launch_hook_user;
    }
    if (hook) hook(record, user);
    return LaunchResult{true, {}};
}

// "http://" or "https://" (any letter case) and a host: the desktop's handler for
// any other scheme (file:, ms-settings:, a program path) is not the browser.
static bool is_web_address(const std::string& url) {
    const auto end = url.find("://");
    if (end == std::string::npos) return false;
    std::string scheme = url.substr(0, end);
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https") return false;
    const std::string rest = url.substr(end + 3);
    const std::size_t host_end = rest.find_first_of("/?#");
    return host_end != 0 && !rest.empty();
}

LaunchResult open_url(const std::string& url) {
    // Checked before recorded(), so a refused address is neither logged nor passed to the hook.
    if (!is_web_address(url)) return {false, "Only web addresses (http or https) are opened: " + url};
    if (auto r = recorded("url", url, {}, {})) return *r;
    return native::shell_open(url);
}

LaunchResult open_folder(const std::string& path) {
    if (auto r = recorded("folder", path, {}, {})) return *r;
    return native::shell_open(path);
}

LaunchResult open_file(const std::string& path) {
    if (auto r = recorded("file", path, {}, {})) return *r;
    return native::shell_open(path);
}

LaunchResult open_steam_url(const std::string& url) {
    // The prefix is matched in lower case only, and as it is 8 characters long, the size test
    // demands something behind it.
    if (url.rfind("steam://", 0) != 0 || url.size() <= 8) return {false, "Only Steam addresses are opened: " + url};
    if (auto r = recorded("url", url, {}, {})) return *r;
    return native::shell_open(url);
}

LaunchResult start_detached(const std::string& program, const std::vector<std::string>& args,
                            const std::string& working_dir) {
    if (auto r = recorded("program", program, args, working_dir)) return *r;
    return native::start(program, args, working_dir, false);
}

// Under g_mutex. When set it takes precedence over the environment variable.
static std::optional<int> g_elevated_result;

void set_elevated_result_for_testing(std::optional<int> result) {
    Guard lock(g_mutex);
    g_elevated_result = result;
}

// The scripted answer of the shell to a recorded elevated start, if any.
static std::optional<int> scripted_elevated_result() {
    {
        Guard lock(g_mutex);
        if (g_elevated_result) return g_elevated_result;
    }
    const std::optional<std::string> text = get_env("ORVANDEL_HUB_ELEVATED_RESULT");
    if (!text || text->empty()) return std::nullopt;
    try {
        // stoi reads a leading number and throws on text without one or on a value out of range;
        // both throws count as no scripted answer.
        return std::stoi(*text);
    } catch (...) {
        return std::nullopt;
    }
}

namespace native {
std::string shell_refusal_text(long long result) { return "ShellExecuteW returned " + std::to_string(result) + "."; }
}  // namespace native

LaunchResult start_elevated(const std::string& program, const std::vector<std::string>& args,
                            const std::string& working_dir) {
    if (auto r = recorded("elevated", program, args, working_dir)) {
        const std::optional<int> scripted = scripted_elevated_result();
        // ShellExecuteW reports success with a value above 32, so a scripted 5 is returned as a
        // refusal and 33 as a success. The attempt has already been logged by then, as a real
        // refused start would also have been attempted.
        if (scripted && *scripted <= 32) return {false, native::shell_refusal_text(*scripted)};
        return *r;
    }
    return native::start(program, args, working_dir, true);
}

LaunchResult shell_start_program(const std::string& program, const std::string& working_dir, bool wait) {
    // The record carries no arguments and no trace of wait; a recorded start returns at once
    // either way.
    if (auto r = recorded("shell", program, {}, working_dir)) return *r;
    return native::shell_start(program, working_dir, wait);
}

CommandResult run_command(const std::string& program, const std::vector<std::string>& args,
                          std::chrono::milliseconds timeout, const std::map<std::string, std::string>& extra_env) {
    const bool record = launches_are_recorded();
    // The timeout and the extra environment are not part of the record.
    if (record) append_launch_log({"command", program, args, {}});
    CommandFake fake;
    void* user;
    {
        Guard lock(g_mutex);
        fake = g_command_fake;
        user = g_command_fake_user;
    }
    // A fake answers whether or not launches are recorded, and is called outside the lock. It does
    // not receive the timeout.
    if (fake) return fake(program, args, extra_env, user);
    // Under the launch log a tool that exists on this machine (tar, 7z) still runs, so
    // an archive step works end to end; the rest answers as if it were not installed,
    // so the callers take their "not found" branch instead of reading made-up output.
    if (record && !(!seams().launch_log.empty() && native::runs_while_recorded(program))) {
        // Reached when recording is on and either no launch log is set or the program is not one
        // that runs while recorded. Recording in memory alone therefore never starts a real
        // command.
        CommandResult r;
        r.error = "Not started: " + program + " (launches are being recorded).";
        return r;
    }
    return native::run(program, args, timeout, extra_env);
}

// ---------------------------------------------------------------- file identity

namespace {
std::atomic<FileIdentityHook> g_identity_hook{nullptr};
}  // namespace

void set_file_identity_hook_for_testing(FileIdentityHook hook) { g_identity_hook.store(hook); }

namespace native {
void apply_file_identity_hook(const std::string& path, FileIdentity& identity) {
    // The pointer is loaded once into a local, so the one tested is the one called even if another
    // thread clears the hook in between. A file that was not found is left untouched.
    if (const FileIdentityHook hook = g_identity_hook.load(); hook && identity.found) hook(path, identity);
}
}  // namespace native

// ---------------------------------------------------------------- files in use

namespace {
std::vector<std::string> g_files_in_use;  // under g_mutex

// The form the test list compares: lower case, one separator.
std::string in_use_key(const std::string& path) {
    // Both sides of the comparison go through this, so C:\Data\A.txt and c:/data/a.txt give the
    // same key.
    std::string key = path;
    for (char& c : key) c = c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c)));
    return key;
}
}  // namespace

void set_files_in_use_for_testing(const std::vector<std::string>& paths) {
    Guard g(g_mutex);
    // Each call replaces the whole list; an empty one switches the test answers off.
    g_files_in_use.clear();
    for (const std::string& p : paths) g_files_in_use.push_back(in_use_key(p));
}

bool file_in_use(const std::string& path) {
    if (path.empty()) return false;
    {
        Guard g(g_mutex);
        // The list can only add files in use: a path that is not on it still gets the real check
        // below, which runs after the lock is released.
        if (!g_files_in_use.empty()) {
            const std::string key = in_use_key(path);
            for (const std::string& held : g_files_in_use)
                if (held == key) return true;
        }
    }
    return native::file_in_use(path);
}

}  // namespace hub::platform
