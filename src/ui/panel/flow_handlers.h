// The handlers the panel's flow buttons call when they are built. HubApp derives from
// this class; each lane overrides its own handlers. Until a lane exists its handlers
// report through `flow_handler_not_available`, so a click never does something silent
// or half-done.
#pragma once
#include <optional>
#include <string>

namespace hub {

// The framework's nightly releases page.
inline constexpr const char* TARNVIK_RELEASE_PAGE = "https://github.com/tarnvik/REFramework-nightly/releases";

// Each handler's default body passes its own name to flow_handler_not_available. That method is
// virtual too, so a derived class overrides it once to report every handler it has not replaced;
// the version here does nothing. An override replaces the report along with the rest of the
// default body. The class has no fields, so state belongs to the derived class.
class FlowButtonHandlers {
public:
    // Lets a derived object be deleted through a pointer to this class.
    virtual ~FlowButtonHandlers() = default;

    // What a handler that no lane provides yet does; `handler` is its name.
    virtual void flow_handler_not_available(const std::string& handler) { (void)handler; }
    // The selected game, for the routers that dispatch on it.
    virtual std::optional<std::string> flow_selected_game_key() const { return std::nullopt; }

    // Resident Evil lanes.
    virtual void on_choose_renderer(const std::string& choice) { (void)choice; flow_handler_not_available("on_choose_renderer"); }
    // The compiler does not tie the text to the method, so a renamed handler needs its text
    // changed as well, or the report gives the old name.
    virtual void on_check_tarnvik() { flow_handler_not_available("on_check_tarnvik"); }
    // The default opens no page and does not read TARNVIK_RELEASE_PAGE; it only reports.
    virtual void on_open_tarnvik_release_page() { flow_handler_not_available("on_open_tarnvik_release_page"); }
    virtual void on_check_morlith() { flow_handler_not_available("on_check_morlith"); }
    virtual void on_install_tarnvik() { flow_handler_not_available("on_install_tarnvik"); }
    // One override serves whatever components are passed in and has to tell them apart by the
    // string. The default drops the string, so its report does not say which component was meant.
    virtual void on_restore_component(const std::string& component) { (void)component; flow_handler_not_available("on_restore_component"); }
    virtual void on_open_upscaler_page() { flow_handler_not_available("on_open_upscaler_page"); }
    // The detect, select and install handlers take no arguments and return nothing. Whatever one
    // step finds for a later one has to be kept in the derived class.
    virtual void on_detect_upscaler_zip() { flow_handler_not_available("on_detect_upscaler_zip"); }
    virtual void on_select_upscaler_zip() { flow_handler_not_available("on_select_upscaler_zip"); }
    virtual void on_install_upscaler() { flow_handler_not_available("on_install_upscaler"); }
    virtual void on_reloaded_addon_button() { flow_handler_not_available("on_reloaded_addon_button"); }
    virtual void on_open_brannic_page() { flow_handler_not_available("on_open_brannic_page"); }
    virtual void on_detect_brannic_zip() { flow_handler_not_available("on_detect_brannic_zip"); }
    virtual void on_select_brannic_zip() { flow_handler_not_available("on_select_brannic_zip"); }
    virtual void on_install_brannic() { flow_handler_not_available("on_install_brannic"); }
    virtual void on_open_fluffy_page() { flow_handler_not_available("on_open_fluffy_page"); }
    virtual void on_detect_fluffy_zip() { flow_handler_not_available("on_detect_fluffy_zip"); }
    virtual void on_select_fluffy_zip() { flow_handler_not_available("on_select_fluffy_zip"); }
    virtual void on_install_fluffy() { flow_handler_not_available("on_install_fluffy"); }
    // Handlers are replaced one at a time: a class that overrides only on_check_morlith still
    // reports this one as not available.
    virtual void on_install_morlith() { flow_handler_not_available("on_install_morlith"); }
    virtual void on_open_morlith_releases_page() { flow_handler_not_available("on_open_morlith_releases_page"); }
    virtual void on_open_vigembus_page() { flow_handler_not_available("on_open_vigembus_page"); }

    // Panel actions shared by the lanes.
    virtual void on_open_game_folder() { flow_handler_not_available("on_open_game_folder"); }
    // The caller gets no result, so it cannot tell a finished action from one that failed or was
    // not available. An override has to show its own outcome.
    virtual void on_full_mod_uninstall() { flow_handler_not_available("on_full_mod_uninstall"); }
    virtual void on_cancel_setup_for_game() { flow_handler_not_available("on_cancel_setup_for_game"); }

    // Dedicated lanes.
    virtual void on_check_ron_vro_update() { flow_handler_not_available("on_check_ron_vro_update"); }
    // The handlers have default bodies instead of being pure virtual, so a derived class compiles
    // without them. A forgotten override shows up only as a report when the handler is called.
    virtual void on_detect_ron_vro_zip() { flow_handler_not_available("on_detect_ron_vro_zip"); }
    virtual void on_select_ron_vro_zip() { flow_handler_not_available("on_select_ron_vro_zip"); }
    virtual void on_install_ron_vro_pak() { flow_handler_not_available("on_install_ron_vro_pak"); }
    virtual void on_open_ron_vro_page() { flow_handler_not_available("on_open_ron_vro_page"); }
    virtual void on_set_ron_launch_options() { flow_handler_not_available("on_set_ron_launch_options"); }
    virtual void on_detect_crysis_root() { flow_handler_not_available("on_detect_crysis_root"); }
    virtual void on_open_crysis_vr_release() { flow_handler_not_available("on_open_crysis_vr_release"); }
    virtual void on_detect_crysis_vr_installer() { flow_handler_not_available("on_detect_crysis_vr_installer"); }
    virtual void on_select_crysis_vr_installer() { flow_handler_not_available("on_select_crysis_vr_installer"); }
    virtual void on_launch_crysis_vr_installer() { flow_handler_not_available("on_launch_crysis_vr_installer"); }
    virtual void on_open_alien_mothervr_release() { flow_handler_not_available("on_open_alien_mothervr_release"); }
    virtual void on_detect_alien_mothervr_zip() { flow_handler_not_available("on_detect_alien_mothervr_zip"); }
    virtual void on_select_alien_mothervr_zip() { flow_handler_not_available("on_select_alien_mothervr_zip"); }
    virtual void on_install_alien_mothervr() { flow_handler_not_available("on_install_alien_mothervr"); }
    virtual void on_open_alien_grand_page() { flow_handler_not_available("on_open_alien_grand_page"); }
    virtual void on_detect_alien_grand_zip() { flow_handler_not_available("on_detect_alien_grand_zip"); }
    virtual void on_select_alien_grand_zip() { flow_handler_not_available("on_select_alien_grand_zip"); }
    virtual void on_install_alien_grand() { flow_handler_not_available("on_install_alien_grand"); }
    virtual void on_apply_alien_win11_fix() { flow_handler_not_available("on_apply_alien_win11_fix"); }
    virtual void on_install_primed_gun() { flow_handler_not_available("on_install_primed_gun"); }
    virtual void on_launch_primed_gun() { flow_handler_not_available("on_launch_primed_gun"); }
    // An override must keep the bool parameter. Without it the method would be a separate one, and
    // calls through this class would still reach the default; marking it override lets the
    // compiler catch this.
    virtual void show_primed_gun_warning(bool require_acknowledgement) { (void)require_acknowledgement; flow_handler_not_available("show_primed_gun_warning"); }

    // The shared Unreal-engine setup frame: routers that dispatch on the selected game.
    virtual void on_install_sh2_uevr_setup() { flow_handler_not_available("on_install_sh2_uevr_setup"); }
    // Nothing in this class chooses by game for these handlers, unlike the delay buttons. An
    // override reads the selection itself and has to handle an empty key, which is what
    // flow_selected_game_key returns by default.
    virtual void on_open_sh2_manual_download_links() { flow_handler_not_available("on_open_sh2_manual_download_links"); }
    virtual void on_detect_install_sh2_manual_zips() { flow_handler_not_available("on_detect_install_sh2_manual_zips"); }
    virtual void on_launch_sh2_uevr() { flow_handler_not_available("on_launch_sh2_uevr"); }
    virtual void on_switch_di2_platform() { flow_handler_not_available("on_switch_di2_platform"); }
    virtual void on_check_sh2_profile_update() { flow_handler_not_available("on_check_sh2_profile_update"); }
    virtual void on_sh2_help() { flow_handler_not_available("on_sh2_help"); }
    virtual void on_sh2_enhanced_profile_button() { flow_handler_not_available("on_sh2_enhanced_profile_button"); }
    virtual void on_swjo_performance_mod_button() { flow_handler_not_available("on_swjo_performance_mod_button"); }
    virtual void on_di2_dlss_addon_button() { flow_handler_not_available("on_di2_dlss_addon_button"); }
    virtual void on_di2_scripts_addon_button() { flow_handler_not_available("on_di2_scripts_addon_button"); }
    // No argument says whether to switch on or off, so an override has to work out the present
    // state itself.
    virtual void on_di2_film_grain_toggle_button() { flow_handler_not_available("on_di2_film_grain_toggle_button"); }
    virtual void on_trepang2_alt_controls_button() { flow_handler_not_available("on_trepang2_alt_controls_button"); }
    virtual void on_atomic_morlith_afw_button() { flow_handler_not_available("on_atomic_morlith_afw_button"); }
    virtual void on_uninstall_atomic_morlith_afw() { flow_handler_not_available("on_uninstall_atomic_morlith_afw"); }

    // Launch-delay handlers; each rejects values outside its own list.
    virtual void on_set_sh2_delay(int seconds) { (void)seconds; flow_handler_not_available("on_set_sh2_delay"); }
    // Reached in two ways: for the key DI2 with any number of seconds, and for 45 seconds when the
    // key is absent or not in the routing table.
    virtual void on_set_di2_delay(int seconds) { (void)seconds; flow_handler_not_available("on_set_di2_delay"); }
    // The routing table ties this method to the key GTASA. A new delay handler needs a row there
    // too; without one, its game's 20-second button would end in on_set_sh2_delay.
    virtual void on_set_gta_sa_de_delay(int seconds) { (void)seconds; flow_handler_not_available("on_set_gta_sa_de_delay"); }
    virtual void on_set_bloodlines2_delay(int seconds) { (void)seconds; flow_handler_not_available("on_set_bloodlines2_delay"); }
    virtual void on_set_voidbreaker_delay(int seconds) { (void)seconds; flow_handler_not_available("on_set_voidbreaker_delay"); }
    virtual void on_set_returnal_delay(int seconds) { (void)seconds; flow_handler_not_available("on_set_returnal_delay"); }
    virtual void on_set_atomic_delay(int seconds) { (void)seconds; flow_handler_not_available("on_set_atomic_delay"); }
    // The router passes the seconds on unchecked: with TREPANG2 selected, 45 arrives here and not
    // at the Dead Island 2 handler.
    virtual void on_set_trepang2_delay(int seconds) { (void)seconds; flow_handler_not_available("on_set_trepang2_delay"); }
    virtual void on_set_bl3_delay(int seconds) { (void)seconds; flow_handler_not_available("on_set_bl3_delay"); }
    virtual void on_set_hl_delay(int seconds) { (void)seconds; flow_handler_not_available("on_set_hl_delay"); }
    // The key is SYSSHOCK, which differs from the method's name, so the link between them exists
    // only in the routing table.
    virtual void on_set_systemshock_delay(int seconds) { (void)seconds; flow_handler_not_available("on_set_systemshock_delay"); }
    virtual void on_set_swjo_delay(int seconds) { (void)seconds; flow_handler_not_available("on_set_swjo_delay"); }
    // The default drops the seconds, so its report is the same for each delay button.
    virtual void on_set_robocop_delay(int seconds) { (void)seconds; flow_handler_not_available("on_set_robocop_delay"); }

    // The 10, 20, 30 and 45-second buttons: the selected game's delay handler.
    void route_delay_button(int seconds);
};

// The name of the handler the delay routing picks for a selection.
std::string delay_handler_for(const std::optional<std::string>& selected_game_key, int seconds);

}  // namespace hub
