// The VR mod buttons of RE4 and RE9 (page, detect, select, install), the controller
// profile dialog both share, RE4's staging into the mod manager and the routed-button
// entries of the two lanes.
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/event_log.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hub_update.h"
#include "core/ignored_failure.h"
#include "core/registry.h"
#include "lanes/re/fluffy.h"
#include "lanes/re/re_probes.h"
#include "lanes/re/vr_mod.h"
#include "lanes/re/ui/re_controller.h"
#include "ui/fonts.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/popups.h"
#include "ui/scale.h"
#include "ui/styles.h"

namespace hub {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Gives nothing both for no selection and for a game other than these two, so callers need a
// single test before they use the key.
std::optional<std::string> re4_or_re9(LaneHost& host) {
    const std::optional<std::string> key = host.selected_game();
    if (key && (*key == "RE4" || *key == "RE9")) return key;
    return std::nullopt;
}

std::string file_name(const std::string& path) { return path_utf8(to_path(path).filename()); }

}  // namespace

// Builds the table that ties button names to controller actions. The three helpers below differ
// only in which games get a handler: both for RE4 and RE9, re4 for RE4 alone, and body for the
// full set that ReLaneHandlers::all fills. A new button needs the helper that matches the games
// its action can deal with.
std::vector<ReController::RoutedButton> ReController::make_vr_lane_routed_buttons() {
    const auto both = [this](void (ReController::*action)()) {
        // Adapts a void action to the bool handler type. It returns true whatever the action did,
        // also when the action stopped early at one of its own checks, so the result says that the
        // click was handled and not that the step succeeded.
        const auto run = [this, action] {
            (this->*action)();
            return true;
        };
        ReLaneHandlers<bool> h;
        h.re4 = run;
        h.re9 = run;
        return h;
    };
    const auto re4 = [this](void (ReController::*action)()) {
        // The re9 member stays at its default, so these entries carry no action for RE9.
        ReLaneHandlers<bool> h;
        h.re4 = [this, action] {
            (this->*action)();
            return true;
        };
        return h;
    };
    const auto body = [this](void (ReController::*action)()) {
        return ReLaneHandlers<bool>::all([this, action] {
            (this->*action)();
            return true;
        });
    };
    return {
        {"brannic_open", "open_brannic_page", both(&ReController::execute_open_brannic_page)},
        {"brannic_detect", "detect_brannic_zip", both(&ReController::execute_detect_brannic_zip)},
        {"brannic_select", "select_brannic_zip", both(&ReController::execute_select_brannic_zip)},
        {"brannic_install", "install_brannic", both(&ReController::execute_install_brannic)},
        {"fluffy_open", "open_fluffy_page", re4(&ReController::execute_open_fluffy_page)},
        {"fluffy_detect", "detect_fluffy_zip", re4(&ReController::execute_detect_fluffy_zip)},
        {"fluffy_select", "select_fluffy_zip", re4(&ReController::execute_select_fluffy_zip)},
        {"fluffy_install", "install_fluffy", re4(&ReController::execute_install_fluffy)},
        {"morlith_check", "check_morlith", body(&ReController::execute_check_morlith)},
        {"morlith_install", "install_morlith", body(&ReController::execute_install_morlith)},
        {"morlith_open", "open_morlith_releases_page", body(&ReController::on_open_morlith_releases_page)},
        {"vigembus_open", "open_vigembus_page", body(&ReController::on_open_vigembus_page)},
    };
}

// ---------------------------------------------------------------- controller profile dialog


std::optional<std::string> ReController::prompt_brannic_controller_profile(const std::string& game_key) {
    // Any key other than "RE4" gets the RE9 wording. The key affects the texts only; the profiles
    // offered and the variable that remembers the choice are the same for both games.
    const bool re4 = game_key == "RE4";
    PopupToolkit& popups = host().popups();
    PopupShell shell = popups.create_popup_shell(APP_TITLE);
    QPointer<QDialog> popup = shell.popup;
    auto* column = qobject_cast<QVBoxLayout*>(shell.frame->layout());
    QLabel* head = make_plain_label(qs(std::string("Choose ") + (re4 ? "RE4" : "RE9") + " Controller Profile"),
                                    ui_font(16, true), "#ffffff", shell.frame);
    head->setObjectName("hub_popup_heading");
    column->addWidget(head, 0, Qt::AlignLeft);
    popups.render_popup_message(shell.frame,
                                re4 ? "This writes reframework\\data\\re4_vr\\re4_vr_controller_pref.json for RE4."
                                    : "This writes the RE9 VR controller preference file during Brannic's mod install.",
                                sx(580));
    // With no profile remembered yet, Quest is the starting choice.
    const std::string preset = controller_var.str().empty() ? CONTROLLER_PROFILE_QUEST : controller_var.str();
    std::vector<QRadioButton*> radios;
    for (const char* label : {CONTROLLER_PROFILE_QUEST, CONTROLLER_PROFILE_INDEX}) {
        auto* radio = new QRadioButton(qs(label), shell.frame);
        // One side is made a std::string so that the text is compared; two char pointers would
        // compare addresses.
        radio->setObjectName(qs(std::string("controller_") + (label == std::string(CONTROLLER_PROFILE_QUEST) ? "quest" : "index")));
        apply_style(radio, "Dark.TRadiobutton");
        radio->setChecked(preset == label);
        column->addWidget(radio, 0, Qt::AlignLeft);
        column->addSpacing(4);
        radios.push_back(radio);
    }
    // A remembered value that matches neither label leaves both buttons unchecked, so the first
    // one, Quest, is checked to keep a visible choice before Continue.
    if (!radios[0]->isChecked() && !radios[1]->isChecked()) radios[0]->setChecked(true);
    column->addSpacing(18);

    std::optional<std::string> answer;
    auto* row = new QHBoxLayout();
    const auto add_button = [&](const char* label, bool value, const char* style) {
        auto* button = new QPushButton(qs(label), shell.frame);
        button->setAutoDefault(false);
        button->setProperty(POPUP_VALUE_PROPERTY, qs(Json(value).dump()));
        apply_style(button, style);
        row->addWidget(button);
        row->addSpacing(8);
        return button;
    };
    QPushButton* go = add_button("Continue", true, "Accent.TButton");
    QPushButton* cancel = add_button("Cancel", false, "Ghost.TButton");
    row->addStretch(1);
    column->addLayout(row);
    // Index 1 is Index, following the order of the loop above. The reference captures hold because
    // the method does not return until the dialog has closed, and the QPointer copy guards against
    // a dialog that is already destroyed.
    QObject::connect(go, &QPushButton::clicked, shell.popup, [&, popup] {
        answer = radios[1]->isChecked() ? CONTROLLER_PROFILE_INDEX : CONTROLLER_PROFILE_QUEST;
        if (popup) popup->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, shell.popup, [popup] {
        if (popup) popup->reject();
    });
    // Has to be set before the dialog is shown, because Qt hides a visible window when its flags
    // change.
    popup->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    host().popups().exec_raised_and_delete(popup);
    // Only Continue fills the answer, so cancelling keeps the profile that was remembered before.
    if (answer) controller_var.set(*answer);
    return answer;
}

// ---------------------------------------------------------------- page, detect, select

bool ReController::brannic_zip_step_allowed(const std::optional<std::string>& key) {
    // Common gate of the detect and select steps, with the acknowledgement asked before the page.
    // Unlike the upscaler path, which keeps an entry per game, brannic_page_opened is a single
    // flag shared by RE4 and RE9.
    if (!host().require_in_game_settings_acknowledged_for_setup(key)) return false;
    if (!brannic_page_opened) {
        host().popups().show_info("Open Brannic's Nexus page first, then download the zip.");
        return false;
    }
    return true;
}

// Opens the mod page for the selected game and unlocks the detect and select steps. The flag is
// set only after the handoff returns true, so a declined handoff or an exception leaves those
// steps locked.
void ReController::execute_open_brannic_page() {
    const std::optional<std::string> key = re4_or_re9(host());
    if (!key || !host().require_in_game_settings_acknowledged_for_setup(key)) return;
    const bool re4 = *key == "RE4";
    try {
        if (!host().popups().open_external_page_with_handoff(
                address_url(re4 ? BRANNIC_RE4VR_ADDRESS : BRANNIC_RE9VR_ADDRESS), re4 ? "Brannic RE4 VR Mod Page" : "Brannic RE9 VR Mod Page",
                "please download the mod zip, then return to the Hub and click Detect Downloaded Brannic Zip or "
                "Select Downloaded Zip to continue the installation."))
            return;
        brannic_page_opened = true;
        // For RE4 the opened page is also written to the saved hub state; for RE9 this method sets
        // just the flag in the controller.
        if (re4) {
            host().hub_state().set("re4_brannic_page_opened", true);
            host().save_state_safely();
        }
        host().set_status("Opened Brannic Nexus page", key);
        host().log("Opened Brannic Nexus page in your browser for " + *key + ".");
        host().refresh_details();
    } catch (const std::exception& e) {
        host().handle_error(std::string("Could not open Brannic Nexus page: ") + e.what());
    }
}

// Looks for the zip directly, without a background operation, and stores the first match that the
// finder for the game returns. On a miss it clears the path, offers the page again and explains
// which file is wanted.
void ReController::execute_detect_brannic_zip() {
    const std::optional<std::string> key = host().selected_game();
    if (!brannic_zip_step_allowed(key)) return;
    const bool re4 = key == std::optional<std::string>("RE4");
    const std::string game = re4 ? "RE4" : "RE9";
    StringVar& zip = brannic_zip_var;
    if (const auto found = re4 ? find_recent_brannic_re4_zip() : find_recent_brannic_zip()) {
        zip.set(*found);
        host().log("Detected Brannic " + game + " VR mod zip: " + *found);
        host().refresh_details();
        return;
    }
    // Cleared before any popup appears, so the panel behind the popups no longer shows an older
    // zip.
    zip.set("");
    host().refresh_details();
    // Opening the page is a convenience here: an exception is noted and dropped, so that the
    // explanation below is still shown.
    try {
        host().popups().open_external_page_with_handoff(
            address_url(re4 ? BRANNIC_RE4VR_ADDRESS : BRANNIC_RE9VR_ADDRESS), re4 ? "Brannic RE4 VR Mod Page" : "Brannic RE9 VR Mod Page",
            "please download the zip whose filename starts with " + game +
                "VR, then return to the Hub and click Detect again or Select Downloaded Zip.");
    } catch (...) {
        note_ignored_failure();
    }
    if (re4)
        host().popups().show_info(
            "Could not find Brannic's RE4 VR Fluffy mod zip in Downloads or Desktop.\n\nDo not use the RE4 Upscaler "
            "zip or the RE9VR zip here. The right file starts with RE4VR and contains modinfo.ini, so Fluffy can show "
            "the REFramework mod on the second launch.\n\nBrannic's RE4 Nexus page was opened again. Download the zip "
            "whose file name starts with RE4VR, then click Detect again or Select Downloaded Zip.",
            "Brannic RE4 Zip Not Found");
    else
        host().popups().show_info(
            "Could not find a valid Brannic RE9 VR mod zip in Downloads or Desktop.\n\nDo not use the RE4VR zip or "
            "the Upscaler zip here.\n\nBrannic's RE9 Nexus page was opened again. Download the zip whose file name "
            "starts with RE9VR, then click Detect again or Select Downloaded Zip.",
            "Brannic RE9 Zip Not Found");
}

void ReController::execute_select_brannic_zip() {
    const std::optional<std::string> key = host().selected_game();
    if (!brannic_zip_step_allowed(key)) return;
    const bool re4 = key == std::optional<std::string>("RE4");
    const std::string game = re4 ? "RE4" : "RE9";
    const std::optional<std::string> path = choose_zip_file("Select downloaded Brannic " + game + " VR mod zip");
    if (!path || path->empty()) return;
    try {
        // The returned names are not used. The call is made for its exception, which separates a
        // file that cannot be read as a zip from a readable zip with the wrong content; the second
        // case is reported by the inspection below with its own reason.
        zip_file_member_names(*path);
    } catch (const std::exception& e) {
        host().handle_error("Could not read selected zip: " + zip_read_error_text(e));
        return;
    }
    const ValidationResult check = re4 ? inspect_brannic_re4_zip(*path) : inspect_brannic_re9_zip(*path);
    if (!check.ok) {
        host().popups().show_error(check.reason);
        return;
    }
    // Stored only after both checks have passed, so a rejected file leaves the earlier selection
    // as it was.
    brannic_zip_var.set(normalize_path(*path));
    host().log("Selected Brannic " + game + " VR mod zip: " + *path);
    host().refresh_details();
}

// ---------------------------------------------------------------- install

void ReController::execute_install_brannic() {
    // Both games share these first checks and then part ways: RE4 hands its zip to Fluffy through
    // stage_re4_brannic, while RE9 is installed straight into the game root by a background
    // operation.
    const std::optional<std::string> key = re4_or_re9(host());
    if (!key || !host().require_in_game_settings_acknowledged_for_setup(key)) return;
    const std::optional<std::string> root = host().selected_game_root();
    if (!root || root->empty()) return;
    // Trimmed, so a path of blanks counts as no zip.
    const std::string zip = brannic_zip_var.trimmed();
    if (zip.empty()) {
        host().popups().show_info("Detect or select the downloaded Brannic " + *key + " VR mod zip first.");
        return;
    }
    if (*key == "RE4") {
        stage_re4_brannic(*root, zip);
        return;
    }
    // RE4 has already returned by now. The busy test comes before the profile dialog, so the user
    // does not answer a question for an install that cannot start.
    if (host().refuse_if_game_busy("RE9")) return;
    const std::optional<std::string> label = prompt_brannic_controller_profile();
    if (!label) return;
    // Copied out of the optionals because the worker lambda outlives this call.
    const std::string game_root = *root;
    const std::string controller = *label;
    host().run_game_operation<std::vector<HeldFile>>(
        "RE9",
        [this, game_root, zip, controller] {
            host().post_to_ui([this] { host().set_status("Installing Brannic RE9 VR mod...", std::string("RE9")); });
            std::vector<HeldFile> held;
            install_brannic_re9(game_root, zip, controller, &held);
            return held;
        },
        [this, zip, controller](std::vector<HeldFile> held) {
            host().log("RE9: Brannic RE9 VR mod install complete.", true);
            host().log("Controller profile: " + controller);
            host().log("Source zip: " + zip);
            // Path and page flag are reset together on success, so another install has to start
            // again from the page step. A failed install does not get here and keeps both.
            brannic_zip_var.set("");
            brannic_page_opened = false;
            Json details{{"controller", controller}};
            // Runs before the event is appended, so that what it adds to the details is logged
            // with the install.
            log_held_at_install(held, details);
            append_event_log("install_brannic", "RE9", details);
            add_re9_completion_item("Brannic RE9 VR mod");
            host().refresh_details();
            host().set_status("Brannic install complete - finish the RE9 guide popups", std::string("RE9"));
            // The guide's popups come next; the files held are said once, here.
            if (!held.empty())
                host().popups().show_info("Brannic RE9 VR mod install complete." + held_at_install_note(held));
        },
        "Brannic install failed");
}

// Copies the zip into Fluffy's mod folder, resets the saved progress of the steps that follow, and
// starts Fluffy so the user can enable the mod. It needs Fluffy installed and its RE4 game folder
// present, and checks these in that order because the second depends on the first.
void ReController::stage_re4_brannic(const std::string& root, const std::string& zip) {
    PopupToolkit& popups = host().popups();
    if (!is_re4_fluffy_installed(root)) {
        popups.show_info("Install Fluffy into the RE4 root first.");
        return;
    }
    if (!is_re4_fluffy_game_selected(root)) {
        popups.show_info("Launch Fluffy first, select Resident Evil 4 Remake, then close Fluffy. The Hub needs "
                         "Fluffy\\Games\\RE4R before it can copy the Brannic zip.");
        // Starts the missing game selection and stops. Nothing has been copied yet, so the install
        // step has to be run again afterwards.
        run_re4_fluffy_game_selection_step();
        return;
    }
    try {
        std::vector<HeldFile> held;
        // If the copy throws, the handler below reports it and none of the resets that follow have
        // happened, so the earlier progress stands.
        const std::string staged = copy_re4_brannic_zip_to_fluffy(root, zip, &held);
        host().log("RE4: Staged Brannic mod inside Fluffy's RE4 Mods folder.", true);
        host().log("Staged: " + staged);
        Json details{{"zip", file_name(zip)}};
        log_held_at_install(held, details);
        HubState& state = host().hub_state();
        brannic_page_opened = false;
        state.set("re4_brannic_page_opened", false);
        append_event_log("stage_brannic_re4", "RE4", details);
        // A newly staged mod has not been enabled yet, so the marks left by an earlier pass are
        // taken back: Fluffy closed after enabling, VR ready, and the DLSS choice. Without this
        // the guide could treat steps as done that belong to the previous zip.
        state.set("re4_fluffy_enable_closed", false);
        state.set("re4_vr_ready", false);
        // Null means not chosen yet. It is written directly because set_re4_dlss_choice ignores
        // everything except "installed" and "skipped".
        state.set("re4_dlss_choice", nullptr);
        clear_re4_vr_ready(root);
        // One save covers all the resets, and it comes before Fluffy is started, so a Hub closed
        // while the user is in Fluffy finds the new state on its next start.
        host().save_state_safely();

        relaunch_re4_fluffy_for_enable(
            "The Brannic mod zip has been copied into Fluffy's RE4 Mods folder.\n\nInside Fluffy, click REFramework, "
            "turn ON the RE4 VR mod, wait for Fluffy to finish copying files, then close Fluffy completely." +
            held_at_install_note(held));
    } catch (const std::exception& e) {
        host().handle_error(std::string("RE4 Brannic / Fluffy step failed: ") + e.what());
    }
}

// Leads from the prompt through the launch to the wait for Fluffy to close, with each stage
// started from the result of the one before. re4_waiting_for_fluffy_enable_close is true only
// during the wait, and both early exits set it to false and refresh the panel so that no stale
// wait is shown.
void ReController::relaunch_re4_fluffy_for_enable(const std::string& prompt) {
    const bool go = show_prelaunch_fluffy_prompt("Enable RE4 VR in Fluffy", prompt);
    if (!go) {
        re4_waiting_for_fluffy_enable_close = false;
        host().refresh_details();
        return;
    }
    // The rest runs in a callback once the launch result is known, so code placed after this call
    // cannot assume that Fluffy is running.
    launch_re4_fluffy([this](bool launched) {
        if (!launched) {
            re4_waiting_for_fluffy_enable_close = false;
            host().refresh_details();
            return;
        }
        host().log("RE4: Fluffy relaunched. Waiting for you to enable RE4 VR and close Fluffy...", true);
        // Raised before the wait is started, so the callback that lowers it cannot run ahead of
        // it.
        re4_waiting_for_fluffy_enable_close = true;
        set_re4_fluffy_status("Waiting for Fluffy to close after enabling RE4 VR", true);
        wait_for_fluffy_to_close_async(
            [this] {
                re4_waiting_for_fluffy_enable_close = false;
                bring_hub_back_after_fluffy();
                // Saved before the delayed continuation is scheduled, so the finished enable step
                // is kept even if the Hub is closed during the delay.
                host().hub_state().set("re4_fluffy_enable_closed", true);
                host().save_state_safely();
                host().log("RE4: Fluffy closed after enable step. Continuing RE4 setup.", true);
                set_re4_fluffy_status("Fluffy closed. Finishing RE4 setup...", true);
                // One start of the sequence: the guide's own start waits while this timer is set.
                re4_post_fluffy_retry_ =
                    host().after(fluffy_waits.close_step_delay_ms, [this] { continue_re4_post_fluffy_sequence(); });
                // Comes after the timer is stored, so a refresh that looks at it already finds the
                // continuation pending.
                host().refresh_details();
            },
            true);
    });
}

}  // namespace hub
