// HubApp's catalog and guided-mode methods: forwards to their controllers, and the two
// mode toggles, which redraw the whole window.
#include "app/hub_app.h"
#include "core/ignored_failure.h"
#include "core/registry.h"
#include "ui/card_grid.h"
#include "ui/guided_mode.h"
#include "ui/poster_card.h"
#include "ui/quillfen_view.h"
#include "ui/widgets/mode_switch.h"
#include "ui/widgets/smooth_buttons.h"

namespace hub {

// ---------------------------------------------------------------- catalog

QFrame* HubApp::build_detected_game_cards(QWidget* parent) { return cards->build_detected_game_cards(parent); }
std::string HubApp::get_saved_card_filter_label() { return cards->get_saved_card_filter_label(); }
// Also the last step but one when a start-up pass that outlived the window's opening reports:
// refresh_details follows it there. Like the other forwards in this group it uses cards without a
// null check, so the controller must exist before any of them is called.
void HubApp::populate_cards() { cards->populate_cards(); }
std::string HubApp::get_card_filter_mode() const { return cards->get_card_filter_mode(); }
bool HubApp::is_game_visible_in_current_card_filter(const std::string& game_key) const {
    return cards->is_game_visible_in_current_card_filter(game_key);
}
std::vector<std::string> HubApp::get_visible_game_card_keys() const { return cards->get_visible_game_card_keys(); }
int HubApp::calculate_card_columns(std::optional<int> detected_count, std::optional<int> available_width) const {
    return cards->calculate_card_columns(detected_count, available_width);
}
void HubApp::on_card_filter_changed() { cards->on_card_filter_changed(); }
void HubApp::on_cards_inner_configure(std::optional<int> width) { cards->on_cards_inner_configure(width); }
void HubApp::show_game_not_detected_popup(const std::string& game_key) {
    cards->show_game_not_detected_popup(game_key);
}
// Runs after the switch has changed color_blind_mode_var. The value goes into state and is saved
// first; everything below only redraws what depends on the mode, so a new widget with
// mode-dependent colours needs its redraw added here.
void HubApp::on_toggle_color_blind_mode() {
    state.set("color_blind_mode_enabled", color_blind_mode_var.get());
    // A save that reports false ends the toggle here, before any widget is redrawn.
    if (!save_state_safely()) return;
    apply_dynamic_styles();
    // Not just a repaint: the image is loaded again, because its path is chosen by the mode.
    refresh_header_image();
    refresh_mode_switches();
    refresh_hub_update_button();
    clear_guided_button_highlights();
    // A card entry may hold a null pointer, so each is tested before it is drawn again.
    for (auto& [key, card] : cards->card_widgets())
        if (card) card->render();
    refresh_details();
}

// ---------------------------------------------------------------- guided mode

GuidedButton* HubApp::create_guided_button(Packer* row, const std::string& key, const std::string& text,
                                           const std::string& style, std::function<void()> command,
                                           const PackOptions& pack_options) {
    // command came in by value, so it is moved on to the controller rather than copied a second
    // time.
    return guided->create_guided_button(row, key, text, style, std::move(command), pack_options);
}
void HubApp::set_guided_button_visible(const std::string& key, bool visible) {
    guided->set_guided_button_visible(key, visible);
}
void HubApp::update_guide_panel(const std::string& step_text, const std::string& message, const std::string& detail,
                                const std::string& color, const GuideKeys& button_keys) {
    guided->update_guide_panel(step_text, message, detail, color, button_keys);
}
// on_toggle_guided_mode calls this when the mode is switched off; switching it on leaves the panel
// to refresh_details.
void HubApp::hide_guide_panel() { guided->hide_guide_panel(); }
void HubApp::clear_guided_button_highlights() { guided->clear_guided_button_highlights(); }
void HubApp::stop_guide_pulse() { guided->stop_guide_pulse(); }
void HubApp::scroll_widget_into_view(QWidget* widget) { guided->scroll_widget_into_view(widget); }
bool HubApp::safe_widget_is_packed(const QWidget* widget, const Packer* flow) const {
    return guided->safe_widget_is_packed(widget, flow);
}
void HubApp::pack_guide_frame_in_flow() { guided->pack_guide_frame_in_flow(); }
std::string HubApp::get_visible_guide_step_text(const std::string& step_text) const {
    return guided->get_visible_guide_step_text(step_text);
}
// Draws both switches and the top-row buttons again, whichever of them exist. Both mode toggles
// use it, so it must cope with a window that is only partly built.
void HubApp::refresh_mode_switches() {
    // Generic, since the widgets are of different classes. auto* accepts only a raw pointer, which
    // is why the members below are passed through data(). The try stands inside the lambda so that
    // one widget failing to draw does not keep the ones after it from being drawn.
    const auto render = [](auto* widget) {
        try {
            if (widget) widget->render();
        } catch (...) {
            note_ignored_failure();
        }
    };
    render(guided_toggle.data());
    render(color_blind_toggle.data());
    render(support_button.data());
    render(shortcut_button.data());
    render(hub_update_button.data());
    // Tested because the button is reached through the controller: the null test in render would
    // come too late if cards itself were null.
    if (cards) render(cards->refresh_detection_button);
}

// Same order as the colour toggle: store, save, then redraw, with nothing redrawn if the save
// reports false.
void HubApp::on_toggle_guided_mode() {
    state.set("guided_mode_enabled", guided_mode_var.get());
    if (!save_state_safely()) return;
    refresh_mode_switches();
    // Hidden before refresh_details, so the details are refreshed with the old guide already gone.
    if (!guided_mode_var.get()) hide_guide_panel();
    refresh_details();
}

// ---------------------------------------------------------------- second catalog view

void HubApp::set_catalog_view(const std::string& mode) { quillfen->set_catalog_view(mode); }
// The second view has its own controller, quillfen, with its own details refresh; cards takes no
// part in these calls.
void HubApp::select_quillfen_game(const std::string& game_key) { quillfen->select_quillfen_game(game_key); }
void HubApp::refresh_quillfen_details() { quillfen->refresh_quillfen_details(); }
std::vector<std::string> HubApp::get_quillfen_game_keys() { return quillfen->get_quillfen_game_keys(); }
CatalogCard* HubApp::create_quillfen_card(QWidget* parent, const std::string& key) {
    return quillfen->create_quillfen_card(parent, key);
}

}  // namespace hub
