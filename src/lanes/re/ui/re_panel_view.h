// The panel view of the six RE-engine games once their folder was found: from what is
// in the game folder, the choices kept in the state and the flags of this run, the
// texts, styles and enabled states the panel shows. No widgets: the panel applies it.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/json.h"
#include "lanes/re/re_framework.h"
#include "lanes/re/re_readiness.h"
#include "lanes/re/re_services.h"
#include "ui/panel/button_view.h"
#include "ui/panel/flow_buttons.h"
#include "ui/panel/status_items.h"

namespace hub {

struct ReViewInput {
    std::string game_key;
    std::string game_root;
    ReChoices choices;
    TarnvikUpdateState tarnvik_update;  // get_tarnvik_update_state for the game
    std::optional<Json> release_data;   // the framework release of the last check in this run
    bool morlith_release_checked = false;
    bool upscaler_page_opened = false;
    std::string upscaler_zip;
    bool brannic_page_opened = false;
    std::string brannic_zip;  // already cleared by clear_invalid_selected_brannic_zip
    bool fluffy_page_opened = false;
    std::string fluffy_zip;
    // RE4: the manager enabled the mod, but the hub never saw it close after the enable step.
    bool re4_enable_close_unconfirmed = false;
    // The same with the manager's program gone (a scanner): the way on is its install again.
    bool re4_enable_needs_manager = false;
    bool reloaded_addon_zip_saved = false;
    bool reloaded_addon_page_opened = false;
};

struct ReView {
    std::string title;
    std::string path_line;
    bool vr_ready = false;
    std::optional<std::string> runtime;  // OpenVR / OpenXR when one is active: the new runtime_var
    StatusItems items;
    std::map<std::string, ButtonView> buttons;  // by guided button key
    bool renderer_frame_visible = false;
    bool upscaler_frame_visible = false;
    bool re9_frame_visible = false;
    bool reloaded_addon_visible = false;
    std::string renderer_choice_status;  // renderer_choice_status_var
    std::string non_re9_next_step;       // non_re9_next_step_var
    std::string re9_setup_title;         // re9_setup_title_var (RE4 and RE9)
    std::string re9_next_step;           // re9_next_step_var
    bool upscaler_path = false;          // the framework status card's note
};

// The framework install button of the view: the update state, except that a game
// with the upscaler off the Normal path is asked to choose that renderer first.
ButtonView tarnvik_install_button_view(const std::string& game_key, const std::optional<std::string>& renderer_choice,
                                       const TarnvikUpdateState& update_state);

ReView build_re_panel_view(const ReViewInput& input);

// Whether the selected mod zip may stay selected for this game. RE4 and RE9 share the field,
// so a zip picked for one fails the other's mod-zip test here; a test that raises fails too.
// An empty path or one that names no file stays: it counts as no zip anyway. Other games
// keep whatever is there.
bool brannic_zip_fits_game(const std::string& game_key, const std::string& zip_path);

}  // namespace hub
