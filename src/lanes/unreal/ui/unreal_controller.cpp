/*
 * Drives the setup window of the Unreal lanes from table rows: a game key is looked up as a row,
 * and the row's fields, the hub state and the files on disk decide what the shared frame shows.
 * Most entry points first offer the call to the row's own window extras, which can add to the
 * common behaviour or replace it. The current setup step is computed afresh by
 * get_manual_setup_step, and the labels, guide, flow rules and button dispatch rest on it. The
 * per-game run flags feed that step and the status signature. build_panel_sections has to run
 * before anything draws into the frame.
 */
#include "lanes/unreal/ui/unreal_controller.h"

#include "lanes/uevr/ui/afw_section_ui.h"
#include "core/detection.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "lanes/lane_signature.h"
#include "lanes/mod_presence.h"
#include "lanes/uevr/manual_uevr.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/unreal_extras.h"
#include "lanes/unreal/platform_choice.h"
#include "lanes/unreal/unreal_setup_reset.h"
#include "lanes/unreal/ui/platform_switch.h"
#include "lanes/unreal/ui/sh2_section.h"
#include "lanes/unreal/ui/di2_window_extras.h"
#include "lanes/unreal/ui/swjo_window.h"
#include "lanes/unreal/ui/trepang2_window.h"
#include "lanes/unreal/ui/unreal_flow_rules.h"
#include "lanes/unreal/ui/unreal_view.h"
#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "ui/guided_mode.h"
#include "ui/panel/selected_game_panel.h"

namespace hub {

// Members are initialised in declaration order, and the header declares frame_ ahead of afw, so
// *frame_ is valid when afw takes it. Moving frame_ below afw in the class would dereference an
// empty pointer. A null `frame` argument is not accepted either, since it is dereferenced here.
UnrealLaneController::UnrealLaneController(LaneHost& host, std::shared_ptr<UevrSetupFrame> frame)
    : LaneController(host),
      frame_(std::move(frame)),
      manual_uevr(host),
      afw(host, *frame_),
      window_extras(make_unreal_window_extras()) {}

void UnrealLaneController::build_panel_sections(SelectedGamePanel& panel) {
    // The frame may be shared with another controller. Whichever builds first creates the frame
    // and the add-on boxes; a later call returns here, so the boxes are not added twice.
    if (frame_->built()) return;
    frame_->build(panel);
    // The add-on boxes, in the frame's order.
    build_sh2_section(panel, *frame_);
    build_swjo_performance_box(panel, *frame_);
    build_di2_addon_box(panel, *frame_);
    build_trepang2_addon_box(panel, *frame_);
    AfwSection::build_box(panel, *frame_);
}

// Rows that are disabled or have no window parts are passed over. The loop stops at the first part
// that reports a notice shown, so later rows are not asked in that start.
bool UnrealLaneController::show_start_up_notice(QWidget* over) {
    // In the table's order, one notice per start.
    for (const UnrealLaneSpec& lane : unreal_lanes())
        if (UnrealWindowExtras* x = lane.enabled ? window_extras_of(lane) : nullptr)
            if (x->show_start_up_notice(*this, over)) return true;
    return false;
}

// The pointer is borrowed: the map's unique_ptr keeps ownership. Null is the ordinary answer for a
// row without window parts of its own, so callers test it before use.
UnrealWindowExtras* UnrealLaneController::window_extras_of(const UnrealLaneSpec& lane) {
    const auto it = window_extras.find(lane.key);
    return it == window_extras.end() ? nullptr : it->second.get();
}

void UnrealLaneController::on_selected(const std::string& game_key) {
    const UnrealLaneSpec* lane = find_unreal_lane(game_key);
    if (UnrealWindowExtras* x = lane ? window_extras_of(*lane) : nullptr) x->on_selected(*this, *lane);
}

// False means that nobody took over the follow-up: the key has no row, the row has no window
// parts, or the parts declined.
bool UnrealLaneController::selection_followup(const std::string& game_key, bool found) {
    const UnrealLaneSpec* lane = find_unreal_lane(game_key);
    UnrealWindowExtras* x = lane ? window_extras_of(*lane) : nullptr;
    return x && x->selection_followup(*this, *lane, found);
}

void UnrealLaneController::on_settings_acknowledged(const std::string& game_key) {
    const UnrealLaneSpec* lane = find_unreal_lane(game_key);
    if (UnrealWindowExtras* x = lane ? window_extras_of(*lane) : nullptr) x->on_settings_acknowledged(*this, *lane);
}

bool UnrealLaneController::settings_acknowledged_this_session(const std::string& game_key) const {
    const UnrealLaneSpec* lane = find_unreal_lane(game_key);
    if (!lane) return false;
    // Searches the map directly because window_extras_of is not const and cannot be called from
    // this const method.
    const auto it = window_extras.find(lane->key);
    return it != window_extras.end() && it->second->settings_acknowledged_this_session(*lane);
}

SettingsAckRule UnrealLaneController::settings_ack_rule(const std::string& game_key) const {
    SettingsAckRule rule;
    const UnrealLaneSpec* lane = find_unreal_lane(game_key);
    // end() stands for two cases at once, an unknown game and a row without window parts. In both,
    // the && below stops before `lane` or `it` is dereferenced and per_session becomes false.
    const auto it = lane ? window_extras.find(lane->key) : window_extras.end();
    rule.per_session = it != window_extras.end() && it->second->settings_ack_per_session(*lane);
    return rule;
}

QWidget* UnrealLaneController::guide_anchor(const std::string& game_key) {
    const UnrealLaneSpec* lane = find_unreal_lane(game_key);
    // A null anchor comes only from a known row that has guide_above_frame off. An unknown key
    // still gets the frame's section.
    if (lane && !lane->guide_above_frame) return nullptr;
    return frame_->section;
}

std::vector<std::pair<std::string, Json>> UnrealLaneController::setup_reset_state_values(
    const std::string& game_key) const {
    return unreal_setup_reset_state_values(game_key);
}

std::vector<std::string> UnrealLaneController::game_keys() { return enabled_unreal_lane_keys(); }

// ---------------------------------------------------------------- roots and saved downloads

std::optional<std::string> UnrealLaneController::stored_root(const UnrealLaneSpec& lane) {
    return host().detected_game_paths().get(lane.key);
}

namespace {
// Turns a throwing detector into "not found", so get_root can treat a failed search and an empty
// one alike.
std::optional<std::string> detect_root_quietly(const std::string& game_key) {
    try {
        return detect_game_path(game_key);
    } catch (...) {
        return std::nullopt;
    }
}
}  // namespace

std::optional<std::string> UnrealLaneController::get_root(const UnrealLaneSpec& lane) {
    // Platform members leave here, before the stored entry is looked at: their root is resolved by
    // platform_lane_root, and the detection below does not run for them.
    if (find_platform_member(lane.key)) return platform_lane_root(*this, lane, false);
    const std::optional<std::string> stored = stored_root(lane);
    if (stored && validate_unreal_root(lane, *stored)) return stored;
    // A Steam-or-Epic row has no Steam detector: its back end picks by the platform choice.
    const std::optional<std::string> found =
        lane.uevr().steam_detector ? detect_unreal_steam_root(lane) : detect_root_quietly(lane.key);
    // A detected folder has to pass the same root test as a stored one before it replaces the
    // entry. When it fails, or nothing was found, the method returns empty and the old stored
    // entry is left as it was.
    if (found && validate_unreal_root(lane, *found)) {
        host().detected_game_paths().set(lane.key, found);
        return found;
    }
    return std::nullopt;
}

// Rows with selected_root_checked go through get_root, which may run a detector and store its
// result. Other rows, and keys without a row, use the base class's answer.
std::optional<std::string> UnrealLaneController::selected_root(const std::string& game_key) {
    const UnrealLaneSpec* lane = find_unreal_lane(game_key);
    return lane && lane->selected_root_checked ? get_root(*lane) : LaneController::selected_root(game_key);
}

void UnrealLaneController::save_state() { host().save_state_safely(); }
// Changes the value in the hub state and does not call save_state. Callers follow with save_state
// when the change is to be kept, which lets several keys change before one save.
void UnrealLaneController::set_key(const std::string& key, Json value) { host().hub_state().set(key, std::move(value)); }

std::optional<std::string> UnrealLaneController::get_saved_profile_zip_path(const UnrealLaneSpec& lane,
                                                                             bool clear_invalid) {
    const std::string key = unreal_state_keys(lane).manual_profile_zip_path;
    const Json* saved = host().hub_state().find(key);
    const SavedDownloadCheck check = check_saved_download(
        saved ? *saved : Json(), [&lane](const std::string& p) { return looks_like_unreal_profile_zip(lane, p); });
    if (check.path) return check.path;
    // Forgets a saved path that no longer passes the check, but only on the caller's request. A
    // missing or already null entry is skipped, so repeated redraws do not save the state again
    // for nothing.
    if (clear_invalid && saved && !saved->is_null()) {
        set_key(key, nullptr);
        save_state();
    }
    return std::nullopt;
}

// One state key serves both kinds of second download, and the row decides which check reads it.
// Clearing needs the check's own clear_saved as well as clear_invalid, unlike the profile zip,
// where a missing path is enough.
std::optional<std::string> UnrealLaneController::get_saved_chihuahua_path(const UnrealLaneSpec& lane,
                                                                           bool clear_invalid) {
    const std::string key = unreal_state_keys(lane).manual_chihuahua_path;
    if (lane.second_download == SecondDownload::UevrNightly) {
        const Json* saved = host().hub_state().find(key);
        const SavedDownloadCheck check = check_saved_download(saved ? *saved : Json(), looks_like_optional_manual_uevr_zip);
        if (check.clear_saved && clear_invalid && saved && !saved->is_null()) {
            set_key(key, nullptr);
            save_state();
        }
        return check.path;
    }
    const SavedChihuahuaSource source = get_saved_chihuahua_source(host().hub_state().get_optional_string(key));
    if (source.clear_saved && clear_invalid && !host().hub_state().is_null(key)) {
        set_key(key, nullptr);
        save_state();
    }
    return source.path;
}

// Works out the step from current facts instead of storing it. The lane's own parts may answer
// first; otherwise the inputs go to compute_unreal_step. The call can write: both saved downloads
// are read with clear_invalid on, so a path that fails its check may be removed from the hub state
// while a label or guide is being drawn.
std::string UnrealLaneController::get_manual_setup_step(const UnrealLaneSpec& lane,
                                                        const std::optional<std::string>& root) {
    if (UnrealWindowExtras* x = window_extras_of(lane))
        if (std::optional<std::string> own = x->manual_setup_step(*this, lane, root)) return *own;
    // Without a root from the caller the stored entry is used as it stands, without the root test.
    // has_root therefore means that a path is known, not that it was validated.
    const std::optional<std::string> r = root ? root : stored_root(lane);
    UnrealStepInputs in;
    in.has_root = r.has_value();
    in.ready = r && is_unreal_uevr_ready(lane, *r);
    // A gated row reads its saved downloads only once the gate is open (an archive check may be slow).
    const bool gate_closed = lane.step_machine == StepMachine::SessionGated && !flags(lane.key).setup_active;
    // For a ready game or a closed gate the remaining inputs keep their defaults. A SessionGated
    // row with setup_active false thus reports no saved zip, even when one is stored in the hub
    // state.
    if (!in.ready && !gate_closed) {
        const RunFlags& f = flags(lane.key);
        in.profile_zip_saved = get_saved_profile_zip_path(lane, true).has_value();
        // A lane's own parts can hold the profile stage open although the zip is saved, as both
        // must be true. Their call stands left of the &&, so it runs even when no zip is saved;
        // swapping the operands would skip it in that case.
        if (UnrealWindowExtras* x = window_extras_of(lane))
            in.profile_zip_saved = x->profile_stage_complete(*this, lane, true) && in.profile_zip_saved;
        in.chihuahua_available = get_saved_chihuahua_path(lane, true).has_value();
        in.profile_page_opened = f.profile_page_opened;
        in.chihuahua_page_opened = f.chihuahua_page_opened;
        in.setup_active = f.setup_active;
    }
    return compute_unreal_step(lane, in);
}

std::string UnrealLaneController::get_manual_step_label(const UnrealLaneSpec& lane,
                                                        const std::optional<std::string>& root) {
    return adjust_chihuahua_step_text(unreal_step_label(lane, get_manual_setup_step(lane, root), resolved_release(lane)),
                                      std::string(lane.key));
}

// Empty when the row has no release lookup or the metadata is not resolved. Step labels and guide
// rows take the empty value as an input, so callers need no check of their own.
std::optional<std::string> UnrealLaneController::resolved_release(const UnrealLaneSpec& lane) {
    if (!lane.has_release_lookup()) return std::nullopt;
    const ProfileReleaseMetadata metadata = get_profile_release_metadata(lane);
    if (!metadata.resolved) return std::nullopt;
    return get_profile_release_display(lane, metadata);
}

int UnrealLaneController::get_delay(const UnrealLaneSpec& lane) {
    // An absent entry is passed on as a null Json, which leaves the choice of delay for an unsaved
    // lane to read_unreal_delay.
    const Json* saved = host().hub_state().find(unreal_state_keys(lane).delay_seconds);
    return read_unreal_delay(lane, saved ? *saved : Json());
}

// A failing check counts as "no mod installed", so an error while probing the folder does not stop
// flow_visibility from giving an answer.
bool UnrealLaneController::any_hub_mod(const UnrealLaneSpec& lane, const std::string& root) {
    try {
        return has_any_hub_mod_installed(lane.key, root);
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------- panel

void UnrealLaneController::hide_sections() {
    SelectedGamePanel& p = host().selected_panel();
    p.set_section_visible(frame_->section, false);
    frame_->set_box_visible(p, AFW_BOX, false);
    unreal_restore_delay_row(p, *frame_);  // the next lane of the frame finds its delay row where it was
    // The parts of all lanes are told to hide, not just those of the game being left, because this
    // method is not given a game key.
    for (auto& [key, extras] : window_extras) extras->hide_sections(*this);
}

void UnrealLaneController::relabel_buttons(const UnrealLaneSpec& lane, const std::string& step) {
    SelectedGamePanel& p = host().selected_panel();
    const UnrealSetupButtons b = unreal_setup_buttons(lane, step);
    // The step buttons rest while the game's install runs.
    const bool idle = !host().is_game_busy(lane.key);
    const std::optional<std::string> root = stored_root(lane);
    const std::string key = lane.key;
    p.apply_button_view("sh2_setup_install", {b.setup_install, std::nullopt, idle});
    p.apply_button_view("sh2_manual_links", {b.manual_links, std::nullopt, idle});
    p.apply_button_view("sh2_manual_detect", {adjust_chihuahua_step_text(b.manual_detect, key), std::nullopt, idle});
    // Launch, profile update and help are passed true instead of `idle`, so a running install
    // rests the three step buttons above and leaves these alone.
    p.apply_button_view("sh2_launch", {unreal_launch_button_text(lane), std::nullopt, true});
    p.apply_button_view("sh2_profile_update", {manual_uevr.button_label(lane.key, root), std::nullopt, true});
    p.apply_button_view("sh2_help", {unreal_help_button_text(lane), std::nullopt, true});
    if (find_platform_member(lane.key)) relabel_platform_button(*this, lane);
}

// Redraws the whole frame for one game. The order matters: the step is computed before the labels
// that use it, the facts before the status grid, and the lane's own parts come after the common
// content so that they can adjust it. A key without a row ends in the "not detected" view.
void UnrealLaneController::refresh_details(const std::string& game_key, const std::optional<std::string>& root) {
    // The AFW box leaves before anything of the frame changes; the redraw puts it back last.
    frame_->set_box_visible(host().selected_panel(), AFW_BOX, false);
    const UnrealLaneSpec* row = find_unreal_lane(game_key);
    if (!row) {
        host().show_game_not_detected_view(game_key);
        return;
    }
    const UnrealLaneSpec& lane = *row;
    // A lane may draw its whole view itself. When it returns true, nothing below runs, including
    // the button visibility, the guide and the remembered signature, so such a lane has to see to
    // those itself.
    if (UnrealWindowExtras* x = window_extras_of(lane); x && x->refresh_details(*this, lane, root)) return;
    SelectedGamePanel& p = host().selected_panel();
    frame_->title.set(unreal_frame_title(lane));
    unreal_hide_other_frames(p, *frame_);

    const std::string step = get_manual_setup_step(lane, root);
    // A failure while relabelling is noted and the redraw goes on; the path line, status grid and
    // guide below do not depend on the button texts.
    try {
        relabel_buttons(lane, step);
    } catch (...) {
        note_ignored_failure();
    }
    const std::string platform = find_platform_member(lane.key) ? platform_label(*this, lane) : PLATFORM_STEAM;
    host().set_selected_header(lane.display_name, unreal_path_line(lane, root, platform));
    const bool ready = root && is_unreal_uevr_ready(lane, *root);
    try {
        p.set_details_border(ready ? host().visual_color("success") : "#262626");
    } catch (...) {
        note_ignored_failure();
    }
    unreal_lay_out_frame(p, *frame_, !lane.delays.empty());

    UnrealViewFacts facts;
    facts.root = root;
    facts.ready = ready;
    facts.delay = get_delay(lane);
    facts.platform = platform;
    // Without a root the file facts keep their defaults; the paths are built from *root and cannot
    // be formed. The profile test further down takes no root, so it runs in either case.
    if (root) {
        facts.root_exe_found = path_is_file(join_relative(to_path(*root), lane.root_exe()));
        facts.shipping_exe_found = path_is_file(join_relative(to_path(*root), lane.shipping_exe()));
        // For a row whose second download is not Chihuahua, this field carries the result of the
        // row's extra_ready instead, and false when the row has no extras.
        facts.chihuahua_installed = lane.second_download == SecondDownload::Chihuahua
                                        ? is_chihuahua_installed(*root)
                                        : lane.extras && lane.extras->extra_ready(*root);
        facts.afw_installed = is_morlith_uevr_afw_installed(*root);
    }
    facts.profile_installed = is_unreal_profile_installed(lane);
    UnrealWindowExtras* extras = window_extras_of(lane);
    StatusItems items = unreal_status_items(lane, facts);
    if (extras) extras->extend_status_items(*this, lane, root, items);
    // The grid of an AFW game ends with the AFW row, whatever list the lane gave.
    items = with_afw_status_item(std::move(items), std::string(lane.key), facts.afw_installed);
    host().set_selected_status_items(items);
    // A lane's own parts can keep control of the status line by answering false; the common line
    // is then not written over theirs.
    if (!extras || extras->refresh_sets_status_line())
        host().set_status_line(unreal_status_line(lane, root.has_value(), ready, platform));
    frame_->next_step.set(ready ? unreal_ready_next_step(lane) : get_manual_step_label(lane, root));
    frame_->set_next_step_visible(p, true);

    // The AFW box shows for a ready game, or earlier for rows that allow it on the base setup.
    // With ready false, afw_with_base_setup true, a root known and the profile installed,
    // afw_shown is true; take away the root or the profile and it is false.
    const bool afw_shown = ready || (lane.afw_with_base_setup && root && facts.profile_installed);
    // afw_section holds one owner, so at most one of the two afw.refresh calls in this method
    // runs: here, before the lane's own parts refresh, or near the end, after the guide.
    if (lane.afw_section == AfwSectionOwner::Lane) afw.refresh(lane.key, root, afw_shown);
    // Cleared ahead of the lane's own refresh, so a banner set by that refresh is not wiped by
    // this line.
    if (lane.clears_banner_at_refresh) host().clear_status_banner();
    if (extras) extras->refresh(*this, lane, root, ready);
    host().apply_flow_button_visibility(lane.key, root);
    update_button_styles(lane);
    host().refresh_cards();
    update_guided_step(lane.key, root);
    if (lane.afw_section == AfwSectionOwner::Panel) afw.refresh(lane.key, root, afw_shown);
    // Comes last, once the redraw has made its changes, because computing the step can clear saved
    // downloads and so alter the state behind the panel.
    host().remember_status_signature();
}

// Marks the button that matches the current delay and unmarks the others. On a row offering 10 and
// 20 with a delay of 20, "10 sec" gets false and "20 sec" gets true. A row without delays leaves
// the loop untouched.
void UnrealLaneController::update_button_styles(const UnrealLaneSpec& lane) {
    const int delay = get_delay(lane);
    for (int seconds : lane.delays)
        unreal_mark_delay_button(host(), delay_button_key(seconds), seconds == delay,
                                 std::to_string(seconds) + " sec");
}

// Chooses between three guide states: no root known, ready, or a step still open. The lane's own
// parts may answer instead. As in get_manual_setup_step, a missing root falls back to the stored
// entry.
void UnrealLaneController::update_guided_step(const std::string& game_key, const std::optional<std::string>& root) {
    const UnrealLaneSpec* lane = find_unreal_lane(game_key);
    if (!lane) return;
    if (UnrealWindowExtras* x = window_extras_of(*lane); x && x->update_guided_step(*this, *lane, root)) return;
    const std::optional<std::string> r = root ? root : stored_root(*lane);
    const std::string accent = host().visual_color("accent");
    if (!r) {
        const UnrealGuideRow g = unreal_not_detected_guide(*lane);
        host().update_guide_panel(g.step_text, g.title, g.text, accent);
        return;
    }
    // A ready game has no step left to guide, so the panel is hidden. The delay buttons are still
    // marked, and a failure there is noted without undoing the hide.
    if (is_unreal_uevr_ready(*lane, *r)) {
        host().hide_guide_panel();
        try {
            update_button_styles(*lane);
        } catch (...) {
            note_ignored_failure();
        }
        return;
    }
    const UnrealGuideRow g = unreal_guide_row(*lane, get_manual_setup_step(*lane, r), resolved_release(*lane));
    host().update_guide_panel(g.step_text, g.title, g.text, accent, GuideKeys{g.button_key});
    // A new guide step clears every button's ring, the chosen delay's too.
    update_button_styles(*lane);
}

std::string UnrealLaneController::adjust_guide_text(const std::string& game_key, const std::string& text) {
    const UnrealLaneSpec* lane = find_unreal_lane(game_key);
    // Text passes unchanged only for a known row that has guide_text_renumbered off; a key without
    // a row still goes through the adjustment.
    if (lane && !lane->guide_text_renumbered) return text;
    return adjust_chihuahua_step_text(text, game_key);
}

std::string UnrealLaneController::ready_card_text(const std::string&, const std::string&) { return "UEVR Ready"; }

void UnrealLaneController::append_status_signature(const std::string& game_key, const std::string& root,
                                                   Json& signature) {
    // The run flags move the step without touching a file; the step buttons rest while busy.
    const RunFlags& f = flags(game_key);
    // The four values go in as one element, in fixed order. Opening the profile page changes the
    // first from false to true, so the signature differs and a redraw is due although no file
    // changed.
    signature.push_back(Json{f.profile_page_opened, f.chihuahua_page_opened, f.setup_active,
                             host().is_game_busy(game_key)});
    const UnrealLaneSpec* lane = find_unreal_lane(game_key);
    if (UnrealWindowExtras* x = lane ? window_extras_of(*lane) : nullptr)
        x->append_status_signature(*this, *lane, root, signature);
}

FlowVisibility UnrealLaneController::flow_visibility(const std::string& game_key,
                                                     const std::optional<std::string>& root) {
    const UnrealLaneSpec* lane = find_unreal_lane(game_key);
    if (!lane) return {};
    UnrealFlowInputs in;
    in.has_root = root.has_value();
    // With no root, the step stays at its default and the readiness, mod and AFW checks are
    // skipped; the rules then decide from has_root being false.
    if (root) {
        in.ready = is_unreal_uevr_ready(*lane, *root);
        in.step = get_manual_setup_step(*lane, root);
        in.any_hub_mod = any_hub_mod(*lane, *root);
        in.afw_installed = is_morlith_uevr_afw_installed(*root);
        if (find_platform_member(lane->key)) in.detected_root_count = lane_platform_roots(*lane, false).size();
    }
    FlowVisibility visibility = unreal_flow_visibility(*lane, in);
    // The lane's own parts get the finished result of the common rules, so what they change here
    // has the last word.
    if (UnrealWindowExtras* x = window_extras_of(*lane)) x->adjust_flow_visibility(*this, *lane, root, visibility);
    return visibility;
}

bool UnrealLaneController::on_flow_button(const std::string& game_key, std::string_view button_key) {
    const UnrealLaneSpec* lane = find_unreal_lane(game_key);
    if (!lane) return false;
    // The lane's own parts see the button first and can take over even the common keys below.
    // Returning false from them lets the common handling run.
    if (UnrealWindowExtras* x = window_extras_of(*lane); x && x->on_flow_button(*this, *lane, button_key))
        return true;
    const std::string key(button_key);
    if (key == "sh2_setup_install") {
        on_install_uevr_setup(*lane);
    } else if (key == "sh2_manual_links" || key == "sh2_manual_detect") {
        // Both buttons share one handler: what a press does depends on the button together with
        // the step, which is computed again at the press. A page opened or a file saved since the
        // last redraw is therefore taken into account.
        run_step(*lane, unreal_button_step(key, get_manual_setup_step(*lane)));
    } else if (key == "sh2_launch") {
        on_launch_uevr(*lane);
    } else if (key == "sh2_help") {
        on_help(*lane, false);
    } else if (key == "sh2_profile_update") {
        manual_uevr.on_button(lane->key);
    } else if (key == "di2_platform_switch" && find_platform_member(lane->key)) {
        // The lane test is part of the condition, so this key on a lane that is not a platform
        // member falls through to the remaining branches instead of switching anything.
        on_switch_platform(*this, *lane);
    } else if (key == "atomic_morlith_afw") {
        afw.on_button(lane->key);
    } else if (key == "atomic_morlith_afw_uninstall") {
        afw.on_uninstall(lane->key);
    } else if (const std::optional<int> seconds = delay_of_button(key);
               seconds && is_allowed_unreal_delay(*lane, *seconds)) {
        // Reached when the key names a delay that this row allows. A delay button with a value
        // outside the row's list is not stored and ends in the false below.
        on_set_delay(*lane, *seconds);
    } else {
        // Tells the caller that the button was not handled here, as opposed to handled without
        // effect.
        return false;
    }
    return true;
}

bool UnrealLaneController::is_setup_in_progress(const std::string& game_key, const std::optional<std::string>& root) {
    const UnrealLaneSpec* lane = find_unreal_lane(game_key);
    UnrealWindowExtras* x = lane ? window_extras_of(*lane) : nullptr;
    // Only the lane's own parts can report a running setup here; without them the answer is false,
    // whatever the run flags say.
    return x && x->is_setup_in_progress(*this, *lane, root);
}

void UnrealLaneController::reset_flow_state(const std::string& game_key, const SetupRunReset&) {
    const UnrealLaneSpec* lane = find_unreal_lane(game_key);
    if (UnrealWindowExtras* x = lane ? window_extras_of(*lane) : nullptr) x->reset_flow_state(*this, *lane);
}

bool UnrealLaneController::full_uninstall(const std::string& game_key) {
    const UnrealLaneSpec* lane = find_unreal_lane(game_key);
    if (!lane) return false;
    // The lane's own uninstall is tried first, and the common one runs when it declines. In both
    // cases true means that the request was taken up: the result of lane_full_mod_uninstall is not
    // passed on, so true does not prove that files were removed.
    if (UnrealWindowExtras* x = window_extras_of(*lane); x && x->full_uninstall(*this, *lane)) return true;
    lane_full_mod_uninstall(*lane);
    return true;
}

}  // namespace hub
