// GTA San Andreas DE in the fake host's real panel (the road through the settings gate in the
// whole main window): the run's settings acknowledgement before step 1, the mod package and
// the injector found in Downloads, the install of every piece, the ready warning once, the
// 60-second launch and the full uninstall that gives the user's own settings file back and
// deselects the game.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/hub_app.h"
#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "lanes/uevr/injector.h"
#include "lanes/unreal/gta_sa_de_package.h"
#include "lanes/unreal/ui/gta_sa_de_window.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "platform/platform.h"
#include "support/fake_registry.h"
#include "support/steam_world.h"
#include "support/temp_env.h"
#include "support/test_addresses.h"
#include "support/zip_builder.h"
#include "support_gui/lane_window_test.h"
#include "support_gui/popup_driver.h"
#include "support_gui/start_up_notices.h"
#include "support_gui/settle.h"
#include "support_gui/wait_until.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/panel/settings_ack.h"
#include "support_gui/setup_frame.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

using test::wait_until;

const std::string OUTER = "GTA_SA_DE_6Dof_UEVR_Plugin/";

// Answers every popup that opens with OK until the window comes to rest (the ready warning
// waits a short moment); their headings come back.
template <class Window>
std::vector<std::string> popups_until_settled(const Window& app) {
    std::vector<std::string> headings;
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [&headings] {
        if (QDialog* d = test::new_top_popup()) {
            test::seen_popups().emplace_back(d);
            headings.push_back(test::popup_heading(d));
            test::press(d, true);
        }
    });
    timer->start(5);
    EXPECT_TRUE(test::wait_until_settled(app));
    timer->stop();
    timer->deleteLater();
    return headings;
}

// On the fake host, or (for the settings gate, which is the main window's popup) on the whole
// main window.
template <class Window>
class GtaSaDeWindowFixture : public test::LaneWindowFixture<Window> {
protected:
    using Base = test::LaneWindowFixture<Window>;
    using Base::app;
    using Base::downloads;
    using Base::home;
    using Base::open_window;
    using Base::root;
    using Base::text;
    using Base::use_steam;
    using Base::visible;
    using Base::window_lanes;

    void start() {
        test::SteamWorld steam(root() / "world");
        const auto lib = steam.add_library("Games");
        steam.write_library_list(std::vector<fs::path>{steam.steam(), lib});
        game = steam.install(lib, "1547000", "Grand Theft Auto San Andreas - The Definitive Edition",
                             {"Gameface\\Binaries\\Win64\\SanAndreas.exe",
                              "Gameface\\Content\\Paks\\Gameface-WindowsNoEditor.pak"});
        use_steam(steam);
        window_lanes = {"GTASA"};
        open_window();
        test::wait_until_settled(*app);
        app->detected_paths.set("GTASA", normalize_path(path_utf8(game)));
        app->selected_game_key = "GTASA";
        app->refresh_details();
    }
    void put_downloads() {
        const fs::path nested = root() / "SanAndreas.zip";
        test::ZipBuilder().file("SanAndreas/config.txt", "CONFIG").file("SanAndreas/scripts/vr.lua", "LUA").write(nested);
        const std::string mods = OUTER + "Texture_mods_to_copy_to_GTASADE_root_folder/Gameface/Content/Paks/~mods/";
        test::ZipBuilder()
            .file(OUTER + "UEVR_plugin_to_import/SanAndreas.zip", test::read_file(nested))
            .file(mods + "500-Keswin_ReducedMuzzleFlash.pak", "PAK500")
            .file(mods + "501-Keswin_VR_Textures.pak", "PAK501")
            .file(OUTER + "Game_settings_to_copy_to_user_documents_folder/GTA San Andreas Definitive Edition/Config/"
                          "WindowsNoEditor/GameUserSettings.ini",
                  "[HUB]")
            .write(downloads() / GTA_SA_DE_PACKAGE_NAME);
        test::ZipBuilder().file("chihuahua.exe", "MZ-INJECTOR").write(downloads() / "chihuahua-v0.4.1.zip");
    }

    UnrealLaneController& lane() { return *app->template lane_controller_as<UnrealLaneController>("GTASA"); }
    GtaSaDeWindowExtras& extras() {
        return *dynamic_cast<GtaSaDeWindowExtras*>(lane().window_extras_of(*find_unreal_lane("GTASA")));
    }
    std::string step() { return lane().get_manual_setup_step(*find_unreal_lane("GTASA")); }
    // Presses a button; `answers` go to the popups in order, their headings and texts come back.
    std::vector<std::string> press(const std::string& key, const std::vector<Json>& answers) {
        auto seen = std::make_shared<std::vector<std::string>>();
        for (const Json& answer : answers)
            test::press_next(answer, [seen](QDialog* d) {
                seen->push_back(test::popup_heading(d) + " | " + test::popup_message(d));
            });
        app->on_flow_button(key);
        const std::size_t want = answers.size();
        EXPECT_TRUE(wait_until([&] { return seen->size() == want && !app->is_game_busy("GTASA"); })) << key;
        return *seen;
    }
    fs::path settings_file() const {
        return home() / "Documents" / "Rockstar Games" / "GTA San Andreas Definitive Edition" / "Config" /
               "WindowsNoEditor" / "GameUserSettings.ini";
    }
    fs::path mods() const { return game / "Gameface" / "Content" / "Paks" / "~mods"; }

    fs::path game;
};

using GtaSaDeWindowTest = GtaSaDeWindowFixture<test::FakeHost>;
using GtaSaDeMainWindowTest = GtaSaDeWindowFixture<HubApp>;

TEST_F(GtaSaDeMainWindowTest, FromTheSettingsGateToLaunchAndBack) {
    test::write_file(settings_file(), "[MY OWN]\r\nResolution=1920x1080\r\n");
    start();
    put_downloads();
    const std::string root = normalize_path(path_utf8(game));

    EXPECT_EQ(test::setup_frame(*app).title.str(), "GTA San Andreas DE UEVR Setup");
    EXPECT_EQ(app->selected_title_var.str(), "Grand Theft Auto: San Andreas - The Definitive Edition");
    EXPECT_EQ(test::setup_frame(*app).next_step.str(),
              "Step 1/5: download GTA_SA_DE_6Dof_UEVR_Plugin-922-1-4-1746469249.zip.");
    EXPECT_EQ(text("sh2_setup_install"), "Step 1: Download GTA UEVR Plugin");
    EXPECT_EQ(app->guide_step_var.str(), "STEP 1");
    for (const char* delay : {"sh2_delay_10", "di2_delay_45", "gta_sa_de_delay_60"}) EXPECT_TRUE(visible(delay)) << delay;
    const std::vector<std::string> items = app->panel->status_texts();
    for (const char* item : {"SanAndreas.exe Found", "GTA SA DE Texture Mods Found",
                             "GTA SA DE Documents Settings Found", "Injection Delay: 60 seconds"})
        EXPECT_NE(std::find(items.begin(), items.end(), item), items.end()) << item;

    // The recommended settings are asked for in every run until the game is ready; the lane keeps the answer.
    EXPECT_TRUE(app->should_show_in_game_settings_warning("GTASA"));
    // Step 1 waits for them: the popup closed without the tick leaves the step where it was.
    bool settings_shown = false;
    auto* closer = new QTimer(app.get());
    QObject::connect(closer, &QTimer::timeout, closer, [&settings_shown, closer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != SETTINGS_POPUP_OBJECT_NAME) return;
        settings_shown = true;
        closer->stop();
        modal->close();
    });
    closer->start(10);
    const std::size_t launches_before = platform::recorded_launches().size();
    app->on_flow_button("sh2_setup_install");
    EXPECT_TRUE(wait_until([&] { return settings_shown; }));
    EXPECT_EQ(platform::recorded_launches().size(), launches_before);
    EXPECT_EQ(step(), STEP_DOWNLOAD_PROFILE);
    EXPECT_NE(app->status_var.str().find(SETTINGS_GATE_STATUS_TEXT), std::string::npos) << app->status_var.str();
    app->set_acknowledged_settings("GTASA");
    EXPECT_TRUE(extras().setup_notes_acknowledged_this_session);
    EXPECT_FALSE(app->should_show_in_game_settings_warning("GTASA"));

    const auto step1 = press("sh2_setup_install", {true});
    ASSERT_EQ(step1.size(), 1u);
    EXPECT_EQ(step1[0].rfind("Download GTA SA DE UEVR Plugin | The GTA San Andreas DE UEVR Plugin Nexus page", 0), 0u)
        << step1[0];
    EXPECT_EQ(platform::recorded_launches().back().kind, "url");
    EXPECT_EQ(step(), STEP_DETECT_PROFILE);
    EXPECT_EQ(text("sh2_manual_links"), "Step 2: Detect GTA_SA_DE_6Dof_UEVR_Plugin-922-1-4-1746469249.zip");

    const auto step2 = press("sh2_manual_links", {true});
    ASSERT_EQ(step2.size(), 1u);
    EXPECT_EQ(step2[0].rfind("GTA UEVR Plugin Zip Detected | ", 0), 0u) << step2[0];
    EXPECT_EQ(step(), STEP_DOWNLOAD_CHIHUAHUA);
    EXPECT_EQ(text("sh2_setup_install"), "Step 3: Download Chihuahua");
    press("sh2_setup_install", {true});
    EXPECT_EQ(step(), STEP_DETECT_CHIHUAHUA);
    // The detected injector goes into the empty cache: the install is Step 3 from then on.
    const auto step4 = press("sh2_manual_links", {true});
    EXPECT_EQ(step(), STEP_INSTALL);
    ASSERT_EQ(step4.size(), 1u);
    EXPECT_NE(step4[0].find("\n\nNext step: click Step 3 to install the GTA SA DE UEVR setup."), std::string::npos)
        << step4[0];
    EXPECT_EQ(text("sh2_manual_detect"), "Step 3: Install GTA SA DE UEVR Setup");

    // The question, then the ready warning; the warning the refresh schedules finds it shown already.
    const auto done = press("sh2_manual_detect", {true, true});
    ASSERT_EQ(done.size(), 2u);
    EXPECT_NE(done[0].find("copy recommended game settings to Documents"), std::string::npos) << done[0];
    EXPECT_EQ(done[1].rfind("GTA SA DE UEVR Ready | GTA San Andreas DE is UEVR Ready.", 0), 0u) << done[1];
    EXPECT_TRUE(popups_until_settled(*app).empty());
    EXPECT_EQ(step(), STEP_READY) << app->output->toPlainText().toStdString();
    EXPECT_EQ(test::read_file(mods() / "500-Keswin_ReducedMuzzleFlash.pak"), "PAK500");
    EXPECT_EQ(test::read_file(mods() / "501-Keswin_VR_Textures.pak"), "PAK501");
    EXPECT_EQ(test::read_file(settings_file()), "[HUB]");
    EXPECT_EQ(test::read_file(roaming_app_data() / "UnrealVRMod" / "SanAndreas" / "config.txt"), "CONFIG");
    EXPECT_TRUE(fs::exists(downloads() / GTA_SA_DE_PACKAGE_NAME));    // the user's used package stays
    EXPECT_TRUE(fs::exists(downloads() / "chihuahua-v0.4.1.zip"));     // the injector download stays
    EXPECT_TRUE(saved_state()["gta_sa_de_ready_warning_shown"].get<bool>());
    EXPECT_FALSE(saved_state().contains("gta_sa_de_profile_release_signature"));
    EXPECT_NE(events().find("| gta_sa_de_install_manual_setup | GTASA | chihuahua=chihuahua-v0.4.1.zip | "
                            "profile=GTA_SA_DE_6Dof_UEVR_Plugin-922-1-4-1746469249.zip | profile_zip_deleted=False"),
              std::string::npos)
        << events();
    EXPECT_EQ(text("sh2_launch"), "Launch GTA San Andreas DE");

    const auto help = press("sh2_launch", {true});  // the first launch shows the help first
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].rfind("GTA SA DE UEVR Help | First Launch / UEVR Overlay Guidance", 0), 0u) << help[0];
    const platform::LaunchRecord started = platform::recorded_launches().back();
    EXPECT_EQ(started.target, root + "\\chihuahua.exe");
    EXPECT_EQ(started.args, (std::vector<std::string>{root + "\\Gameface\\Binaries\\Win64\\SanAndreas.exe", "--delay",
                                                      "60", "--uevr-build", "Nightly"}));
    EXPECT_EQ(app->status_var.str(), "GTASA: Launching GTA SA DE with Chihuahua. Delay: 60 seconds");
    app->on_flow_button("sh2_delay_30");
    EXPECT_EQ(saved_state()["gta_sa_de_delay_seconds"], 30);
    press("sh2_launch", {});
    EXPECT_EQ(platform::recorded_launches().back().args[2], "30");

    const auto removed = press("sh2_full_uninstall", {true, true});
    ASSERT_EQ(removed.size(), 2u);
    // The player's own settings came back: said so, as put back, not as removed.
    EXPECT_EQ(removed[1], "GTA SA DE UEVR Removed | GTA San Andreas DE UEVR files were removed. The game should no "
                          "longer show as UEVR Ready.\n\nYour own file from before the install was put back: " +
                              path_utf8(settings_file()) + ".");
    EXPECT_EQ(test::read_file(settings_file()), "[MY OWN]\r\nResolution=1920x1080\r\n");  // byte for byte
    EXPECT_FALSE(fs::exists(mods()));
    EXPECT_FALSE(fs::exists(roaming_app_data() / "UnrealVRMod" / "SanAndreas"));
    EXPECT_FALSE(fs::exists(game / "chihuahua.exe"));
    EXPECT_TRUE(fs::exists(game / "Gameface" / "Content" / "Paks" / "Gameface-WindowsNoEditor.pak"));
    EXPECT_FALSE(app->selected_game_key);
    EXPECT_FALSE(extras().setup_notes_acknowledged_this_session);
    EXPECT_FALSE(saved_state()["settings_acknowledged"].contains("GTASA"));
    EXPECT_FALSE(saved_state()["gta_sa_de_ready_warning_shown"].get<bool>());
    EXPECT_TRUE(app->should_show_in_game_settings_warning("GTASA"));
    EXPECT_NE(events().find("| gta_sa_de_full_mod_uninstall | GTASA | failed=0 | put_back=1 | removed="),
              std::string::npos)
        << events();
    EXPECT_NE(events().find("settings_ack_cleared=True"), std::string::npos) << events();
}

TEST_F(GtaSaDeWindowTest, ARestartedHubBeginsAtStepOneAndAReadyGameWarnsOnce) {
    start();
    put_downloads();
    // Saved paths from an earlier run do not count until this run's setup began.
    app->state.set("gta_sa_de_manual_profile_zip_path", path_utf8(downloads() / GTA_SA_DE_PACKAGE_NAME));
    app->state.set("gta_sa_de_manual_chihuahua_path", path_utf8(downloads() / "chihuahua-v0.4.1.zip"));
    EXPECT_EQ(step(), STEP_DOWNLOAD_PROFILE);
    lane().flags("GTASA").setup_active = true;
    EXPECT_EQ(step(), STEP_INSTALL);
    // A stored delay outside the five reads as 60.
    app->state.set("gta_sa_de_delay_seconds", 25);
    EXPECT_EQ(lane().get_delay(*find_unreal_lane("GTASA")), 60);

    // A file of the package's name that is no package is dropped by the next step computation.
    test::write_file(downloads() / GTA_SA_DE_PACKAGE_NAME, "broken");
    lane().flags("GTASA").profile_page_opened = true;
    EXPECT_EQ(step(), STEP_DETECT_PROFILE);
    EXPECT_TRUE(app->state.is_null("gta_sa_de_manual_profile_zip_path"));

    // A game found ready with the warning not yet shown: one popup, a moment after the refresh.
    put_downloads();
    install_chihuahua_from_file(path_utf8(game), path_utf8(downloads() / "chihuahua-v0.4.1.zip"));
    install_gta_sa_de_mod_package_from_file(path_utf8(downloads() / GTA_SA_DE_PACKAGE_NAME), path_utf8(game));
    app->refresh_details();
    app->refresh_details();
    EXPECT_EQ(popups_until_settled(*app), std::vector<std::string>{"GTA SA DE UEVR Ready"});
    EXPECT_FALSE(app->should_show_in_game_settings_warning("GTASA"));  // ready: no settings popup
}

// The game rewrote the settings file since the install: the removal keeps it, says where the
// user's own settings are, and puts them back when asked.
TEST_F(GtaSaDeWindowTest, TheUninstallOffersToPutBackTheUsersOwnSettings) {
    start();
    for (const bool put_back : {true, false}) {
        SCOPED_TRACE(put_back ? "put back" : "kept");
        put_downloads();
        test::write_file(settings_file(), "[MY OWN]\r\n");
        install_chihuahua_from_file(path_utf8(game), path_utf8(downloads() / "chihuahua-v0.4.1.zip"));
        install_gta_sa_de_mod_package_from_file(path_utf8(downloads() / GTA_SA_DE_PACKAGE_NAME), path_utf8(game));
        test::write_file(settings_file(), "[REWRITTEN BY THE GAME]");
        app->selected_game_key = "GTASA";
        app->refresh_details();
        popups_until_settled(*app);  // the ready warning

        const auto removed = press("sh2_full_uninstall", {true, put_back, true});
        ASSERT_EQ(removed.size(), 3u);
        const std::string backup = path_utf8(home() / "Documents" / "Rockstar Games" /
                                             "GTA San Andreas Definitive Edition" / "Backup" / "Dunmere-Hub" /
                                             "GTASA-Settings" / "latest" / "Config" / "WindowsNoEditor" /
                                             "GameUserSettings.ini");
        EXPECT_EQ(removed[1].rfind("Your GTA SA DE Settings | GameUserSettings.ini changed after the Hub copied", 0),
                  0u)
            << removed[1];
        EXPECT_NE(removed[1].find(backup), std::string::npos) << removed[1];
        const std::string log = app->output->toPlainText().toStdString();
        if (put_back) {
            EXPECT_EQ(test::read_file(settings_file()), "[MY OWN]\r\n");
            EXPECT_FALSE(fs::exists(backup));
            EXPECT_EQ(removed[2].rfind("GTA SA DE UEVR Removed |", 0), 0u) << removed[2];
        } else {
            EXPECT_EQ(test::read_file(settings_file()), "[REWRITTEN BY THE GAME]");
            EXPECT_EQ(test::read_file(backup), "[MY OWN]\r\n");
            // Kept, and said so: no failure, no warning.
            EXPECT_EQ(removed[2].rfind("GTA SA DE Uninstall Finished |", 0), 0u) << removed[2];
            EXPECT_EQ(removed[2].find("could not be removed"), std::string::npos) << removed[2];
            EXPECT_NE(log.find(" (the file from before the install is in the Hub's backup: " + backup + ")"),
                      std::string::npos)
                << log;
        }
        EXPECT_FALSE(fs::exists(mods()));
    }
}

// This build has no address for the mod page: Step 1 opens nothing, and its status and log say
// so instead of "Opened"; the package from elsewhere still goes on through Step 2.
TEST_F(GtaSaDeWindowTest, WithoutTheModPageAddressStepOneSaysNoPageWasOpened) {
    AddressTable table = test::test_address_table();
    table.entries.erase("gta_sa_de_mod_page");
    use_address_table(table);
    start();
    put_downloads();
    extras().setup_notes_acknowledged_this_session = true;
    const std::size_t launches_before = platform::recorded_launches().size();

    const auto step1 = press("sh2_setup_install", {true});
    ASSERT_EQ(step1.size(), 1u);
    EXPECT_NE(step1[0].find("This build has no address for"), std::string::npos) << step1[0];
    EXPECT_EQ(platform::recorded_launches().size(), launches_before);
    const std::string log = app->output->toPlainText().toStdString();
    EXPECT_EQ(log.find("Opened"), std::string::npos) << log;
    EXPECT_NE(log.find("GTASA: This build has no address for the GTA San Andreas DE profile page yet."), std::string::npos) << log;
    EXPECT_EQ(app->status_var.str().find("Opened"), std::string::npos) << app->status_var.str();
    EXPECT_EQ(step(), STEP_DETECT_PROFILE);
    press("sh2_manual_links", {true});
    EXPECT_EQ(step(), STEP_DOWNLOAD_CHIHUAHUA);
}

// With the injector already cached its two steps drop out: Step 2 points at the install, the
// one step button shown then, by the number that button shows.
TEST_F(GtaSaDeWindowTest, WithTheInjectorCachedStepTwoPointsAtTheInstall) {
    start();
    put_downloads();
    cache_chihuahua_source(path_utf8(downloads() / "chihuahua-v0.4.1.zip"));
    fs::remove(downloads() / "chihuahua-v0.4.1.zip");
    extras().setup_notes_acknowledged_this_session = true;
    press("sh2_setup_install", {true});
    ASSERT_EQ(step(), STEP_DETECT_PROFILE);

    const auto step2 = press("sh2_manual_links", {true});
    ASSERT_EQ(step2.size(), 1u);
    EXPECT_EQ(step(), STEP_INSTALL);
    const std::size_t at = step2[0].rfind("\n\nNext step: ");
    ASSERT_NE(at, std::string::npos) << step2[0];
    EXPECT_EQ(step2[0].substr(at + 2), "Next step: click Step 3 to install the GTA SA DE UEVR setup.");
    EXPECT_FALSE(visible("sh2_setup_install"));
    EXPECT_FALSE(visible("sh2_manual_links"));
    ASSERT_TRUE(visible("sh2_manual_detect"));
    EXPECT_EQ(text("sh2_manual_detect"), "Step 3: Install GTA SA DE UEVR Setup");
}

// A folder that no longer holds the game: the steps name the game as the lane does, and the
// panel of a game not found says so in its own words, with no setup step and no stale banner.
TEST_F(GtaSaDeWindowTest, AnInvalidFolderAndAGameNotFoundSayItInTheLanesWords) {
    start();
    extras().setup_notes_acknowledged_this_session = true;
    fs::remove(game / "Gameface" / "Binaries" / "Win64" / "SanAndreas.exe");
    for (const char* key : {"sh2_setup_install", "sh2_manual_links"}) {
        const std::vector<std::string> seen = press(key, {true});
        ASSERT_EQ(seen.size(), 1u) << key;
        EXPECT_EQ(seen[0],
                  "Error | GTA San Andreas - The Definitive Edition was not detected or the folder is invalid.")
            << key;
    }

    app->set_status("GTA SA DE UEVR Ready", "GTASA", true);
    app->status_var.set("unchanged");
    app->detected_paths.set("GTASA", std::nullopt);
    app->refresh_details();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the items the message replaced
    SelectedGamePanel& p = *app->panel;
    EXPECT_EQ(p.status_texts(), std::vector<std::string>{"GTA San Andreas - The Definitive Edition was not detected."});
    EXPECT_EQ(app->selected_path_var.str(),
              "GTA San Andreas - The Definitive Edition was not detected. Install the Steam version, then refresh the "
              "game list.");
    EXPECT_FALSE(p.prominent_status_frame && p.prominent_status_frame->isVisibleTo(p.details_inner));
    EXPECT_EQ(app->status_var.str(), "unchanged");
    EXPECT_FALSE(test::setup_frame(*app).next_step_label->isVisibleTo(p.details_inner));
    EXPECT_EQ(app->guide_step_var.str(), "STEP 2");
}

}  // namespace
}  // namespace hub
