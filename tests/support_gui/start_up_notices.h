// Widget tests that run a whole main window for longer than a few hundred milliseconds:
// mark the two start-up notices as closed in an earlier run, so only the popups under test open.
#pragma once
#include <filesystem>

#include "core/app_paths.h"
#include "core/json_file.h"
#include "core/writers/json_file.h"
#include "lanes/unreal/ui/sh2_notice.h"
#include "ui/welcome.h"

namespace hub::test {

// Adds the keys to the state file in `hub_data_dir` (made when missing); other keys stay.
inline void mark_start_up_notices_closed(const std::filesystem::path& hub_data_dir) {
    std::filesystem::create_directories(hub_data_dir);
    const std::string file = (hub_data_dir / STATE_FILE).string();
    Json state = load_json_file(file, Json::object());
    if (!state.is_object()) state = Json::object();
    state["welcome_do_not_show_again"] = true;
    state["welcome_message_version_seen"] = WELCOME_MESSAGE_VERSION;
    state["sh2_upgrade_message_version_seen"] = SH2_UPGRADE_MESSAGE_VERSION;
    save_json_file(file, state);
}

}  // namespace hub::test
