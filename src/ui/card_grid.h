// The catalog band of the page: title, view switch, the saved card filter, the
// "Game List" button and the grid of poster cards that follows the window width.
//
// CardGrid is the controller the window owns (`WindowHost::cards`). The page layout calls
// build_detected_game_cards(page) once and packs the frame it answers; the window's
// populate_cards, calculate_card_columns, ... forward here. It keeps the cards shown, their
// column count and the pending reflow; others read them through its accessors. What the
// grid follows stays the window's (WindowHost): card_filter_mode_var, catalog_view_mode,
// selected_game_key.
#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "ui/observable.h"
#include "ui/timer_handle.h"

class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace hub {

class CatalogCard;
class WindowHost;
class SmoothRefreshButton;

inline constexpr const char* CARD_FILTER_ALL_SUPPORTED = "all_supported";
inline constexpr const char* CARD_FILTER_INSTALLED_ONLY = "installed_only";
inline constexpr const char* CARD_FILTER_DEFAULT = CARD_FILTER_ALL_SUPPORTED;
inline constexpr const char* CARD_FILTER_STATE_KEY = "game_card_filter_mode";
inline constexpr const char* CARD_FILTER_LABEL_ALL = "All Supported Games";
inline constexpr const char* CARD_FILTER_LABEL_INSTALLED = "Installed Games Only";
inline constexpr const char* CATALOG_VIEW_QUILLFEN = "quillfen";

// ---------------------------------------------------------------- pure rules

// The two filter labels in combo-box order.
const std::vector<std::string>& card_filter_labels();
// The label of a mode ("" for anything else).
std::string card_filter_label(const std::string& mode);
// A label becomes its mode; any other text passes unchanged.
std::string card_filter_mode_of_label(const std::string& text);
// Trimmed text; a label becomes its mode; anything but a mode gives "all_supported".
// Non-text values count by their text (null and missing as empty).
std::string sanitize_card_filter_mode(const Json& mode);
std::string sanitize_card_filter_mode(const std::string& mode);

// Columns for `count` cards in a grid `width` pixels wide (sx(1240) when it cannot be
// read or is sx(80) or less): one row when everything fits, else as many cells of
// sx(190) + sx(16) as the width less sx(12) holds; at least 1, never more than the count.
int calculate_card_columns(std::optional<int> count, std::optional<int> width);

// Visibility under a filter mode: disabled profiles never; "all_supported" always;
// "installed_only" for always-shown cards (the registry's always_show_card) and detected games.
bool is_game_visible_in_card_filter(const std::string& game_key, const std::string& mode, bool detected);
// Sorted by (sort name, key) in lower case; `locked` tells which keys sort under the
// mystery title.
std::vector<std::string> sort_game_card_keys(std::vector<std::string> keys,
                                             const std::function<bool(const std::string&)>& locked);

std::string get_supported_game_platform_label(const std::string& game_key);
std::string get_game_card_platform_label(const std::string& game_key);
std::string get_undetected_game_card_status_text(const std::string& game_key);
std::string get_game_not_detected_message(const std::string& game_key);
std::string get_game_not_detected_heading(const std::string& game_key);

// The text shown in place of the grid when no card is visible.
std::string empty_card_grid_text(const std::string& mode);

// ---------------------------------------------------------------- controller

class CardGrid : public QObject {
    Q_OBJECT
public:
    CardGrid(QObject* parent, WindowHost& app);

    // Builds the catalog frame inside `parent` and answers it, not yet placed: the page
    // packs it across the page with 10 px below it.
    QFrame* build_detected_game_cards(QWidget* parent);

    std::string get_card_filter_mode() const;
    std::string get_saved_card_filter_label();
    bool is_game_visible_in_current_card_filter(const std::string& game_key) const;
    std::vector<std::string> get_visible_game_card_keys() const;
    // Without a width, the grid's own (grid_width).
    int calculate_card_columns(std::optional<int> detected_count = std::nullopt,
                               std::optional<int> available_width = std::nullopt) const;
    // The one width the columns follow: that of cards_inner once it is on screen.
    std::optional<int> grid_width() const;

    void on_card_filter_changed();
    void clear_card_filter_combo_selection(bool from_event = false);
    // A size change of the grid: arms a rebuild when the column count would change.
    void on_cards_inner_configure(std::optional<int> width = std::nullopt);
    void populate_cards();
    // The poster cards no longer in view let go of their posters, and the poster cache keeps
    // only what the cards still show. Runs a moment after the page scrolled or the grid was rebuilt.
    void drop_posters_out_of_view();
    void show_game_not_detected_popup(const std::string& game_key);

    // The cards shown now, by game key (the second view's cards while it is open).
    const std::map<std::string, CatalogCard*>& card_widgets() const { return card_widgets_; }
    // The columns of the grid as last built (0 while no card is shown).
    int columns() const { return current_card_columns_; }
    // The rebuild a column change armed, while it waits.
    const TimerHandle& reflow_timer() const { return card_reflow_after_id_; }
    // The pending drop_posters_out_of_view, while it waits.
    const TimerHandle& poster_drop_timer() const { return poster_drop_after_id_; }

    // Widgets of the catalog frame (null until built).
    QPointer<QFrame> detected_games_frame;
    StringVar catalog_header_title_var{"Supported Games"};
    QPointer<QFrame> catalog_switch_frame;
    QPointer<QPushButton> vr_hub_view_button;
    QPointer<QPushButton> quillfen_view_button;
    QPointer<QFrame> game_filter_row;
    QPointer<QComboBox> card_filter_combo;
    SmoothRefreshButton* refresh_detection_button = nullptr;
    QPointer<QFrame> cards_inner;
    // The grid frame's inner margins (the cards keep 8 px of their own); the second view narrows them.
    int cards_inner_pad_x = 12;
    int cards_inner_pad_y = 12;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int visible_card_count() const;
    void clear_cards_inner();
    QGridLayout* fresh_grid();
    void schedule_poster_drop();
    WindowHost& app_;
    std::map<std::string, CatalogCard*> card_widgets_;
    int current_card_columns_ = 0;
    TimerHandle card_reflow_after_id_;
    TimerHandle poster_drop_after_id_;
};

}  // namespace hub
