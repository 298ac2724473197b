// The ViGEmBus virtual-gamepad driver that the RE4 and RE9 VR mods need: only detected,
// never changed. The probes read the registry, run the service query and look for the
// vendor's folder; off Windows every probe answers false. Back end: no widgets, nothing
// here raises.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace hub {

inline constexpr const char* VIGEMBUS_SERVICE_NAME = "ViGEmBus";
inline constexpr const char* VIGEMBUS_SERVICE_KEY = "SYSTEM\\CurrentControlSet\\Services\\ViGEmBus";
// Each below HKEY_LOCAL_MACHINE, then HKEY_CURRENT_USER; 32-bit entries through the WOW6432Node path.
inline constexpr std::array<const char*, 2> VIGEMBUS_UNINSTALL_KEYS = {
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
    "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"};
inline constexpr std::array<const char*, 5> VIGEMBUS_DISPLAY_NAME_NEEDLES = {
    "vigembus", "vigem bus", "virtual gamepad emulation bus", "nefarius virtual gamepad",
    "nefarius software solutions"};
inline constexpr int VIGEMBUS_SERVICE_QUERY_SECONDS = 4;
inline constexpr const char* VIGEMBUS_ADDRESS = "vigembus_release_page";  // address file entry

// True when the key opens.
bool registry_key_exists(platform::Hive root, const std::string& subkey);
// The value as lower-cased text holds one of the (lower-case) needles.
bool registry_value_contains(platform::Hive root, const std::string& subkey, const std::string& value_name,
                             const std::vector<std::string>& needles);
// Any uninstall entry's "DisplayName" holds a needle.
bool uninstall_registry_contains_display_name(const std::vector<std::string>& needles);
// The service key, else the service query ("sc query <name>", 4 s): exit code 0 or the
// name in its output.
bool service_exists(const std::string& service_name);
// The driver test itself, in order: service, uninstall entries, vendor folder. Blocking
// (up to the query's 4 s); never cached.
bool probe_vigembus_driver();

// The driver test as the lanes ask it: the answer is kept for a few seconds, since the
// panel asks several times per refresh. Blocking: run it on a worker.
bool is_vigembus_installed();
void forget_vigembus_answer();  // the next call asks the system again
// The last answer is_vigembus_installed gave, however old, or nothing before the first
// (or after forget_vigembus_answer). Never asks the system: renders and the poll use it.
std::optional<bool> known_vigembus_answer();

std::string get_vigembus_status_text(const std::optional<std::string>& choice, bool driver_present);

// The re-check after the driver's page was opened: armed for RE4 or RE9, a focus-in of
// the main window schedules one probe 650 ms later, probes at most once per 1.5 s, and
// a probe that finds the driver ends it. The window owns the timer; this keeps the rules.
class VigembusFocusCheck {
public:
    static constexpr int DELAY_MS = 650;
    static constexpr double MIN_INTERVAL_SECONDS = 1.5;

    // The given key when it is RE4 or RE9, else the selected one when it is; resets the throttle.
    void arm(const std::optional<std::string>& game_key, const std::optional<std::string>& selected_key);
    void clear();
    bool pending() const { return pending_; }
    const std::optional<std::string>& game_key() const { return game_key_; }

    // A focus-in: whether to schedule the probe (pending, from the main window, none scheduled).
    bool should_schedule(bool from_main_window, bool already_scheduled) const;
    // The timer fired at `now` (seconds): the key to probe for, or nothing (too soon, or
    // no RE4/RE9 key, which clears the check). A probe's start is recorded.
    std::optional<std::string> begin_probe(const std::optional<std::string>& selected_key, double now);

private:
    bool pending_ = false;
    std::optional<std::string> game_key_;
    double last_check_ = 0;
};

}  // namespace hub
