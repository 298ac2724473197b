// Crysis: the Steam and GOG detection, the installer's recognition and search, the saved
// folder after a detection, and the panel view, flow buttons and guide as pure rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/state.h"
#include "lanes/dedicated/crysis_detect.h"
#include "lanes/dedicated/ui/crysis_view.h"
#include "support/fake_registry.h"
#include "support/steam_world.h"
#include "support/temp_env.h"

namespace hub {
namespace {
namespace fs = std::filesystem;

// The two files that make a folder count as Crysis in these tests. VrFilesAndUninstaller deletes
// the pak from such a folder and it stops counting, so a fixture that lacks either file would not
// be a valid game.
const std::vector<std::string> CRYSIS_FILES = {"Bin32\\Crysis.exe", "Game\\Objects.pak"};

class CrysisDetectTest : public test::HubTest {
protected:
    fs::path gog_games() const { return system_root() / "GOG Games"; }
    // Works on a copy of CRYSIS_FILES, so one test's extras never reach the shared list, and hands
    // the folder back so a call can serve directly as the expected path.
    fs::path make_crysis(const fs::path& dir, std::vector<std::string> extra = {}) const {
        std::vector<std::string> files = CRYSIS_FILES;
        files.insert(files.end(), extra.begin(), extra.end());
        test::make_tree(dir, files);
        return dir;
    }
    // Detection results are compared in normalized form, so an expected path goes through the same
    // normalization before the comparison.
    std::string n(const fs::path& p) const { return normalize_path(p.string()); }
    // Both branches leave the game's files in a Steam library and the same registry value. Only
    // the first goes through install() with app id 17300, so the manifest is what separates the
    // two calls. The world's folder is the same each time, which lets a test call this twice and
    // build on the first layout.
    void steam_with_crysis(bool manifest) {
        test::SteamWorld steam(root() / "world");
        steam.write_library_list(std::vector<fs::path>{steam.steam()});
        if (manifest)
            steam_root_ = steam.install(steam.steam(), "17300", "Crysis", CRYSIS_FILES);
        else
            steam_root_ = make_crysis(test::SteamWorld::common(steam.steam()) / "Crysis");
        test::FakeRegistry(*this).set("HKCU\\Software\\Valve\\Steam", "SteamPath", steam.steam().string()).commit();
    }
    fs::path steam_root_;
};

TEST_F(CrysisDetectTest, GogFindsTheNamedFolderTheWalkAndInfoFilesWithinFiveLevels) {
    // Nothing anywhere: the manual choice is left.
    EXPECT_EQ(detect_crysis_install_root().source, CRYSIS_SOURCE_NONE);

    // The simplest GOG layout, a folder named Crysis directly under GOG Games. The tree is wiped
    // before the next layout, otherwise this folder would go on answering and the walk would not
    // be tested.
    const fs::path named = make_crysis(gog_games() / "Crysis");
    const CrysisDetection found = detect_crysis_install_root();
    EXPECT_EQ(found.root, n(named));
    EXPECT_EQ(found.source, CRYSIS_SOURCE_GOG);

    fs::remove_all(gog_games());
    const fs::path walked = make_crysis(gog_games() / "Studio" / "Shooters" / "Crysis");
    EXPECT_EQ(detect_crysis_gog_path(), n(walked));

    fs::remove_all(gog_games());
    make_crysis(gog_games() / "a" / "b" / "c" / "d" / "e" / "Crysis");  // six levels down
    EXPECT_EQ(detect_crysis_gog_path(), std::nullopt);

    // An info file in a Galaxy folder names a folder outside every GOG folder.
    const fs::path elsewhere = make_crysis(root() / "Games" / "CrysisElsewhere");
    // The too-deep copy from the previous step still exists but cannot be found, so a result here
    // can only come from this info file's installDirectory.
    const fs::path info = system_root() / "Program Files (x86)" / "GOG Galaxy" / "Games" / "x" / "goggame-1234.info";
    test::write_file(info, Json({{"gameId", "1234"}, {"name", "Crysis"}, {"installDirectory", elsewhere.string()}})
                               .dump());
    EXPECT_EQ(detect_crysis_gog_path(), n(elsewhere));
}

TEST_F(CrysisDetectTest, InfoFileCandidatesComeInOrderAndAreNotExpanded) {
    const fs::path info = root() / "gog" / "GOGGAME-9.INFO";
    // JSON turns each doubled backslash into one, so the first value reads %GAMES%\Crysis. The
    // number under "x" is there as a value that is no path.
    test::write_file(info, R"({"path": "%GAMES%\\Crysis", "other": "D:\\Crysis Warhead", "x": 3})");
    EXPECT_TRUE(is_gog_info_file_name("GOGGAME-9.INFO"));
    EXPECT_FALSE(is_gog_info_file_name("goggame-9.info.bak"));
    EXPECT_TRUE(looks_like_crysis_gog_info(info.string()));
    const auto candidates = get_crysis_gog_info_candidate_paths(info.string());
    // The keys first, then every path-like value of the object, then the quoted runs of the
    // text (repeats are dropped later, by the candidate sequence).
    const std::vector<std::string> expected = {info.parent_path().string(), "%GAMES%\\Crysis", "%GAMES%\\Crysis",
                                               "D:\\Crysis Warhead"};
    // Stops the test when there are fewer than four candidates, because the next line builds a
    // range up to begin() + 4 and would run past the end. Further candidates are allowed and not
    // checked.
    ASSERT_GE(candidates.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(candidates.begin(), candidates.begin() + 4), expected)
        << "values as written: nothing from the environment";

    test::write_file(info, R"({"name": "Far Cry"})");
    EXPECT_FALSE(looks_like_crysis_gog_info(info.string()));
    // A missing info file yields no candidates at all, not even its parent folder, which comes
    // first for a file that exists.
    EXPECT_TRUE(get_crysis_gog_info_candidate_paths((root() / "missing.info").string()).empty());
}

TEST_F(CrysisDetectTest, SteamNeedsTheManifestAndWinsOverGog) {
    // The GOG copy stays for the whole test: first it is the fallback when the Steam folder has no
    // manifest, then it is the rival that Steam must beat.
    make_crysis(gog_games() / "Crysis");
    steam_with_crysis(false);
    EXPECT_EQ(detect_crysis_steam_path(), std::nullopt) << "a folder without app 17300's manifest";
    EXPECT_EQ(detect_crysis_install_root().source, CRYSIS_SOURCE_GOG);

    steam_with_crysis(true);
    const CrysisDetection found = detect_crysis_install_root();
    EXPECT_EQ(found.root, n(steam_root_));
    EXPECT_EQ(found.source, CRYSIS_SOURCE_STEAM);
}

TEST_F(CrysisDetectTest, VrFilesAndUninstaller) {
    // Starts with the 32-bit program alone, which is not enough to count as installed. Adding the
    // Bin64 one below completes the pair.
    const fs::path game = make_crysis(root() / "Crysis", {"Bin32\\CrysisVR.exe"});
    EXPECT_FALSE(is_crysis_vr_mod_installed(game.string()));
    test::make_tree(game, {"Bin64\\CrysisVR.exe"});
    EXPECT_TRUE(is_crysis_vr_mod_installed(game.string()));
    EXPECT_EQ(get_crysis_uninstaller_path(game.string()), "");
    test::make_tree(game, {"Uninstall_CrysisVR.exe"});
    EXPECT_EQ(get_crysis_uninstaller_path(game.string()), n(game / "Uninstall_CrysisVR.exe"));
    // The VR programs and the uninstaller are still on disk at this point. Both checks turn false
    // because the folder itself must validate first.
    fs::remove(game / "Game" / "Objects.pak");  // no longer a Crysis folder
    EXPECT_FALSE(is_crysis_vr_mod_installed(game.string()));
    EXPECT_FALSE(is_crysis_uninstaller_available(game.string()));
}

TEST_F(CrysisDetectTest, InstallerNamesAndTheNewestDownload) {
    struct Case {
        const char* name;
        bool probable;
    };
    // A name needs "crysis", "vr" and the .exe ending, in any letter case. Each rejected name
    // lacks just one of them: CrysisRemastered.exe has no "vr", crysis-vr.zip the wrong ending,
    // VR-Setup.exe no "crysis".
    for (const Case& c : {Case{"CrysisVR-Setup.exe", true}, Case{"crysis_vr.exe", true},
                          Case{"CRYSIS VR 1.1.1.EXE", true}, Case{"CrysisRemastered.exe", false},
                          Case{"crysis-vr.zip", false}, Case{"VR-Setup.exe", false}}) {
        const fs::path f = root() / "names" / c.name;
        test::write_file(f, "MZ");
        EXPECT_EQ(is_probable_crysis_vr_installer(f.string()), c.probable) << c.name;
    }
    // This name would pass, but no such file was written, so existence counts too. The zip on the
    // next line does exist from the loop and is refused for its ending.
    EXPECT_FALSE(is_probable_crysis_vr_installer((root() / "names" / "gone_crysisvr.exe").string()));
    EXPECT_THROW(validate_crysis_vr_installer((root() / "names" / "crysis-vr.zip").string()), HubError);

    EXPECT_EQ(find_downloaded_crysis_vr_installer(), std::nullopt);
    const fs::path older = home() / "Downloads" / "CrysisVR-1.0.exe";
    const fs::path newer = home() / "Desktop" / "CrysisVR-1.1.exe";
    test::write_file(older, "MZ");
    test::write_file(newer, "MZ");
    test::write_file(hub_data_dir() / "Downloads" / "crysis.exe", "MZ");  // no "vr": not an installer
    fs::last_write_time(older, fs::file_time_type::clock::now() - std::chrono::hours(2));
    EXPECT_EQ(find_downloaded_crysis_vr_installer(), n(newer));
    // Now the Desktop file is three hours old against two for the one in Downloads, so the pick
    // flips. The modification time decides, not the version in the name or the order of the
    // folders.
    fs::last_write_time(newer, fs::file_time_type::clock::now() - std::chrono::hours(3));
    EXPECT_EQ(find_downloaded_crysis_vr_installer(), n(older));
}

TEST_F(CrysisDetectTest, RestoringTheSavedFolder) {
    const fs::path game = make_crysis(root() / "Crysis");
    HubState state;
    state.set("crysis_game_root", game.string());
    // The "deleted" folder is never created, so the saved installer path points at nothing and the
    // restore has to clear it.
    state.set("crysis_installer_path", (root() / "deleted" / "CrysisVR.exe").string());
    state.set("crysis_vr_installer_page_opened", true);
    CrysisRestore r = restore_saved_crysis_state(state);
    EXPECT_EQ(r.detected, n(game));
    EXPECT_TRUE(r.state_changed);
    EXPECT_FALSE(r.redetect);
    EXPECT_TRUE(state.is_null("crysis_installer_path"));
    EXPECT_FALSE(state.get_bool("crysis_vr_installer_page_opened")) << "no installer left and the mod not installed";

    // A saved folder that no longer validates asks for the detection; nothing saved asks for nothing.
    fs::remove_all(game / "Game");
    r = restore_saved_crysis_state(state);
    EXPECT_EQ(r.detected, std::nullopt);
    EXPECT_TRUE(r.redetect);
    // An empty detection result reports no change and must not overwrite the saved folder, which
    // may only be gone for the moment.
    EXPECT_FALSE(apply_crysis_redetection(state, {std::nullopt, CRYSIS_SOURCE_NONE}));
    EXPECT_EQ(state.get_string("crysis_game_root"), game.string()) << "kept when nothing was found";
    state.set("crysis_game_root", nullptr);
    EXPECT_FALSE(restore_saved_crysis_state(state).redetect);
}

// ---------------------------------------------------------------- view, flow and guide

CrysisViewInput input(bool folder, std::function<void(CrysisViewInput&)> edit = {}) {
    CrysisViewInput in;
    if (folder) {
        in.root = "C:\\Games\\Crysis";
        in.exe_found = in.pak_found = true;
    }
    // The default edit is an empty std::function, and calling one throws, hence the test. It runs
    // after the folder's defaults so that a case can override them.
    if (edit) edit(in);
    return in;
}

TEST(CrysisView, ItemsNextStepFlowButtonsAndGuideFollowTheSteps) {
    struct Case {
        const char* name;
        CrysisViewInput in;
        std::size_t items;
        std::set<std::string> buttons;
        const char* step;  // "" : the guide is hidden
    };
    // The cases follow the setup in order. With one VR program written the view stays at step 5,
    // since readiness needs vr32 and vr64 together. The two ready cases leave page_opened and
    // installer_valid false, so readiness must outrank the earlier steps; otherwise they would
    // fall back to step 3.
    const std::vector<Case> cases = {
        {"no folder", input(false), 2, {"crysis_detect"}, "STEP 2"},
        {"page not opened", input(true), 6, {"open_folder", "crysis_release_open"}, "STEP 3"},
        {"waiting for the installer", input(true, [](auto& i) { i.page_opened = true; }), 6,
         {"open_folder", "crysis_release_open", "crysis_installer_detect", "crysis_installer_select"}, "STEP 4"},
        {"ready to launch", input(true, [](auto& i) { i.page_opened = i.installer_valid = true; }), 6,
         {"open_folder", "crysis_installer_launch"}, "STEP 5"},
        {"only Bin32 written", input(true, [](auto& i) { i.page_opened = i.installer_valid = i.vr32 = true; }), 6,
         {"open_folder", "crysis_installer_launch"}, "STEP 5"},
        {"VR ready without uninstaller", input(true, [](auto& i) { i.vr32 = i.vr64 = true; }), 6, {"open_folder"}, ""},
        {"VR ready", input(true, [](auto& i) { i.vr32 = i.vr64 = i.uninstaller = true; }), 6,
         {"open_folder", "full_uninstall"}, ""},
    };
    for (const Case& c : cases) {
        const CrysisView v = build_crysis_view(c.in);
        EXPECT_EQ(v.items.size(), c.items) << c.name;
        EXPECT_EQ(v.frame_visible, !c.in.vr_ready()) << c.name;
        const FlowVisibility f = crysis_flow_visibility(c.in);
        EXPECT_EQ(f.visible, c.buttons) << c.name;
        ASSERT_TRUE(f.action_rows.has_value());
        EXPECT_TRUE(f.action_rows->web_row) << "laid out as not VR ready";
        const CrysisGuideStep g = crysis_guided_step(c.in);
        // A hidden guide is compared as an empty string, whatever its step field holds, which
        // matches the "" in the table.
        EXPECT_EQ(g.hidden ? std::string() : g.step, c.step) << c.name;
        if (!g.hidden) {
            EXPECT_TRUE(f.shows(g.button_key)) << c.name << ": the guide points at a shown button";
        }
    }
    EXPECT_EQ(build_crysis_view(input(true, [](auto& i) { i.page_opened = i.installer_valid = true; })).next_step,
              "Next step: launch the installer. The Hub will verify CrysisVR.exe after it closes.");
    EXPECT_EQ(build_crysis_view(input(false)).items[1].text,
              "Detection order: Steam AppID 17300 \u2192 GOG \u2192 manual folder");
}

}  // namespace
}  // namespace hub
