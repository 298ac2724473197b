/*
 * Exercises the hub's self-update from the user's side: a real HubApp gets its update buttons
 * built into a small layout, handlers are called as clicks, and popups are answered by drivers
 * armed beforehand. The path runs from manifest check to download link, ZIP detection, validation,
 * installation, launch of the new copy and the report at the next start. Results are read from
 * button texts, the status line, the event log, the saved state file and a launch log that records
 * opened pages and started programs. The environment, address table and target path have to be set
 * before the app is created, and a popup driver has to be armed before the call that opens its
 * popup.
 */
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QWidget>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "app/hub_app.h"
#include "app/hub_app_update.h"
#include "core/app_paths.h"
#include "core/digest.h"
#include "core/event_log.h"
#include "core/json_file.h"
#include "core/registry.h"
#include "core/release_limiter.h"
#include "core/shell_integration.h"
#include "platform/platform.h"
#include "core/hub_update.h"
#include "support/loopback_server.h"
#include "support/temp_env.h"
#include "support/test_addresses.h"
#include "support/zip_builder.h"
#include "support_gui/popup_driver.h"
#include "support_gui/start_up_notices.h"
#include "ui/colors.h"
#include "ui/pack.h"
#include "ui/widgets/smooth_buttons.h"
#include "support_gui/settle.h"
#include "support_gui/wait_until.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

// Path under which the loopback server offers the manifest; request_count is asked about the same
// path to prove that a skipped check sent nothing.
const char* const MANIFEST_PATH = "/downloads/ZOVOZEROV-AZ-IZO-update.json";
// Goes into each manifest built here and is compared with the target in the launch log. The file
// name at its end is also the ZIP name that the popups announce.
const char* const DOWNLOAD_URL = "https://downloads.orvandel-vr-hub.example/downloads/ZOVOZEROV-AZ-IZO-0.9.70.zip";

using test::wait_until;

using test::pump;

// Texts copied out of a popup while it is open. An empty heading means that the popup has not come
// yet, and waits and chained drivers rely on that.
struct SeenPopup {
    std::string heading;
    std::string message;
};

class UpdateButtonsTest : public test::HubTest {
protected:
    // The resource directory is set through a free function, so it outlives the fixture object and
    // TearDown has to set it again.
    void SetUp() override {
        HubTest::SetUp();
        set_resource_dir(root().string());
    }
    // The packer goes before the app because it works on a layout that belongs to a child widget
    // of the app; destroying the app first would leave it pointing at a deleted layout. The target
    // path override is dropped here too, so one test's program path cannot reach the next.
    void TearDown() override {
        set_current_app_target_path_for_testing(std::nullopt);
        packer.reset();
        app.reset();
        set_resource_dir("");
        HubTest::TearDown();
    }

    // The loopback download server and the launch log in place of the browser and programs.
    void use_server() {
        // Both variables are set before reload_seams, which makes the platform layer take up the
        // new values. Call this ahead of start_app so the app is built with them in force.
        set_env("ORVANDEL_HUB_TEST_ORIGIN", server.origin());
        set_env("ORVANDEL_HUB_LAUNCH_LOG", launch_log().string());
        platform::reload_seams();
    }
    fs::path launch_log() const { return root() / "launch.log"; }
    // Reads the log afresh at each call, one JSON value per non-empty line. If nothing has been
    // launched and the file does not exist, the stream fails at once and the result is an empty
    // list, so tests can ask for it at any time.
    std::vector<Json> launches() const {
        std::vector<Json> out;
        std::ifstream in(launch_log());
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) out.push_back(Json::parse(line));
        return out;
    }
    // Keeps the entries of one kind in log order; the tests use "url" for opened pages and
    // "program" for started executables.
    std::vector<Json> launches_of(const std::string& kind) const {
        std::vector<Json> out;
        for (const Json& j : launches())
            if (j["kind"] == kind) out.push_back(j);
        return out;
    }
    std::string events() const { return test::read_file(hub_data_dir() / EVENT_LOG_FILE); }
    fs::path downloads() const { return home() / "Downloads"; }
    fs::path versions() const { return hub_data_dir() / "Versions"; }

    void serve_manifest(const Json& manifest) { server.serve_json(MANIFEST_PATH, manifest.dump()); }

    // The digest is taken from the ZIP as it is at the moment of the call, so write the ZIP first
    // and build a new manifest after rewriting it. For a path that does not exist, 64 times 'a'
    // gives a value of the right length, which suits tests that never validate a file.
    static Json manifest_for(const std::string& version, const fs::path& zip) {
        return Json{{"latest_version", version},
                    {"download_url", DOWNLOAD_URL},
                    {"exe_name", "ZOVOZEROV-AZ-IZO.exe"},
                    {"message", "A fresh Hub build."},
                    {"sha256", fs::exists(zip) ? sha256_file(zip.string()) : std::string(64, 'a')},
                    {"changelog", "Faster cards."}};
    }

    void start_app() {
        // A start-up notice would take the popup answer meant for the update's popups.
        test::mark_start_up_notices_closed(hub_data_dir());
        // Comes after the notices are marked closed and after whatever environment the test has
        // prepared.
        app = std::make_unique<HubApp>();
        app->hub_update_startup_check_done = true;  // tests start their checks themselves
        app->selected_game_key = "RE2";             // so the status line shows the texts
        // The app is the Qt parent and deletes this widget along with its layout, so the raw
        // pointer is not valid after app.reset().
        area = new QWidget(app.get());
        auto* layout = new QHBoxLayout(area);
        packer = std::make_unique<Packer>(layout);
        controller()->build_buttons(area, packer.get());
        // Replaces the step that ends the program after a successful hand-over, so the test
        // process lives on and the request can be observed as a flag.
        controller()->end_program = [this] { ended = true; };
    }
    HubUpdateController* controller() const { return app->update_controller; }
    SmoothSupportButton* button() const { return app->hub_update_button.data(); }
    std::string button_text() const { return button()->text.toStdString(); }
    // Calls the handler directly instead of sending a mouse event. Work that the handler does
    // synchronously, popups included, is finished when this returns; a manifest check carries on
    // afterwards and needs wait_until.
    void click() { button()->on_click(); }
    std::string status() const { return app->status_var.get().toStdString(); }

    // Arms: record the next popup and press `value` (nothing: its window button).
    void answer_next(SeenPopup& seen, const std::optional<Json>& value = std::nullopt,
                     std::function<void()> inside = {}) {
        // The popup is handled later, so the caller's SeenPopup is held by reference and has to
        // stay alive until then, while value and inside are copied.
        test::on_next_popup([&seen, value, inside](QDialog* d) {
            seen.heading = test::popup_heading(d);
            seen.message = test::popup_message(d);
            if (inside) inside();
            // An empty optional and a null Json differ: std::nullopt closes the window, but Json()
            // is a present value and presses the button whose value is null.
            if (value) test::press(d, *value);
            else test::close_window(d);
        });
    }

    test::LoopbackServer server;
    std::unique_ptr<HubApp> app;
    std::unique_ptr<Packer> packer;
    QWidget* area = nullptr;
    // Set by the replaced end_program, and expected to stay false when the new copy could not be
    // started.
    bool ended = false;
};

// Walks the whole path with one button, whose text and action change at each step: check, detect,
// install. Each click depends on the state left by the one before, so the blocks cannot be
// reordered.
TEST_F(UpdateButtonsTest, CheckDetectAndInstallAgainstTheDownloadServer) {
    use_server();
    // The " (1)" is what a browser adds to a repeated download. The manifest's address ends in the
    // plain name, so this also proves that detection accepts the numbered copy.
    const fs::path zip = downloads() / "ZOVOZEROV-AZ-IZO-0.9.70 (1).zip";
    test::ZipBuilder().dir("App").file("App/ZOVOZEROV-AZ-IZO.exe", "new hub").file("App/data.bin", "d").write(zip);
    // Has to follow the writing of the ZIP, since the manifest carries that file's digest.
    serve_manifest(manifest_for("0.9.70", zip));
    start_app();
    EXPECT_EQ(button_text(), "Check for Update");

    SeenPopup available;
    std::string text_during_popup;
    bool pulsing_during_popup = false;
    // The text and the pulse are sampled while the popup is open, because once it closes the
    // button moves on to "Detect Update Zip" and the earlier stage can no longer be seen.
    answer_next(available, std::nullopt, [&] {
        text_during_popup = button_text();
        pulsing_during_popup = bool(app->update_controller->alert_pulse_timer());
    });
    click();
    // The check does not finish within the click: the button first shows that it is running, and
    // the result arrives while wait_until waits.
    EXPECT_EQ(button_text(), "Checking Update...");
    ASSERT_TRUE(wait_until([&] { return app->hub_update_download_link_opened; }));
    EXPECT_EQ(available.heading, "Hub Update Available");
    // rfind with position 0 can match only at the very start, so comparing with 0u is a prefix
    // test. The wording after "Click OK" is left open.
    EXPECT_EQ(available.message.rfind("A fresh Hub build.\n\nCurrent version: " + std::string(APP_VERSION) +
                                          "\nAvailable version: 0.9.70\nExpected ZIP: "
                                          "ZOVOZEROV-AZ-IZO-0.9.70.zip\n\nClick OK",
                                      0),
              0u)
        << available.message;
    EXPECT_EQ(text_during_popup, "Hub Update Available");
    EXPECT_TRUE(pulsing_during_popup);
    // The popup was closed with its window button, not with OK, and the download page is opened
    // all the same, exactly once.
    EXPECT_EQ(launches_of("url").size(), 1u);
    EXPECT_EQ(launches_of("url").at(0)["target"], DOWNLOAD_URL);
    EXPECT_EQ(button_text(), "Detect Update Zip");
    EXPECT_EQ(status(), "Hub update available: 0.9.70; download link opened");
    // A completed check leaves one entry in the history that the limiter counts; a failed one
    // leaves none, as QuietStartupCheck shows.
    EXPECT_EQ(get_check_history(app->state, HUB_UPDATE_CHECK_HISTORY_KEY).size(), 1u);
    EXPECT_NE(events().find("check_hub_update | latest_version=0.9.70 | update_available=True"), std::string::npos);

    SeenPopup validated;
    answer_next(validated, Json(true));
    click();
    EXPECT_EQ(validated.heading, "Hub Update ZIP Validated");
    // The archive has three entries, the App folder and two files, and the expected count is 2
    // because the folder entry is not counted.
    EXPECT_EQ(validated.message, "Hub update ZIP validated successfully.\n\nVersion: 0.9.70\nZIP: " + zip.string() +
                                     "\nExpected EXE: ZOVOZEROV-AZ-IZO.exe\nFiles in ZIP: 2\n\nNext step: click "
                                     "Install Update. The Hub will switch to the new version and clean up older "
                                     "updater-created version folders automatically.");
    EXPECT_EQ(button_text(), "Install Update");
    EXPECT_EQ(app->state.get_string("selected_hub_update_zip"), zip.string());

    SeenPopup confirm;
    answer_next(confirm, Json("install"));
    click();
    EXPECT_EQ(confirm.heading, "Install Hub Update");
    const fs::path dir = versions() / "0.9.70";
    // The archive's App folder is kept below the version folder, so the executable and its working
    // directory both lie one level deeper than the install record.
    const fs::path exe = dir / "App" / "ZOVOZEROV-AZ-IZO.exe";
    EXPECT_TRUE(fs::is_regular_file(dir / "hub_update_install.json"));
    EXPECT_EQ(test::read_file(exe), "new hub");
    const auto programs = launches_of("program");
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(programs[0]["target"], exe.string());
    EXPECT_EQ(programs[0]["args"], Json::array({"--after-hub-update"}));
    EXPECT_EQ(programs[0]["cwd"], (dir / "App").string());
    // The request to end may come after the click has returned, hence a wait of up to two seconds
    // instead of a plain check.
    EXPECT_TRUE(wait_until([&] { return ended; }, 2000));

    // Read from disk rather than from app->state, because the success message is shown by a later
    // start, which has just the saved file to go by.
    const Json saved = load_json_file(state_path(), Json());
    EXPECT_EQ(saved["pending_hub_update_success_message"]["installed_version"], "0.9.70");
    EXPECT_EQ(saved["pending_hub_update_success_message"]["previous_version"], APP_VERSION);
    EXPECT_EQ(saved["pending_hub_update_success_message"]["manifest_changelog"], "Faster cards.");
    EXPECT_EQ(saved["last_hub_update_install"]["exe_path"], exe.string());
    EXPECT_EQ(saved["selected_hub_update_zip"], zip.string());
}

// A build without the update address: "Check for Update" says so as a limit of the build,
// under a plain heading, and reads nothing.
TEST_F(UpdateButtonsTest, WithoutTheUpdateAddressTheCheckSaysSoPlainly) {
    // Changes a copy of the test table and installs it before start_app, so the app meets the
    // missing address from the beginning.
    AddressTable table = test::test_address_table();
    table.entries.erase(HUB_UPDATE_MANIFEST_ADDRESS);
    use_address_table(table);
    start_app();
    SeenPopup seen;
    answer_next(seen, Json(true));
    click();
    ASSERT_TRUE(wait_until([&] { return !seen.heading.empty(); }));
    EXPECT_EQ(seen.heading, "Check for Update");
    EXPECT_EQ(seen.message, "This build has no address for the hub's update information yet.");
    EXPECT_FALSE(app->hub_update_check_in_progress);
    // A build without an address is not logged as a failed check, unlike a server error, which
    // does write a failure line.
    EXPECT_EQ(events().find("check_hub_update_failed"), std::string::npos) << events();
}

// Takes three refusals in turn: a wrong digest, an entry that leads out of the target folder, and
// a version that is not newer. The same ZIP path and app are reused, so each block first puts the
// manifest and flags into the state it needs.
TEST_F(UpdateButtonsTest, RefusedUpdatesLeaveNoVersionFolder) {
    use_server();
    const fs::path zip = downloads() / "ZOVOZEROV-AZ-IZO-0.9.70.zip";
    start_app();

    // A digest that does not match: the ZIP flow refuses it and the state stays.
    test::ZipBuilder().file("ZOVOZEROV-AZ-IZO.exe", "x").write(zip);
    Json m = manifest_for("0.9.70", zip);
    m["sha256"] = std::string(64, 'b');
    // Setting these fields by hand gives the state that a finished check and an opened download
    // link would leave, so the next click goes straight to ZIP detection.
    app->hub_update_manifest = m;
    app->hub_update_available = true;
    app->hub_update_download_link_opened = true;
    controller()->refresh_hub_update_button();
    SeenPopup error;
    answer_next(error, Json(true));
    click();
    EXPECT_EQ(error.heading, "Hub Update ZIP Error");
    EXPECT_EQ(error.message.rfind("The selected Hub update ZIP could not be validated.\n\nThe selected Hub update ZIP "
                                  "failed the SHA-256 check.\n\nExpected: bbbb",
                                  0),
              0u)
        << error.message;
    EXPECT_EQ(button_text(), "Detect Update Zip");
    // After the refusal the update is still on offer, so the pulse has to be running again once
    // the error popup is closed.
    EXPECT_TRUE(bool(app->update_controller->alert_pulse_timer()));

    // An entry that would land outside the folder: validated by name and digest, refused at install.
    test::ZipBuilder().file("ZOVOZEROV-AZ-IZO.exe", "x").file("..\\evil.txt", "e").write(zip);
    // The ZIP was rewritten just above, so its digest changed and the manifest has to be rebuilt;
    // otherwise the digest check would stop it before the install step.
    app->hub_update_manifest = manifest_for("0.9.70", zip);
    SeenPopup ok;
    answer_next(ok, Json(true));
    click();
    EXPECT_EQ(button_text(), "Install Update");
    SeenPopup confirm, install_error;
    answer_next(confirm, Json("install"));
    // One click opens two popups here. The condition holds this driver back until the confirmation
    // has been read, so it cannot answer that popup in place of the first driver.
    test::on_next_popup([&](QDialog* d) {
        install_error = {test::popup_heading(d), test::popup_message(d)};
        test::press(d, true);
    }, [&] { return !confirm.heading.empty(); });
    click();
    EXPECT_EQ(install_error.heading, "Hub Update Install Error");
    EXPECT_EQ(install_error.message,
              "The Hub update could not be installed.\n\nThe Hub update ZIP contains an unsafe file path and was not "
              "extracted.");
    EXPECT_EQ(status(), "Hub update install failed");
    EXPECT_FALSE(fs::exists(versions() / "0.9.70"));
    EXPECT_FALSE(fs::exists(downloads().parent_path() / "evil.txt"));
    EXPECT_TRUE(launches_of("program").empty());

    // An older version is no update: the check says so and the button stays at the check.
    app->hub_update_manifest.reset();
    // The download-link flag is not cleared here, yet the button is expected to return to the
    // check: without an available update that flag does not matter.
    app->hub_update_available = false;
    serve_manifest(manifest_for("0.9.1", zip));
    SeenPopup up_to_date;
    controller()->refresh_hub_update_button();
    answer_next(up_to_date, Json(true));
    click();
    // The heading shows that the popup came and the flag that the check has ended; the button
    // assertions below need both.
    ASSERT_TRUE(wait_until([&] { return !up_to_date.heading.empty() && !app->hub_update_check_in_progress; }));
    EXPECT_EQ(up_to_date.heading, "Hub Up To Date");
    EXPECT_EQ(up_to_date.message, "You are already on the latest Hub version listed in the manifest.\n\nCurrent "
                                  "version: " + std::string(APP_VERSION) + "\nManifest version: 0.9.1");
    EXPECT_EQ(button_text(), "Check for Update");
    EXPECT_FALSE(bool(app->update_controller->alert_pulse_timer()));
    // Sums up the whole test. An entry "..\evil.txt" unpacked in Versions/0.9.70 would land
    // directly in Versions, so an empty folder rules that out as well as leftover version folders.
    // is_empty throws if the path does not exist, so Versions itself has to be there.
    EXPECT_TRUE(fs::is_empty(versions()));
}

TEST_F(UpdateButtonsTest, QuietStartupCheck) {
    use_server();
    start_app();
    // start_app marks the startup check as done; clearing the flag lets the call below get as far
    // as the limiter.
    app->hub_update_startup_check_done = false;

    // Seven checks in the last hour: skipped with the wait, and the manual check explains it.
    for (int i = 0; i < 7; ++i) record_release_check(app->state, HUB_UPDATE_CHECK_HISTORY_KEY);
    controller()->run_quiet_startup_hub_update_check();
    EXPECT_NE(events().find("quiet_startup_hub_update_check_skipped | remaining_seconds="), std::string::npos);
    // No request at all, so the limiter is consulted before the network is touched.
    EXPECT_EQ(server.request_count(MANIFEST_PATH), 0u);
    SeenPopup wait;
    answer_next(wait, Json(true));
    // The manual check counts against the same history. Its refusal needs no server answer, so the
    // popup is already handled when click returns.
    click();
    EXPECT_EQ(wait.heading, "Hub Update");
    EXPECT_EQ(wait.message.rfind("Hub update check was used recently.\n\nPlease wait ", 0), 0u) << wait.message;
    controller()->run_quiet_startup_hub_update_check();  // once per run
    EXPECT_EQ(server.request_count(MANIFEST_PATH), 0u);

    // A failing quiet check writes its line only.
    app->state.set(HUB_UPDATE_CHECK_HISTORY_KEY, Json::array());
    // The history was emptied just above, so the limiter lets this request through to the 404.
    server.serve_json(MANIFEST_PATH, "{}", 404);
    // Called directly because the startup entry point has already run once; the argument true
    // selects the quiet behaviour.
    controller()->perform_hub_update_check(true);
    // This wait makes sense because the flag is already up when perform_hub_update_check returns;
    // otherwise it would pass before the answer came.
    ASSERT_TRUE(wait_until([&] { return !app->hub_update_check_in_progress; }));
    EXPECT_NE(events().find("quiet_startup_hub_update_check_failed | error=Could not check the Hub update manifest:"),
              std::string::npos);
    EXPECT_EQ(button_text(), "Check for Update");
    // A failed check uses up none of the allowance, so a server problem does not lock the user out
    // of trying again.
    EXPECT_TRUE(get_check_history(app->state, HUB_UPDATE_CHECK_HISTORY_KEY).empty());

    // A newer version: a pulsing button and a status line, no popup and no browser.
    serve_manifest(manifest_for("0.9.70", downloads() / "none.zip"));
    // The manifest served just above takes the place of the 404 on the same path. Its ZIP does not
    // exist, which does not matter to a check that only compares versions.
    controller()->perform_hub_update_check(true);
    ASSERT_TRUE(wait_until([&] { return app->hub_update_available; }));
    EXPECT_EQ(button_text(), "Hub Update Available");
    EXPECT_TRUE(bool(app->update_controller->alert_pulse_timer()));
    EXPECT_EQ(status(), "Hub update available: 0.9.70");
    EXPECT_TRUE(launches_of("url").empty());
    EXPECT_NE(events().find("quiet_startup_hub_update_check | latest_version=0.9.70 | update_available=True"),
              std::string::npos);
    EXPECT_FALSE(test::new_top_popup());
}

// Goes through the ways out of the "available" popup: cancel, select a ZIP, open the link. As long
// as the user has not moved on, the pulse has to be running again after the popup closes.
TEST_F(UpdateButtonsTest, AvailableAndNotFoundPopupsLeadOnOrResumeThePulse) {
    use_server();
    start_app();
    app->hub_update_manifest = manifest_for("0.9.70", downloads() / "none.zip");
    app->hub_update_available = true;
    controller()->refresh_hub_update_button();
    EXPECT_EQ(button_text(), "Hub Update Available");

    SeenPopup cancelled;
    // Json() presses the button that carries a null value; leaving the argument out would close
    // the window instead.
    answer_next(cancelled, Json());
    click();
    EXPECT_EQ(cancelled.heading, "Hub Update Available");
    EXPECT_NE(cancelled.message.find("Nothing will be installed until you click Install Update."), std::string::npos);
    EXPECT_TRUE(bool(app->update_controller->alert_pulse_timer()));
    EXPECT_EQ(button_text(), "Hub Update Available");

    // "Detect / Select ZIP" with nothing in Downloads, then a cancelled file dialog.
    SeenPopup first, not_found;
    answer_next(first, Json("select"));
    // Second popup of the same click, held back until the first has been read.
    test::on_next_popup([&](QDialog* d) {
        not_found = {test::popup_heading(d), test::popup_message(d)};
        test::press(d, "select");
    }, [&] { return !first.heading.empty(); });
    bool dialog_opened = false;
    // Takes the place of the file dialog. Returning nullopt is the answer of a user who cancels,
    // and the flag proves that the prompt was reached.
    app->path_prompt = [&](const PathPrompt&) -> std::optional<std::string> {
        dialog_opened = true;
        return std::nullopt;
    };
    click();
    EXPECT_EQ(not_found.heading, "Hub Update ZIP Not Found");
    EXPECT_EQ(not_found.message.rfind("The Hub could not automatically find ZOVOZEROV-AZ-IZO-0.9.70.zip in your "
                                      "Downloads folder.",
                                      0),
              0u);
    EXPECT_TRUE(dialog_opened);
    EXPECT_TRUE(bool(app->update_controller->alert_pulse_timer()));

    // "Open Download Link": the page opens and the button moves on.
    SeenPopup opened, info;
    answer_next(opened, Json("open"));
    test::on_next_popup([&](QDialog* d) {
        info = {test::popup_heading(d), test::popup_message(d)};
        test::press(d, true);
    }, [&] { return !opened.heading.empty(); });
    click();
    EXPECT_EQ(info.heading, "Hub Update Download");
    EXPECT_EQ(launches_of("url").size(), 1u);
    // Opening the link is what moves the button from "Hub Update Available" to detection.
    EXPECT_EQ(button_text(), "Detect Update Zip");

    // A validated ZIP that is deleted makes the button fall back at its next refresh.
    const fs::path zip = downloads() / "ZOVOZEROV-AZ-IZO-0.9.70.zip";
    test::ZipBuilder().file("ZOVOZEROV-AZ-IZO.exe", "x").write(zip);
    // Replaces the manifest made for none.zip, whose digest could not match the file just written.
    app->hub_update_manifest = manifest_for("0.9.70", zip);
    SeenPopup ok;
    answer_next(ok, Json(true));
    click();
    EXPECT_EQ(button_text(), "Install Update");
    fs::remove(zip);
    // The refresh looks at the disk: with the saved ZIP gone it clears the path in the state and
    // goes back one step.
    controller()->refresh_hub_update_button();
    EXPECT_EQ(button_text(), "Detect Update Zip");
    EXPECT_TRUE(app->state.is_null("selected_hub_update_zip"));
}

// Leaves out use_server on purpose, so starting a program is a real attempt and not a line in the
// launch log.
TEST_F(UpdateButtonsTest, MissingSavedZipAndAnUnstartableNewCopy) {
    const fs::path zip = downloads() / "ZOVOZEROV-AZ-IZO-0.9.70.zip";
    test::ZipBuilder().file("ZOVOZEROV-AZ-IZO.exe", "not a program").write(zip);
    start_app();
    app->hub_update_manifest = manifest_for("0.9.70", zip);
    app->hub_update_available = true;
    // Puts the path into the state without a validation click; an existing file at that path is
    // enough for the refresh to offer the install.
    app->state.set("selected_hub_update_zip", zip.string());
    controller()->refresh_hub_update_button();
    EXPECT_EQ(button_text(), "Install Update");

    // Gone before the click: the popup says so and the cleared value is saved.
    fs::rename(zip, root() / "moved.zip");
    SeenPopup missing;
    answer_next(missing, Json(true));
    click();
    EXPECT_EQ(missing.heading, "Hub Update");
    EXPECT_EQ(missing.message.rfind("The previously validated Hub update ZIP is missing", 0), 0u);
    EXPECT_TRUE(load_json_file(state_path(), Json())["selected_hub_update_zip"].is_null());
    // Falls back to "Hub Update Available" and not to "Detect Update Zip", because the download
    // link was never opened in this test.
    EXPECT_EQ(button_text(), "Hub Update Available");

    // No launch log here: the extracted file is not a program, so starting it fails for real.
    fs::rename(root() / "moved.zip", zip);
    // The file is back in place, but the click above cleared the saved path, so it has to be set
    // again.
    app->state.set("selected_hub_update_zip", zip.string());
    controller()->refresh_hub_update_button();
    SeenPopup confirm, failure;
    answer_next(confirm, Json("install"));
    test::on_next_popup([&](QDialog* d) {
        failure = {test::popup_heading(d), test::popup_message(d)};
        test::press(d, true);
    }, [&] { return !confirm.heading.empty(); });
    click();
    const fs::path dir = versions() / "0.9.70";
    EXPECT_EQ(failure.heading, "Hub Update Install Error");
    EXPECT_EQ(failure.message.rfind("The Hub update was installed to " + dir.string() +
                                        ", but the new version could not be started.\n\n",
                                    0),
              0u)
        << failure.message;
    // A failed start does not undo the installation: the version folder and the pending success
    // message both stay.
    EXPECT_TRUE(fs::exists(dir / "hub_update_install.json"));
    EXPECT_TRUE(load_json_file(state_path(), Json())["pending_hub_update_success_message"].is_object());
    // Ending the program is a delayed step after a good install, so the app is given time to
    // settle before the flag is taken as proof that it did not happen.
    test::wait_until_settled(*app);
    EXPECT_FALSE(ended);
}

TEST_F(UpdateButtonsTest, AlertPulseBlendsTowardWhiteAndFollowsTheScheme) {
    start_app();
    app->hub_update_available = true;
    for (const bool color_blind : {false, true}) {
        app->color_blind_mode_var.set(color_blind);
        // Indexes near the middle, top and bottom of the wave. Index 0 gives w = 0.5, so the
        // outline is blended 0.575 toward white and the fill 0.175; index 10 gives w of about
        // 0.999 and index 31 about 0.001.
        for (const int index : {0, 10, 31}) {
            app->update_controller->set_alert_pulse_index(index);
            controller()->pulse_hub_update_alert_button();
            // Shifts the sine from -1..1 to 0..1 over a cycle of 42 steps. The outline blend
            // therefore runs from 0.25 to 0.90 and the fill blend from 0 to 0.35.
            const double w = (std::sin(2 * 3.14159265358979323846 * index / 42) + 1) / 2;
            // The scheme changes the outline's base colour; the fill is blended between the same
            // two colours in both schemes.
            const std::string base = color_blind ? COLOR_BLIND_COLORS().at("accent2") : SITE_COLORS().at("warn");
            EXPECT_EQ(button()->alert_pulse_outline, blend_colors(base, "#ffffff", 0.25 + 0.65 * w));
            EXPECT_EQ(button()->alert_pulse_fill, blend_colors("#8a4f0f", "#b66f1b", 0.35 * w));
            // Each pulse moves one step on, and the modulo keeps the index within 0..41, so 41 is
            // followed by 0.
            EXPECT_EQ(app->update_controller->alert_pulse_index(), (index + 1) % 42);
            EXPECT_TRUE(bool(app->update_controller->alert_pulse_timer()));
        }
    }
    // Once the update is withdrawn, a refresh has to stop the timer and also empty both colours,
    // or the button would keep the last pulse colour.
    app->hub_update_available = false;
    controller()->refresh_hub_update_button();
    EXPECT_FALSE(bool(app->update_controller->alert_pulse_timer()));
    EXPECT_FALSE(button()->alert_pulse_outline.has_value());
    EXPECT_FALSE(button()->alert_pulse_fill.has_value());
}

TEST_F(UpdateButtonsTest, StartupReportOfTheFinalisation) {
    start_app();
    // One start of the hub: result is what the finalisation returned and pending is the saved
    // success message. The remaining fields are the expected status line, popup text and whether
    // the pending message is still an object afterwards.
    struct Case {
        const char* name;
        Json result;
        Json pending;
        std::string status;
        std::string popup;  // "" for none
        bool pending_stays;
    };
    // The inner list becomes an array with one version, which gives "cleaned 1" in the status and
    // the popup sentence about the removed version.
    const Json ran_clean = {{"ran", true}, {"removed", {"0.9.64"}}, {"shortcut_refreshed", true}, {"error", ""}};
    const Json ran_plain = {{"ran", true}, {"removed", Json::array()}, {"shortcut_refreshed", false}, {"error", ""}};
    // The message stays pending if the finalisation did not run or ended with an error, so a later
    // start can still show it. Otherwise it is consumed. The version is trimmed, and an empty one
    // is replaced by APP_VERSION; the changelog is preferred to the message, and with neither the
    // "What's New" part is dropped.
    const Case cases[] = {
        {"not run", {{"ran", false}}, {{"installed_version", "0.9.70"}}, "RE2: ", "", true},
        {"warning", {{"ran", true}, {"removed", Json::array()}, {"error", "Version cleanup failed: x"}},
         {{"installed_version", "0.9.70"}},
         "Hub update finalized with a warning. Check the event log if needed.", "", true},
        {"first start", ran_clean,
         {{"installed_version", " 0.9.70 "}, {"manifest_changelog", "Faster cards."}, {"manifest_message", "m"}},
         "Hub update finalized: Desktop and Start Menu shortcuts refreshed; cleaned 1 old version folder(s).",
         "You've updated to the latest version 0.9.70.\n\nThe prior updater-created Hub version has been removed."
         "\n\nWhat's New:\nFaster cards.\n\nEnjoy the HUB!",
         false},
        {"message only", ran_plain, {{"installed_version", ""}, {"manifest_changelog", ""}, {"manifest_message", "m"}},
         "Hub update finalized: cleaned 0 old version folder(s). No existing shortcut needed refresh.",
         "You've updated to the latest version " + std::string(APP_VERSION) +
             ".\n\nOlder updater-created Hub versions were cleaned up if present.\n\nWhat's New:\nm\n\nEnjoy the HUB!",
         false},
        {"nothing new", ran_plain, {{"installed_version", "0.9.70"}},
         "Hub update finalized: cleaned 0 old version folder(s). No existing shortcut needed refresh.",
         "You've updated to the latest version 0.9.70.\n\nOlder updater-created Hub versions were cleaned up if "
         "present.\n\nEnjoy the HUB!",
         false},
        {"later start", ran_plain, nullptr,
         "Hub update finalized: cleaned 0 old version folder(s). No existing shortcut needed refresh.", "",
         false},
    };
    for (const Case& c : cases) {
        // Clears the text left by the previous case. The "not run" case expects "RE2: ", the
        // status line with no text of its own, so the report must have written nothing.
        app->set_status("");
        app->hub_update_phase4_result = c.result;
        app->state.set("pending_hub_update_success_message", c.pending);
        SeenPopup seen;
        // Armed only where a popup is expected, since an unused driver would stay armed and take
        // the popup of a later case.
        if (!c.popup.empty()) answer_next(seen, Json(true));
        QElapsedTimer clock;
        clock.start();
        controller()->report_hub_update_phase4_result();
        EXPECT_EQ(status(), c.status) << c.name;
        if (!c.popup.empty()) {
            ASSERT_TRUE(wait_until([&] { return !seen.heading.empty(); })) << c.name;
            // The clock starts before the report, so it covers the 350 ms delay before the popup;
            // 340 leaves a little room for timer inaccuracy.
            EXPECT_GE(clock.elapsed(), 340) << c.name;
            EXPECT_EQ(seen.heading, "Update Complete") << c.name;
            EXPECT_EQ(seen.message, c.popup) << c.name;
        } else {
            test::wait_until_settled(*app, {.short_ms = 400});  // the popup would come 350 ms later
            EXPECT_FALSE(test::new_top_popup()) << c.name;
        }
        EXPECT_EQ(app->state.find("pending_hub_update_success_message")->is_object(), c.pending_stays) << c.name;
    }

    // Pins the order of preference: manifest_changelog, post_update_message, changelog,
    // manifest_message, with message used when it stands alone. An empty text is passed over, as
    // in the second row, where "b" wins; the chosen text is trimmed, and a record that is not an
    // object gives an empty text.
    const std::pair<Json, std::string> changelogs[] = {
        {Json{{"manifest_changelog", " a "}, {"post_update_message", "b"}}, "a"},
        {Json{{"manifest_changelog", ""}, {"post_update_message", "b"}, {"changelog", "c"}}, "b"},
        {Json{{"changelog", "c"}, {"manifest_message", "d"}}, "c"},
        {Json{{"message", "e"}}, "e"},
        {Json::object(), ""},
        {Json("text"), ""},
    };
    for (const auto& [record, want] : changelogs)
        EXPECT_EQ(HubUpdateController::get_pending_update_changelog_text(record), want) << record.dump();
}

TEST_F(UpdateButtonsTest, ShortcutButtonHidesWhileBothShortcutsExist) {
    use_server();  // presents Windows; shortcut scripts are answered with stand-in files
    const fs::path exe = root() / "Program" / "ZOVOZEROV-AZ-IZO.exe";
    test::write_file(exe, "MZ");
    // Set before start_app so that the shortcut button is built for this program file; TearDown
    // removes the override.
    set_current_app_target_path_for_testing(exe.string());
    start_app();
    SmoothSupportButton* shortcut = app->shortcut_button.data();
    EXPECT_TRUE(packer->is_packed(shortcut));

    SeenPopup created;
    answer_next(created, Json(true));
    shortcut->on_click();
    EXPECT_EQ(created.heading, "Shortcuts Created");
    EXPECT_EQ(created.message, "Desktop and Start Menu shortcuts created/updated successfully.\n\nDesktop:\n" +
                                   get_hub_desktop_shortcut_path() + "\n\nStart Menu:\n" +
                                   get_hub_start_menu_shortcut_path());
    EXPECT_FALSE(packer->is_packed(shortcut));
    // isHidden reports the widget's own hidden state, while isVisible would also depend on whether
    // its parents are shown.
    EXPECT_TRUE(shortcut->isHidden());

    // One deleted: back at the next refresh, left of the update button.
    fs::remove(get_hub_start_menu_shortcut_path());
    controller()->refresh_hub_shortcut_button();
    EXPECT_TRUE(packer->is_packed(shortcut));
    const auto order = packer->visual_order();
    // Position from the left. A widget not in the list gets the list's size, the largest possible
    // value, so an unpacked shortcut button would fail the comparison below.
    const auto pos = [&](QWidget* w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
    EXPECT_LT(pos(shortcut), pos(button()));

    // Off Windows the creation refuses with the shell's text.
    set_env("ORVANDEL_HUB_TEST_ORIGIN", std::nullopt);
    set_env("ORVANDEL_HUB_LAUNCH_LOG", std::nullopt);
    // Undoes use_server: with both variables removed, the reload ends the presented Windows, and
    // the same handler now meets the refusal.
    platform::reload_seams();
    SeenPopup refused;
    answer_next(refused, Json(true));
    shortcut->on_click();
    EXPECT_EQ(refused.heading, "Shortcut Error");
    EXPECT_EQ(refused.message,
              "The Hub could not create/update the Hub shortcuts.\n\nShortcut creation is only supported on Windows.");
}

}  // namespace
}  // namespace hub
