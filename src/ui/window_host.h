// What the window's own components (card grid, cards, second catalog view, guided mode,
// selected-game panel, start-up notices) see of the main window: the variables their
// widgets bind to, the selection, and the window's services. `HubApp` derives from it;
// no file under ui/ includes app/hub_app.h.
//
// Lanes see less: `LaneHost`, which this extends.
#pragma once
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/colors.h"
#include "ui/guided_mode.h"
#include "ui/lane/lane_host.h"
#include "ui/observable.h"
#include "ui/timer_handle.h"

class QWidget;

namespace hub {

class CardGrid;
class CatalogCard;
class LaneController;
class QuillfenView;
class ScrollPage;
class SelectedGamePanel;
class StyleBook;

inline constexpr const char* CATALOG_VIEW_VR_HUB = "vr_hub";

class WindowHost : public LaneHost {
public:
    // ---------------------------------------------------------------- selection and catalog
    std::optional<std::string> selected_game_key;
    std::string catalog_view_mode = CATALOG_VIEW_VR_HUB;
    std::optional<std::string> selected_quillfen_key;
    std::optional<std::string> vr_hub_selected_game_before_quillfen;  // selection when the second view opened
    // The cards shown, their columns and the pending reflow are the grid's (`cards`).

    // ---------------------------------------------------------------- status texts
    StringVar status_var{"Selected Game Status: Select a game"};
    StringVar prominent_status_var;
    StringVar release_var{"Tarnvik Release: Not checked yet"};
    StringVar morlith_var{"Morlith: Not checked yet"};
    StringVar selected_title_var{"Select a supported game"};
    StringVar selected_path_var;
    StringVar activity_summary_var{"Ready."};

    // ---------------------------------------------------------------- modes and guided mode
    BoolVar guided_mode_var{true};
    BoolVar color_blind_mode_var{false};
    StringVar card_filter_mode_var{"All Supported Games"};
    StringVar guide_message_var{"Click a game card to begin."};
    StringVar guide_detail_var{
        "Start by clicking one of the supported game poster cards above. The Hub will check for that game and "
        "then highlight the next button to click."};
    StringVar guide_step_var{"STEP 1"};
    // The guided buttons and what is highlighted are guided mode's (`guided`).

    // ---------------------------------------------------------------- the window's components
    // Made by the window when it is constructed; they live as long as it does.
    CardGrid* cards = nullptr;
    GuidedMode* guided = nullptr;
    QuillfenView* quillfen = nullptr;
    SelectedGamePanel* panel = nullptr;  // made when the panel is built
    QPointer<ScrollPage> main_canvas;    // the scrolling page; guided mode scrolls it
    StyleBook* style = nullptr;

    // ---------------------------------------------------------------- services
    // Runs `fn` now, on the UI thread, turning a failure into handle_error.
    virtual void guarded(const std::function<void()>& fn, const std::string& failure_context = {}) = 0;
    virtual bool is_color_blind() const = 0;
    virtual std::string map_semantic_color(std::string_view color) const = 0;
    // The main window's widget: the parent of the window's own popups.
    virtual QWidget* main_widget() = 0;
    // Gives the keyboard focus back to the window.
    virtual void focus_window() = 0;
    // The toggles and top-row buttons draw themselves again (mode or colours changed).
    virtual void refresh_mode_switches() = 0;

    // Lanes' words on the window's shared pieces. The lane of a game (a game without one of
    // its own gets the pending lane).
    virtual LaneController* lane_controller(const std::string& game_key) const = 0;
    virtual bool is_game_locked_for_ui(const std::optional<std::string>& game_key) = 0;
    virtual std::string adjust_lane_guide_text(const std::string& text,
                                               const std::optional<std::string>& game_key) = 0;
    virtual std::string lane_visible_step_text(const std::string& step_text) = 0;

    // Selection and cards.
    virtual void select_game(const std::string& game_key) = 0;
    virtual bool is_game_vr_ready(const std::string& game_key,
                                  const std::optional<std::string>& game_root = std::nullopt) = 0;
    virtual std::string get_game_status_text(const std::string& game_key) = 0;
    virtual void on_refresh_detection() = 0;
    virtual void populate_cards() = 0;
    virtual bool is_game_visible_in_current_card_filter(const std::string& game_key) const = 0;

    // The second catalog view.
    virtual void set_catalog_view(const std::string& mode) = 0;
    virtual std::vector<std::string> get_quillfen_game_keys() = 0;
    virtual void select_quillfen_game(const std::string& game_key) = 0;
    virtual CatalogCard* create_quillfen_card(QWidget* parent, const std::string& key) = 0;
    virtual void refresh_quillfen_details() = 0;

    // The selected-game panel's buttons and links.
    virtual void on_flow_button(const std::string& button_key) = 0;
    virtual void pack_guide_frame_in_flow() = 0;
    virtual void open_selected_credit_link(const std::string& url) = 0;
    virtual void on_runtime_help() = 0;
    virtual void on_controller_help() = 0;
};

}  // namespace hub
