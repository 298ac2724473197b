/*
 * Takes the hub's own update from check to restart, and manages the button that creates its
 * shortcuts. One button carries the user through the steps: a check stores a manifest, the
 * download page is opened, the ZIP is found and validated, and the install starts the new copy and
 * closes this one. Flags on the app and the saved ZIP path hold the progress, and
 * refresh_hub_update_button turns them into a label and a command, so it has to be called after
 * they change. Fetching the manifest runs on a worker, whose results are posted back to the UI
 * thread. At the next start a stored record lets the new copy report the finished update.
 */
#include "app/hub_app_update.h"

#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "app/hub_app.h"
#include "app/worker.h"
#include "core/addresses.h"
#include "core/event_log.h"
#include "core/fs_util.h"
#include "core/hub_instance_lock.h"
#include "core/hub_update.h"
#include "core/hub_update_install.h"
#include "core/ignored_failure.h"
#include "core/registry.h"
#include "core/release_limiter.h"
#include "core/shell_integration.h"
#include "core/state.h"
#include "core/version_compare.h"
#include "platform/platform.h"
#include "ui/colors.h"
#include "ui/pack.h"
#include "ui/scale.h"
#include "ui/widgets/smooth_buttons.h"
#include "core/clock.h"

namespace hub {
namespace {

constexpr double PI = 3.14159265358979323846;

std::string latest_version_of(const Json& manifest) { return manifest_field(manifest, "latest_version"); }

// A manifest without a message still gives the popups an opening sentence.
std::string update_message_of(const Json& manifest) {
    const std::string message = manifest_field(manifest, "message");
    return message.empty() ? "A newer Hub version is available." : message;
}

// The result goes straight into sentences, so a manifest that yields no file name gives a general
// phrase instead of a gap.
std::string expected_zip_of(const Json& manifest) {
    const std::string expected = get_expected_hub_update_zip_filename(manifest);
    return expected.empty() ? "the update ZIP" : expected;
}

// Reads a field of any type without throwing: a record that is no object, a missing key and null
// all give an empty string. Strings are trimmed, and other values are written as JSON text, so the
// number 3 becomes "3".
std::string text_or_empty(const Json& record, const char* key) {
    if (!record.is_object()) return {};
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) return {};
    return trim_text(it->is_string() ? it->get<std::string>() : it->dump());
}

}  // namespace

// The app is the QObject parent and so owns the controller. Closing goes through end_program, a
// replaceable callback, and not through a direct call.
HubUpdateController::HubUpdateController(HubApp& app) : QObject(&app), app_(app) {
    end_program = [this] { app_.close(); };
}

// The hub's own update is about no game.
void HubUpdateController::set_status(const std::string& text) { app_.set_status(text, std::string(), false); }

// ---------------------------------------------------------------- buttons

void HubUpdateController::build_buttons(QWidget* area, Packer* packer) {
    // Both are kept because the buttons can be taken away and packed again long after this call.
    // The packer may be null; the buttons are then simply shown and hidden.
    area_ = area;
    packer_ = packer;
    const ColorBlindQuery color_blind = [this] { return app_.is_color_blind(); };
    app_.shortcut_button = new SmoothSupportButton(area, color_blind, "Create Shortcut for the VR Hub",
                                              [this] { app_.guarded([this] { on_create_hub_shortcut(); }); }, 300,
                                              "shortcut");
    pack_button(app_.shortcut_button);
    app_.hub_update_button = new SmoothSupportButton(area, color_blind, "Check for Update",
                                                [this] { app_.guarded([this] { on_check_hub_update(); }); }, 216,
                                                "update_check");
    pack_button(app_.hub_update_button);
    // The refreshes set the real look at once: the shortcut button goes away if its shortcuts
    // exist, and the update button gets the label that fits the stored state.
    refresh_hub_shortcut_button();
    refresh_hub_update_button();
}

void HubUpdateController::pack_button(SmoothSupportButton* button) {
    if (packer_) {
        PackOptions options;
        options.side = PackSide::End;
        options.pad_after = sx(10);
        packer_->pack(button, options);
    } else {
        button->show();
    }
}

// Without a packer, isHidden is asked because it tells the button's own state; a button that was
// shown but whose window is not up yet does not count as removed.
bool HubUpdateController::is_packed(SmoothSupportButton* button) const {
    return packer_ ? packer_->is_packed(button) : !button->isHidden();
}

// Picks the first state that fits, so the order of the tests matters. A running check beats
// everything, a saved ZIP beats an opened link, and an opened link beats the plain notice. An
// update with both a ZIP and an opened link therefore offers Install Update.
void HubUpdateController::refresh_hub_update_button() {
    if (!app_.hub_update_button) return;
    try {
        const Json manifest = app_.hub_update_available ? get_current_hub_update_manifest() : Json::object();
        const std::string saved = get_saved_hub_update_zip_path(app_.state, manifest, true);

        // One complete appearance of the button. A null command leaves it without an action, as
        // during a running check.
        struct Look {
            const char* text;
            void (HubUpdateController::*command)();
            const char* role;
            int width;
        };
        Look look{"Check for Update", &HubUpdateController::on_check_hub_update, "update_check", 208};
        const bool available = app_.hub_update_available;
        if (app_.hub_update_check_in_progress) {
            look = {"Checking Update...", nullptr, "update_check", 208};
        } else if (available && !saved.empty()) {
            look = {"Install Update", &HubUpdateController::on_install_hub_update_phase3, "update_validate", 208};
        } else if (available && app_.hub_update_download_link_opened) {
            look = {"Detect Update Zip", &HubUpdateController::on_detect_or_select_hub_update_zip, "update_download",
                    216};
        } else if (available) {
            look = {"Hub Update Available", &HubUpdateController::on_hub_update_available_action, "update_download",
                    238};
        }
        // Done before the button is drawn, so the pulse colours do not stay on a button that has
        // nothing to announce.
        if (app_.hub_update_check_in_progress || !available) stop_hub_update_alert_pulse();

        app_.hub_update_button->text = QString::fromUtf8(look.text);
        if (look.command) {
            // Copied out because look ends with this function while the button keeps the lambda.
            const auto command = look.command;
            app_.hub_update_button->command = [this, command] { app_.guarded([this, command] { (this->*command)(); }); };
        } else {
            app_.hub_update_button->command = nullptr;
        }
        app_.hub_update_button->color_role = look.role;
        app_.hub_update_button->canvas_width = sx(look.width);
        // Only a button that is not in place is packed, so repeated refreshes do not pack it
        // again.
        if (!is_packed(app_.hub_update_button)) pack_button(app_.hub_update_button);
        app_.hub_update_button->render();

        // Harmless to repeat: a pulse already under way keeps its timer and its place in the wave.
        if (available && !app_.hub_update_check_in_progress) start_hub_update_alert_pulse();
    } catch (...) {
        // A refresh never stops the flow; the next one tries again.
        note_ignored_failure();
    }
}

// ---------------------------------------------------------------- alert pulse

void HubUpdateController::start_hub_update_alert_pulse() {
    // A set timer handle means a pulse is running, and a second chain of timers would make it run
    // at double speed.
    if (alert_pulse_after_id_ || !app_.hub_update_available || app_.hub_update_check_in_progress) {
        return;
    }
    alert_pulse_index_ = 0;
    alert_pulse_after_id_ =
        app_.after(alert_pulse_interval_ms_, [this] { pulse_hub_update_alert_button(); });
}

// Draws one frame and books the next, so the pulse is a chain of single timers. It ends when no
// update is left to announce, when a check starts or when the button is gone.
void HubUpdateController::pulse_hub_update_alert_button() {
    // This timer has just fired. Its handle is dropped first, so that an early return does not
    // leave start_hub_update_alert_pulse believing a pulse is running.
    alert_pulse_after_id_ = TimerHandle();
    if (!app_.hub_update_available || app_.hub_update_check_in_progress) {
        stop_hub_update_alert_pulse();
        return;
    }
    if (!app_.hub_update_button) return;
    try {
        // At least 8 steps, which also keeps a setting of 0 from dividing by zero below.
        const int n = std::max(8, alert_pulse_steps_);
        const int i = alert_pulse_index_;
        // Moves the sine from -1..1 to 0..1. With n at 8, step 0 gives 0.5, step 2 the peak of 1,
        // and step 6 the low of 0.
        const double w = (std::sin(2.0 * PI * i / n) + 1.0) / 2.0;
        const std::string base =
            app_.is_color_blind() ? COLOR_BLIND_COLORS().at("accent2") : SITE_COLORS().at("warn");
        // The share of white in the outline runs from 0.25 to 0.90, while the fill below moves at
        // most 0.35 towards its lighter colour, so the outline carries most of the effect.
        app_.hub_update_button->alert_pulse_outline = blend_colors(base, "#ffffff", 0.25 + 0.65 * w);
        app_.hub_update_button->alert_pulse_fill = blend_colors("#8a4f0f", "#b66f1b", 0.35 * w);
        app_.hub_update_button->render();
        // Wraps from n - 1 back to 0, where the sine continues without a jump.
        alert_pulse_index_ = (i + 1) % n;
    } catch (...) {
        // A failed step only skips a frame.
        note_ignored_failure();
    }
    // Outside the try block, so the chain goes on after a frame that failed.
    alert_pulse_after_id_ =
        app_.after(alert_pulse_interval_ms_, [this] { pulse_hub_update_alert_button(); });
}

// Also called when no pulse is running. Besides ending the timer it removes the two pulse colours
// and draws the button again, which returns it to its normal look.
void HubUpdateController::stop_hub_update_alert_pulse() {
    try {
        alert_pulse_after_id_.cancel();
    } catch (...) {
        note_ignored_failure();
    }
    // Emptied even if cancelling failed, because start_hub_update_alert_pulse refuses to begin
    // while the handle is set.
    alert_pulse_after_id_ = TimerHandle();
    if (!app_.hub_update_button) return;
    try {
        app_.hub_update_button->alert_pulse_outline.reset();
        app_.hub_update_button->alert_pulse_fill.reset();
        app_.hub_update_button->render();
    } catch (...) {
        note_ignored_failure();
    }
}

// ---------------------------------------------------------------- checks

void HubUpdateController::run_quiet_startup_hub_update_check() {
    if (app_.hub_update_startup_check_done) return;
    // Set before the other tests, so a start-up check that is skipped below counts as done and is
    // not tried again in this run.
    app_.hub_update_startup_check_done = true;
    if (app_.hub_update_available) {
        refresh_hub_update_button();
        return;
    }
    // The limiter applies to the silent check too, but here a wait is noted only in the event log,
    // as nobody asked for the check.
    const std::int64_t remaining = get_release_check_remaining_seconds(app_.state, HUB_UPDATE_CHECK_HISTORY_KEY);
    if (remaining > 0) {
        append_event_log("quiet_startup_hub_update_check_skipped", "", Json{{"remaining_seconds", remaining}});
        return;
    }
    perform_hub_update_check(true);
}

void HubUpdateController::on_check_hub_update() {
    if (app_.hub_update_check_in_progress) return;
    // A limit of this build, not a failure: said under a plain heading.
    if (address_url(HUB_UPDATE_MANIFEST_ADDRESS).empty()) {
        app_.show_info(unset_address_message("the hub's update information"), "Check for Update");
        return;
    }
    // The same history key as the start-up check uses, so a quiet check that succeeded a moment
    // ago makes this button wait too.
    const std::int64_t remaining = get_release_check_remaining_seconds(app_.state, HUB_UPDATE_CHECK_HISTORY_KEY);
    if (remaining > 0) {
        app_.show_info("Hub update check was used recently.\n\nPlease wait " + format_remaining_time(remaining) +
                           " before checking again.",
                       "Hub Update");
        return;
    }
    perform_hub_update_check(false);
}

// Both kinds of check come through here. quiet changes only what the user sees: no progress text,
// no popups and no browser. The flag is set before the worker starts, so a second call returns at
// the top.
void HubUpdateController::perform_hub_update_check(bool quiet) {
    if (app_.hub_update_check_in_progress) return;
    app_.hub_update_check_in_progress = true;
    refresh_hub_update_button();

    // The worker touches only its own values; everything else happens in the posted calls.
    const QPointer<QObject> guard(this);
    HubUpdateController* self = this;
    // self is a bare pointer, so the worker only passes it along and uses it solely inside posted
    // calls. Those carry the QPointer, which Qt clears when the controller is destroyed.
    const auto post = [guard, self](std::function<void()> fn) {
        hub::post_to_ui(guard, [self, fn = std::move(fn)] { self->app_.guarded(fn); });
    };
    app_.run_in_worker([post, self, quiet] {
        if (!quiet) post([self] { self->set_status("Checking Hub update manifest..."); });
        Json manifest;
        try {
            // The success path and both catch branches each post one closing call, finish_check or
            // fail_check. These are what clear the in-progress flag; without one the button would
            // stay at "Checking Update...".
            manifest = fetch_hub_update_manifest();
        } catch (const std::exception& e) {
            const std::string message = std::string("Could not check the Hub update manifest:\n\n") + e.what();
            post([self, message, quiet] { self->fail_check(message, quiet); });
            return;
        } catch (...) {
            post([self, quiet] { self->fail_check("Could not check the Hub update manifest:\n\nUnknown error", quiet); });
            return;
        }
        post([self, manifest, quiet] { self->finish_check(manifest, quiet); });
    });
}

// Stores the new manifest and everything that follows from it before any popup opens, then reports
// according to quiet and to whether the version is newer.
void HubUpdateController::finish_check(const Json& manifest, bool quiet) {
    app_.hub_update_check_in_progress = false;
    app_.hub_update_manifest = manifest;
    const std::string latest = latest_version_of(manifest);
    app_.hub_update_available = is_newer_version(latest, APP_VERSION);
    app_.state.set("latest_hub_update_manifest", manifest);
    // A ZIP chosen earlier and a link opened earlier belonged to the previous manifest. Both are
    // forgotten, so the button starts again from Hub Update Available.
    app_.state.set(SELECTED_HUB_UPDATE_ZIP_KEY, nullptr);
    app_.hub_update_download_link_opened = false;
    // Recorded only for a check that got an answer. fail_check does not do it, so a failed attempt
    // starts no new waiting time.
    record_release_check(app_.state, HUB_UPDATE_CHECK_HISTORY_KEY);
    app_.save_state_safely();
    append_event_log(quiet ? "quiet_startup_hub_update_check" : "check_hub_update", "",
                     Json{{"latest_version", latest}, {"update_available", app_.hub_update_available}});

    if (!app_.hub_update_available) {
        refresh_hub_update_button();
        if (!quiet) {
            app_.show_info("You are already on the latest Hub version listed in the manifest.\n\nCurrent version: " +
                               std::string(APP_VERSION) + "\nManifest version: " + latest,
                           "Hub Up To Date");
            set_status("Hub is up to date");
        }
        return;
    }
    // The button is correct before the popup opens. It is refreshed again after the download page,
    // because an opened link changes its label to Detect Update Zip.
    refresh_hub_update_button();
    if (quiet) {
        set_status("Hub update available: " + latest);
        return;
    }
    app_.show_info(update_message_of(manifest) + "\n\nCurrent version: " + APP_VERSION +
                       "\nAvailable version: " + latest + "\nExpected ZIP: " + expected_zip_of(manifest) +
                       "\n\nClick OK and the Hub will open the update download link in your browser.\n\nAfter the "
                       "ZIP finishes downloading, the top button will change to Detect Update Zip. Click it to "
                       "validate the downloaded ZIP. Once the ZIP is validated, the button will change to Install "
                       "Update.",
                   "Hub Update Available");
    open_download_page(manifest);
    refresh_hub_update_button();
    set_status("Hub update available: " + latest + "; download link opened");
}

// Clears the flag before the refresh, which would otherwise show the check as still running. A
// quiet failure goes to the event log alone.
void HubUpdateController::fail_check(const std::string& message, bool quiet) {
    app_.hub_update_check_in_progress = false;
    refresh_hub_update_button();
    append_event_log(quiet ? "quiet_startup_hub_update_check_failed" : "check_hub_update_failed", "",
                     Json{{"error", message}});
    if (!quiet) app_.handle_error(message);
}

// Returns a copy, and an empty object when no manifest is held, so callers can read fields without
// testing for one.
Json HubUpdateController::get_current_hub_update_manifest() const {
    if (app_.hub_update_manifest && app_.hub_update_manifest->is_object()) return *app_.hub_update_manifest;
    return Json::object();
}

// The flag that moves the button on to Detect Update Zip is set only when there was an address to
// open; an empty one ends with a popup and leaves the state alone.
void HubUpdateController::open_download_page(const Json& manifest) {
    const std::string url = get_hub_update_url(manifest);
    if (url.empty()) {
        app_.popups().show_info(unset_address_message("the hub's download page"), "Hub Update");
        return;
    }
    platform::open_url(url);
    app_.hub_update_download_link_opened = true;
    append_event_log("open_hub_update_download", "", Json{{"latest_version", latest_version_of(manifest)}, {"url", url}});
}

// ---------------------------------------------------------------- update states

void HubUpdateController::on_hub_update_available_action() {
    // The button stands still while the popup is open. Backing out restarts the pulse at the end
    // of this method, and the two other choices hand over to methods that look after it
    // themselves.
    stop_hub_update_alert_pulse();
    const Json manifest = get_current_hub_update_manifest();
    const PopupValue answer = app_.show_hub_popup(
        "Hub Update Available",
        update_message_of(manifest) + "\n\nCurrent version: " + APP_VERSION + "\nAvailable version: " +
            latest_version_of(manifest) + "\nExpected ZIP: " + expected_zip_of(manifest) +
            "\n\nThe Hub can open the download link and validate the downloaded ZIP. Nothing will be installed "
            "until you click Install Update.",
        "confirm",
        {{"Open Download Link", "open", "Accent.TButton"},
         {"Detect / Select ZIP", "select", "Ghost.TButton"},
         {"Cancel", nullptr, "Ghost.TButton"}});
    if (answer == "open") {
        on_open_hub_update_link();
    } else if (answer == "select") {
        on_detect_or_select_hub_update_zip();
    } else if (app_.hub_update_available) {
        start_hub_update_alert_pulse();
    }
}

void HubUpdateController::on_open_hub_update_link() {
    stop_hub_update_alert_pulse();
    const Json manifest = get_current_hub_update_manifest();
    open_download_page(manifest);
    refresh_hub_update_button();
    app_.show_info("The Hub opened the update download link in your browser.\n\nAfter the ZIP downloads, click "
                   "Detect Update Zip at the top of the Hub.\n\nExpected ZIP: " +
                       expected_zip_of(manifest) +
                       "\n\nOnce the ZIP validates, click Install Update to switch the Hub to the new version.",
                   "Hub Update Download");
}

std::optional<std::string> HubUpdateController::ask_for_zip_file() {
    return app_.ask_for_path({.title = "Select downloaded Hub update zip",
                              .filter = "Zip files (*.zip);;All files (*.*)",
                              .start_dir = get_user_downloads_dir(),
                              .parent = &app_});
}

// Looks in the usual place first and asks the user only if that finds nothing. Whichever way the
// ZIP was found, it goes through the same validation before its path is saved.
void HubUpdateController::on_detect_or_select_hub_update_zip() {
    stop_hub_update_alert_pulse();
    const Json manifest = get_current_hub_update_manifest();
    // Validation compares the ZIP with the manifest, so without a manifest for a newer version
    // there is nothing to measure it against.
    if (latest_version_of(manifest).empty() || !is_newer_version(latest_version_of(manifest), APP_VERSION)) {
        app_.show_info("Check for a Hub update first so the Hub knows which ZIP to validate.", "Hub Update");
        return;
    }
    std::optional<std::string> zip = find_downloaded_hub_update_zip(manifest);
    if (!zip) {
        const PopupValue answer = app_.show_hub_popup(
            "Hub Update ZIP Not Found",
            "The Hub could not automatically find " + expected_zip_of(manifest) +
                " in your Downloads folder.\n\nOpen the update download link now, or manually select the ZIP if "
                "you already downloaded it somewhere else.",
            "confirm",
            {{"Open Download Link", "open", "Accent.TButton"},
             {"Select ZIP Manually", "select", "Ghost.TButton"},
             {"Cancel", nullptr, "Ghost.TButton"}});
        if (answer == "open") {
            on_open_hub_update_link();
            return;
        }
        if (answer != "select") {
            if (app_.hub_update_available) start_hub_update_alert_pulse();
            return;
        }
        zip = ask_for_zip_file();
        // Both a missing and an empty path count as a closed file dialog; the pulse returns and
        // nothing is saved.
        if (!zip || zip->empty()) {
            start_hub_update_alert_pulse();
            return;
        }
    }

    HubUpdateZipValidation validation;
    try {
        validation = validate_hub_update_zip(*zip, manifest);
    } catch (const std::exception& e) {
        app_.show_error(std::string("The selected Hub update ZIP could not be validated.\n\n") + e.what(),
                        "Hub Update ZIP Error");
        start_hub_update_alert_pulse();
        return;
    }
    // This saved path is what makes the next button refresh offer Install Update. It is set only
    // after validation has succeeded, so a rejected ZIP leaves the earlier state in place.
    app_.state.set(SELECTED_HUB_UPDATE_ZIP_KEY, validation.zip_path);
    app_.save_state_safely();
    append_event_log("validate_hub_update_zip", "",
                     Json{{"latest_version", validation.latest_version},
                          {"filename", validation.filename},
                          {"file_count", validation.file_count}});
    app_.show_info("Hub update ZIP validated successfully.\n\nVersion: " + validation.latest_version +
                       "\nZIP: " + validation.zip_path +
                       "\nExpected EXE: " + (validation.exe_name.empty() ? "Not listed" : validation.exe_name) +
                       "\nFiles in ZIP: " + std::to_string(validation.file_count) +
                       "\n\nNext step: click Install Update. The Hub will switch to the new version and clean up "
                       "older updater-created version folders automatically.",
                   "Hub Update ZIP Validated");
    refresh_hub_update_button();
    set_status("Hub update ZIP validated: " + validation.latest_version);
}

// Installs beside the running version, writes the records for the new copy, starts it and only
// then closes this one. A failure before the last step leaves this version open with its update
// button still in use.
void HubUpdateController::on_install_hub_update_phase3() {
    stop_hub_update_alert_pulse();
    const Json manifest = get_current_hub_update_manifest();
    std::string version = latest_version_of(manifest);
    if (version.empty()) version = "the validated update";
    // Looked up again and not taken from the earlier step, because the file can have been deleted
    // or the manifest replaced since it was validated.
    const std::string zip = get_saved_hub_update_zip_path(app_.state, manifest, true);
    if (zip.empty()) {
        app_.save_state_safely();
        refresh_hub_update_button();
        app_.show_info("The previously validated Hub update ZIP is missing or no longer matches the manifest. Click "
                       "Detect Update Zip again after downloading the update ZIP.",
                       "Hub Update");
        return;
    }
    const PopupValue answer = app_.show_hub_popup(
        "Install Hub Update",
        "The Hub is ready to install the validated update.\n\nCurrent version: " + std::string(APP_VERSION) +
            "\nNew version: " + version + "\nZIP: " + zip +
            "\n\nWhen you click Install, the Hub will install the update, launch the new version, and close this "
            "version automatically.\n\nYou may see the app briefly close or flicker while it switches over. This is "
            "normal. Your settings and game installs will not be changed.",
        "confirm", {{"Install", "install", "Accent.TButton"}, {"Cancel", nullptr, "Ghost.TButton"}});
    if (answer != "install") {
        start_hub_update_alert_pulse();
        return;
    }

    set_status("Installing Hub update " + version + "...");
    HubUpdateInstallResult result;
    try {
        result = install_hub_update_side_by_side(zip, manifest);
    } catch (const std::exception& e) {
        app_.show_error(std::string("The Hub update could not be installed.\n\n") + e.what(),
                        "Hub Update Install Error");
        set_status("Hub update install failed");
        if (app_.hub_update_available) start_hub_update_alert_pulse();
        return;
    }

    // The new copy reads these from the shared state file at its first start.
    std::string changelog = manifest_field(manifest, "changelog");
    // A manifest without a changelog can supply the text under this second name.
    if (changelog.empty()) changelog = manifest_field(manifest, "post_update_message");
    // Read once, so both records below carry the same time.
    const double now = now_epoch();
    app_.state.set(SELECTED_HUB_UPDATE_ZIP_KEY, result.zip_path);
    app_.state.set("last_hub_update_install", Json{{"installed_version", result.latest_version},
                                                   {"version_dir", result.version_dir},
                                                   {"exe_path", result.exe_path},
                                                   {"installed_at", now}});
    // report_hub_update_phase4_result reads this record in the newly started copy and clears it.
    // One version writes the keys and another reads them, so renaming a key here would lose its
    // text in the update popup.
    app_.state.set("pending_hub_update_success_message",
                   Json{{"installed_version", result.latest_version},
                        {"previous_version", APP_VERSION},
                        {"version_dir", result.version_dir},
                        {"exe_path", result.exe_path},
                        {"manifest_message", manifest_field(manifest, "message")},
                        {"manifest_changelog", changelog},
                        {"set_at", now}});
    // Has to come before the launch below, or the new copy could read the state file without these
    // records.
    try {
        save_state(app_.state);
    } catch (const std::exception& e) {
        // The installed copy runs without the records; only its welcome-back popup is lost.
        append_event_log("install_hub_update_state_save_failed", "", Json{{"error", e.what()}});
    }
    append_event_log("install_hub_update_side_by_side", "",
                     Json{{"latest_version", result.latest_version},
                          {"version_dir", result.version_dir},
                          {"exe_path", result.exe_path}});

    // The new copy starts in its own folder, not in the working folder of the version being left.
    const std::string exe_dir = path_utf8(to_path(result.exe_path).parent_path());
    // The new copy waits for this one to close and let go of the data folder's lock.
    const platform::LaunchResult started =
        platform::start_detached(result.exe_path, {AFTER_HUB_UPDATE_ARGUMENT}, exe_dir);
    // The files are installed at this point but nothing is running from them, so this version
    // stays open and says where they are.
    if (!started.ok) {
        app_.show_error("The Hub update was installed to " + result.version_dir +
                            ", but the new version could not be started.\n\n" + started.error,
                        "Hub Update Install Error");
        set_status("Hub update installed, but the new version could not be started");
        if (app_.hub_update_available) start_hub_update_alert_pulse();
        return;
    }
    // The short delay lets this click handler return before the program closes. end_program is
    // tested when the timer fires, since it can be replaced or emptied.
    app_.after(250, [this] {
        if (end_program) end_program();
    });
}

// ---------------------------------------------------------------- shortcut button

void HubUpdateController::refresh_hub_shortcut_button() {
    // The button is there only while a shortcut is missing. It disappears once all are present and
    // comes back at the next refresh that finds one gone.
    if (!app_.shortcut_button) return;
    try {
        if (are_all_hub_shortcuts_present()) {
            // With a packer the button must be taken out of the layout it manages; hiding is
            // enough only without one.
            if (packer_) packer_->forget(app_.shortcut_button);
            else app_.shortcut_button->hide();
            return;
        }
        if (!is_packed(app_.shortcut_button)) pack_button(app_.shortcut_button);
        app_.shortcut_button->render();
    } catch (...) {
        note_ignored_failure();
    }
}

void HubUpdateController::on_create_hub_shortcut() {
    std::map<std::string, std::string> paths;
    try {
        // The map is keyed by place. Reading it with [] in the message below gives an empty line,
        // not an error, for a place that is not in it.
        paths = create_or_update_hub_shortcuts();
    } catch (const std::exception& e) {
        app_.show_error(std::string("The Hub could not create/update the Hub shortcuts.\n\n") + e.what(),
                        "Shortcut Error");
        return;
    }
    // Refreshed before the popup, so the button is already gone while the user reads that the
    // shortcuts exist.
    refresh_hub_shortcut_button();
    app_.show_info("Desktop and Start Menu shortcuts created/updated successfully.\n\nDesktop:\n" + paths["desktop"] +
                       "\n\nStart Menu:\n" + paths["start_menu"],
                   "Shortcuts Created");
}

// ---------------------------------------------------------------- start-up report

std::string HubUpdateController::get_pending_update_changelog_text(const Json& pending_success) {
    if (!pending_success.is_object()) return {};
    // The first field with text wins. A record whose manifest_changelog is empty therefore shows
    // its manifest_message, since on_install_hub_update_phase3 stores both.
    for (const char* key : {"manifest_changelog", "post_update_message", "changelog", "manifest_message", "message"}) {
        const std::string text = text_or_empty(pending_success, key);
        if (!text.empty()) return text;
    }
    return {};
}

// Reports a finished update in two parts: a status line built from the clean-up result, then a
// single popup built from the record the previous version left in the state.
void HubUpdateController::report_hub_update_phase4_result() {
    const Json& result = app_.hub_update_phase4_result;
    // Compared with a JSON true, so a missing field or a number such as 1 counts as not run.
    if (!result.is_object() || result.value("ran", Json(false)) != Json(true)) return;
    // Returns before the stored success record is touched, so that record stays in the state and
    // no success popup appears.
    if (!text_or_empty(result, "error").empty()) {
        set_status("Hub update finalized with a warning. Check the event log if needed.");
        return;
    }
    // Anything but an array counts as no removed folders, which keeps the number in the texts
    // meaningful.
    const Json removed = result.value("removed", Json::array());
    const std::size_t removed_count = removed.is_array() ? removed.size() : 0;
    if (result.value("shortcut_refreshed", Json(false)) == Json(true)) {
        set_status("Hub update finalized: Desktop and Start Menu shortcuts refreshed; cleaned " +
                   std::to_string(removed_count) + " old version folder(s).");
    } else {
        set_status("Hub update finalized: cleaned " + std::to_string(removed_count) +
                   " old version folder(s). No existing shortcut needed refresh.");
    }

    const Json* pending = app_.state.find("pending_hub_update_success_message");
    if (!pending || !pending->is_object()) return;
    // A copy, because pending points into the state and the same entry is set to null below,
    // before the changelog is read from the record.
    const Json record = *pending;
    std::string installed_version = text_or_empty(record, "installed_version");
    if (installed_version.empty()) installed_version = APP_VERSION;
    const std::string cleanup = removed_count > 0 ? "The prior updater-created Hub version has been removed."
                                                  : "Older updater-created Hub versions were cleaned up if present.";
    // Cleared and saved before the popup is scheduled, so closing the hub early does not bring the
    // message back at the next start. If saving fails, the popup still appears.
    app_.state.set("pending_hub_update_success_message", nullptr);
    try {
        save_state(app_.state);
    } catch (...) {
        note_ignored_failure();
    }
    std::string text = "You've updated to the latest version " + installed_version + ".\n\n" + cleanup;
    const std::string changelog = get_pending_update_changelog_text(record);
    if (!changelog.empty()) text += "\n\nWhat's New:\n" + changelog;
    text += "\n\nEnjoy the HUB!";
    // The text is captured by value, since this function has returned by the time the timer fires.
    app_.after(350, [this, text] { app_.show_info(text, "Update Complete"); });
}

// ---------------------------------------------------------------- HubApp hooks

void HubApp::refresh_hub_update_button() {
    // This hook and the two below do nothing while no controller exists, so the app can call them
    // at any stage of its start.
    if (update_controller) update_controller->refresh_hub_update_button();
}

void HubApp::report_hub_update_phase4_result() {
    if (update_controller) update_controller->report_hub_update_phase4_result();
}

void HubApp::run_quiet_startup_hub_update_check() {
    if (update_controller) update_controller->run_quiet_startup_hub_update_check();
}

}  // namespace hub
