/*
 * Turns one game folder and the flags of this run into a finished ReView. build_re_panel_view
 * settles VR readiness first because later parts depend on it, then probes the folder, lists the
 * status items and fills the buttons shared by the games. After that it passes the same view to
 * the upscaler, RE4 or RE9 helper, which adds its own buttons and the next-step sentence. The
 * helpers write into one buttons map by key, so a later write to a key replaces an earlier one.
 * Nothing is cached here: a new build starts from an empty ReView and asks the probes again.
 */
#include "lanes/re/ui/re_panel_view.h"

#include <filesystem>

#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/mod_files.h"
#include "core/registry.h"
#include "core/restore_point.h"
#include "lanes/re/fluffy.h"
#include "lanes/re/re_probes.h"
#include "lanes/re/vr_mod.h"

namespace hub {
namespace {

// Any other layout text counts as no active runtime. The panel still prints that text in its
// runtime item, but marks it as not done.
bool layout_runtime_active(const std::string& layout) {
    return layout == RUNTIME_LAYOUT_OPENVR || layout == RUNTIME_LAYOUT_OPENXR;
}

// A path variable counts only when it names an existing file.
bool chosen(const std::string& path_text) {
    // Surrounding blanks are cut before the file test, so " C:\a.zip " is looked up as "C:\a.zip",
    // and a text of blanks alone is no choice. The trim at the end cannot miss, since a non-blank
    // character was already found.
    std::string t = path_text;
    const auto b = t.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return false;
    t = t.substr(b, t.find_last_not_of(" \t\r\n") - b + 1);
    std::error_code ec;
    // The error_code overload keeps an unreadable or malformed location from throwing out of the
    // view build; such a path simply reads as not chosen.
    return fs::is_regular_file(to_path(t), ec);
}

// Calling an empty std::function throws, so a callback that was not supplied is answered here with
// none. Callers therefore cannot tell "no callback" from "no choice made yet", and treat both as
// unanswered.
std::optional<std::string> ask(const std::function<std::optional<std::string>()>& f) {
    return f ? f() : std::nullopt;
}
// The yes/no form of the same guard: a missing callback reads as false.
bool ask(const std::function<bool()>& f) { return f && f(); }

// Both an empty text and the unknown marker mean that no controller profile was written. The RE4
// guidance and the controller status items share this test, so they agree on when that step is
// done.
bool profile_is_written(const std::string& profile) {
    return !profile.empty() && profile != CONTROLLER_PROFILE_UNKNOWN;
}

// Carries the on/off state alone, with neither text nor style. Use shown() for a button whose
// caption or accent depends on the state.
ButtonView enabled(bool on) { return {std::nullopt, std::nullopt, on}; }
ButtonView shown(const std::string& text, const std::string& style, bool on) { return {text, style, on}; }

// Fills the setup frame for RE4, where the mod goes through the Fluffy manager. The facts are read
// once at the top, and both the buttons and the next-step sentence are derived from them, so the
// two should be changed together.
void set_re4_setup(const ReViewInput& in, bool vr_ready, bool runtime_detected, bool tarnvik, ReView& v) {
    (void)vr_ready;
    const std::string& root = in.game_root;
    const bool mod = is_brannic_re4_installed(root);
    const bool manager = is_re4_fluffy_installed(root);
    // The manager's game folder outlives its program (a scanner may take ModManager.exe): without
    // the program the way on is its install again, not the staging.
    const bool selected = manager && is_re4_fluffy_game_selected(root);
    const bool mod_zip = chosen(in.brannic_zip);
    const bool manager_zip = chosen(in.fluffy_zip);
    // Two cases call for another launch: the manager is there but RE4 is not selected in it, or
    // the mod was enabled and the manager's close was never seen. Both need the manager's program;
    // without it the install route below applies instead.
    const bool relaunch = (manager && !selected) || (manager && in.re4_enable_close_unconfirmed);
    const auto driver = ask(in.choices.re4_vigembus_choice);
    const std::string controller = get_installed_re4_controller_profile(root);

    auto& b = v.buttons;
    b["brannic_open"] = shown("Open Brannic RE4 Nexus Page", STYLE_GHOST, !mod);
    b["brannic_detect"] = enabled(in.brannic_page_opened && !mod);
    b["brannic_select"] = enabled(in.brannic_page_opened && !mod);
    // Copying the mod needs RE4 selected in an installed manager, a zip that exists on disk and no
    // mod yet. The accent follows the same flag, so the button is highlighted exactly when it can
    // be clicked.
    const bool install_on = selected && mod_zip && !mod;
    b["brannic_install"] = shown("Copy Brannic to Fluffy / Relaunch", install_on ? STYLE_ACCENT : STYLE_GHOST,
                                 install_on);
    // Stays off for RE4 whatever the folder holds. The entry is still written because RE4 and RE9
    // share this frame and both helpers fill the same set of keys.
    b["brannic_restore"] = enabled(false);
    // The manager's download steps open up after the mod zip is chosen, or at once when an enabled
    // mod has lost its manager program. An installed manager closes them in both cases.
    const bool manager_road = (mod_zip || in.re4_enable_needs_manager) && !manager;
    b["fluffy_open"] = enabled(manager_road);
    b["fluffy_detect"] = enabled(in.fluffy_page_opened && manager_road);
    b["fluffy_select"] = enabled(in.fluffy_page_opened && manager_road);
    // A pending relaunch outranks the selected state. With RE4 selected but the close unconfirmed,
    // the caption is "Launch Fluffy Again" and not "Fluffy Ready".
    const std::string fluffy_text =
        relaunch ? "Launch Fluffy Again" : (selected ? "Fluffy Ready" : "Install Fluffy and Launch");
    // The accent marks the manager as the step that blocks progress, so it goes out once RE4 is
    // selected. In the unconfirmed-close case the button is thus clickable but plain. An accented
    // button is still always enabled: a manager zip without a manager enables it below, and a
    // manager without a selection is a relaunch.
    const bool fluffy_accent = !selected && (manager_zip || relaunch);
    b["fluffy_install"] = shown(fluffy_text, fluffy_accent ? STYLE_ACCENT : STYLE_GHOST,
                                relaunch || (manager_zip && !manager));
    b["morlith_install"] = shown("Morlith Not Used for RE4", STYLE_GHOST, false);
    b["morlith_restore"] = enabled(false);
    b["morlith_open"] = enabled(false);
    // An unanswered driver choice compares unequal to the text, so the page button stays off until
    // the answer is "needs_install" and the mod is in place.
    b["vigembus_open"] = enabled(mod && driver == "needs_install");

    // The first unmet step wins, so the order of these tests is the order of the setup. Once the
    // mod is installed, the branches that test !mod fall through; a missing manager program is
    // then reported before the controller profile and the driver. Example: mod installed, manager
    // gone, its zip chosen, and the text asks for the install from that zip, even if no controller
    // profile exists.
    std::string next;
    if (!tarnvik)
        next = "Next step: check Tarnvik GitHub, then install the Normal Renderer before downloading the RE4 VR mod.";
    else if (!runtime_detected)
        next = "Next step: install the Normal Renderer and choose OpenVR or OpenXR.";
    else if (!mod_zip && !mod)
        next = "Next step: open Brannic's RE4 Nexus page, download the zip, then detect or select it here.";
    else if (!manager && !mod && !in.fluffy_page_opened)
        next = "Next step: open the Fluffy Mod Manager page and download Fluffy.";
    else if (!manager && !mod)
        next = "Next step: detect/select Fluffy, then install it into the RE4 root and launch it.";
    else if (!selected && !mod)
        next = "Next step: launch Fluffy again, select Resident Evil 4 Remake, then close Fluffy.";
    else if (!mod)
        next = "Next step: copy the Brannic zip into Fluffy, relaunch Fluffy, and turn on REFramework.";
    else if (in.re4_enable_needs_manager && !manager && manager_zip)
        next = "Next step: Fluffy's ModManager.exe is missing. Install Fluffy into the RE4 root again from the chosen "
               "zip, turn on REFramework, then close Fluffy.";
    else if (in.re4_enable_needs_manager && !manager && in.fluffy_page_opened)
        next = "Next step: Fluffy's ModManager.exe is missing. Detect/select Fluffy, then install it into the RE4 root "
               "again.";
    else if (in.re4_enable_needs_manager && !manager)
        next = "Next step: Fluffy's ModManager.exe is missing. Open the Fluffy Mod Manager page and download Fluffy to "
               "install it again.";
    else if (!profile_is_written(controller))
        next = "Next step: choose your RE4 controller profile so the Hub can write re4_vr_controller_pref.json.";
    else if (!driver)
        next = "Next step: let the Hub detect or confirm ViGEmBus.";
    // Empty when no step is open. The RE9-named field serves both games, as they share one setup
    // frame.
    v.re9_next_step = next;
}

// RE9 installs its mod straight from the zip, with no manager between, and offers the Morlith
// renderer as an extra. The framework has to be installed before the mod, and the mod before the
// renderer.
void set_re9_setup(const ReViewInput& in, bool tarnvik, ReView& v) {
    const std::string& root = in.game_root;
    const bool mod = is_brannic_re9_installed(root);
    const bool renderer = is_morlith_installed(root);
    const bool mod_zip = chosen(in.brannic_zip);
    const auto driver = ask(in.choices.re9_vigembus_choice);

    auto& b = v.buttons;
    b["brannic_open"] = shown("Open Brannic Nexus Page", STYLE_GHOST, !mod);
    b["brannic_detect"] = enabled(in.brannic_page_opened && !mod);
    b["brannic_select"] = enabled(in.brannic_page_opened && !mod);
    // Unlike RE4, which asks for a selected manager, this install asks for the framework. A zip
    // chosen too early leaves the button plain and disabled.
    const bool install_on = tarnvik && mod_zip && !mod;
    b["brannic_install"] = shown("Install Brannic RE9 VR Mod", install_on ? STYLE_ACCENT : STYLE_GHOST,
                                 install_on);
    // Restore follows the manifest and not the installed state, so it stays available while a
    // restore point exists, even if the mod's files are already gone.
    b["brannic_restore"] = enabled(manifest_exists(root, "RE9-Brannic"));
    // RE9 does not use the manager. The keys are still written as disabled, so the shared frame
    // gets an explicit state for them.
    for (const char* key : {"fluffy_open", "fluffy_detect", "fluffy_select", "fluffy_install"}) b[key] = enabled(false);
    // An installed renderer becomes clickable again after a release check in this run, as an
    // update. A first install also needs that check, plus the framework and the mod; until then
    // the caption is the same but the button is off.
    if (renderer && in.morlith_release_checked)
        b["morlith_install"] = shown("Update Morlith Renderer", STYLE_ACCENT, true);
    else if (renderer)
        b["morlith_install"] = shown("Morlith Renderer Installed", STYLE_GHOST, false);
    else if (tarnvik && mod && in.morlith_release_checked)
        b["morlith_install"] = shown("Install / Update Morlith Renderer", STYLE_ACCENT, true);
    else
        b["morlith_install"] = shown("Install / Update Morlith Renderer", STYLE_GHOST, false);
    b["morlith_restore"] = enabled(manifest_exists(root, "RE9-Morlith"));
    b["morlith_open"] = enabled(true);
    b["vigembus_open"] = enabled(mod && driver == "needs_install");

    // An installed renderer or the choice "skip" leaves the text empty once the earlier steps are
    // met, because the renderer is optional. The driver step asks just for an answer:
    // "needs_install" also counts, so the guidance moves on while the driver page button stays
    // enabled.
    const auto morlith_choice = in.choices.re9_morlith_choice;
    std::string next;
    if (!tarnvik)
        next = "Next step: check Tarnvik GitHub, then install Tarnvik REFramework before installing Brannic's RE9 VR "
               "mod.";
    else if (!mod && mod_zip)
        next = "Next step: install Brannic's RE9 VR mod from the detected zip.";
    else if (!mod)
        next = "Next step: open Brannic's Nexus page, download the zip, then detect or select it here.";
    else if (!driver)
        next = "Next step: let the Hub detect ViGEmBus, confirm it is installed, or open the ViGEmBus page to install "
               "it.";
    else if (!renderer && !morlith_choice)
        next = "Next step: choose whether to install the optional Morlith renderer or start with the normal renderer "
               "first.";
    else if (!renderer && morlith_choice == "install")
        next = "Next step: check Morlith for Update, then install the optional Morlith renderer.";
    v.re9_next_step = next;
}

// Both the sentence and the buttons follow the same order: Upscaler path chosen, page opened, zip
// chosen, install. The page comes before the zip, so a zip that is already known still leads to
// the open-page step while the page flag is off.
void set_upscaler_frame(const ReViewInput& in, bool vr_ready, ReView& v) {
    const bool on_path = in.choices.renderer_choice == "Upscaler";
    const bool installed = is_upscaler_installed(in.game_root);
    const bool zip = chosen(in.upscaler_zip);
    const bool page = in.upscaler_page_opened;

    // A ready game gets no guidance, even if no renderer path was ever chosen. The buttons below
    // do not look at readiness and keep their own rules.
    if (vr_ready)
        v.non_re9_next_step.clear();
    else if (!on_path)
        v.non_re9_next_step = "Choose Normal Renderer or Upscaler / DLSS Renderer first. This is Step 2 for supported games.";
    else if (installed)
        v.non_re9_next_step =
            "Upscaler / DLSS renderer appears to be installed. You can restore from the Hub manifest if a restore point "
            "exists.";
    else if (!page)
        v.non_re9_next_step = "Next step: open the Upscaler download page and download the renderer zip.";
    else if (zip)
        v.non_re9_next_step = "Next step: install the downloaded Upscaler / DLSS renderer zip.";
    else
        v.non_re9_next_step = "Next step: detect the downloaded Upscaler zip, or select it manually.";

    auto& b = v.buttons;
    // Leaving the Upscaler path turns off open, detect, select and install together. An upscaler
    // already on disk turns them off too, and then the install button says so on either path.
    b["upscaler_open"] = shown("Open Upscaler Download Page", STYLE_GHOST, on_path && !installed);
    b["upscaler_detect"] = enabled(on_path && page && !installed);
    b["upscaler_select"] = enabled(on_path && page && !installed);
    if (on_path && page && zip && !installed)
        b["upscaler_install"] = shown("Install Upscaler / DLSS Renderer", STYLE_ACCENT, true);
    else if (installed)
        b["upscaler_install"] = shown("Upscaler Installed", STYLE_GHOST, false);
    else
        b["upscaler_install"] = shown("Install Upscaler / DLSS Renderer", STYLE_GHOST, false);
    // The manifest name is built from the game key, for example "RE2-Upscaler", so the restore
    // points of different games stay apart. The chosen path does not matter here.
    b["upscaler_restore"] = enabled(manifest_exists(in.game_root, in.game_key + "-Upscaler"));
}

}  // namespace

ButtonView tarnvik_install_button_view(const std::string& game_key, const std::optional<std::string>& renderer_choice,
                                       const TarnvikUpdateState& update_state) {
    // An unset choice also differs from "Normal", so both an open choice and the Upscaler choice
    // block the framework install; the caption tells them apart. RE9 is let through before its
    // profile is read, as its framework does not depend on this choice.
    if (game_key != "RE9" && get_game_profile(game_key).upscaler_supported && renderer_choice != "Normal")
        return {renderer_choice ? "Choose Normal Renderer First" : "Choose Renderer First", STYLE_GHOST, false};
    return {update_state.button_text, update_state.button_style, update_state.button_enabled};
}

// Must get a game whose folder is already known, since the probes below are given the root without
// a test. The order matters: readiness is set before the status items, the upscaler frame and the
// add-on read it.
ReView build_re_panel_view(const ReViewInput& in) {
    ReView v;
    const std::string& key = in.game_key;
    const std::string& root = in.game_root;
    const GameProfile& profile = get_game_profile(key);
    const bool upscaler_game = profile.upscaler_supported;
    const bool is_re4 = key == "RE4";
    const bool is_re9 = key == "RE9";
    const auto& renderer_choice = in.choices.renderer_choice;

    // A key without a profile is shown as it is, so the title is not left blank.
    v.title = profile.empty() ? key : profile.name;
    v.path_line = "Detected Steam folder: " + root;
    v.vr_ready = is_re_game_vr_ready(key, root, in.choices);

    const bool tarnvik = is_tarnvik_installed(root);
    const std::string layout = detect_runtime_layout(root);
    const bool runtime_detected = layout_runtime_active(layout);
    // Stays unset for an inactive layout, which lets the panel tell "no new runtime" from a real
    // value.
    if (runtime_detected) v.runtime = layout;
    const bool upscaler = is_upscaler_installed(root);

    // Status items.
    auto& items = v.items;
    items.push_back({"Steam Detected", true});
    items.push_back({"Runtime: " + layout, runtime_detected, STATUS_KIND_RUNTIME});
    items.push_back({tarnvik ? "REFramework Installed" : "Tarnvik Missing", tarnvik});
    // The framework's release item appears after a check in this run. It is left out when an
    // installed upscaler is also the chosen path; if the files are there but the choice is
    // "Normal", the item remains.
    if (in.release_data && !(upscaler_game && upscaler && renderer_choice == "Upscaler"))
        items.push_back({in.tarnvik_update.label, in.tarnvik_update.state == "current", std::nullopt,
                         in.tarnvik_update.state == "update_available"});
    // What is on disk outranks the stored choice. With the choice "Normal" and upscaler files
    // present, the item reads "Renderer: Upscaler / DLSS"; the choice itself is shown when neither
    // the upscaler nor the framework is installed.
    if (upscaler_game) {
        if (upscaler)
            items.push_back({"Renderer: Upscaler / DLSS", true});
        else if (tarnvik)
            items.push_back({"Renderer: Normal", true});
        else if (renderer_choice)
            items.push_back({"Renderer Choice: " + *renderer_choice, true});
        else
            items.push_back({"Renderer Choice: Not selected", false});
    }
    if (is_re9) {
        const bool mod = is_brannic_re9_installed(root);
        items.push_back({mod ? "Brannic's Mod Installed" : "Brannic Missing", mod});
        const std::string controller = get_installed_re9_controller_profile(root);
        items.push_back({"Controller: " + controller, profile_is_written(controller), STATUS_KIND_CONTROLLER});
        const auto choice = ask(in.choices.re9_vigembus_choice);
        const bool present = ask(in.choices.vigembus_present);
        // Done when the driver is present or the choice was answered at all. The presence test
        // covers a user who has the driver but never answered.
        items.push_back({get_vigembus_status_text(choice, present), choice.has_value() || present});
        const bool renderer = is_morlith_installed(root);
        items.push_back({renderer ? "Morlith Renderer Installed" : "Morlith Not Installed", renderer});
    }
    if (is_re4) {
        // The two manager items drop out once RE4 is ready, while the mod, controller and driver
        // items stay.
        if (!v.vr_ready) {
            const bool manager = is_re4_fluffy_installed(root);
            items.push_back({manager ? "Fluffy Installed" : "Fluffy Missing", manager});
            const bool selected = is_re4_fluffy_game_selected(root);
            items.push_back({selected ? "RE4 Selected in Fluffy" : "RE4 Not Selected in Fluffy", selected});
        }
        const bool mod = is_brannic_re4_installed(root);
        items.push_back({mod ? "Brannic's Mod Installed" : "Brannic's Mod Not Installed", mod});
        const std::string controller = get_installed_re4_controller_profile(root);
        items.push_back({"Controller: " + controller, profile_is_written(controller), STATUS_KIND_CONTROLLER});
        const auto choice = ask(in.choices.re4_vigembus_choice);
        const bool present = ask(in.choices.vigembus_present);
        // RE4 counts as ready once the driver page was opened; the item still warns that the driver is missing.
        items.push_back({get_vigembus_status_text(choice, present), choice.has_value() || present, std::nullopt,
                         choice == "needs_install" && !present});
        items.push_back({"DLSS Skipped (Normal Renderer)", true});
    }

    // Standard action buttons.
    auto& b = v.buttons;
    b["tarnvik_check"] = enabled(true);
    b["tarnvik_install"] = tarnvik_install_button_view(key, renderer_choice, in.tarnvik_update);
    b["tarnvik_restore"] = enabled(manifest_exists(root, key + "-Tarnvik"));
    for (const char* k : {"open_folder", "full_uninstall", "cancel_setup"}) b[k] = enabled(true);
    // Follows the choice alone, so it is already set before any upscaler file is installed.
    v.upscaler_path = upscaler_game && renderer_choice == "Upscaler";

    // Renderer choice and upscaler frames.
    if (upscaler_game) {
        v.renderer_frame_visible = true;
        v.renderer_choice_status =
            renderer_choice ? "Selected renderer path: " + *renderer_choice
                            : "No renderer path selected yet. Choose Normal or Upscaler to continue guided setup.";
        // The chosen renderer's button is disabled and names the selection, and the other one
        // stays clickable, so the path can be switched. With no choice both are clickable.
        b["renderer_normal"] = renderer_choice == "Normal" ? shown("Normal Renderer Selected", STYLE_GHOST, false)
                                                           : shown("Normal Renderer", STYLE_GHOST, true);
        b["renderer_upscaler"] = renderer_choice == "Upscaler"
                                     ? shown("Upscaler Renderer Selected", STYLE_GHOST, false)
                                     : shown("Upscaler / DLSS Renderer", STYLE_GHOST, true);
        v.upscaler_frame_visible = true;
        set_upscaler_frame(in, v.vr_ready, v);
    }

    // The RE2/RE3 add-on, once the game is VR ready.
    if (is_reloaded_addon_supported(key) && v.vr_ready) {
        v.reloaded_addon_visible = true;
        // Always enabled, because the click handler picks the action itself from the same facts
        // that pick this caption: installed, zip saved, page opened. Changing the order in one
        // place without the other would make the button do something its caption does not say.
        b["reloaded_addon_action"] = {get_reloaded_addon_button_text(key, is_reloaded_addon_installed(key, root),
                                                                     in.reloaded_addon_zip_saved,
                                                                     in.reloaded_addon_page_opened),
                                      std::nullopt, true};
    }

    // The RE4 / RE9 setup frame.
    if (is_re4 || is_re9) {
        // The two helpers write the same keys, so a button added to one needs an entry in the
        // other, or it will be missing from the view of that game.
        v.re9_frame_visible = true;
        v.re9_setup_title = is_re4 ? "RE4 Setup" : "RE9 Setup";
        if (is_re4)
            set_re4_setup(in, v.vr_ready, runtime_detected, tarnvik, v);
        else
            set_re9_setup(in, tarnvik, v);
    }
    return v;
}

bool brannic_zip_fits_game(const std::string& game_key, const std::string& zip_path) {
    if (game_key != "RE4" && game_key != "RE9") return true;
    // Has to come before the content test: a path that names no file would otherwise fail there
    // and be reported as a zip of the wrong game.
    if (!chosen(zip_path)) return true;
    try {
        return (game_key == "RE4" ? inspect_brannic_re4_zip(zip_path) : inspect_brannic_re9_zip(zip_path)).ok;
    } catch (...) {
        note_ignored_failure();
        return false;
    }
}

}  // namespace hub
