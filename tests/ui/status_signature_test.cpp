/*
 * Checks the JSON array that stands for a game's current status: key and normalized root first,
 * then the values of the game's lane backend, then whatever a window callback appends. A table of
 * changes drives the per-game test, each row naming a game and a function that alters files or
 * saved state. For a row the test builds the signature twice to see that it holds still, applies
 * the change and expects a different result. Rows get their own game folder and state, and what
 * they store elsewhere is cleared before the next one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "core/lane_backend.h"
#include "core/mod_files.h"
#include "lanes/lane_world.h"
#include "support/zip_builder.h"
#include "ui/panel/status_signature.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

class StatusSignatureTest : public test::LaneWorldTest {
public:
    // Public because the functions of the change table, which stand outside the class, read it to
    // find the profile folder.
    std::string current;  // the game of the running case
};

TEST_F(StatusSignatureTest, WithoutGameOrRoot) {
    HubState state;
    bool asked = false;
    const auto window = [&](Json&) { asked = true; };
    // A missing string and an empty one count the same. Either gives two nulls, and the window
    // callback is not run, so nothing is appended to them.
    const Json none = Json::array({nullptr, nullptr});
    EXPECT_EQ(build_status_signature(std::nullopt, std::nullopt, state, window), none);
    EXPECT_EQ(build_status_signature(std::string("RE2"), std::nullopt, state, window), none);
    EXPECT_EQ(build_status_signature(std::string("RE2"), std::string(), state, window), none);
    EXPECT_EQ(build_status_signature(std::string(), std::string("/g"), state, window), none);
    EXPECT_FALSE(asked);
}

TEST_F(StatusSignatureTest, KeyAndRootThenTheLaneThenTheWindow) {
    const fs::path game = make_game("RE8", "x");
    // x/../x leads to the same folder as x, so expecting norm below shows that the root is
    // normalized before it enters the signature. Two spellings of one folder thus give equal
    // signatures.
    const std::string messy = (root() / "x" / ".." / "x").string();
    const std::string norm = normalize_path(game.string());
    HubState state;
    const auto window = [](Json& sig) { sig.push_back("window"); };

    EXPECT_EQ(build_status_signature(std::string("RE8"), messy, state, window),
              Json::array({"RE8", norm, RUNTIME_LAYOUT_NOT_INSTALLED, false, false, false, "window"}));
    EXPECT_EQ(build_status_signature(std::string("RE8"), messy, state),
              Json::array({"RE8", norm, RUNTIME_LAYOUT_NOT_INSTALLED, false, false, false}));
    // Registering null takes the backend away. The four lane values between root and window entry
    // then drop out, while key, root and the callback's entry remain.
    register_lane_backend("RE8", nullptr);
    EXPECT_EQ(build_status_signature(std::string("RE8"), messy, state, window), Json::array({"RE8", norm, "window"}));
}

// Per game, each input the panel shows must change the signature, and nothing changes it by itself.
struct Change {
    const char* key;
    // Names the changed input in the failure message, since several rows share a game key.
    const char* what;
    // Runs between two builds of the signature and must alter something that this game's signature
    // reads. It gets the fixture too, because a profile folder cannot be found from root and state
    // alone.
    std::function<void(const fs::path& root, HubState& state, StatusSignatureTest& test)> apply;
};

// For rows that give a file its own content, such as a manifest with a component name. Rows that
// need just the presence of files use make_tree.
void file(const fs::path& root, const std::string& rel, const std::string& text = "x") {
    test::write_file(root / rel, text);
}

// The lambdas ahead of the table are factories: each returns a function with the signature of
// Change::apply that holds copies of its arguments, so the rows stay valid after this function
// returns.
std::vector<Change> changes() {
    using S = StatusSignatureTest;
    const auto in_root = [](std::vector<std::string> files) {
        return [files](const fs::path& r, HubState&, S&) { test::make_tree(r, files); };
    };
    // The key is kept as a bare pointer, which holds because the rows pass string literals. A
    // temporary string's c_str() would dangle by the time the row runs.
    const auto set = [](const char* key, Json value) {
        return [key, value](const fs::path&, HubState& s, S&) { s.set(key, value); };
    };
    // t.current is read when the row runs, not when the table is built, as no game is set yet at
    // that point.
    const auto profile = [](const char* entry) {
        return [entry](const fs::path&, HubState&, S& t) { test::make_tree(t.profile_dir(t.current), {entry}); };
    };
    const auto manual = [](const char* prefix) {
        // For "sh2" this gives UEVR\.orvandel_sh2_manual_uevr. The marker is laid down together
        // with the injector and its backend library.
        const std::string marker = std::string("UEVR\\.orvandel_") + prefix + "_manual_uevr";
        return [marker](const fs::path& r, HubState&, S&) {
            test::make_tree(r, {marker, "UEVR\\UEVRInjector.exe", "UEVR\\UEVRBackend.dll"});
        };
    };
    // Records the game folder itself as the Steam root for the key. This goes to a store outside
    // HubState, so a fresh state does not undo it.
    const auto roots = [](const char* key) {
        return [key](const fs::path& r, HubState&, S&) {
            PlatformRoots found;
            found.set(PLATFORM_STEAM, normalize_path(r.string()));
            remember_platform_roots(key, found);
        };
    };
    return {
        {"RE2", "runtime library", in_root({"openvr_api.dll"})},
        {"RE2", "framework", in_root({"dinput8.dll", "reframework\\autorun\\a.lua"})},
        {"RE2", "upscaler", in_root({"MLPerfPlugin.dll"})},
        {"RE2", "add-on installed",
         [](const fs::path& r, HubState&, S&) {
             file(r, "Backup/Dunmere-Hub/RE2-VRReloaded/manifest.json", R"({"component": "RE2VR Reloaded"})");
         }},
        {"RE2", "add-on zip saved",
         [](const fs::path& r, HubState& s, S&) {
             // The zip lies beside the game folder, so this row changes nothing inside the root.
             // It is a real archive with one script entry, and its path is saved in the state.
             const fs::path zip = r.parent_path() / "RE2VR.zip";
             test::ZipBuilder().file("reframework/autorun/a.lua", "x").write(zip);
             s.set("re2_vr_reloaded_zip_path", zip.string());
         }},
        {"RE3", "add-on installed",
         [](const fs::path& r, HubState&, S&) {
             file(r, "Backup/Dunmere-Hub/RE3-VRReloaded/manifest.json", R"({"component": "RE3VR Reloaded"})");
         }},
        {"RE7", "upscaler", in_root({"nvngx_dlss.dll"})},
        {"RE9", "VR mod", in_root({"binding_rift.json"})},
        {"RE9", "controller profile",
         [](const fs::path& r, HubState&, S&) {
             file(r, "reframework/data/re9_vr/re9_vr_controller_pref.json", R"({"controller": "steamvr"})");
         }},
        {"RE9", "renderer", in_root({"MLAFWPlugin.dll"})},
        {"RE4", "mod manager", in_root({"Fluffy\\ModManager.exe"})},
        {"RE4", "VR mod", in_root({"ModdedByFluffyModManager.txt"})},
        {"RE4", "controller profile",
         [](const fs::path& r, HubState&, S&) {
             file(r, "reframework/data/re4_vr/re4_vr_controller_pref.json", R"({"controller": "oculus"})");
         }},
        {"RE4", "driver choice", set("re4_vigembus_choice", "installed")},
        {"RE4", "DLSS choice", set("re4_dlss_choice", "skipped")},
        {"RE4", "upscaler files", in_root({"nvngx_dlss.dll"})},
        {"BL3", "runtime library", in_root({"openxr_loader.dll"})},
        {"TREPANG2", "framework", in_root({"dinput8.dll", "reframework\\a.lua"})},
        {"PRIMEDGUN", "complete install",
         in_root({"Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll", "qt.conf", "QtPlugins\\platforms\\qwindows.dll",
                  "Sys\\GameSettingsVR\\GM8E01.ini", "assets\\PrimedGun.png", ".orvandel_primed_gun_install.json"})},
        {"CRYSIS", "VR files", in_root({"Bin32\\CrysisVR.exe", "Bin64\\CrysisVR.exe"})},
        {"CRYSIS", "uninstaller", in_root({"Uninstall_CrysisVR.exe"})},
        {"CRYSIS", "valid root", [](const fs::path& r, HubState&, S&) { fs::remove(r / "Game" / "Scripts.pak"); }},
        {"ALIEN", "MotherVR", in_root({"dxgi.dll"})},
        {"ALIEN", "GRAND", in_root({"grand.ini", "XINPUT1_3.dll", "AIWin11Fix.reg"})},
        {"ALIEN", "Windows 11 fix", set("alien_win11_fix_applied", true)},
        {"RON", "VR pak", in_root({"ReadyOrNot\\Content\\Paks\\pakchunk98-VR_OR_NOT_P.pak"})},
        {"RON", "launch option", set("ron_launch_option_choice", "manual")},
        {"RON", "ready flag", set("ron_vr_ready", true)},
        {"SH2", "valid root", [](const fs::path& r, HubState&, S&) { fs::remove(r / "SHProto.exe"); }},
        {"SH2", "injector", in_root({"chihuahua.exe"})},
        {"SH2", "profile", profile("config.txt")},
        {"SH2", "delay", set("sh2_delay_seconds", 30)},
        {"SH2", "manual UEVR", manual("sh2")},
        {"DI2", "injector", in_root({"chihuahua.exe"})},
        {"DI2", "platform choice", set("di2_platform_choice", "Epic")},
        {"DI2", "detected roots", roots("DI2")},
        {"DI2", "manual UEVR", manual("di2")},
        {"GTASA", "profile", profile("plugins\\UEVR_GTASADE.dll")},
        {"GTASA", "texture mods",
         in_root({"Gameface\\Content\\Paks\\~mods\\500-Keswin_ReducedMuzzleFlash.pak",
                  "Gameface\\Content\\Paks\\~mods\\501-Keswin_VR_Textures.pak"})},
        {"GTASA", "delay", set("gta_sa_de_delay_seconds", 20)},
        {"ALIENSFE", "profile", profile("scripts\\a.lua")},
        {"ALIENSFE", "UEVR nightly",
         in_root({"UEVR\\.orvandel_aliens_fe_uevr", "UEVR\\UEVRInjector.exe", "UEVR\\UEVRBackend.dll"})},
        {"VOIDBREAKER", "delay", set("voidbreaker_delay_seconds", 5)},
        {"RETURNAL", "profile", profile("data\\x")},
        {"SYSSHOCK", "profile paks",
         [](const fs::path& r, HubState&, S&) {
             // The pak and the record naming it are written together. The record lists the bare
             // file name, without the folder.
             file(r, "SystemShock/Content/Paks/vr_p.pak");
             file(r, ".orvandel_systemshock_paks.json", R"({"files": ["vr_p.pak"]})");
         }},
        {"SYSSHOCK", "manual UEVR", manual("systemshock")},
        {"HL", "delay", set("hl_delay_seconds", 20)},
        {"HL", "platform choice", set("hl_platform_choice", "Steam")},
        {"HL", "detected roots", roots("HL")},
        {"ATOMIC", "manual UEVR", manual("atomic")},
    };
}

TEST_F(StatusSignatureTest, WhatChangesTheSignaturePerGame) {
    int n = 0;
    for (const Change& c : changes()) {
        current = c.key;
        // The counter gives folders case1, case2 and so on, so that several rows for one game do
        // not find each other's files.
        const fs::path game = make_game(c.key, "case" + std::to_string(++n));
        HubState state;
        // Both names are optionals. Inside the loop, root hides the fixture's root() function,
        // which cannot be called here by its bare name.
        const std::optional<std::string> key = std::string(c.key), root = game.string();
        const Json before = build_status_signature(key, root, state);
        // Without this check a value that differs from build to build, such as a time, would let
        // the EXPECT_NE below pass for a change the signature ignores.
        EXPECT_EQ(build_status_signature(key, root, state), before) << c.key << ": steady without a change";
        c.apply(game, state, *this);
        EXPECT_NE(build_status_signature(key, root, state), before) << c.key << ": " << c.what;
        // Profiles and remembered roots lie outside the row's folder. Left in place, they would
        // already be part of the first signature of the next row for the same game. The checks
        // above do not end the loop, so this also runs after a failed row.
        fs::remove_all(roaming_app_data() / "UnrealVRMod");
        forget_platform_roots();
    }
}

}  // namespace
}  // namespace hub
