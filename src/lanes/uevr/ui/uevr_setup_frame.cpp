/*
 * Builds the setup section in the game panel and later shows or hides its parts by packing and
 * unpacking them. `build` has to run first, because it creates the section, rows and labels that
 * the box and visibility methods work on. Boxes are added under a key, and the same key finds them
 * again. The free functions at the end give the lanes a shared button highlight, page report, root
 * lookup and file prompt.
 */
#include "lanes/uevr/ui/uevr_setup_frame.h"

#include <QLabel>
#include <algorithm>

#include "core/app_paths.h"
#include "core/ignored_failure.h"
#include "lanes/uevr/injector.h"
#include "ui/guided_mode.h"
#include "ui/lane/lane_host.h"
#include "ui/panel/component_section.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/popups.h"
#include "ui/scale.h"
#include "ui/styles.h"
#include "ui/pack.h"

namespace hub {
namespace {

// The primary row gets the larger gap below the next-step text and the smaller one when that text
// is hidden and the title is directly above.
constexpr int ROW_GAP_UNDER_STEP = 12;
constexpr int ROW_GAP_UNDER_TITLE = 8;

// Packs `widget` again in its place with a new gap above it.
void set_gap_above(Packer& flow, QWidget* widget, int gap) {
    // The position is kept by anchoring on a neighbour: the widget before it, or the one after it
    // when it comes first. In [title, row], the row is packed again after the title. Options other
    // than the gap go back to their defaults, and a widget that isn't packed is left alone.
    const std::vector<QWidget*> list = flow.packed();
    const auto it = std::find(list.begin(), list.end(), widget);
    if (it == list.end()) return;
    const PackOptions options{.pad_before = gap};
    if (it != list.begin())
        flow.pack_after(widget, *(it - 1), options);
    else
        flow.pack_before(widget, it + 1 != list.end() ? *(it + 1) : nullptr, options);
}

// The frame's own buttons: the primary row, then the delay row.
const FlowButtonSpec FRAME_PRIMARY_BUTTONS[] = {
    {"sh2_setup_install", "sh2_setup_install_button", "Install SH2 UEVR Setup", STYLE_ACCENT, FlowAction::Lane},
    {"sh2_manual_links", "sh2_manual_links_button", "Open Manual Download Links", STYLE_ACCENT, FlowAction::Lane},
    {"sh2_manual_detect", "sh2_manual_detect_button", "Detect / Install Manual Files", STYLE_ACCENT, FlowAction::Lane},
    {"sh2_launch", "sh2_launch_button", "Launch Silent Hill 2", STYLE_ACCENT, FlowAction::Lane, false, true, 0},
    {"di2_platform_switch", "di2_platform_button", "Switch Platform", STYLE_GHOST, FlowAction::Lane},
    {"sh2_profile_update", "sh2_profile_update_button", "Check SH2 Profile Update", STYLE_ALT, FlowAction::Lane},
    {"sh2_help", "sh2_help_button", "UEVR Controls / SH2 Config Help", STYLE_GHOST, FlowAction::Lane},
    {"sh2_open_folder", "sh2_open_folder_button", "Open Game Folder", STYLE_GHOST, FlowAction::OpenGameFolder},
    {"sh2_full_uninstall", "sh2_full_uninstall_button", "Full Mod Uninstall", STYLE_GHOST, FlowAction::FullUninstall},
};
// One row serves several games, so each lane has to show just the delays it supports;
// `sh2_flow_visibility`, for one, names the first three.
const FlowButtonSpec FRAME_DELAY_BUTTONS[] = {
    {"sh2_delay_10", "sh2_delay_10_button", "10 sec", STYLE_GHOST, FlowAction::Lane},
    {"sh2_delay_20", "sh2_delay_20_button", "20 sec", STYLE_GHOST, FlowAction::Lane},
    {"sh2_delay_30", "sh2_delay_30_button", "30 sec", STYLE_GHOST, FlowAction::Lane},
    {"di2_delay_45", "di2_delay_45_button", "45 sec", STYLE_GHOST, FlowAction::Lane},
    {"gta_sa_de_delay_60", "gta_sa_de_delay_60_button", "60 sec", STYLE_GHOST, FlowAction::Lane},
};

// Used both when a box is added and when it is shown again, so its gap stays the same after
// hiding.
constexpr PackOptions FRAME_BOX_PACK{.pad_before = 16};

}  // namespace

const char* const MANUAL_FILE_FILTERS =
    "Supported files (*.zip *.rar *.exe);;Archives (*.zip *.rar);;Zip files (*.zip);;RAR files (*.rar);;"
    "Executable files (*.exe);;All files (*.*)";

void UevrSetupFrame::build(SelectedGamePanel& panel) {
    // Makes a second call harmless; without it the section and its buttons would be added twice.
    if (built()) return;
    section = panel.add_section(PanelPlace::AfterActions,
                                {.pack = {.pad_before = 18}, .banner = BannerRank::BeforeActions});
    panel.add_divider(section, {.pad_after = 14});
    panel.add_label(section, title, {.points = 16, .bold = true});
    next_step_label = panel.add_label(section, next_step, {.points = 12, .color = "warn", .wrap = 1120}, {.pad_before = 4});
    primary_row = panel.add_row(section, {.pad_before = 6});
    panel.add_flow_buttons(primary_row, FRAME_PRIMARY_BUTTONS);
    delay_row = panel.add_row(section, {.pad_before = 12});
    delay_label = panel.add_label(delay_row, "Injection Delay:", {.points = 11, .bold = true}, {.pad_after = 8});
    delay_label->setObjectName("sh2_delay_label");
    panel.set_row_caption(delay_row, delay_label);
    panel.add_flow_buttons(delay_row, FRAME_DELAY_BUTTONS);
}

// Needs `build` to have created `section`, and a key not used before: filling the slot again
// destroys the earlier box, whose title and line variables the panel was given pointers to. The
// box lives on the heap, so the returned reference survives later additions to `boxes_`.
UevrAddonBox& UevrSetupFrame::add_box(SelectedGamePanel& panel, const std::string& key, const UevrAddonBoxSpec& spec) {
    auto& slot = boxes_[key];
    slot = std::make_unique<UevrAddonBox>();
    UevrAddonBox& box = *slot;
    box.title.set(spec.title);
    ComponentBoxSpec component{.title = &box.title, .lines = {}, .buttons = spec.buttons};
    for (const UevrAddonLine& line : spec.lines) {
        // Each variable is allocated on its own because `component.lines` holds its raw address,
        // which would change if `box.lines` stored the objects directly and grew.
        box.lines.push_back(std::make_unique<StringVar>(line.text));
        component.lines.push_back(
            {box.lines.back().get(), {.points = line.points, .color = line.color, .wrap = 1120}, line.pad_before});
    }
    const ComponentBox built = add_component_box(panel, section, FRAME_BOX_PACK, component);
    box.frame = built.frame;
    box.row = built.row;
    return box;
}

// Returns nullptr for an unknown key; the frame keeps ownership.
UevrAddonBox* UevrSetupFrame::box(std::string_view key) const {
    const auto it = boxes_.find(key);
    return it == boxes_.end() ? nullptr : it->second.get();
}

void UevrSetupFrame::set_next_step_visible(SelectedGamePanel& panel, bool visible) {
    QLabel* label = next_step_label;
    QWidget* row = primary_row;
    Packer* flow = section ? panel.flow_of_section(section) : nullptr;
    if (!label || !flow) return;
    try {
        if (visible) {
            // Skipped when already packed, so repeated refreshes don't move the label. It must be
            // in place before the next line, which uses it as the anchor for the row.
            if (!flow->is_packed(label)) flow->pack_before(label, row, {.pad_before = 4});
            if (row) flow->pack_after(row, label, {.pad_before = ROW_GAP_UNDER_STEP});
        } else {
            // Has to come before the gap change: `set_gap_above` anchors on the widget before the
            // row, and that would still be the label if it were packed.
            flow->forget(label);
            if (row) set_gap_above(*flow, row, ROW_GAP_UNDER_TITLE);
        }
    } catch (...) {
        note_ignored_failure();
    }
}

void UevrSetupFrame::set_box_visible(SelectedGamePanel& panel, std::string_view key, bool visible) {
    if (const UevrAddonBox* b = box(key)) panel.set_subframe_visible(section, b->frame, visible, FRAME_BOX_PACK);
}

// Text and frame are handled in separate try blocks, so a failure in one doesn't prevent the
// other. The frame is found through the panel's button registered under `key`, not through
// `button`; if its parent is no `HighlightFrame`, just the text changes.
void set_choice_button_selected(LaneHost& host, const std::string& key, GuidedButton* button, bool selected,
                                const std::string& selected_text, const std::string& normal_text) {
    if (!button) return;
    try {
        button->setText(QString::fromStdString(selected ? selected_text : normal_text));
        apply_style(button, "Ghost.TButton");
    } catch (...) {
        note_ignored_failure();
    }
    try {
        GuidedButton* registered = host.selected_panel().button(key);
        auto* holder = registered ? dynamic_cast<HighlightFrame*>(registered->parentWidget()) : nullptr;
        if (!holder) return;
        // The selected border is at least 2 wide even if scaling gives less; the unselected one
        // takes the holder's own background colour and so blends in.
        if (selected)
            holder->set_highlight(host.visual_color("success"), std::max(2, sx(2)));
        else
            holder->set_highlight(holder->background, 1);
    } catch (...) {
        note_ignored_failure();
    }
}

// A missing page address outranks a failure text, and `opened_log` is used only when neither
// applies.
void report_chihuahua_page_step(LaneHost& host, const std::string& game_key, std::string_view who,
                                bool page_missing, const std::string& failure, const std::string& opened_log) {
    if (page_missing) {
        host.set_status(CHIHUAHUA_PAGE_UNSET_STATUS, game_key, false);
        host.log(chihuahua_page_unset_log(who), true);
    } else if (!failure.empty()) {
        host.set_status(CHIHUAHUA_PAGE_FAILED_STATUS, game_key, false);
        host.log(failure, true);
    } else {
        host.set_status("Opened Chihuahua download page", game_key, false);
        host.log(opened_log, true);
    }
}

// The selected game's answer is final: if it has no root, the detected path is not tried instead.
std::optional<std::string> optional_build_root(LaneHost& host, const std::string& game_key) {
    if (host.selected_game() == game_key) return host.selected_game_root();
    return host.detected_game_paths().get(game_key);
}

// Strips one trailing ": ", so "Install failed: " becomes "Install failed". The length test comes
// first because `size() - 2` would wrap around on a shorter string.
std::string failure_context(std::string prefix) {
    if (prefix.size() >= 2 && prefix.compare(prefix.size() - 2, 2, ": ") == 0) prefix.resize(prefix.size() - 2);
    return prefix;
}

// Nullopt means cancelled or rejected; in the second case the user has already seen the reason.
std::optional<std::string> prompt_for_sh2_manual_file(LaneHost& host, const std::string& title,
                                                      const std::function<ValidationResult(const std::string&)>& validator,
                                                      const std::string& expected_description) {
    // Stays null if the panel can't be reached, and the dialog is then opened without a parent.
    QWidget* parent = nullptr;
    try {
        SelectedGamePanel& panel = host.selected_panel();
        if (panel.details_inner) parent = panel.details_inner->window();
    } catch (...) {
        note_ignored_failure();
    }
    const std::optional<std::string> chosen = host.ask_for_path({.title = title, .filter = MANUAL_FILE_FILTERS, .parent = parent});
    if (!chosen || chosen->empty()) return std::nullopt;
    ValidationResult check;
    try {
        // A validator that throws counts as a rejection, with the exception text shown as the
        // reason.
        check = validator(*chosen);
    } catch (const std::exception& e) {
        check = {false, e.what()};
    }
    if (!check.ok) {
        host.popups().show_error("That is not the correct " + expected_description + ".\n\n" + check.reason,
                                 "Wrong SH2 Manual File");
        return std::nullopt;
    }
    return normalize_path(*chosen);
}

}  // namespace hub
