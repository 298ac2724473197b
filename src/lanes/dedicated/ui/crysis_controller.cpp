/*
 * Finds and confirms the original Crysis folder, leads the user through the Crysis VR release page
 * and installer, and later starts the mod's own uninstaller. Button presses arrive at
 * on_flow_button; folder detection, installer hashing and program starts run on a worker and hand
 * their result to a follow-up on this controller. The hub state keeps the root, the installer path
 * and the page-opened flag, mirrored in part by detected_game_paths and crysis_installer_var.
 * Handlers change that state first and then call the host's refresh_details, because the status,
 * buttons and guide are all worked out afresh from it.
 */
#include "lanes/dedicated/ui/crysis_controller.h"

#include <array>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/errors.h"
#include "core/event_log.h"
#include "core/fs_util.h"
#include "core/hosts.h"
#include "core/hub_update.h"
#include "core/verified_download.h"
#include "lanes/dedicated/dedicated_detect.h"
#include "lanes/dedicated/ui/crysis_view.h"
#include "platform/platform.h"
#include "ui/panel/component_section.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/popups.h"

namespace hub {
namespace {

constexpr const char* CRYSIS_KEY = "CRYSIS";
constexpr const char* CRYSIS_NOT_DETECTED_HEADING = "Crysis Not Detected";
// Shown by the release, launch and uninstall steps, which all stop here when get_crysis_root gives
// nothing.
constexpr const char* DETECT_FIRST = "Detect Original Crysis first.";

// The first string of each row is the key that on_flow_button compares, so a new or renamed row
// needs the matching branch there. Without one, on_flow_button returns false and the press does
// nothing in this lane.
const std::array<FlowButtonSpec, 5> CRYSIS_BUTTONS = {{
    {"crysis_detect", "detect_crysis_button", "Detect Original Crysis", STYLE_ACCENT, FlowAction::Lane},
    {"crysis_release_open", "open_crysis_release_button", "Open Crysis VR Release", STYLE_GHOST, FlowAction::Lane},
    {"crysis_installer_detect", "detect_crysis_installer_button", "Detect Crysis VR Installer", STYLE_GHOST,
     FlowAction::Lane},
    {"crysis_installer_select", "select_crysis_installer_button", "Select Installer", STYLE_GHOST, FlowAction::Lane},
    {"crysis_installer_launch", "launch_crysis_installer_button", "Launch Installer", STYLE_ACCENT, FlowAction::Lane},
}};

// Gives the file dialogs the top-level window around the details panel as their parent. With no
// panel widget it returns null, and the dialog is asked for without a parent.
QWidget* crysis_dialog_parent(LaneHost& host) {
    QWidget* panel = host.selected_panel().details_inner.data();
    return panel ? panel->window() : nullptr;
}


// Builds the details object for the event log from key and value pairs. If a key is given twice,
// the later value replaces the earlier one.
Json crysis_details(std::initializer_list<std::pair<const char*, Json>> items) {
    Json d = Json::object();
    for (const auto& [k, v] : items) d[k] = v;
    return d;
}

}  // namespace

// The address can be empty, so on_open_crysis_vr_release tests for that before it offers to open
// anything.
std::string crysis_vr_release_page() { return address_url("crysis_vr_release_page"); }

CrysisController::CrysisController(LaneHost& host) : LaneController(host) {}

// The list is built once, on the first call, and lives until the program ends, so the returned
// reference stays valid.
const std::vector<std::string>& CrysisController::game_keys() {
    static const std::vector<std::string> keys = {CRYSIS_KEY};
    return keys;
}

// With no game selected the comparison is simply false. The handlers ask this again after slow
// work, since the user may have moved to another game by then.
bool CrysisController::crysis_selected() const {
    return host().selected_game() == std::optional<std::string>(CRYSIS_KEY);
}

// ---------------------------------------------------------------- folder

void CrysisController::on_detection_done() { restore_saved_crysis_path(); }

// Puts the saved state back in use at the end of the host's detection pass and starts a fresh
// search only if the restore asks for one. The installer label is set after the restore, because
// the restore may change the saved path.
void CrysisController::restore_saved_crysis_path() {
    const CrysisRestore r = restore_saved_crysis_state(host().hub_state());
    host().detected_game_paths().set(CRYSIS_KEY, r.detected);
    // The state is written out only when the restore changed something, so an ordinary start
    // causes no save here.
    if (r.state_changed) host().save_state_safely();
    // The frame shows the installer that survived the clean-up.
    crysis_installer_var.set(
        QString::fromStdString(host().hub_state().get_optional_string("crysis_installer_path").value_or("")));
    if (!r.redetect) return;
    // Steam, then the GOG walk: slow on a large drive, so it runs on a worker.
    host().run_in_background<CrysisDetection>([] { return detect_crysis_install_root(); },
                                              [this](CrysisDetection found) { finish_crysis_redetection(found); },
                                              "Crysis detection failed");
}

// Takes the result of the search started by restore_saved_crysis_path. It drops the result if
// nothing was found or if the state already holds a root that validates. Unlike
// finish_detect_crysis_root it shows no message and asks for no folder.
void CrysisController::finish_crysis_redetection(const CrysisDetection& found) {
    // A folder the user confirmed meanwhile wins over the late answer.
    if (!found.root || validate_crysis_root(host().hub_state().get_optional_string("crysis_game_root").value_or("")))
        return;
    apply_crysis_redetection(host().hub_state(), found);
    const std::string root = normalize_path(*found.root);
    host().detected_game_paths().set(CRYSIS_KEY, root);
    host().save_state_safely();
    append_event_log("redetect_crysis_root", CRYSIS_KEY, crysis_details({{"source", found.source}, {"path", root}}));
    host().refresh_cards();
    // The user did not ask for this search, so another game may be on screen. The cards are
    // refreshed in either case, the details only when they belong to Crysis.
    if (crysis_selected()) host().refresh_details();
}

// The shared way in for a folder found by a requested search or picked by hand. The check comes
// before any change, so a refused folder throws and leaves the earlier root in place. Callers
// should go on with the returned path, which is the normalized one that was stored.
std::string CrysisController::save_crysis_root(const std::string& game_root) {
    if (!validate_crysis_root(game_root)) throw HubError(CRYSIS_ROOT_REFUSED_MESSAGE);
    const std::string root = normalize_path(game_root);
    host().detected_game_paths().set(CRYSIS_KEY, root);
    host().hub_state().set("crysis_game_root", root);
    host().save_state_safely();
    return root;
}

// Looks in the in-memory paths first and in the saved state only when there is no entry there. The
// folder is validated on every call, so one that was moved or deleted after detection gives
// nullopt here instead of failing in a later step.
std::optional<std::string> CrysisController::get_crysis_root() {
    std::optional<std::string> root = host().detected_game_paths().get(CRYSIS_KEY);
    if (!root) root = host().hub_state().get_optional_string("crysis_game_root");
    if (!root || !validate_crysis_root(*root)) return std::nullopt;
    const std::string n = normalize_path(*root);
    // A read with a side effect: the normalized path goes back into the in-memory paths, so a root
    // that came from the saved state is found there next time.
    host().detected_game_paths().set(CRYSIS_KEY, n);
    return n;
}

// The key argument is ignored here and in selected_root because the lane serves a single game.
// Both therefore give the same validated root.
std::optional<std::string> CrysisController::find_root_on_selection(const std::string&) { return get_crysis_root(); }

std::optional<std::string> CrysisController::selected_root(const std::string&) { return get_crysis_root(); }

// Selecting Crysis without a valid root starts the search by itself. The result is true even when
// the root is known and nothing was started.
bool CrysisController::selection_followup(const std::string&, bool) {
    on_detect_crysis_root_if_needed();
    return true;
}

// ---------------------------------------------------------------- panel and guide

void CrysisController::build_panel_sections(SelectedGamePanel& panel) {
    // The section receives the addresses of crysis_next_step_var and crysis_installer_var, so
    // later code only sets those two members to change the text. They must stay alive for as long
    // as the section uses them.
    crysis_frame = add_component_section(panel, PanelPlace::AfterActions, {.pack = {.pad_before = 18}},
                                         {.title = "Crysis VR Installer Setup",
                                          .next_step = &crysis_next_step_var,
                                          .rows = {CRYSIS_BUTTONS},
                                          .statuses = {&crysis_installer_var}})
                       .frame;
}

// The details, the guide and the button visibility all take their input from here, which keeps
// them in agreement about the same root, flag and installer. The root is used as given, so a
// caller that wants the fallback to get_crysis_root must apply it first.
CrysisViewInput CrysisController::view_input(const std::optional<std::string>& root) {
    return read_crysis_view_input(root, host().hub_state().get_bool("crysis_vr_installer_page_opened"),
                                  crysis_installer_var.trimmed());
}

void CrysisController::hide_sections() {
    SelectedGamePanel& p = host().selected_panel();
    p.set_section_visible(crysis_frame, false);
}

// Redraws the whole details area from one input taken at the start, so the title, border, status
// items and buttons describe the same moment. A root passed in is used as it is; otherwise
// get_crysis_root supplies one.
void CrysisController::refresh_details(const std::string& game_key, const std::optional<std::string>& given) {
    SelectedGamePanel& p = host().selected_panel();
    const std::optional<std::string> root = given ? given : get_crysis_root();
    const CrysisViewInput in = view_input(root);
    const CrysisView v = build_crysis_view(in);

    // The Crysis frame is spared here because its own visibility is settled further down, once the
    // view is known.
    p.hide_lane_sections_except({crysis_frame});
    p.set_section_visible(p.action_section, true);
    host().set_selected_header(v.title, v.path_line);
    // The border takes the success colour only when the VR files are in place; in every other
    // state it is dark grey.
    p.set_details_border(in.vr_ready() ? host().visual_color("success") : std::string("#262626"));
    p.hide_prominent_status_frame();
    crysis_next_step_var.set(QString::fromStdString(v.next_step));
    host().set_selected_status_items(v.items);
    host().remember_status_signature();

    // A frame that is already shown is left alone and not shown a second time; hiding needs no
    // such test.
    if (!v.frame_visible)
        p.set_section_visible(crysis_frame, false);
    else if (!p.is_section_shown(crysis_frame))
        p.set_section_visible(crysis_frame, true);

    host().apply_flow_button_visibility(game_key, root);
    // These settings follow the general flow button pass, so they have the last word on the
    // buttons they name. The four in this loop have no use in the Crysis lane and are always
    // switched off.
    for (const char* b : {"tarnvik_check", "tarnvik_install", "tarnvik_restore", "cancel_setup"})
        p.apply_button_view(b, {std::nullopt, std::nullopt, false});
    p.apply_button_view("open_folder", {std::nullopt, std::nullopt, root.has_value()});
    // Needs both the VR files and the mod's uninstaller. With CrysisVR.exe in place but no
    // uninstaller, the button stays off, since the Hub does not delete the mod's files itself.
    p.apply_button_view("full_uninstall", {std::nullopt, std::nullopt, in.vr_ready() && in.uninstaller});
    host().refresh_cards();
    host().update_guided_step();
}

// Uses the same fallback for a missing root as refresh_details, so the guide and the details do
// not disagree about whether the game was found.
void CrysisController::update_guided_step(const std::string&, const std::optional<std::string>& root) {
    const CrysisGuideStep step = crysis_guided_step(view_input(root ? root : get_crysis_root()));
    // A hidden step must return here, or the update below would fill the panel that was just
    // hidden.
    if (step.hidden) {
        host().hide_guide_panel();
        return;
    }
    host().update_guide_panel(step.step, step.message, step.detail, host().visual_color("accent"),
                              GuideKeys{step.button_key});
}

std::string CrysisController::ready_card_text(const std::string&, const std::string&) { return "Crysis VR Ready"; }

std::string CrysisController::not_ready_card_text(const std::string&) {
    std::string text = CRYSIS_CARD_PLATFORM_LABEL;  // appended, not added: GCC 12 warns falsely on the sum here
    text += " \u2022 Click to detect";
    return text;
}

std::string CrysisController::supported_platform_label(const std::string&) { return CRYSIS_PLATFORM_LABEL; }

std::string CrysisController::not_detected_message(const std::string&) { return CRYSIS_NOT_DETECTED_MESSAGE; }

// Adds the two view inputs that the root does not reveal. Choosing another installer or opening
// the release page changes the signature even though the game folder stays the same.
void CrysisController::append_status_signature(const std::string&, const std::string&, Json& signature) {
    signature.push_back(crysis_installer_var.trimmed());
    signature.push_back(host().hub_state().get_bool("crysis_vr_installer_page_opened"));
}

// Has no fallback to get_crysis_root, unlike refresh_details and update_guided_step: a missing
// root counts as not detected. refresh_details passes the host its already resolved root for this
// reason.
FlowVisibility CrysisController::flow_visibility(const std::string&, const std::optional<std::string>& root) {
    return crysis_flow_visibility(view_input(root));
}

// Compares against the keys in CRYSIS_BUTTONS. A key that is not listed runs nothing and gives
// false, while a known key gives true even if its handler stops early or the user cancels.
bool CrysisController::on_flow_button(const std::string&, std::string_view button_key) {
    if (button_key == "crysis_detect") on_detect_crysis_root();
    else if (button_key == "crysis_release_open") on_open_crysis_vr_release();
    else if (button_key == "crysis_installer_detect") on_detect_crysis_vr_installer();
    else if (button_key == "crysis_installer_select") on_select_crysis_vr_installer();
    else if (button_key == "crysis_installer_launch") on_launch_crysis_vr_installer();
    else return false;
    return true;
}

// True means that the lane has dealt with the request, not that the mod is gone: it is also
// returned when the user says no or no uninstaller is found.
bool CrysisController::full_uninstall(const std::string&) {
    lane_crysis_full_mod_uninstall();
    return true;
}

// ---------------------------------------------------------------- detect the folder

void CrysisController::on_detect_crysis_root_if_needed() {
    // Because get_crysis_root validates, a saved folder that has since vanished also leads to a
    // new search.
    if (crysis_selected() && !get_crysis_root()) on_detect_crysis_root();
}

void CrysisController::on_detect_crysis_root() {
    if (!crysis_selected()) return;
    host().set_status("Detecting Original Crysis...", CRYSIS_KEY, false);
    // The worker function captures nothing, so the search touches no controller state. Saving,
    // messages and the folder dialog are left to finish_detect_crysis_root.
    host().run_game_operation<CrysisDetection>(
        CRYSIS_KEY, [] { return detect_crysis_install_root(); },
        [this](CrysisDetection found) { finish_detect_crysis_root(found); }, "Crysis detection failed");
}

// Ends a requested search in one of three ways: the found folder is saved, the user picks one by
// hand, or the user cancels. The try block spans both saves because save_crysis_root throws on a
// folder it refuses.
void CrysisController::finish_detect_crysis_root(const CrysisDetection& found) {
    PopupToolkit& ui = host().popups();
    try {
        // A found folder is saved even if the user has switched to another game meanwhile; only
        // the message is held back in that case.
        if (found.root) {
            const std::string root = save_crysis_root(*found.root);
            host().set_status("Crysis detected via " + found.source, CRYSIS_KEY);
            host().log("CRYSIS: Detected via " + found.source + ": " + root, true);
            append_event_log("detect_crysis_root", CRYSIS_KEY,
                             crysis_details({{"source", found.source}, {"path", root}}));
            host().refresh_details();
            if (crysis_selected())
                ui.show_info("Original Crysis detected via " + found.source + ":\n\n" + root, "Crysis Detected");
            return;
        }
        // Asking for a folder makes sense only while Crysis is still on screen, so a failed search
        // ends silently after a switch.
        if (!crysis_selected()) return;
        ui.show_info(
            "The Hub could not automatically find your Crysis install.\n\nMake sure Crysis is installed. If it is, "
            "you can point the Hub to the original Crysis root folder yourself in the next step.\n\nImportant: This "
            "must be the original 2007 Crysis 1. The Crysis VR mod does not work with Crysis Remastered.",
            CRYSIS_NOT_DETECTED_HEADING);
        const std::optional<std::string> picked =
            host().ask_for_path({.title = "Select your original Crysis root folder",
                                 .folder = true,
                                 .parent = crysis_dialog_parent(host())});
        // No answer and an empty path both count as cancelling, and nothing is saved.
        if (!picked || picked->empty()) {
            host().set_status("Crysis detection canceled", CRYSIS_KEY);
            host().refresh_details();
            return;
        }
        // A hand-picked folder goes through the same check as a found one. If it is refused, the
        // catch below reports it and the user has to start the detection again, as there is no
        // second prompt.
        const std::string root = save_crysis_root(*picked);
        host().set_status("Crysis detected from manual folder selection", CRYSIS_KEY);
        host().log("CRYSIS: Manual folder selected: " + root, true);
        append_event_log("detect_crysis_root", CRYSIS_KEY,
                         crysis_details({{"source", CRYSIS_SOURCE_MANUAL}, {"path", root}}));
        host().refresh_details();
        ui.show_info("Original Crysis folder confirmed:\n\n" + root, "Crysis Detected");
    } catch (const std::exception& e) {
        host().handle_error(std::string("Crysis detection failed: ") + e.what());
    }
}

// ---------------------------------------------------------------- release page and installer

void CrysisController::set_installer_path(const std::optional<std::string>& path) {
    // Keeps the saved state and the label in step. No path is stored as JSON null and shown as an
    // empty string. Both need changing together, because the view and the launch read the label
    // while the next start reads the saved state.
    host().hub_state().set("crysis_installer_path", path ? Json(*path) : Json(nullptr));
    host().save_state_safely();
    crysis_installer_var.set(QString::fromStdString(path.value_or("")));
}

void CrysisController::on_open_crysis_vr_release() {
    if (!crysis_selected()) return;
    PopupToolkit& ui = host().popups();
    // The folder has to be known first, so the user does not fetch an installer for a game that
    // the Hub cannot find.
    if (!get_crysis_root()) {
        ui.show_info(DETECT_FIRST, CRYSIS_NOT_DETECTED_HEADING);
        return;
    }
    if (crysis_vr_release_page().empty()) {
        // The installer can still come from elsewhere: the detect step finds it or asks for it.
        ui.show_info(unset_address_message("the Crysis VR mod release page",
                                           "If you have the Crysis VR installer (.exe) from elsewhere, put it in your "
                                           "Downloads folder and click Detect Crysis VR Installer."),
                     "Open Crysis VR Release");
        // The flag is set although no page was opened. view_input reads it to choose the next
        // step, and with no address to open it would otherwise never be set.
        host().hub_state().set("crysis_vr_installer_page_opened", true);
        host().save_state_safely();
        host().refresh_details();
        return;
    }
    // Cancelling leaves the flag as it was, so the step is still open.
    if (!ui.ask_open_page_cancel(
            "The Hub will open the Crysis VR mod release page.\n\nDownload the installer (.exe) from the mod "
            "author's release page, then come back to the Hub and click Detect Crysis VR Installer.",
            "Open Crysis VR Release", 900, 18))
        return;
    const platform::LaunchResult r = platform::open_url(crysis_vr_release_page());
    if (!r.ok) {
        host().handle_error("Could not open the Crysis VR release page: " + r.error);
        return;
    }
    // Set only after the browser call succeeded; a failed open returns above and the user can try
    // the same step again.
    host().hub_state().set("crysis_vr_installer_page_opened", true);
    host().save_state_safely();
    host().set_status("Opened Crysis VR release page", CRYSIS_KEY);
    host().log("CRYSIS: Opened Crysis VR release page.");
    host().refresh_details();
}

void CrysisController::on_detect_crysis_vr_installer() {
    if (!crysis_selected()) return;
    try {
        const std::optional<std::string> found = find_downloaded_crysis_vr_installer();
        if (!found) {
            // An unsuccessful search also clears an installer that was chosen earlier, even one
            // selected by hand, so the label and the launch step no longer refer to it.
            set_installer_path(std::nullopt);
            host().popups().show_warning(
                "Could not find a Crysis VR installer in Downloads, Desktop, or the Hub downloads folder.\n\nOpen the "
                "mod author's release page again to download it anew, or click Select Installer and choose the "
                "downloaded .exe yourself.",
                "Installer Not Found");
            host().refresh_details();
            return;
        }
        // Finding a file is not enough, it must also pass the check. If the check throws,
        // set_installer_path is not reached and the earlier choice remains.
        const std::string path = validate_crysis_vr_installer(*found);
        set_installer_path(path);
        host().set_status("Crysis VR installer detected", CRYSIS_KEY);
        host().log("CRYSIS: Crysis VR installer detected: " + path);
        append_event_log("detect_crysis_vr_installer", CRYSIS_KEY, crysis_details({{"path", path}}));
        host().refresh_details();
        host().popups().show_info("Crysis VR installer detected:\n\n" + path, "Installer Detected");
    } catch (const std::exception& e) {
        host().handle_error(std::string("Crysis VR installer detection failed: ") + e.what());
    }
}

void CrysisController::on_select_crysis_vr_installer() {
    if (!crysis_selected()) return;
    const std::optional<std::string> picked =
        host().ask_for_path({.title = "Select the Crysis VR mod installer",
                             .filter = "Executable installers (*.exe);;All files (*.*)",
                             .start_dir = get_user_downloads_dir(),
                             .parent = crysis_dialog_parent(host())});
    // Closing the dialog keeps the installer that was chosen before.
    if (!picked || picked->empty()) return;
    try {
        // The dialog also offers all files, so its filter guarantees nothing and the check
        // decides. A refused file is reported below and the earlier choice stays.
        const std::string path = validate_crysis_vr_installer(*picked);
        set_installer_path(path);
        host().set_status("Crysis VR installer selected", CRYSIS_KEY);
        host().log("CRYSIS: Crysis VR installer selected: " + path);
        append_event_log("select_crysis_vr_installer", CRYSIS_KEY, crysis_details({{"path", path}}));
        host().refresh_details();
    } catch (const std::exception& e) {
        host().handle_error(std::string("Selected installer was not accepted: ") + e.what());
    }
}

void CrysisController::on_launch_crysis_vr_installer() {
    if (!crysis_selected()) return;
    PopupToolkit& ui = host().popups();
    const std::optional<std::string> root = get_crysis_root();
    if (!root) {
        ui.show_info(DETECT_FIRST, CRYSIS_NOT_DETECTED_HEADING);
        return;
    }
    std::string installer;
    try {
        // Checked again although it passed when it was chosen, because the file may have been
        // moved or deleted since, or the path may come from an earlier run.
        installer = validate_crysis_vr_installer(crysis_installer_var.trimmed());
    } catch (const std::exception& e) {
        host().handle_error(e.what());
        return;
    }
    // The installer is hashed on a worker (it can be large); the question names what will run.
    const std::string game_root = *root;
    // The root and installer are captured as copies. The file that is hashed, named in the
    // question and started is therefore the same path, even if another one is chosen in the
    // meantime.
    host().run_game_operation<FileFacts>(
        CRYSIS_KEY, [installer] { return file_facts(installer); },
        [this, game_root, installer](FileFacts facts) {
            if (!host().popups().ask_yes_no(crysis_installer_launch_question(installer, facts),
                                            "Launch Crysis VR Installer"))
                return;
            // Its own operation, once this one has finished. Started through the shell so that
            // Windows can ask for the installer's elevation.
            host().after(0, [this, game_root, installer] {
                // Waiting is on, so finish_crysis_installer looks for the VR files after the
                // installer has closed. The working folder is the installer's own:
                // C:\\Games\\setup.exe would start in C:\\Games.
                run_mod_program(installer, path_utf8(to_path(installer).parent_path()), true,
                                {"Crysis VR installer running...", "CRYSIS: Crysis VR installer launched.",
                                 "Crysis VR installer launch failed"},
                                [this, game_root, installer] { finish_crysis_installer(game_root, installer); });
            });
        },
        "Crysis VR installer launch failed");
}

// Starts the installer or the uninstaller on a worker and calls done after a successful start, or
// after the program closes if wait is true. A failed start becomes an exception, which is reported
// with texts.failure_context in place of calling done.
void CrysisController::run_mod_program(const std::string& program, const std::string& working_dir, bool wait,
                                       const ProgramTexts& texts, std::function<void()> done) {
    LaneHost* h = &host();
    host().run_game_operation<bool>(
        CRYSIS_KEY,
        [h, program, working_dir, wait, texts] {
            // Status and log belong to the UI thread, so the worker posts them. They are posted
            // before the start because with wait set the next call does not return until the
            // program closes, and the running text would come too late.
            h->post_to_ui([h, texts] {
                h->set_status(texts.status, CRYSIS_KEY);
                h->log(texts.log_line);
            });
            const platform::LaunchResult r = platform::shell_start_program(program, working_dir, wait);
            if (!r.ok) throw HubError(r.error);
            // The value carries no information; reaching this line is what counts as success, and
            // the handler below ignores it.
            return true;
        },
        [done](bool) { done(); }, texts.failure_context);
}

void CrysisController::finish_crysis_installer(const std::string& game_root, const std::string& installer) {
    PopupToolkit& ui = host().popups();
    // Success is judged by the files in the game folder, not by anything the installer reports.
    // CrysisVR.exe in Bin32 alone is not enough, as Bin64 needs it too.
    if (is_crysis_vr_mod_installed(game_root)) {
        host().set_status("Crysis VR Ready", CRYSIS_KEY);
        host().log("CRYSIS: Crysis VR installer closed and VR files were verified.");
        append_event_log("crysis_vr_ready", CRYSIS_KEY,
                         crysis_details({{"game_root", game_root}, {"installer", installer}}));
        host().refresh_details();
        ui.show_info("Crysis VR is verified. The Hub found CrysisVR.exe in both Bin32 and Bin64.", "Crysis VR Ready");
        return;
    }
    // The installer path and the page flag are kept, so the user can launch the same installer
    // again without repeating the earlier steps.
    host().set_status("Installer closed; Crysis VR files not verified", CRYSIS_KEY);
    host().log("CRYSIS: Installer closed, but CrysisVR.exe was not found in both Bin32 and Bin64.");
    host().refresh_details();
    ui.show_warning("The Crysis VR installer closed, but the Hub could not verify the install.\n\nExpected after "
                    "install:\nBin32\\CrysisVR.exe\nBin64\\CrysisVR.exe\n\nIf the installer is still finishing in "
                    "another window, close it when it is done, then click Refresh Game List or select Crysis again.",
                    "Crysis VR Not Verified");
}

// ---------------------------------------------------------------- full uninstall

void CrysisController::lane_crysis_full_mod_uninstall() {
    PopupToolkit& ui = host().popups();
    const std::optional<std::string> root = get_crysis_root();
    if (!root) {
        ui.show_info(DETECT_FIRST, CRYSIS_NOT_DETECTED_HEADING);
        return;
    }
    const std::string uninstaller = get_crysis_uninstaller_path(*root);
    // An empty path means that no uninstaller was found in the root. The lane stops here with an
    // explanation and deletes nothing itself.
    if (uninstaller.empty()) {
        ui.show_warning("Crysis VR is marked by files in Bin32/Bin64, but the mod's Uninstall_CrysisVR.exe was not "
                        "found in the Crysis root.\n\nThe Hub will not delete Crysis VR files by hand. Open the Crysis "
                        "folder and check whether the uninstaller was moved or removed.",
                        "Crysis Uninstaller Not Found");
        return;
    }
    if (!ui.ask_yes_no("Full Mod Uninstall for Crysis VR\n\nThe Hub will launch the mod's uninstaller from the "
                       "confirmed Crysis folder:\n" +
                           uninstaller +
                           "\n\nThe Hub will not delete Crysis VR files itself. After the uninstaller closes, it "
                           "checks that the VR files are gone, and Crysis then no longer shows as VR Ready.\n\nNote: "
                           "You'll be able to reinstall the mod here in the Hub afterward.\n\nContinue?",
                       "Full Mod Uninstall"))
        return;
    const std::string game_root = *root;
    // Waiting is off, unlike for the installer, so the follow-up runs as soon as the uninstaller
    // has started. The user's OK in finish_crysis_uninstaller marks the end instead.
    run_mod_program(uninstaller, game_root, false,
                    {"Crysis VR uninstaller running...", "CRYSIS: Launched the Crysis VR mod's uninstaller.",
                     "Crysis VR uninstaller launch failed"},
                    [this, game_root, uninstaller] { finish_crysis_uninstaller(game_root, uninstaller); });
}

void CrysisController::finish_crysis_uninstaller(const std::string& game_root, const std::string& uninstaller) {
    PopupToolkit& ui = host().popups();
    // This message must come before the file check. The uninstaller may still be working at this
    // point, and checking at once would find files that it is about to remove.
    ui.show_info("The Crysis VR mod's uninstaller has been launched.\n\nComplete the uninstall there, then click OK "
                 "so the Hub can check that the VR files were removed.",
                 "Complete Crysis VR Uninstall");
    const bool still_ready = is_crysis_vr_mod_installed(game_root);
    // Logged for both outcomes, with still_ready telling them apart.
    append_event_log(
        "crysis_full_mod_uninstall", CRYSIS_KEY,
        crysis_details({{"game_root", game_root}, {"uninstaller", uninstaller}, {"still_ready", still_ready}}));
    // While the VR files remain, the installer path and page flag are left untouched, since the
    // mod still counts as installed.
    if (still_ready) {
        host().set_status("Crysis VR files still detected", CRYSIS_KEY);
        host().log("CRYSIS: The uninstaller was confirmed finished, but CrysisVR.exe is still found in Bin32 and "
                   "Bin64.");
        host().refresh_details();
        ui.show_warning("The uninstaller finished, but both CrysisVR.exe files are still found.\n\nCrysis stays VR "
                        "Ready until the uninstaller removes them or they are no longer found.",
                        "Crysis VR Still Detected");
        return;
    }
    // Takes the lane back to the release page step for a later reinstall. The flag is changed
    // first because set_installer_path saves the state, so that one save covers both changes.
    host().hub_state().set("crysis_vr_installer_page_opened", false);
    set_installer_path(std::nullopt);
    host().set_status("Crysis VR uninstall verified", CRYSIS_KEY);
    host().log("CRYSIS: The uninstaller was confirmed finished; the VR files are no longer found and the Crysis "
               "installer state was reset for a clean reinstall.");
    host().refresh_details();
    ui.show_info("Crysis VR uninstall verified. The Hub no longer finds CrysisVR.exe in both Bin32 and Bin64.",
                 "Crysis VR Removed");
    host().offer_held_copies(CRYSIS_KEY);
}

}  // namespace hub
