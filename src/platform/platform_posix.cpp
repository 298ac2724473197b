// Substitute platform used off Windows.
//
// Registry: a JSON file named by ORVANDEL_HUB_REGISTRY_FILE, an object of full
// key paths to objects of value name -> string or integer. Keys and value names
// match without regard to case, "HKLM"/"HKCU" stand for the two hives, and both
// 32- and 64-bit views read the same file. A key exists when it, or a key below
// it, is in the file (as in the real registry). Unset or unreadable: nothing.
//
// Processes: posix_spawn with an argument list, never a shell. Opening a page,
// folder or file uses xdg-open; an elevated start is a plain start.
#include <dlfcn.h>
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/platform.h"
#include "platform/platform_native.h"
#include "platform/file_copy.h"

// Serves the platform layer on Linux: registry questions answered from a parsed file, file
// identity, times and locks through system calls, and programs started with posix_spawn. Registry
// calls lower-case the asked key and compare it part by part with a cached parse, which a mutex
// guards. Starts go through a shared attribute holder: the detached ones hand the child to a
// reaping thread, while the captured one polls a pipe until the child ends or its time is up. File
// calls that record or lock something work on the open descriptor rather than the name, so the
// answer belongs to the file actually opened. A taken lock is a descriptor number that the caller
// passes back for writing and releasing.
extern char** environ;

namespace hub::platform {

namespace {

// ---------------------------------------------------------------- registry file

std::string lower(std::string s) {
    // ASCII letters alone are folded, independent of the locale; the bytes of longer UTF-8
    // characters stay as they are, so "Ä" and "ä" remain different names.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Splits at backslashes and drops empty parts, so stray or doubled separators do not matter:
// "\HKCU\\Software\" gives "HKCU" and "Software". A path of backslashes alone gives no parts.
std::vector<std::string> split_key(const std::string& path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '\\') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

std::optional<Hive> hive_of(const std::string& name) {
    const std::string n = lower(name);
    if (n == "hkcu" || n == "hkey_current_user") return Hive::CurrentUser;
    if (n == "hklm" || n == "hkey_local_machine") return Hive::LocalMachine;
    return std::nullopt;
}

// One key of the file. parts and lower_parts run in step, index for index, with the hive name
// already removed: matching uses the lower-case ones, answers to callers the spelled ones.
struct FileKey {
    Hive hive;
    std::vector<std::string> parts;        // as spelled in the file
    std::vector<std::string> lower_parts;  // for matching
    std::map<std::string, RegValue> values;  // by lower-case value name
};

// The last parse together with the path, write time and size it was made from; a difference in one
// of the three makes the parse stale.
struct RegistryFile {
    std::string path;
    std::filesystem::file_time_type mtime{};
    std::uintmax_t size = 0;
    bool loaded = false;
    std::vector<FileKey> keys;
};

// Guards g_reg, which is checked and refilled in one step by registry_keys.
std::mutex g_reg_mutex;
RegistryFile g_reg;

std::vector<FileKey> parse_registry_file(const std::string& path) {
    std::vector<FileKey> keys;
    std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
    if (!in) return keys;
    std::stringstream ss;
    ss << in.rdbuf();
    // The ordered form keeps the file's key order, on which the "later spelling wins" rule and the
    // order of listed subkeys rest. With exceptions off, bad JSON gives a discarded value, which
    // fails the object test below and ends as no keys.
    const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(ss.str(), nullptr, false);
    if (!doc.is_object()) return keys;
    for (const auto& [key_path, body] : doc.items()) {
        auto parts = split_key(key_path);
        if (parts.empty()) continue;
        auto hive = hive_of(parts.front());
        if (!hive) continue;
        parts.erase(parts.begin());
        // The hive's name is gone from parts by now, so "HKCU\Software\A" is stored as CurrentUser
        // with two parts, and "HKCU" alone as a key with none.
        FileKey k{*hive, parts, {}, {}};
        for (const auto& p : parts) k.lower_parts.push_back(lower(p));
        if (body.is_object()) {
            for (const auto& [name, v] : body.items()) {
                // Names are folded before storing, so two spellings of one value name share an
                // entry and the later one replaces the earlier.
                if (v.is_string()) k.values[lower(name)] = v.get<std::string>();
                else if (v.is_number_integer() && !(v.is_number_unsigned() &&
                                                     v.get<std::uint64_t>() > std::uint64_t(INT64_MAX)))
                    k.values[lower(name)] = v.get<std::int64_t>();
                // Other kinds (fractions, booleans, lists) have no registry form: left out.
            }
        }
        // Added even when the body is no object or holds no usable value: the key then exists
        // without values.
        keys.push_back(std::move(k));
    }
    return keys;
}

// The file's keys, read again whenever the file changes. Empty when unset or unreadable.
std::vector<FileKey> registry_keys() {
    const std::string path = seams().registry_file;
    std::lock_guard<std::mutex> lock(g_reg_mutex);
    if (path.empty()) return {};
    std::error_code ec;
    const auto mtime = std::filesystem::last_write_time(std::filesystem::path(std::u8string(path.begin(), path.end())), ec);
    if (ec) return {};
    const auto size = std::filesystem::file_size(std::filesystem::path(std::u8string(path.begin(), path.end())), ec);
    if (ec) return {};
    // Parses again on the first use, on another path, or on a changed write time or size. An
    // unreadable parse is cached as an empty list under the same rule.
    if (!g_reg.loaded || g_reg.path != path || g_reg.mtime != mtime || g_reg.size != size) {
        g_reg.keys = parse_registry_file(path);
        g_reg.path = path;
        g_reg.mtime = mtime;
        g_reg.size = size;
        g_reg.loaded = true;
    }
    return g_reg.keys;
}

std::vector<std::string> lower_parts(const std::string& key_path) {
    auto parts = split_key(key_path);
    for (auto& p : parts) p = lower(p);
    return parts;
}

// Compares whole parts, so "Soft" is no prefix of "Software". An empty prefix matches every key.
bool starts_with_parts(const std::vector<std::string>& whole, const std::vector<std::string>& prefix) {
    if (whole.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (whole[i] != prefix[i]) return false;
    return true;
}

// ---------------------------------------------------------------- processes

std::string errno_text(int err) { return std::strerror(err); }

// The regular-file test is needed because folders usually carry the execute bit too and would pass
// access alone.
bool is_executable_file(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// Looks a bare program name up in PATH, skipping empty and relative entries so
// the working folder is never searched.
std::string search_path(const std::string& name) {
    auto path = get_env("PATH");
    if (!path) return {};
    std::stringstream ss(*path);
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        if (dir.empty() || dir.front() != '/') continue;
        const std::string candidate = (std::filesystem::path(dir) / name).string();
        if (is_executable_file(candidate)) return candidate;
    }
    return {};
}

// A program given with a folder is used as it is; a bare name is looked up in PATH.
std::string resolve_program(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    return search_path(program);
}

// The pointers lead into program and args, so both must outlive the returned list and stay
// unchanged until the spawn call is done. The closing null ends the list for the new program.
std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Owns the spawn attributes and file actions for one start; the destructor frees both on each way
// out, so callers can return early.
struct SpawnAttr {
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    explicit SpawnAttr(bool own_group) {
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_init(&actions);
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        // Ignored signals and the blocked mask pass through exec. Resetting both keeps the hub's
        // own signal setup from making a child deaf to, say, SIGTERM or SIGPIPE.
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setsigmask(&attr, &none);
        short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
        if (own_group) {
            flags |= POSIX_SPAWN_SETPGROUP;
            // Group 0 means a new group whose id is the child's own pid. The time-out in run
            // relies on this when it signals -pid.
            posix_spawnattr_setpgroup(&attr, 0);
        }
        posix_spawnattr_setflags(&attr, flags);
    }
    ~SpawnAttr() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
};

// Starts a program with its standard streams on /dev/null; `pid` is set when it started.
LaunchResult spawn_quiet(const std::string& program, const std::vector<std::string>& args,
                         const std::string& working_dir, pid_t& pid) {
    const std::string exe = resolve_program(program);
    if (exe.empty()) return {false, "The program was not found: " + program};
    SpawnAttr sa(true);
    // Close-on-exec covers this descriptor itself; the copies made onto 0, 1 and 2 do not inherit
    // the flag and stay open in the child.
    const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devnull >= 0)
        for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_adddup2(&sa.actions, devnull, fd);
    // The folder change happens in the child alone; the hub's own working folder, shared by its
    // threads, never moves.
    if (!working_dir.empty()) posix_spawn_file_actions_addchdir_np(&sa.actions, working_dir.c_str());
    auto argv = argv_of(program, args);
    // The resolved path is what runs, while argv[0] keeps the name as the caller wrote it. The
    // error comes back as the return value, not in errno.
    const int rc = posix_spawn(&pid, exe.c_str(), &sa.actions, &sa.attr, argv.data(), environ);
    if (devnull >= 0) ::close(devnull);
    if (rc != 0) return {false, "Could not start " + program + ": " + errno_text(rc)};
    return {true, {}};
}

LaunchResult spawn_detached(const std::string& program, const std::vector<std::string>& args,
                            const std::string& working_dir) {
    pid_t pid = 0;
    // Success here means that the program started; how it ends is not reported to the caller.
    LaunchResult r = spawn_quiet(program, args, working_dir, pid);
    if (!r.ok) return r;
    // Nobody waits for a detached program; reap it so it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return r;
}

// Entries named in extra are dropped from the inherited list before the new ones are appended.
// With extra {"LANG": "C"}, "LANG=de_DE" goes and "LANG=C" comes last; without the drop a lookup
// could find the old entry first.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        const auto eq = entry.find('=');
        // An entry without '=' gives npos, so the whole entry counts as its name.
        const std::string name = entry.substr(0, eq);
        if (extra.count(name)) continue;
        env.push_back(std::move(entry));
    }
    for (const auto& [k, v] : extra) env.push_back(k + "=" + v);
    return env;
}

}  // namespace

// ---------------------------------------------------------------- registry

std::optional<RegValue> registry_read(Hive hive, const std::string& key_path, const std::string& value_name,
                                      RegView) {
    const auto want = lower_parts(key_path);
    const std::string name = lower(value_name);
    std::optional<RegValue> found;
    for (const auto& k : registry_keys()) {
        if (k.hive != hive || k.lower_parts != want) continue;
        auto it = k.values.find(name);
        if (it != k.values.end()) found = it->second;  // a later spelling of the same key wins
    }
    return found;
}

bool registry_key_exists(Hive hive, const std::string& key_path, RegView) {
    const auto want = lower_parts(key_path);
    // A key below is enough: with just "HKCU\Software\A\B" in the file, "Software\A" exists as
    // well. An empty path exists as soon as the hive has one key.
    for (const auto& k : registry_keys())
        if (k.hive == hive && starts_with_parts(k.lower_parts, want)) return true;
    return false;
}

std::vector<std::string> registry_subkeys(Hive hive, const std::string& key_path, RegView) {
    const auto want = lower_parts(key_path);
    std::vector<std::string> names;
    std::vector<std::string> seen;
    for (const auto& k : registry_keys()) {
        // A key must be strictly deeper than the asked one, which also makes the index want.size()
        // below valid.
        if (k.hive != hive || k.lower_parts.size() <= want.size() || !starts_with_parts(k.lower_parts, want))
            continue;
        // The part right after the asked path is the child. For "Software", the key
        // "Software\Vendor\App" gives "Vendor", once, in the spelling met first.
        const std::string& child = k.lower_parts[want.size()];
        if (std::find(seen.begin(), seen.end(), child) != seen.end()) continue;
        seen.push_back(child);
        names.push_back(k.parts[want.size()]);
    }
    return names;
}

// ---------------------------------------------------------------- process identity

std::string enable_dpi_awareness() { return {}; }
bool set_app_user_model_id(const std::string&) { return false; }

void release_free_heap() {
#if defined(__GLIBC__)
    // Returns free heap memory to the system, which glibc may otherwise keep for later
    // allocations.
    malloc_trim(0);
#endif
}

void* open_shared_library(const std::string& name, std::string& error) {
    // RTLD_NOW makes a library with unresolved functions fail here, with a message, instead of at
    // a later call; RTLD_LOCAL keeps its symbols out of the lookup for libraries loaded later.
    void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = why ? why : "unknown reason";
    }
    return library;
}

void* shared_library_symbol(void* library, const char* name) { return library ? dlsym(library, name) : nullptr; }

void close_shared_library(void* library) {
    if (library) dlclose(library);
}

bool bring_process_window_forward(long) { return false; }

// ---------------------------------------------------------------- folders and files

std::string executable_path() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

std::string known_folder(KnownFolder folder) {
    auto env = [](const char* name) {
        auto v = get_env(name);
        return v ? *v : std::string();
    };
    auto profile = [&] {
        const std::string p = env("USERPROFILE");
        return p.empty() ? env("HOME") : p;
    };
    // An empty base stays empty, so an unset variable gives "no such folder" instead of a path at
    // the root such as "/Windows".
    auto below = [](const std::string& base, const char* name) { return base.empty() ? base : base + "/" + name; };
    switch (folder) {
        case KnownFolder::Profile: return profile();
        case KnownFolder::LocalAppData: return env("LOCALAPPDATA");
        case KnownFolder::RoamingAppData: return env("APPDATA");
        case KnownFolder::Documents: return below(profile(), "Documents");
        case KnownFolder::ProgramData: return below(env("ORVANDEL_HUB_SYSTEM_ROOT"), "ProgramData");
        case KnownFolder::ProgramFiles: return below(env("ORVANDEL_HUB_SYSTEM_ROOT"), "Program Files");
        case KnownFolder::ProgramFilesX86: return below(env("ORVANDEL_HUB_SYSTEM_ROOT"), "Program Files (x86)");
        case KnownFolder::DriveC: return env("ORVANDEL_HUB_SYSTEM_ROOT");
        case KnownFolder::Windows: return below(env("ORVANDEL_HUB_SYSTEM_ROOT"), "Windows");
    }
    return {};
}

std::string extended_length_path(const std::string& path) { return path; }

// Looks at the name itself without following it, so a link whose target is gone still counts as a
// link.
bool is_link_path(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::error_code copy_file_replacing(const std::string& from, const std::string& to) {
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    return ec;
}

namespace {
// statx of `path` from `dir` (with AT_EMPTY_PATH: the open file `dir` itself), never through a
// link. The birth time only where the file system reports one (tmpfs before Linux 5.18 does not).
FileIdentity identity_at(int dir, const char* path, int flags) {
    FileIdentity id;
    struct statx st {};
    if (::statx(dir, path, flags | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) return id;
    // Reached once statx has answered; a failed read returns the untouched identity above.
    id.found = true;
    id.volume = std::uint64_t(makedev(st.stx_dev_major, st.stx_dev_minor));  // as st_dev, which earlier records hold
    id.index = std::uint64_t(st.stx_ino);
    id.folder = S_ISDIR(st.stx_mode);
    id.size = id.folder ? 0 : std::uint64_t(st.stx_size);
    id.links = std::uint64_t(st.stx_nlink);
    // The mask tells whether the file system filled the birth time in, and a zero time is treated
    // as absent too. birth and stable are set together: 5 s and 20 ns become 5000000020.
    if ((st.stx_mask & STATX_BTIME) != 0 && (st.stx_btime.tv_sec > 0 || st.stx_btime.tv_nsec > 0)) {
        id.birth = std::uint64_t(st.stx_btime.tv_sec) * 1000000000u + st.stx_btime.tv_nsec;
        id.stable = true;
    }
    return id;
}
}  // namespace

NewFile create_file_new(const std::string& path) {
    NewFile out;
    // O_EXCL makes the call fail on an existing name, a link included, so a file opened here is
    // one made here. The umask still narrows the 0666.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        out.error = std::error_code(errno, std::generic_category());
        return out;
    }
    // Asked of the descriptor, not the path, so a rename or swap of the name in between cannot
    // give another file's identity.
    out.identity = identity_at(fd, "", AT_EMPTY_PATH);
    // Once fdopen succeeds the stream owns the descriptor, and closing the stream closes it; until
    // then it has to be closed here.
    if (!out.identity.found || !(out.file = ::fdopen(fd, "wb"))) {
        out.error = std::error_code(errno ? errno : EIO, std::generic_category());
        out.identity = {};
        ::close(fd);
        return out;
    }
    native::apply_file_identity_hook(path, out.identity);
    return out;
}

bool copy_file_times(const std::string& from, const std::string& to) {
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0) return false;
    // Copies access and write time with their nanoseconds. Both calls follow links, so the times
    // are those of the targets.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return ::utimensat(AT_FDCWD, to.c_str(), times, 0) == 0;
}

std::string link_final_path(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::canonical(path, ec);
    return ec ? std::string() : p.string();
}

bool copy_file_attributes(const std::string& from, const std::string& to) {
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0) return false;
    // The mask removes the file type bits and keeps the permissions with setuid, setgid and
    // sticky.
    return ::chmod(to.c_str(), st.st_mode & 07777) == 0;
}

bool file_is_read_only(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Read-only means that nobody has a write bit: 0444 qualifies, 0464 does not. Links and
    // folders were answered false above.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool set_file_read_only(const std::string& path, bool read_only) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Setting clears the three write bits, clearing gives back the owner's alone, so a round trip
    // can lose some: 0664 becomes 0444 and then 0644.
    const mode_t mode = read_only ? (st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (st.st_mode | S_IWUSR);
    return ::chmod(path.c_str(), mode & 07777) == 0;
}

FileIdentity file_identity(const std::string& path) {
    FileIdentity id = identity_at(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW);
    native::apply_file_identity_hook(path, id);
    return id;
}

// Ticks are nanoseconds since 1970 here. write_ticks_now and write_time_resolution_ticks use the
// same unit, so the three can be compared and subtracted.
std::optional<std::int64_t> file_write_ticks(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::int64_t write_ticks_now() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Tells how far apart two writes may lie and still show the same time: 2 s on FAT and exFAT, 1 s
// where the file's time has no fraction, else 20 ms. The volume test comes first because FAT times
// have no fraction either and would get the shorter answer.
std::int64_t write_time_resolution_ticks(const std::string& path) {
    constexpr std::int64_t second = 1000000000;
    struct statfs vol {};
    if (::statfs(path.c_str(), &vol) == 0 && (vol.f_type == 0x4d44 /* FAT */ || vol.f_type == 0x2011BAB0 /* exFAT */))
        return 2 * second;
    // ext2 and the like keep whole seconds; which volume does is not told, its times show it.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && st.st_mtim.tv_nsec == 0) return second;
    // A write takes its time from the kernel's coarse clock, which moves once a tick.
    return 20'000'000;
}

// Opens or makes the file, checks what was opened, then locks it without waiting. On success the
// handle is the open descriptor, which the caller must give to release_file_lock; on the other
// ways out a descriptor that was opened is closed here.
FileLock take_file_lock(const std::string& path) {
    FileLock lock;
    // Made here when missing (then it is ours for certain), else opened as it is; never through a link.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
        lock.created = true;
    } else if (errno == EEXIST) {
        // O_NONBLOCK keeps the open itself from waiting when the name turns out to be a device or
        // pipe, which the check below then refuses.
        fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    }
    if (fd < 0) {
        // A link at the name makes the first open answer EEXIST and this second one ELOOP, through
        // O_NOFOLLOW.
        lock.error = errno == ELOOP ? std::string("it is a link to another file, which the hub never writes through")
                                    : errno_text(errno);
        return lock;
    }
    struct stat st {};
    // Tested on the open descriptor, so the answer holds for the very file that gets locked. More
    // than one link means that writing here would change a file known under another name.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        const bool read = ::fstat(fd, &st) == 0;
        ::close(fd);
        lock.error = !read ? errno_text(errno)
                     : !S_ISREG(st.st_mode) ? std::string("it is not a plain file")
                                            : std::string("it is a second name of another file (a hard link)");
        return lock;
    }
    // flock, not fcntl: an fcntl lock is the whole process's, so a second open in it would
    // share it, and closing any descriptor of the file would drop it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept before close, which may overwrite errno.
        const int err = errno;
        ::close(fd);
        // With LOCK_NB this error means that another open of the file holds the lock: an expected
        // outcome, reported apart from real errors.
        if (err == EWOULDBLOCK)
            lock.outcome = FileLockOutcome::HeldElsewhere;
        else
            lock.error = errno_text(err);
        return lock;
    }
    lock.outcome = FileLockOutcome::Taken;
    lock.handle = fd;
    return lock;
}

// Replaces the whole content through the locked descriptor. Truncating first leaves no tail of a
// longer earlier text.
bool write_locked_file(std::intptr_t handle, const std::string& text) {
    const int fd = int(handle);
    if (handle < 0 || ::ftruncate(fd, 0) != 0) return false;
    std::size_t done = 0;
    while (done < text.size()) {
        // One call may write less than asked: if 4 of 10 bytes go out, the next round writes the
        // other 6 at offset 4. The explicit offset makes the descriptor's own position irrelevant.
        const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

void release_file_lock(std::intptr_t handle) {
    // Closing the descriptor drops the flock. It was opened close-on-exec, so programs started
    // meanwhile do not keep the lock alive.
    if (handle >= 0) ::close(int(handle));
}

// ---------------------------------------------------------------- tools

std::string find_system_tool(const std::string& name) {
    // Takes bare names alone; a separator of either kind gives nothing, so a caller cannot reach a
    // file by path through this lookup.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return {};
    // Windows tools (powershell.exe, tasklist.exe, sc.exe) do not exist here.
    if (name.size() >= 4 && lower(name.substr(name.size() - 4)) == ".exe") return {};
    return search_path(name);
}

// ---------------------------------------------------------------- native starts

namespace native {

LaunchResult shell_open(const std::string& target) {
    // Checked ahead of the start so that the message names the missing opener and the target.
    if (search_path("xdg-open").empty())
        return {false, "No program to open it was found (xdg-open is not installed): " + target};
    return spawn_detached("xdg-open", {target}, {});
}

LaunchResult start(const std::string& program, const std::vector<std::string>& args, const std::string& working_dir,
                   bool /*elevated: there is no elevation here, the program starts directly*/) {
    return spawn_detached(program, args, working_dir);
}

LaunchResult shell_start(const std::string& program, const std::string& working_dir, bool wait) {
    if (!wait) return spawn_detached(program, {}, working_dir);
    pid_t pid = 0;
    LaunchResult r = spawn_quiet(program, {}, working_dir, pid);
    if (!r.ok) return r;
    int status = 0;
    // A signal can interrupt the wait, which is then simply repeated. The exit status is collected
    // but not judged: a program that ends with an error still counts as started.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return {false, "Could not wait for " + program + ": " + errno_text(errno)};
    }
    return r;
}

bool file_in_use(const std::string&) { return false; }  // nothing here keeps a file from being replaced

bool runs_while_recorded(const std::string& program) {
    // A bare Windows tool name (powershell.exe, tasklist.exe) never exists here.
    const bool bare = program.find('/') == std::string::npos;
    if (bare && program.size() >= 4 && lower(program.substr(program.size() - 4)) == ".exe") return false;
    // A path with a folder comes back from resolve_program unchecked, hence the second test.
    const std::string exe = resolve_program(program);
    return !exe.empty() && is_executable_file(exe);
}

// Runs a program with its output captured and a time limit. A failed start leaves started unset
// and fills error; a time-out sets timed_out and exit code -1 and keeps the output read so far.
CommandResult run(const std::string& program, const std::vector<std::string>& args, std::chrono::milliseconds timeout,
                  const std::map<std::string, std::string>& extra_env) {
    CommandResult r;
    const std::string exe = resolve_program(program);
    if (exe.empty()) {
        r.error = "The program was not found: " + program;
        return r;
    }
    int fds[2];
    // Close-on-exec on both ends: a program started by another thread at this moment would
    // otherwise hold the write end, and the end of the output would not show.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        r.error = "Could not start " + program + ": " + errno_text(errno);
        return r;
    }
    SpawnAttr sa(true);
    // Standard input is empty, so a program that asks for input gets end of file instead of
    // waiting. Output and errors share one pipe and arrive in the order written.
    posix_spawn_file_actions_addopen(&sa.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&sa.actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&sa.actions, fds[1], 2);
    auto argv = argv_of(program, args);
    auto env = environment_with(extra_env);
    // These pointers lead into the strings of env, which must not change or go away before the
    // spawn.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exe.c_str(), &sa.actions, &sa.attr, argv.data(), envp.data());
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        r.error = "Could not start " + program + ": " + errno_text(rc);
        return r;
    }
    r.started = true;

    // The steady clock is not moved by changes to the system time, so the limit stays what the
    // caller gave.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool eof = false, exited = false;
    int status = 0;
    char buf[8192];
    while (true) {
        if (!exited) {
            // WNOHANG only asks. Once the child is collected its pid may be reused, so exited
            // stops further waits and keeps the kill below from being reached.
            const pid_t w = ::waitpid(pid, &status, WNOHANG);
            if (w == pid) exited = true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Tested after the wait above, so a program that ended just in time is not reported as
        // timed out; its remaining output is still drained.
        if (!exited && left.count() <= 0) break;
        if (eof && exited) break;
        if (eof) {  // output closed, program still running: wait for its end
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(5, left.count())));
            continue;
        }
        // After the program ended, only drain what is already there: a child it
        // left running may keep the pipe open for good.
        pollfd p{fds[0], POLLIN, 0};
        // At most 20 ms per poll, so the loop soon notices an ended program whose pipe is still
        // held open. After the end the poll does not wait, and an empty pipe finishes the loop.
        const int wait_ms = exited ? 0 : int(std::min<long long>(left.count(), 20));
        const int n = ::poll(&p, 1, wait_ms);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (exited) break;
            continue;
        }
        const ssize_t got = ::read(fds[0], buf, sizeof buf);
        if (got > 0) r.output.append(buf, size_t(got));
        else if (got == 0 || errno != EINTR) eof = true;
    }
    ::close(fds[0]);
    if (!exited) {
        ::kill(-pid, SIGKILL);  // the whole group: the program and what it started
        ::kill(pid, SIGKILL);
        // The killed child is collected here so that it leaves no zombie.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        r.timed_out = true;
        r.exit_code = -1;
        return r;
    }
    // A program ended by a signal gets 128 plus its number, as shells report it: SIGKILL, 9, gives
    // 137.
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) r.exit_code = 128 + WTERMSIG(status);
    return r;
}

}  // namespace native

}  // namespace hub::platform
