/*
 * Answers whether the gamepad driver is on this machine and decides when to look again after its
 * page was opened. probe_vigembus_driver runs its checks one after another and stops at the first
 * hit; is_vigembus_installed puts a short-lived, mutex-guarded answer in front of it, which
 * known_vigembus_answer reads without probing. A check that fails counts as not found, so the next
 * source still gets to decide. VigembusFocusCheck touches none of this: its caller arms it, asks
 * should_schedule and later begin_probe, and runs the probe itself.
 */
#include "lanes/re/gamepad_driver.h"

#include <chrono>
#include <mutex>

#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"

namespace hub {
namespace {

// Holds for a negative answer too, so a driver installed just now can go unseen this long unless
// forget_vigembus_answer is called.
constexpr auto VIGEMBUS_ANSWER_LIFETIME = std::chrono::seconds(5);

bool is_re4_or_re9(const std::optional<std::string>& key) { return key && (*key == "RE4" || *key == "RE9"); }

std::string sc_program() {
    std::string program = platform::find_system_tool("sc.exe");
    // The substitute has no sc.exe; the bare name reaches the recording and the tests' command double.
    if (!platform::WINDOWS_BUILD && program.empty()) program = "sc.exe";
    return program;
}

std::string program_files_dir(const char* variable, const char* fallback) {
    const auto value = platform::get_env(variable);
    return value && !value->empty() ? *value : std::string(fallback);
}

bool vendor_folder_exists() {
    for (const auto& [var, fallback] : {std::pair{"ProgramFiles", "C:\\Program Files"},
                                        std::pair{"ProgramFiles(x86)", "C:\\Program Files (x86)"}}) {
        try {
            if (path_is_dir(to_path(program_files_dir(var, fallback)) / "Nefarius Software Solutions" /
                            "ViGEm Bus Driver"))
                return true;
        } catch (...) {
            note_ignored_failure();
        }
    }
    return false;
}

std::vector<std::string> driver_needles() {
    return {VIGEMBUS_DISPLAY_NAME_NEEDLES.begin(), VIGEMBUS_DISPLAY_NAME_NEEDLES.end()};
}

std::mutex answer_mutex;
// The time is when the probe finished. An expired answer stays here until replaced or reset, which
// is what lets known_vigembus_answer return an old one.
std::optional<std::pair<std::chrono::steady_clock::time_point, bool>> answer;

}  // namespace

bool registry_key_exists(platform::Hive root, const std::string& subkey) {
    try {
        return platform::registry_key_exists(root, subkey);
    } catch (...) {
        return false;
    }
}

bool registry_value_contains(platform::Hive root, const std::string& subkey, const std::string& value_name,
                             const std::vector<std::string>& needles) {
    try {
        const auto value = platform::registry_read_string(root, subkey, value_name);
        if (!value) return false;
        const std::string text = ascii_lower(*value);
        // Only the value is lower-cased, so a needle with a capital letter cannot match: "ViGEm
        // Bus Driver" becomes "vigem bus driver" and is hit by "vigem bus". An empty needle would
        // match every value.
        for (const std::string& needle : needles)
            if (text.find(needle) != std::string::npos) return true;
    } catch (...) {
        note_ignored_failure();
    }
    return false;
}

bool uninstall_registry_contains_display_name(const std::vector<std::string>& needles) {
    for (platform::Hive root : {platform::Hive::LocalMachine, platform::Hive::CurrentUser})
        for (const char* key : VIGEMBUS_UNINSTALL_KEYS) {
            std::vector<std::string> entries;
            try {
                entries = platform::registry_subkeys(root, key);
            } catch (...) {
                // A list that cannot be read is passed over, leaving the rest of the two hives
                // times two keys to search.
                continue;
            }
            for (const std::string& entry : entries)
                if (hub::registry_value_contains(root, std::string(key) + "\\" + entry, "DisplayName", needles))
                    return true;
        }
    return false;
}

bool service_exists(const std::string& service_name) {
    // The hub:: prefix is needed: the Hive argument also brings platform::registry_key_exists into
    // an unqualified lookup, and the call would be ambiguous. A key found here saves starting
    // sc.exe.
    if (hub::registry_key_exists(platform::Hive::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\" + service_name))
        return true;
    try {
        const platform::CommandResult r = platform::run_command(
            sc_program(), {"query", service_name}, std::chrono::seconds(VIGEMBUS_SERVICE_QUERY_SECONDS));
        if (!r.started || r.timed_out) return false;
        return r.exit_code == 0 || ascii_lower(r.output).find(ascii_lower(service_name)) != std::string::npos;
    } catch (...) {
        return false;
    }
}

bool probe_vigembus_driver() {
    if (!platform::is_windows()) return false;
    if (service_exists(VIGEMBUS_SERVICE_NAME)) return true;
    if (uninstall_registry_contains_display_name(driver_needles())) return true;
    return vendor_folder_exists();
}

bool is_vigembus_installed() {
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(answer_mutex);
        if (answer && now - answer->first < VIGEMBUS_ANSWER_LIFETIME) return answer->second;
    }
    // Runs without the lock, so known_vigembus_answer need not wait out a slow query. Two callers
    // that both find the answer stale each probe, and the later to finish stores its result.
    const bool found = probe_vigembus_driver();
    std::lock_guard lock(answer_mutex);
    // A new clock reading, not now: after a 4 s probe the earlier time would leave just 1 s of the
    // 5 s lifetime.
    answer = std::make_pair(std::chrono::steady_clock::now(), found);
    return found;
}

void forget_vigembus_answer() {
    std::lock_guard lock(answer_mutex);
    answer.reset();
}

std::optional<bool> known_vigembus_answer() {
    std::lock_guard lock(answer_mutex);
    if (!answer) return std::nullopt;
    return answer->second;
}

std::string get_vigembus_status_text(const std::optional<std::string>& choice, bool driver_present) {
    if (driver_present) return "ViGEmBus Detected";
    if (choice == "installed") return "ViGEmBus Confirmed";
    if (choice == "needs_install") return "ViGEmBus Install Page Opened";
    return "ViGEmBus Not Detected / Not Confirmed";
}

// ---------------------------------------------------------------- focus re-check

void VigembusFocusCheck::arm(const std::optional<std::string>& game_key,
                             const std::optional<std::string>& selected_key) {
    game_key_ = is_re4_or_re9(game_key) ? game_key : is_re4_or_re9(selected_key) ? selected_key : std::nullopt;
    pending_ = game_key_.has_value();
    last_check_ = 0;
}

void VigembusFocusCheck::clear() {
    pending_ = false;
    game_key_.reset();
}

bool VigembusFocusCheck::should_schedule(bool from_main_window, bool already_scheduled) const {
    return pending_ && from_main_window && !already_scheduled;
}

std::optional<std::string> VigembusFocusCheck::begin_probe(const std::optional<std::string>& selected_key,
                                                           double now) {
    if (!pending_) return std::nullopt;
    std::optional<std::string> key = is_re4_or_re9(game_key_) ? game_key_ : std::nullopt;
    if (!key && is_re4_or_re9(selected_key)) key = selected_key;
    if (!key) {
        clear();
        return std::nullopt;
    }
    // A refused attempt leaves last_check_ and pending_ alone, so a later one can pass. After a
    // probe at 100.0, one at 101.0 is refused (1.0 < 1.5) and one at 101.5 goes through.
    if (now - last_check_ < MIN_INTERVAL_SECONDS) return std::nullopt;
    last_check_ = now;
    return key;
}

}  // namespace hub
