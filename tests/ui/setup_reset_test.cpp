/*
 * Checks that resetting one game's setup drops its entries from the per-game tables and puts its
 * own keys back to given defaults, while the entries of other games stay. One sample state is
 * reset first for RE2 and then for RE3, so the later checks build on the first result.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/panel/setup_reset.h"

namespace hub {
namespace {

HubState sample_state() {
    HubState s;
    s.set("renderer_choices", Json{{"RE2", "Normal"}, {"RE3", "Upscaler"}});
    s.set("upscaler_page_opened", Json{{"RE2", true}, {"RE7", true}});
    s.set("settings_acknowledged", Json{{"RE2", {{"acknowledged", true}}}, {"RE3", {{"acknowledged", true}}}});
    s.set("re2_vr_reloaded_zip_path", "C:/x.zip");
    s.set("re2_vr_reloaded_page_opened", true);
    s.set("re4_vigembus_choice", "installed");
    return s;
}

TEST(SetupReset, ClearsOnlyTheGamesOwnEntries) {
    HubState s = sample_state();
    const std::vector<std::pair<std::string, Json>> re2_keys = {{"re2_vr_reloaded_zip_path", nullptr},
                                                                {"re2_vr_reloaded_page_opened", false}};
    const SetupRunReset run = reset_game_setup_state(s, "RE2", re2_keys, false, true);
    EXPECT_EQ(s.json()["renderer_choices"], (Json{{"RE3", "Upscaler"}}));
    EXPECT_EQ(s.json()["upscaler_page_opened"], (Json{{"RE7", true}}));
    EXPECT_TRUE(s.json()["settings_acknowledged"].contains("RE2"));  // kept without clear_settings_ack
    EXPECT_TRUE(s.json()["re2_vr_reloaded_zip_path"].is_null());
    EXPECT_EQ(s.json()["re2_vr_reloaded_page_opened"], false);
    EXPECT_EQ(s.json()["re4_vigembus_choice"], "installed");
    EXPECT_TRUE(run.selected_game);

    // The fourth argument decides whether the acknowledgement is dropped as well, so RE3 loses its
    // entry here while RE2 keeps the one it was left with.
    EXPECT_FALSE(reset_game_setup_state(s, "RE3", {}, true, false).selected_game);
    EXPECT_FALSE(s.json()["settings_acknowledged"].contains("RE3"));
    EXPECT_TRUE(s.json()["settings_acknowledged"].contains("RE2"));

    HubState empty;
    // Without a game key the reset does nothing: even the defaults in re2_keys are not written.
    reset_game_setup_state(empty, "", re2_keys, true, true);
    EXPECT_TRUE(empty.json().empty());
}

}  // namespace
}  // namespace hub
