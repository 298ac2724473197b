#include "lanes/unreal/ui/unreal_view.h"

#include <QFileDialog>
#include <QLabel>

#include "core/hub_update.h"
#include "lanes/uevr/manual_uevr.h"
#include "ui/pack.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/popups.h"

namespace hub {

StatusItems unreal_status_items(const UnrealLaneSpec& lane, const UnrealViewFacts& facts) {
    StatusItems items = {
        {"Steam Detected", facts.root.has_value()},
        {lane.root_exe() + " Found", facts.root_exe_found},
        {"Shipping EXE Found", facts.shipping_exe_found},
        {std::string(lane.display_name) + " UEVR Profile Found", facts.profile_installed},
        {"Auto-Injector Found", facts.chihuahua_installed},
        {"Injection Delay: " + std::to_string(facts.delay) + " sec", true},
    };
    return with_afw_status_item(std::move(items), std::string(lane.key), facts.afw_installed);
}

void unreal_hide_other_frames(SelectedGamePanel& p) {
    for (QWidget* f : {p.sh2_immersion_enhancer_frame.data(), p.swjo_performance_frame.data(),
                       p.di2_optional_frame.data(), p.trepang2_optional_frame.data()})
        p.set_addon_subframe_visible(f, false);
    p.set_section_visible(p.action_section, false);
}

void unreal_lay_out_frame(SelectedGamePanel& p) {
    p.set_section_visible(p.sh2_frame, true);
    Packer* f = p.sh2_frame ? p.flow_of_section(p.sh2_frame) : nullptr;
    if (!f) return;
    try {
        if (p.sh2_primary_row && !f->is_packed(p.sh2_primary_row)) {
            if (p.sh2_delay_row && f->is_packed(p.sh2_delay_row))
                f->pack_before(p.sh2_primary_row, p.sh2_delay_row, {.pad_before = 6});
            else
                f->pack(p.sh2_primary_row, {.pad_before = 6});
        }
        if (p.sh2_delay_row && !f->is_packed(p.sh2_delay_row)) f->pack(p.sh2_delay_row, {.pad_before = 12});
    } catch (...) {
    }
}

void unreal_set_next_step_visible(SelectedGamePanel& p, bool visible) {
    Packer* f = p.sh2_frame ? p.flow_of_section(p.sh2_frame) : nullptr;
    if (!f || !p.sh2_next_step_label || !p.sh2_primary_row) return;
    try {
        if (visible) {
            if (!f->is_packed(p.sh2_next_step_label))
                f->pack_before(p.sh2_next_step_label, p.sh2_primary_row, {.pad_before = 4});
            f->pack_after(p.sh2_primary_row, p.sh2_next_step_label, {.pad_before = 12});
        } else {
            f->forget(p.sh2_next_step_label);
        }
    } catch (...) {
    }
}

void unreal_mark_delay_button(LaneHost& host, const std::string& key, bool selected, const std::string& text) {
    (void)selected;
    host.selected_panel().apply_button_view(key, {text, std::string("Ghost.TButton"), true});
}

std::optional<std::string> unreal_ask_open_file(LaneHost& host, const std::string& title) {
    (void)host;
    const QString picked = QFileDialog::getOpenFileName(nullptr, QString::fromStdString(title),
                                                        QString::fromStdString(get_user_downloads_dir()),
                                                        "ZIP / EXE files (*.zip *.exe);;All files (*.*)");
    if (picked.isEmpty()) return std::nullopt;
    return picked.toStdString();
}

std::string unreal_manual_uevr_label(LaneHost& host, const UnrealLaneSpec& lane,
                                     const std::optional<std::string>& root) {
    const std::string key = lane.key;
    const bool installed = root && is_optional_manual_uevr_installed(key, *root);
    const Json* saved = host.hub_state().find(optional_manual_uevr_zip_key(key));
    const bool zip_valid = check_saved_optional_manual_uevr_zip(saved ? *saved : Json()).path.has_value();
    const bool page = host.hub_state().get_bool(optional_manual_uevr_page_opened_key(key));
    return optional_manual_uevr_button_label(optional_manual_uevr_button_state(key, installed, zip_valid, page));
}

void unreal_on_manual_uevr_button(LaneHost& host, const UnrealLaneSpec& lane) {
    (void)lane;
    host.log("This step is not available yet in this version of the Hub.");
}

void unreal_forget_manual_uevr_run_flag(LaneHost& host, const UnrealLaneSpec& lane) {
    (void)host;
    (void)lane;
}

void unreal_refresh_afw_section(LaneHost& host, const UnrealLaneSpec& lane, const std::optional<std::string>& root,
                                bool ready) {
    (void)lane;
    (void)root;
    (void)ready;
    SelectedGamePanel& p = host.selected_panel();
    p.set_addon_subframe_visible(p.atomic_morlith_afw_frame, false);
}

bool unreal_on_afw_button(LaneHost& host, const UnrealLaneSpec& lane, const std::string& button_key) {
    (void)host;
    (void)lane;
    (void)button_key;
    return false;
}

}  // namespace hub
