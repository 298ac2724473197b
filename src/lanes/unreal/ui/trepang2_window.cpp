/*
 * Decides what Trepang2's panel shows and which action a click starts. On a redraw, facts from the
 * disk and the saved state are collected into one struct and turned into status lines, while the
 * add-on box and the setup section are shown or hidden by whether the game was found and is ready.
 * A click arrives as a button key; where two steps share a button, the current setup step picks
 * the handler. The offer to delete an old PAK is made on selection and again on launch.
 */
#include "lanes/unreal/ui/trepang2_window.h"

#include "lanes/uevr/ui/afw_section_ui.h"
#include <system_error>

#include "core/event_log.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/kit_removal.h"
#include "core/mod_files.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/popups.h"

namespace hub {

// Works from the collected facts alone and reads no files. Without a root the other facts are
// ignored and a short list is returned, with the AFW line set to false.
StatusItems trepang2_status_items(const Trepang2ViewFacts& f) {
    if (!f.root)
        return with_afw_status_item({{"Trepang2 Not Detected", false}, {"Supported Platform: Steam", false}},
                                    std::string(TREPANG2_KEY), false);
    return {
        {"Steam Detected", true},
        {"Root EXE Found", f.root_exe_found},
        {"Shipping EXE Found", f.shipping_exe_found},
        {"Trepang2 UEVR Profile Found", f.profile_installed},
        {"Late-Game Completion Fix Found", f.completion_fix_installed},
        {"Auto-Injector Found", f.chihuahua_installed},
        {"Injection Delay: " + std::to_string(f.delay) + " sec", true},
        {"Alternate Controls Installed", f.alt_controls_installed},
        {"Manual UEVR Nightly Found", f.manual_uevr_installed},
        {MORLITH_UEVR_AFW_ITEM_TEXT, f.afw_installed},
    };
}

// The result tells the window whether the selection was dealt with here. The answer to the PAK
// offer is ignored on purpose of flow: the settings warning follows even after a "No".
bool Trepang2WindowExtras::selection_followup(UnrealLaneController& c, const UnrealLaneSpec& lane, bool found) {
    if (!found) return false;  // the window's not-detected popup
    maybe_remove_legacy_trepang2_pak(c, lane);
    c.lane_host().maybe_show_in_game_settings_warning(lane.key);
    return true;
}

void Trepang2WindowExtras::extend_status_items(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                               const std::optional<std::string>& root, StatusItems& items) {
    Trepang2ViewFacts f;
    f.root = root;
    // These probes need the game's folder, so without one the fields keep their defaults. The
    // profile, the fix and the add-on are looked up without the root and are therefore read either
    // way.
    if (root) {
        f.root_exe_found = path_is_file(join_relative(to_path(*root), lane.root_exe()));
        f.shipping_exe_found = path_is_file(join_relative(to_path(*root), lane.shipping_exe()));
        f.chihuahua_installed = is_chihuahua_installed(*root);
        f.manual_uevr_installed = is_optional_manual_uevr_installed(lane.key, *root);
        f.afw_installed = is_morlith_uevr_afw_installed(*root);
    }
    f.profile_installed = is_unreal_profile_installed(lane);
    f.completion_fix_installed = is_trepang2_completion_fix_installed();
    f.alt_controls_installed = is_trepang2_alt_controls_installed();
    f.delay = c.get_delay(lane);
    // Replaces the lines passed in and does not add to them.
    items = trepang2_status_items(f);
}

void Trepang2WindowExtras::refresh(UnrealLaneController& c, const UnrealLaneSpec&,
                                   const std::optional<std::string>& root, bool ready) {
    // The box needs both a found game and a ready setup, the same condition under which
    // adjust_flow_visibility adds its button.
    set_optional_addon_visible(c, root && ready);
    refresh_alt_controls_button(c);
    // A game that was not found has no setup step to offer yet: the guide asks to detect it.
    if (!root) {
        SelectedGamePanel& p = c.lane_host().selected_panel();
        c.setup_frame().next_step.set("");
        c.setup_frame().set_next_step_visible(p, false);
        p.set_section_visible(c.setup_frame().section, false);
    }
}

void Trepang2WindowExtras::hide_sections(UnrealLaneController& c) { set_optional_addon_visible(c, false); }

void Trepang2WindowExtras::adjust_flow_visibility(UnrealLaneController&, const UnrealLaneSpec& lane,
                                                  const std::optional<std::string>& root,
                                                  FlowVisibility& visibility) {
    // The add-on's button shows with its frame.
    if (root && is_unreal_uevr_ready(lane, *root)) visibility.visible.insert("trepang2_alt_controls");
}

// Adds three file facts as one entry, so a change on disk alters the signature. If the old PAK is
// deleted, for example, the middle value goes from true to false. A new fact shown in the panel
// belongs here too.
void Trepang2WindowExtras::append_status_signature(UnrealLaneController&, const UnrealLaneSpec&,
                                                   const std::string& root, Json& signature) {
    signature.push_back(Json{is_trepang2_completion_fix_installed(), is_trepang2_pak_installed(root),
                             is_trepang2_alt_controls_installed()});
}

// Returns true once the key has been handled, even if the handler then refused or the user
// cancelled. False means the key is not one of this window's.
bool Trepang2WindowExtras::on_flow_button(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                          std::string_view button_key) {
    const std::string key(button_key);
    if (key == "trepang2_alt_controls") {
        on_alt_controls_button(c, lane);
        return true;
    }
    if (key == "sh2_launch") {
        on_launch(c, lane);
        return true;
    }
    if (key == "sh2_help") {
        on_help(c, false);
        return true;
    }
    // The refresh names the step buttons by the step: the profile's two before a profile is
    // detected, the injector's two after; the install button throughout.
    const std::string step = c.get_manual_setup_step(lane);
    // Splits the two shared buttons. With STEP_DETECT_PROFILE, "sh2_manual_links" looks for the
    // profile ZIP; at any step other than the two profile ones it looks for the injector file.
    const bool profile_steps = step == STEP_DOWNLOAD_PROFILE || step == STEP_DETECT_PROFILE;
    if (key == "sh2_setup_install") {
        if (profile_steps)
            on_download_profile_file(c, lane);
        else
            on_open_chihuahua_download_page(c, lane);
        return true;
    }
    if (key == "sh2_manual_links") {
        if (profile_steps)
            on_detect_profile_zip(c, lane);
        else
            on_detect_chihuahua_file(c, lane);
        return true;
    }
    // Does not depend on the step, because the install handler checks for both files itself.
    if (key == "sh2_manual_detect") {
        on_install_detected_local_files(c, lane);
        return true;
    }
    return false;
}

// True means no old PAK is left, either because none was there or because it was removed. False
// means the user declined or the removal failed. The root is looked up afresh, so callers need not
// pass it.
bool Trepang2WindowExtras::maybe_remove_legacy_trepang2_pak(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    LaneHost& host = c.lane_host();
    const std::optional<std::string> root = c.get_root(lane);
    const std::string pak = root ? get_trepang2_pak_path(*root) : std::string();
    if (!is_file_at(pak)) return true;
    const Trepang2Popup question = trepang2_legacy_pak_question(pak);
    if (!host.popups().ask_yes_no(question.message, question.heading)) return false;
    // The removal reports its error through ec. On failure the function leaves before the event is
    // written, so the log records only PAKs that were really removed.
    std::error_code ec;
    kit_remove_path(pak, ec);
    if (ec) {
        host.popups().show_error("The legacy Trepang2 PAK could not be removed.\n\n" + ec.message(),
                                 "Legacy PAK Removal Failed");
        return false;
    }
    append_event_log("trepang2_legacy_pak_removed", lane.key, Json{{"path", pak}});
    host.log("Trepang2: Removed legacy PAK: " + pak, true);
    host.popups().show_info("The legacy Trepang2 PAK was removed. No other files in the Paks folder were changed.",
                            "Legacy Trepang2 PAK Removed");
    host.refresh_details();
    return true;
}

}  // namespace hub
