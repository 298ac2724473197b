// After a game's full uninstall: nothing the window shows of the game still says it is set up.
// The status card, the banner, the activity summary and the game's card are read as a user
// would read them; "VR Ready" also catches "UEVR Ready".
#pragma once
#include <source_location>
#include <string>

#include <gtest/gtest.h>

#include "ui/window_host.h"

namespace hub::test {

inline void expect_nothing_reads_vr_ready(WindowHost& app, const std::string& game_key,
                                          std::source_location where = std::source_location::current()) {
    const ::testing::ScopedTrace trace(where.file_name(), int(where.line()), "after the full uninstall of " + game_key);
    const std::pair<const char*, std::string> shown[] = {
        {"Selected Game Status", app.status_var.str()},
        {"banner", app.prominent_status_var.str()},
        {"activity summary", app.activity_summary_var.str()},
        {"card", app.get_game_status_text(game_key)},
    };
    for (const auto& [what, text] : shown) EXPECT_EQ(text.find("VR Ready"), std::string::npos) << what << ": " << text;
}

}  // namespace hub::test
