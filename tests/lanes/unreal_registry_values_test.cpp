// What a row of the Unreal-engine table and its game's registry profile both say: the Steam app
// id, the executables and the shipping executable's stem (profile folder, process to inject
// into). Most rows take them from the profile; the rows kept in their lanes' own files name them,
// and must say the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/registry.h"
#include "lanes/unreal/unreal_lanes.h"

namespace hub {
namespace {

std::string exe_stem(const std::string& path) {
    std::string name = path.substr(path.find_last_of('\\') + 1);
    return name.size() > 4 && name.ends_with(".exe") ? name.substr(0, name.size() - 4) : name;
}

bool names(const std::vector<const char*>& group, const std::string& file) {
    return std::any_of(group.begin(), group.end(), [&](const char* f) { return f && file == f; });
}

TEST(UnrealRowsAndRegistry, EveryRowSaysWhatItsGamesProfileSays) {
    ASSERT_FALSE(unreal_lanes().empty());
    for (const UnrealLaneSpec& lane : unreal_lanes()) {
        SCOPED_TRACE(lane.key);
        const GameProfile& game = get_game_profile(lane.key);
        ASSERT_EQ(game.key, lane.key) << "the row has no registry profile";
        const std::string shipping = lane.shipping_exe().empty() ? game.exe : lane.shipping_exe();
        ASSERT_TRUE(lane.uevr().steam_appid && lane.component().target_process && lane.profile_zip_name);
        EXPECT_EQ(std::string(lane.uevr().steam_appid), game.appid);
        EXPECT_EQ(lane.profile_folder(), exe_stem(shipping));
        EXPECT_EQ(std::string(lane.component().target_process), exe_stem(shipping));
        // The root test asks for the shipping executable last and, where it asks for more, the root one first.
        const auto& groups = lane.uevr().root_test.files;
        ASSERT_FALSE(groups.empty());
        EXPECT_TRUE(names(groups.back(), shipping));
        if (groups.size() > 1) {
            EXPECT_TRUE(names(groups.front(), game.exe));
        }
    }
}

// A row that leaves its values to a registry without its game is refused before it is added (its
// root test would otherwise be an empty path, which every folder passes).
TEST(UnrealRowsAndRegistry, ARowWithoutItsGamesProfileIsRefused) {
    const std::size_t rows = unreal_lanes().size();
    EXPECT_THROW(add_unreal_lane_for_testing({.key = "NOPROFILE", .constant_prefix = "NOPROFILE",
                                              .display_name = "No Profile", .enabled = true,
                                              .uevr_row = {.prefix = "noprofile", .steam_appid = nullptr,
                                                           .profile_folder = nullptr, .root_test = {}},
                                              .profile_zip_name = nullptr, .temp_download_folder = "NoProfile",
                                              .source = {}}),
                 HubError);
    EXPECT_EQ(unreal_lanes().size(), rows);
}

}  // namespace
}  // namespace hub
