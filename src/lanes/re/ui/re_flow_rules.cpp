/*
 * Turns a snapshot of a game's setup facts into the set of button keys the panel should show,
 * along with the row layout and how far to tidy up once VR is ready. compute_flow_visibility
 * settles the buttons shared by the lanes, then hands the same key set to one lane's rules, which
 * add or drop keys through Shown. Each rule reads its facts from FlowConditions and changes
 * nothing but that set, so the same conditions give the same answer on every redraw. The
 * maintenance tests also feed the row layout, which keeps the web row open after VR is ready while
 * an update may still be wanted.
 */
#include "lanes/re/ui/re_flow_rules.h"


#include "core/registry.h"

namespace hub {
namespace {

// An unanswered choice matches no value, so rules that must react to "not chosen yet" test the
// optional itself.
bool choice_is(const std::optional<std::string>& choice, std::string_view value) { return choice && *choice == value; }

// Writes straight into the caller's set by reference, so that set must outlive it; a later set()
// on the same key overrides an earlier one.
class Shown {
public:
    explicit Shown(std::set<std::string>& keys) : keys_(keys) {}
    void set(const char* key, bool visible) {
        if (visible)
            keys_.insert(key);
        else
            keys_.erase(key);
    }
    void show(const char* key) { keys_.insert(key); }

private:
    std::set<std::string>& keys_;
};

void apply_re9_rules(const FlowConditions& c, Shown& s) {
    const bool check = !c.release_checked || c.tarnvik_installed;
    s.set("tarnvik_check", check);
    s.set("tarnvik_release_open", check);
    s.set("tarnvik_install", c.release_checked);

    // The mod's buttons wait for the framework and a detected runtime, and go away once the mod is
    // installed. A zip chosen without opening the page shows both open and install.
    const bool base = c.tarnvik_installed && c.runtime_detected && !c.brannic_installed;
    s.set("brannic_open", base && !c.brannic_page_opened);
    s.set("brannic_detect", base && c.brannic_page_opened && !c.brannic_zip_chosen);
    s.set("brannic_select", base && c.brannic_page_opened && !c.brannic_zip_chosen);
    s.set("brannic_install", base && c.brannic_zip_chosen);
    s.set("brannic_restore", c.brannic_restore_point);
    s.set("vigembus_open", c.brannic_installed && choice_is(c.vigembus_choice, "needs_install"));

    const bool maintenance = c.morlith_installed && c.vr_ready;
    const bool pending = c.brannic_installed && !c.morlith_installed;
    const bool wants = pending && choice_is(c.morlith_choice, "install");
    // With no renderer choice made, the check is already offered, but open and install wait for
    // the answer "install". Once the renderer is installed and VR is ready, the same three buttons
    // serve updates.
    s.set("morlith_check",
          (pending && (!c.morlith_choice || choice_is(c.morlith_choice, "install")) && !c.morlith_release_checked) ||
              (maintenance && !c.morlith_release_checked));
    s.set("morlith_open", wants || maintenance);
    s.set("morlith_install", (wants && c.morlith_release_checked) || (maintenance && c.morlith_release_checked));
    s.set("morlith_restore", c.morlith_restore_point);
}

void apply_re4_rules(const FlowConditions& c, Shown& s) {
    const bool check = !c.release_checked || c.tarnvik_installed;
    s.set("tarnvik_check", check);
    s.set("tarnvik_release_open", check);
    s.set("tarnvik_install", c.release_checked);

    const bool renderer_ready = c.tarnvik_installed && c.runtime_detected;
    const bool mod_missing = !c.brannic_installed;
    // Unlike RE9, the page button stays after the page was opened and a zip chosen, until the mod
    // is installed.
    s.set("brannic_open", renderer_ready && mod_missing);
    s.set("brannic_detect", renderer_ready && mod_missing && c.brannic_page_opened && !c.brannic_zip_chosen);
    s.set("brannic_select", renderer_ready && mod_missing && c.brannic_page_opened && !c.brannic_zip_chosen);

    const bool zip = renderer_ready && c.brannic_zip_chosen;
    const bool manager_missing = !c.fluffy_installed;
    // The mod enabled but the manager's program gone before its close was seen: the manager's
    // own buttons lead on again, without a mod zip.
    const bool manager_road = (zip || c.re4_enable_needs_manager) && manager_missing;
    s.set("fluffy_open", manager_road && !c.fluffy_page_opened);
    s.set("fluffy_detect", manager_road && c.fluffy_page_opened && !c.fluffy_zip_chosen);
    s.set("fluffy_select", manager_road && c.fluffy_page_opened && !c.fluffy_zip_chosen);
    // Three stages share this button: installing the manager from its zip, selecting the game in
    // an installed manager, and confirming the close after the enable step. The last needs no mod
    // zip.
    s.set("fluffy_install", (manager_road && c.fluffy_zip_chosen) ||
                                (zip && c.fluffy_installed && !c.re4_selected_in_manager) ||
                                (c.fluffy_installed && c.re4_enable_close_unconfirmed));
    s.set("brannic_install", zip && c.fluffy_installed && c.re4_selected_in_manager && mod_missing);
    s.set("vigembus_open", c.brannic_installed && choice_is(c.vigembus_choice, "needs_install"));
    s.set("brannic_restore", false);
    s.set("morlith_check", false);
}

void apply_standard_re_rules(const FlowConditions& c, Shown& s) {
    const bool normal = choice_is(c.renderer_choice, "Normal");
    const bool upscaler = choice_is(c.renderer_choice, "Upscaler");
    const bool none = !c.renderer_choice;

    // Choosing Normal keeps both renderer buttons until the framework is installed and its runtime
    // detected; choosing Upscaler keeps them until the upscaler is installed or VR is ready.
    const bool choose = !c.vr_ready && !c.upscaler_installed &&
                        !(c.tarnvik_installed && c.runtime_detected && normal);
    s.set("renderer_normal", choose);
    s.set("renderer_upscaler", choose);

    const bool check = (normal && (!c.release_checked || c.tarnvik_installed)) || (none && c.tarnvik_installed);
    s.set("tarnvik_check", check);
    s.set("tarnvik_release_open", check);
    // With Normal chosen, an installed framework can be installed again without a release check;
    // with no choice made, the check must come first.
    s.set("tarnvik_install", (normal && (c.release_checked || c.tarnvik_installed)) ||
                                 (none && c.tarnvik_installed && c.release_checked));

    const bool up = upscaler && !c.upscaler_installed;
    s.set("upscaler_open", up && !c.upscaler_page_opened);
    s.set("upscaler_detect", up && c.upscaler_page_opened && !c.upscaler_zip_chosen);
    s.set("upscaler_select", up && c.upscaler_page_opened && !c.upscaler_zip_chosen);
    s.set("upscaler_install", up && c.upscaler_page_opened && c.upscaler_zip_chosen);
    s.set("upscaler_restore", upscaler && c.upscaler_restore_point);
}

}  // namespace

bool should_show_tarnvik_update_maintenance(const FlowConditions& c) {
    if (c.game_key.empty() || !c.has_root || !c.root_is_dir || !c.tarnvik_installed) return false;
    if (c.game_key == "RE9") return true;
    // An installed upscaler hides framework updates unless Normal is chosen. With Upscaler chosen
    // but not yet installed, the last return still yields true.
    if (get_game_profile(c.game_key).upscaler_supported) {
        if (choice_is(c.renderer_choice, "Upscaler") && c.upscaler_installed) return false;
        if (choice_is(c.renderer_choice, "Normal")) return true;
        return !c.upscaler_installed;
    }
    return true;
}

bool should_show_morlith_update_maintenance(const FlowConditions& c) {
    return c.game_key == "RE9" && c.has_root && c.root_is_dir && c.morlith_installed;
}

ActionRowsLayout layout_action_rows_for(bool vr_ready, const FlowConditions& c) {
    ActionRowsLayout rows;
    rows.web_row =
        !vr_ready || should_show_tarnvik_update_maintenance(c) || should_show_morlith_update_maintenance(c);
    rows.action_row_pad_top = vr_ready ? 4 : 10;
    return rows;
}

FlowVisibility compute_flow_visibility(const FlowConditions& c) {
    FlowVisibility out;
    const std::string& key = c.game_key;
    // Set before the early return, so the frame is also hidden when no game is selected.
    out.hide_re_setup_frame = key != "RE9" && key != "RE4";
    Shown s(out.visible);

    if (key.empty() || !c.has_root) return out;

    out.action_rows = layout_action_rows_for(c.vr_ready, c);

    s.show("open_folder");
    // Cancel and full uninstall exclude each other: a running setup offers only the first.
    s.set("cancel_setup", c.setup_in_progress);
    s.set("full_uninstall", c.any_hub_mod && !c.setup_in_progress);
    s.set("tarnvik_restore", c.tarnvik_restore_point);
    s.set("reloaded_addon_action", (key == "RE2" || key == "RE3") && c.vr_ready);

    if (key == "RE9")
        apply_re9_rules(c, s);
    else if (key == "RE4")
        apply_re4_rules(c, s);
    else if (get_game_profile(key).upscaler_supported)
        apply_standard_re_rules(c, s);
    return out;
}

VrReadyCleanup plan_vr_ready_cleanup(const FlowConditions& c) {
    if (c.game_key.empty() || !c.has_root || !c.vr_ready) return VrReadyCleanup::Nothing;
    if (c.game_key == "RE9") {
        // For RE9, VR being ready is not enough: with "install" chosen and the renderer still
        // absent, or either choice unanswered, the setup layout stays so the remaining steps can
        // be reached.
        const bool renderer_pending = choice_is(c.morlith_choice, "install") && !c.morlith_installed;
        if (renderer_pending || !c.vigembus_choice || !c.morlith_choice) return VrReadyCleanup::KeepNotReadyLayout;
    }
    return VrReadyCleanup::Tidy;
}

}  // namespace hub
