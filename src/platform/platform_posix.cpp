// Substitute platform used off Windows. Minimal first form: no registry, nothing started.
#include "platform/platform.h"

namespace hub::platform {

namespace {
std::optional<bool> g_forced_windows;
}

bool is_windows() {
    if (g_forced_windows) return *g_forced_windows;
    return seams().any();
}

void force_windows_mode_for_testing(std::optional<bool> on) { g_forced_windows = on; }

std::optional<RegValue> registry_read(Hive, const std::string&, const std::string&, RegView) { return std::nullopt; }
std::optional<std::string> registry_read_string(Hive, const std::string&, const std::string&, RegView) {
    return std::nullopt;
}
bool registry_key_exists(Hive, const std::string&, RegView) { return false; }
std::vector<std::string> registry_subkeys(Hive, const std::string&, RegView) { return {}; }

std::string enable_dpi_awareness() { return {}; }
bool set_app_user_model_id(const std::string&) { return false; }

static LaunchResult record(const char* kind, const std::string& target, const std::vector<std::string>& args,
                           const std::string& cwd) {
    append_launch_log({kind, target, args, cwd});
    return {true, {}};
}

LaunchResult open_url(const std::string& url) { return record("url", url, {}, {}); }
LaunchResult open_folder(const std::string& path) { return record("folder", path, {}, {}); }
LaunchResult open_file(const std::string& path) { return record("file", path, {}, {}); }
LaunchResult start_detached(const std::string& program, const std::vector<std::string>& args, const std::string& cwd) {
    return record("program", program, args, cwd);
}
LaunchResult start_elevated(const std::string& program, const std::vector<std::string>& args, const std::string& cwd) {
    return record("elevated", program, args, cwd);
}

CommandResult run_command(const std::string& program, const std::vector<std::string>& args, std::chrono::milliseconds,
                          const std::map<std::string, std::string>&) {
    append_launch_log({"command", program, args, {}});
    CommandResult r;
    r.error = "not available";
    return r;
}

std::string find_system_tool(const std::string&) { return {}; }

void set_command_fake_for_testing(CommandFake, void*) {}

}  // namespace hub::platform
