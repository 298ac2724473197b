// Every game's lane back end as the core, the poll and the cards ask it: detection,
// the VR-ready test, the hub's files and the lane's part of the status signature.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "core/app_paths.h"
#include "core/detection.h"
#include "core/fs_util.h"
#include "core/lane_backend.h"
#include "core/mod_files.h"
#include "core/registry.h"
#include "core/roots_watch.h"
#include "lanes/lane_world.h"
#include "lanes/re/re_services.h"
#include "lanes/uevr/uevr_backend.h"
#include "support/fake_registry.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

const char* const NONE = RUNTIME_LAYOUT_NOT_INSTALLED;
// Four world rows share this file set and answer differently: RETURNAL, SWJO and ATOMIC report it
// first in their signature as true, BL3 reports NONE. SWJO alone does not count these as hub
// files.
const std::vector<std::string> AFW = {"ML-UEVR\\.orvandel_morlith_uevr_afw", "ML-UEVR\\UEVRInjector.exe",
                                      "ML-UEVR\\UEVRBackend.dll", "ML-UEVR\\MLAFWPlugin.dll"};

// The first list is taken by value, so the caller's list stays as it was and the longer copy is
// returned.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The helpers give the tests paths and signatures in the form the lanes themselves use, so
// expected values can be compared as plain strings and JSON.
class LaneBackendsTest : public test::LaneWorldTest {
protected:
    // A valid root of the game with more files in it, normalised.
    std::string make_game(const std::string& key, const std::vector<std::string>& files = {},
                          const std::vector<std::string>& dirs = {}) const {
        // The base class has to be named: this class's make_game hides it and takes other
        // parameters. The folder follows from the key, so the same key gives the same folder
        // within a test.
        const fs::path dir = LaneWorldTest::make_game(key, "games/" + key, files);
        test::make_tree(dir, {}, dirs);
        // Detection results and signature entries are compared with this string, so it must have
        // the same normalised form.
        return normalize_path(dir.string());
    }
    // Starting from an empty array leaves out the key and the root that come before the lane's
    // part in the full signature. Index 0 in the tests is therefore the lane's own first value.
    static Json lane_part(const std::string& key, const std::string& root, const HubState& state) {
        Json sig = Json::array();
        append_lane_status_signature(key, root, state, sig);
        return sig;
    }
};

TEST_F(LaneBackendsTest, EveryRegistryGameHasABackEnd) {
    for (const GameProfile& game : GAMES()) EXPECT_NE(find_lane_backend(game.key), nullptr) << game.key;
    // A lane row added with a field left empty fails here under its own key, before it shows up as
    // a wrong answer in another test.
    for (const UevrLaneValues& lane : uevr_lanes()) {
        EXPECT_FALSE(get_game_profile(lane.key).empty()) << lane.key;
        EXPECT_FALSE(lane.root_test.files.empty()) << lane.key;
        EXPECT_NE(lane.profile_installed, nullptr) << lane.key;
        EXPECT_FALSE(lane.signature.empty()) << lane.key;
    }
}

// One fixture world: each game's valid root with some of its hub files, a profile
// and saved choices; what each lane answers for it.
struct WorldCase {
    const char* key;
    // Paths below the game root, with backslashes between the parts. They are created with no
    // contents given, so a file whose text matters belongs in the next field.
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> texts;  // files with contents ('/' separators)
    std::vector<std::string> profile;                        // UEVR profile entries, '/' ends a folder
    Json state;
    // Ready and lane_files are independent: RE2 is ready without hub files of the lane, and BL3
    // has such files without being ready.
    bool ready;
    bool lane_files;
    Json signature;  // the lane's part, after the key and the root
};

// A static inside the function is built at the first call, when the constants it uses are ready,
// and is then shared by reference.
const std::vector<WorldCase>& world_cases() {
    // Signatures are compared by position, so moving a value breaks a row even when the set of
    // values is the same. Saved values pass through with their type: SH2 shows its saved 25 and
    // RETURNAL the string "30". Without a saved delay the default appears, such as 60 for GTASA
    // and 45 for HL.
    static const std::vector<WorldCase> cases = {
        {"RE2", {"openvr_api.dll", "dinput8.dll", "reframework\\autorun\\a.lua"}, {}, {}, Json::object(), true, false,
         {"OpenVR", true, true, false, false, "", false}},
        {"RE3", {}, {}, {}, Json::object(), false, false, {NONE, false, false, false, false, "", false}},
        {"RE4",
         {"openxr_loader.dll", "dinput8.dll", "ModdedByFluffyModManager.txt"},
         {{"reframework/data/re4_vr/re4_vr_controller_pref.json", R"({"controller": "index"})"}},
         {},
         {{"re4_vigembus_choice", "needs_install"}, {"re4_dlss_choice", "installed"}},
         true,
         true,
         {"OpenXR", true, true, false, true, "Valve Index", "needs_install", nullptr, false}},
        {"RE7", {"openvr_api.dll", "MLPerfPlugin.dll"}, {}, {}, Json::object(), true, false,
         {"OpenVR", false, true, true}},
        {"RE8", {}, {}, {}, Json::object(), false, false, {NONE, false, false, false}},
        {"RE9",
         {"openvr_api.dll", "dinput8.dll", "binding_vive.json", "MLAFWPlugin.dll"},
         {{"reframework/data/re9_vr/re9_vr_controller_pref.json", R"({"controller": "metavr"})"}},
         {},
         Json::object(),
         true,
         true,
         {"OpenVR", true, true, true, "Quest / PSVR2", true}},
        {"CRYSIS", {"Bin32\\CrysisVR.exe", "Bin64\\CrysisVR.exe"}, {}, {}, Json::object(), true, false, {true, true, false}},
        // A dxgi.dll no record or MotherVR archive names is another program's (2): not VR ready.
        {"ALIEN", {"dxgi.dll", "grand.ini", "XINPUT1_3.dll", "AIWin11Fix.reg"}, {}, {},
         {{"alien_win11_fix_applied", true}}, false, true, {true, 2, true, false, true}},
        {"RON", {"ReadyOrNot\\Content\\Paks\\pakchunk98-VR_OR_NOT_P.pak"}, {}, {},
         {{"ron_vr_ready", true}, {"ron_launch_option_choice", "auto"}}, true, true, {true, true, "auto", true}},
        {"PRIMEDGUN",
         {"PrimedGun.exe", "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll", "qt.conf", "QtPlugins\\platforms\\qwindows.dll",
          "Sys\\GameSettingsVR\\GM8E01.ini", "assets\\PrimedGun.png", ".orvandel_primed_gun_install.json"},
         {}, {}, Json::object(), true, false, {true}},
        {"SH2", {"chihuahua.exe"}, {}, {"config.txt"}, {{"sh2_delay_seconds", 25}}, true, true,
         {true, true, true, 25, false}},
        {"DI2", {}, {}, {}, {{"di2_platform_choice", "Steam"}}, false, false,
         {true, false, false, 20, "Steam", Json::array(), false}},
        {"GTASA",
         {"Gameface\\Content\\Paks\\~mods\\500-Keswin_ReducedMuzzleFlash.pak",
          "Gameface\\Content\\Paks\\~mods\\501-Keswin_VR_Textures.pak"},
         {}, {}, Json::object(), false, true, {true, false, false, true, false, 60, false}},
        {"ALIENSFE", {"UEVR\\.orvandel_aliens_fe_uevr", "UEVR\\UEVRInjector.exe", "UEVR\\UEVRBackend.dll"}, {}, {},
         Json::object(), false, true,
         {true, false, true}},
        {"VOIDBREAKER", {"UEVR\\.orvandel_voidbreaker_manual_uevr", "UEVR\\UEVRInjector.exe", "UEVR\\UEVRBackend.dll"},
         {}, {}, Json::object(), false, true, {true, false, false, 20}},
        {"RETURNAL", AFW, {}, {}, {{"returnal_delay_seconds", "30"}}, false, true, {true, false, false, "30"}},
        {"BLOODLINES2", {}, {}, {}, Json::object(), false, false, {NONE, false, false}},
        {"SUB2", {}, {}, {"data/"}, Json::object(), false, true, {NONE, false, false, false, false, false}},
        {"ROBOCOP", {"uevr.version"}, {}, {}, Json::object(), false, true, {true, false, false, 20, false}},
        {"SWJO", AFW, {}, {}, Json::object(), false, false, {true, false, false, false, nullptr, Json::array()}},
        {"SYSSHOCK",
         with({"SystemShock\\Content\\Paks\\vr_p.pak"},
              {"UEVR\\.orvandel_systemshock_manual_uevr", "UEVR\\UEVRInjector.exe", "UEVR\\UEVRBackend.dll"}),
         {{".orvandel_systemshock_paks.json", R"({"files": ["vr_p.pak"]})"}},
         {},
         Json::object(),
         false,
         true,
         {true, false, false, true, 20, true}},
        {"HL", {"chihuahua.exe"}, {}, {}, {{"hl_platform_choice", "Epic"}}, false, true,
         {true, true, false, 45, "Epic", Json::array(), false}},
        {"ATOMIC", AFW, {}, {}, Json::object(), false, true, {true, false, false, 20, false}},
        {"BL3", AFW, {}, {}, Json::object(), false, true, {NONE, false, false}},
        {"TREPANG2", {"CPPFPS\\Content\\Paks\\CPPFPS-WindowsNoEditor_p.pak"}, {}, {}, Json::object(), false, true,
         {NONE, false, false}},
    };
    return cases;
}

TEST_F(LaneBackendsTest, EachGameAnswersForAFixtureWorld) {
    // Collects the keys that had a row, for the comparison with the whole registry after the loop.
    std::set<std::string> covered;
    for (const WorldCase& c : world_cases()) {
        covered.insert(c.key);
        const std::string game = make_game(c.key, c.files);
        for (const auto& [rel, text] : c.texts) test::write_file(to_path(game) / rel, text);
        // Most rows name no profile, and for those no profile folder may be made: SUB2's single
        // empty "data/" folder already counts as hub files.
        if (!c.profile.empty()) make_profile(c.key, c.profile);
        const HubState state(c.state);

        EXPECT_EQ(lane_is_vr_ready(c.key, game, state), c.ready) << c.key;
        EXPECT_EQ(lane_has_hub_files(c.key, game), c.lane_files) << c.key;
        EXPECT_EQ(lane_part(c.key, game, state), c.signature) << c.key;

        // Profiles lie in the roaming data folder and not below the game, so they would outlive
        // the row. Left in place, they could change what a later row answers.
        fs::remove_all(roaming_app_data() / "UnrealVRMod");
    }
    // A game added to the registry without a row here fails by name, so the table cannot fall
    // behind unnoticed.
    for (const GameProfile& g : GAMES()) EXPECT_TRUE(covered.count(g.key)) << g.key << " has no row";
}

TEST_F(LaneBackendsTest, ReadyOrNotNeedsThePakTheFlagAndALaunchOption) {
    const std::string game = make_game("RON", {"ReadyOrNot\\Content\\Paks\\pakchunk98-VR_OR_NOT_P.pak"});
    // A second root of the same game without the pak. Its row has the flag and a good launch
    // option, so the missing pak is the only reason left for the answer.
    const std::string bare = make_game("RON-bare");
    struct Case {
        const char* name;
        std::string root;
        Json state;
        bool ready;
    };
    // Each failing row takes away one condition and keeps the others. The string "yes" does not
    // count as the flag, and "steam" is a saved launch option that is not accepted, unlike
    // "manual" here and "auto" in the world table.
    const std::vector<Case> cases = {
        {"manual launch", game, {{"ron_vr_ready", true}, {"ron_launch_option_choice", "manual"}}, true},
        {"other launch option", game, {{"ron_vr_ready", true}, {"ron_launch_option_choice", "steam"}}, false},
        {"no launch option", game, {{"ron_vr_ready", true}}, false},
        {"flag not a boolean", game, {{"ron_vr_ready", "yes"}, {"ron_launch_option_choice", "auto"}}, false},
        {"no pak", bare, {{"ron_vr_ready", true}, {"ron_launch_option_choice", "auto"}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(lane_is_vr_ready("RON", c.root, HubState(c.state)), c.ready) << c.name;
    // Index 2 is the launch option, where the world table has "auto". A value that is no valid
    // choice appears as null and not as the raw "steam".
    EXPECT_EQ(lane_part("RON", game, HubState(Json{{"ron_launch_option_choice", "steam"}}))[2], Json()) << "no choice";
}

// The poll never asks the system for the gamepad driver: RE4 counts it once a worker did.
TEST_F(LaneBackendsTest, Re4CountsTheDriverOnlyOnceItsAnswerIsKnown) {
    const std::string game = make_game("RE4", {"openvr_api.dll", "dinput8.dll", "ModdedByFluffyModManager.txt"},
                                       {"reframework"});
    // With the files above and this controller choice in place, the driver is the only open
    // condition. Readiness can then change only through its answer.
    test::write_file(to_path(game) / "reframework" / "data" / "re4_vr" / "re4_vr_controller_pref.json",
                     R"({"controller": "oculus"})");
    // The driver's key is there from the start. The first checks still say not ready, because
    // nothing has read the registry yet.
    test::FakeRegistry(*this).add_key("HKLM\\SYSTEM\\CurrentControlSet\\Services\\ViGEmBus").commit();
    const HubState state;

    EXPECT_FALSE(lane_is_vr_ready("RE4", game, state));
    // Index 6 is the driver's value. Null stands for not known yet, which differs from a saved
    // answer such as "needs_install".
    EXPECT_EQ(lane_part("RE4", game, state)[6], Json());
    EXPECT_EQ(known_vigembus_answer(), std::nullopt) << "neither asked the system";

    // This call does read the registry and leaves its answer behind for the poll. The test stops
    // here if it fails, since the two checks below depend on it.
    ASSERT_TRUE(is_vigembus_installed());  // a worker's refresh
    EXPECT_TRUE(lane_is_vr_ready("RE4", game, state));
    EXPECT_EQ(lane_part("RE4", game, state)[6], "installed");
}

// The signature shows the platform roots of the last detection, never a scan of its own.
TEST_F(LaneBackendsTest, PlatformRootsReachTheSignatureThroughDetection) {
    // A valid copy outside any Steam library, used as the root asked about, so the platform roots
    // in the signature cannot simply be the root passed in.
    const std::string other = make_game("HL");
    EXPECT_EQ(lane_part("HL", other, HubState())[5], Json::array());

    test::SteamWorld world(root() / "world");
    world.write_library_list(std::vector<fs::path>{world.steam()});
    // Detection finds Steam through this registry value and goes on to its library list, so both
    // must exist before the game is installed.
    test::FakeRegistry(*this).set("HKCU\\Software\\Valve\\Steam", "SteamPath", world.steam().string()).commit();
    const auto& layout = test::game_root_layout("HL");
    const std::string hl = normalize_path(
        world.install(world.steam(), get_game_profile("HL").appid, "Hogwarts Legacy", layout.files).string());
    // The game is on disk and could be found, yet the list is still empty: building the signature
    // does not search by itself.
    EXPECT_EQ(lane_part("HL", other, HubState())[5], Json::array()) << "no detection yet";

    EXPECT_EQ(detect_game_path("HL"), hl);
    // Falling back to an empty set makes a missing cache entry fail the comparison instead of
    // reading a value that is not there.
    EXPECT_EQ(cached_platform_roots("HL").value_or(PlatformRoots{}).get(PLATFORM_STEAM), hl);
    EXPECT_EQ(lane_part("HL", other, HubState())[5], Json::array({Json::array({"Steam", hl})}));
    // Detecting one game fills the entry of that game only. RE2 was never detected, and no value
    // is not the same as a search that found nothing.
    EXPECT_EQ(cached_platform_roots("RE2"), std::nullopt);
}

// The poll sees a second copy come and a copy go without a new detection: a store's
// manifest folder that changed is looked at again, one that did not is not.
TEST_F(LaneBackendsTest, ACopyInstalledOrRemovedReachesTheSignatureWithoutANewDetection) {
    test::SteamWorld world(root() / "world");
    world.write_library_list(std::vector<fs::path>{world.steam()});
    test::FakeRegistry(*this).set("HKCU\\Software\\Valve\\Steam", "SteamPath", world.steam().string()).commit();
    const auto& layout = test::game_root_layout("HL");
    const std::string appid = get_game_profile("HL").appid;
    const std::string steam = normalize_path(world.install(world.steam(), appid, "Hogwarts Legacy", layout.files).string());
    // Detection runs just once, here. It sets the roots and the folder state that each later look
    // is compared with.
    ASSERT_EQ(detect_game_path("HL"), steam);
    const auto roots_seen = [&] { return lane_part("HL", steam, HubState())[5]; };
    // Folder times move in coarse ticks: each change lands on a later one.
    const auto next_tick = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };

    next_tick();
    // The base helper is called directly to choose the folder name, so this copy lies apart from
    // the Steam one.
    const std::string epic = normalize_path(LaneWorldTest::make_game("HL", "Epic HL").string());
    // The Epic copy becomes known through this manifest, which names the game and its folder.
    // Writing it changes the manifest folder, and that is what the next look notices.
    test::write_file(system_root() / "ProgramData/Epic/EpicGamesLauncher/Data/Manifests/hl.item",
                     Json{{"DisplayName", "Hogwarts Legacy"}, {"InstallLocation", epic}}.dump());
    // The Epic root is listed first although the Steam one was found earlier, so the order does
    // not follow the order of discovery.
    EXPECT_EQ(roots_seen(), Json::array({Json::array({"Epic", epic}), Json::array({"Steam", steam})}));

    next_tick();
    // An uninstall takes both the manifest and the files. The manifest's folder is the watched
    // one, so removing it is what makes the poll look again.
    fs::remove(steam_app_manifest_path(world.steam().string(), appid));
    fs::remove_all(steam);
    EXPECT_EQ(roots_seen(), Json::array({Json::array({"Epic", epic})}));
}

// The poll of a Steam-or-Epic game probes a few store files however many Steam libraries
// there are, sees its own copy go at the next look and a copy installed in any library
// within a look per library, and watches a library added to the list from then on.
TEST_F(LaneBackendsTest, ThePollProbesAFewStoreFilesHoweverManyLibraries) {
    // Far above the limit of 10 probes for one look, so a poll that went through every library
    // would fail clearly.
    constexpr int LIBRARIES = 60;
    test::SteamWorld world(root() / "world");
    std::vector<fs::path> libraries{world.steam()};
    // Counting starts at 1 because Steam's own folder already holds index 0, which makes 60
    // libraries in all.
    for (int i = 1; i < LIBRARIES; ++i) libraries.push_back(world.add_library("Library" + std::to_string(i)));
    world.write_library_list(libraries);
    test::FakeRegistry(*this).set("HKCU\\Software\\Valve\\Steam", "SteamPath", world.steam().string()).commit();
    const auto next_tick = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };

    for (const char* key : {"DI2", "HL", "SWJO"}) {
        SCOPED_TRACE(key);
        // Drops what the previous game's pass left behind, so each game starts from a detection of
        // its own.
        forget_platform_roots();
        const std::string appid = get_game_profile(key).appid;
        const auto& layout = test::game_root_layout(key);
        const auto install = [&](const fs::path& library) {
            return normalize_path(world.install(library, appid, std::string(key) + " Game", layout.files, layout.dirs).string());
        };
        const auto uninstall = [&](const fs::path& library, const std::string& copy) {
            fs::remove(steam_app_manifest_path(library.string(), appid));
            fs::remove_all(copy);
        };
        const std::string other = make_game(key);
        const auto roots_seen = [&] { return lane_part(key, other, HubState())[5]; };
        const auto steam_only = [](const std::string& copy) { return Json::array({Json::array({"Steam", copy})}); };

        const std::string copy = install(libraries[30]);
        ASSERT_EQ(detect_game_path(key), copy);
        // The counter keeps running over all looks, so only the difference around a single look
        // says what that look cost.
        const std::size_t before = platform_roots_watch_probes();
        EXPECT_EQ(roots_seen(), steam_only(copy));
        EXPECT_LE(platform_roots_watch_probes() - before, 10u) << "probes of one look";

        next_tick();
        uninstall(libraries[30], copy);
        // One look must be enough here, although the copy lay in library 30 of 60: the library of
        // a known copy is not left waiting for its turn.
        EXPECT_EQ(roots_seen(), Json::array()) << "the copy's own library is looked at every time";

        next_tick();
        const std::string moved = install(libraries[45]);
        // With no copy known, the libraries take turns. The loop makes at most 59 looks and the
        // check after it makes one more, which gives exactly one look for each of the 60
        // libraries.
        int looks = 1;
        while (looks < LIBRARIES && roots_seen() == Json::array()) ++looks;
        EXPECT_EQ(roots_seen(), steam_only(moved)) << "after " << looks << " looks";
        uninstall(libraries[45], moved);

        // A library added to the list is watched after the look that saw the list change.
        next_tick();
        // The original list is kept apart because the end of the pass writes it back.
        std::vector<fs::path> grown = libraries;
        grown.push_back(world.add_library(std::string("Added ") + key));
        world.write_library_list(grown);
        // This look finds no game but is needed: it reads the changed list and takes the new
        // library into the watch before anything is installed there.
        EXPECT_EQ(roots_seen(), Json::array());
        next_tick();
        const std::string added = install(grown.back());
        // The list now has 61 libraries, so the bound is one higher than before: up to 60 looks in
        // the loop and a last one in the check.
        looks = 1;
        while (looks <= LIBRARIES && roots_seen() == Json::array()) ++looks;
        EXPECT_EQ(roots_seen(), steam_only(added)) << "after " << looks << " looks";
        uninstall(grown.back(), added);
        // Back to the 60 libraries for the next game. The added folder carries the game's key in
        // its name, so the passes do not meet in the same one.
        world.write_library_list(libraries);
    }
}

// The Steam-or-Epic games: what their detection picks from the roots it found.
PlatformRoots g_found;
// Stands in for a lane's own search of the stores. It takes no arguments, so each row passes its
// result through g_found.
PlatformRoots found_roots() { return g_found; }

TEST_F(LaneBackendsTest, PlatformRowsPickTheSavedChoiceThenSteamThenEpic) {
    PlatformRoots both, epic_only, steam_only;
    both.set("Steam", "/s");
    both.set("Epic", "/e");
    epic_only.set("Epic", "/e");
    steam_only.set("Steam", "/s");
    struct Case {
        const char* name;
        const char* key;
        PlatformRoots found;
        std::string state;  // the state file, "" for none
        std::optional<std::string> want;
    };
    // The games differ in how far a saved choice counts. SWJO and DI2 follow it when that store
    // was found, HL follows Epic only with the override flag set to true, and BL3 ignores it.
    // ATOMIC and TREPANG2 take no Epic root, so with only Epic found they answer with nothing.
    const std::vector<Case> cases = {
        {"SWJO saved Epic", "SWJO", both, R"({"swjo_platform_choice": "Epic"})", "/e"},
        {"SWJO choice is trimmed", "SWJO", both, R"({"swjo_platform_choice": "  Epic \n"})", "/e"},
        {"SWJO no choice", "SWJO", both, "", "/s"},
        {"SWJO unreadable state", "SWJO", both, "{ not json", "/s"},
        {"SWJO choice not found", "SWJO", steam_only, R"({"swjo_platform_choice": "Epic"})", "/s"},
        {"SWJO only Epic", "SWJO", epic_only, R"({"swjo_platform_choice": "Steam"})", "/e"},
        {"SWJO nothing found", "SWJO", PlatformRoots{}, "", std::nullopt},
        {"DI2 saved Epic", "DI2", both, R"({"di2_platform_choice": "Epic"})", "/e"},
        {"DI2 choice of another game", "DI2", both, R"({"swjo_platform_choice": "Epic"})", "/s"},
        {"HL Epic without override", "HL", both, R"({"hl_platform_choice": "Epic"})", "/s"},
        {"HL Epic with override false", "HL", both,
         R"({"hl_platform_choice": "Epic", "hl_platform_choice_user_override": false})", "/s"},
        {"HL Epic with override", "HL", both,
         R"({"hl_platform_choice": "Epic", "hl_platform_choice_user_override": true})", "/e"},
        {"HL only Epic", "HL", epic_only, "", "/e"},
        {"BL3 takes Epic when no Steam", "BL3", epic_only, "", "/e"},
        {"BL3 has no saved choice", "BL3", both, R"({"bl3_platform_choice": "Epic"})", "/s"},
        {"ATOMIC takes Steam only", "ATOMIC", epic_only, "", std::nullopt},
        {"TREPANG2 takes Steam only", "TREPANG2", epic_only, "", std::nullopt},
        {"TREPANG2 Steam", "TREPANG2", both, "", "/s"},
    };
    for (const Case& c : cases) {
        // The file is removed first because a row with an empty state must find none, not the one
        // the row before it wrote.
        fs::remove(hub_data_dir() / STATE_FILE);
        if (!c.state.empty()) test::write_file(hub_data_dir() / STATE_FILE, c.state);
        g_found = c.found;
        // A copy of the lane's row, so that replacing its search function leaves the shared table
        // as it is for other tests. All its other rules stay the real ones.
        UevrLaneValues row = *find_uevr_lane(c.key);
        row.platform_roots = found_roots;
        // No state is passed in: the back end reads the saved choice from the state file itself,
        // which is why unreadable text can be tried as a row too.
        EXPECT_EQ(UevrBackend(row).detect_root(c.key), c.want) << c.name;
        // What was found is remembered even when nothing was picked. With only Epic found, ATOMIC
        // answers with no root and its cache still holds the Epic one.
        EXPECT_EQ(cached_platform_roots(c.key), c.found) << c.name;
    }
}

TEST_F(LaneBackendsTest, LaunchDelayDefaults) {
    const std::vector<std::pair<std::string, int>> defaults = {
        {"gta_sa_de_delay_seconds", 60}, {"hl_delay_seconds", 45},        {"di2_delay_seconds", 20},
        {"atomic_delay_seconds", 20},    {"systemshock_delay_seconds", 20}, {"sh2_delay_seconds", 20}};
    // These are the delays the signature shows when none is saved, as in the world table's rows
    // for GTASA with 60, HL with 45 and DI2 with 20.
    for (const auto& [k, v] : defaults) EXPECT_EQ(default_launch_delay(k), v) << k;
}

}  // namespace
}  // namespace hub
