// The one interface between the hub and Windows.
//
// platform_win32.cpp implements it with Win32 and the standard library only;
// platform_posix.cpp is the substitute used on other systems. Everything here is
// plain C++ (UTF-8 std::string for texts and paths) so both build without Qt.
//
// Three environment seams, read once (see `seams()`):
//   ORVANDEL_HUB_REGISTRY_FILE  JSON file standing for the registry (substitute only)
//   ORVANDEL_HUB_TEST_ORIGIN    origin that replaces the scheme and host of fixed addresses
//   ORVANDEL_HUB_LAUNCH_LOG     file that records every start/open instead of doing it
// and one read at every call, by the substitute only (see `known_folder`):
//   ORVANDEL_HUB_SYSTEM_ROOT    folder standing for the system drive
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace hub::platform {

// True in the Windows build only (unlike is_windows(), which the seams can turn on).
#ifdef _WIN32
inline constexpr bool WINDOWS_BUILD = true;
inline constexpr const char* NATIVE_LINE_BREAK = "\r\n";
#else
inline constexpr bool WINDOWS_BUILD = false;
inline constexpr const char* NATIVE_LINE_BREAK = "\n";
#endif

// ---------------------------------------------------------------- environment
// The only place the process environment is read.
std::optional<std::string> get_env(const std::string& name);
void set_env(const std::string& name, const std::string& value);
void unset_env(const std::string& name);

struct Seams {
    std::string registry_file;  // empty: unset
    std::string test_origin;    // empty: unset, else e.g. "http://127.0.0.1:8765"
    std::string launch_log;     // empty: unset
    bool any() const { return !registry_file.empty() || !test_origin.empty() || !launch_log.empty(); }
};

// The seams as read at the first call. Tests that change the variables call reload_seams().
const Seams& seams();
void reload_seams();

// True on Windows, and on the substitute when any seam is set (so the Windows
// branches of the hub run here against the seams).
bool is_windows();

// Test switch: force the substitute to present Windows (true) or not (false),
// or go back to the seam rule (nullopt). No effect on the Win32 build.
void force_windows_mode_for_testing(std::optional<bool> on);

// ---------------------------------------------------------------- folders and files
// Full path of the running program; "" when it cannot be found out.
std::string executable_path();

// The home folder from the environment: USERPROFILE, then HOME (the other way
// round off Windows); empty values are skipped, "" when neither is set.
std::string home_dir();

// The user's and the system's folders the hub installs into or reads from.
enum class KnownFolder {
    Profile,          // C:\Users\<name>
    LocalAppData,     // ...\AppData\Local
    RoamingAppData,   // ...\AppData\Roaming
    Documents,
    ProgramData,      // C:\ProgramData
    ProgramFiles,     // C:\Program Files
    ProgramFilesX86,  // C:\Program Files (x86)
    DriveC,           // C:\ itself, for the few fixed folders of drive C:
    Windows,          // C:\Windows
};
// Windows answers the shell's known folder. The substitute maps each to a place
// a test can redirect: Profile is USERPROFILE (else HOME), LocalAppData and
// RoamingAppData are LOCALAPPDATA and APPDATA, Documents is <Profile>/Documents,
// the three system folders are "ProgramData", "Program Files" and
// "Program Files (x86)" below ORVANDEL_HUB_SYSTEM_ROOT, DriveC is that folder itself
// and Windows its "Windows". "" when unknown or unset.
std::string known_folder(KnownFolder folder);

// The form of a path that Windows file calls take at any length. A full path ("C:\...",
// "\\server\share\...") of LONG_PATH_FROM characters or more becomes "\\?\C:\..." or
// "\\?\UNC\server\share\...", read first as Windows reads a path (either separator, "." and
// "..", trailing dots and spaces). Anything else (a shorter path, a relative one, a device, one
// in that form already), and every path off Windows, comes back as given: a shorter path works
// without the form, while msvcrt.dll's stat (under mingw's std::filesystem) refuses any path
// holding a "?", and libstdc++ misreads the form's drive root.
std::string extended_length_path(const std::string& path);
// MAX_PATH less the 12 characters Windows keeps back when it creates a folder.
inline constexpr std::size_t LONG_PATH_FROM = 248;
// The path without that form's prefix, as its user knows it; as given when it has none.
std::string without_extended_length_prefix(const std::string& path);
// The length Windows counts for a path (UTF-16 units), and the longest path an outside tool
// (tar, 7-Zip, UnRAR) takes as an argument there: MAX_PATH less the closing null.
std::size_t windows_path_length(const std::string& path);
inline constexpr std::size_t TOOL_PATH_LIMIT = 259;

// fopen by a UTF-8 path (through the wide name on Windows, so any folder name
// works, at any length); null with errno set on failure.
std::FILE* open_c_file(const std::string& path, const char* mode);
// True when the path itself (never followed) is a link or a mount point: on Windows a
// reparse point whose tag names another place, or that reports no tag (Wine's links);
// elsewhere a symbolic link. False when it is missing.
bool is_link_path(const std::string& path);
// Forces what was written to `f` (already flushed) to the disk; false with errno set.
bool sync_c_file(std::FILE* f);
// Gives `to` the access and modification times of `from` (on Windows the
// modification time). False when either cannot be read or set.
bool copy_file_times(const std::string& from, const std::string& to);
// The full path of the file or folder `path` leads to in the end, through every link on the
// way (on Windows symbolic links and junctions too); "" when nothing is there (a dangling
// link) or it cannot be asked.
std::string link_final_path(const std::string& path);
// Gives `to` what a file written anew in place of `from` must keep of it: on Windows the
// hidden, system, archive and not-indexed attributes (never read-only, so `to` can still be
// removed), elsewhere the permission bits. False when either cannot be read or set.
bool copy_file_attributes(const std::string& from, const std::string& to);
// The read-only mark of a file, which keeps Windows from replacing or deleting it: on Windows
// its read-only attribute, elsewhere a mode without any write permission bit. False when the
// file is missing or cannot be asked.
bool file_is_read_only(const std::string& path);
// Sets or clears that mark (elsewhere: takes every write bit away, or gives the owner's back);
// the file's other attributes stay. False, with nothing changed, when it cannot be set.
bool set_file_read_only(const std::string& path, bool read_only);
// What names one file or folder on its volume, read without following a link: on Windows the
// volume serial, file index and creation time, read from one handle; elsewhere the device,
// inode and birth time (statx). A number alone comes back: a file made after one is deleted
// often gets its number, so the birth time tells the two apart. `found` false when nothing is
// there or it cannot be read.
struct FileIdentity {
    bool found = false;
    std::uint64_t volume = 0, index = 0;
    std::uint64_t size = 0;   // a file's length; 0 for a folder
    std::uint64_t links = 0;  // names the file has (hard links)
    bool folder = false;
    std::uint64_t birth = 0;  // birth time, nanoseconds since 1970 (UTC); 0 when the file system keeps none
    // The volume, number and birth time name this one file for its life: false without a birth
    // time, and on Windows on FAT, FAT32 and exFAT volumes, whose file numbers move.
    bool stable = false;
};
FileIdentity file_identity(const std::string& path);
// A file's write time in the platform's own ticks: on Windows 100 ns units since 1601 (its
// FILETIME, read from a handle), elsewhere nanoseconds since 1970; nullopt when nothing is there
// or it cannot be read. A link is read itself, never followed.
std::optional<std::int64_t> file_write_ticks(const std::string& path);
// The system clock now, in those ticks.
std::int64_t write_ticks_now();
// How finely the volume holding `path` keeps write times, in those ticks, with the clock a write
// takes its time from: FAT and exFAT 2 s, a volume that keeps whole seconds 1 s, else the
// system's coarse clock (some milliseconds).
std::int64_t write_time_resolution_ticks(const std::string& path);
// Test switch: runs on every identity file_identity and create_file_new answer (a file number
// the kernel gave again, a file system without birth times); nullptr turns it off.
using FileIdentityHook = void (*)(const std::string& path, FileIdentity& identity);
void set_file_identity_hook_for_testing(FileIdentityHook hook);
// An exclusive hold on a file, which the system lets go when the process ends, however it ends:
// on Windows a lock of one byte far past the file's end (LockFileEx), so the file stays readable;
// elsewhere flock. The file is made when missing, and a try never changes what it holds. It is
// opened without following a link (a symbolic link, a junction, a mount point), and one that
// is no plain file with a single name (a hard link to another file) is refused. The hold
// belongs to this one handle: a second take in the same process is refused too. A program the
// process starts never inherits it; a child it forks (tests) shares it.
enum class FileLockOutcome { Taken, HeldElsewhere, Failed };
struct FileLock {
    FileLockOutcome outcome = FileLockOutcome::Failed;
    std::intptr_t handle = -1;  // Taken: the open file
    std::string error;          // Failed: the system's reason
    bool created = false;       // Taken: this take made the file
};
FileLock take_file_lock(const std::string& path);
// Replaces what the locked file holds with `text`; false when it cannot be written.
bool write_locked_file(std::intptr_t handle, const std::string& text);
// Lets the hold go and closes the file (a forked child still holding it open keeps the hold).
void release_file_lock(std::intptr_t handle);

long process_id();
// The local calendar time of `t`; false when it cannot be expressed.
bool local_time(std::time_t t, std::tm& out);

// ---------------------------------------------------------------- files in use
// True when another program holds the file so that it cannot be replaced or deleted now: on
// Windows a handle that shares no writing or deleting (a pak the game reads), or a mapped image
// (a loaded DLL), read-only files too: a read-only file refuses writing to everyone, so its
// attribute is taken off for the one question and put back at once. False for a file that is
// free, missing or a folder, and always off Windows but for the test list below.
bool file_in_use(const std::string& path);
// Test switch: these files answer as in use (compared without letter case, either separator),
// in both builds, besides what Windows says; an empty list turns it off.
void set_files_in_use_for_testing(const std::vector<std::string>& paths);

// ---------------------------------------------------------------- registry
enum class Hive { CurrentUser, LocalMachine };
enum class RegView { Default, View32, View64 };

using RegValue = std::variant<std::string, std::int64_t>;

// A value of a key, or nothing when the key or the value is missing or the
// registry is not available. Never throws.
std::optional<RegValue> registry_read(Hive hive, const std::string& key_path, const std::string& value_name,
                                      RegView view = RegView::Default);
// Text form of a value (numbers in decimal), or nothing.
std::optional<std::string> registry_read_string(Hive hive, const std::string& key_path,
                                                const std::string& value_name, RegView view = RegView::Default);
bool registry_key_exists(Hive hive, const std::string& key_path, RegView view = RegView::Default);
// Names of the direct sub-keys of a key (uninstall entries); empty when missing.
std::vector<std::string> registry_subkeys(Hive hive, const std::string& key_path, RegView view = RegView::Default);

// ---------------------------------------------------------------- process identity
// Per-monitor DPI awareness, tried newest API first; the first function that
// exists is called and ends the chain, whatever it answers. Answers which one
// was called ("per_monitor_v2", "per_monitor", "system"), "" when none exists
// (always "" off Windows).
std::string enable_dpi_awareness();
// The taskbar identity; false when it could not be set (or off Windows).
bool set_app_user_model_id(const std::string& id);
// Hands the heap's free pages back to the system (after start-up, whose peak is over);
// does nothing where the C library keeps no such pages.
void release_free_heap();
// A shared library opened while the program runs, for one it needs only now and then (its
// start-up work and memory stay out of the window's start). nullptr when it cannot be opened,
// with the system's reason in `error`. The symbol is nullptr when the library lacks it.
void* open_shared_library(const std::string& name, std::string& error);
void* shared_library_symbol(void* library, const char* name);
void close_shared_library(void* library);
// Brings the top-level window of process `pid` to the front, restored when minimised. False when
// that process shows no window or the system refused; always false off Windows.
bool bring_process_window_forward(long pid);

// ---------------------------------------------------------------- starting things
struct LaunchResult {
    bool ok = false;
    std::string error;  // empty when ok
};

// Open a web page, folder or file with the desktop's default handler. open_url
// takes only http and https addresses with a host; anything else is refused
// (not ok, not recorded).
LaunchResult open_url(const std::string& url);
LaunchResult open_folder(const std::string& path);
LaunchResult open_file(const std::string& path);
// Hands a Steam client address ("steam://...") to its handler; any other address is refused.
LaunchResult open_steam_url(const std::string& url);
// Start a program on its own, not waited for. Under the launch log or recording
// these only write a record and answer ok.
LaunchResult start_detached(const std::string& program, const std::vector<std::string>& args,
                            const std::string& working_dir = {});
// Start a program elevated ("runas"); here the substitute starts it directly. A start the
// shell refuses answers the error "ShellExecuteW returned <n>." (n of 32 or less, 5 when the
// user declined the elevation prompt).
LaunchResult start_elevated(const std::string& program, const std::vector<std::string>& args,
                            const std::string& working_dir = {});

// Start a program through the shell's "open" verb from `working_dir`, so that Windows
// asks for elevation when the program's manifest requires it (installers do); with
// `wait`, block until the process has ended. Under the launch log or recording only a
// record ("shell") is written.
LaunchResult shell_start_program(const std::string& program, const std::string& working_dir, bool wait);

struct CommandResult {
    bool started = false;    // false: the program is absent or could not start
    bool timed_out = false;
    int exit_code = -1;
    std::string output;      // stdout and stderr together
    std::string error;       // why it did not start
};

// Run a command with arguments passed as a list (no shell), its window hidden,
// capture its output and wait at most `timeout` (then it is killed and
// `timed_out` is set). `extra_env` is added to the child's environment. A bare
// program name is looked up as by find_system_tool. Never throws.
// Under ORVANDEL_HUB_LAUNCH_LOG or recording the command is recorded; under the
// launch log the substitute still runs a tool that exists on this machine (tar,
// bsdtar, 7z), and every other recorded command answers as absent (started=false).
// A command fake, when set, answers instead.
CommandResult run_command(const std::string& program, const std::vector<std::string>& args,
                          std::chrono::milliseconds timeout,
                          const std::map<std::string, std::string>& extra_env = {});

// Absolute path of a system tool from its known install folders (System32,
// System32\WindowsPowerShell\v1.0, the Program Files folders), then the absolute
// PATH entries; never the working folder. Empty when not found. `name` is e.g.
// "powershell.exe", "tasklist.exe". The substitute looks in PATH only, and
// answers "" for Windows tools (names ending in ".exe").
std::string find_system_tool(const std::string& name);

// ---------------------------------------------------------------- recording
// What would have been started, as written to the launch log.
struct LaunchRecord {
    std::string kind;   // "url", "folder", "file", "program", "elevated", "command"
    std::string target;
    std::vector<std::string> args;
    std::string cwd;
};

// Test switch: record into memory instead of (or as well as) the launch log file.
// While on, nothing is started. Returns the records made since it was turned on.
void start_recording_for_testing();
std::vector<LaunchRecord> recorded_launches();
void stop_recording_for_testing();

// Test switch: answer every run_command with the given function instead of
// running anything (used for the Windows-mode PowerShell tests).
using CommandFake = CommandResult (*)(const std::string& program, const std::vector<std::string>& args,
                                      const std::map<std::string, std::string>& extra_env, void* user);
void set_command_fake_for_testing(CommandFake fake, void* user);

// Test switch: while set, a recorded elevated start answers as the shell would with this
// result (32 or less: the refusal "ShellExecuteW returned <n>."; above 32: started).
// nullopt turns it off. ORVANDEL_HUB_ELEVATED_RESULT=<n> sets it for a whole run under the
// launch log (read at each start).
void set_elevated_result_for_testing(std::optional<int> result);

// Test switch: runs in the place of every start that is recorded (a fake installer
// writing its files), on the thread that asked for the start. nullptr turns it off.
using LaunchHook = void (*)(const LaunchRecord& record, void* user);
void set_launch_hook_for_testing(LaunchHook hook, void* user);

// Appends one record to the launch log; used by both implementations.
void append_launch_log(const LaunchRecord& record);
// True when starts are recorded instead of done (launch log set, or recording on).
bool launches_are_recorded();

}  // namespace hub::platform
