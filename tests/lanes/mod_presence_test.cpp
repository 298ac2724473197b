/*
 * Builds small fake game folders and UEVR profiles on disk and checks what the mod presence
 * queries answer for them. The large table drives two questions per row, whether a hub mod is
 * active and whether anything of one is left at all, while the smaller tests look closely at
 * add-ons that need a marker, a manifest or a restore point. Game files live under a folder of the
 * test's own, but profiles live in the shared roaming folder, so tests that loop over profiles
 * clear that folder after each row.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/fs_util.h"
#include "core/json.h"
#include "lanes/lane_world.h"
#include "lanes/mod_presence.h"
#include "lanes/uevr/uevr_detect.h"
#include "lanes/uevr/uevr_probes.h"
#include "support/steam_world.h"
#include "support/temp_env.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

// One row of the table: what to put on disk, which game to ask about, and the two expected
// answers. The asked game and the built root are separate fields so that a row can ask about a
// game in a bare folder.
struct PresenceCase {
    const char* name;
    // Passed to both queries as it stands. It may be empty: the "empty key" row asks with ""
    // inside a complete RE2 setup and expects false twice.
    const char* key;
    const char* root_of;                // game whose valid root is built, "" for a bare folder
    std::vector<std::string> files;     // more files in the root
    std::vector<std::string> dirs;      // more folders in the root
    const char* profile_of;             // game whose UEVR profile is made, "" for none
    std::vector<std::string> profile;   // entries of that profile (a trailing '/' makes a folder)
    // Expected from has_active_hub_mod_installed.
    bool active;
    // Expected from has_any_hub_mod_installed. Leftovers can make this true while active is false,
    // but no row has it the other way round.
    bool any;
};

// The marker comes first, then the three program files. A row further down lists the same files
// without the marker and expects false, so the marker is what tells the hub's build from a user's
// own.
const std::vector<std::string> AFW_BUILD_FILES = {"ML-UEVR\\.orvandel_morlith_uevr_afw", "ML-UEVR\\UEVRInjector.exe",
                                                  "ML-UEVR\\UEVRBackend.dll", "ML-UEVR\\MLAFWPlugin.dll"};
// One of these libraries alone counts as a mod in the CRYSIS row. The pair counts in SH2 but not
// in RE2, so the answer depends on the lane as well as on the files.
const std::vector<std::string> BOTH_RUNTIMES = {"openvr_api.dll", "openxr_loader.dll"};
// Creating these files also creates the Backup folder, and a bare Backup folder counts as a
// leftover. Rows using this list therefore check that held copies alone are told apart from other
// contents of that folder.
const std::vector<std::string> HELD_ONLY = {"Backup\\Dunmere-Hub\\RE2-VRReloaded\\held.json",
                                            "Backup\\Dunmere-Hub\\RE2-VRReloaded\\held\\1\\reframework\\VR.dll"};
// Takes the list by value, so the shared constant stays unchanged and each row gets its own
// extended copy.
std::vector<std::string> with(std::vector<std::string> files, const std::string& more) {
    files.push_back(more);
    return files;
}

// The table is built on the first call, which happens while a test runs, so the file lists above
// are already initialised when the rows copy them.
const std::vector<PresenceCase>& presence_cases() {
    // Rows are filled by position, so a field added in the middle of PresenceCase shifts every
    // value after it. The two booleans at the end read as active, then any: "backup leftovers
    // only" has false, true because a Backup folder is a trace but not a working mod.
    static const std::vector<PresenceCase> cases = {
        {"untouched game", "RE2", "RE2", {}, {}, "", {}, false, false},
        {"framework", "RE2", "RE2", {"dinput8.dll"}, {"reframework"}, "", {}, true, true},
        {"loader without framework folder", "RE2", "RE2", {"dinput8.dll"}, {}, "", {}, false, false},
        {"one runtime library, any game", "CRYSIS", "CRYSIS", {"openvr_api.dll"}, {}, "", {}, true, true},
        {"both runtime libraries", "RE2", "RE2", BOTH_RUNTIMES, {}, "", {}, false, false},
        {"both runtime libraries in a UEVR lane", "SH2", "SH2", BOTH_RUNTIMES, {}, "", {}, true, true},
        {"game's own DLSS library", "ALIEN", "ALIEN", {"nvngx_dlss.dll"}, {}, "", {}, true, true},
        {"runtime switcher", "RE7", "RE7", {"Dunmere-Universal-Runtime-Switcher.exe"}, {}, "", {}, true, true},
        {"backup leftovers only", "RE2", "RE2", {}, {"Backup"}, "", {}, false, true},
        // What a finished removal leaves: copies kept for the user, no restore point; anything
        // beside them is a setup's.
        {"held copies only", "RE2", "RE2", HELD_ONLY, {}, "", {}, false, false},
        {"held copies beside a restore point", "RE2", "RE2",
         with(HELD_ONLY, "Backup\\Dunmere-Hub\\RE2-Tarnvik\\manifest.json"), {}, "", {}, false, true},
        {"held copies and a restore point's record in their folder", "RE2", "RE2",
         with(HELD_ONLY, "Backup\\Dunmere-Hub\\RE2-VRReloaded\\manifest.json"), {}, "", {}, false, true},
        {"held copies and the inactive runtime library", "RE2", "RE2", with(HELD_ONLY, "Backup\\openxr_loader.dll"),
         {}, "", {}, false, true},
        {"an empty hub folder", "RE2", "RE2", {}, {"Backup\\Dunmere-Hub"}, "", {}, false, true},
        {"RE9 renderer", "RE9", "RE9", {"MLAFWPlugin.dll"}, {}, "", {}, true, true},
        {"renderer file in another game", "RE2", "RE2", {"MLAFWPlugin.dll"}, {}, "", {}, false, false},
        {"RE9 bindings", "RE9", "RE9", {"binding_vive.json"}, {}, "", {}, true, true},
        {"RE9 controller preference", "RE9", "RE9", {"reframework\\data\\re9_vr\\re9_vr_controller_pref.json"}, {},
         "", {}, true, true},
        {"RE4 mod enabled", "RE4", "RE4", {"ModdedByFluffyModManager.txt"}, {}, "", {}, true, true},
        {"RE4 mod manager", "RE4", "RE4", {"Fluffy\\ModManager.exe"}, {}, "", {}, true, true},
        {"a dxgi.dll no record names is not MotherVR's", "ALIEN", "ALIEN", {"dxgi.dll"}, {}, "", {}, false, false},
        {"MotherVR file outside an Alien root", "ALIEN", "", {"dxgi.dll"}, {}, "", {}, false, false},
        {"GRAND", "ALIEN", "ALIEN", {"grand.ini", "XINPUT1_3.dll", "AIWin11Fix.reg"}, {}, "", {}, true, true},
        {"RON pak", "RON", "RON", {"ReadyOrNot\\Content\\Paks\\pakchunk98-VR_OR_NOT_P.pak"}, {}, "", {}, true, true},
        {"Chihuahua in its game", "SH2", "SH2", {"chihuahua.exe"}, {}, "", {}, true, true},
        {"SH2 profile, any folder", "SH2", "", {}, {}, "SH2", {"plugins/"}, true, true},
        {"empty SH2 profile", "SH2", "", {}, {}, "SH2", {}, false, false},
        {"another game's profile", "SH2", "", {}, {}, "DI2", {"config.txt"}, false, false},
        {"GTA own markers", "GTASA", "", {}, {}, "GTASA", {"plugins\\UEVR_GTASADE.dll"}, true, true},
        {"GTA plugins folder without its plugin", "GTASA", "", {}, {}, "GTASA", {"plugins/"}, false, false},
        {"GTA texture paks", "GTASA", "GTASA",
         {"Gameface\\Content\\Paks\\~mods\\500-Keswin_ReducedMuzzleFlash.pak",
          "Gameface\\Content\\Paks\\~mods\\501-Keswin_VR_Textures.pak"},
         {}, "", {}, true, true},
        {"Aliens FE UEVR nightly", "ALIENSFE", "ALIENSFE",
         {"UEVR\\.orvandel_aliens_fe_uevr", "UEVR\\UEVRInjector.exe", "UEVR\\UEVRBackend.dll"}, {}, "", {}, true, true},
        {"Aliens FE UEVR folder without the hub's marker", "ALIENSFE", "ALIENSFE",
         {"UEVR\\UEVRInjector.exe", "UEVR\\UEVRBackend.dll"}, {}, "", {}, false, false},
        {"Aliens FE has no root-file test", "ALIENSFE", "ALIENSFE", {"PSOVersion.txt"}, {}, "", {}, false, false},
        {"VOID/BREAKER manual UEVR", "VOIDBREAKER", "VOIDBREAKER",
         {"UEVR\\.orvandel_voidbreaker_manual_uevr", "UEVR\\UEVRInjector.exe", "UEVR\\UEVRBackend.dll"}, {}, "", {},
         true, true},
        {"manual UEVR counts only for VOID/BREAKER", "SH2", "SH2",
         {"UEVR\\.orvandel_sh2_manual_uevr", "UEVR\\UEVRInjector.exe", "UEVR\\UEVRBackend.dll"}, {}, "", {}, false,
         false},
        {"Subnautica 2 ignores user_script.txt", "SUB2", "", {}, {}, "SUB2", {"user_script.txt"}, false, false},
        {"Subnautica 2 profile", "SUB2", "", {}, {}, "SUB2", {"config.txt"}, true, true},
        {"Subnautica 2 AFW_BUILD_FILES", "SUB2", "SUB2", AFW_BUILD_FILES, {}, "", {}, true, true},
        {"Hogwarts Legacy AFW_BUILD_FILES alone", "HL", "HL", AFW_BUILD_FILES, {}, "", {}, false, false},
        {"Borderlands 3 AFW_BUILD_FILES alone", "BL3", "BL3", AFW_BUILD_FILES, {}, "", {}, true, true},
        {"Trepang2 AFW_BUILD_FILES alone", "TREPANG2", "TREPANG2", AFW_BUILD_FILES, {}, "", {}, true, true},
        {"Atomic Heart AFW_BUILD_FILES alone", "ATOMIC", "ATOMIC", AFW_BUILD_FILES, {}, "", {}, true, true},
        {"AFW_BUILD_FILES folder without marker", "BL3", "BL3",
         {"ML-UEVR\\UEVRInjector.exe", "ML-UEVR\\UEVRBackend.dll", "ML-UEVR\\MLAFWPlugin.dll"}, {}, "", {}, false,
         false},
        {"Atomic Heart legacy paks", "ATOMIC", "ATOMIC",
         {"AtomicHeart\\Content\\Paks\\AtomicHeart-WindowsNoEditor_vrmelee_p.pak",
          "AtomicHeart\\Content\\Paks\\AtomicHeart-WindowsNoEditor_vrmod_p.pak"},
         {}, "", {}, true, true},
        {"one Atomic Heart legacy pak", "ATOMIC", "ATOMIC",
         {"AtomicHeart\\Content\\Paks\\AtomicHeart-WindowsNoEditor_vrmod_p.pak"}, {}, "", {}, false, false},
        {"Trepang2 legacy pak", "TREPANG2", "TREPANG2", {"CPPFPS\\Content\\Paks\\CPPFPS-WindowsNoEditor_p.pak"}, {},
         "", {}, true, true},
        {"System Shock paks profile entry", "SYSSHOCK", "", {}, {}, "SYSSHOCK", {"paks/"}, true, true},
        {"Star Wars Jedi root file", "SWJO", "SWJO", {"uevr.version"}, {}, "", {}, true, true},
        {"empty key", "", "RE2", {"dinput8.dll"}, {"reframework"}, "", {}, false, false},
        {"Primed Gun has no lane test", "PRIMEDGUN", "PRIMEDGUN", {"chihuahua.exe"}, {}, "", {}, false, false},
    };
    return cases;
}

class ModPresenceTest : public test::LaneWorldTest {};

// Both queries are asked about the same folder, so each row also fixes how the two answers relate.
TEST_F(ModPresenceTest, PresenceTable) {
    int i = 0;
    for (const PresenceCase& c : presence_cases()) {
        // Every row gets a numbered folder, starting at game1, so files built for one row cannot
        // count in the next.
        const fs::path game = root() / ("game" + std::to_string(++i));
        const auto& layout = test::game_root_layout(c.root_of);
        // The game's own files go in first and the row's additions land in the same tree. The
        // "untouched game" row adds nothing and so shows that the base layout alone does not count
        // as a mod.
        test::make_tree(game, layout.files, layout.dirs);
        test::make_tree(game, c.files, c.dirs);
        // An empty name skips the profile altogether. That differs from a named profile with no
        // entries, which is still requested and is expected not to count.
        if (*c.profile_of) make_profile(c.profile_of, c.profile);

        // EXPECT lets the loop go on after a mismatch, so the row's name is printed to tell
        // failures apart.
        EXPECT_EQ(has_active_hub_mod_installed(c.key, game.string()), c.active) << c.name;
        EXPECT_EQ(has_any_hub_mod_installed(c.key, game.string()), c.any) << c.name;

        // Profiles sit outside the numbered game folder and would survive into later rows. The SH2
        // row with a plugins folder is followed by one with an empty SH2 profile that expects
        // false, which would find the old plugins folder without this.
        fs::remove_all(roaming_app_data() / "UnrealVRMod");
    }
}

// The table shows that an SH2 profile can count from a bare folder. Here the folder itself is
// missing, and the profile must not make up for that.
TEST_F(ModPresenceTest, MissingRootAnswersFalseEvenWithAProfile) {
    make_profile("SH2", {"config.txt"});
    // Covers a path that was never created and an empty text. Both are spelled as std::string
    // because the braced list needs a single element type.
    for (const std::string& root_text : {(root() / "gone").string(), std::string()}) {
        EXPECT_FALSE(has_active_hub_mod_installed("SH2", root_text));
        EXPECT_FALSE(has_any_hub_mod_installed("SH2", root_text));
    }
    // A root that exists but is a regular file must be refused too, so a plain existence test
    // would not be enough.
    const fs::path file = root() / "a-file";
    test::write_file(file, "x");
    EXPECT_FALSE(has_any_hub_mod_installed("SH2", file.string()));
}

// An add-on counts only when its marker is a file and the scripts folder holds a file; either one
// alone gives false.
TEST_F(ModPresenceTest, ProfileAddOnsNeedTheirMarkerAndAFile) {
    struct Case {
        const char* name;
        const char* key;
        std::vector<std::string> entries;
        bool want;
    };
    // The nested a.lua shows that scripts are searched below the first level. Entries ending in
    // '/' become folders, which gives one row an empty scripts folder and another a marker of the
    // wrong type.
    const std::vector<Case> cases = {
        {"BL3 scripts with marker", "BL3", {".orvandel_bl3_addon_scripts", "scripts\\deep\\a.lua"}, true},
        {"BL3 marker, empty scripts", "BL3", {".orvandel_bl3_addon_scripts", "scripts/"}, false},
        {"BL3 scripts without marker", "BL3", {"scripts\\a.lua"}, false},
        {"Trepang2 scripts with marker", "TREPANG2", {".orvandel_trepang2_alt_controls", "scripts\\a.lua"}, true},
        {"Trepang2 marker is a folder", "TREPANG2", {".orvandel_trepang2_alt_controls/", "scripts\\a.lua"}, false},
    };
    for (const Case& c : cases) {
        make_profile(c.key, c.entries);
        // These two queries take no path and find the profile themselves. A key other than BL3
        // falls through to the Trepang2 query, so rows for a third game need a branch here.
        const bool got = std::string(c.key) == "BL3" ? is_bl3_addon_installed() : is_trepang2_alt_controls_installed();
        EXPECT_EQ(got, c.want) << c.name;
        // The second BL3 row expects false for an empty scripts folder; a script left over from
        // the first row would turn it true.
        fs::remove_all(roaming_app_data() / "UnrealVRMod");
    }
}

// The manifest must be an object with a non-empty list, and every listed name must be a pak
// present in the Paks folder.
TEST_F(ModPresenceTest, SystemShockPakManifestMustListPresentPaks) {
    const fs::path game = root() / "sysshock";
    const auto& layout = test::game_root_layout("SYSSHOCK");
    test::make_tree(game, layout.files, layout.dirs);
    // The second pak lies one level above Paks and really exists. The rows that point to it
    // therefore fail because of where the name leads, not because the file is missing.
    test::make_tree(game, {"SystemShock\\Content\\Paks\\vr_p.pak", "SystemShock\\Content\\outside.pak"});
    // Dumping the path as a JSON string adds the quotes and escapes its backslashes, so it can be
    // spliced into the manifest text below and still parse.
    const std::string outside_abs = Json(path_utf8(game / "SystemShock" / "Content" / "outside.pak")).dump();
    struct Case {
        const char* name;
        // Kept as raw text rather than Json, so that a row can hold something that does not parse.
        std::string manifest;  // "" writes none
        bool want;
    };
    const std::vector<Case> cases = {
        {"listed pak present", R"({"installed_by": "x", "game_key": "SYSSHOCK", "files": ["vr_p.pak"]})", true},
        {"one listed pak missing", R"({"files": ["vr_p.pak", "gone.pak"]})", false},
        {"empty list", R"({"files": []})", false},
        {"not an object", R"(["vr_p.pak"])", false},
        {"unreadable", "{ broken", false},
        {"no manifest", "", false},
        // A listed name is a file inside the Paks folder, never a way out of it.
        {"name leaving the folder", R"({"files": ["vr_p.pak", "..\\outside.pak"]})", false},
        {"absolute name", R"({"files": ["vr_p.pak", )" + outside_abs + "]}", false},
    };
    for (const Case& c : cases) {
        // Without this the "no manifest" row would read the text written by the row before it. On
        // the first pass there is nothing to delete, which fs::remove reports by returning false
        // rather than throwing.
        fs::remove(game / ".orvandel_systemshock_paks.json");
        if (!c.manifest.empty()) test::write_file(game / ".orvandel_systemshock_paks.json", c.manifest);
        EXPECT_EQ(is_systemshock_profile_paks_installed(game.string()), c.want) << c.name;
        // The lane's general answer has to follow the manifest as well. The pak is on disk in
        // every row, so its mere presence must not be enough.
        EXPECT_EQ(has_active_hub_mod_installed("SYSSHOCK", game.string()), c.want) << c.name;
    }
}

// No file of the add-on itself is created here; the record in the restore point is all that the
// queries have to go by.
TEST_F(ModPresenceTest, StarWarsJediPerformanceAddOnCountsThroughItsRestorePoint) {
    const fs::path game = root() / "swjo";
    const auto& layout = test::game_root_layout("SWJO");
    test::make_tree(game, layout.files, layout.dirs);
    const fs::path manifest = game / "Backup" / "Dunmere-Hub" / "SWJO-PerformanceLagReduction" / "manifest.json";
    test::write_file(manifest, R"({"component": "SWJO-PerformanceLagReduction", "restore_available": true})");
    EXPECT_TRUE(is_swjo_performance_mod_installed(game.string()));
    EXPECT_TRUE(has_active_hub_mod_installed("SWJO", game.string()));
    // Only the flag changes, in the same file. The add-on stops being active, yet the folder
    // remains as a trace, so the two queries now disagree.
    test::write_file(manifest, R"({"component": "SWJO-PerformanceLagReduction", "restore_available": false})");
    EXPECT_FALSE(has_active_hub_mod_installed("SWJO", game.string()));
    EXPECT_TRUE(has_any_hub_mod_installed("SWJO", game.string())) << "the Backup folder is still there";
}

}  // namespace
}  // namespace hub
