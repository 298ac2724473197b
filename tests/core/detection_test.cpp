#include <gtest/gtest.h>

#include <stdexcept>

#include "core/app_paths.h"
#include "core/detection.h"
#include "core/registry.h"
#include "support/fake_registry.h"
#include "support/steam_world.h"
#include "support/temp_env.h"

namespace hub {
namespace {

using test::SteamWorld;

PlatformRoots roots(std::initializer_list<std::pair<const char*, const char*>> entries) {
    PlatformRoots out;
    for (const auto& [platform, root] : entries) out.set(platform, root);
    return out;
}

// Dispatcher rows, with stand-in lane detectors that answer fixed roots.
class DispatcherTest : public test::HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        saved_ = lane_detector_hooks();
    }
    void TearDown() override {
        set_lane_detector_hooks(saved_);
        HubTest::TearDown();
    }
    void write_state(const Json& state) { test::write_file(hub_data_dir() / STATE_FILE, state.dump(2)); }

    LaneDetectorHooks saved_;
};

TEST_F(DispatcherTest, LaneRowsAnswerTheirDetectorAndDisabledGamesNothing) {
    LaneDetectorHooks h;
    h.detect_gta_sa_de_steam_root = [] { return std::optional<std::string>("/g/gtasa"); };
    h.detect_aliens_fe_steam_root = [] { return std::optional<std::string>("/g/aliensfe"); };
    h.detect_voidbreaker_steam_root = [] { return std::optional<std::string>("/g/void"); };
    h.detect_returnal_steam_root = [] { return std::optional<std::string>("/g/returnal"); };
    h.detect_bloodlines2_steam_root = [] { return std::optional<std::string>("/g/vmbl2"); };
    h.detect_robocop_steam_root = [] { return std::optional<std::string>("/g/robocop"); };
    h.detect_systemshock_steam_root = [] { return std::optional<std::string>("/g/sysshock"); };
    h.detect_atomic_roots = [] { return roots({{"Steam", "/g/atomic"}}); };
    set_lane_detector_hooks(h);

    struct Case {
        const char* key;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"GTASA", "/g/gtasa"},       {"ALIENSFE", "/g/aliensfe"}, {"RETURNAL", "/g/returnal"},
        {"ROBOCOP", "/g/robocop"},   {"SYSSHOCK", "/g/sysshock"}, {"ATOMIC", "/g/atomic"},
        {"VOIDBREAKER", std::nullopt},  // switched off in this build
        {"BLOODLINES2", std::nullopt},  // switched off in this build
        {"SWJO", std::nullopt},         // no detector installed
    };
    for (const Case& c : cases) EXPECT_EQ(detect_game_path(c.key), c.want) << c.key;
}

TEST_F(DispatcherTest, PlatformRowsPickTheSavedChoiceThenSteamThenEpic) {
    struct Case {
        const char* name;
        const char* key;
        PlatformRoots found;
        Json state;  // null: no state file
        std::optional<std::string> want;
    };
    const PlatformRoots both = roots({{"Steam", "/s"}, {"Epic", "/e"}});
    const PlatformRoots epic_only = roots({{"Epic", "/e"}});
    const std::vector<Case> cases = {
        {"SWJO saved Epic", "SWJO", both, {{"swjo_platform_choice", "Epic"}}, "/e"},
        {"SWJO choice is trimmed", "SWJO", both, {{"swjo_platform_choice", "  Epic \n"}}, "/e"},
        {"SWJO no choice", "SWJO", both, nullptr, "/s"},
        {"SWJO choice not found", "SWJO", roots({{"Steam", "/s"}}), {{"swjo_platform_choice", "Epic"}}, "/s"},
        {"SWJO only Epic", "SWJO", epic_only, {{"swjo_platform_choice", "Steam"}}, "/e"},
        {"SWJO nothing found", "SWJO", PlatformRoots{}, nullptr, std::nullopt},
        {"DI2 saved Epic", "DI2", both, {{"di2_platform_choice", "Epic"}}, "/e"},
        {"DI2 choice of another game", "DI2", both, {{"swjo_platform_choice", "Epic"}}, "/s"},
        {"HL Epic without override", "HL", both, {{"hl_platform_choice", "Epic"}}, "/s"},
        {"HL Epic with override false", "HL", both,
         {{"hl_platform_choice", "Epic"}, {"hl_platform_choice_user_override", false}}, "/s"},
        {"HL Epic with override", "HL", both,
         {{"hl_platform_choice", "Epic"}, {"hl_platform_choice_user_override", true}}, "/e"},
        {"HL only Epic", "HL", epic_only, nullptr, "/e"},
        {"BL3 takes Epic when no Steam", "BL3", epic_only, nullptr, "/e"},
        {"ATOMIC takes Steam only", "ATOMIC", epic_only, nullptr, std::nullopt},
        {"TREPANG2 takes Steam only", "TREPANG2", epic_only, nullptr, std::nullopt},
        {"TREPANG2 Steam", "TREPANG2", both, nullptr, "/s"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(hub_data_dir() / STATE_FILE);
        if (!c.state.is_null()) write_state(c.state);
        LaneDetectorHooks h;
        const PlatformRoots found = c.found;
        const auto answer = [found] { return found; };
        h.detect_swjo_roots = h.detect_hl_roots = h.detect_di2_roots = answer;
        h.detect_atomic_roots = h.detect_bl3_roots = h.detect_trepang2_roots = answer;
        set_lane_detector_hooks(h);
        EXPECT_EQ(detect_game_path(c.key), c.want) << c.name;
    }
}

TEST_F(DispatcherTest, UnreadableStateFileCountsAsNoChoice) {
    LaneDetectorHooks h;
    h.detect_swjo_roots = [] { return roots({{"Steam", "/s"}, {"Epic", "/e"}}); };
    set_lane_detector_hooks(h);
    test::write_file(hub_data_dir() / STATE_FILE, "{ not json");
    EXPECT_EQ(detect_game_path("SWJO"), "/s");
}

TEST_F(DispatcherTest, LaneDetectorThatThrowsCountsAsNotFound) {
    LaneDetectorHooks h;
    h.detect_robocop_steam_root = []() -> std::optional<std::string> { throw std::runtime_error("boom"); };
    set_lane_detector_hooks(h);
    EXPECT_EQ(detect_game_path("ROBOCOP"), std::nullopt);
}

TEST_F(DispatcherTest, UnknownKeyIsACallerError) {
    EXPECT_THROW(detect_game_path("NOPE"), std::invalid_argument);
    EXPECT_THROW(detect_game_path(""), std::invalid_argument);
}

// The generic scan over a real Steam folder.
TEST_F(DispatcherTest, GenericScanChecksTheRegistryExecutable) {
    set_lane_detector_hooks(LaneDetectorHooks{});
    SteamWorld world(root() / "world");
    const auto lib2 = world.add_library("Lib2");
    world.write_library_list(std::vector<std::filesystem::path>{world.steam(), lib2});
    test::FakeRegistry(*this).set("HKCU\\Software\\Valve\\Steam", "SteamPath", world.steam().string()).commit();

    world.install(world.steam(), "883710", "RE2", {"readme.txt"});  // manifest, no re2.exe
    const auto re2 = world.install(lib2, "883710", "RE2", {"re2.exe"});
    world.install(world.steam(), "17300", "Crysis", {"Bin32\\Crysis.exe", "Game\\Objects.pak"});
    const auto alien = world.install(world.steam(), "214490", "Alien Isolation", {"AI.exe"});
    world.install(world.steam(), "952060", "RE3", {"RE3\\re3.exe"});  // executable one folder too deep

    EXPECT_EQ(detect_game_path("RE2"), normalize_path(re2.string()));
    EXPECT_EQ(detect_game_path("ALIEN"), normalize_path(alien.string()));
    EXPECT_EQ(detect_game_path("RE3"), std::nullopt);
    EXPECT_EQ(detect_game_path("CRYSIS"), std::nullopt) << "the Crysis lane finds its own folder";
    EXPECT_EQ(detect_game_path("PRIMEDGUN"), std::nullopt);

    const DetectedPaths all = detect_all_games();
    ASSERT_EQ(all.size(), GAMES().size());
    for (std::size_t i = 0; i < GAMES().size(); ++i) EXPECT_EQ(all.entries()[i].first, GAMES()[i].key);
    EXPECT_EQ(all.get("RE2"), normalize_path(re2.string()));
    EXPECT_TRUE(all.to_json()["CRYSIS"].is_null());
}

}  // namespace
}  // namespace hub
