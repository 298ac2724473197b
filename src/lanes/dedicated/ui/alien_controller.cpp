/*
 * Runs the Alien: Isolation part of the game panel: the setup rows, the two ZIP choices, both
 * installs, the Windows 11 fix and the full uninstall. A click comes in through on_flow_button,
 * and the longer file work goes to run_game_operation as two functions, one for the work and one
 * that stores the result and updates the panel. The ZIP paths live in the hub state and in display
 * variables, which store_zip changes together. refresh_details then reads conditions() anew from
 * disk and state and derives texts, buttons and layout from that one snapshot.
 */
#include "lanes/dedicated/ui/alien_controller.h"

#include <algorithm>

#include <QLabel>
#include <array>

#include "core/removal_report.h"
#include "core/restore_point.h"
#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/event_log.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "lanes/dedicated/alien_mods.h"
#include "lanes/dedicated/dedicated_detect.h"
#include "lanes/dedicated/dedicated_probes.h"
#include "lanes/dedicated/ui/dedicated_ui.h"
#include "platform/platform.h"
#include "ui/lane/unrecorded_prompt.h"
#include "ui/pack.h"
#include "ui/panel/component_section.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/popups.h"

namespace hub {
namespace {

constexpr const char* KEY = "ALIEN";
constexpr const char* NOT_DETECTED_HEADING = "Alien Not Detected";
constexpr const char* NOT_DETECTED_TEXT =
    "Alien: Isolation is not detected. Install the Steam version, then refresh the game list.";

// One set of names for each mod, so that detecting, selecting and storing can share code that
// takes only a `grand` flag.
struct ZipTexts {
    const char* state_key;
    const char* label;         // "MotherVR" / "GRAND MotherVR"
    const char* short_label;   // "MotherVR" / "GRAND"
    // Joined to a verb for the event log: "detect_" and "alien_grand_zip" give
    // "detect_alien_grand_zip".
    const char* event_suffix;  // "alien_mothervr_zip" / "alien_grand_zip"
    const char* dialog_title;
};
// The sets are static because callers keep a reference in callbacks that may run after the calling
// handler has returned.
const ZipTexts& texts(bool grand) {
    static const ZipTexts mothervr{"alien_mothervr_zip_path", "MotherVR", "MotherVR", "alien_mothervr_zip",
                                   "Select MotherVR ZIP"};
    static const ZipTexts grand_texts{"alien_grand_zip_path", "GRAND MotherVR", "GRAND", "alien_grand_zip",
                                      "Select GRAND MotherVR ZIP"};
    return grand ? grand_texts : mothervr;
}

// The button texts are the lane's own: no author's name is filled in.
constexpr const char* ALIEN_GRAND_OPEN_TEXT = "Open GRAND VR Page";
constexpr const char* ALIEN_GRAND_INSTALL_TEXT = "Install GRAND VR Mod";
constexpr const char* ALIEN_WIN11_FIX_TEXT = "AIWin11Fix";

// The first string of an entry is the key on_flow_button compares, so a key changed here must be
// changed there too. The buttons stand in the order the user needs them: open the page, detect or
// select the ZIP, install.
const std::array<FlowButtonSpec, 4> MOTHERVR_BUTTONS = {{
    {"alien_mothervr_open", "open_alien_mothervr_button", "Open MotherVR Release", STYLE_GHOST, FlowAction::Lane},
    {"alien_mothervr_detect", "detect_alien_mothervr_button", "Detect MotherVR Zip", STYLE_GHOST, FlowAction::Lane},
    {"alien_mothervr_select", "select_alien_mothervr_button", "Select MotherVR Zip", STYLE_GHOST, FlowAction::Lane},
    {"alien_mothervr_install", "install_alien_mothervr_button", "Install MotherVR", STYLE_ACCENT, FlowAction::Lane},
}};

const std::array<FlowButtonSpec, 4> GRAND_BUTTONS = {{
    {"alien_grand_open", "open_alien_grand_button", ALIEN_GRAND_OPEN_TEXT, STYLE_GHOST, FlowAction::Lane},
    {"alien_grand_detect", "detect_alien_grand_button", "Detect Grand Mother", STYLE_GHOST, FlowAction::Lane},
    {"alien_grand_select", "select_alien_grand_button", "Select GRAND Zip", STYLE_GHOST, FlowAction::Lane},
    {"alien_grand_install", "install_alien_grand_button", ALIEN_GRAND_INSTALL_TEXT, STYLE_ACCENT, FlowAction::Lane},
}};

// A row of its own, because layout_alien_setup_area shows the fix alone once both mods are
// installed.
const std::array<FlowButtonSpec, 1> WIN11_FIX_BUTTONS = {{
    {"alien_win11_fix", "alien_win11_fix_button", ALIEN_WIN11_FIX_TEXT, STYLE_GHOST, FlowAction::Lane},
}};

}  // namespace

AlienController::AlienController(LaneHost& host) : LaneController(host) {}

const std::vector<std::string>& AlienController::game_keys() {
    static const std::vector<std::string> keys = {KEY};
    return keys;
}

// Each action handler asks this first, so a click that arrives while another game is selected does
// nothing.
bool AlienController::selected() const { return host().selected_game() == std::optional<std::string>(KEY); }

// The section hands its rows and status labels back in the order they are listed here, and the
// indexes below rely on it. A row added in the middle shifts them, and layout_alien_setup_area
// would then pack the wrong widgets.
void AlienController::build_panel_sections(SelectedGamePanel& panel) {
    const ComponentSection section = add_component_section(
        panel, PanelPlace::AfterActions, {.pack = {.pad_before = 18}},
        {.title = "Alien Isolation VR Setup",
         .next_step = &alien_next_step_var,
         .rows = {MOTHERVR_BUTTONS, GRAND_BUTTONS, WIN11_FIX_BUTTONS},
         .statuses = {&alien_mothervr_zip_var, &alien_grand_zip_var}});
    alien_frame = section.frame;
    alien_next_step_label = section.next_step;
    alien_mothervr_row = section.rows[0];
    alien_grand_row = section.rows[1];
    alien_win11_row = section.rows[2];
    alien_mothervr_zip_label = section.statuses[0];
    alien_grand_zip_label = section.statuses[1];
}

// Brings the saved ZIP paths back but starts both session flags at false. Since conditions() wants
// the saved flag and the session flag, a page opened in an earlier run does not count as opened
// now.
void AlienController::on_state_loaded() {
    const HubState& state = host().hub_state();
    alien_mothervr_zip_var.set(state.get_optional_string("alien_mothervr_zip_path").value_or(""));
    alien_grand_zip_var.set(state.get_optional_string("alien_grand_zip_path").value_or(""));
    alien_next_step_var.set("");
    alien_mothervr_page_opened_this_session = false;
    alien_grand_page_opened_this_session = false;
}

// The detected path must still pass the root test, so a game removed since detection counts as not
// detected.
std::optional<std::string> AlienController::get_alien_root() {
    const std::optional<std::string> root = host().detected_game_paths().get(KEY);
    if (!root || !validate_alien_root(*root)) return std::nullopt;
    try {
        return normalize_path(*root);
    } catch (...) {
        // A path that cannot be normalised is treated as no root, which callers already handle.
        return std::nullopt;
    }
}

// Collects the facts the texts, button visibility and guide are derived from. It changes nothing,
// so it can be called as often as needed.
AlienConditions AlienController::conditions(const std::optional<std::string>& given) {
    AlienConditions c;
    const std::optional<std::string> root = resolve_root(given);
    const HubState& state = host().hub_state();
    c.mothervr_zip = is_file_at(alien_mothervr_zip_var.trimmed());
    c.grand_zip = is_file_at(alien_grand_zip_var.trimmed());
    // The saved flag alone would survive a restart; the session flag limits it to pages opened
    // since the state was loaded.
    c.mothervr_page_ready = state.get_bool("alien_mothervr_page_opened") && alien_mothervr_page_opened_this_session;
    c.grand_page_ready = state.get_bool("alien_grand_page_opened") && alien_grand_page_opened_this_session;
    c.fix_applied = state.get_bool("alien_win11_fix_applied");
    // The ZIP, page and fix facts above do not depend on the game folder and are filled in either
    // way. What follows needs the folder and keeps its defaults without one.
    if (!root) return c;
    c.has_root = true;
    const auto dir = to_path(*root);
    c.exe_found = path_is_file(dir / ALIEN_PRIMARY_EXE);
    // One look decides both flags, so a dxgi.dll is never counted as MotherVR's and another
    // program's at once. The chosen ZIP is passed along for the comparison.
    const AlienDxgi dxgi = alien_dxgi_kind(*root, alien_mothervr_zip_var.trimmed());
    c.mothervr_installed = dxgi == AlienDxgi::MotherVr;
    c.foreign_dxgi = dxgi == AlienDxgi::Other;
    c.grand_ini_found = path_is_file(dir / "grand.ini");
    c.xinput_found = path_is_file(dir / "XINPUT1_3.dll");
    c.grand_installed = is_alien_grand_installed(*root);
    // Needs both mods: MotherVR alone leaves the setup rows showing.
    c.vr_ready = c.mothervr_installed && c.grand_installed;
    c.fix_available = path_is_file(dir / ALIEN_WIN11_FIX_FILE);
    return c;
}

// A given root counts only when it passes the root test; else the detected one.
std::optional<std::string> AlienController::resolve_root(const std::optional<std::string>& given) {
    if (given && validate_alien_root(*given)) {
        try {
            return normalize_path(*given);
        } catch (...) {
            // A given root that cannot be normalised is not fatal: control falls through to the
            // detected one below.
            note_ignored_failure();
        }
    }
    return get_alien_root();
}

// ---------------------------------------------------------------- panel

void AlienController::hide_sections() {
    SelectedGamePanel& p = host().selected_panel();
    p.set_section_visible(alien_frame, false);
}

// Rebuilds the section from nothing on each call, so the result depends only on the two arguments
// and not on what was packed before.
void AlienController::layout_alien_setup_area(bool vr_ready, bool show_win11_fix) {
    SelectedGamePanel& p = host().selected_panel();
    Packer* f = p.flow_of_section(alien_frame);
    // Without a layout for the frame there is nothing to arrange.
    if (!f) return;
    try {
        QWidget* rows[] = {alien_next_step_label, alien_mothervr_row, alien_grand_row, alien_win11_row,
                           alien_mothervr_zip_label, alien_grand_zip_label};
        // All six widgets are taken out first. The pack calls below then set the order from top to
        // bottom, and a widget not packed again stays out.
        for (QWidget* w : rows) f->forget(w);
        // Once ready, only the fix row can remain; with the fix not offered, the section is left
        // empty.
        if (vr_ready) {
            if (show_win11_fix) f->pack(alien_win11_row, {.pad_before = 8});
            return;
        }
        f->pack(alien_next_step_label, {.pad_before = 4});
        f->pack(alien_mothervr_row, {.pad_before = 12});
        f->pack(alien_grand_row, {.pad_before = 12});
        f->pack(alien_win11_row, {.pad_before = 12});
        f->pack(alien_mothervr_zip_label, {.pad_before = 8});
        f->pack(alien_grand_zip_label, {.pad_before = 2});
    } catch (...) {
        // A layout failure is noted and goes no further, so the rest of the refresh still runs.
        note_ignored_failure();
    }
}

// The central redraw, called after each step that changes state or files. It takes one set of
// conditions and uses it throughout, so header, status list, buttons and setup area cannot
// disagree with each other.
void AlienController::refresh_details(const std::string& game_key, const std::optional<std::string>& given) {
    SelectedGamePanel& p = host().selected_panel();
    const std::optional<std::string> root = resolve_root(given);
    const AlienConditions c = conditions(root);
    // A banner of an earlier step ("VR Ready") says nothing of what is on disk now.
    host().clear_status_banner();
    p.set_section_visible(p.action_section, true);
    p.set_details_border(c.has_root && c.vr_ready ? host().visual_color("success") : std::string("#262626"));
    host().set_selected_header("Alien: Isolation",
                               c.has_root ? "Detected Steam folder: " + *root : std::string(NOT_DETECTED_TEXT));
    host().set_selected_status_items(alien_status_items(c));
    host().remember_status_signature();
    // These shared buttons are switched off because the lane has its own rows for the same work.
    for (const char* b : {"tarnvik_check", "tarnvik_install", "tarnvik_restore", "cancel_setup"})
        p.apply_button_view(b, {std::nullopt, std::nullopt, false});
    p.apply_button_view("open_folder", {std::nullopt, std::nullopt, c.has_root});
    // Offered only with both mods in place: MotherVR without GRAND leaves it off.
    p.apply_button_view("full_uninstall", {std::nullopt, std::nullopt, c.has_root && c.vr_ready});
    host().apply_flow_button_visibility(game_key, root);
    // Without a game folder the setup section goes away, but the guide is still updated so that it
    // can show the not-detected text.
    if (!c.has_root) {
        hide_sections();
        host().update_guided_step();
        return;
    }
    alien_next_step_var.set(alien_next_step_text(c));
    p.set_section_visible(alien_frame, alien_frame_visible(c));
    // A hidden frame is not laid out; its rows are rebuilt when it next becomes visible.
    if (alien_frame_visible(c)) layout_alien_setup_area(c.vr_ready, alien_fix_offered(c));
    host().refresh_cards();
    host().update_guided_step();
}

// Passes no step when there is no root, and show_lane_guide gets the not-detected text for that
// case.
void AlienController::update_guided_step(const std::string&, const std::optional<std::string>& given) {
    const std::optional<std::string> root = resolve_root(given);
    show_lane_guide(host(), root.has_value(), NOT_DETECTED_TEXT,
                    root ? alien_guide_step(conditions(root)) : std::nullopt);
}

std::string AlienController::ready_card_text(const std::string&, const std::string&) { return "Alien VR Ready"; }

void AlienController::append_status_signature(const std::string&, const std::string&, Json& signature) {
    // The ZIP paths join the signature because choosing another ZIP changes what the panel shows
    // while the game folder stays the same.
    signature.push_back(alien_mothervr_zip_var.trimmed());
    signature.push_back(alien_grand_zip_var.trimmed());
}

FlowVisibility AlienController::flow_visibility(const std::string&, const std::optional<std::string>& root) {
    return alien_flow_visibility(conditions(root));
}

// True means the key belongs to this lane, even where the handler then did nothing; false says it
// is not one of these nine.
bool AlienController::on_flow_button(const std::string&, std::string_view key) {
    if (key == "alien_mothervr_open") on_open_page(false);
    else if (key == "alien_grand_open") on_open_page(true);
    else if (key == "alien_mothervr_detect") on_detect_zip(false);
    else if (key == "alien_grand_detect") on_detect_zip(true);
    else if (key == "alien_mothervr_select") on_select_zip(false);
    else if (key == "alien_grand_select") on_select_zip(true);
    else if (key == "alien_mothervr_install") on_install_alien_mothervr();
    else if (key == "alien_grand_install") on_install_alien_grand();
    else if (key == "alien_win11_fix") on_apply_alien_win11_fix();
    else return false;
    return true;
}

// Answers true even when the user cancels: the request was handled here.
bool AlienController::full_uninstall(const std::string&) {
    lane_alien_full_mod_uninstall();
    return true;
}

// ---------------------------------------------------------------- actions

bool AlienController::require_root(std::string& root) {
    const std::optional<std::string> r = get_alien_root();
    // Tells the user why nothing happens. `root` is written only when the answer is true, so
    // callers must return on false.
    if (!r) {
        host().popups().show_info(NOT_DETECTED_TEXT, NOT_DETECTED_HEADING);
        return false;
    }
    root = *r;
    return true;
}

// Keeps the saved path and the displayed one in step. No path stores a JSON null and empties the
// display. It does not write the state to disk: callers follow it with save_state_safely.
void AlienController::store_zip(bool grand, const std::optional<std::string>& path) {
    host().hub_state().set(texts(grand).state_key, path ? Json(*path) : Json());
    (grand ? alien_grand_zip_var : alien_mothervr_zip_var).set(QString::fromStdString(path.value_or("")));
}

void AlienController::on_open_page(bool grand) {
    if (!selected()) return;
    std::string root;
    if (!require_root(root)) return;
    const std::string page = address_url(grand ? ALIEN_GRAND_VR_DOWNLOAD_PAGE : ALIEN_MOTHERVR_RELEASE_PAGE);
    // With no address set, the user is pointed to the Downloads folder and the detect button, and
    // the page flags stay as they were.
    if (page.empty()) {
        host().popups().show_info(
            unset_address_message(grand ? "the GRAND VR page" : "the MotherVR release page",
                                  "If you have the ZIP from elsewhere, put it in your Downloads folder and use the "
                                  "detect button."),
            grand ? "Open GRAND VR Page" : "Open MotherVR Release");
        return;
    }
    const bool open =
        grand ? host().popups().ask_open_page_cancel(
                    "The Hub is about to launch your browser for the GrandMotherVR mod.\n\nClick the big green "
                    "download button on that page. When the download is done, come back to the Hub and click the "
                    "\"Detect Grand Mother\" button.",
                    "Open GRAND VR Page", 900, 18)
              : host().popups().ask_open_page_cancel(
                    "The Hub will open the MotherVR release page.\n\nDownload the MotherVR 0.8.1 ZIP, then come back "
                    "to the Hub and click Detect MotherVR Zip.",
                    "Open MotherVR Release", 900, 18);
    // Cancelling leaves both flags untouched, so the page does not count as opened.
    if (!open) return;
    platform::open_url(page);
    // Sets the saved flag and, on the next line, the session flag, because conditions() accepts
    // the page as opened only with both.
    host().hub_state().set(grand ? "alien_grand_page_opened" : "alien_mothervr_page_opened", true);
    (grand ? alien_grand_page_opened_this_session : alien_mothervr_page_opened_this_session) = true;
    host().save_state_safely();
    host().set_status(grand ? "Opened GRAND VR page" : "Opened MotherVR release page", KEY);
    host().log(grand ? "ALIEN: Opened the GRAND VR download page." : "ALIEN: Opened the MotherVR release page.");
    host().refresh_details();
}

void AlienController::on_detect_zip(bool grand) {
    if (!selected()) return;
    const ZipTexts& t = texts(grand);
    // The first function only searches and returns a value; state and popups are left to the
    // second. `grand` is copied, while `t` may be a reference because the texts are static.
    host().run_game_operation<std::optional<std::string>>(
        KEY, [grand] { return grand ? find_downloaded_alien_grand_zip() : find_downloaded_alien_mothervr_zip(); },
        [this, grand, &t](std::optional<std::string> found) {
            // Stores the result before looking at it, so a search that finds nothing also clears a
            // path chosen earlier.
            store_zip(grand, found);
            host().save_state_safely();
            if (!found) {
                host().popups().show_warning(
                    std::string("No valid ") + t.label +
                        " ZIP was found in Downloads, Desktop, or the Hub downloads folder.\n\nOpen the page again "
                        "to download it, or click Select " + (grand ? "GRAND Zip" : "MotherVR Zip") +
                        " and choose it manually.",
                    std::string(t.short_label) + " ZIP Not Found");
                host().refresh_details();
                return;
            }
            host().set_status(std::string(t.label) + " ZIP detected", KEY);
            host().log(std::string("ALIEN: ") + t.label + " ZIP detected: " + *found);
            append_event_log(std::string("detect_") + t.event_suffix, KEY, Json{{"path", *found}});
            // Refreshed before the popup, so the panel behind it already shows the new ZIP.
            host().refresh_details();
            host().popups().show_info(std::string(t.label) + " ZIP detected:\n\n" + *found,
                                      std::string(t.short_label) + " ZIP Detected");
        },
        std::string(t.short_label) + " ZIP detection failed");
}

void AlienController::on_select_zip(bool grand) {
    if (!selected()) return;
    const ZipTexts& t = texts(grand);
    const std::string picked = ask_for_zip(host(), t.dialog_title);
    // An empty answer means that nothing was picked; the ZIP chosen before stays in place.
    if (picked.empty()) return;
    // The path is stored only after the validator returned. A rejected file raises, which leaves
    // the earlier choice standing and reports under the title given last.
    host().run_game_operation<std::string>(
        KEY, [grand, picked] { return grand ? validate_alien_grand_zip(picked) : validate_alien_mothervr_zip(picked); },
        [this, grand, &t](std::string path) {
            store_zip(grand, path);
            host().save_state_safely();
            host().set_status(std::string(t.label) + " ZIP selected", KEY);
            host().log(std::string("ALIEN: ") + t.label + " ZIP selected: " + path);
            append_event_log(std::string("select_") + t.event_suffix, KEY, Json{{"path", path}});
            host().refresh_details();
        },
        std::string("Selected ") + t.short_label + " ZIP was not accepted");
}

void AlienController::on_install_alien_mothervr() {
    if (!selected()) return;
    std::string root;
    if (!require_root(root)) return;
    // Copied now, so the install and the state saved afterwards name the same ZIP even if the
    // displayed path changes meanwhile.
    const std::string zip = alien_mothervr_zip_var.trimmed();
    // Another program's dxgi.dll goes into MotherVR's restore point at the first install; the user
    // is told where. At a later one the file there was MotherVR's, and what was changed is held and named.
    const bool replaces =
        path_is_file(to_path(root) / ALIEN_MOTHERVR_FILE) && !manifest_exists(root, ALIEN_MOTHERVR_COMPONENT);
    // The pair carries the installed path and the files found changed and held. `replaces` was
    // worked out before the start, since the install itself creates the record it tests for: a
    // foreign dxgi.dll with no record gives true, a reinstall false.
    host().run_game_operation<std::pair<std::string, std::vector<HeldFile>>>(
        KEY,
        [this, zip, root] {
            host().post_log("ALIEN: Installing MotherVR dxgi.dll...");
            std::pair<std::string, std::vector<HeldFile>> done;
            done.first = install_alien_mothervr_zip(zip, root, &done.second);
            return done;
        },
        [this, zip, root, replaces](std::pair<std::string, std::vector<HeldFile>> done) {
            const std::string& installed = done.first;
            HubState& state = host().hub_state();
            state.set("alien_mothervr_zip_path", zip);
            // Cleared so that the fix can be offered again: the fix's own popup promises that its
            // button returns after a reinstall.
            state.set("alien_win11_fix_applied", false);
            host().save_state_safely();
            host().set_status("MotherVR installed", KEY);
            host().log("ALIEN: MotherVR dxgi.dll installed to " + installed);
            for (const std::string& line : held_at_install_log_lines(done.second)) host().log(line);
            Json details{{"game_root", root}, {"zip", zip}};
            // The event gets the count alone, and only when something was held; the files
            // themselves are named in the log lines above and in the popup.
            if (!done.second.empty()) details["held"] = done.second.size();
            append_event_log("install_alien_mothervr", KEY, details);
            host().refresh_details();
            host().popups().show_info(
                std::string("MotherVR dxgi.dll was installed into the Alien: Isolation root folder.") +
                    (replaces ? "\n\nThe dxgi.dll that was there before is kept in the Hub's restore point; the "
                                "Full Mod Uninstall puts it back."
                              : "") +
                    held_at_install_note(done.second),
                "MotherVR Installed");
        },
        "MotherVR install failed");
}

void AlienController::on_install_alien_grand() {
    if (!selected()) return;
    std::string root;
    if (!require_root(root)) return;
    // Enforces the order of the two installs. MotherVR is recognised with the help of the chosen
    // ZIP, the same comparison conditions() makes, and the check comes before any file is touched.
    if (!is_alien_mothervr_installed(root, alien_mothervr_zip_var.trimmed())) {
        host().popups().show_info("Install MotherVR first.", "MotherVR Required");
        return;
    }
    const std::string zip = alien_grand_zip_var.trimmed();
    host().run_game_operation<std::pair<std::vector<std::string>, std::vector<HeldFile>>>(
        KEY,
        [this, zip, root] {
            host().post_log("ALIEN: Installing the GRAND VR mod...");
            std::pair<std::vector<std::string>, std::vector<HeldFile>> done;
            done.first = install_alien_grand_zip(zip, root, &done.second);
            return done;
        },
        [this, zip, root](std::pair<std::vector<std::string>, std::vector<HeldFile>> done) {
            const std::vector<std::string>& copied = done.first;
            HubState& state = host().hub_state();
            state.set("alien_grand_zip_path", zip);
            // Either install clears this flag, for the same reason as in the MotherVR install.
            state.set("alien_win11_fix_applied", false);
            host().save_state_safely();
            host().set_status("Alien Isolation VR Ready", KEY);
            host().log("ALIEN: GRAND VR mod installed. Copied " + std::to_string(copied.size()) + " file(s).");
            for (const std::string& line : held_at_install_log_lines(done.second)) host().log(line);
            Json details{{"game_root", root}, {"zip", zip}, {"copied", copied.size()}};
            if (!done.second.empty()) details["held"] = done.second.size();
            append_event_log("install_alien_grand", KEY, details);
            host().refresh_details();
            host().popups().show_info(
                "Alien: Isolation is now VR Ready.\n\nIf the game crashes on Windows 11, use the AIWin11Fix, found in "
                "the Alien Isolation game info area of the Hub when the game is selected.\n\n**SteamVR Required "
                "Setting**\nThis mod requires SteamVR, and this SteamVR setting must be OFF:\nLaunch SteamVR > Click "
                "the gear icon > Click VR Settings > Click Dashboard > Present Non-VR Applications on Theater Screen "
                "Upon Launch = OFF" +
                    held_at_install_note(done.second),
                "Alien Isolation VR Ready");
            host().refresh_details();
        },
        "GRAND VR install failed");
}

// Reads the fix first, shows the user what it would change, then applies that same plan. The file
// is not described from one reading and launched from another.
void AlienController::on_apply_alien_win11_fix() {
    if (!selected()) return;
    const std::string prefix = "AIWin11Fix could not be launched: ";
    AlienWin11FixPlan plan;
    try {
        // A failure to read the fix ends here, before the user is asked anything.
        plan = read_alien_win11_fix(get_alien_root().value_or(""), alien_mothervr_zip_var.trimmed());
    } catch (const std::exception& e) {
        host().handle_error(prefix + e.what());
        return;
    }
    if (!host().popups().ask_yes_no("Windows will ask you to approve this registry change:\n\n" +
                                        describe_alien_win11_fix(plan) + "\n\nOpen AIWin11Fix.reg now?",
                                    "Apply AIWin11Fix"))
        return;
    std::string path;
    try {
        path = apply_alien_win11_fix(plan);
    } catch (const std::exception& e) {
        host().handle_error(prefix + e.what());
        return;
    }
    // Records that the fix was launched, not that it took effect: Windows asks the user separately
    // and that answer does not come back here. A failed launch has already returned above, so the
    // flag stays as it was.
    host().hub_state().set("alien_win11_fix_applied", true);
    host().save_state_safely();
    host().set_status("AIWin11Fix launched", KEY);
    host().log("ALIEN: AIWin11Fix launched: " + path);
    append_event_log("apply_alien_win11_fix", KEY, Json{{"path", path}});
    host().refresh_details();
    host().popups().show_info(
        "AIWin11Fix has been launched. Approve the Windows Registry prompt if you want to apply the fix.\n\nThis "
        "button will stay hidden until you do a full Alien Isolation VR reinstall through the Hub.",
        "AIWin11Fix Launched");
}

// Builds one question from what the hub recorded, what changed since and what no record covers,
// then removes on the user's answer. Nothing is deleted or reset before the answer.
void AlienController::lane_alien_full_mod_uninstall() {
    if (!selected()) return;
    std::string root;
    if (!require_root(root)) return;
    // The first list is what the hub's records name; files no restore point of the hub's covers
    // are listed below it and go only when the user agrees here. Plain text: the popup sizes
    // a plain message to its lines.
    const std::string zip = alien_mothervr_zip_var.trimmed();
    const std::vector<std::string> unrecorded = alien_unrecorded_files(root, zip);
    std::string question = "Full Mod Uninstall for Alien Isolation VR\n\n";
    // A file changed since the install is kept, so it is named once: under what stays.
    const std::vector<std::string> changed = game_files_changed_since_install(root);
    std::string recorded;
    // The changed list holds paths and the recorded list names, so only the last component is
    // compared, letter case ignored: a changed "D:\Games\Alien\dxgi.dll" takes "DXGI.dll" off the
    // list of files to be removed.
    for (const std::string& name : alien_recorded_files(root))
        if (std::none_of(changed.begin(), changed.end(),
                         [&](const std::string& c) { return iequals(path_utf8(to_path(c).filename()), name); }))
            recorded += "\n" + name;
    // An empty list has two meanings. With changed files, records exist but everything recorded
    // stays; without them, the hub has no record at all.
    question += recorded.empty() ? (changed.empty() ? "The Hub has no record of copying any Alien Isolation VR file."
                                                    : "The Hub will remove no Alien Isolation VR file.")
                                 : "The Hub will remove only the Alien Isolation VR files it copied:\n" + recorded;
    if (alien_mothervr_keeps_earlier_dxgi(root))
        question += "\n\nThe Hub puts back the file that was there before MotherVR, from its restore point.";
    // Said only when there is nothing unrecorded; otherwise the prompt lists further files that
    // may go, and the sentence would be untrue.
    if (unrecorded.empty()) question += "\n\nNo other Alien Isolation files will be removed.";
    question += "\n\nContinue?";
    // No value means the user cancelled. A value that agrees to no unrecorded file still goes
    // ahead with the recorded ones.
    const std::optional<UnrecordedConsent> consent =
        confirm_removal(host().popups(), question, "Full Mod Uninstall", unrecorded, changed, root);
    if (!consent) return;
    // The consent and the ZIP path are copied into the work function: the locals end with this
    // handler, and the stored ZIP path is cleared once the removal is done.
    host().run_game_operation<AlienRemoval>(
        KEY, [root, zip, agreed = *consent] { return remove_alien_vr_files(root, agreed, zip); },
        [this, root](AlienRemoval result) {
            const RemovalOutcome& outcome = result;
            HubState& state = host().hub_state();
            // Forgets both ZIP choices and, below, the page and fix flags, so the setup starts
            // again at its first step. Only the stored paths are cleared here; the ZIP files are
            // not touched.
            store_zip(false, std::nullopt);
            store_zip(true, std::nullopt);
            for (const char* flag : {"alien_mothervr_page_opened", "alien_grand_page_opened", "alien_win11_fix_applied"})
                state.set(flag, false);
            alien_mothervr_page_opened_this_session = false;
            alien_grand_page_opened_this_session = false;
            host().save_state_safely();
            // Written before any popup is shown, so the event does not wait for the user to close
            // one.
            append_event_log("alien_full_mod_uninstall", KEY, removal_event_details(outcome));
            // The status and the summary said "VR Ready" and "installed" until now.
            host().set_status(!result.failed.empty()        ? "Alien Isolation VR uninstall finished with warnings"
                              : result.kept.empty()      ? "Alien Isolation VR removed"
                              : any_changed(result.kept) ? "Alien Isolation VR uninstalled; changed files kept"
                                                            : "Alien Isolation VR uninstalled; some files left as they are",
                              KEY);
            // Each kind counted apart: a file put back or kept is not a removed one.
            std::string line = result.kept.empty() && result.failed.empty() ? "ALIEN: Full mod uninstall complete."
                                                                                : "ALIEN: Full mod uninstall finished.";
            // Parts with a count of zero are left out, apart from the removed count. Five files
            // removed and one put back, with nothing kept or failed, read "Removed 5 file(s); put
            // back 1 file(s) from before the install."
            line += " Removed " + std::to_string(result.removed.size()) + " file(s)";
            if (!result.put_back.empty())
                line += "; put back " + std::to_string(result.put_back.size()) + " file(s) from before the install";
            if (!result.kept.empty()) line += "; " + kept_count_text(result.kept);
            if (!result.failed.empty()) line += "; " + std::to_string(result.failed.size()) + " could not be removed";
            host().log(line + ".");
            for (const std::string& name : result.put_back)
                host().log("Put back the file that was there before: " + name);
            for (const std::string& l : removal_stays_lines(outcome)) host().log(l);
            host().refresh_details();
            // The copies the hub holds close every popup: neither removed nor a failure.
            const std::string kept = removal_stays_note(outcome);
            // Stays empty when nothing was put back, so the popups below can append it without a
            // test of their own.
            std::string put_back;
            for (const std::string& name : result.put_back) put_back += "\n" + name;
            if (!put_back.empty()) put_back = "\n\nThe files that were there before the install are back:" + put_back;
            // The first matching case picks the popup, the most pressing first: failures, then
            // kept files, then files left without a record. With one failed and two kept files the
            // warning is shown, and the kept ones are still named through the note at its end.
            if (!result.failed.empty()) {
                std::string lines;
                for (const std::string& f : result.failed) lines += "\n" + f;
                host().popups().show_warning(
                    "Alien Isolation Full Mod Uninstall finished with some files still present or locked:\n" + lines +
                        put_back + kept,
                    "Uninstall Finished With Warnings");
            } else if (!result.kept.empty()) {
                host().popups().show_info("Alien Isolation Full Mod Uninstall finished." + put_back + kept,
                                          "Alien Isolation VR Uninstalled");
            } else if (!result.left_unrecorded.empty()) {
                // Says only that the recorded files were removed, because files without a record
                // are still in the folder by the user's choice.
                host().popups().show_info("Alien Isolation VR files the Hub recorded were removed." + put_back + kept,
                                          "Alien Isolation VR Removed");
            } else {
                // Reached only with nothing failed, kept or left unrecorded, which is why this
                // text alone can say that the game should no longer show as ready.
                host().popups().show_info(
                    "Alien Isolation VR files were removed. The game should no longer show as VR Ready." + put_back +
                        kept,
                    "Alien Isolation VR Removed");
            }
            // Every copy the hub still holds of the game, this run's and earlier ones': their folder, on the user's word.
            host().offer_held_copies(KEY);
        },
        "Alien Isolation full uninstall failed");
}

}  // namespace hub
