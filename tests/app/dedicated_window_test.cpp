// The Alien: Isolation and Ready or Not roads in the fake host's real panel (one of them in
// the whole main window): a fixture Steam library with both games, archives in the user's
// Downloads folder, and the popups answered as a user would.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QLabel>
#include <QTextEdit>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <type_traits>

#include "app/hub_app.h"
#include "core/app_paths.h"
#include "core/event_log.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "core/registry.h"
#include "lanes/dedicated/alien_mods.h"
#include "lanes/dedicated/ron_reveal.h"
#include "lanes/dedicated/ron_vro.h"
#include "lanes/dedicated/ui/alien_controller.h"
#include "lanes/dedicated/ui/ron_controller.h"
#include "platform/platform.h"
#include "support/fake_registry.h"
#include "support/steam_world.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"
#include "support_gui/fake_host.h"
#include "support_gui/nothing_vr_ready.h"
#include "support_gui/popup_driver.h"
#include "support_gui/settle.h"
#include "support_gui/start_up_notices.h"
#include "support_gui/wait_until.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/panel/settings_ack.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

using test::wait_until;

// On the fake host with both lanes, or (for what ends in the main window's own popup) on the
// whole main window.
template <class Window>
class DedicatedWindowFixture : public test::HubTest {
protected:
    void SetUp() override {
        test::HubTest::SetUp();
        test::seen_popups().clear();
        set_env("ORVANDEL_HUB_LAUNCH_LOG", path_utf8(root() / "launch.log"));
        platform::reload_seams();
    }
    void TearDown() override {
        app.reset();
        ron_reveal_settings() = RonRevealSettings{};
        test::HubTest::TearDown();
        platform::reload_seams();
    }

    void start() {
        test::SteamWorld steam(root() / "world");
        const auto lib = steam.add_library("Games");
        steam.write_library_list(std::vector<fs::path>{steam.steam(), lib});
        alien = steam.install(lib, "214490", "Alien Isolation", {"AI.exe"});
        ron_root = steam.install(lib, "1144200", "Ready Or Not", {"ReadyOrNot.exe"}, {"ReadyOrNot\\Content\\Paks"});
        test::FakeRegistry(*this).set("HKCU\\Software\\Valve\\Steam", "SteamPath", steam.steam().string()).commit();
        test::mark_start_up_notices_closed(hub_data_dir());
        if constexpr (std::is_same_v<Window, HubApp>)
            app = std::make_unique<HubApp>();
        else
            app = std::make_unique<Window>(std::vector<std::string>{"ALIEN", "RON"});
        app->resize(1280, 1400);
        app->show();
        test::wait_until_settled(*app);
    }
    void select(const std::string& key) {
        app->select_game(key);
        test::wait_until_settled(*app);
    }
    void press_button(const std::string& key) { app->panel->button(key)->run_command(); }
    // Presses a flow button whose action ends in a popup, answering it with `value`.
    std::string press_and_answer(const std::string& key, const Json& value, const std::string& game) {
        std::string heading;
        bool answered = false;
        test::press_next(value, [&](QDialog* d) {
            heading = test::popup_heading(d);
            answered = true;
        });
        press_button(key);
        EXPECT_TRUE(wait_until([&] { return answered && !app->is_game_busy(game); })) << key;
        return heading;
    }
    // The full uninstall of `game`, its popups answered with `answers` in order; the heading and
    // message of each, one line break between. It ends once the work is done and the window is at
    // rest: by then the settings notice the removal made due again (the window's, a moment after
    // the result) was accepted as the user would.
    std::vector<std::string> full_uninstall(const std::string& game, const std::vector<Json>& answers) {
        auto seen = std::make_shared<std::vector<std::string>>();
        for (const Json& answer : answers)
            test::press_next(answer, [seen](QDialog* d) {
                seen->push_back(test::popup_heading(d) + "\n" + test::popup_message(d));
            });
        app->settings_notices_accepted_for.insert(game);
        app->on_full_mod_uninstall();
        EXPECT_TRUE(wait_until([&] { return seen->size() == answers.size() && !app->is_game_busy(game); })) << game;
        EXPECT_TRUE(test::wait_until_settled(*app)) << game;
        app->settings_notices_accepted_for.erase(game);
        return *seen;
    }
    Json saved_state() const { return load_json_file(path_utf8(hub_data_dir() / STATE_FILE), Json::object()); }
    fs::path downloads() const { return home() / "Downloads"; }
    // GRAND downloaded and installed through its three steps, as the user goes.
    void install_grand() {
        EXPECT_EQ(press_and_answer("alien_grand_open", true, "ALIEN"), "Open GRAND VR Page");
        test::ZipBuilder()
            .file("GRAND/grand.ini", "INI")
            .file("GRAND/XINPUT1_3.dll", "XINPUT")
            .file("GRAND/AIWin11Fix.reg", "REG")
            .write(downloads() / "GRAND-MotherVR.zip");
        EXPECT_EQ(press_and_answer("alien_grand_detect", true, "ALIEN"), "GRAND ZIP Detected");
        EXPECT_EQ(press_and_answer("alien_grand_install", true, "ALIEN"), "Alien Isolation VR Ready");
    }
    AlienController& alien_lane() { return *app->template lane_controller_as<AlienController>("ALIEN"); }
    RonController& ron() { return *app->template lane_controller_as<RonController>("RON"); }

    std::unique_ptr<Window> app;
    fs::path alien, ron_root;
};

using DedicatedWindowTest = DedicatedWindowFixture<test::FakeHost>;
// Its end is the main window's recommended-settings popup, due again after the removal.
using DedicatedMainWindowTest = DedicatedWindowFixture<HubApp>;

TEST_F(DedicatedWindowTest, AlienIsolationFromCardToVrReadyAndBack) {
    start();
    select("ALIEN");
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("alien_mothervr_open"));

    EXPECT_EQ(press_and_answer("alien_mothervr_open", true, "ALIEN"), "Open MotherVR Release");
    EXPECT_EQ(saved_state()["alien_mothervr_page_opened"], true);
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("alien_mothervr_detect"));

    test::ZipBuilder()
        .file("MotherVR-old/x/dxgi.dll", "OLD")
        .file("MotherVR/dxgi.dll", "MOTHERVR")
        .write(downloads() / "MotherVR.0.8.1.zip");
    EXPECT_EQ(press_and_answer("alien_mothervr_detect", true, "ALIEN"), "MotherVR ZIP Detected");
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("alien_mothervr_install"));
    EXPECT_EQ(press_and_answer("alien_mothervr_install", true, "ALIEN"), "MotherVR Installed");
    EXPECT_EQ(test::read_file(alien / "dxgi.dll"), "MOTHERVR");
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("alien_grand_open"));

    EXPECT_EQ(press_and_answer("alien_grand_open", true, "ALIEN"), "Open GRAND VR Page");
    test::ZipBuilder()
        .file("GRAND/grand.ini", "INI")
        .file("GRAND/XINPUT1_3.dll", "XINPUT")
        .file("GRAND/AIWin11Fix.reg", "REG")
        .file("GRAND/readme.txt", "README")
        .file("__MACOSX/GRAND/._grand.ini", "MAC")
        .write(downloads() / "GRAND-MotherVR.zip");
    EXPECT_EQ(press_and_answer("alien_grand_detect", true, "ALIEN"), "GRAND ZIP Detected");
    EXPECT_EQ(press_and_answer("alien_grand_install", true, "ALIEN"), "Alien Isolation VR Ready");
    for (const char* f : {"grand.ini", "XINPUT1_3.dll", "AIWin11Fix.reg"}) EXPECT_TRUE(fs::exists(alien / f)) << f;
    EXPECT_FALSE(fs::exists(alien / "readme.txt"));
    EXPECT_FALSE(fs::exists(alien / "GRAND"));
    EXPECT_EQ(app->get_game_status_text("ALIEN"), "Alien VR Ready");
    EXPECT_EQ(app->status_var.str(), "ALIEN: Alien Isolation VR Ready");
    // VR ready: the frame shrinks to the fix, which this archive's file cannot pass.
    const auto root = alien_lane().get_alien_root();
    EXPECT_TRUE(alien_lane().flow_visibility("ALIEN", root).shows("alien_win11_fix"));
    EXPECT_TRUE(alien_lane().flow_visibility("ALIEN", root).shows("full_uninstall"));
    std::string fix_error;
    test::press_next(true, [&](QDialog* d) { fix_error = test::popup_message(d); });
    press_button("alien_win11_fix");
    ASSERT_TRUE(wait_until([&] { return !fix_error.empty(); }));
    EXPECT_NE(fix_error.find("AIWin11Fix could not be launched: AIWin11Fix.reg holds changes"), std::string::npos);
    EXPECT_EQ(saved_state()["alien_win11_fix_applied"], false);

    // The full uninstall removes what the hub copied and resets the lane.
    test::press_next(true);
    std::string removed;
    test::on_next_popup([&](QDialog* d) {
        removed = test::popup_heading(d);
        test::press(d, true);
    });
    app->on_full_mod_uninstall();
    ASSERT_TRUE(wait_until([&] { return !removed.empty() && !app->is_game_busy("ALIEN"); }));
    EXPECT_EQ(removed, "Alien Isolation VR Removed");
    test::expect_nothing_reads_vr_ready(*app, "ALIEN");
    EXPECT_TRUE(fs::exists(alien / "AI.exe"));
    for (const char* f : {"dxgi.dll", "grand.ini", "XINPUT1_3.dll", "AIWin11Fix.reg"}) EXPECT_FALSE(fs::exists(alien / f)) << f;
    EXPECT_TRUE(saved_state()["alien_grand_zip_path"].is_null());
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("alien_mothervr_open"));
}

// How far the popup's button row stands below the end of its message text: the message's box
// may be taller than its text, which shows as an empty band above the buttons.
int gap_below_message_text(QDialog* d) {
    int text_bottom = -1;
    for (QWidget* w : d->findChildren<QWidget*>("hub_popup_message")) {
        const int top = w->mapTo(d, QPoint(0, 0)).y();
        int height = w->height();
        if (auto* area = qobject_cast<QTextEdit*>(w)) height = int(area->document()->size().height());
        if (auto* label = qobject_cast<QLabel*>(w); label && label->hasHeightForWidth())
            height = label->heightForWidth(label->width());
        text_bottom = std::max(text_bottom, top + height);
    }
    int buttons_top = d->height();
    for (QPushButton* b : test::popup_buttons(d)) buttons_top = std::min(buttons_top, b->mapTo(d, QPoint(0, 0)).y());
    return buttons_top - text_bottom;
}

// Another program's dxgi.dll (ReShade) in the root is not MotherVR: the MotherVR steps stay
// offered, VR Ready comes only after MotherVR's install, which keeps that file in MotherVR's
// restore point, and the full uninstall gives it back byte for byte.
TEST_F(DedicatedWindowTest, AlienIsolationWithAnotherProgramsDxgiGetsMotherVrAndItBack) {
    start();
    const std::string reshade = "RESHADE dxgi.dll\r\n\x01\x02";
    test::write_file(alien / "dxgi.dll", reshade);
    select("ALIEN");
    const auto items = [&] { return app->panel->status_texts(); };
    EXPECT_THAT(items(), ::testing::Contains("dxgi.dll Found, Not MotherVR"));
    EXPECT_FALSE(alien_lane().conditions(std::nullopt).mothervr_installed);
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("alien_mothervr_open"));
    EXPECT_FALSE(alien_lane().flow_visibility("ALIEN", alien_lane().get_alien_root()).shows("alien_grand_open"));
    EXPECT_NE(app->get_game_status_text("ALIEN"), "Alien VR Ready");

    test::ZipBuilder().file("MotherVR/dxgi.dll", "MOTHERVR").write(downloads() / "MotherVR.0.8.1.zip");
    EXPECT_EQ(press_and_answer("alien_mothervr_open", true, "ALIEN"), "Open MotherVR Release");
    EXPECT_EQ(press_and_answer("alien_mothervr_detect", true, "ALIEN"), "MotherVR ZIP Detected");
    // The archive known now does not make the other file MotherVR's.
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("alien_mothervr_install"));
    std::string installed;
    test::press_next(true, [&](QDialog* d) { installed = test::popup_message(d); });
    press_button("alien_mothervr_install");
    ASSERT_TRUE(wait_until([&] { return !installed.empty() && !app->is_game_busy("ALIEN"); }));
    EXPECT_NE(installed.find("kept in the Hub's restore point"), std::string::npos) << installed;
    EXPECT_EQ(test::read_file(alien / "dxgi.dll"), "MOTHERVR");
    EXPECT_THAT(items(), ::testing::Contains("MotherVR dxgi.dll Found"));
    EXPECT_TRUE(alien_lane().conditions(std::nullopt).mothervr_installed);
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("alien_grand_open"));

    install_grand();
    EXPECT_EQ(app->get_game_status_text("ALIEN"), "Alien VR Ready");

    // Each file is named once in the question, no empty band follows its text, and no banner
    // says VR Ready once it is done.
    const auto full_uninstall = [&](const Json& answer) {
        std::string question, removed;
        int gap = -1;
        test::press_next(answer, [&](QDialog* d) {
            question = test::popup_message(d);
            gap = gap_below_message_text(d);
        });
        test::on_next_popup([&](QDialog* d) {
            removed = test::popup_heading(d);
            test::press(d, true);
        });
        app->on_full_mod_uninstall();
        EXPECT_TRUE(wait_until([&] { return !removed.empty() && !app->is_game_busy("ALIEN"); }));
        EXPECT_EQ(removed, "Alien Isolation VR Removed");
        for (const char* f : {"dxgi.dll", "grand.ini", "XINPUT1_3.dll", "AIWin11Fix.reg"}) {
            std::size_t count = 0;
            for (std::size_t at = question.find(f); at != std::string::npos; at = question.find(f, at + 1)) ++count;
            EXPECT_EQ(count, 1u) << f << " in: " << question;
        }
        EXPECT_GE(gap, 0);
        EXPECT_LT(gap, 30) << "an empty band above the buttons";
        EXPECT_EQ(app->prominent_status_var.str(), "");
        EXPECT_EQ(app->status_var.str(), "ALIEN: Alien Isolation VR removed");
        EXPECT_EQ(app->activity_summary_var.str().find("installed"), std::string::npos)
            << app->activity_summary_var.str();
        EXPECT_NE(app->guided->active_key(), std::nullopt);
        for (const char* f : {"grand.ini", "XINPUT1_3.dll", "AIWin11Fix.reg"}) EXPECT_FALSE(fs::exists(alien / f)) << f;
        return question;
    };
    const std::string recorded = full_uninstall(true);
    EXPECT_EQ(recorded.find("no record"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("The Hub puts back the file that was there before MotherVR"), std::string::npos) << recorded;
    EXPECT_EQ(test::read_file(alien / "dxgi.dll"), reshade);
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("alien_mothervr_open"));

    // MotherVR's own file put there by hand (an earlier version's install): judged by the
    // archive, listed once below the recorded GRAND files, and kept when the user says so.
    test::write_file(alien / "dxgi.dll", "MOTHERVR");
    EXPECT_EQ(press_and_answer("alien_mothervr_open", true, "ALIEN"), "Open MotherVR Release");
    EXPECT_EQ(press_and_answer("alien_mothervr_detect", true, "ALIEN"), "MotherVR ZIP Detected");
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("alien_grand_open"));
    EXPECT_EQ(press_and_answer("alien_grand_open", true, "ALIEN"), "Open GRAND VR Page");
    EXPECT_EQ(press_and_answer("alien_grand_detect", true, "ALIEN"), "GRAND ZIP Detected");
    EXPECT_EQ(press_and_answer("alien_grand_install", true, "ALIEN"), "Alien Isolation VR Ready");
    const std::string kept = full_uninstall("keep");
    EXPECT_EQ(kept.find("was there before MotherVR"), std::string::npos) << kept;
    EXPECT_LT(kept.find("grand.ini"), kept.find("no record")) << kept;
    EXPECT_LT(kept.find("no record"), kept.find("dxgi.dll")) << kept;
    EXPECT_EQ(test::read_file(alien / "dxgi.dll"), "MOTHERVR");
}

// MotherVR installed again over its dxgi.dll changed since: the result says it holds that file
// and names it once, with the folder of the copy; no word of a file from before the install.
TEST_F(DedicatedWindowTest, AlienIsolationsMotherVrReinstallNamesTheFileItHeldOnce) {
    start();
    select("ALIEN");
    test::ZipBuilder().file("MotherVR/dxgi.dll", "MOTHERVR").write(downloads() / "MotherVR.0.8.1.zip");
    EXPECT_EQ(press_and_answer("alien_mothervr_open", true, "ALIEN"), "Open MotherVR Release");
    EXPECT_EQ(press_and_answer("alien_mothervr_detect", true, "ALIEN"), "MotherVR ZIP Detected");
    EXPECT_EQ(press_and_answer("alien_mothervr_install", true, "ALIEN"), "MotherVR Installed");
    test::write_file(alien / "dxgi.dll", "CHANGED SINCE");

    std::string again;
    test::press_next(true, [&](QDialog* d) { again = test::popup_message(d); });
    alien_lane().on_install_alien_mothervr();
    ASSERT_TRUE(wait_until([&] { return !again.empty() && !app->is_game_busy("ALIEN"); }));
    const std::string first = "MotherVR dxgi.dll was installed into the Alien: Isolation root folder.";
    ASSERT_EQ(again.rfind(first, 0), 0u) << again;
    const std::string held = again.substr(first.size());
    const std::string named = path_utf8(alien / "dxgi.dll") + ": kept in ";
    EXPECT_EQ(held.rfind("\n\nThis file changed since the Hub's last install there.", 0), 0u) << again;
    ASSERT_NE(held.find("\n" + named), std::string::npos) << again;
    std::size_t count = 0;
    for (std::size_t at = held.find("dxgi.dll"); at != std::string::npos; at = held.find("dxgi.dll", at + 1)) ++count;
    EXPECT_EQ(count, 1u) << again;
    const fs::path folder = to_path(held.substr(held.find(named) + named.size()));
    EXPECT_EQ(test::read_file(folder / "dxgi.dll"), "CHANGED SINCE");
    EXPECT_EQ(test::read_file(alien / "dxgi.dll"), "MOTHERVR");
}

// No word of a removal's result calls a kept file removed, complete or a failure.
void expect_said_as_kept(const std::string& text, const std::string& file, bool copy) {
    SCOPED_TRACE(text);
    EXPECT_NE(text.find(file + (copy ? " (the file from before the install is in the Hub's backup: "
                                     : " (no file stood at that name before the install)")),
              std::string::npos);
    EXPECT_NE(text.find("the game's own update or your own edit"), std::string::npos);
    for (const char* wrong : {"removed", "Removed", "complete", "could not be removed", "locked", "warning", "Warning"})
        EXPECT_EQ(text.find(wrong), std::string::npos) << wrong;
}

// The full uninstall's question and result, and what the log and the event log said of it.
struct UninstallWords {
    std::string question, heading, result, log, events, held_list;
};

// A file the player or the game changed after the install is kept by the full uninstall, and
// every word of the result says so: Ready or Not's pak put in by hand, Alien's XINPUT1_3.dll
// updated by the game.
TEST_F(DedicatedWindowTest, AFullUninstallThatKeepsAChangedFileSaysKept) {
    start();
    // `held_list`: the removal leaves held copies, so the list of them follows the result.
    const auto uninstall = [&](const std::string& game, bool held_list = false) {
        UninstallWords w;
        const std::vector<std::string> seen =
            full_uninstall(game, held_list ? std::vector<Json>{true, true, true} : std::vector<Json>{true, true});
        if (seen.size() != (held_list ? 3u : 2u)) return w;
        if (held_list) w.held_list = seen[2];
        w.question = seen[0].substr(seen[0].find('\n') + 1);
        w.heading = seen[1].substr(0, seen[1].find('\n'));
        w.result = seen[1].substr(seen[1].find('\n') + 1);
        w.log = app->log_text();
        w.events = test::read_file(hub_data_dir() / EVENT_LOG_FILE);
        return w;
    };

    ron().ron_setup_notes_acknowledged_this_session = true;
    select("RON");
    EXPECT_EQ(press_and_answer("ron_mod_open", true, "RON"), "Open Ready or Not VRO Page");
    test::ZipBuilder().file("Mod/Paks/pakchunk98-VR_OR_NOT_P.pak", "VRO").write(downloads() / "pakchunk98-vr_or_not.zip");
    EXPECT_EQ(press_and_answer("ron_zip_detect", true, "RON"), "VRO ZIP Detected");
    EXPECT_EQ(press_and_answer("ron_pak_install", true, "RON"), "Ready or Not VRO Pak Installed");
    const fs::path pak = ron_root / "ReadyOrNot" / "Content" / "Paks" / "pakchunk98-VR_OR_NOT_P.pak";
    test::write_file(pak, "A NEWER VRO PUT IN BY HAND");
    const UninstallWords ron_words = uninstall("RON");
    EXPECT_EQ(test::read_file(pak), "A NEWER VRO PUT IN BY HAND");
    // The question names the pak once, under what stays.
    EXPECT_EQ(ron_words.question.find("will remove only this pak"), std::string::npos) << ron_words.question;
    EXPECT_NE(ron_words.question.find("keeps them as they are"), std::string::npos) << ron_words.question;
    EXPECT_EQ(ron_words.heading, "Ready or Not VRO Pak Kept");
    expect_said_as_kept(ron_words.result, path_utf8(pak), false);
    expect_said_as_kept(ron_words.log.substr(ron_words.log.find("RON: Full mod uninstall")), path_utf8(pak), false);
    EXPECT_EQ(app->status_var.str(), "RON: Ready or Not VRO pak kept");
    const std::string ron_event = ron_words.events.substr(ron_words.events.find("| ron_full_mod_uninstall |"));
    EXPECT_NE(ron_event.find("kept=1 | removed=False"), std::string::npos) << ron_event;

    select("ALIEN");
    test::ZipBuilder().file("MotherVR/dxgi.dll", "MOTHERVR").write(downloads() / "MotherVR.0.8.1.zip");
    EXPECT_EQ(press_and_answer("alien_mothervr_open", true, "ALIEN"), "Open MotherVR Release");
    EXPECT_EQ(press_and_answer("alien_mothervr_detect", true, "ALIEN"), "MotherVR ZIP Detected");
    EXPECT_EQ(press_and_answer("alien_mothervr_install", true, "ALIEN"), "MotherVR Installed");
    test::write_file(alien / "XINPUT1_3.dll", "THE GAME'S OWN XINPUT");
    install_grand();
    test::write_file(alien / "XINPUT1_3.dll", "THE GAME'S UPDATED XINPUT");
    const UninstallWords alien_words = uninstall("ALIEN", true);
    EXPECT_EQ(test::read_file(alien / "XINPUT1_3.dll"), "THE GAME'S UPDATED XINPUT");
    for (const char* f : {"dxgi.dll", "grand.ini", "AIWin11Fix.reg"}) EXPECT_FALSE(fs::exists(alien / f)) << f;
    // Named once in the question, under what it keeps.
    std::size_t named = 0;
    for (std::size_t at = alien_words.question.find("XINPUT1_3.dll"); at != std::string::npos;
         at = alien_words.question.find("XINPUT1_3.dll", at + 1))
        ++named;
    EXPECT_EQ(named, 1u) << alien_words.question;
    EXPECT_GT(alien_words.question.find("XINPUT1_3.dll"), alien_words.question.find("keeps them as they are"));
    EXPECT_EQ(alien_words.heading, "Alien Isolation VR Uninstalled");
    // The game's own XINPUT from before the install did not go back: the list offered after the
    // result names it, with the folder it is in.
    EXPECT_EQ(alien_words.held_list.rfind("Held Copies\n", 0), 0u) << alien_words.held_list;
    EXPECT_NE(alien_words.held_list.find("XINPUT1_3.dll: from before the Hub's first install"), std::string::npos)
        << alien_words.held_list;
    const std::string kept_part = alien_words.result.substr(alien_words.result.find("These files changed"));
    expect_said_as_kept(kept_part, path_utf8(alien / "XINPUT1_3.dll"), true);
    EXPECT_EQ(alien_words.result.find("could not be removed"), std::string::npos) << alien_words.result;
    EXPECT_EQ(alien_words.result.find("locked"), std::string::npos) << alien_words.result;
    const std::string alien_log = alien_words.log.substr(alien_words.log.find("ALIEN: Full mod uninstall"));
    EXPECT_EQ(alien_log.find("complete"), std::string::npos) << alien_log;
    EXPECT_NE(alien_log.find("Removed 3 file(s); kept 1 changed since the install."), std::string::npos) << alien_log;
    EXPECT_EQ(app->status_var.str(), "ALIEN: Alien Isolation VR uninstalled; changed files kept");
    const std::string alien_event = alien_words.events.substr(alien_words.events.find("| alien_full_mod_uninstall |"));
    EXPECT_NE(alien_event.find("failed=0 | kept=1 | removed=3"), std::string::npos) << alien_event;
}

// The Hub's copy of the game's own grand.ini deleted by hand: the full uninstall leaves GRAND's
// file as it is, and its words say so by that reason, not as a file changed since the install.
TEST_F(DedicatedWindowTest, AlienFullUninstallNamesAFileWhoseCopyIsMissingAsLeftNotChanged) {
    start();
    select("ALIEN");
    test::ZipBuilder().file("MotherVR/dxgi.dll", "MOTHERVR").write(downloads() / "MotherVR.0.8.1.zip");
    EXPECT_EQ(press_and_answer("alien_mothervr_open", true, "ALIEN"), "Open MotherVR Release");
    EXPECT_EQ(press_and_answer("alien_mothervr_detect", true, "ALIEN"), "MotherVR ZIP Detected");
    EXPECT_EQ(press_and_answer("alien_mothervr_install", true, "ALIEN"), "MotherVR Installed");
    test::write_file(alien / "grand.ini", "THE GAME'S OWN");
    install_grand();
    const fs::path copy = alien / "Backup" / "Dunmere-Hub" / ALIEN_GRAND_COMPONENT / "latest" / "grand.ini";
    ASSERT_TRUE(fs::remove(copy));

    const std::vector<std::string> seen = full_uninstall("ALIEN", {true, true});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(test::read_file(alien / "grand.ini"), "INI");
    EXPECT_EQ(seen[1].find("changed since"), std::string::npos) << seen[1];
    EXPECT_NE(seen[1].find("The Hub left these as they are:\n" + path_utf8(alien / "grand.ini") +
                           " (the Hub's copy from before the install is missing, so there was nothing to put back)"),
              std::string::npos)
        << seen[1];
    const std::string log = app->log_text().substr(app->log_text().find("ALIEN: Full mod uninstall"));
    EXPECT_NE(log.find("Removed 3 file(s); left 1 as they are."), std::string::npos) << log;
    EXPECT_EQ(log.find("changed since"), std::string::npos) << log;
    EXPECT_EQ(app->status_var.str(), "ALIEN: Alien Isolation VR uninstalled; some files left as they are");
}

// After a full uninstall the hub's VRO is gone, whether the pak went or a pak the player put in
// by hand stayed: the guide and the setup section both start the setup again at the mod page,
// and agree at every step after it.
TEST_F(DedicatedWindowTest, ReadyOrNotSetupStartsAgainAfterAFullUninstall) {
    struct Case {
        const char* name;
        bool pak_put_in_by_hand;
        const char* result_heading;
    };
    const Case cases[] = {
        {"pak removed", false, "Remove Ready or Not Launch Options"},
        {"pak put in by hand, kept", true, "Ready or Not VRO Pak Kept"},
    };
    start();
    const fs::path pak = ron_root / "ReadyOrNot" / "Content" / "Paks" / "pakchunk98-VR_OR_NOT_P.pak";
    const fs::path zip = downloads() / "pakchunk98-vr_or_not.zip";
    SelectedGamePanel& p = *app->panel;
    const auto shown = [&](const char* key) { return p.button(key)->isVisibleTo(p.details_inner); };
    // The guide's step and button, the section's next-step line, and the guide's button shown.
    const auto expect_step = [&](const char* step, const char* key, const std::string& next_step) {
        EXPECT_EQ(app->guide_step_var.str(), step);
        EXPECT_EQ(app->guided->active_key(), std::optional<std::string>(key));
        EXPECT_EQ(ron().ron_next_step_var.str(), next_step);
        EXPECT_TRUE(shown(key)) << key;
    };
    const auto install = [&] {
        EXPECT_EQ(press_and_answer("ron_mod_open", true, "RON"), "Open Ready or Not VRO Page");
        expect_step("STEP 3", "ron_zip_detect", "Next step: detect or select the downloaded Ready or Not VRO ZIP.");
        test::ZipBuilder().file("Mod/Paks/pakchunk98-VR_OR_NOT_P.pak", "VRO").write(zip);
        EXPECT_EQ(press_and_answer("ron_zip_detect", true, "RON"), "VRO ZIP Detected");
        expect_step("STEP 4", "ron_pak_install",
                    "Next step: install/update the VRO pak. If an older pak is already present, the Hub will "
                    "overwrite only that one pak file.");
        press_and_answer("ron_pak_install", true, "RON");
        expect_step("STEP 5", "ron_launch_options",
                    "Next step: choose a Steam launch option. The Hub will copy it to your clipboard so you can "
                    "paste it into Steam.");
    };
    ron().ron_setup_notes_acknowledged_this_session = true;
    select("RON");
    install();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pak_put_in_by_hand) test::write_file(pak, "A NEWER VRO PUT IN BY HAND");
        const std::vector<std::string> seen = full_uninstall("RON", {true, true});
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].substr(0, seen[1].find('\n')), c.result_heading);
        EXPECT_EQ(fs::exists(pak), c.pak_put_in_by_hand);
        expect_step("STEP 2", "ron_mod_open", "Next step: open the Ready or Not VRO Nexus page and download the ZIP.");
        EXPECT_EQ(app->guide_message_var.str(), "Open Ready or Not VRO Nexus Page");
        EXPECT_FALSE(shown("ron_launch_options"));
        fs::remove(zip);
        install();
    }
    // The setup ran to its end over the pak the player had put in.
    EXPECT_EQ(test::read_file(pak), "VRO");
}

// After a full uninstall kept the pak the player put in, a second one has no record of it: it
// asks, keeps the pak on Keep Listed Files and removes it only on Remove All.
TEST_F(DedicatedWindowTest, ReadyOrNotsSecondUninstallTakesAKeptPakOnlyOnTheUsersWord) {
    start();
    const fs::path pak = ron_root / "ReadyOrNot" / "Content" / "Paks" / "pakchunk98-VR_OR_NOT_P.pak";
    ron().ron_setup_notes_acknowledged_this_session = true;
    select("RON");
    EXPECT_EQ(press_and_answer("ron_mod_open", true, "RON"), "Open Ready or Not VRO Page");
    test::ZipBuilder().file("Mod/Paks/pakchunk98-VR_OR_NOT_P.pak", "VRO").write(downloads() / "pakchunk98-vr_or_not.zip");
    EXPECT_EQ(press_and_answer("ron_zip_detect", true, "RON"), "VRO ZIP Detected");
    press_and_answer("ron_pak_install", true, "RON");
    test::write_file(pak, "A NEWER VRO PUT IN BY HAND");
    const auto uninstall = [&](const Json& answer) {
        const std::vector<std::string> seen = full_uninstall("RON", {answer, true});
        EXPECT_EQ(seen.size(), 2u);
        return seen.size() == 2 ? std::make_pair(seen[0], seen[1]) : std::make_pair(std::string(), std::string());
    };
    EXPECT_EQ(uninstall(true).second.rfind("Ready or Not VRO Pak Kept", 0), 0u);
    ASSERT_EQ(test::read_file(pak), "A NEWER VRO PUT IN BY HAND");

    const auto [asked, kept] = uninstall("keep");
    EXPECT_NE(asked.find("no record of installing the pak"), std::string::npos) << asked;
    EXPECT_NE(asked.find("pakchunk98-VR_OR_NOT_P.pak"), std::string::npos) << asked;
    EXPECT_NE(kept.find("as you chose"), std::string::npos) << kept;
    EXPECT_EQ(test::read_file(pak), "A NEWER VRO PUT IN BY HAND");

    uninstall(true);
    EXPECT_FALSE(fs::exists(pak));
}

TEST_F(DedicatedMainWindowTest, ReadyOrNotInstallLaunchOptionsAndUninstall) {
    start();
    // The user's own files in the game folder: the whole folder is compared after the removal.
    test::write_file(ron_root / "ReadyOrNot" / "Content" / "Paks" / "pakchunk0-Windows.pak", "GAME PAK");
    test::write_file(ron_root / "ReadyOrNot" / "Content" / "Paks" / "~mods" / "user_P.pak", "USER PAK");
    test::write_file(ron_root / "ReadyOrNot" / "Saved" / "Config" / "Windows" / "Engine.ini", "[Core]\r\n");
    const auto game_before = test::snapshot_tree(ron_root);
    ron().ron_setup_notes_acknowledged_this_session = true;
    select("RON");
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("ron_mod_open"));
    EXPECT_EQ(press_and_answer("ron_mod_open", true, "RON"), "Open Ready or Not VRO Page");
    test::ZipBuilder()
        .file("Mod/Paks/PAKCHUNK98-VR_OR_NOT_P.PAK", "VRO")
        .file("Mod/readme.txt", "R")
        .write(downloads() / "PAKCHUNK98-vr_or_not_v2.zip");
    EXPECT_EQ(press_and_answer("ron_zip_detect", true, "RON"), "VRO ZIP Detected");
    EXPECT_EQ(press_and_answer("ron_pak_install", true, "RON"), "Ready or Not VRO Pak Installed");
    const fs::path pak = ron_root / "ReadyOrNot" / "Content" / "Paks" / "pakchunk98-VR_OR_NOT_P.pak";
    EXPECT_EQ(test::read_file(pak), "VRO");
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("ron_launch_options"));

    // The popup: accepting without the tick only reminds; "auto" with the tick marks VR ready.
    std::string reminder, dlss;
    bool driven = false;
    QElapsedTimer open_for;
    auto* driver = new QTimer(qApp);
    QObject::connect(driver, &QTimer::timeout, driver, [&, driver] {
        QDialog* popup = ron().launch_options_popup();
        if (!popup || driven) return;
        if (!open_for.isValid()) open_for.start();
        // It stays up while it brings itself back to the front after Steam opened.
        if (open_for.elapsed() < 1600) return;
        EXPECT_TRUE(popup->isVisible());
        driven = true;
        driver->stop();
        driver->deleteLater();
        test::press_next(true, [&](QDialog* d) { reminder = test::popup_message(d); });
        popup->findChild<QPushButton*>("ron_launch_accept")->click();
        EXPECT_TRUE(popup->isVisible());
        test::press_next(false, [&](QDialog* d) { dlss = test::popup_heading(d); });
        popup->findChild<QRadioButton*>("ron_launch_auto")->setChecked(true);
        popup->findChild<QCheckBox*>("ron_launch_pasted")->setChecked(true);
        popup->findChild<QPushButton*>("ron_launch_accept")->click();
    });
    driver->start(10);
    press_button("ron_launch_options");
    ASSERT_TRUE(wait_until([&] { return !dlss.empty(); }));
    EXPECT_EQ(reminder, "Paste the selected launch option into Steam, then check the box so the Hub can continue.");
    EXPECT_EQ(dlss, "DLSS Highly Recommended");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "-usehmd -VRTweaks -VRMappings -autoVR");
    EXPECT_EQ(saved_state()["ron_launch_option_choice"], "auto");
    EXPECT_EQ(saved_state()["ron_dlss_popup_shown"], true);
    EXPECT_EQ(app->get_game_status_text("RON"), "Ready or Not VR Ready");
    EXPECT_NE(test::read_file(root() / "launch.log").find("steam://open/games"), std::string::npos);

    // The full uninstall removes the pak and the acknowledgement: the settings notice is due again.
    test::press_next(true);
    std::string warning;
    test::on_next_popup([&](QDialog* d) {
        warning = test::popup_heading(d);
        test::press(d, true);
    });
    app->on_full_mod_uninstall();
    ASSERT_TRUE(wait_until([&] { return !warning.empty() && !app->is_game_busy("RON"); }));
    EXPECT_EQ(warning, "Remove Ready or Not Launch Options");
    test::expect_nothing_reads_vr_ready(*app, "RON");
    EXPECT_EQ(app->status_var.str(), "RON: Ready or Not VRO removed");
    EXPECT_FALSE(fs::exists(pak));
    EXPECT_EQ(test::snapshot_tree(ron_root), game_before);
    EXPECT_FALSE(ron().ron_setup_notes_acknowledged_this_session);
    EXPECT_TRUE(saved_state()["ron_launch_option_choice"].is_null());
    EXPECT_TRUE(app->should_show_in_game_settings_warning("RON"));
    // ...and it opens by itself a moment later.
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
    EXPECT_TRUE(wait_until([&] { return settings_shown; }));
}

TEST_F(DedicatedWindowTest, RevealCardLocksUntilTheMomentThenUnlocksItself) {
    const double moment = parse_utc_timestamp(std::string(READY_OR_NOT_PUBLIC_REVEAL_UTC));
    double now = moment - 7200;
    ron_reveal_settings().constants.force_revealed = false;
    ron_reveal_settings().clock = [&now] { return now; };
    start();
    EXPECT_TRUE(app->is_game_locked_for_ui("RON"));
    EXPECT_FALSE(app->is_game_locked_for_ui("ALIEN"));
    EXPECT_FALSE(app->detected_paths.get("RON"));

    std::string heading;
    test::press_next(true, [&](QDialog* d) { heading = test::popup_heading(d); });
    app->select_game("RON");
    ASSERT_TRUE(wait_until([&] { return !heading.empty(); }));
    EXPECT_EQ(heading, "Mystery Game Coming Soon");
    EXPECT_FALSE(app->selected_game_key);

    ron().schedule_ron_mystery_reveal_refresh();
    EXPECT_TRUE(ron().ron_mystery_reveal_after_id);
    EXPECT_EQ(ron().ron_mystery_reveal_delay_ms, 60000);

    // Still locked: the tick arms the next one.
    ron().on_ron_mystery_reveal_timer();
    EXPECT_TRUE(ron().ron_mystery_reveal_after_id);

    now = moment + 1;
    ron().on_ron_mystery_reveal_timer();
    ASSERT_TRUE(wait_until([&] { return app->detected_paths.get("RON").has_value(); }));
    EXPECT_FALSE(ron().ron_mystery_reveal_after_id);
    EXPECT_FALSE(app->is_game_locked_for_ui("RON"));
    EXPECT_TRUE(app->detected_paths.get("RON"));
}

TEST_F(DedicatedWindowTest, ShippedConstantsArmNoRevealTimer) {
    start();
    ASSERT_TRUE(wait_until([&] { return !app->startup_timers_after_id; }, 5000));  // the lanes' start-up timers ran
    EXPECT_FALSE(app->is_game_locked_for_ui("RON"));
    EXPECT_FALSE(ron().ron_mystery_reveal_after_id);
}

}  // namespace
}  // namespace hub
