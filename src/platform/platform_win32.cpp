// Windows implementation of the platform layer: Win32 and the standard library
// only, so it also builds with mingw-w64 as a check. Texts cross this file as
// UTF-8 and are converted to UTF-16 for every wide call.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#if defined(__MINGW32__)
#include <dirent.h>
#endif
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <filesystem>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_native.h"
#include "platform/file_copy.h"

namespace hub::platform {

using native::narrow;
using native::widen;

namespace {

std::string system_message(DWORD code) {
    wchar_t* buf = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::wstring w = n && buf ? std::wstring(buf, n) : std::wstring();
    if (buf) LocalFree(buf);
    while (!w.empty() && (w.back() == L'\r' || w.back() == L'\n' || w.back() == L' ' || w.back() == L'.'))
        w.pop_back();
    if (w.empty()) return "Windows error " + std::to_string(code);
    return narrow(w) + " (" + std::to_string(code) + ")";
}

// A function of a system library, or null when this Windows lacks it.
template <class F>
F load_proc(HMODULE module, const char* name) {
    if (!module) return nullptr;
    // Through void(*)() so the cast between function types stays warning-free.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

HMODULE system_module(const wchar_t* name) {
    HMODULE m = GetModuleHandleW(name);
    return m ? m : LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

struct Handle {
    HANDLE h = nullptr;
    Handle() = default;
    explicit Handle(HANDLE v) : h(v) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void reset() {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
        h = nullptr;
    }
};

// ---------------------------------------------------------------- registry

HKEY root_of(Hive hive) { return hive == Hive::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

REGSAM access_of(RegView view) {
    REGSAM sam = KEY_READ;
    if (view == RegView::View32) sam |= KEY_WOW64_32KEY;
    if (view == RegView::View64) sam |= KEY_WOW64_64KEY;
    return sam;
}

struct RegKey {
    HKEY h = nullptr;
    ~RegKey() {
        if (h) RegCloseKey(h);
    }
};

// Key paths are accepted with stray leading or trailing backslashes, as the substitute does.
std::wstring key_text(const std::string& key_path) {
    std::wstring w = widen(key_path);
    const auto first = w.find_first_not_of(L'\\');
    if (first == std::wstring::npos) return {};
    const auto last = w.find_last_not_of(L'\\');
    return w.substr(first, last - first + 1);
}

bool open_key(Hive hive, const std::string& key_path, RegView view, RegKey& key) {
    return RegOpenKeyExW(root_of(hive), key_text(key_path).c_str(), 0, access_of(view), &key.h) == ERROR_SUCCESS;
}

// ---------------------------------------------------------------- command lines

bool has_separator(const std::string& p) { return p.find_first_of("\\/:") != std::string::npos; }

// A bare name is looked up like a system tool; never in the working folder.
std::string resolve_program(const std::string& program) {
    if (has_separator(program)) return program;
    return find_system_tool(program);
}

std::wstring env_name(const std::wstring& entry) {
    // "=C:=C:\dir" entries start with '='; the name runs to the next one.
    const auto eq = entry.find(L'=', 1);
    return entry.substr(0, eq);
}

bool same_env_name(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// The hub's environment with `extra` set on top, as a sorted Unicode block.
std::wstring environment_block(const std::map<std::string, std::string>& extra) {
    std::vector<std::wstring> entries;
    if (wchar_t* env = GetEnvironmentStringsW()) {
        for (const wchar_t* p = env; *p; p += wcslen(p) + 1) entries.emplace_back(p);
        FreeEnvironmentStringsW(env);
    }
    for (const auto& [name, value] : extra) {
        const std::wstring wname = widen(name);
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const std::wstring& e) { return same_env_name(env_name(e), wname); }),
                      entries.end());
        entries.push_back(wname + L"=" + widen(value));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        const std::wstring na = env_name(a), nb = env_name(b);
        return CompareStringOrdinal(na.c_str(), int(na.size()), nb.c_str(), int(nb.size()), TRUE) == CSTR_LESS_THAN;
    });
    std::wstring block;
    for (const auto& e : entries) {
        block += e;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

// COM for the shell calls of this thread (workers have none of their own).
struct ComScope {
    HRESULT hr;
    ComScope() : hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComScope() {
        if (SUCCEEDED(hr)) CoUninitialize();
    }
};

LaunchResult shell_execute(const wchar_t* verb, const std::string& file, const std::wstring& params,
                           const std::string& dir) {
    ComScope com;
    const std::wstring wfile = widen(file), wdir = widen(dir);
    SHELLEXECUTEINFOW sei{};
    sei.cbSize = sizeof(sei);
    sei.fMask = SEE_MASK_NOASYNC;
    sei.lpVerb = verb;
    sei.lpFile = wfile.c_str();
    sei.lpParameters = params.empty() ? nullptr : params.c_str();
    sei.lpDirectory = dir.empty() ? nullptr : wdir.c_str();
    sei.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&sei)) return {true, {}};
    const DWORD err = GetLastError();
    // An elevated start names the shell's own result (SE_ERR_*, 5 when the prompt was declined).
    if (std::wstring(verb) == L"runas")
        return {false, native::shell_refusal_text(static_cast<long long>(reinterpret_cast<INT_PTR>(sei.hInstApp)))};
    if (err == ERROR_CANCELLED) return {false, "The start of " + file + " was cancelled."};
    return {false, "Could not open " + file + ": " + system_message(err)};
}

std::uint64_t now_ms() { return GetTickCount64(); }

// ---------------------------------------------------------------- long paths

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "C:\..." or "\\server\share...": a path that names one place whatever the current folder.
bool is_fully_qualified(const std::wstring& p) {
    const bool letter = p.size() >= 3 && ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z'));
    if (letter && p[1] == L':' && is_separator(p[2])) return true;
    // "\\?\..." and "\\.\..." are in the device form already.
    return p.size() >= 3 && is_separator(p[0]) && is_separator(p[1]) && !is_separator(p[2]) && p[2] != L'?' &&
           p[2] != L'.';
}

std::wstring full_path_name(const std::wstring& p) {
    DWORD n = GetFullPathNameW(p.c_str(), 0, nullptr, nullptr);
    if (n == 0) return {};
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(p.c_str(), DWORD(full.size()), full.data(), nullptr);
    if (n == 0 || n >= full.size()) return {};
    full.resize(n);
    return full;
}

// What Windows would make of `full` (a full path as GetFullPathNameW answers it) without the
// MAX_PATH bound: the same place, in the extended-length form.
std::wstring extended_form_of_full(const std::wstring& full) {
    if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;  // a device stays one
    if (full.size() >= 2 && full[0] == L'\\' && full[1] == L'\\') return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring extended_length_form(const std::wstring& p) {
    if (p.size() < LONG_PATH_FROM || !is_fully_qualified(p)) return p;
    const std::wstring full = full_path_name(p);
    return full.size() < LONG_PATH_FROM ? p : extended_form_of_full(full);
}

// The wide name of a UTF-8 path for a file call, at any length.
std::wstring native_path(const std::string& path) { return extended_length_form(widen(path)); }

// Console programs (cmd, sc, tasklist, PowerShell) write to a pipe in their console's
// code page, which for the hidden console they get is the OEM code page. Output that
// is valid UTF-8 (ASCII included) is kept as it is; anything else is read in that code page.
std::string console_output_to_utf8(const std::string& bytes) {
    if (bytes.empty()) return bytes;
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), nullptr, 0) > 0)
        return bytes;
    const UINT cp = GetOEMCP();
    const int n = MultiByteToWideChar(cp, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    if (n <= 0) return bytes;
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(cp, 0, bytes.data(), int(bytes.size()), w.data(), n);
    return narrow(w);
}

}  // namespace

// ---------------------------------------------------------------- registry

std::optional<RegValue> registry_read(Hive hive, const std::string& key_path, const std::string& value_name,
                                      RegView view) {
    RegKey key;
    if (!open_key(hive, key_path, view, key)) return std::nullopt;
    const std::wstring name = widen(value_name);
    std::vector<BYTE> data(256);
    DWORD type = 0;
    LONG rc = ERROR_MORE_DATA;
    for (int attempt = 0; attempt < 4 && rc == ERROR_MORE_DATA; ++attempt) {
        DWORD size = DWORD(data.size());
        rc = RegQueryValueExW(key.h, name.c_str(), nullptr, &type, data.data(), &size);
        if (rc == ERROR_MORE_DATA) data.resize(size_t(size) + 2);  // the value may grow between calls
        else if (rc == ERROR_SUCCESS) data.resize(size);
    }
    if (rc != ERROR_SUCCESS) return std::nullopt;
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ: {  // handed back unexpanded: callers expand where they must
            std::wstring w(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
            while (!w.empty() && w.back() == L'\0') w.pop_back();
            return RegValue(narrow(w));
        }
        case REG_DWORD:
            if (data.size() < sizeof(DWORD)) return std::nullopt;
            return RegValue(std::int64_t(*reinterpret_cast<const DWORD*>(data.data())));
        case REG_QWORD:
            if (data.size() < sizeof(std::uint64_t)) return std::nullopt;
            return RegValue(std::int64_t(*reinterpret_cast<const std::uint64_t*>(data.data())));
        default:
            return std::nullopt;
    }
}

bool registry_key_exists(Hive hive, const std::string& key_path, RegView view) {
    RegKey key;
    return open_key(hive, key_path, view, key);
}

std::vector<std::string> registry_subkeys(Hive hive, const std::string& key_path, RegView view) {
    std::vector<std::string> names;
    RegKey key;
    if (!open_key(hive, key_path, view, key)) return names;
    wchar_t buf[512];  // key names are at most 255 characters
    for (DWORD i = 0;; ++i) {
        DWORD len = DWORD(std::size(buf));
        const LONG rc = RegEnumKeyExW(key.h, i, buf, &len, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) continue;
        names.push_back(narrow(std::wstring(buf, len)));
    }
    return names;
}

// ---------------------------------------------------------------- process identity

// The Windows heap gives back what it can by itself.
void release_free_heap() {}

void* open_shared_library(const std::string& name, std::string& error) {
    HMODULE library = LoadLibraryW(widen(name).c_str());
    if (!library) error = "Windows error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(library);
}

void* shared_library_symbol(void* library, const char* name) {
    return library ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name)) : nullptr;
}

void close_shared_library(void* library) {
    if (library) FreeLibrary(static_cast<HMODULE>(library));
}

namespace {
struct WindowOfProcess {
    DWORD pid = 0;
    HWND found = nullptr;
};

// The first visible window of the process that no other window owns: its main window (a box
// it shows is owned by that window, and comes to the front with it).
BOOL CALLBACK find_process_window(HWND window, LPARAM search) {
    auto& s = *reinterpret_cast<WindowOfProcess*>(search);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != s.pid || !IsWindowVisible(window) || GetWindow(window, GW_OWNER)) return TRUE;
    s.found = window;
    return FALSE;
}
}  // namespace

bool bring_process_window_forward(long pid) {
    if (pid <= 0) return false;
    WindowOfProcess search;
    search.pid = DWORD(pid);
    EnumWindows(&find_process_window, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return false;
    if (IsIconic(search.found)) ShowWindow(search.found, SW_RESTORE);
    return SetForegroundWindow(search.found) != 0;
}

std::string enable_dpi_awareness() {
    // Newest first; once a call could be made the chain ends, whatever it answered.
    using SetContext = BOOL(WINAPI*)(HANDLE);
    using SetAwareness = HRESULT(WINAPI*)(int);
    using SetAware = BOOL(WINAPI*)();
    HMODULE user32 = system_module(L"user32.dll");
    if (auto f = load_proc<SetContext>(user32, "SetProcessDpiAwarenessContext")) {
        f(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));  // per-monitor aware, version 2
        return "per_monitor_v2";
    }
    if (auto f = load_proc<SetAwareness>(system_module(L"shcore.dll"), "SetProcessDpiAwareness")) {
        f(2);  // per-monitor aware
        return "per_monitor";
    }
    if (auto f = load_proc<SetAware>(user32, "SetProcessDPIAware")) {
        f();
        return "system";
    }
    return {};
}

bool set_app_user_model_id(const std::string& id) {
    using SetId = HRESULT(WINAPI*)(PCWSTR);
    auto f = load_proc<SetId>(system_module(L"shell32.dll"), "SetCurrentProcessExplicitAppUserModelID");
    if (!f) return false;
    return SUCCEEDED(f(widen(id).c_str()));
}

// ---------------------------------------------------------------- folders and files

std::string executable_path() {
    std::wstring buf(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
    if (n == 0 || n >= buf.size()) return {};
    buf.resize(n);
    return narrow(buf);
}

std::string known_folder(KnownFolder folder) {
    const KNOWNFOLDERID* id = nullptr;
    switch (folder) {
        case KnownFolder::Profile: id = &FOLDERID_Profile; break;
        case KnownFolder::LocalAppData: id = &FOLDERID_LocalAppData; break;
        case KnownFolder::RoamingAppData: id = &FOLDERID_RoamingAppData; break;
        case KnownFolder::Documents: id = &FOLDERID_Documents; break;
        case KnownFolder::ProgramData: id = &FOLDERID_ProgramData; break;
        case KnownFolder::ProgramFiles: id = &FOLDERID_ProgramFiles; break;
        case KnownFolder::ProgramFilesX86: id = &FOLDERID_ProgramFilesX86; break;
        case KnownFolder::DriveC: return "C:\\";  // fixed by name, wherever Windows lives
        case KnownFolder::Windows: id = &FOLDERID_Windows; break;
    }
    if (!id) return {};
    PWSTR path = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(*id, KF_FLAG_DEFAULT, nullptr, &path);
    std::string out = SUCCEEDED(hr) && path ? narrow(path) : std::string();
    CoTaskMemFree(path);  // owed even when the call failed
    return out;
}

std::string extended_length_path(const std::string& path) {
    return path.size() < LONG_PATH_FROM ? path : narrow(native_path(path));  // UTF-8 is never shorter
}

bool is_link_path(const std::string& path) {
    const std::wstring w = native_path(path);
    const DWORD attributes = GetFileAttributesW(w.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    // Other reparse points (cloud placeholders, deduplicated files) hold their data here.
    WIN32_FIND_DATAW data{};
    const HANDLE h = FindFirstFileW(w.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return true;
    FindClose(h);
    return data.dwReserved0 == 0 || IsReparseTagNameSurrogate(data.dwReserved0);
}

std::error_code copy_file_replacing(const std::string& from, const std::string& to) {
    if (CopyFileW(native_path(from).c_str(), native_path(to).c_str(), FALSE)) return {};
    return std::error_code(int(GetLastError()), std::system_category());
}

namespace {
// FAT, FAT32 and exFAT give a file's number from where its entry lies in its folder, which moves
// when the folder changes: such a number names no one file for its life.
bool volume_ids_stable(HANDLE h, DWORD serial) {
    // An SRW lock: mingw's win32 thread model has no std::mutex.
    static SRWLOCK lock = SRWLOCK_INIT;
    static std::vector<std::pair<DWORD, bool>> known;  // by volume serial: a few drives at most
    AcquireSRWLockShared(&lock);
    for (const auto& [s, stable] : known)
        if (s == serial) {
            ReleaseSRWLockShared(&lock);
            return stable;
        }
    ReleaseSRWLockShared(&lock);
    wchar_t name[MAX_PATH + 1] = {};
    if (!GetVolumeInformationByHandleW(h, nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1)) return false;
    const std::wstring fs = name;
    const bool stable = _wcsicmp(fs.c_str(), L"FAT") != 0 && _wcsicmp(fs.c_str(), L"FAT32") != 0 &&
                        _wcsicmp(fs.c_str(), L"exFAT") != 0 && _wcsicmp(fs.c_str(), L"vfat") != 0;
    AcquireSRWLockExclusive(&lock);
    known.emplace_back(serial, stable);
    ReleaseSRWLockExclusive(&lock);
    return stable;
}

// Wine answers a file's last change of status as its creation time (a write moves it), so
// under Wine there is no birth time.
bool creation_time_is_birth() {
    static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return !wine;
}

// The identity in one handle's answer, its creation time as nanoseconds since 1970.
FileIdentity identity_of(HANDLE h, const BY_HANDLE_FILE_INFORMATION& info) {
    FileIdentity id;
    id.found = true;
    id.volume = info.dwVolumeSerialNumber;
    id.index = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    id.size = id.folder ? 0 : (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    id.links = info.nNumberOfLinks;
    constexpr std::uint64_t FROM_1601_TO_1970 = 116444736000000000ull;  // in 100 ns
    const std::uint64_t created =
        (std::uint64_t(info.ftCreationTime.dwHighDateTime) << 32) | info.ftCreationTime.dwLowDateTime;
    if (created > FROM_1601_TO_1970 && creation_time_is_birth()) {
        id.birth = (created - FROM_1601_TO_1970) * 100;
        id.stable = volume_ids_stable(h, info.dwVolumeSerialNumber);
    }
    return id;
}
}  // namespace

NewFile create_file_new(const std::string& path) {
    NewFile out;
    // CREATE_NEW fails on any name that is there, a link too, so the file is the one made here.
    const HANDLE h = CreateFileW(native_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        out.error = err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS
                        ? std::make_error_code(std::errc::file_exists)
                        : std::error_code(int(err), std::system_category());
        return out;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) {
        out.error = std::error_code(int(GetLastError()), std::system_category());
        CloseHandle(h);
        return out;
    }
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        out.error = std::make_error_code(std::errc::io_error);
        CloseHandle(h);
        return out;
    }
    out.file = _fdopen(fd, "wb");
    if (!out.file) {
        out.error = std::error_code(errno ? errno : EIO, std::generic_category());
        _close(fd);  // closes the handle too
        return out;
    }
    out.identity = identity_of(h, info);
    native::apply_file_identity_hook(path, out.identity);
    return out;
}

bool copy_file_times(const std::string& from, const std::string& to) {
    // CopyFile keeps the write time already; it is set again so the result does not depend on
    // how the copy was made. Through the handles, in 100 ns ticks: the runtime's own call keeps
    // whole seconds, so a same-size copy made in the same second would look unchanged.
    const HANDLE src = CreateFileW(native_path(from).c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (src == INVALID_HANDLE_VALUE) return false;
    FILETIME written{};
    const bool read = GetFileTime(src, nullptr, nullptr, &written) != 0;
    CloseHandle(src);
    if (!read) return false;
    const HANDLE dst = CreateFileW(native_path(to).c_str(), FILE_WRITE_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (dst == INVALID_HANDLE_VALUE) return false;
    const bool set = SetFileTime(dst, nullptr, nullptr, &written) != 0;
    CloseHandle(dst);
    return set;
}

std::string link_final_path(const std::string& path) {
    const HANDLE h = CreateFileW(native_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    std::wstring out(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, out.data(), DWORD(out.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n >= out.size()) {
        out.resize(n + 1);
        n = GetFinalPathNameByHandleW(h, out.data(), DWORD(out.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    CloseHandle(h);
    if (n == 0 || n >= out.size()) return {};
    out.resize(n);
    // The answer has the extended-length form: "\\?\C:\..." or "\\?\UNC\server\...".
    return without_extended_length_prefix(narrow(out));
}

bool copy_file_attributes(const std::string& from, const std::string& to) {
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD source = GetFileAttributesW(native_path(from).c_str());
    if (source == INVALID_FILE_ATTRIBUTES) return false;
    const DWORD wanted = source & kept;
    return SetFileAttributesW(native_path(to).c_str(), wanted ? wanted : FILE_ATTRIBUTE_NORMAL) != 0;
}

bool file_is_read_only(const std::string& path) {
    const DWORD a = GetFileAttributesW(native_path(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY) && (a & FILE_ATTRIBUTE_READONLY);
}

bool set_file_read_only(const std::string& path, bool read_only) {
    const std::wstring w = native_path(path);
    const DWORD a = GetFileAttributesW(w.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) return false;
    const DWORD wanted = read_only ? (a | FILE_ATTRIBUTE_READONLY) : (a & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (wanted == a) return true;
    return SetFileAttributesW(w.c_str(), wanted ? wanted : FILE_ATTRIBUTE_NORMAL) != 0;
}

namespace {
// The one byte locked: 4 GiB in, past anything the file holds, so reading it is never refused.
OVERLAPPED file_lock_byte() {
    OVERLAPPED at{};
    at.OffsetHigh = 1;
    return at;
}
}  // namespace

FileIdentity file_identity(const std::string& path) {
    FileIdentity id;
    const HANDLE h = CreateFileW(native_path(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return id;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(h, &info)) id = identity_of(h, info);
    CloseHandle(h);
    native::apply_file_identity_hook(path, id);
    return id;
}

std::optional<std::int64_t> file_write_ticks(const std::string& path) {
    const HANDLE h = CreateFileW(native_path(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    FILETIME written{};
    const bool read = GetFileTime(h, nullptr, nullptr, &written) != 0;
    CloseHandle(h);
    if (!read) return std::nullopt;
    return std::int64_t((std::uint64_t(written.dwHighDateTime) << 32) | written.dwLowDateTime);
}

std::int64_t write_ticks_now() {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    return std::int64_t((std::uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

std::int64_t write_time_resolution_ticks(const std::string& path) {
    constexpr std::int64_t two_seconds = 20'000'000;
    const HANDLE h = CreateFileW(native_path(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return two_seconds;
    wchar_t name[MAX_PATH + 1] = {};
    const bool read = GetVolumeInformationByHandleW(h, nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1) != 0;
    CloseHandle(h);
    if (!read || _wcsicmp(name, L"FAT") == 0 || _wcsicmp(name, L"FAT32") == 0 || _wcsicmp(name, L"exFAT") == 0 ||
        _wcsicmp(name, L"vfat") == 0)
        return two_seconds;
    // NTFS keeps 100 ns, but a write takes its time from the system clock, which moves once a
    // timer tick (up to 15.6 ms).
    return 160'000;
}

FileLock take_file_lock(const std::string& path) {
    FileLock lock;
    // Not inheritable (no security attributes), so a program the hub starts never holds it. A
    // link or junction at the name is opened itself, never what it points at, and refused below.
    const std::wstring name = native_path(path);
    // The one link test first: Wine's links open as their target even with the flag below.
    if (is_link_path(path)) {
        lock.error = "it is a link to another file, which the hub never writes through";
        return lock;
    }
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        lock.created = true;
    } else if (const DWORD err = GetLastError(); err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) {
        h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    } else {
        SetLastError(err);
    }
    if (h == INVALID_HANDLE_VALUE) {
        lock.error = system_message(GetLastError());
        return lock;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        info.nNumberOfLinks != 1) {
        const DWORD err = GetLastError();
        const bool read = info.nNumberOfLinks != 0;
        CloseHandle(h);
        lock.error = !read ? system_message(err)
                     : (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                         ? std::string("it is a link to another file, which the hub never writes through")
                     : (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                         ? std::string("it is not a plain file")
                         : std::string("it is a second name of another file (a hard link)");
        return lock;
    }
    OVERLAPPED at = file_lock_byte();
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD err = GetLastError();
        CloseHandle(h);
        if (err == ERROR_LOCK_VIOLATION)
            lock.outcome = FileLockOutcome::HeldElsewhere;
        else
            lock.error = system_message(err);
        return lock;
    }
    lock.outcome = FileLockOutcome::Taken;
    lock.handle = reinterpret_cast<std::intptr_t>(h);
    return lock;
}

bool write_locked_file(std::intptr_t handle, const std::string& text) {
    const HANDLE h = reinterpret_cast<HANDLE>(handle);
    if (handle == -1 || !h) return false;
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(h, start, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) return false;
    DWORD written = 0;
    return WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
}

void release_file_lock(std::intptr_t handle) {
    const HANDLE h = reinterpret_cast<HANDLE>(handle);
    if (handle == -1 || !h) return;
    OVERLAPPED at = file_lock_byte();
    UnlockFileEx(h, 0, 1, 0, &at);
    CloseHandle(h);
}

// ---------------------------------------------------------------- tools

std::string find_system_tool(const std::string& name) {
    namespace fs = std::filesystem;
    if (name.empty()) return {};
    const fs::path rel(widen(name));
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return {};

    std::vector<fs::path> dirs;
    wchar_t sys[MAX_PATH];
    const UINT n = GetSystemDirectoryW(sys, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        const fs::path system32(std::wstring(sys, n));
        dirs.push_back(system32);
        dirs.push_back(system32 / L"WindowsPowerShell" / L"v1.0");
    }
    for (const char* var : {"ProgramFiles", "ProgramW6432", "ProgramFiles(x86)"})
        if (auto v = get_env(var); v && !v->empty()) dirs.emplace_back(widen(*v));
    if (auto path = get_env("PATH")) {
        std::wstring all = widen(*path);
        size_t start = 0;
        while (start <= all.size()) {
            size_t end = all.find(L';', start);
            if (end == std::wstring::npos) end = all.size();
            std::wstring dir = all.substr(start, end - start);
            dir.erase(std::remove(dir.begin(), dir.end(), L'"'), dir.end());
            const fs::path p(dir);
            if (!dir.empty() && p.is_absolute()) dirs.push_back(p);  // "." and relative entries never
            start = end + 1;
        }
    }
    for (const auto& d : dirs) {
        const fs::path candidate = d / rel;
        const DWORD attr = GetFileAttributesW(candidate.c_str());
        if (attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY)) return narrow(candidate.wstring());
    }
    return {};
}

// ---------------------------------------------------------------- native starts

namespace native {

LaunchResult shell_open(const std::string& target) { return shell_execute(L"open", target, {}, {}); }

LaunchResult shell_start(const std::string& program, const std::string& working_dir, bool wait) {
    ComScope com;
    const std::wstring wfile = widen(program), wdir = widen(working_dir);
    SHELLEXECUTEINFOW sei{};
    sei.cbSize = sizeof(sei);
    sei.fMask = SEE_MASK_NOASYNC | SEE_MASK_NOCLOSEPROCESS;
    sei.lpVerb = L"open";
    sei.lpFile = wfile.c_str();
    sei.lpDirectory = working_dir.empty() ? nullptr : wdir.c_str();
    sei.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&sei)) {
        const DWORD err = GetLastError();
        if (err == ERROR_CANCELLED) return {false, "The start of " + program + " was cancelled."};
        return {false, "Could not start " + program + ": " + system_message(err)};
    }
    if (!sei.hProcess) return {true, {}};  // handed to a running program: nothing to wait on
    LaunchResult result{true, {}};
    if (wait && WaitForSingleObject(sei.hProcess, INFINITE) == WAIT_FAILED)
        result = {false, "Could not wait for " + program + ": " + system_message(GetLastError())};
    CloseHandle(sei.hProcess);
    return result;
}

LaunchResult start(const std::string& program, const std::vector<std::string>& args, const std::string& working_dir,
                   bool elevated) {
    const std::string exe = resolve_program(program);
    if (exe.empty()) return {false, "The program was not found: " + program};
    if (elevated) return shell_execute(L"runas", exe, widen(windows_args_text(args)), working_dir);

    const std::wstring wexe = widen(exe), wdir = widen(working_dir);
    std::wstring cmd = widen(windows_command_line(exe, args));
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(wexe.c_str(), cmd.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP | CREATE_DEFAULT_ERROR_MODE, nullptr,
                        working_dir.empty() ? nullptr : wdir.c_str(), &si, &pi))
        return {false, "Could not start " + program + ": " + system_message(GetLastError())};
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return {true, {}};
}

// The launch log is the substitute's seam: on Windows a recorded command never runs.
bool runs_while_recorded(const std::string&) { return false; }

namespace {
// Whether a handle asking what replacing needs (writing, deleting) while sharing everything is
// refused because another handle shares less, or the file is mapped as an image.
enum class WriteProbe { Free, Held, Refused };
WriteProbe probe_replacing(const std::wstring& w) {
    const HANDLE h = CreateFileW(w.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return WriteProbe::Free;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_USER_MAPPED_FILE)
        return WriteProbe::Held;
    return WriteProbe::Refused;
}
}  // namespace

bool file_in_use(const std::string& path) {
    const std::wstring w = native_path(path);
    const DWORD attributes = GetFileAttributesW(w.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    const WriteProbe first = probe_replacing(w);
    if (first != WriteProbe::Refused || !(attributes & FILE_ATTRIBUTE_READONLY)) return first == WriteProbe::Held;
    // Windows refuses writing a read-only file to everyone, which hides a mapped image (a loaded
    // DLL): the attribute goes for the one question, through a handle that a mapping allows, and
    // comes back through it at once.
    const HANDLE h = CreateFileW(w.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    FILE_BASIC_INFO info{};
    bool held = false;
    if (GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info)) {
        const DWORD kept = info.FileAttributes;
        info.FileAttributes = (kept & ~DWORD(FILE_ATTRIBUTE_READONLY)) ? (kept & ~DWORD(FILE_ATTRIBUTE_READONLY))
                                                                       : FILE_ATTRIBUTE_NORMAL;
        if (SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info)) {
            held = probe_replacing(w) == WriteProbe::Held;
            info.FileAttributes = kept;
            SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info);
        }
    }
    CloseHandle(h);
    return held;
}

CommandResult run(const std::string& program, const std::vector<std::string>& args, std::chrono::milliseconds timeout,
                  const std::map<std::string, std::string>& extra_env) {
    CommandResult r;
    const std::string exe = resolve_program(program);
    if (exe.empty()) {
        r.error = "The program was not found: " + program;
        return r;
    }
    auto fail = [&](const char* what) {
        r.error = std::string(what) + " " + program + ": " + system_message(GetLastError());
        return r;
    };

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle out_read, out_write;
    if (!CreatePipe(&out_read.h, &out_write.h, &inherit, 0)) return fail("Could not start");
    SetHandleInformation(out_read.h, HANDLE_FLAG_INHERIT, 0);
    Handle nul(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                           nullptr));
    if (nul.h == INVALID_HANDLE_VALUE) return fail("Could not start");

    // Only these two handles reach the child, even while other threads start programs.
    HANDLE inherited[2] = {out_write.h, nul.h};
    SIZE_T list_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<char> list_buf(list_size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_buf.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &list_size)) return fail("Could not start");
    struct ListGuard {
        LPPROC_THREAD_ATTRIBUTE_LIST l;
        ~ListGuard() { DeleteProcThreadAttributeList(l); }
    } list_guard{list};
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof(inherited),
                                   nullptr, nullptr))
        return fail("Could not start");

    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof(si);
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    si.StartupInfo.wShowWindow = SW_HIDE;
    si.StartupInfo.hStdInput = nul.h;
    si.StartupInfo.hStdOutput = out_write.h;
    si.StartupInfo.hStdError = out_write.h;
    si.lpAttributeList = list;

    const std::wstring wexe = widen(exe);
    std::wstring cmd = widen(windows_command_line(exe, args));
    std::wstring env = extra_env.empty() ? std::wstring() : environment_block(extra_env);
    // The child runs in a job of its own, so a time-out ends everything it started too.
    // It starts suspended until it is in the job, so nothing it starts can slip out.
    Handle job(CreateJobObjectW(nullptr, nullptr));
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(wexe.c_str(), cmd.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT |
                            CREATE_SUSPENDED,
                        env.empty() ? nullptr : env.data(), nullptr, &si.StartupInfo, &pi))
        return fail("Could not start");
    Handle process(pi.hProcess);
    if (job.h && !AssignProcessToJobObject(job.h, process.h)) job.reset();  // then only the child is ended
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    out_write.reset();  // our copy closed, the pipe ends when the child's does
    nul.reset();
    r.started = true;

    const std::uint64_t deadline = now_ms() + std::uint64_t(std::max<std::int64_t>(0, timeout.count()));
    bool exited = false, eof = false;
    char buf[8192];
    while (true) {
        // Read what is there without blocking; after the end of the program only
        // this drain is done, since a child it left running may keep the pipe open.
        while (!eof) {
            DWORD avail = 0;
            if (!PeekNamedPipe(out_read.h, nullptr, 0, nullptr, &avail, nullptr)) {
                eof = true;
                break;
            }
            if (avail == 0) break;
            DWORD got = 0;
            if (!ReadFile(out_read.h, buf, std::min<DWORD>(avail, DWORD(sizeof buf)), &got, nullptr) || got == 0) {
                eof = true;
                break;
            }
            r.output.append(buf, got);
        }
        if (exited) break;
        const std::uint64_t now = now_ms();
        if (now >= deadline) break;
        const DWORD wait = DWORD(eof ? deadline - now : std::min<std::uint64_t>(deadline - now, 15));
        if (WaitForSingleObject(process.h, wait) == WAIT_OBJECT_0) exited = true;
    }
    r.output = console_output_to_utf8(r.output);
    if (!exited) {
        if (!job.h || !TerminateJobObject(job.h, 1)) TerminateProcess(process.h, 1);
        WaitForSingleObject(process.h, 5000);
        r.timed_out = true;
        r.exit_code = -1;
        return r;
    }
    DWORD code = 0;
    if (GetExitCodeProcess(process.h, &code)) r.exit_code = int(code);
    return r;
}

}  // namespace native

}  // namespace hub::platform

#if defined(__MINGW32__)
// mingw's folder listing, which std::filesystem's folder iterators stand on, copies the folder's
// full path into a buffer of MAX_PATH characters and past that lists the current folder instead.
// These take its place: FindFirstFileW on the extended-length form, at any length.
namespace {

struct LongPathFolderListing {
    _wdirent entry{};
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW found{};
    bool holds_next = false;  // `found` is an entry not handed out yet
    int next_error = 0;       // the error to report once `found` runs out
    std::wstring pattern;
    long position = 0;
};

int listing_errno(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH: return ENOENT;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_ACCESS_DENIED: return EACCES;
        case ERROR_NOT_ENOUGH_MEMORY: return ENOMEM;
        default: return EIO;
    }
}

// Starts (or starts again) the listing; 0 or the errno of the failure.
int start_folder_listing(LongPathFolderListing& d) {
    if (d.find != INVALID_HANDLE_VALUE) FindClose(d.find);
    d.position = 0;
    d.next_error = 0;
    d.find = FindFirstFileW(d.pattern.c_str(), &d.found);
    d.holds_next = d.find != INVALID_HANDLE_VALUE;
    if (d.holds_next) return 0;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? 0 : listing_errno(error);  // empty
}

}  // namespace

extern "C" {

_WDIR* __cdecl _wopendir(const wchar_t* path) {
    using namespace hub::platform;
    if (!path || !*path) {
        errno = ENOENT;
        return nullptr;
    }
    const std::wstring full = full_path_name(path);
    if (full.empty()) {
        errno = listing_errno(GetLastError());
        return nullptr;
    }
    const std::wstring folder = extended_form_of_full(full);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        errno = listing_errno(GetLastError());
        return nullptr;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = ENOTDIR;
        return nullptr;
    }
    auto* d = new (std::nothrow) LongPathFolderListing;
    if (!d) {
        errno = ENOMEM;
        return nullptr;
    }
    d->pattern = folder + (is_separator(folder.back()) ? L"*" : L"\\*");
    if (const int err = start_folder_listing(*d)) {
        if (d->find != INVALID_HANDLE_VALUE) FindClose(d->find);
        delete d;
        errno = err;
        return nullptr;
    }
    return reinterpret_cast<_WDIR*>(d);
}

struct _wdirent* __cdecl _wreaddir(_WDIR* dir) {
    auto* d = reinterpret_cast<LongPathFolderListing*>(dir);
    if (!d) {
        errno = EBADF;
        return nullptr;
    }
    if (!d->holds_next) {
        if (d->next_error) errno = std::exchange(d->next_error, 0);
        return nullptr;  // the end: errno untouched
    }
    const std::size_t n = std::min(wcslen(d->found.cFileName), std::size(d->entry.d_name) - 1);
    std::wmemcpy(d->entry.d_name, d->found.cFileName, n);
    d->entry.d_name[n] = L'\0';
    d->entry.d_namlen = static_cast<unsigned short>(n);
    d->holds_next = FindNextFileW(d->find, &d->found) != 0;
    if (!d->holds_next && GetLastError() != ERROR_NO_MORE_FILES) d->next_error = listing_errno(GetLastError());
    ++d->position;
    return &d->entry;
}

int __cdecl _wclosedir(_WDIR* dir) {
    auto* d = reinterpret_cast<LongPathFolderListing*>(dir);
    if (!d) {
        errno = EBADF;
        return -1;
    }
    if (d->find != INVALID_HANDLE_VALUE) FindClose(d->find);
    delete d;
    return 0;
}

void __cdecl _wrewinddir(_WDIR* dir) {
    if (auto* d = reinterpret_cast<LongPathFolderListing*>(dir)) start_folder_listing(*d);
}

long __cdecl _wtelldir(_WDIR* dir) {
    const auto* d = reinterpret_cast<const LongPathFolderListing*>(dir);
    return d ? d->position : -1;
}

void __cdecl _wseekdir(_WDIR* dir, long position) {
    auto* d = reinterpret_cast<LongPathFolderListing*>(dir);
    if (!d || position < 0) return;
    start_folder_listing(*d);
    while (d->position < position && _wreaddir(dir)) {
    }
}

}  // extern "C"
#endif
