// The status grid of every game that may carry the AFW renderer build, drawn by its own lane in
// the fake host's real panel: whatever the lane lists, the grid ends with the AFW line, ticked
// only while the build is in the game's folder.
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/registry.h"
#include "game_roots.h"
#include "lanes/uevr/afw_builds.h"
#include "lanes/uevr/uevr_components.h"
#include "lanes/uevr/ui/afw_section_ui.h"
#include "lanes/unreal/ui/gta_sa_de_window.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "support_gui/lane_window_test.h"
#include "support_gui/settle.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

class AfwStatusItemWindowTest : public test::LaneHostTest {
protected:
    // The grid's lines in reading order, each with its mark.
    std::vector<std::pair<std::string, std::string>> grid() {
        std::vector<std::pair<std::string, std::string>> out;
        std::string mark;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the grid drawn before
        for (QLabel* label : app->panel->selected_status_frame->findChildren<QLabel*>()) {
            const std::string text = label->text().toStdString();
            if (text == "\u2713" || text == "\u2022" || text == "!") mark = text;
            else out.emplace_back(text, mark);
        }
        return out;
    }
    GtaSaDeWindowExtras& gta_sa_de() {
        auto* c = app->lane_controller_as<UnrealLaneController>("GTASA");
        return dynamic_cast<GtaSaDeWindowExtras&>(*c->window_extras.at("GTASA"));
    }
};

TEST_F(AfwStatusItemWindowTest, EveryAfwGamesGridEndsWithTheAfwLine) {
    ASSERT_EQ(morlith_uevr_afw_game_keys().size(), 15u);
    // The games the window offers (a lane switched off has no card to select).
    std::vector<std::string> keys;
    for (const std::string& key : morlith_uevr_afw_game_keys())
        if (is_game_profile_enabled(key)) keys.push_back(key);
    test::SteamWorld steam(root() / "world");
    const fs::path lib = steam.add_library("Games");
    steam.write_library_list(std::vector<fs::path>{steam.steam(), lib});
    std::map<std::string, fs::path> roots;
    for (const std::string& key : keys) {
        const test::GameRootLayout& layout = test::game_root_layout(key);
        roots[key] = steam.install(lib, get_game_profile(key).appid, key + " Game", layout.files, layout.dirs);
    }
    use_steam(steam);
    acknowledge_settings(keys);
    window_lanes = keys;
    open_window();
    test::wait_until_settled(*app);

    for (const bool afw_installed : {false, true}) {
        for (const std::string& key : keys) {
            SCOPED_TRACE(key + (afw_installed ? " with the AFW build" : " without it"));
            if (afw_installed) {
                const fs::path afw = roots[key] / MORLITH_UEVR_AFW_FOLDER_NAME;
                for (const std::string& file : MORLITH_UEVR_AFW_REQUIRED_FILES) test::write_file(afw / file, "MZ");
                test::write_file(afw / MORLITH_UEVR_AFW_MARKER_FILE, "marker\n");
            }
            if (key == "GTASA") gta_sa_de().setup_notes_acknowledged_this_session = true;
            app->select_game(key);
            test::wait_until_settled(*app);
            ASSERT_EQ(app->selected_game_key, std::optional<std::string>(key));
            const auto lines = grid();
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back().first, MORLITH_UEVR_AFW_ITEM_TEXT) << ::testing::PrintToString(lines);
            EXPECT_EQ(lines.back().second, afw_installed ? "\u2713" : "\u2022");
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [](const auto& l) { return l.first == MORLITH_UEVR_AFW_ITEM_TEXT; }),
                      1);
            app->deselect_game();
            test::wait_until_settled(*app);
        }
    }
}

}  // namespace
}  // namespace hub
