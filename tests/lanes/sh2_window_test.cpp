// The Silent Hill 2 road in the fake host's real panel: a fixture Steam library with the game, both
// downloads in the Downloads folder, a loopback release list, and the popups answered as a
// new user would, from Step 1 to the launch and the full uninstall.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/clock.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "lanes/unreal/sh2_profile.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/ui/sh2_window.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "platform/platform.h"
#include "core/writers/json_file.h"
#include "support/fake_registry.h"
#include "support/loopback_server.h"
#include "support/steam_world.h"
#include "support/temp_env.h"
#include "support/test_addresses.h"
#include "support/zip_builder.h"
#include "support_gui/fake_host.h"
#include "support_gui/popup_driver.h"
#include "support_gui/start_up_notices.h"
#include "support_gui/settle.h"
#include "support_gui/wait_until.h"
#include "ui/guided_mode.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/panel/settings_ack.h"
#include "support_gui/setup_frame.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

using test::wait_until;

// Each test gets its own fixture world. What the host must find when it starts, such as archives,
// a cached injector or a changed address table, has to be in place before start(); after that the
// test presses buttons and reads the panel, the state file and the launch log.
class Sh2WindowTest : public test::HubTest {
protected:
    // The base set-up comes first because the paths below hang off root(). The variables are set
    // before reload_seams(), so that the platform layer works with the loopback server and this
    // test's log. Popups seen and the resolved release are process-wide, so an earlier test's
    // leftovers are cleared here.
    void SetUp() override {
        test::HubTest::SetUp();
        test::seen_popups().clear();
        clear_sh2_profile_resolution_cache();
        set_env("ORVANDEL_HUB_TEST_ORIGIN", server.origin());
        set_env("ORVANDEL_HUB_LAUNCH_LOG", path_utf8(root() / "launch.log"));
        platform::reload_seams();
        set_resource_dir(path_utf8(root() / "program"));
        // Stands in for the licence shipped with the program; the full run later expects this
        // exact text in the game folder.
        test::write_file(root() / "program" / "Payload" / "Chihuahua-License" / "Chihuahua-License.txt", "licence\n");
    }
    // The host goes first, while the folders and settings it works with still exist. The seams are
    // reloaded last, after the base class has finished its own clean-up, so that the next test
    // does not inherit this one's.
    void TearDown() override {
        app.reset();
        set_resource_dir("");
        clear_sh2_profile_resolution_cache();
        test::HubTest::TearDown();
        platform::reload_seams();
    }

    // Builds the world in the order the host needs it: library and game, then registry, then saved
    // state, and only then the host itself. Adding files later works too, but they show only after
    // a redraw.
    void start() {
        test::SteamWorld steam(root() / "world");
        const auto lib = steam.add_library("Games");
        // The game sits in a second library, not in Steam's own folder, so finding it depends on
        // this list being read.
        steam.write_library_list(std::vector<fs::path>{steam.steam(), lib});
        game = steam.install(lib, "2124490", "SILENT HILL 2",
                             {"SHProto.exe", "SHProto/Binaries/Win64/SHProto-Win64-Shipping.exe"});
        test::FakeRegistry(*this).set("HKCU\\Software\\Valve\\Steam", "SteamPath", steam.steam().string()).commit();
        test::mark_start_up_notices_closed(hub_data_dir());
        const std::string file = path_utf8(hub_data_dir() / STATE_FILE);
        // Load, add, save: what the state file already holds is kept, and a missing file starts as
        // an empty object.
        Json saved = load_json_file(file, Json::object());
        // An acknowledgement with the current version and time, entered in advance, so that the
        // test's queued answers go to the setup's popups and not to a settings notice.
        saved["settings_acknowledged"]["SH2"] = make_settings_ack_entry(SETTINGS_ACK_VERSION, now_epoch());
        save_json_file(file, saved);
        app = std::make_unique<test::FakeHost>(std::vector<std::string>{"SH2"});
        app->resize(1280, 1400);
        app->show();
        // Pending work is let run out before the game is selected and again afterwards, so each
        // test begins from a panel at rest.
        test::wait_until_settled(*app);
        app->select_game("SH2");
        test::wait_until_settled(*app);
    }

    UnrealLaneController& unreal() { return *app->lane_controller_as<UnrealLaneController>("SH2"); }
    // Both steps fail loudly: at() throws when SH2 has no extras, and the reference cast throws
    // when they are of another type.
    Sh2WindowExtras& sh2() { return dynamic_cast<Sh2WindowExtras&>(*unreal().window_extras.at("SH2")); }
    // Runs the button's command directly instead of simulating a mouse click. The key must name an
    // existing button, as there is no null check here.
    void press(const std::string& key) { app->panel->button(key)->run_command(); }
    bool shown(const std::string& key) {
        GuidedButton* b = app->panel->button(key);
        // isVisibleTo asks whether the button would show if details_inner did, so the answer does
        // not depend on the window really being on screen. A key without a button counts as not
        // shown.
        return b && b->isVisibleTo(app->panel->details_inner);
    }
    // The log holds one JSON object per line, for programs and web pages alike; this keeps the
    // programs. It is read afresh on each call and grows through the test, so sizes are running
    // totals. A log not yet written gives an empty list.
    std::vector<Json> launches() const {
        std::vector<Json> out;
        std::ifstream in(root() / "launch.log");
        for (std::string line; std::getline(in, line);) {
            const Json j = Json::parse(line);
            if (j.value("kind", "") == "program") out.push_back(j);
        }
        return out;
    }

    // The counterpart of launches() for the same log: the targets of entries of kind "url", oldest
    // first.
    std::vector<std::string> pages_opened() const {
        std::vector<std::string> out;
        std::ifstream in(root() / "launch.log");
        for (std::string line; std::getline(in, line);) {
            const Json j = Json::parse(line);
            if (j.value("kind", "") == "url") out.push_back(j.value("target", ""));
        }
        return out;
    }

    test::LoopbackServer server;
    std::unique_ptr<test::FakeHost> app;
    // Set by start() and empty until then.
    fs::path game;
};

TEST_F(Sh2WindowTest, FromStepOneToTheLaunchAndBackAsANewUser) {
    // The path the release lookup asks for, answered by the loopback server. The asset carries the
    // expected archive name, and the release name is looked for in the Step 1 popup.
    server.serve_json("/repos" + address_path(SH2_PROFILE_REPOSITORY) + "/releases",
                      Json::array({{{"name", "SH2 Profile 1.1"},
                                    {"tag_name", "v1.1"},
                                    {"published_at", "2025-02-01T00:00:00Z"},
                                    {"html_url", server.url("/release/v1.1")},
                                    {"assets", Json::array({{{"name", SH2_PROFILE_ZIP_NAME}}})}}})
                          .dump());
    test::ZipBuilder().file("SHProto-Win64-Shipping/config.txt", "profile").write(home() / "Downloads" / SH2_PROFILE_ZIP_NAME);
    test::ZipBuilder()
        .file("chihuahua-v0.4.1/chihuahua.exe", "INJECTOR")
        .file("chihuahua-v0.4.1/UEVRBackend.dll", "BACKEND")
        .write(home() / "Downloads" / "chihuahua-v0.4.1.zip");
    // Both archives already lie in Downloads, yet the panel opens on Step 1: a run that has not
    // started begins there whatever is saved.
    start();

    // Step 1: only its button shows, the guide points at it.
    ASSERT_EQ(app->selected_path_var.str(), "Detected Steam folder: " + normalize_path(path_utf8(game)));
    EXPECT_TRUE(shown("sh2_setup_install"));
    EXPECT_FALSE(shown("sh2_manual_links"));
    // No delay to pick before the setup: the row's label hides with its buttons.
    EXPECT_FALSE(shown("sh2_delay_20"));
    EXPECT_FALSE(test::setup_frame(*app).delay_label->isVisibleTo(app->panel->details_inner));
    EXPECT_EQ(app->panel->button("sh2_setup_install")->text().toStdString(), "Step 1: Download SH2 Profile");
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("sh2_setup_install"));
    std::string page_message;
    // The answer is queued before the press because the popup opens while the press is still
    // running; queued afterwards, it would come too late. The callback reads the dialog before it
    // is closed.
    test::press_next(true, [&](QDialog* d) { page_message = test::popup_message(d); });
    press("sh2_setup_install");
    // Step 1 looks up the release first, so the flag may be set only after the press has returned;
    // hence the wait.
    ASSERT_TRUE(wait_until([&] { return unreal().flags("SH2").profile_page_opened; }));
    EXPECT_NE(page_message.find("SH2 Profile 1.1"), std::string::npos);

    // Step 2: the archive in Downloads.
    ASSERT_TRUE(shown("sh2_manual_links"));
    std::string detected;
    test::press_next(true, [&](QDialog* d) { detected = test::popup_heading(d); });
    press("sh2_manual_links");
    EXPECT_EQ(detected, "SH2 Profile ZIP Detected");

    // Steps 3 and 4: the injector.
    EXPECT_EQ(sh2().get_sh2_manual_setup_step(), "download_chihuahua");
    test::press_next(true);
    // The same button as in Step 1, now running the injector download because the current step has
    // moved on.
    press("sh2_setup_install");
    EXPECT_EQ(sh2().get_sh2_manual_setup_step(), "detect_chihuahua");
    // The cache must still be empty here, or the count would have been three steps from the start
    // and the change from five to three would go untested.
    ASSERT_FALSE(chihuahua_cache_available());
    std::string step_four;
    test::press_next(true, [&](QDialog* d) { step_four = test::popup_message(d); });
    press("sh2_manual_links");
    EXPECT_EQ(sh2().get_sh2_manual_setup_step(), "install");
    ASSERT_TRUE(shown("sh2_manual_detect"));
    // The detected injector went into the empty cache: from the first redraw on, the label,
    // the button, the guide, the button's tag and Step 4's own note all count three steps.
    EXPECT_NE(step_four.find("Next step: click Step 3 to install"), std::string::npos) << step_four;
    // The first pass checks what Step 4 itself left on the panel, and the refresh at its end sets
    // up the second pass. A count that is right only after a redraw fails in the first.
    for (const char* redraw : {"after Step 4", "on the next redraw"}) {
        SCOPED_TRACE(redraw);
        EXPECT_EQ(test::setup_frame(*app).next_step.str(), "Step 3/3: install the detected SH2 profile and Chihuahua files.");
        EXPECT_EQ(app->panel->button("sh2_manual_detect")->text().toStdString(), "Step 3: Install SH2 UEVR Setup");
        EXPECT_EQ(app->guide_step_var.str(), "STEP 3");
        EXPECT_EQ(app->guided->get_guided_step_label_for_key("sh2_manual_detect"), "STEP 3");
        app->refresh_details();
    }

    // Step 5: install on a worker.
    std::string ready_heading;
    test::press_next(true);  // yes, install
    press("sh2_manual_detect");
    // Queued after the press, unlike the install question: this popup comes when the worker is
    // done. The wait below therefore watches for its heading.
    test::press_next(true, [&](QDialog* d) { ready_heading = test::popup_heading(d); });
    ASSERT_TRUE(wait_until([&] { return !ready_heading.empty(); }));
    EXPECT_EQ(ready_heading, "Silent Hill 2 UEVR Ready");
    EXPECT_EQ(app->status_var.str(), "SH2: SH2 UEVR Ready");
    EXPECT_TRUE(is_sh2_uevr_ready(path_utf8(game)));
    EXPECT_TRUE(fs::exists(home() / "Downloads" / SH2_PROFILE_ZIP_NAME)) << "the user's own download stays";
    // The install records its profile and ends the manual run.
    const Json saved = load_json_file(path_utf8(hub_data_dir() / STATE_FILE), Json::object());
    // Read back from disk, so this checks what was saved and not only what the running host
    // remembers.
    EXPECT_EQ(saved["sh2_profile_release_signature"]["asset_name"], SH2_PROFILE_ZIP_NAME);
    for (const char* key : {"sh2_manual_fallback_unlocked", "sh2_profile_page_opened", "sh2_chihuahua_page_opened"})
        EXPECT_EQ(saved[key], false) << key;
    EXPECT_TRUE(saved["sh2_manual_profile_zip_path"].is_null());
    EXPECT_TRUE(shown("sh2_launch"));
    EXPECT_TRUE(shown("sh2_delay_20"));
    EXPECT_TRUE(test::setup_frame(*app).delay_label->isVisibleTo(app->panel->details_inner));
    EXPECT_FALSE(shown("sh2_manual_detect"));

    // The first launch shows the help first; the second does not.
    std::string help;
    test::press_next(true, [&](QDialog* d) { help = test::popup_heading(d); });
    press("sh2_launch");
    EXPECT_EQ(help, "Silent Hill 2 UEVR Help");
    ASSERT_EQ(launches().size(), 1u);
    const Json first = launches().front();
    // The game path goes through the same normalising as the Hub's own, so that separators or
    // spelling cannot make equal paths differ in the comparisons below.
    const std::string r = path_utf8(to_path(normalize_path(path_utf8(game))));
    EXPECT_EQ(first["target"], path_utf8(to_path(r) / "chihuahua.exe"));
    // The injector is given the SHProto.exe in the game's root, not the one under Binaries/Win64.
    // No delay has been picked yet, so the default of 20 is passed.
    EXPECT_EQ(first["args"], Json::array({path_utf8(to_path(r) / "SHProto.exe"), "--delay", "20", "--uevr-build",
                                          "Nightly"}));
    EXPECT_EQ(first["cwd"], r);
    EXPECT_EQ(test::read_file(game / "Chihuahua-License.txt"), "licence\n");
    // No answer is queued this time, because no help popup is expected; the log grows from one
    // launch to two.
    press("sh2_launch");
    EXPECT_EQ(launches().size(), 2u);

    // A delay button moves the selected ring and the next launch uses it.
    press("sh2_delay_30");
    // The ring is drawn by the frame around the button, so the colour is read from the parent. The
    // cast gives null for any other parent, which the assertion stops before it is used.
    auto* holder = dynamic_cast<HighlightFrame*>(app->panel->button("sh2_delay_30")->parentWidget());
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->highlight_color, app->visual_color("success"));

    // Full uninstall: the lane's files go, the game's stay. The world had no UnrealVRMod: the
    // one the install made goes with the profile, and the log names each item it counts, the
    // injector's restore point in Backup among them.
    ASSERT_TRUE(fs::is_directory(game / "Backup"));
    test::press_next(true);                                  // continue
    test::press_next(true);                                  // removed
    press("sh2_full_uninstall");
    EXPECT_FALSE(fs::exists(game / "chihuahua.exe"));
    EXPECT_TRUE(fs::exists(game / "SHProto.exe"));
    EXPECT_FALSE(fs::exists(game / "Backup"));
    EXPECT_FALSE(fs::exists(roaming_app_data() / "UnrealVRMod"));
    EXPECT_FALSE(is_sh2_uevr_ready(path_utf8(game)));
    EXPECT_FALSE(app->selected_game_key.has_value());
    const std::string all = app->log_text();
    const std::size_t done_at = all.rfind("SH2: Full Mod Uninstall complete.");
    ASSERT_NE(done_at, std::string::npos) << all;
    // Only the last uninstall report is read, so earlier log lines cannot add to the count. The
    // assertion above must come first, since substr throws on npos.
    const std::string log = all.substr(done_at);
    std::vector<std::string> removed;
    std::size_t counted = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 is a starts-with test, and 15 and 9 are the lengths of the two
        // prefixes: "Removed items: 4" yields 4, and "Removed: X" yields X. Neither prefix matches
        // the other's lines.
        if (line.rfind("Removed items: ", 0) == 0) counted = std::stoul(line.substr(15));
        if (line.rfind("Removed: ", 0) == 0) removed.push_back(line.substr(9));
    }
    EXPECT_EQ(counted, removed.size()) << log;
    for (const fs::path& gone : {game / "Backup", roaming_app_data() / "UnrealVRMod"})
        EXPECT_NE(std::find(removed.begin(), removed.end(), normalize_path(path_utf8(gone))), removed.end())
            << gone << "\n" << log;
}


// With the injector already cached its two steps drop out: Step 2 points at the install, the
// one step button shown then, and the install asks of that unchecked file what every lane asks.
TEST_F(Sh2WindowTest, WithTheInjectorCachedStepTwoPointsAtTheInstallAndItsQuestionShowsTheFile) {
    // With an empty release list, Step 1 still has to open a page and move on.
    server.serve_json("/repos" + address_path(SH2_PROFILE_REPOSITORY) + "/releases", "[]");
    test::ZipBuilder().file("SHProto-Win64-Shipping/config.txt", "profile").write(home() / "Downloads" / SH2_PROFILE_ZIP_NAME);
    // Written outside Downloads and cached before the host starts, so the injector can come only
    // from the cache. The returned path is what the install question must show.
    test::ZipBuilder().file("chihuahua.exe", "INJECTOR").write(root() / "chihuahua-v0.4.1.zip");
    const std::string cached = cache_chihuahua_source(path_utf8(root() / "chihuahua-v0.4.1.zip"));
    start();
    test::press_next(true);
    press("sh2_setup_install");
    ASSERT_TRUE(wait_until([&] { return unreal().flags("SH2").profile_page_opened; }));
    test::wait_until_settled(*app);

    std::string detected;
    test::press_next(true, [&](QDialog* d) { detected = test::popup_message(d); });
    press("sh2_manual_links");
    EXPECT_EQ(sh2().get_sh2_manual_setup_step(), "install");
    // The last "Next step" paragraph is compared through to the end of the message, so nothing may
    // follow it. Adding 2 skips the two newlines that were part of the search.
    const std::size_t at = detected.rfind("\n\nNext step: ");
    ASSERT_NE(at, std::string::npos) << detected;
    EXPECT_EQ(detected.substr(at + 2), "Next step: click Step 3 to install the SH2 UEVR profile and Chihuahua files.");
    EXPECT_FALSE(shown("sh2_setup_install"));
    EXPECT_FALSE(shown("sh2_manual_links"));
    ASSERT_TRUE(shown("sh2_manual_detect"));
    EXPECT_EQ(app->panel->button("sh2_manual_detect")->text().toStdString(), "Step 3: Install SH2 UEVR Setup");

    std::string question;
    test::press_next(false, [&](QDialog* d) { question = test::popup_message(d); });
    press("sh2_manual_detect");
    // The first fact is one unbroken text, so it also fixes the order of heading, path, file name
    // and size. The explicit std::string on the others gives the braced list a single element
    // type.
    for (const std::string& fact : {"\n\nChihuahua:\n" + cached + "\n\nChihuahua file: chihuahua-v0.4.1.zip\nSize: ",
                                    std::string("\nSHA-256: "),
                                    std::string("The Hub has no published checksum for Chihuahua v0.4.1.")})
        EXPECT_NE(question.find(fact), std::string::npos) << fact << "\n" << question;
    EXPECT_FALSE(fs::exists(game / "chihuahua.exe"));  // "No" installs nothing
}

TEST_F(Sh2WindowTest, AReadyGameOffersTheManualUevrBuildAndTheAfwSection) {
    start();
    // Ready: the injector in the root and a profile, found on the next redraw.
    test::write_file(game / "chihuahua.exe", "INJECTOR");
    test::write_file(to_path(get_sh2_profile_root()) / "config.txt", "profile");
    app->refresh_details();
    EXPECT_TRUE(shown("sh2_launch"));
    EXPECT_TRUE(shown("sh2_profile_update"));
    EXPECT_FALSE(app->guided->active_key().has_value());
    EXPECT_EQ(app->panel->button("sh2_profile_update")->text().toStdString(), "Download Latest UEVR Nightly");
    EXPECT_TRUE(test::setup_frame(*app).box(AFW_BOX)->frame->isVisibleTo(app->panel->details_inner));
    EXPECT_EQ(test::setup_frame(*app).box(AFW_BOX)->title.str(), "Silent Hill 2 Optional Renderer");
    EXPECT_EQ(app->panel->button("atomic_morlith_afw")->text().toStdString(), "Download Morlith UEVR AFW");
    EXPECT_TRUE(test::setup_frame(*app).box(SH2_BOX)->frame->isVisibleTo(app->panel->details_inner));
    EXPECT_EQ(app->panel->button("sh2_enhanced_profile")->text().toStdString(), "Download Immersion Enhancer");

    std::string heading;
    test::press_next(true, [&](QDialog* d) { heading = test::popup_heading(d); });
    press("sh2_profile_update");
    EXPECT_EQ(heading, "Download Optional UEVR Nightly");
    // The same button moves from download to install once the page has been opened, and the state
    // file keeps that.
    EXPECT_EQ(app->panel->button("sh2_profile_update")->text().toStdString(), "Install UEVR Nightly");
    EXPECT_EQ(load_json_file(path_utf8(hub_data_dir() / STATE_FILE), Json::object())["sh2_optional_manual_uevr_page_opened"],
              true);

    // No enhancer to take off: the removal says so and starts nothing.
    std::string said;
    test::press_next(true, [&](QDialog* d) { said = test::popup_message(d); });
    sh2().on_uninstall_sh2_enhanced_profile();
    EXPECT_EQ(said, "The Silent Hill 2 Immersion Enhancer is not installed, so there is nothing to remove.");
    // Zero tasks right after the call shows that the removal stopped at the message and handed
    // nothing to a worker.
    EXPECT_EQ(app->tasks_in_flight(), 0);
}


// Step 1 in a build without the profile address: nothing opens, so neither the status nor the
// log may say a page was opened, and the next step still takes a profile from Downloads.
TEST_F(Sh2WindowTest, WithoutTheProfileAddressStepOneSaysNoPageWasOpened) {
    AddressTable table = test::test_address_table();
    // Only this entry is taken out of a copy of the test table, and the copy is put in use before
    // the host starts.
    table.entries.erase(SH2_PROFILE_REPOSITORY);
    use_address_table(table);
    test::ZipBuilder().file("SHProto-Win64-Shipping/config.txt", "profile").write(home() / "Downloads" / SH2_PROFILE_ZIP_NAME);
    start();

    std::string message;
    test::press_next(true, [&](QDialog* d) { message = test::popup_message(d); });
    press("sh2_setup_install");
    ASSERT_TRUE(wait_until([&] { return !message.empty(); }));
    EXPECT_NE(message.find("This build has no address for"), std::string::npos) << message;
    EXPECT_TRUE(launches().empty());
    // Late log lines must have arrived before the search below, or a missing "Opened" would prove
    // nothing.
    test::wait_until_settled(*app);
    const std::string log = app->output->toPlainText().toStdString();
    EXPECT_EQ(log.find("Opened"), std::string::npos) << log;
    EXPECT_NE(log.find("SH2: This build has no address for the Silent Hill 2 profile releases yet."), std::string::npos)
        << log;
    EXPECT_EQ(app->status_var.str().find("Opened"), std::string::npos) << app->status_var.str();

    std::string detected;
    test::press_next(true, [&](QDialog* d) { detected = test::popup_heading(d); });
    press("sh2_manual_links");
    EXPECT_EQ(detected, "SH2 Profile ZIP Detected");
}


// The release list comes from outside: Step 1 opens the page it names only when that page is
// one of the profile repository's own; any other page gives way to the repository's releases.
TEST_F(Sh2WindowTest, StepOneOpensOnlyTheRepositorysOwnReleasePage) {
    const std::string releases = sh2_profile_release_page();
    // The last row begins with the repository's own address but climbs out of it with "..", so
    // comparing the beginning alone would let it through. Each rejected page leads to the releases
    // page instead.
    const struct {
        std::string named;
        std::string opened;
    } cases[] = {
        {releases + "/tag/v1.1", releases + "/tag/v1.1"},
        {"https://elsewhere.example/SH2/releases/tag/v1.1", releases},
        {"file:///C:/Windows/System32/calc.exe", releases},
        {releases + "/tag/../../../other/repo", releases},
    };
    start();
    for (const auto& c : cases) {
        // Without this the second case would be answered from the release resolved in the first,
        // and its own list would not be asked for.
        clear_sh2_profile_resolution_cache();
        server.serve_json("/repos" + address_path(SH2_PROFILE_REPOSITORY) + "/releases",
                          Json::array({{{"name", "SH2 Profile 1.1"},
                                        {"tag_name", "v1.1"},
                                        {"published_at", "2025-02-01T00:00:00Z"},
                                        {"html_url", c.named},
                                        {"assets", Json::array({{{"name", SH2_PROFILE_ZIP_NAME}}})}}})
                              .dump());
        // The log keeps the pages of earlier cases, so a new one shows as growth beyond this
        // count, and back() is then this case's page.
        const std::size_t before = pages_opened().size();
        test::press_next(true);
        press("sh2_setup_install");
        ASSERT_TRUE(wait_until([&] { return pages_opened().size() > before; })) << c.named;
        EXPECT_EQ(pages_opened().back(), c.opened) << c.named;
        test::wait_until_settled(*app);
        unreal().flags("SH2").profile_page_opened = false;  // back to Step 1 for the next case
        // The redraw brings the panel in line with the flag just reset, so the next press runs
        // Step 1 again.
        app->refresh_details();
        test::wait_until_settled(*app);
    }
}

}  // namespace
}  // namespace hub
