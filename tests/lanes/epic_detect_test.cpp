/*
 * Checks how the Epic copy of a game is found from the launcher's manifests, from its installed
 * list and, last, from the usual install folders. The fixture lays out a valid game root and a
 * broken one, then writes launcher files whose placeholders are replaced by those two paths. The
 * table test calls the lane detectors directly, while the other tests go through
 * detect_uevr_lane_roots, which gathers the roots by platform. The expected root is kept in good_,
 * which is set when the launcher files are written, so that call has to come before any comparison
 * with it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "core/app_paths.h"
#include "core/detection.h"
#include "game_roots.h"
#include "lane_world.h"
#include "lanes/uevr/uevr_detect.h"
#include "support/fake_registry.h"
#include "support/steam_world.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::SteamWorld;

// Brings an expected path into the normalised form the detectors answer in, so that the comparison
// does not fail on spelling alone.
std::string n(const fs::path& p) { return normalize_path(p.string()); }

const char* MANIFESTS = "ProgramData/Epic/EpicGamesLauncher/Data/Manifests/";
const char* INSTALLED = "ProgramData/Epic/UnrealEngineLauncher/LauncherInstalled.dat";

class EpicDetectTest : public test::LaneWorldTest {
protected:
    // Launcher files below the system folder; "<good>" and "<bad>" stand for a valid
    // game root and a folder that only looks like one.
    void write_launcher_files(const std::map<std::string, std::string>& files, const std::string& key,
                              const char* folder = nullptr) {
        // The folder's name can itself be a clue for a detector. The default, such as "Epic HL",
        // therefore avoids the game's real name, and a case that tests the clue passes its own
        // name.
        const fs::path good = make_game(key, folder ? folder : "Epic " + key);
        // The folder exists but holds nothing except a readme, so it fails the game-root test and
        // not a mere existence check.
        const fs::path bad = root() / ("Broken " + key);
        test::make_tree(bad, {"readme.txt"});
        good_ = n(good);
        // Name and text are copies, because the placeholders are replaced in place and the
        // caller's table must stay as it is.
        for (auto [name, text] : files) {
            replace_all(text, "<good>", json_text(good));
            replace_all(text, "<bad>", json_text(bad));
            test::write_file(system_root() / name, text);
        }
    }
    // Answers the path escaped for use inside a JSON string. The dump of C:\Games is "C:\\Games"
    // with its quotes; the first and last characters are cut off because the placeholder already
    // stands between quotes in the template.
    static std::string json_text(const fs::path& p) {
        const std::string quoted = Json(p.string()).dump();
        return quoted.substr(1, quoted.size() - 2);
    }
    static void replace_all(std::string& s, const std::string& from, const std::string& to) {
        // The search goes on behind the inserted text, so a replacement that contained the
        // placeholder would not be replaced again without end.
        for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
    }
    std::string good_;
};

TEST_F(EpicDetectTest, DeadIsland2ManifestNamedCrowGivesTheEpicRoot) {
    // Both the key names and the value are in lower case here, while the test with both stores
    // writes AppName and Crow; either spelling must match.
    write_launcher_files({{std::string(MANIFESTS) + "x.item", R"({"appName": "crow", "installLocation": "<good>"})"}},
                         "DI2");
    const PlatformRoots roots = detect_uevr_lane_roots(*find_uevr_lane("DI2"));
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots.get(PLATFORM_EPIC), good_);
}

// One row of the table test. In a row that expects nothing, <good> still names a valid root, so a
// wrong match would return it and fail the row.
struct LauncherCase {
    const char* name;
    const char* key;
    std::map<std::string, std::string> files;  // below the system folder
    bool found;
    // Null leaves the neutral default name in place.
    const char* folder = nullptr;  // the valid root's folder name
};

TEST_F(EpicDetectTest, LauncherFilesAreReadAsTheLauncherWritesThem) {
    const std::string m = MANIFESTS;
    // The rows pair near-identical inputs to mark the limits of each rule. "Dead Island 2" as
    // display name is enough in a manifest but not in the installed list, where DI2 goes by its
    // id. A folder named "SwGame Copy" identifies SWJO, while one named "Dead Island 2" does not
    // identify DI2. Broken entries such as invalid JSON, a list in place of an object or the
    // number 7 among the entries are stepped over, and the valid entry after them is still found.
    const std::vector<LauncherCase> cases = {
        {"capitalised manifest", "SWJO",
         {{m + "a.item", R"({"DisplayName": "STAR WARS Jedi: Fallen Order", "InstallLocation": "<good>"})"}}, true},
        {"lower-case manifest", "HL",
         {{m + "a.item", R"({"displayName": "Hogwarts Legacy", "installLocation": "<good>"})"}}, true},
        {"an empty capitalised value gives way to the lower-case one", "HL",
         {{m + "a.item",
           R"({"DisplayName": "Hogwarts Legacy", "InstallLocation": "", "installLocation": "<good>"})"}},
         true},
        {"upper-case .ITEM ending", "SWJO", {{m + "A.ITEM", R"({"AppName": "SwGame", "InstallLocation": "<good>"})"}},
         true},
        {"another ending is not a manifest", "SWJO",
         {{m + "a.json", R"({"AppName": "SwGame", "InstallLocation": "<good>"})"}}, false},
        {"invalid JSON and a JSON list are skipped", "HL",
         {{m + "1.item", "{not json"},
          {m + "2.item", R"([{"DisplayName": "Hogwarts Legacy", "InstallLocation": "<good>"}])"},
          {m + "3.item", R"({"AppName": "HogwartsLegacy", "InstallLocation": "<good>"})"}},
         true},
        {"a matching manifest whose folder fails the root test is passed over", "SWJO",
         {{m + "1.item", R"({"DisplayName": "Star Wars Jedi", "InstallLocation": "<bad>"})"},
          {m + "2.item", R"({"DisplayName": "Star Wars Jedi", "InstallLocation": "<good>"})"}},
         true},
        {"the install folder's name is a clue for SWJO", "SWJO",
         {{m + "a.item", R"({"AppName": "x", "InstallLocation": "<good>"})"}}, true, "SwGame Copy"},
        {"only a list or JSON of another game", "HL",
         {{m + "a.item", R"({"DisplayName": "Fortnite", "InstallLocation": "<good>"})"}}, false},
        {"installed list, capitalised", "HL",
         {{INSTALLED, R"({"InstallationList": [{"AppName": "hogwartslegacy", "InstallLocation": "<good>"}]})"}},
         true},
        {"installed list, lower-case keys", "HL",
         {{INSTALLED, R"({"installationList": [7, {"appName": "Hogwarts Legacy", "installLocation": "<good>"}]})"}},
         true},
        {"installed list that is not a list", "HL",
         {{INSTALLED, R"({"InstallationList": {"AppName": "hogwartslegacy", "InstallLocation": "<good>"}})"}},
         false},
        {"DI2 installed-list entry by its artifact id alone", "DI2",
         {{INSTALLED, R"({"InstallationList": [{"ArtifactId": "CROW", "InstallLocation": "<good>"}]})"}}, true},
        {"DI2 installed list has no word test", "DI2",
         {{INSTALLED, R"({"InstallationList": [{"DisplayName": "Dead Island 2", "InstallLocation": "<good>"}]})"}},
         false},
        {"DI2 manifest by its display name", "DI2",
         {{m + "a.item", R"({"DisplayName": "Dead Island 2", "InstallLocation": "<good>"})"}}, true},
        {"DI2's install folder is no clue", "DI2",
         {{m + "a.item", R"({"AppName": "other", "InstallLocation": "<good>"})"}}, false, "Dead Island 2"},
        {"the manifest pass ends at a bad folder and the list still answers", "SWJO",
         {{m + "a.item", R"({"DisplayName": "Jedi Fallen Order", "InstallLocation": "<bad>"})"},
          {INSTALLED, R"({"InstallationList": [{"DisplayName": "Jedi Fallen Order", "InstallLocation": "<good>"}]})"}},
         true},
    };
    const std::map<std::string, std::function<std::optional<std::string>()>> detectors = {
        {"SWJO", detect_swjo_epic_root}, {"HL", detect_hl_epic_root}, {"DI2", detect_di2_epic_root}};
    for (const LauncherCase& c : cases) {
        // Launcher files of the row before would still be read otherwise, and could answer for
        // this one.
        fs::remove_all(system_root());
        write_launcher_files(c.files, c.key, c.folder);
        const std::optional<std::string> got = detectors.at(c.key)();
        if (c.found)
            EXPECT_EQ(got, good_) << c.name;
        else
            EXPECT_EQ(got, std::nullopt) << c.name;
    }
}

TEST_F(EpicDetectTest, UsualFoldersAreTriedLastAndCountAsEpic) {
    // The Origin folder of Jedi Fallen Order and the Epic folder of Hogwarts Legacy.
    const fs::path origin = system_root() / "Program Files (x86)" / "Origin Games" / "Jedi Fallen Order";
    // No launcher file is written in this test, so the folder's place and its contents are all the
    // detectors have to go on.
    test::make_tree(origin, test::game_root_layout("SWJO").files);
    const fs::path hl = system_root() / "Epic Games" / "HogwartsLegacy";
    test::make_tree(hl, test::game_root_layout("HL").files);
    // The copy in the Origin folder is reported under the Epic platform too, since the lane knows
    // no third store.
    EXPECT_EQ(detect_uevr_lane_roots(*find_uevr_lane("SWJO")).get(PLATFORM_EPIC), n(origin));
    EXPECT_EQ(detect_uevr_lane_roots(*find_uevr_lane("HL")).get(PLATFORM_EPIC), n(hl));
    // A game that is not found adds no entry at all, rather than one with an empty path.
    EXPECT_EQ(detect_uevr_lane_roots(*find_uevr_lane("DI2")).size(), 0u);
}

TEST_F(EpicDetectTest, BothStoresGiveSteamThenEpic) {
    SteamWorld world(root() / "world");
    world.write_library_list(std::vector<std::string>{world.steam().string()});
    // The Steam side is found through this registry value and the library list written above; the
    // Epic side needs the manifest written further down.
    test::FakeRegistry(*this).set("HKEY_CURRENT_USER\\Software\\Valve\\Steam", "SteamPath", world.steam().string()).commit();
    const auto& layout = test::game_root_layout("DI2");
    const fs::path steam = world.install(world.steam(), "934700", "Dead Island 2", layout.files, layout.dirs);
    write_launcher_files({{std::string(MANIFESTS) + "x.item", R"({"AppName": "Crow", "InstallLocation": "<good>"})"}},
                         "DI2");
    const PlatformRoots roots = detect_uevr_lane_roots(*find_uevr_lane("DI2"));
    // Stops on a wrong size, because the two entries are read by index.
    ASSERT_EQ(roots.size(), 2u);
    // The entries are compared by position and not by platform, since the order, Steam first, is
    // what this test is about.
    EXPECT_EQ(roots.entries()[0], std::make_pair(std::string(PLATFORM_STEAM), n(steam)));
    EXPECT_EQ(roots.entries()[1], std::make_pair(std::string(PLATFORM_EPIC), good_));
}

}  // namespace
}  // namespace hub
