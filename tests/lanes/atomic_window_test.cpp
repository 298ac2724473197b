// Atomic Heart, an Unreal-engine lane, in the fake host's real panel: a fixture Steam
// library, a loopback release list, the downloads in the user's Downloads folder and the
// popups answered as a user would.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/app_paths.h"
#include "core/clock.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "lanes/unreal/unreal_profile.h"
#include "support/scripted_commands.h"
#include "support/steam_world.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"
#include "support_gui/fake_host.h"
#include "support_gui/lane_window_test.h"
#include "support_gui/popup_driver.h"
#include "support_gui/setup_frame.h"
#include "support_gui/wait_until.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/panel/settings_ack.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

using test::wait_until;

class AtomicHeartWindowTest : public test::LaneHostTest {
protected:
    void start() {
        test::SteamWorld steam(root() / "world");
        const auto lib = steam.add_library("Games");
        steam.write_library_list(std::vector<fs::path>{steam.steam(), lib});
        roots["ATOMIC"] =
            steam.install(lib, "668580", "Atomic Heart",
                          {"AtomicHeart.exe", "AtomicHeart\\Binaries\\Win64\\AtomicHeart-Win64-Shipping.exe"});
        use_steam(steam);
        acknowledge_settings({"ATOMIC"});
        window_lanes = {"ATOMIC"};
        open_window();
        test::wait_until_settled(*app);
    }

    UnrealLaneController& lane(const std::string& key) { return *app->lane_controller_as<UnrealLaneController>(key); }
    // Presses a shown step button; `answers` are the popups' buttons in order, the texts they showed come back.
    std::vector<std::string> press(const std::string& key, const std::vector<Json>& answers, const std::string& game) {
        EXPECT_TRUE(visible(key)) << key << " step " << step(game) << " next " << test::setup_frame(*app).next_step.str()
                                  << " status " << app->status_var.str();
        auto messages = std::make_shared<std::vector<std::string>>();
        for (const Json& answer : answers)
            test::press_next(answer, [messages](QDialog* d) { messages->push_back(test::popup_message(d)); });
        app->on_flow_button(key);
        const std::size_t want = answers.size();
        EXPECT_TRUE(wait_until([&] { return messages->size() == want && !app->is_game_busy(game); })) << key;
        return *messages;
    }
    std::string step(const std::string& key) { return lane(key).get_manual_setup_step(*find_unreal_lane(key)); }
    fs::path profile(const std::string& key) const {
        return roaming_app_data() / "UnrealVRMod" / find_unreal_lane(key)->profile_folder();
    }

    std::map<std::string, fs::path> roots;
};

bool has_item(test::FakeHost& app, const std::string& text) {
    const std::vector<std::string> texts = app.panel->status_texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(AtomicHeartWindowTest, AtomicHeartTakesARarProfileAndKeepsTheLegacyPaks) {
    server.serve_json("/repos/uevr-profiles/AH_UEVR/releases", "[]");
    fs::create_directories(root() / "tools");
    set_env("PATH", (root() / "tools").string());  // no extractor of this machine
    // A 7-Zip that lists the one file and, asked to extract it, writes it.
    test::write_file(system_root() / "Program Files" / "7-Zip" / "7z.exe", "MZ");
    std::vector<std::string> firsts;  // the archive commands: "l" lists, "x" extracts
    test::ScriptedCommands seven_zip;
    seven_zip.answer = [&firsts](const std::string&, const std::vector<std::string>& args) {
        if (!args.empty() && (args[0] == "l" || args[0] == "x")) firsts.push_back(args[0]);
        if (!args.empty() && args[0] == "x")
            for (const std::string& a : args)
                if (a.rfind("-o", 0) == 0)
                    test::write_file(fs::path(a.substr(2)) / "AtomicHeart-Win64-Shipping" / "config.txt", "cfg\n");
        return test::ScriptedCommands::output(
            0, "----------\nPath = AtomicHeart-Win64-Shipping/config.txt\nSize = 4\n\n");
    };
    start();
    const fs::path paks = roots["ATOMIC"] / "AtomicHeart" / "Content" / "Paks";
    test::write_file(paks / "AtomicHeart-WindowsNoEditor_vrmod_p.pak", "OLD VR MOD");
    test::write_file(downloads() / "Atomic Heart (3).rar", "Rar! fake");
    test::write_file(downloads() / "AH_UEVR.zip", "refused by its name");
    test::ZipBuilder().file("chihuahua.exe", "MZ-INJECTOR").write(downloads() / "chihuahua-v0.4.1.zip");
    app->path_prompt = [](const PathPrompt&) { return std::nullopt; };
    // Saved by an earlier run: the panel and the poll never read it (only a worker may).
    app->hub_state().set("atomic_manual_profile_archive_path", path_utf8(downloads() / "Atomic Heart (3).rar"));
    app->status_poll_ms = 20;
    app->select_game("ATOMIC");
    test::wait_until_settled(*app);
    test::wait_for_status_polls(*app, 3);
    EXPECT_TRUE(firsts.empty());
    EXPECT_EQ(test::setup_frame(*app).next_step.str(),
              "Step 1/5: download AtomicHeart-Win64-Shipping.zip from the latest AH_UEVR release.");
    press("sh2_setup_install", {true}, "ATOMIC");
    EXPECT_EQ(text("sh2_manual_links"), "Step 2: Detect Atomic Heart Profile");
    EXPECT_TRUE(firsts.empty());
    const auto step2 = press("sh2_manual_links", {true}, "ATOMIC");
    ASSERT_EQ(step2.size(), 1u);
    EXPECT_EQ(step2[0], "Step 2 complete. Detected the Atomic Heart profile archive:\n\n" +
                            normalize_path(path_utf8(downloads() / "Atomic Heart (3).rar")) +
                            "\n\nNext step: click Step 3 to open the Chihuahua download page.");
    EXPECT_EQ(app->output->toPlainText().toStdString().rfind("Atomic Heart: Detected profile archive: ", 0), 0u);
    press("sh2_setup_install", {true}, "ATOMIC");
    press("sh2_manual_links", {true}, "ATOMIC");
    EXPECT_EQ(firsts, (std::vector<std::string>{"l"}));  // listed once, never extracted before the install
    const auto done = press("sh2_manual_detect", {true, true}, "ATOMIC");
    ASSERT_EQ(done.size(), 2u);
    EXPECT_NE(done[0].find("AtomicHeart-WindowsNoEditor_vrmod_p.pak"), std::string::npos) << done[0];
    EXPECT_EQ(done[1].rfind("Atomic Heart is UEVR Ready.", 0), 0u) << done[1];
    EXPECT_EQ(firsts.back(), "x");  // extracted by the install
    EXPECT_EQ(test::read_file(profile("ATOMIC") / "config.txt"), "cfg\n");
    EXPECT_FALSE(fs::exists(paks / "AtomicHeart-WindowsNoEditor_vrmod_p.pak"));
    EXPECT_EQ(test::read_file(hub_data_dir() / "Backups" / "AtomicHeart-LegacyPaks" /
                              "AtomicHeart-WindowsNoEditor_vrmod_p.pak"),
              "OLD VR MOD");
    EXPECT_TRUE(fs::exists(downloads() / "Atomic Heart (3).rar"));  // the user's used download stays
    EXPECT_TRUE(fs::exists(downloads() / "AH_UEVR.zip"));
    EXPECT_TRUE(saved_state()["atomic_manual_profile_archive_path"].is_null());
    EXPECT_TRUE(has_item(*app, "Auto-Injector Found"));
    EXPECT_NE(events().find("profile_archive_deleted=False"), std::string::npos) << events();
    // The panel does not keep the install's banner.
    EXPECT_EQ(app->status_var.str(), "Atomic Heart: UEVR Ready");
    EXPECT_FALSE(app->panel->details_flow()->is_packed(app->panel->prominent_status_frame));

    // The legacy paks are kept outside the game folder: after the removal nothing there
    // counts as a hub mod, so the removal is not offered again.
    press("sh2_full_uninstall", {true, true}, "ATOMIC");
    EXPECT_FALSE(fs::exists(roots["ATOMIC"] / "Backup"));
    EXPECT_FALSE(visible("sh2_full_uninstall"));
}

}  // namespace
}  // namespace hub
