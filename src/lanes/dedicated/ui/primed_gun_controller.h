// The window side of the Primed Gun lane: the saved install folder as the game's root,
// the setup warning with its acknowledgement, the panel view, the install (download on a
// worker, a confirmation of the file, the copy on a worker), the launch and the removal.
#pragma once
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/removal_outcome.h"
#include "ui/lane/lane_controller.h"

class QFrame;

namespace hub {

// Which Primed Gun buttons the panel shows: install while not installed; launch, folder
// and uninstall while installed; help always.
FlowVisibility primed_gun_flow_visibility(bool ready);
std::string get_primed_gun_warning_text();

class PrimedGunController : public LaneController {
public:
    explicit PrimedGunController(LaneHost& host);
    static const std::vector<std::string>& game_keys();

    // Test seam: the acknowledgement popup; unset, the real one asks.
    std::function<bool()> acknowledge_warning;

    // The lane's section: a title over one row of buttons.
    QPointer<QFrame> primed_gun_frame;

    // ---------------------------------------------------------------- LaneController
    void build_panel_sections(SelectedGamePanel& panel) override;
    void on_detection_done() override;
    std::optional<std::string> find_root_on_selection(const std::string& game_key) override;
    std::optional<std::string> selected_root(const std::string& game_key) override;
    bool selection_followup(const std::string& game_key, bool found) override;
    void refresh_details(const std::string& game_key, const std::optional<std::string>& root) override;
    void hide_sections() override;
    void update_guided_step(const std::string& game_key, const std::optional<std::string>& root) override;
    std::string ready_card_text(const std::string& game_key, const std::string& root) override;
    std::string not_ready_card_text(const std::string& game_key) override;
    QWidget* guide_anchor(const std::string& game_key) override;
    FlowVisibility flow_visibility(const std::string& game_key, const std::optional<std::string>& root) override;
    bool on_flow_button(const std::string& game_key, std::string_view button_key) override;
    bool full_uninstall(const std::string& game_key) override;

    // ---------------------------------------------------------------- lane
    // The saved folder when it holds a complete install with the marker (also the detected path).
    std::optional<std::string> get_primed_gun_root();
    bool show_primed_gun_warning(bool require_acknowledgement = false);
    bool maybe_show_primed_gun_warning();
    void refresh_primed_gun_details(const std::optional<std::string>& game_root);
    void on_install_primed_gun();
    void on_launch_primed_gun();
    void lane_primed_gun_full_mod_uninstall();

private:
    bool primed_gun_selected() const;
    bool ask_primed_gun_acknowledgement();
    void continue_primed_gun_install(const std::string& destination, std::shared_ptr<void> temp,
                                     const std::string& zip_path);
    void finish_primed_gun_install(const std::string& destination, const std::vector<HeldFile>& held);
};

}  // namespace hub
