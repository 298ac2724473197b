/*
 * Runs the Ready or Not side of the window: choosing a VRO ZIP, copying its pak into the game,
 * updating or removing it, and keeping the game's card locked until the reveal. A button key
 * enters through on_flow_button, which picks an action; longer actions hand file work to the host
 * and write the result into the hub state in a second step. They then save and call
 * refresh_details, which takes a new snapshot from conditions() and derives texts, buttons and
 * guide from it. The saved ron_ values and the ZIP path text are shared by these steps, so
 * on_state_loaded has to fill the path before a snapshot can count a saved ZIP.
 */
#include "lanes/dedicated/ui/ron_controller.h"

#include <algorithm>
#include <array>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/detection.h"
#include "core/errors.h"
#include "core/event_log.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/restore_point.h"
#include "lanes/dedicated/dedicated_detect.h"
#include "lanes/dedicated/dedicated_probes.h"
#include "lanes/dedicated/ron_reveal.h"
#include "lanes/dedicated/ron_vro.h"
#include "lanes/dedicated/ui/dedicated_ui.h"
#include "platform/platform.h"
#include "ui/lane/unrecorded_prompt.h"
#include "ui/panel/component_section.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/popups.h"

namespace hub {
namespace {

// In the action section's web row, shown while an update is offered.
const std::array<FlowButtonSpec, 4> RON_UPDATE_BUTTONS = {{
    {"ron_update_open", "ron_update_open_button", "Check Ready or Not VRO for Update", STYLE_ALT, FlowAction::Lane,
     true},
    {"ron_update_detect", "ron_update_detect_button", "Detect VRO Zip", STYLE_GHOST, FlowAction::Lane, true},
    {"ron_update_select", "ron_update_select_button", "Select VRO Zip", STYLE_GHOST, FlowAction::Lane, true},
    {"ron_update_install", "ron_update_install_button", "Install / Update VRO Pak", STYLE_ACCENT, FlowAction::Lane,
     true},
}};

// These sit in the setup section, which disappears once the game is VR Ready. Detect, select and
// install have twins in the update row above that lead to the same handlers, so a new key in
// either table also needs a branch in on_flow_button.
const std::array<FlowButtonSpec, 5> RON_BUTTONS = {{
    {"ron_mod_open", "open_ron_mod_button", "Open Ready or Not VRO Nexus Page", STYLE_GHOST, FlowAction::Lane},
    {"ron_zip_detect", "detect_ron_zip_button", "Detect VRO Zip", STYLE_GHOST, FlowAction::Lane},
    {"ron_zip_select", "select_ron_zip_button", "Select VRO Zip", STYLE_GHOST, FlowAction::Lane},
    {"ron_pak_install", "install_ron_pak_button", "Install / Update VRO Pak", STYLE_ACCENT, FlowAction::Lane},
    {"ron_launch_options", "ron_launch_options_button", "Set Steam Launch Options", STYLE_ACCENT, FlowAction::Lane},
}};

constexpr const char* RON_NOT_DETECTED_HEADING = "Ready or Not Not Detected";
// Shared by the panel header, the guide and the popup of require_root, so a change of wording
// shows in all three.
constexpr const char* RON_NOT_DETECTED_TEXT =
    "Ready or Not is not detected. Install the Steam version, then refresh the game list.";
// The names the settings acknowledgement of Ready or Not was ever kept under.
constexpr const char* RON_SETTINGS_ACK_KEYS[] = {"RON", "Ready or Not", "ReadyOrNot", "ready_or_not"};

}  // namespace

RonController::RonController(LaneHost& host) : LaneController(host) {}

// The list is built on the first call and lives until the program ends, so callers may hold on to
// the reference.
const std::vector<std::string>& RonController::game_keys() {
    static const std::vector<std::string> keys = {RON_KEY};
    return keys;
}

// Compared as optionals, so having no game selected gives false rather than an error.
bool RonController::selected() const { return host().selected_game() == std::optional<std::string>(RON_KEY); }

// conditions() looks for the ZIP through ron_vro_zip_var, not through the saved state, so a saved
// path has to be copied over here or the ZIP would count as not chosen. No saved path becomes
// empty text. The next step stays blank until refresh_details works it out.
void RonController::on_state_loaded() {
    ron_vro_zip_var.set(host().hub_state().get_optional_string("ron_vro_zip_path").value_or(""));
    ron_next_step_var.set("");
}

// Held in memory, not in the hub state, to match the per-session rule below. A full uninstall
// resets it.
void RonController::on_settings_acknowledged(const std::string& game_key) {
    if (game_key == RON_KEY) ron_setup_notes_acknowledged_this_session = true;
}

bool RonController::settings_acknowledged_this_session(const std::string& game_key) const {
    return game_key == RON_KEY && ron_setup_notes_acknowledged_this_session;
}

SettingsAckRule RonController::settings_ack_rule(const std::string&) const {
    SettingsAckRule rule;
    rule.tick_text = "I understand. My game is updated, and Aim Assist Intensity is OFF.";
    rule.per_session = true;
    return rule;
}

// The detected path is tested again on every call, because the folder may have changed since
// detection. A path that fails the test or cannot be normalized gives no root, so callers have one
// empty case to handle.
std::optional<std::string> RonController::get_ron_root() {
    const std::optional<std::string> root = host().detected_game_paths().get(RON_KEY);
    if (!root || !validate_ron_root(*root)) return std::nullopt;
    try {
        return normalize_path(*root);
    } catch (...) {
        return std::nullopt;
    }
}

// Takes a fresh snapshot from disk and the saved state; nothing is cached, so call it again after
// changing either. Without a root it returns early: ZIP, page, update mode and launch choice are
// filled in, while the fields that depend on the game folder keep their defaults.
RonConditions RonController::conditions(const std::optional<std::string>& given) {
    RonConditions c;
    const std::optional<std::string> root = resolve_root(given);
    const HubState& state = host().hub_state();
    // Asks for a file on disk, not just a path, so a ZIP deleted after it was chosen stops
    // counting.
    c.zip = is_file_at(ron_vro_zip_var.trimmed());
    c.page_opened = state.get_bool("ron_mod_page_opened");
    c.update_mode = state.get_bool("ron_update_mode");
    c.launch_choice = get_ron_launch_option_choice(state);
    if (!root) return c;
    c.has_root = true;
    c.paks_dir_found = path_is_dir(to_path(get_ron_paks_dir(*root)));
    c.pak_installed = is_ron_vro_pak_installed(*root);
    // A pak without a manifest for this component counts as installed but not as the hub's own.
    c.hub_pak = c.pak_installed && manifest_exists(*root, RON_VRO_COMPONENT);
    // The saved flag is not enough by itself. If the flag is true and a launch choice is stored
    // but the pak was deleted by hand, pak_installed is false and so is vr_ready, which brings the
    // setup section back.
    c.vr_ready = path_is_dir(to_path(*root)) && c.pak_installed && state.get_bool("ron_vr_ready") &&
                 c.launch_choice.has_value();
    return c;
}

// A given root counts only when it passes the root test; else the detected one.
std::optional<std::string> RonController::resolve_root(const std::optional<std::string>& given) {
    if (given && validate_ron_root(*given)) {
        try {
            return normalize_path(*given);
        } catch (...) {
            note_ignored_failure();
        }
    }
    // Also reached when the given root passed the test but could not be normalized; that failure
    // is noted and the detected root is tried instead.
    return get_ron_root();
}

// ---------------------------------------------------------------- panel

void RonController::build_panel_sections(SelectedGamePanel& panel) {
    // The update buttons go into the shared web row rather than ron_frame, because refresh_details
    // hides that frame at VR Ready, which is when an update can be started.
    panel.add_flow_buttons(panel.shared_row(PanelRow::WebActions), RON_UPDATE_BUTTONS);
    ron_frame = add_component_section(panel, PanelPlace::AfterActions, {.pack = {.pad_before = 18}},
                                      {.title = "Ready or Not VRO Setup",
                                       .next_step = &ron_next_step_var,
                                       .rows = {RON_BUTTONS},
                                       .statuses = {&ron_vro_zip_var}})
                    .frame;
}

void RonController::hide_sections() {
    SelectedGamePanel& p = host().selected_panel();
    p.set_section_visible(ron_frame, false);
}

// Redraws the whole panel from one snapshot, so header, border, status and buttons agree with each
// other. The actions call it after changing and saving state; calling it earlier would draw the
// old values.
void RonController::refresh_details(const std::string& game_key, const std::optional<std::string>& given) {
    SelectedGamePanel& p = host().selected_panel();
    const std::optional<std::string> root = resolve_root(given);
    const RonConditions c = conditions(root);
    p.set_section_visible(p.action_section, true);
    p.set_details_border(c.vr_ready ? host().visual_color("success") : std::string("#262626"));
    host().set_selected_header("Ready or Not",
                               c.has_root ? "Detected Steam folder: " + *root : std::string(RON_NOT_DETECTED_TEXT));
    host().set_selected_status_items(ron_status_items(c));
    host().remember_status_signature();
    // on_flow_button has no branch for these shared buttons, so they are switched off here.
    for (const char* b : {"tarnvik_check", "tarnvik_install", "tarnvik_restore", "cancel_setup"})
        p.apply_button_view(b, {std::nullopt, std::nullopt, false});
    p.apply_button_view("open_folder", {std::nullopt, std::nullopt, c.has_root});
    // Tied to the pak and not to VR Ready, so a half-finished setup, or a pak the hub did not put
    // there, can be removed too.
    p.apply_button_view("full_uninstall", {std::nullopt, std::nullopt, c.pak_installed});
    host().apply_flow_button_visibility(game_key, root);
    // With no game folder there is no setup to show, but the guide still has to be updated, as it
    // carries the not-detected text.
    if (!c.has_root) {
        hide_sections();
        host().update_guided_step();
        return;
    }
    ron_next_step_var.set(ron_next_step_text(c));
    // The setup row and VR Ready exclude each other: once ready, further installs go through the
    // update row.
    p.set_section_visible(ron_frame, !c.vr_ready);
    host().refresh_cards();
    host().update_guided_step();
}

void RonController::update_guided_step(const std::string&, const std::optional<std::string>& given) {
    const std::optional<std::string> root = resolve_root(given);
    show_lane_guide(host(), root.has_value(), RON_NOT_DETECTED_TEXT,
                    root ? ron_guide_step(conditions(root)) : std::nullopt);
}

std::string RonController::ready_card_text(const std::string&, const std::string&) { return "Ready or Not VR Ready"; }

// Adds the chosen ZIP to the signature, so picking a different file changes it even when nothing
// else about the game did.
void RonController::append_status_signature(const std::string&, const std::string&, Json& signature) {
    signature.push_back(ron_vro_zip_var.trimmed());
}

FlowVisibility RonController::flow_visibility(const std::string&, const std::optional<std::string>& root) {
    return ron_flow_visibility(conditions(root));
}

// False means the key is not one of this lane's. True means an action was called, not that it
// succeeded: the handler may have stopped at a check or at a cancelled question.
bool RonController::on_flow_button(const std::string&, std::string_view key) {
    if (key == "ron_mod_open") on_open_ron_vro_page();
    else if (key == "ron_zip_detect" || key == "ron_update_detect") on_detect_ron_vro_zip();
    else if (key == "ron_zip_select" || key == "ron_update_select") on_select_ron_vro_zip();
    else if (key == "ron_pak_install" || key == "ron_update_install") on_install_ron_vro_pak();
    else if (key == "ron_launch_options") on_set_ron_launch_options();
    else if (key == "ron_update_open") on_check_ron_vro_update();
    else return false;
    return true;
}

// Returns true even when the player cancels or there is no pak, since the lane has dealt with the
// request either way.
bool RonController::full_uninstall(const std::string&) {
    lane_ron_full_mod_uninstall();
    return true;
}

// ---------------------------------------------------------------- actions

bool RonController::require_root(std::string& root) {
    // Writes to root on success and leaves it untouched otherwise. The player has already been
    // told when this returns false, so callers just return.
    const std::optional<std::string> r = get_ron_root();
    if (!r) {
        host().popups().show_info(RON_NOT_DETECTED_TEXT, RON_NOT_DETECTED_HEADING);
        return false;
    }
    root = *r;
    return true;
}

// Keeps the saved path and the shown path in step; no path is stored as JSON null and shown as
// empty text. It does not write to disk, so the caller follows it with save_state_safely.
void RonController::store_zip(const std::optional<std::string>& path) {
    host().hub_state().set("ron_vro_zip_path", path ? Json(*path) : Json());
    ron_vro_zip_var.set(QString::fromStdString(path.value_or("")));
}

void RonController::on_check_ron_vro_update() {
    if (!selected()) return;
    std::string root;
    if (!require_root(root)) return;
    // Checked before any state changes, because starting an update drops the chosen ZIP, which an
    // unfinished setup still needs.
    if (!conditions(root).vr_ready) {
        host().popups().show_info("Finish the Ready or Not VRO setup first. The update button is only available "
                                  "after Ready or Not is VR Ready.",
                                  "Ready or Not Not VR Ready");
        return;
    }
    HubState& state = host().hub_state();
    state.set("ron_update_mode", true);
    state.set("ron_mod_page_opened", true);
    // The old ZIP is forgotten so that the next install cannot reuse it; conditions().zip is false
    // until a new one is detected or selected. The pak, the ready flag and the launch choice are
    // left alone, so the game stays VR Ready meanwhile.
    store_zip(std::nullopt);
    host().save_state_safely();
    const std::string url = ron_vro_nexus_url();
    host().set_status("Opened Ready or Not VRO update page", RON_KEY);
    host().log("RON: Opened Ready or Not VRO Nexus page for update.");
    append_event_log("open_ron_vro_update_page", RON_KEY, Json{{"url", url}});
    host().popups().show_info(
        "The Hub will open the Ready or Not VRO Nexus page.\n\nDownload the newest VRO ZIP, then return to the Hub "
        "and click Detect VRO Zip or Select VRO Zip.\n\nThe Hub will check that the ZIP name starts with "
        "\"pakchunk98-VR_OR_NOT\" and that it contains \"pakchunk98-VR_OR_NOT_P.pak\". Updating overwrites only that "
        "pak and keeps your launch option choice.",
        "Check Ready or Not VRO for Update");
    platform::open_url(url);
    host().refresh_details();
}

// The acknowledgement comes first, then the root, then the question, and state changes only after
// a yes. Unlike the update path, this leaves update mode and keeps a ZIP that was already chosen.
void RonController::on_open_ron_vro_page() {
    if (!selected()) return;
    if (!host().require_in_game_settings_acknowledged_for_setup(std::string(RON_KEY))) return;
    std::string root;
    if (!require_root(root)) return;
    if (!host().popups().ask_open_page_cancel("The HUB is about to open the Ready or Not VRO Nexus page. Download the "
                                              "ZIP, then return to the Hub and click Detect VRO Zip.",
                                              "Open Ready or Not VRO Page", 900, 16))
        return;
    platform::open_url(ron_vro_nexus_url());
    HubState& state = host().hub_state();
    state.set("ron_mod_page_opened", true);
    state.set("ron_update_mode", false);
    host().save_state_safely();
    host().set_status("Opened Ready or Not VRO Nexus page", RON_KEY);
    host().log("RON: Opened Ready or Not VRO Nexus page.");
    host().refresh_details();
}

void RonController::on_detect_ron_vro_zip() {
    if (!selected()) return;
    host().run_game_operation<std::optional<std::string>>(
        RON_KEY, [] { return find_downloaded_ron_vro_zip(); },
        [this](std::optional<std::string> found) {
            if (!found) {
                // An unsuccessful search also clears a ZIP chosen earlier, in the saved state as
                // well as on screen.
                store_zip(std::nullopt);
                host().save_state_safely();
                host().popups().show_warning(
                    "No valid Ready or Not VRO ZIP was found in Downloads, Desktop, or the Hub downloads folder.\n\n"
                    "The ZIP filename must start with:\npakchunk98-VR_OR_NOT\n\nOpen the Nexus page again to "
                    "download it, or click Select VRO Zip and choose it manually.",
                    "Ready or Not VRO ZIP Not Found");
                host().refresh_details();
                return;
            }
            store_zip(found);
            // A ZIP found while the game is already VR Ready is taken as an update, even if the
            // update button was not used. When it is not ready, the flag keeps its value. Passing
            // no root makes conditions() use the detected one.
            if (conditions(std::nullopt).vr_ready) host().hub_state().set("ron_update_mode", true);
            host().save_state_safely();
            host().set_status("Ready or Not VRO ZIP detected", RON_KEY);
            host().log("RON: VRO ZIP detected: " + *found);
            append_event_log("detect_ron_vro_zip", RON_KEY, Json{{"path", *found}});
            host().refresh_details();
            host().popups().show_info("Ready or Not VRO ZIP detected:\n\n" + *found, "VRO ZIP Detected");
        },
        "Ready or Not VRO ZIP detection failed");
}

void RonController::on_select_ron_vro_zip() {
    if (!selected()) return;
    const std::string picked = ask_for_zip(host(), "Select Ready or Not VRO ZIP");
    // A cancelled file dialog leaves the earlier choice in place.
    if (picked.empty()) return;
    // The picked file is validated first, and the path that validation returns is what gets
    // stored. Storing happens in the second step, so a rejected file does not replace the earlier
    // choice.
    host().run_game_operation<std::string>(
        RON_KEY, [picked] { return validate_ron_vro_zip(picked); },
        [this](std::string path) {
            store_zip(path);
            if (conditions(std::nullopt).vr_ready) host().hub_state().set("ron_update_mode", true);
            host().save_state_safely();
            host().set_status("Ready or Not VRO ZIP selected", RON_KEY);
            host().log("RON: VRO ZIP selected: " + path);
            append_event_log("select_ron_vro_zip", RON_KEY, Json{{"path", path}});
            host().refresh_details();
        },
        "Selected Ready or Not VRO ZIP was not accepted");
}

void RonController::on_install_ron_vro_pak() {
    if (!selected()) return;
    if (!host().require_in_game_settings_acknowledged_for_setup(std::string(RON_KEY))) return;
    std::string root;
    if (!require_root(root)) return;
    // The snapshot must be taken before the copy. Suppose the ready flag is true and a launch
    // choice is saved, but the pak was deleted: vr_ready is false here, so the install counts as a
    // new setup. Taken after the copy, the same check would find the pak again and report VR
    // Ready.
    const RonConditions before = conditions(root);
    // The path is copied now and passed to both steps, so the file installed, saved and logged is
    // the same one even if the field changes in between.
    const std::string zip = ron_vro_zip_var.trimmed();
    host().run_game_operation<RonPakInstall>(
        RON_KEY,
        [this, zip, root] {
            host().post_log("RON: Installing the VRO pak...");
            return install_ron_vro_zip(zip, root);
        },
        [this, zip, root, before](RonPakInstall done) {
            HubState& state = host().hub_state();
            state.set("ron_vro_zip_path", zip);
            if (before.vr_ready && before.launch_choice) {
                state.set("ron_vr_ready", true);
            } else {
                // A first install or a repair goes back to the launch options step. Clearing the
                // popup flag lets the DLSS advice come up again; a stored launch choice is not
                // erased.
                state.set("ron_vr_ready", false);
                state.set("ron_dlss_popup_shown", false);
            }
            state.set("ron_update_mode", false);
            host().save_state_safely();
            const bool update = before.vr_ready || before.update_mode;
            host().set_status(update ? "Ready or Not VRO pak updated" : "Ready or Not VRO pak installed", RON_KEY);
            host().log((done.overwrote ? "RON: VRO pak overwritten at " : "RON: VRO pak installed at ") +
                       done.pak_path);
            append_event_log("install_ron_vro_pak", RON_KEY,
                             Json{{"game_root", root},
                                  {"zip", zip},
                                  {"overwrote", done.overwrote},
                                  {"update_mode", before.update_mode},
                                  {"kept_vr_ready", before.vr_ready}});
            host().refresh_details();
            if (update)
                host().popups().show_info(
                    "The Ready or Not VRO update succeeded. The Hub overwrote only pakchunk98-VR_OR_NOT_P.pak.\n\nYour "
                    "launch option choice was kept and Ready or Not remains VR Ready.",
                    "Ready or Not VRO Updated");
            else if (done.overwrote)
                host().popups().show_info("The existing pakchunk98-VR_OR_NOT_P.pak was overwritten with the selected "
                                          "Nexus ZIP.\n\nNext, set the Steam launch options.",
                                          "Ready or Not VRO Pak Updated");
            else
                host().popups().show_info("pakchunk98-VR_OR_NOT_P.pak was copied into ReadyOrNot\\Content\\Paks.\n\n"
                                          "Next, set the Steam launch options.",
                                          "Ready or Not VRO Pak Installed");
        },
        "Ready or Not VRO pak install failed");
}

// The flag is saved before anything is asked, so answering no, or having no address to offer,
// still counts as shown. The flag is not tested here, so calling this twice asks twice. Installing
// on a game that is not VR Ready, or a full uninstall, clears it.
void RonController::show_ron_dlss_recommendation_popup() {
    host().hub_state().set("ron_dlss_popup_shown", true);
    host().save_state_safely();
    const std::string dlss_swapper = address_url(RON_DLSS_SWAPPER_ADDRESS);
    if (dlss_swapper.empty()) return;  // nothing to point at
    if (host().popups().ask_yes_no(
            std::string("NVIDIA graphics card owners: the latest DLSS is highly recommended for performance and "
                        "image quality.\nDownload DLSS Swapper here:\n") +
                dlss_swapper +
                "\n\nSelect v3.10.4 or newer for DLSS and DLSS Frame Generation. For preset, select J.\n\n"
                "**Important:**\nEnable DLSS in the Ready or Not game settings by switching DLSS to Balanced.\n\n"
                "Open the DLSS Swapper releases page now?",
            "DLSS Highly Recommended"))
        platform::open_url(dlss_swapper);
}

// Works out what can be removed, asks once, then removes and resets the setup. Everything before
// run_game_operation only reads, so leaving at any of the early returns changes neither files nor
// state.
void RonController::lane_ron_full_mod_uninstall() {
    if (!selected()) return;
    std::string root;
    if (!require_root(root)) return;
    if (!is_ron_vro_pak_installed(root)) {
        host().popups().show_info("The Ready or Not VRO pak is not currently detected.", "VRO Pak Not Found");
        return;
    }
    // A pak changed since the install (a newer one put in by hand) is kept: the question names
    // it once, under what stays.
    const std::vector<std::string> changed = game_files_changed_since_install(root);
    // Compares the last part of each path and ignores letter case, so neither the folder in front
    // nor a differently cased name hides the pak.
    const bool pak_changed = std::any_of(changed.begin(), changed.end(), [](const std::string& c) {
        return iequals(path_utf8(to_path(c).filename()), RON_EXPECTED_PAK);
    });
    // A pak no record of the hub's names (the player's own, one a full uninstall kept, an earlier
    // version's) goes only on the user's word.
    const std::string unrecorded = ron_unrecorded_pak(root);
    // Stays at its default when the hub has a record of the pak. It is replaced only by the
    // player's answer about an unrecorded file, and is then handed to the removal.
    UnrecordedConsent consent;
    if (!unrecorded.empty()) {
        const std::optional<UnrecordedConsent> answer = confirm_removal(
            host().popups(),
            "**Full Mod Uninstall for Ready or Not VRO**\n\nThe Hub has no record of installing the pak in the "
            "game: it may be your own, or one an earlier version of the Hub put there. No other Ready or Not files "
            "will be removed.",
            "Full Mod Uninstall", {unrecorded}, {}, root);
        // No answer means the question was cancelled, which ends the uninstall before any file is
        // touched.
        if (!answer) return;
        consent = *answer;
    } else {
        const std::string plan = pak_changed ? "**Full Mod Uninstall for Ready or Not VRO**\n\nThe Hub will remove no "
                                               "Ready or Not file: the pak changed since the Hub installed it."
                                             : "**Full Mod Uninstall for Ready or Not VRO**\n\nThe Hub will remove "
                                               "only this pak file:\n\npakchunk98-VR_OR_NOT_P.pak\n\nNo other Ready "
                                               "or Not files will be removed.";
        if (!host().popups().ask_yes_no(plan + changed_files_note(listed_game_paths(root, changed)) + "\n\nContinue?",
                                        "Full Mod Uninstall"))
            return;
    }
    host().run_game_operation<RonPakRemoval>(
        RON_KEY, [root, consent] { return remove_ron_vro_pak(root, consent); },
        [this](RonPakRemoval done) {
            const RemovalOutcome& outcome = done.outcome;
            HubState& state = host().hub_state();
            // The setup is reset whatever the outcome lists hold. A pak that was kept therefore
            // shows as installed but not VR Ready, because the ready flag and the launch choice
            // are both gone.
            store_zip(std::nullopt);
            state.set("ron_launch_option_choice", Json());
            for (const char* flag : {"ron_mod_page_opened", "ron_vr_ready", "ron_dlss_popup_shown", "ron_update_mode"})
                state.set(flag, false);
            // Both forms of the acknowledgement have to go: this session's flag and the saved
            // entries under every listed name. If one stayed behind, the settings notes could
            // still pass as accepted in the next setup.
            ron_setup_notes_acknowledged_this_session = false;
            Json& acks = state.object_at("settings_acknowledged");
            for (const char* k : RON_SETTINGS_ACK_KEYS) acks.erase(k);
            host().save_state_safely();
            // Each the pak's one kind: removed, the earlier pak back, or kept as it changed.
            Json details{{"removed", !outcome.removed.empty()}, {"settings_ack_cleared", true}};
            // These keys are added only when their list has entries. The first is a plain yes, the
            // other three are counts, so one kept file is logged as kept: 1.
            if (!outcome.put_back.empty()) details["put_back"] = true;
            if (!outcome.kept.empty()) details["kept"] = outcome.kept.size();
            if (!outcome.held.empty()) details["held"] = outcome.held.size();
            if (!outcome.left_unrecorded.empty()) details["left_at_your_choice"] = outcome.left_unrecorded.size();
            append_event_log("ron_full_mod_uninstall", RON_KEY, details);
            const RonRemovalWords words = ron_removal_words(done);
            // The status line and the banner said "VR Ready" until now; the popup below tells the rest.
            host().set_status(words.status, RON_KEY, false);
            for (const std::string& line : words.log) host().log(line);
            host().refresh_details();
            if (words.warning)
                host().popups().show_warning(words.message, words.heading);
            else
                host().popups().show_info(words.message, words.heading);
            // The player may pick another game during the 150 ms, so the selection is checked
            // again before the settings warning is raised.
            host().after(150, [this] {
                if (selected()) host().maybe_show_in_game_settings_warning(RON_KEY);
            });
        },
        "Ready or Not VRO uninstall failed");
}

// ---------------------------------------------------------------- reveal card

bool RonController::is_ron_mystery_locked_for_ui(const std::optional<std::string>& game_key) const {
    // Locks this one game and only until the reveal; another key, or no key at all, compares
    // unequal and is not locked.
    return game_key == std::optional<std::string>(RON_KEY) && is_ron_reveal_locked();
}

bool RonController::is_locked_for_ui(const std::string& game_key) const {
    return is_ron_mystery_locked_for_ui(game_key);
}

// True tells the caller to drop the selection, and the popup has by then explained why.
bool RonController::refuse_selection(const std::string& game_key) {
    if (!is_ron_mystery_locked_for_ui(game_key)) return false;
    show_ron_mystery_popup();
    return true;
}

// The time in this text is fixed and not derived from the reveal lock, so the two have to be
// changed together.
void RonController::show_ron_mystery_popup() {
    host().popups().show_info("A new VR Hub game unlocks Thursday, June 11 at 10 AM PT / 6 PM UK.\n\nCheck back then "
                              "and refresh the game list if the Hub is already open.",
                              "Mystery Game Coming Soon");
}

void RonController::on_startup_timers() { schedule_ron_mystery_reveal_refresh(); }

// Any earlier timer is cancelled first, so repeated calls do not leave several reveals pending. A
// failed cancel is noted and scheduling goes on. When there is no delay to wait for, no timer is
// set.
void RonController::schedule_ron_mystery_reveal_refresh() {
    try {
        ron_mystery_reveal_after_id.cancel();
    } catch (...) {
        note_ignored_failure();
    }
    const std::optional<int> delay = ron_reveal_timer_delay_ms();
    if (!delay) return;
    ron_mystery_reveal_delay_ms = *delay;
    // The handle is kept so that the next call can cancel this timer.
    ron_mystery_reveal_after_id = host().after(*delay, [this] { on_ron_mystery_reveal_timer(); });
}

void RonController::on_ron_mystery_reveal_timer() {
    // This timer has just fired, so its handle is dropped before a new one may be scheduled.
    ron_mystery_reveal_after_id = TimerHandle();
    // Firing does not prove that the reveal has come. If the lock still holds, a new delay is
    // worked out and the wait starts again.
    if (is_ron_reveal_locked()) {
        schedule_ron_mystery_reveal_refresh();
        return;
    }
    // Carries either the detected paths or the error text. The background step catches its own
    // exceptions and returns them as text, so the receiving step can report them.
    struct Answer {
        std::optional<DetectedPaths> paths;
        std::string error;
    };
    host().run_in_background<Answer>(
        [] {
            try {
                return Answer{detect_all_games(), {}};
            } catch (const std::exception& e) {
                return Answer{std::nullopt, e.what()};
            }
        },
        [this](Answer answer) {
            try {
                // Turning the text back into an exception sends a failed detection through the
                // same handler as a failed refresh. It is thrown before the paths are replaced, so
                // the earlier paths and cards stay as they were.
                if (!answer.paths) throw HubError(answer.error);
                // The new paths must be in place before rebuild_cards, or the cards would be drawn
                // from the old detection.
                host().detected_game_paths() = std::move(*answer.paths);
                if (selected()) host().deselect_game();
                host().rebuild_cards();
                host().set_status("Mystery game unlocked: Ready or Not", std::nullopt, false);
            } catch (const std::exception& e) {
                try {
                    // Logging can throw as well; the inner catch keeps that from escaping the
                    // callback.
                    host().log(std::string("Ready or Not mystery reveal refresh failed: ") + e.what());
                } catch (...) {
                    note_ignored_failure();
                }
            }
        },
        "Ready or Not mystery reveal refresh failed");
}

}  // namespace hub
