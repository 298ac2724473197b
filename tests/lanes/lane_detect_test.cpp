/*
 * Builds game folders on disk and checks that the hub recognises them, first one folder at a time
 * through the root tests, then through detection over a made-up Steam setup. The base fixture
 * registers the lane back ends and makes game roots from the shared layouts. The derived fixture
 * spreads games over two Steam libraries and fills one map of expected paths, with null for the
 * games that must stay unfound. That map is compared both with the result of detection in this
 * process and with the output of the separate hub-probe program.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "core/app_paths.h"
#include "core/detection.h"
#include "core/registry.h"
#include "game_roots.h"
#include "lanes/dedicated/dedicated_detect.h"
#include "lanes/lane_backends.h"
#include "lanes/uevr/uevr_detect.h"
#include "support/fake_registry.h"
#include "support/steam_world.h"
#include "support/temp_env.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::game_root_layout;
using test::SteamWorld;

// Expected paths go through the same normalisation as detected ones, so spelling differences
// cannot fail a comparison.
std::string n(const fs::path& p) { return normalize_path(p.string()); }

class LaneDetectTest : public test::HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        register_lane_backends();
    }
    // Makes the game's layout under root()/name, minus the one file or folder that equals skip.
    // Give each tree its own name: files left by an earlier tree could supply the very piece that
    // is meant to be missing.
    fs::path make_root(const std::string& name, const std::string& key, const std::string& skip = {}) {
        const auto& layout = game_root_layout(key);
        std::vector<std::string> files, dirs;
        for (const auto& f : layout.files)
            if (f != skip) files.push_back(f);
        for (const auto& d : layout.dirs)
            if (d != skip) dirs.push_back(d);
        const fs::path dir = root() / name;
        test::make_tree(dir, files, dirs);
        return dir;
    }
};

// Binds a key to the shared validator so that it has the same one-argument form as the games' own
// functions. The lambda keeps only the pointer, so key must outlive it, as a string literal does.
std::function<bool(const std::string&)> lane_root_test(const char* key) {
    return [key](const std::string& path) { return validate_uevr_lane_root(key, path); };
}

TEST_F(LaneDetectTest, RootTestsNeedEveryPieceOfTheirGame) {
    const std::vector<std::pair<std::string, std::function<bool(const std::string&)>>> validators = {
        {"SH2", validate_sh2_root},          {"DI2", validate_di2_root},
        {"GTASA", validate_gta_sa_de_root},  {"ALIENSFE", validate_aliens_fe_root},
        {"VOIDBREAKER", lane_root_test("VOIDBREAKER")}, {"RETURNAL", lane_root_test("RETURNAL")},
        {"BLOODLINES2", lane_root_test("BLOODLINES2")}, {"ROBOCOP", lane_root_test("ROBOCOP")},
        {"SUB2", lane_root_test("SUB2")},        {"SWJO", validate_swjo_root},
        {"SYSSHOCK", validate_systemshock_root}, {"HL", validate_hl_root},
        {"ATOMIC", validate_atomic_root},    {"BL3", lane_root_test("BL3")},
        {"TREPANG2", lane_root_test("TREPANG2")}, {"RON", validate_ron_root},
        {"CRYSIS", validate_crysis_root},    {"ALIEN", validate_alien_root},
    };
    // Runs on across all games, so the folders part-1, part-2 and so on are not reused.
    int n_dir = 0;
    for (const auto& [key, validate] : validators) {
        const fs::path good = make_root("ok-" + key, key);
        EXPECT_TRUE(validate(good.string())) << key;
        EXPECT_TRUE(validate(good.string() + "/")) << key << " with a trailing separator";
        // These three keys are checked through their own functions only. For the others the keyed
        // validator must accept the same folder.
        if (key != "RON" && key != "CRYSIS" && key != "ALIEN") {
            EXPECT_TRUE(validate_uevr_lane_root(key, good.string()));
        }
        const auto& layout = game_root_layout(key);
        // Files and folders go into one list and each is left out once. A layout of two files and
        // one folder gives three partial trees, and all three must be refused.
        std::vector<std::string> pieces = layout.files;
        pieces.insert(pieces.end(), layout.dirs.begin(), layout.dirs.end());
        for (const std::string& piece : pieces) {
            const fs::path partial = make_root("part-" + std::to_string(++n_dir), key, piece);
            EXPECT_FALSE(validate(partial.string())) << key << " without " << piece;
        }
        EXPECT_FALSE(validate("")) << key;
        EXPECT_FALSE(validate((good / "no-such-folder").string())) << key;
    }
    // Another game's folder is not this game's root.
    EXPECT_FALSE(validate_uevr_lane_root("RETURNAL", make_root("void", "VOIDBREAKER").string()));
    // The RE2 layout is complete here, so the refusal comes from the key and not from the folder.
    EXPECT_FALSE(validate_uevr_lane_root("RE2", make_root("re2", "RE2").string()));
}

TEST_F(LaneDetectTest, RootTestsAcceptEitherAlternativeExecutable) {
    struct Case {
        std::string key;
        std::vector<std::string> files, dirs;
    };
    // The two SYSSHOCK rows differ only in the executable at the top of the folder, and either one
    // is enough.
    const std::vector<Case> cases = {
        {"SYSSHOCK", {"SystemReShock.exe", "SystemShock\\Binaries\\Win64\\SystemShock-Win64-Shipping.exe"}, {}},
        {"SYSSHOCK", {"SystemShock.exe", "SystemShock\\Binaries\\Win64\\SystemShock-Win64-Shipping.exe"}, {}},
        {"RON", {"ReadyOrNot.exe"}, {"ReadyOrNot\\Content\\Paks"}},
        {"CRYSIS", {"Bin32\\Crysis.exe", "Game\\Textures.pak"}, {}},
    };
    int i = 0;
    for (const Case& c : cases) {
        const fs::path dir = root() / ("alt" + std::to_string(++i));
        test::make_tree(dir, c.files, c.dirs);
        // The last branch takes any key other than RON and CRYSIS, so a row for another game needs
        // a branch of its own.
        const bool ok = c.key == "RON" ? validate_ron_root(dir.string())
                        : c.key == "CRYSIS" ? validate_crysis_root(dir.string())
                                            : validate_systemshock_root(dir.string());
        EXPECT_TRUE(ok) << c.key << " case " << i;
    }
    // The executable and a Game folder are both there, but the folder holds no pak, which is not
    // enough for a root.
    const fs::path crysis_game_only = root() / "crysis-no-pak";
    test::make_tree(crysis_game_only, {"Bin32\\Crysis.exe", "Game\\readme.txt"});
    EXPECT_FALSE(validate_crysis_root(crysis_game_only.string()));
}

TEST_F(LaneDetectTest, LaneAppIdsAreTheRegistryAppIds) {
    // The app id stands in two tables, the lanes' and the registry's. A lane whose number differs
    // is reported by its key.
    for (const UevrLaneValues& lane : uevr_lanes())
        EXPECT_EQ(lane.steam_appid, get_game_profile(lane.key).appid) << lane.key;
}

// A Steam client with its own folder and a second library listed twice (once in
// other letter case), games spread over both, and a few that must stay unfound.
class DetectionWorldTest : public LaneDetectTest {
protected:
    void SetUp() override {
        LaneDetectTest::SetUp();
        world_ = std::make_unique<SteamWorld>(root() / "world");
        lib_ = world_->add_library("SteamLibrary");
        std::string upper = lib_.string();
        // Replaces the tail of the path, so ".../SteamLibrary" becomes ".../STEAMLIBRARY" and the
        // parent folders keep their case. This needs the path to end in the library's name.
        upper.replace(upper.size() - std::string("SteamLibrary").size(), std::string::npos, "STEAMLIBRARY");
        world_->write_library_list(std::vector<std::string>{world_->steam().string(), lib_.string(), upper});
        test::FakeRegistry(*this)
            .set("HKEY_CURRENT_USER\\Software\\Valve\\Steam", "SteamPath", world_->steam().string())
            .commit();

        expected_ = Json::object();
        // Each game starts as null, so one that is not installed below must be reported as null
        // and not be left out of the map.
        for (const GameProfile& g : GAMES()) expected_[g.key] = nullptr;

        const std::vector<std::string> in_steam = {"RE2", "GTASA", "RON", "HL", "ALIEN"};
        const std::vector<std::string> in_lib = {"RE4", "SH2", "DI2", "SWJO", "TREPANG2", "ATOMIC", "ALIENSFE",
                                                 "SYSSHOCK", "SUB2", "ROBOCOP", "RETURNAL", "RE9"};
        // Folders are named after the key, as in "RE2 Game", and not after the game's usual folder
        // name.
        for (const auto& key : in_steam) expected_[key] = n(install(world_->steam(), key, key + " Game"));
        for (const auto& key : in_lib) expected_[key] = n(install(lib_, key, key + " Game"));

        // Borderlands 3 without an app manifest, in its usual folder name.
        const auto bl3 = SteamWorld::common(lib_) / "Borderlands 3";
        test::make_tree(bl3, game_root_layout("BL3").files);
        expected_["BL3"] = n(bl3);

        // A manifest naming a folder without the game's executable.
        world_->install(world_->steam(), "952060", "RE3 Game", {"uninstall.log"});
        // Found by their own lanes or switched off: never reported here.
        for (const auto& key : {"CRYSIS", "VOIDBREAKER", "BLOODLINES2"}) install(lib_, key, std::string(key) + " Game");
        // No entry of expected_ changes for this folder, so a path reported from it fails the
        // comparison.
        test::make_tree(SteamWorld::common(lib_) / "PrimedGun", {"PrimedGun.exe"});
    }

    // Takes the app id from the registry and the contents from the shared layout. Callers store
    // the returned path only for games that must be found.
    fs::path install(const fs::path& library, const std::string& key, const std::string& folder) {
        const auto& layout = game_root_layout(key);
        return world_->install(library, get_game_profile(key).appid, folder, layout.files, layout.dirs);
    }

    std::unique_ptr<SteamWorld> world_;
    fs::path lib_;
    Json expected_;
};

TEST_F(DetectionWorldTest, DetectAllGamesFindsEachInstalledGame) {
    const Json got = detect_all_games().to_json();
    EXPECT_EQ(got, expected_) << got.dump(2);
    // The first check pins the content of the map, this one the order in which its keys come out.
    std::vector<std::string> order;
    for (const auto& [key, value] : got.items()) order.push_back(key);
    EXPECT_EQ(order, game_keys());
}

TEST_F(DetectionWorldTest, HubProbeDetectPrintsTheSameMap) {
    // The probe is looked up beside the running test program, so the working directory does not
    // matter. A probe that was not built fails the test.
    const fs::path probe = fs::read_symlink("/proc/self/exe").parent_path() / "hub-probe";
    ASSERT_TRUE(fs::is_regular_file(probe)) << probe;
    // The quotes keep a path with spaces in one piece for the shell that popen starts.
    const std::string command = "'" + probe.string() + "' detect";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    // The buffer is not null-terminated, so the loop appends by the count read: 10000 bytes arrive
    // as 4096, 4096 and 1808.
    std::array<char, 4096> buf{};
    std::size_t got_bytes = 0;
    while ((got_bytes = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), got_bytes);
    // Waits for the probe to end. The status is 0 only after a normal exit with code 0.
    const int status = pclose(pipe);
    ASSERT_EQ(status, 0) << out;

    const Json printed = Json::parse(out);
    EXPECT_EQ(printed, expected_) << out;
    std::vector<std::string> order;
    for (const auto& [key, value] : printed.items()) order.push_back(key);
    EXPECT_EQ(order, game_keys());
}

// The world has Steam copies only, while the saved state asks for Epic. The choice must not hide
// the copy that exists, not even for HL, where it is also flagged as the user's own override.
TEST_F(DetectionWorldTest, SavedPlatformChoiceOfAnotherPlatformKeepsTheSteamCopy) {
    test::write_file(hub_data_dir() / STATE_FILE,
                     R"({"swjo_platform_choice": "Epic", "di2_platform_choice": "Epic", "hl_platform_choice": "Epic",
                         "hl_platform_choice_user_override": true})");
    EXPECT_EQ(detect_game_path("SWJO"), expected_["SWJO"].get<std::string>());
    EXPECT_EQ(detect_game_path("HL"), expected_["HL"].get<std::string>());
    EXPECT_EQ(detect_game_path("DI2"), expected_["DI2"].get<std::string>());
}

// Uses the base fixture, which sets up neither a Steam world nor a SteamPath value.
TEST_F(LaneDetectTest, WithoutSteamNothingIsFound) {
    const Json got = detect_all_games().to_json();
    for (const auto& [key, value] : got.items()) EXPECT_TRUE(value.is_null()) << key;
}

}  // namespace
}  // namespace hub
