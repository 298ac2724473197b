#include "lanes/uevr/ui/uevr_setup_frame.h"

#include <QLabel>
#include <algorithm>

#include "core/app_paths.h"
#include "core/ignored_failure.h"
#include "ui/guided_mode.h"
#include "ui/lane/lane_host.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/popups.h"
#include "ui/scale.h"
#include "ui/styles.h"

namespace hub {
namespace {

constexpr int ROW_GAP_UNDER_STEP = 12;
constexpr int ROW_GAP_UNDER_TITLE = 8;

// Packs `widget` again in its place with a new gap above it.
void set_gap_above(Packer& flow, QWidget* widget, int gap) {
    const std::vector<QWidget*> list = flow.packed();
    const auto it = std::find(list.begin(), list.end(), widget);
    if (it == list.end()) return;
    const PackOptions options{.pad_before = gap};
    if (it != list.begin())
        flow.pack_after(widget, *(it - 1), options);
    else
        flow.pack_before(widget, it + 1 != list.end() ? *(it + 1) : nullptr, options);
}

}  // namespace

const char* const MANUAL_FILE_FILTERS =
    "Supported files (*.zip *.rar *.exe);;Archives (*.zip *.rar);;Zip files (*.zip);;RAR files (*.rar);;"
    "Executable files (*.exe);;All files (*.*)";

void set_sh2_next_step_visible(SelectedGamePanel& panel, bool visible) {
    QLabel* label = panel.sh2_next_step_label;
    QWidget* row = panel.sh2_primary_row;
    Packer* flow = panel.sh2_frame ? panel.flow_of_section(panel.sh2_frame) : nullptr;
    if (!label || !flow) return;
    try {
        if (visible) {
            if (!flow->is_packed(label)) flow->pack_before(label, row, {.pad_before = 4});
            if (row) flow->pack_after(row, label, {.pad_before = ROW_GAP_UNDER_STEP});
        } else {
            flow->forget(label);
            if (row) set_gap_above(*flow, row, ROW_GAP_UNDER_TITLE);
        }
    } catch (...) {
        note_ignored_failure();
    }
}

void set_sh2_immersion_enhancer_visible(SelectedGamePanel& panel, bool visible) {
    QWidget* box = panel.sh2_immersion_enhancer_frame;
    Packer* flow = panel.sh2_frame ? panel.flow_of_section(panel.sh2_frame) : nullptr;
    if (!box || !flow) return;
    try {
        if (!visible)
            flow->forget(box);
        else if (!flow->is_packed(box))
            flow->pack(box, {.pad_before = 16});
    } catch (...) {
        note_ignored_failure();
    }
}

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
        if (selected)
            holder->set_highlight(host.visual_color("success"), std::max(2, sx(2)));
        else
            holder->set_highlight(holder->background, 1);
    } catch (...) {
        note_ignored_failure();
    }
}

std::optional<std::string> optional_build_root(LaneHost& host, const std::string& game_key) {
    if (host.selected_game() == game_key) return host.selected_game_root();
    return host.detected_game_paths().get(game_key);
}

std::string failure_context(std::string prefix) {
    if (prefix.size() >= 2 && prefix.compare(prefix.size() - 2, 2, ": ") == 0) prefix.resize(prefix.size() - 2);
    return prefix;
}

std::optional<std::string> prompt_for_sh2_manual_file(LaneHost& host, const std::string& title,
                                                      const std::function<ValidationResult(const std::string&)>& validator,
                                                      const std::string& expected_description) {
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
