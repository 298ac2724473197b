// A fixture world for the lane back ends: the real registrations, fresh caches, and
// helpers that build game roots and UEVR profiles.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "core/detection.h"
#include "lanes/game_roots.h"
#include "lanes/lane_backends.h"
#include "lanes/re/re_services.h"
#include "lanes/uevr/uevr_lanes.h"
#include "support/steam_world.h"
#include "support/temp_env.h"

namespace hub::test {

class LaneWorldTest : public HubTest {
public:
    // "<roaming>\UnrealVRMod\<the lane's profile folder>"
    std::filesystem::path profile_dir(const std::string& key) const {
        return roaming_app_data() / "UnrealVRMod" / find_uevr_lane(key)->profile_folder;
    }
    // Entries below the lane's profile folder; a trailing '/' makes a folder.
    void make_profile(const std::string& key, const std::vector<std::string>& entries) const {
        std::vector<std::string> files, dirs;
        for (const auto& e : entries) (e.back() == '/' ? dirs : files).push_back(e);
        make_tree(profile_dir(key), files, dirs);
    }
    // A valid root of the game in "<temp>/<folder>", with more files in it.
    std::filesystem::path make_game(const std::string& key, const std::string& folder,
                                    const std::vector<std::string>& files = {}) const {
        const std::filesystem::path dir = root() / folder;
        const auto& layout = game_root_layout(key);
        make_tree(dir, layout.files, layout.dirs);
        make_tree(dir, files);
        return dir;
    }

protected:
    void SetUp() override {
        HubTest::SetUp();
        register_lane_backends();
        forget_platform_roots();
        forget_vigembus_answer();
    }
    void TearDown() override {
        register_lane_backends();  // a test may have replaced one
        forget_platform_roots();
        forget_vigembus_answer();
        HubTest::TearDown();
    }
};

}  // namespace hub::test
