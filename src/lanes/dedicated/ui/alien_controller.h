// The window side of the Alien: Isolation lane: its panel frame, guide, flow buttons and
// actions (mod pages, archive detect and select, the two installs on the game's worker,
// the registry fix and the full uninstall).
#pragma once
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lanes/dedicated/ui/dedicated_views.h"
#include "ui/lane/lane_controller.h"
#include "ui/observable.h"

class QFrame;
class QLabel;

namespace hub {

class AlienController : public LaneController {
public:
    explicit AlienController(LaneHost& host);
    static const std::vector<std::string>& game_keys();

    // Run state: the pages opened through the hub in this run.
    bool alien_mothervr_page_opened_this_session = false;
    bool alien_grand_page_opened_this_session = false;

    // The lane's section: the next step, the two mods' rows and the fix, the archives chosen.
    QPointer<QFrame> alien_frame;
    QPointer<QLabel> alien_next_step_label;
    QPointer<QFrame> alien_mothervr_row;
    QPointer<QFrame> alien_grand_row;
    QPointer<QFrame> alien_win11_row;
    QPointer<QLabel> alien_mothervr_zip_label;
    QPointer<QLabel> alien_grand_zip_label;
    StringVar alien_mothervr_zip_var;
    StringVar alien_grand_zip_var;
    StringVar alien_next_step_var;

    void build_panel_sections(SelectedGamePanel& panel) override;

    void on_state_loaded() override;
    void refresh_details(const std::string& game_key, const std::optional<std::string>& root) override;
    void hide_sections() override;
    void update_guided_step(const std::string& game_key, const std::optional<std::string>& root) override;
    std::string ready_card_text(const std::string& game_key, const std::string& root) override;
    void append_status_signature(const std::string& game_key, const std::string& root, Json& signature) override;
    FlowVisibility flow_visibility(const std::string& game_key, const std::optional<std::string>& root) override;
    bool on_flow_button(const std::string& game_key, std::string_view button_key) override;
    bool full_uninstall(const std::string& game_key) override;

    std::optional<std::string> get_alien_root();
    AlienConditions conditions(const std::optional<std::string>& root);

    void on_open_page(bool grand);
    void on_detect_zip(bool grand);
    void on_select_zip(bool grand);
    void on_install_alien_mothervr();
    void on_install_alien_grand();
    void on_apply_alien_win11_fix();
    void lane_alien_full_mod_uninstall();

private:
    bool selected() const;
    std::optional<std::string> resolve_root(const std::optional<std::string>& given);
    bool require_root(std::string& root);
    void store_zip(bool grand, const std::optional<std::string>& path);
    void layout_alien_setup_area(bool vr_ready, bool show_win11_fix);
};

}  // namespace hub
