/*
 * Runs the Primed Gun lane from warning to uninstall. Two saved values steer it: the install
 * folder, which is validated again whenever it is read, and the acknowledgement that must be given
 * before an install. Installing takes two background operations in a row, download and then copy,
 * with the temporary folder's ownership handed from one to the next; the UI callbacks save state
 * and refresh the panel. Uninstalling needs a validated folder, the hub's marker and the user's
 * consent, and clears both saved values only after the removal has returned without an error.
 */
#include "lanes/dedicated/ui/primed_gun_controller.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/errors.h"
#include "core/event_log.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/private_temp_dir.h"
#include "core/registry.h"
#include "core/removal_report.h"
#include "core/restore_point.h"
#include "lanes/dedicated/primed_gun_install.h"
#include "platform/platform.h"
#include "ui/fonts.h"
#include "ui/lane/unchecked_download.h"
#include "ui/guided_mode.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/popups.h"
#include "ui/styles.h"

namespace hub {
namespace {

// The keys have to match those in primed_gun_flow_visibility, and the FlowAction::Lane ones also
// those in on_flow_button. Opening the folder and uninstalling carry their own actions, so
// on_flow_button has no branch for them.
const std::array<FlowButtonSpec, 5> PRIMED_GUN_BUTTONS = {{
    {"primed_gun_install", "primed_gun_install_button", "Download and Install Primed Gun", STYLE_ACCENT,
     FlowAction::Lane},
    {"primed_gun_launch", "primed_gun_launch_button", "Launch Primed Gun", STYLE_ACCENT, FlowAction::Lane},
    {"primed_gun_help", "primed_gun_help_button", "Primed Gun Setup & Important Information", STYLE_GHOST,
     FlowAction::Lane},
    {"primed_gun_open_folder", "primed_gun_open_folder_button", "Open Primed Gun Folder", STYLE_GHOST,
     FlowAction::OpenGameFolder},
    {"primed_gun_uninstall", "primed_gun_uninstall_button", "Full Mod Uninstall", STYLE_GHOST,
     FlowAction::FullUninstall},
}};

constexpr const char* PRIMED_GUN_KEY = "PRIMEDGUN";
constexpr const char* WARNING_HEADING = "Primed Gun - Important Setup Warning";
constexpr const char* GAME_FILE =
    "your own legally obtained GameCube version of Metroid Prime NTSC Revision 0 (1.0) game file";

// What the download worker hands to the UI callback. It owns the temporary folder, so the ZIP
// named in download stays on disk while the stage, or a copy of temp, is alive.
struct DownloadStage {
    std::shared_ptr<PrivateTempDir> temp;
    PrimedGunDownload download;
    bool declined = false;  // the user did not take the unchecked download
};

QWidget* primed_gun_dialog_parent(LaneHost& host) {
    // The panel widget may be gone, in which case the prompt gets a null parent.
    QWidget* panel = host.selected_panel().details_inner.data();
    return panel ? panel->window() : nullptr;
}

}  // namespace

FlowVisibility primed_gun_flow_visibility(bool ready) {
    FlowVisibility out;
    // The help button is in both sets, so the warning can be read again at any stage; install and
    // the launch group exclude each other.
    if (ready)
        out.visible = {"primed_gun_launch", "primed_gun_open_folder", "primed_gun_uninstall", "primed_gun_help"};
    else
        out.visible = {"primed_gun_install", "primed_gun_help"};
    return out;
}

std::string get_primed_gun_warning_text() {
    return std::string("IMPORTANT: Primed Gun requires you to provide your own legally obtained GameCube version of "
                       "Metroid Prime NTSC Revision 0 (1.0) game file.\n\n") +
           APP_TITLE +
           " and PrimedGun do not include this game file and will not provide links to it.\n\n"
           "Meta's own OpenXR environment is not recommended. Use SteamVR or Virtual Desktop instead.\n\n"
           "Run the app and select that game file. Check the Layout tab for the controller bindings.\n\n"
           "To keep old saves, copy the memory card from User\\GC into the new folder and select it in Dolphin "
           "Settings on the GameCube tab. Do not move save states across versions: save normally in game before "
           "you move.\n\n"
           "In game, click the right stick to set your height, and click the left thumbstick to open or close the "
           "in-headset settings menu.\n\n"
           "Stay in the centre of your play space and face forward: the mod is not room-scale.\n\n"
           "After changing PrimedGun options, use Save Settings.";
}

PrimedGunController::PrimedGunController(LaneHost& host) : LaneController(host) {}

const std::vector<std::string>& PrimedGunController::game_keys() {
    // Static because a reference to it is returned, and it has to outlive the call.
    static const std::vector<std::string> keys = {PRIMED_GUN_KEY};
    return keys;
}

bool PrimedGunController::primed_gun_selected() const {
    // With no game selected the optional is empty and compares unequal, so this is false.
    return host().selected_game() == std::optional<std::string>(PRIMED_GUN_KEY);
}

// ---------------------------------------------------------------- root

std::optional<std::string> PrimedGunController::get_primed_gun_root() {
    const auto saved = host().hub_state().get_optional_string("primed_gun_install_root");
    std::optional<std::string> root;
    // A saved folder counts only while it still passes validation. One that fails stays in the
    // saved state but is not returned.
    if (saved && validate_primed_gun_install(*saved, true)) root = normalize_path(*saved);
    // Set even when root is empty, so a folder that was deleted or damaged since the last call
    // also loses its detected path. Calling this getter therefore has a side effect on the host.
    host().detected_game_paths().set(PRIMED_GUN_KEY, root);
    return root;
}

void PrimedGunController::on_detection_done() {
    // A user who already has an install is not asked to acknowledge the warning again.
    if (get_primed_gun_root() && !host().hub_state().get_bool("primed_gun_warning_acknowledged")) {
        host().hub_state().set("primed_gun_warning_acknowledged", true);
        host().save_state_safely();
    }
}

std::optional<std::string> PrimedGunController::find_root_on_selection(const std::string&) {
    return get_primed_gun_root();
}

// Reads the saved folder again instead of relying on the detected path, so a change on disk shows
// at the next call.
std::optional<std::string> PrimedGunController::selected_root(const std::string&) { return get_primed_gun_root(); }

bool PrimedGunController::selection_followup(const std::string&, bool) {
    // The answer is dropped: Cancel leaves the game selected, and since nothing was saved,
    // on_install_primed_gun asks again.
    maybe_show_primed_gun_warning();
    return true;
}

std::string PrimedGunController::ready_card_text(const std::string&, const std::string&) {
    return "Primed Gun Ready";
}

std::string PrimedGunController::not_ready_card_text(const std::string&) { return "Click to install"; }

QWidget* PrimedGunController::guide_anchor(const std::string&) { return primed_gun_frame; }

// ---------------------------------------------------------------- warning

bool PrimedGunController::show_primed_gun_warning(bool require_acknowledgement) {
    // The help button's way in: the text is only shown, the saved acknowledgement is left alone
    // and the result is true.
    if (!require_acknowledgement) {
        host().popups().show_warning(get_primed_gun_warning_text(), WARNING_HEADING);
        return true;
    }
    const bool ok = ask_primed_gun_acknowledgement();
    // A refusal saves nothing, so the question returns at the next selection or install.
    if (ok) {
        host().hub_state().set("primed_gun_warning_acknowledged", true);
        host().save_state_safely();
    }
    return ok;
}

bool PrimedGunController::maybe_show_primed_gun_warning() {
    if (host().hub_state().get_bool("primed_gun_warning_acknowledged")) return true;
    return show_primed_gun_warning(true);
}

bool PrimedGunController::ask_primed_gun_acknowledgement() {
    // When this callable is set, its answer replaces the dialog and no widget is built.
    if (acknowledge_warning) return acknowledge_warning();
    PopupToolkit& ui = host().popups();
    PopupShell shell = ui.create_popup_shell(APP_TITLE, host().visual_color("warn"), 760);
    // A QPointer turns null if the dialog is destroyed elsewhere, which is why the handlers and
    // the final delete test it first.
    QPointer<QDialog> popup = shell.popup;
    // Relies on the shell's frame having a QVBoxLayout; with another layout the cast gives null.
    auto* column = qobject_cast<QVBoxLayout*>(shell.frame->layout());
    QLabel* head = make_plain_label(WARNING_HEADING, ui_font(17, true), "#ffffff", shell.frame);
    head->setObjectName("hub_popup_heading");
    column->addWidget(head, 0, Qt::AlignLeft);
    ui.render_popup_message(shell.frame, get_primed_gun_warning_text(), shell.wrap, 28);

    auto* box = new QCheckBox("I understand and will provide my own legally obtained GameCube game file.", shell.frame);
    box->setObjectName("primed_gun_acknowledge");
    apply_style(box, "Guide.TCheckbutton");
    column->addWidget(box, 0, Qt::AlignLeft);
    column->addSpacing(14);

    // The OK handler writes to this local by reference, so the dialog must have finished before
    // the function returns. Cancel, or closing the window some other way, leaves it false.
    bool accepted = false;
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* cancel = new QPushButton("Cancel", shell.frame);
    apply_style(cancel, "Ghost.TButton");
    auto* ok = new QPushButton("OK", shell.frame);
    apply_style(ok, "Accent.TButton");
    ok->setObjectName("primed_gun_acknowledge_ok");
    // OK starts disabled and follows the check box both ways: clearing the box disables it again.
    ok->setEnabled(false);
    cancel->setProperty(POPUP_VALUE_PROPERTY, "false");
    ok->setProperty(POPUP_VALUE_PROPERTY, "true");
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of them.
    for (QPushButton* b : {cancel, ok}) b->setAutoDefault(false);
    QObject::connect(box, &QCheckBox::toggled, ok, [ok](bool on) { ok->setEnabled(on); });
    // With the popup as context object, Qt drops the connection when the dialog is destroyed.
    QObject::connect(cancel, &QPushButton::clicked, shell.popup, [popup] {
        if (popup) popup->reject();
    });
    QObject::connect(ok, &QPushButton::clicked, shell.popup, [&accepted, popup] {
        accepted = true;
        if (popup) popup->accept();
    });
    row->addWidget(cancel);
    row->addSpacing(8);
    row->addWidget(ok);
    column->addLayout(row);

    ui.exec_popup(popup, box);
    // The answer is in the local variable, so the dialog can be deleted before it is returned.
    if (popup) delete popup.data();
    return accepted;
}

// ---------------------------------------------------------------- panel

void PrimedGunController::build_panel_sections(SelectedGamePanel& panel) {
    // Stands in the panel only while Primed Gun is selected; the banner and the guide go above it.
    primed_gun_frame = panel.add_section(PanelPlace::AfterActions, {.pack = {.pad_before = 18},
                                                                    .banner = BannerRank::BeforeActions,
                                                                    .shown_at_build = false});
    panel.add_divider(primed_gun_frame, {.pad_after = 14});
    panel.add_label(primed_gun_frame, "Primed Gun Portable Setup", {.points = 16, .bold = true});
    panel.add_flow_buttons(panel.add_row(primed_gun_frame, {.pad_before = 10}), PRIMED_GUN_BUTTONS);
}

void PrimedGunController::hide_sections() {
    SelectedGamePanel& p = host().selected_panel();
    // Hides only this lane's own section; refresh_primed_gun_details brings it back.
    p.set_section_visible(primed_gun_frame, false);
}

void PrimedGunController::refresh_details(const std::string&, const std::optional<std::string>& root) {
    refresh_primed_gun_details(root);
}

void PrimedGunController::refresh_primed_gun_details(const std::optional<std::string>& game_root) {
    SelectedGamePanel& p = host().selected_panel();
    // One validation feeds the header, the status, all three status rows and the border, so they
    // cannot disagree within a refresh. No root counts as not ready, and that also guards the
    // dereference of game_root in the header.
    const bool ready = game_root && validate_primed_gun_install(*game_root, true);
    host().set_selected_header("Primed Gun", ready ? "Installed folder: " + *game_root
                                                   : "Standalone portable app \u2022 Choose or create an "
                                                     "installation folder");
    host().set_status(ready ? "Ready" : "Ready to install", PRIMED_GUN_KEY, false);
    host().set_selected_status_items({{"Primed Gun Installed", ready},
                                      {"PrimedGun.exe Verified", ready},
                                      {"Required Runtime and VR Configuration Verified", ready}});
    p.set_details_border(ready ? host().visual_color("success") : std::string("#262626"));
    // Sections of other lanes may still be up from the game selected before.
    p.hide_lane_sections_except({primed_gun_frame});
    // The shared action section is hidden because this lane brings its own row of buttons.
    p.set_section_visible(p.action_section, false);
    if (!p.is_section_shown(primed_gun_frame)) p.set_section_visible(primed_gun_frame, true);
    update_guided_step(PRIMED_GUN_KEY, game_root);
    host().apply_flow_button_visibility(PRIMED_GUN_KEY, game_root);
    host().remember_status_signature();
}

void PrimedGunController::update_guided_step(const std::string&, const std::optional<std::string>& root) {
    // Validates for itself, since it gets a root and not the ready flag; flow_visibility does the
    // same. All of them have to use the same check, or the guide could point to an install button
    // that is not shown.
    if (root && validate_primed_gun_install(*root, true)) {
        host().hide_guide_panel();
        return;
    }
    host().update_guide_panel("STEP 1", "Download and install Primed Gun",
                              std::string("You must supply ") + GAME_FILE + " after installation.",
                              host().visual_color("accent"), GuideKeys{"primed_gun_install"});
}

FlowVisibility PrimedGunController::flow_visibility(const std::string&, const std::optional<std::string>& root) {
    return primed_gun_flow_visibility(root && validate_primed_gun_install(*root, true));
}

bool PrimedGunController::on_flow_button(const std::string&, std::string_view button_key) {
    if (button_key == "primed_gun_install") on_install_primed_gun();
    else if (button_key == "primed_gun_launch") on_launch_primed_gun();
    else if (button_key == "primed_gun_help") show_primed_gun_warning(false);
    else return false;
    return true;
}

// ---------------------------------------------------------------- install

void PrimedGunController::on_install_primed_gun() {
    if (!primed_gun_selected()) return;
    // The dialog opens only if no acknowledgement is saved, and Cancel ends the install before a
    // folder is asked for.
    if (!host().hub_state().get_bool("primed_gun_warning_acknowledged") && !show_primed_gun_warning(true)) return;
    // Checked before the folder prompt, so the user does not pick a folder for a download that
    // cannot start.
    if (primed_gun_download_url().empty()) {
        host().popups().show_info(unset_address_message("the Primed Gun download"), "Install Primed Gun");
        return;
    }

    const std::optional<std::string> picked =
        host().ask_for_path({.title = "Choose or create an empty folder for Primed Gun",
                             .folder = true,
                             .parent = primed_gun_dialog_parent(host())});
    // No answer and an empty path both count as a cancel, and nothing has been saved by then.
    if (!picked || picked->empty()) return;

    PrimedGunDestination dest;
    // This runs before run_game_operation, so an error has to be caught and reported here.
    try {
        dest = choose_primed_gun_destination(*picked);
    } catch (const std::exception& e) {
        host().handle_error(e.what());
        return;
    }
    // Nested means the install goes into a new folder inside the chosen one. The question shows
    // dest.path, because that differs from what the user picked, and declining ends the install.
    if (dest.nested &&
        !host().popups().ask_yes_no(
            "The selected folder is not empty.\n\nSo that nothing already in it is touched, the Hub will create a "
            "new folder for Primed Gun inside it and install there:\n" +
                dest.path + "\n\nContinue with this folder?",
            "Folder Is Not Empty"))
        return;

    // Copied, and the host taken as a pointer, because the lambdas below run after this function
    // has returned. The host must outlive the operation.
    const std::string destination = dest.path;
    LaneHost* h = &host();
    host().run_game_operation<DownloadStage>(
        PRIMED_GUN_KEY,
        [h, ask = ask_user_about_unchecked_file(host(), std::string(PRIMED_GUN_KEY), primed_gun_unchecked_advice())] {
            // Worker code passes status changes to the UI thread instead of touching the panel
            // itself.
            h->post_to_ui([h] { h->set_status("Downloading Primed Gun v1.1.1...", PRIMED_GUN_KEY); });
            DownloadStage stage;
            // Owned by the stage from the start, so a download that throws takes its temporary
            // folder with it.
            stage.temp = std::make_shared<PrivateTempDir>("orvandel_primed_gun_", "the Primed Gun download");
            try {
                stage.download = download_primed_gun_zip(primed_gun_download_url(), stage.temp->str(),
                                                         primed_gun_zip_sha256(),
                                                         [h](const std::string& line) { h->post_log(line); }, ask);
            } catch (const DownloadDeclined&) {
                stage.declined = true;
            }
            return stage;
        },
        [this, destination](DownloadStage stage) {
            if (stage.declined) {
                host().set_status("Primed Gun install canceled", PRIMED_GUN_KEY);
                return;  // the temporary folder goes with the stage
            }
            // The next step is its own operation, started once this one has finished.
            std::shared_ptr<void> temp = stage.temp;
            // Only the path and the folder's owner travel on. Without temp in the next capture the
            // folder would go when stage ends, before the install has read the ZIP.
            const std::string zip = stage.download.path;
            host().after(0, [this, destination, temp, zip] { continue_primed_gun_install(destination, temp, zip); });
        },
        "Primed Gun install failed");
}

// The second half of the install. Taking temp as shared_ptr<void> keeps the folder alive without
// naming its type, and the last owner still runs the right deleter.
void PrimedGunController::continue_primed_gun_install(const std::string& destination, std::shared_ptr<void> temp,
                                                      const std::string& zip_path) {
    // Saved first: the next start knows the folder, so an install a kill cut off there is finished.
    host().hub_state().set("primed_gun_install_root", destination);
    host().save_state_safely();
    LaneHost* h = &host();
    host().run_game_operation<std::vector<HeldFile>>(
        PRIMED_GUN_KEY,
        [h, destination, temp, zip_path]() mutable {
            h->post_to_ui([h] { h->set_status("Installing Primed Gun v1.1.1...", PRIMED_GUN_KEY); });
            // Filled by the installer through the pointer and returned, so that
            // finish_primed_gun_install can tell the user about these files.
            std::vector<HeldFile> held;
            install_primed_gun_from_zip(
                zip_path, destination, [h](const std::string& line) { h->post_log(line); }, &held);
            // Resetting a captured value is what the lambda is mutable for. If the install throws,
            // this line is skipped and the share is released with the lambda instead.
            temp.reset();  // the download goes as soon as the copy is done
            return held;
        },
        [this, destination](std::vector<HeldFile> held) { finish_primed_gun_install(destination, held); },
        "Primed Gun install failed");
}

void PrimedGunController::finish_primed_gun_install(const std::string& destination,
                                                    const std::vector<HeldFile>& held) {
    // The saved folder and the detected path are both set before the refreshes below, because
    // selected_root reads the saved folder and validates it again.
    host().hub_state().set("primed_gun_install_root", destination);
    host().save_state_safely();
    host().detected_game_paths().set(PRIMED_GUN_KEY, destination);
    Json details = Json::object();
    details["path"] = destination;
    details["version"] = PRIMED_GUN_VERSION;
    // The count is added only when something was held: two files give held = 2, while none leaves
    // the key out.
    if (!held.empty()) details["held"] = held.size();
    append_event_log("install_primed_gun", PRIMED_GUN_KEY, details);
    host().log("PRIMEDGUN: Primed Gun v1.1.1 installed and verified at " + destination, true);
    for (const std::string& line : held_at_install_log_lines(held)) host().log(line);
    host().set_status("Primed Gun installed and verified", PRIMED_GUN_KEY);
    host().refresh_cards();
    host().refresh_details();
    // Comes after the refreshes, so the panel behind the message already has its new state.
    host().popups().show_info(std::string("Primed Gun v1.1.1 was installed and verified.\n\nLaunch it from the Hub "
                                          "and select ") +
                                  GAME_FILE + "." + held_at_install_note(held),
                              "Primed Gun Ready");
}

// ---------------------------------------------------------------- launch

void PrimedGunController::on_launch_primed_gun() {
    // Checked again at the click, since the folder may have changed after the panel was drawn.
    const std::optional<std::string> root = get_primed_gun_root();
    // Without a root this is empty, and the test below stops at the missing root before looking at
    // the path.
    const std::string exe = root ? path_utf8(to_path(*root) / PRIMED_GUN_EXE) : std::string();
    if (!root || !path_is_file(to_path(exe))) {
        host().popups().show_error("PrimedGun.exe was not found. Reinstall Primed Gun through the Hub.");
        return;
    }
    const platform::LaunchResult r = platform::start_detached(exe, {}, *root);
    // A failed start reports the platform's error and leaves the status as it was.
    if (!r.ok) {
        host().handle_error("Could not launch Primed Gun: " + r.error);
        return;
    }
    host().set_status("Primed Gun launched", PRIMED_GUN_KEY);
}

// ---------------------------------------------------------------- full uninstall

bool PrimedGunController::full_uninstall(const std::string&) {
    lane_primed_gun_full_mod_uninstall();
    // True even if the user cancels or the removal fails; it does not mean that files were
    // deleted.
    return true;
}

// The checks run from folder to marker to consent, and each one returns before anything is
// deleted. Saved state is changed only after the removal, so each early return leaves the install
// known to the hub.
void PrimedGunController::lane_primed_gun_full_mod_uninstall() {
    PopupToolkit& ui = host().popups();
    const std::optional<std::string> root = get_primed_gun_root();
    if (!root) {
        ui.show_error("The Hub could not verify the saved Primed Gun installation folder.");
        return;
    }
    // A folder that validates is not enough: the marker is what ties it to the hub, so a copy that
    // the user unpacked alone is refused.
    if (!has_primed_gun_marker(*root)) {
        ui.show_error("The Hub ownership marker is missing, so the folder will not be deleted.");
        return;
    }
    // Here this only picks the wording and title. A marker with a file list gives "Delete Primed
    // Gun Files"; one without gives "Delete Entire Primed Gun Folder", since personal files go as
    // well.
    const bool listed = primed_gun_marker_lists_files(*root);
    const std::string question =
        listed ? "WARNING: This will permanently delete the Primed Gun files the Hub installed in:\n" + *root +
                     "\n\nThat includes Primed Gun itself and its configuration files. Files you added yourself, "
                     "such as your GameCube Metroid Prime game file or your saves, are left in place; still, move "
                     "or back up anything you want to keep first.\n\nClick OK to proceed, or Cancel to leave "
                     "everything untouched."
               // An install of an earlier version recorded no file list: its whole folder goes.
               : "WARNING: This will permanently delete the entire Primed Gun installation folder:\n" + *root +
                     "\n\nThat includes Primed Gun, its configuration files, your saves, your GameCube Metroid "
                     "Prime game file if you placed it there, and any other file in that folder. Move or back up "
                     "anything you want to keep first.\n\nClick OK to proceed, or Cancel to leave everything "
                     "untouched.";
    if (!ui.confirm_delete_for_good(question, listed ? "Delete Primed Gun Files" : "Delete Entire Primed Gun Folder",
                                    "OK", "Cancel"))
        return;
    PrimedGunRemoval removal;
    try {
        removal = remove_primed_gun_install(*root);
    } catch (const std::exception& e) {
        // The saved folder is kept after an error, so the uninstall can be tried again as long as
        // the folder still validates.
        host().handle_error(std::string("Primed Gun uninstall failed: ") + e.what());
        return;
    }
    // Cleared before the refresh, or get_primed_gun_root would look at the old folder again.
    host().hub_state().set("primed_gun_install_root", nullptr);
    // The next selection or install asks for the acknowledgement again.
    host().hub_state().set("primed_gun_warning_acknowledged", false);
    host().save_state_safely();
    host().detected_game_paths().set(PRIMED_GUN_KEY, std::nullopt);
    // The copies held before this run are named too: each stands until the user deletes it.
    removal.held = with_held_copies_standing(std::move(removal.held), removal.kept, PRIMED_GUN_KEY, *root);
    // No store checks the Primed Gun folder (store_folder ""): no hint to verify a game's files.
    Json details = removal_event_details(removal);
    details["path"] = *root;
    append_event_log("uninstall_primed_gun", PRIMED_GUN_KEY, details);
    // A folder kept only for the hub's own clean-up left for the next start holds nothing of the user's.
    const std::string left =
        kept_files_note(removal.kept, std::string()) + restore_cleanup_left_note(removal.failed);
    // Three outcomes, tested in order: the folder is gone, it stays for a reason named in left, or
    // it stays with no such note and is reported as holding the user's own files.
    host().log(removal.folder_removed ? "PRIMEDGUN: Deleted the complete Hub-owned installation folder: " + *root
               : !left.empty()
                   ? "PRIMEDGUN: Deleted the Hub-installed Primed Gun files: " + *root + left
                   : "PRIMEDGUN: Deleted the Hub-installed Primed Gun files; the folder keeps your own files: " + *root,
               true);
    // Only the held list is copied over, because kept and failed are already covered by left and
    // would otherwise be reported twice.
    RemovalOutcome held_only;
    held_only.held = removal.held;
    for (const std::string& line : removal_stays_lines(held_only)) host().log(line);
    const std::string held = removal_stays_note(held_only);
    host().set_status("Primed Gun uninstalled", PRIMED_GUN_KEY, false);
    host().refresh_cards();
    // Another game may be selected by now, and its panel must not be refreshed for this one.
    if (primed_gun_selected()) host().refresh_details();
    // Failures come first: when files were both kept and failed, the user gets the warning, and
    // left names both.
    if (!removal.folder_removed && !removal.failed.empty()) {
        ui.show_warning("The Primed Gun files the Hub installed were deleted." + left + held, "Primed Gun Uninstalled");
        // Each of the three ways out makes this offer after its message, so a new early return
        // here needs it too.
        host().offer_held_copies(PRIMED_GUN_KEY, *root);
        return;
    }
    // A file kept because it changed since the install is no warning and was not deleted.
    if (!removal.kept.empty()) {
        ui.show_info("The other Primed Gun files the Hub installed were deleted." + left + held, "Primed Gun Uninstalled");
        host().offer_held_copies(PRIMED_GUN_KEY, *root);
        return;
    }
    // Reached when the folder is gone, or when it stays with nothing kept or failed; only the
    // second case names the path, because the folder is still there to open.
    ui.show_info(removal.folder_removed
                     ? std::string("The complete Primed Gun installation folder was deleted.")
                     : "The Primed Gun files the Hub installed were deleted. The folder was kept because it holds "
                       "files the Hub did not install:\n" +
                           *root + held,
                 "Primed Gun Uninstalled");
    // Every copy the hub still holds there, this run's and earlier ones': their folder, on the user's word.
    host().offer_held_copies(PRIMED_GUN_KEY, *root);
}

}  // namespace hub
