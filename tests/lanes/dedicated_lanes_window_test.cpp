// The Crysis and Primed Gun lanes in the fake host's real panel: from the selection through
// detection, the installer and its check, to the uninstall; the saved folders at start-up.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/digest.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "lanes/dedicated/primed_gun_install.h"
#include "lanes/dedicated/ui/crysis_controller.h"
#include "lanes/dedicated/ui/primed_gun_controller.h"
#include "platform/platform.h"
#include "core/writers/json_file.h"
#include "support/loopback_server.h"
#include "support/steam_world.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"
#include "support_gui/fake_host.h"
#include "support_gui/nothing_vr_ready.h"
#include "support_gui/settle.h"
#include "support_gui/wait_until.h"
#include "support_gui/popup_driver.h"
#include "support_gui/start_up_notices.h"
#include "ui/guided_mode.h"
#include "ui/panel/selected_game_panel.h"

namespace hub {
namespace {
namespace fs = std::filesystem;

using test::pump;
using test::wait_until;

// The popups a step showed, as "heading: message".
struct Seen {
    // The list only grows, so a test that shares one Seen over several steps counts from the first
    // popup. In the Crysis walk-through the detection is entry 0, the found installer entry 1 and
    // the result entry 2.
    std::vector<std::string> popups;
    // Every callback taken from one Seen appends to the same list and holds a pointer to it, so
    // the Seen has to outlive the popups it waits for.
    std::function<void(QDialog*)> take() {
        return [this](QDialog* d) { popups.push_back(test::popup_heading(d) + ": " + test::popup_message(d)); };
    }
};

// The fake installer: writes the VR mod's two executables into the folder when started, and
// its uninstaller takes them away.
struct FakeInstaller {
    fs::path game;
    std::vector<platform::LaunchRecord> starts;
    // A plain function with a user pointer, because the launch hook takes no capturing lambda. The
    // FakeInstaller handed over as user must stay alive while the hook is set.
    static void hook(const platform::LaunchRecord& r, void* user) {
        auto* self = static_cast<FakeInstaller*>(user);
        self->starts.push_back(r);
        // The setup counts as run only when it was started through the shell. A start of another
        // kind writes no files, so the check after the installer would not find CrysisVR.exe.
        if (r.kind == "shell" && iends_with(r.target, "CrysisVR-Setup.exe"))
            test::make_tree(self->game, {"Bin32\\CrysisVR.exe", "Bin64\\CrysisVR.exe"});
        // Removing a file that is already gone is no error for fs::remove, so the two folders need
        // no check first.
        if (iends_with(r.target, "Uninstall_CrysisVR.exe"))
            for (const char* bin : {"Bin32", "Bin64"}) fs::remove(self->game / bin / "CrysisVR.exe");
    }
};

// Holds the window and the launch recording for both lanes. A test first prepares disk, saved
// state, hook and server, then calls start(), because start-up itself already reads the saved
// folders and may begin a detection.
class DedicatedLanesTest : public test::HubTest {
protected:
    void SetUp() override {
        test::HubTest::SetUp();
        platform::start_recording_for_testing();
    }
    void TearDown() override {
        // The window goes first, while the recording is still on. The hook is cleared next, since
        // its user pointer leads to an object local to the test body and must not reach a later
        // test.
        app.reset();
        platform::set_launch_hook_for_testing(nullptr, nullptr);
        platform::stop_recording_for_testing();
        test::HubTest::TearDown();
    }
    // Merges the given keys into the state file, leaving its other keys as they are. It has to run
    // before start(), which is when the window reads them.
    void save_start_state(const Json& keys) {
        test::mark_start_up_notices_closed(hub_data_dir());
        const std::string file = (hub_data_dir() / STATE_FILE).string();
        // The file is read after the notices were marked closed, so whatever that call may have
        // stored there survives the merge. The empty object is the fallback that lets the loop set
        // keys in a state not yet written.
        Json state = load_json_file(file, Json::object());
        for (const auto& [k, v] : keys.items()) state[k] = v;
        save_json_file(file, state);
    }
    // Repeats the marking of the notices for tests that save no start state, then builds the
    // window and returns once it has settled. Work that a worker finishes later still needs a
    // wait_until in the test.
    void start() {
        test::mark_start_up_notices_closed(hub_data_dir());
        app = std::make_unique<test::FakeHost>(std::vector<std::string>{"CRYSIS", "PRIMEDGUN"});
        app->resize(1280, 1400);
        app->show();
        test::wait_until_settled(*app);
    }
    // False both for a hidden button and for a key the panel has no button for. isVisibleTo asks
    // whether the button would show with the window, so the window's own visibility plays no part.
    bool shown(const std::string& key) const {
        auto* b = app->panel->button(key);
        return b && b->isVisibleTo(app.get());
    }
    // Reads the file anew at each call, so a check sees what was really written to disk, and a
    // wait_until can poll it.
    Json saved_state() const { return load_json_file((hub_data_dir() / STATE_FILE).string(), Json()); }
    // A log that does not exist yet counts as empty, so a search in it just finds nothing.
    std::string events() const {
        const fs::path log = hub_data_dir() / EVENT_LOG_FILE;
        return fs::exists(log) ? test::read_file(log) : std::string();
    }
    // The executable and one game file are enough for the detection to take the folder as Crysis.
    // An empty folder is refused, as the second test shows.
    fs::path make_crysis(const fs::path& dir) const {
        test::make_tree(dir, {"Bin32\\Crysis.exe", "Game\\Scripts.pak"});
        return dir;
    }

    // A pointer, so that the window can be built after a test's preparations and destroyed in
    // TearDown before the hook and the recording end.
    std::unique_ptr<test::FakeHost> app;
};

TEST_F(DedicatedLanesTest, CrysisFromTheCardThroughGogAndTheInstallerToVrReady) {
    const fs::path game = make_crysis(system_root() / "GOG Games" / "Studio" / "Crysis");
    // The hub reports and saves paths in normalized form, and the checks below compare them as
    // plain strings.
    const std::string root = normalize_path(game.string());
    FakeInstaller installer{game, {}};
    platform::set_launch_hook_for_testing(&FakeInstaller::hook, &installer);
    start();

    // Selecting the card without a confirmed folder detects it a moment later, on a worker.
    Seen seen;
    // The answer is queued before the action that opens the popup, as nothing could press the
    // button once a modal dialog has taken over. Queued answers are used in the order they were
    // given.
    test::press_next(true, seen.take());
    app->select_game("CRYSIS");
    ASSERT_TRUE(wait_until([&] { return !seen.popups.empty(); }));
    EXPECT_EQ(seen.popups[0], "Crysis Detected: Original Crysis detected via GOG:\n\n" + root);
    EXPECT_EQ(saved_state()["crysis_game_root"], root);
    EXPECT_NE(events().find("detect_crysis_root | CRYSIS | path=" + root + " | source=GOG"), std::string::npos);
    // With the folder confirmed but no setup and no VR files, the next step is the release page,
    // and the detection button has done its work.
    EXPECT_TRUE(shown("crysis_release_open"));
    EXPECT_FALSE(shown("crysis_detect"));

    test::press_next(true);  // "Open Page"
    // The key goes straight to the window's handler, so these steps check the lane's reaction and
    // not the click on the widget.
    app->on_flow_button("crysis_release_open");
    EXPECT_TRUE(saved_state()["crysis_vr_installer_page_opened"].get<bool>());
    EXPECT_TRUE(shown("crysis_installer_detect"));

    // Two bytes stand in for the setup. They fix the size and the digest which the launch question
    // must show further down.
    test::write_file(home() / "Downloads" / "CrysisVR-Setup.exe", "MZ");
    test::press_next(true, seen.take());
    app->on_flow_button("crysis_installer_detect");
    EXPECT_EQ(app->lane_controller_as<CrysisController>("CRYSIS")->crysis_installer_var.get().toStdString(),
              normalize_path((home() / "Downloads" / "CrysisVR-Setup.exe").string()));
    EXPECT_TRUE(shown("crysis_installer_launch"));

    // The question names the program Windows may elevate: its full path, size and SHA-256.
    std::string question;
    // The question goes into its own string and not into seen, so the result that follows is the
    // third entry there.
    test::press_next(true, [&](QDialog* d) { question = test::popup_message(d); });
    test::press_next(true, seen.take());  // the result
    app->on_flow_button("crysis_installer_launch");
    ASSERT_TRUE(wait_until([&] { return seen.popups.size() == 3; }));
    const std::string setup = normalize_path((home() / "Downloads" / "CrysisVR-Setup.exe").string());
    // The popup shows the digest in groups of 16.
    std::string digest = sha256_hex("MZ", 2);
    // Spaces go in from the back, at 48, 32 and 16, so an insertion never shifts a position still
    // to come. The 64 hex digits become four groups of 16.
    for (std::size_t at = 48; at > 0; at -= 16) digest.insert(at, " ");
    EXPECT_NE(question.find("Installer: " + setup + "\nSize: 2 bytes\nSHA-256: " + digest), std::string::npos)
        << question;
    EXPECT_EQ(seen.popups[2], "Crysis VR Ready: Crysis VR is verified. The Hub found CrysisVR.exe in both Bin32 and Bin64.");
    ASSERT_FALSE(installer.starts.empty());
    EXPECT_EQ(installer.starts.back().kind, "shell") << "started through the shell, which may ask for elevation";
    EXPECT_EQ(app->get_game_status_text("CRYSIS"), "Crysis VR Ready");

    // Without the mod's uninstaller there is no Full Mod Uninstall; the hook alone only warns.
    EXPECT_FALSE(shown("full_uninstall"));
    EXPECT_FALSE(shown("crysis_installer_launch"));
    test::press_next(true, seen.take());
    app->on_full_mod_uninstall();
    // rfind with position 0 can match only at the very start, which makes it a test for the
    // beginning of the text. It is used this way throughout, where the rest of a message is not
    // fixed.
    EXPECT_EQ(seen.popups.back().rfind("Crysis Uninstaller Not Found: ", 0), 0u);
    EXPECT_TRUE(fs::exists(game / "Bin32" / "CrysisVR.exe"));

    test::make_tree(game, {"Uninstall_CrysisVR.exe"});
    // The uninstaller was put on disk without the panel knowing, so the buttons have to be worked
    // out again.
    app->refresh_details();
    EXPECT_TRUE(shown("full_uninstall"));

    // With it, the uninstaller runs and the hub checks that the VR files went.
    test::press_next(true);                  // "Full Mod Uninstall"
    test::press_next(true);                  // "Complete Crysis VR Uninstall"
    test::press_next(true, seen.take());     // the result
    // Four popups have been recorded by now: detection, installer, ready and uninstaller not
    // found. The wait below is for the fifth.
    const std::size_t before = seen.popups.size();
    app->on_full_mod_uninstall();
    ASSERT_TRUE(wait_until([&] { return seen.popups.size() == before + 1; }));
    EXPECT_EQ(seen.popups.back().rfind("Crysis VR Removed: ", 0), 0u) << seen.popups.back();
    EXPECT_FALSE(fs::exists(game / "Bin64" / "CrysisVR.exe"));
    test::expect_nothing_reads_vr_ready(*app, "CRYSIS");
}

TEST_F(DedicatedLanesTest, CrysisNotFoundAsksForTheFolderAndRefusesOneThatIsNotCrysis) {
    start();
    auto* lane = app->lane_controller_as<CrysisController>("CRYSIS");
    ASSERT_NE(lane, nullptr);
    const fs::path wrong = root() / "NotCrysis";
    fs::create_directories(wrong);
    // Stands in for the folder dialog. It hands back an empty folder, which the lane must refuse
    // with its own message.
    app->path_prompt = [&](const PathPrompt& prompt) {
        EXPECT_TRUE(prompt.folder);
        return std::optional<std::string>(wrong.string());
    };
    Seen seen;
    test::press_next(true, seen.take());  // "Crysis Not Detected"
    test::press_next(true, seen.take());  // the error
    app->select_game("CRYSIS");
    ASSERT_TRUE(wait_until([&] { return seen.popups.size() == 2; }));
    EXPECT_EQ(seen.popups[0].rfind("Crysis Not Detected: The Hub could not automatically find your Crysis install.", 0),
              0u);
    EXPECT_EQ(seen.popups[1], std::string("Error: Crysis detection failed: ") + CRYSIS_ROOT_REFUSED_MESSAGE);
    // The refused folder must not be remembered, or the next start would take it for the game's.
    EXPECT_TRUE(saved_state()["crysis_game_root"].is_null());

    // An empty optional is a cancelled dialog. It ends the detection with a status line, which the
    // wait below looks for.
    app->path_prompt = [](const PathPrompt&) { return std::optional<std::string>(); };
    test::press_next(true);
    app->on_flow_button("crysis_detect");
    ASSERT_TRUE(wait_until([&] { return app->status_var.get().toStdString() == "CRYSIS: Crysis detection canceled"; }));
}

TEST_F(DedicatedLanesTest, StartUpRestoresTheSavedFoldersAndRedetectsAVanishedCrysis) {
    const fs::path pg = root() / "Apps" / "PrimedGun";
    for (const char* rel : PRIMED_GUN_REQUIRED_PATHS) test::make_tree(pg, {rel});
    test::write_file(pg / PRIMED_GUN_MARKER_FILE, "{}");
    const fs::path crysis = make_crysis(system_root() / "GOG Games" / "Crysis");
    // The mod's folder is complete, but its warning is saved as not acknowledged; the OldCrysis
    // folder was never created. Start-up has to deal with both without any game being selected.
    save_start_state({{"primed_gun_install_root", pg.string()},
                      {"primed_gun_warning_acknowledged", false},
                      {"crysis_game_root", (root() / "OldCrysis").string()}});
    start();
    EXPECT_EQ(app->detected_paths.get("PRIMEDGUN"), normalize_path(pg.string()));
    // Saved as false above, so true here shows that restoring a valid install also sets the
    // acknowledgement.
    EXPECT_TRUE(saved_state()["primed_gun_warning_acknowledged"].get<bool>());
    EXPECT_EQ(app->get_game_status_text("PRIMEDGUN"), "Primed Gun Ready");

    // The saved Crysis folder is gone: the detection runs once and keeps what it finds.
    ASSERT_TRUE(wait_until([&] { return app->detected_paths.get("CRYSIS").has_value(); }));
    EXPECT_EQ(app->detected_paths.get("CRYSIS"), normalize_path(crysis.string()));
    EXPECT_EQ(saved_state()["crysis_game_root"], normalize_path(crysis.string()));
    EXPECT_NE(events().find("redetect_crysis_root | CRYSIS"), std::string::npos);
}

TEST_F(DedicatedLanesTest, PrimedGunOnADriveRootIsNeverDeleted) {
    fs::create_directories(system_root());
    test::ZipBuilder zip;
    for (const char* rel : PRIMED_GUN_REQUIRED_PATHS) {
        std::string name = rel;
        for (char& c : name)
            if (c == '\\') c = '/';
        zip.file(name, "x");
    }
    zip.write(root() / "pg.zip");
    // A complete install right in the drive root, so the uninstall is offered and only the check
    // on the path's breadth stops it.
    install_primed_gun_from_zip((root() / "pg.zip").string(), system_root().string());
    save_start_state({{"primed_gun_install_root", system_root().string()}, {"primed_gun_warning_acknowledged", true}});
    start();
    app->select_game("PRIMEDGUN");
    test::wait_until_settled(*app);
    ASSERT_TRUE(shown("primed_gun_uninstall"));
    Seen seen;
    test::press_next(true);  // "Delete Entire Primed Gun Folder"
    test::press_next(true, seen.take());
    app->on_flow_button("primed_gun_uninstall");
    ASSERT_EQ(seen.popups.size(), 1u);
    EXPECT_EQ(seen.popups[0], "Error: Primed Gun uninstall failed: The saved path is too broad to delete safely.");
    // The refusal comes before anything is deleted or forgotten: the install still validates, and
    // its saved path stays.
    EXPECT_TRUE(validate_primed_gun_install(system_root().string()));
    EXPECT_EQ(saved_state()["primed_gun_install_root"], system_root().string());
}

TEST_F(DedicatedLanesTest, PrimedGunWarningDownloadInstallAndUninstallBesideTheUsersFiles) {
    test::ZipBuilder zip;
    for (const char* rel : PRIMED_GUN_REQUIRED_PATHS) {
        std::string name = rel;
        for (char& c : name)
            if (c == '\\') c = '/';
        // The files sit below a top folder inside the archive. The installer has to leave that
        // level out, since PrimedGun.exe is later started directly from the install folder.
        zip.file("x64/" + name, "x64");
    }
    zip.write(root() / "release.zip");
    test::LoopbackServer server;
    // The local server answers at the real package address's path, so only the origin differs.
    // Origin and reload_seams must come before start().
    server.serve(address_path(PRIMED_GUN_PACKAGE_ADDRESS), 200, test::read_file(root() / "release.zip"));
    set_env("ORVANDEL_HUB_TEST_ORIGIN", server.origin());
    platform::reload_seams();
    start();

    // The acknowledgement popup of the first selection: OK only while the box is ticked.
    bool ok_followed_box = false;
    test::on_next_popup([&](QDialog* d) {
        auto* box = d->findChild<QCheckBox*>("primed_gun_acknowledge");
        auto* ok = d->findChild<QPushButton*>("primed_gun_acknowledge_ok");
        ASSERT_TRUE(box && ok);
        const bool at_first = ok->isEnabled();
        box->setChecked(true);
        const bool ticked = ok->isEnabled();
        box->setChecked(false);
        const bool unticked = ok->isEnabled();
        ok_followed_box = !at_first && ticked && !unticked;
        // Ticked once more before the click, because a disabled button ignores click() and the
        // popup would stay open.
        box->setChecked(true);
        ok->click();
    });
    app->select_game("PRIMEDGUN");
    ASSERT_TRUE(wait_until([&] { return saved_state()["primed_gun_warning_acknowledged"] == true; }));
    EXPECT_TRUE(ok_followed_box);
    EXPECT_EQ(app->get_game_status_text("PRIMEDGUN"), "Click to install");

    const fs::path chosen = home() / "Games";
    // Makes the chosen folder non-empty, which brings the first popup, and is a file of the user's
    // that the uninstall must leave.
    test::write_file(chosen / "notes.txt", "mine");
    app->path_prompt = [&](const PathPrompt&) { return std::optional<std::string>(chosen.string()); };
    Seen seen;
    test::press_next(true, seen.take());  // "Folder Is Not Empty"
    test::press_next(true, seen.take());  // the download's name, size and SHA-256
    test::press_next(true, seen.take());  // "Primed Gun Ready"
    app->on_flow_button("primed_gun_install");
    ASSERT_TRUE(wait_until([&] { return seen.popups.size() == 3; }, 10000)) << app->status_var.get().toStdString();
    EXPECT_EQ(seen.popups[0].rfind("Folder Is Not Empty: The selected folder is not empty.", 0), 0u);
    EXPECT_NE(seen.popups[1].find("SHA-256: "), std::string::npos);
    EXPECT_EQ(seen.popups[2].rfind("Primed Gun Ready: Primed Gun v1.1.1 was installed and verified.", 0), 0u);
    // The install gets a folder of its own below the chosen one, apart from what the user already
    // keeps there.
    const fs::path dest = chosen / "PrimedGun";
    EXPECT_TRUE(validate_primed_gun_install(dest.string()));
    EXPECT_EQ(saved_state()["primed_gun_install_root"], normalize_path(dest.string()));
    EXPECT_EQ(server.requests().at(0).header("User-Agent"), "ZOVOZEROV-AZ-IZO");
    EXPECT_TRUE(shown("primed_gun_launch"));
    EXPECT_FALSE(shown("primed_gun_install"));

    app->on_flow_button("primed_gun_launch");
    const auto launches = platform::recorded_launches();
    ASSERT_FALSE(launches.empty());
    EXPECT_EQ(launches.back().target, normalize_path((dest / "PrimedGun.exe").string()));
    EXPECT_EQ(launches.back().cwd, normalize_path(dest.string()));

    // A file the installer did not bring, inside the install folder itself. The uninstall may not
    // simply delete the whole folder.
    test::write_file(dest / "Metroid Prime.iso", "the user's game file");
    test::press_next(true);
    test::press_next(true, seen.take());
    app->on_flow_button("primed_gun_uninstall");
    EXPECT_EQ(seen.popups.back().rfind("Primed Gun Uninstalled: ", 0), 0u);
    test::expect_nothing_reads_vr_ready(*app, "PRIMEDGUN");
    // The complete tree is compared, so a leftover of the mod fails this as surely as a lost file
    // of the user's. PrimedGun stays only because a file is still in it.
    EXPECT_EQ(test::snapshot_tree(chosen), (std::map<std::string, std::string>{
                                               {"notes.txt", "mine"},
                                               {"PrimedGun", "<dir>"},
                                               {"PrimedGun/Metroid Prime.iso", "the user's game file"}}));
    EXPECT_TRUE(saved_state()["primed_gun_install_root"].is_null());
    EXPECT_FALSE(saved_state()["primed_gun_warning_acknowledged"].get<bool>());
    EXPECT_TRUE(shown("primed_gun_install"));
}

}  // namespace
}  // namespace hub
