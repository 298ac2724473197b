// Game selection, roots and readiness, the panel refresh with its dispatch to the lanes,
// the guided-step dispatch, and the RE-engine view the panel draws itself.
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <set>

#include "app/hub_app.h"
#include "core/app_paths.h"
#include "core/fs_util.h"
#include "core/lane_backend.h"
#include "core/registry.h"
#include "core/lane_backend.h"
#include "platform/platform.h"
#include "ui/card_grid.h"
#include "ui/colors.h"
#include "ui/fonts.h"
#include "ui/guided_mode.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/poster_card.h"
#include "ui/styles.h"
#include "core/file_probe.h"

namespace hub {

namespace {

// Turns a click on a game card into a selection and redraws what depends on it: banner, guide
// text, cards and panel. select_game() and deselect_game() share one order: tell the old game's
// lane, change selected_game_key, then refresh, because the refreshes read that key. Answers that
// differ by game, such as its root, texts and guide steps, come from its LaneController, while an
// empty selection is drawn here. Follow-up popups run from a timer whose id is kept, so a later
// click can cancel them.
constexpr const char* NO_SELECTION_STATUS = "Selected Game Status: Select a game";
// Drawn by show_game_not_detected_view() for an empty key. deselect_game() runs
// update_guided_step() first and refresh_details() after it, so with a built panel in the VR Hub
// view this text replaces the longer one below.
constexpr const char* UNSELECTED_DETAIL_SHORT =
    "Start by clicking one of the supported game poster cards above. The Hub will check for that game and then "
    "highlight the next setup button.";
constexpr const char* UNSELECTED_DETAIL_LONG =
    "Start by clicking one of the supported game poster cards above, such as Resident Evil 2, Village, RE4, or "
    "Requiem. The Hub will check for that game and then highlight the next setup button.";


}  // namespace

// ---------------------------------------------------------------- building

QFrame* HubApp::build_selected_game_panel(QWidget* parent) {
    // The order matters: the panel makes its container, each lane adds its sections in the order
    // of lanes_, and finish_build() closes the build once all sections are in.
    QFrame* container = panel->build(parent);
    for (const auto& lane : lanes_) lane->build_panel_sections(*panel);
    panel->finish_build();
    return container;
}

// The panel must exist by now; there is no null test here, unlike in the methods that begin with
// "if (panel)".
SelectedGamePanel& HubApp::selected_panel() { return *panel; }

// ---------------------------------------------------------------- selection

void HubApp::select_game(const std::string& game_key) {
    LaneController* lane = lane_controller(game_key);
    // Asked before anything changes, so a refused click leaves the current selection and its
    // pending popup as they were.
    if (lane->refuse_selection(game_key)) return;
    // A click on the card that is already selected works as a toggle and clears the selection.
    if (selected_game_key == game_key) {
        deselect_game();
        return;
    }
    // A popup armed for the game selected before is for a game no longer selected.
    after_cancel(selection_followup_after_id);

    std::optional<std::string> root;
    bool found = false;
    try {
        // An empty result is stored too and replaces an older path, so a game that has gone reads
        // as not detected. If the search throws, the store is skipped.
        root = lane->find_root_on_selection(game_key);
        detected_paths.set(game_key, root);
        found = root.has_value();
    } catch (...) {
        found = false;  // the entry keeps its old value
    }

    // The old lane is told while selected_game_key still names its game; the new lane's
    // on_selected() follows, also before the key changes.
    if (selected_game_key) {
        const std::string previous = *selected_game_key;
        lane_controller(previous)->on_deselected(previous);
    }
    lane->on_selected(game_key);
    // Set before the refreshes below, since update_guided_step() and refresh_details() find their
    // lane and root through this key.
    selected_game_key = game_key;
    clear_selected_status_banner();
    refresh_activity_summary();
    status_var.set(game_key + (found ? ": Selected" : ": Not detected"));
    // With no stored signature, the next status poll sees a difference and redraws the panel
    // whatever the new signature is.
    selected_status_signature.reset();
    update_guided_step();
    refresh_cards();
    refresh_details();
    if (panel) panel->refresh_held_copies(game_key);

    // The timer runs after this call has returned, when the game_key reference may no longer be
    // valid, so the callback holds its own copy.
    const std::string key = game_key;
    // The lane gets the first word: if its selection_followup() returns true, neither popup below
    // is tried. Otherwise a found game may get the settings warning and a missing one the
    // not-detected popup.
    selection_followup_after_id = after(found ? 150 : 160, [this, key, found] {
        if (lane_controller(key)->selection_followup(key, found)) return;
        if (found)
            maybe_show_in_game_settings_warning(key);
        else
            show_game_not_detected_popup(key);
    });
}

void HubApp::deselect_game() {
    // Cancelled so that no popup appears for a game that is no longer selected.
    after_cancel(selection_followup_after_id);
    if (selected_game_key) {
        const std::string previous = *selected_game_key;
        lane_controller(previous)->on_deselected(previous);
    }
    // Cleared before the refreshes, so that they take their unselected branches: STEP 1 in the
    // guide and the empty-key view in the panel.
    selected_game_key.reset();
    clear_selected_status_banner();
    refresh_activity_summary();
    status_var.set(NO_SELECTION_STATUS);
    selected_status_signature.reset();
    update_guided_step();
    refresh_cards();
    refresh_details();
    if (panel) panel->refresh_held_copies({});
}

std::optional<std::string> HubApp::get_selected_game_root() {
    // Without a selection there is no lane to ask. With one, the lane decides the root, which need
    // not be the entry in detected_paths.
    if (!selected_game_key) return std::nullopt;
    return lane_controller(*selected_game_key)->selected_root(*selected_game_key);
}

// A root handed in wins over the stored one; detected_paths is read only when game_root is empty.
// The folder test stands before *root is read, and the lane makes the final decision from the
// folder and the stored state.
bool HubApp::is_game_vr_ready(const std::string& game_key, const std::optional<std::string>& game_root) {
    if (game_key.empty()) return false;
    std::optional<std::string> root = game_root;
    if (!root) root = detected_paths.get(game_key);
    if (!is_folder_at(root)) return false;
    return lane_is_vr_ready(game_key, *root, state);
}

// The lane's not-ready text is the answer unless the stored root is a folder and the game passes
// is_game_vr_ready(). Only then is the ready text asked for, which needs that root.
std::string HubApp::get_game_status_text(const std::string& game_key) {
    const std::optional<std::string> root = detected_paths.get(game_key);
    const std::string fallback = lane_controller(game_key)->not_ready_card_text(game_key);
    if (!is_folder_at(root) || !is_game_vr_ready(game_key, root)) return fallback;
    return lane_controller(game_key)->ready_card_text(game_key, *root);
}

void HubApp::refresh_cards() {
    // An entry may hold a null card, which is skipped.
    for (auto& [card_key, card] : cards->card_widgets())
        if (card) card->render();
}

// ---------------------------------------------------------------- refresh

void HubApp::refresh_details() {
    // Outside the VR Hub view the other refresh takes over and this panel is not touched.
    if (catalog_view_mode != CATALOG_VIEW_VR_HUB) {
        refresh_quillfen_details();
        return;
    }
    // A selection can change before the panel is built; there is nothing to draw on yet.
    if (!panel || !panel->built()) return;
    const std::optional<std::string> key = selected_game_key;
    update_selected_credit_line(key);
    // Stays null without a selection, and then the loop below matches no lane and hides the
    // sections of all of them.
    LaneController* lane = key ? lane_controller(*key) : nullptr;
    // Only the selected game's lane keeps its sections.
    for (const auto& other : lanes_)
        if (other.get() != lane) other->hide_sections();
    if (!lane) {
        show_game_not_detected_view({});
        return;
    }
    lane->refresh_details(*key, get_selected_game_root());
}

void HubApp::set_selected_header(const std::string& title, const std::string& path_line) {
    selected_title_var.set(title);
    selected_path_var.set(path_line);
}

// No game selected (an empty key), or the selected one was not found.
void HubApp::show_game_not_detected_view(const std::string& k) {
    SelectedGamePanel& p = *panel;
    p.set_details_border("#262626");
    clear_selected_status_banner();
    if (k.empty()) {
        set_selected_header("Select a supported game", "");
        status_var.set(NO_SELECTION_STATUS);
        set_selected_status_message("No supported game is currently selected.");
    } else {
        // A key without a profile still gets a view, with the key itself standing in for the name.
        const GameProfile& profile = get_game_profile(k);
        const std::string name = profile.empty() ? k : profile.name;
        const std::string platform = lane_controller(k)->supported_platform_label(k);
        set_selected_header(name, "Not detected. Supported platform: " + platform);
        status_var.set(k + ": Not detected");
        set_selected_status_items({{name + " Not Detected", false}, {"Supported Platform: " + platform, false}});
    }
    p.set_section_visible(p.action_section, true);
    for (const char* b : {"tarnvik_check", "tarnvik_install", "tarnvik_restore", "open_folder", "full_uninstall",
                          "cancel_setup"})
        p.apply_button_view(b, {std::nullopt, std::nullopt, false});
    // Clears the flow buttons the previous game may have left visible; this view shows none of its
    // own.
    hide_all_flow_buttons();
    if (k.empty())
        update_guide_panel("STEP 1", "Click a supported game card", UNSELECTED_DETAIL_SHORT, visual_color("accent"));
    else
        update_guide_panel("STEP 2", "Game not detected", lane_controller(k)->not_detected_message(k),
                           visual_color("accent"));
    remember_status_signature();
}

// ---------------------------------------------------------------- guided steps

void HubApp::update_guided_step() {
    if (!selected_game_key) {
        update_unselected_guided_step();
        return;
    }
    const std::string key = *selected_game_key;
    lane_controller(key)->update_guided_step(key, get_selected_game_root());
}

void HubApp::update_unselected_guided_step() {
    update_guide_panel("STEP 1", "Click a supported game card", UNSELECTED_DETAIL_LONG, visual_color("accent"));
}

// ---------------------------------------------------------------- status area, credits, help

void HubApp::update_selected_credit_line(const std::optional<std::string>& game_key) {
    // A key passed in wins; an empty one falls back to the current selection, which may be empty
    // as well.
    if (panel) panel->update_selected_credit_line(game_key ? game_key : selected_game_key);
}

void HubApp::open_selected_credit_link(const std::string& url) {
    // Spaces around the address are cut off first, so a text of blanks counts as no link and opens
    // nothing.
    const std::string address = QString::fromStdString(url).trimmed().toStdString();
    if (address.empty()) return;
    const platform::LaunchResult r = platform::open_url(address);
    // A failed launch is reported in the log only; no popup interrupts the user.
    if (!r.ok) log("Could not open credit link: " + r.error);
}

void HubApp::set_selected_status_message(const std::string& message) {
    if (panel) panel->set_selected_status_message(message);
}

void HubApp::set_selected_status_items(const StatusItems& items) {
    if (panel) panel->set_selected_status_items(items);
}

void HubApp::show_status_help_popup(const std::string& title, const std::string& heading, const std::string& message) {
    auto* popup = new QDialog(this);
    // Nobody waits for this popup: show() returns at once, so the dialog must free itself when it
    // closes.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setWindowTitle(QString::fromStdString(title));
    popup->setWindowModality(Qt::ApplicationModal);  // the rest of the window ignores input meanwhile
    apply_popup_icon(popup);
    QPalette pal = popup->palette();
    pal.setColor(QPalette::Window, to_qcolor(SITE_COLORS().at("bg")));
    popup->setPalette(pal);
    popup->setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(popup);
    outer->setContentsMargins(12, 12, 12, 12);
    auto* frame = new HighlightFrame(popup, 0, SITE_COLORS().at("panel"));
    frame->set_highlight(SITE_COLORS().at("line"), 1);
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(22, 20, 22, 20);
    inner->addWidget(make_plain_label(QString::fromStdString(heading), ui_font(16, true), "#ffffff", frame));
    WrapLabel* text = make_wrapped_label(QString::fromStdString(message), ui_font(13), SITE_COLORS().at("muted"), 560, frame);
    // Must come before the popup takes its size hint below, because the size is then fixed and
    // could not grow for the wrapped text.
    text->fit_to_text();
    inner->addSpacing(12);
    inner->addWidget(text);
    inner->addSpacing(16);
    auto* ok = new QPushButton("OK", frame);
    apply_style(ok, "Accent.TButton");
    QObject::connect(ok, &QPushButton::clicked, popup, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    inner->addLayout(buttons);
    outer->addWidget(frame);
    // Taken once all widgets are in the layout, and before centring, which needs the final size.
    popup->setFixedSize(popup->sizeHint());
    center_popup(popup);
    popup->show();
    ok->setFocus();
}

void HubApp::on_runtime_help() {
    show_status_help_popup("Runtime Help", "Switching Runtime",
                           "If you'd like to switch your runtime:\n\n1. Click Open Game Folder.\n2. Run "
                           "Dunmere-Universal-Runtime-Switcher.exe from that game folder.\n3. Choose the runtime you "
                           "want to use.");
}

void HubApp::on_controller_help() {
    show_status_help_popup("Controller Help", "Controller Requirements",
                           "For controllers to function correctly:\n\nYou must have ViG Em Bus Driver installed.\nYou "
                           "can NOT have any other controllers hooked up via a cable or connected wirelessly in any "
                           "way.\nThe RE window also has to be the active window while playing or your controllers "
                           "won't work.");
}

// ---------------------------------------------------------------- banner and log widgets

void HubApp::pack_prominent_status_frame() {
    if (!panel || !panel->built()) return;
    // Only a banner that appears is scrolled to: a refresh that places it again leaves the page alone.
    if (!panel->pack_prominent_status_frame()) return;
    // A guarded pointer, because the banner may be destroyed before the timer fires; it then reads
    // null and the scroll is skipped.
    QPointer<QWidget> banner = panel->prominent_status_frame.data();
    after(120, [this, banner] {
        if (banner) scroll_widget_into_view(banner);
    });
}

void HubApp::hide_prominent_status_frame() {
    if (panel) panel->hide_prominent_status_frame();
}


}  // namespace hub
