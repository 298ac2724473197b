/*
 * Finds the user's shell folders, writes shortcuts to the running hub there and clears the
 * download mark from a folder tree. Folder lookups ask the registry first and fall back to paths
 * built from the home or roaming folder. Both PowerShell jobs run the same way: a fixed script,
 * values handed over as environment variables, and a time limit. Creating a shortcut reports
 * failure as HubError, while unblocking swallows it. The state shared between calls is a target
 * path override, kept behind a mutex.
 */
#include "core/shell_integration.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <system_error>
#include <vector>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/registry.h"
#include "platform/platform.h"
#include "core/writers/mod_files.h"

namespace hub {

namespace {

// Values under the first key usually hold %NAME% references, while the second lists the same
// folders already expanded, so only the first goes through expand_environment_references.
constexpr const char* USER_SHELL_FOLDERS_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr const char* SHELL_FOLDERS_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Guards g_target_override, which one thread may read while another sets it.
std::mutex g_target_mutex;
std::optional<std::string> g_target_override;

std::optional<std::string> read_user_value(const char* key, const char* value) {
    std::optional<std::string> v = platform::registry_read_string(platform::Hive::CurrentUser, key, value);
    // An empty value counts as missing, so callers go on to their next source instead of building
    // a path from nothing.
    if (v && v->empty()) return std::nullopt;
    return v;
}

std::string home_dir() {
    const std::string home = user_profile_dir();
    if (!home.empty()) return home;
    // Without a profile folder the current folder stands in; this overload gives an empty path on
    // failure, where the one without an error code would throw.
    std::error_code ec;
    return path_utf8(fs::current_path(ec));
}


// PowerShell by absolute path from the system folders. The substitute has none;
// there the call goes to the platform by name, which records or fakes it.
std::string powershell_program() {
    std::string program = platform::find_system_tool("powershell.exe");
    // In a Windows build a tool that was not found stays empty: create_windows_shortcut turns that
    // into an error, unblock_tree gives up quietly.
    if (!platform::WINDOWS_BUILD && program.empty()) program = "powershell.exe";
    return program;
}

// -Command has to come last, as PowerShell takes whatever follows it as script text. -NoProfile
// keeps the user's profile scripts from running first and slowing or changing the result.
std::vector<std::string> powershell_args(const std::string& script) {
    return {"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", script};
}

}  // namespace

void set_windows_app_user_model_id() {
    if (!platform::is_windows()) return;
    platform::set_app_user_model_id(APP_USER_MODEL_ID);
}

// Copies the text piece by piece, replacing each closed %NAME% pair. With USERPROFILE set to
// C:\Users\me, "%USERPROFILE%\Desktop" has open 0 and close 12; the value is added, i becomes 13
// and the tail "\Desktop" follows after the loop.
std::string expand_environment_references(const std::string& text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find('%', i);
        if (open == std::string::npos) break;
        const std::size_t close = text.find('%', open + 1);
        if (close == std::string::npos) break;
        out.append(text, i, open - i);
        const std::string name = text.substr(open + 1, close - open - 1);
        const std::optional<std::string> value = name.empty() ? std::nullopt : platform::get_env(name);
        if (value) {
            out += *value;
            i = close + 1;
        } else {
            // As Windows does: an unknown name stays, and its closing % may open the next one.
            out.append(text, open, close - open);
            // The closing % is left unread. With A unknown and B set to x, "%A%B%" first adds "%A"
            // and stops at index 2; that % then opens "%B%", giving "%Ax".
            i = close;
        }
    }
    // Adds what follows the last handled reference, a lone % without a partner included. A text
    // with no % at all is copied whole here.
    out.append(text, i, std::string::npos);
    return out;
}

std::string get_desktop_dir() {
    const std::string fallback = path_utf8(to_path(home_dir()) / "Desktop");
    if (!platform::is_windows()) return fallback;
    if (auto v = read_user_value(USER_SHELL_FOLDERS_KEY, "Desktop")) {
        const std::string expanded = expand_environment_references(*v);
        // A variable that is set but empty can expand to nothing; the already expanded key is
        // tried then.
        if (!expanded.empty()) return expanded;
    }
    if (auto v = read_user_value(SHELL_FOLDERS_KEY, "Desktop")) return *v;
    return fallback;
}

std::string get_start_menu_programs_dir() {
    std::string base = app_data_roaming();
    if (base.empty()) base = home_dir();
    const std::string fallback =
        path_utf8(to_path(base) / "Microsoft" / "Windows" / "Start Menu" / "Programs");
    if (!platform::is_windows()) return fallback;
    // This key holds ready paths, so the value is used as it stands, without expansion.
    if (auto v = read_user_value(SHELL_FOLDERS_KEY, "Programs")) return *v;
    return fallback;
}

std::string get_hub_desktop_shortcut_path() {
    return path_utf8(to_path(get_desktop_dir()) / to_path(APP_SHORTCUT_NAME));
}

std::string get_hub_start_menu_shortcut_path() {
    return path_utf8(to_path(get_start_menu_programs_dir()) / to_path(APP_START_MENU_FOLDER_NAME) /
                     to_path(APP_SHORTCUT_NAME));
}

// Present means that a file stands at the expected path; where the shortcut points is not compared
// with the running hub.
bool is_hub_desktop_shortcut_present() { return is_file_at(get_hub_desktop_shortcut_path()); }
bool is_hub_start_menu_shortcut_present() { return is_file_at(get_hub_start_menu_shortcut_path()); }
bool is_any_hub_shortcut_present() { return is_hub_desktop_shortcut_present() || is_hub_start_menu_shortcut_present(); }
bool are_all_hub_shortcuts_present() { return is_hub_desktop_shortcut_present() && is_hub_start_menu_shortcut_present(); }

std::string get_current_app_target_path() {
    {
        // The lock lasts until the override is copied out and is released before the platform is
        // asked.
        std::lock_guard<std::mutex> lock(g_target_mutex);
        if (g_target_override) return *g_target_override;
    }
    return platform::executable_path();
}

void set_current_app_target_path_for_testing(std::optional<std::string> path) {
    std::lock_guard<std::mutex> lock(g_target_mutex);
    g_target_override = std::move(path);
}

std::string powershell_single_quote(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        // "it's" becomes "it''s", which PowerShell reads back as one apostrophe. The surrounding
        // quotes are left to the caller.
        if (c == '\'') out += '\'';
        out += c;
    }
    return out;
}

std::string shortcut_powershell_script() {
    // The values come from the child's environment: a path never becomes script text,
    // so no quote character in it (typographic ones included) can end a string.
    const std::vector<std::string> lines = {
        std::string("$ShortcutPath = $env:") + SHORTCUT_PATH_ENV,
        std::string("$TargetPath = $env:") + SHORTCUT_TARGET_ENV,
        std::string("$WorkingDirectory = $env:") + SHORTCUT_WORKING_DIRECTORY_ENV,
        std::string("$IconLocation = $env:") + SHORTCUT_ICON_ENV,
        "$Shell = New-Object -ComObject WScript.Shell",
        "$Shortcut = $Shell.CreateShortcut($ShortcutPath)",
        "$Shortcut.TargetPath = $TargetPath",
        "$Shortcut.WorkingDirectory = $WorkingDirectory",
        "$Shortcut.IconLocation = $IconLocation",
        "$Shortcut.Description = \"ORVANDEL'S VR HUB\"",
        "$Shortcut.Save()",
    };
    std::string script;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A newline goes between statements and none after the last; it is what separates them, as
        // the lines carry no semicolons.
        if (i) script += '\n';
        script += lines[i];
    }
    return script;
}

// Works on the contents first and then on the path itself, hidden items included through -Force.
// Each Unblock-File has its own try, so one locked file does not stop the rest, and -LiteralPath
// keeps brackets in a name from acting as wildcards. The variable name is written out here and has
// to stay equal to UNBLOCK_PATH_ENV, under which unblock_tree passes the path.
std::string unblock_powershell_script() {
    return "try { if (Test-Path -LiteralPath $env:DUNMERE_UNBLOCK_PATH) { Get-ChildItem -LiteralPath "
           "$env:DUNMERE_UNBLOCK_PATH -Recurse -Force -ErrorAction SilentlyContinue | ForEach-Object { try { "
           "Unblock-File -LiteralPath $_.FullName -ErrorAction SilentlyContinue } catch {} }; try { Unblock-File "
           "-LiteralPath $env:DUNMERE_UNBLOCK_PATH -ErrorAction SilentlyContinue } catch {} } } catch {}";
}

std::string create_windows_shortcut(const std::string& shortcut_path) {
    if (!platform::is_windows()) throw HubError("Shortcut creation is only supported on Windows.");

    const std::string target = get_current_app_target_path();
    // Checked before anything is written, so a missing target leaves neither a new folder nor a
    // dead shortcut.
    if (!is_file_at(target)) {
        throw HubError("The Hub executable could not be found, so the shortcut could not be created.");
    }
    // The Start Menu shortcut lives in a subfolder of its own, which may not exist yet, and the
    // script's Save does not create folders.
    safe_makedirs(path_utf8(to_path(shortcut_path).parent_path()));

    const std::string working_dir = path_utf8(to_path(target).parent_path());
    const std::string icon_file = resource_path(APP_ICON);
    // Without the separate icon file the shortcut shows the icon of the target itself.
    const std::string icon = is_file_at(icon_file) ? icon_file : target;

    const std::string program = powershell_program();
    if (program.empty()) throw HubError("PowerShell could not be found, so the shortcut could not be created.");
    const std::map<std::string, std::string> env = {
        {SHORTCUT_PATH_ENV, shortcut_path},
        {SHORTCUT_TARGET_ENV, target},
        {SHORTCUT_WORKING_DIRECTORY_ENV, working_dir},
        {SHORTCUT_ICON_ENV, icon},
    };
    const platform::CommandResult r =
        platform::run_command(program, powershell_args(shortcut_powershell_script()),
                              std::chrono::seconds(SHORTCUT_POWERSHELL_TIMEOUT_SECONDS), env);

    // The substitute records PowerShell instead of running it; a stand-in file
    // takes the shortcut's place so the rest of the hub sees it as made.
    if (!platform::WINDOWS_BUILD && !r.started && !r.timed_out && platform::launches_are_recorded()) {
        std::ofstream(to_path(shortcut_path), std::ios::binary | std::ios::trunc) << "stand-in shortcut to " << target
                                                                                   << "\n";
        // The temporary stream closed at the end of its statement, so the file is complete when
        // looked for. If it could not be written, the checks below report the failure.
        if (is_file_at(shortcut_path)) return shortcut_path;
    }
    // Tested before `started`, so a timeout gets its own message whatever the other fields say.
    if (r.timed_out) {
        throw HubError("PowerShell did not finish within " + std::to_string(SHORTCUT_POWERSHELL_TIMEOUT_SECONDS) +
                       " seconds, so the shortcut could not be created.");
    }
    if (!r.started) {
        throw HubError(r.error.empty() ? std::string("PowerShell could not be started, so the shortcut could not be created.")
                                       : r.error);
    }
    // Exit code 0 alone is not enough: the file must be there too. What PowerShell printed becomes
    // the message, and a general text steps in when it printed nothing.
    if (r.exit_code != 0 || !is_file_at(shortcut_path)) {
        const std::string output(trim_whitespace(r.output));
        throw HubError(output.empty() ? std::string("Unknown shortcut creation error.") : output);
    }
    return shortcut_path;
}

std::string create_hub_desktop_shortcut() { return create_windows_shortcut(get_hub_desktop_shortcut_path()); }
std::string create_hub_start_menu_shortcut() { return create_windows_shortcut(get_hub_start_menu_shortcut_path()); }

// The map comes back only when both calls succeed. If the second throws, the Desktop shortcut
// already written stays in place.
std::map<std::string, std::string> create_or_update_hub_shortcuts() {
    std::map<std::string, std::string> out;
    out["desktop"] = create_hub_desktop_shortcut();
    out["start_menu"] = create_hub_start_menu_shortcut();
    return out;
}

void unblock_tree(const std::string& path) {
    try {
        if (path.empty() || !platform::is_windows()) return;
        std::error_code ec;
        // An error during the lookup counts as not existing, so PowerShell is not started for it.
        if (!fs::exists(to_path(path), ec)) return;
        const std::string program = powershell_program();
        if (program.empty()) return;
        // The result is dropped on purpose: a timeout or a bad exit code changes nothing for the
        // caller.
        platform::run_command(program, powershell_args(unblock_powershell_script()),
                              std::chrono::seconds(UNBLOCK_POWERSHELL_TIMEOUT_SECONDS), {{UNBLOCK_PATH_ENV, path}});
    } catch (...) {
        // Clearing the mark is a courtesy; an install never fails because of it.
        note_ignored_failure();
    }
}

}  // namespace hub
