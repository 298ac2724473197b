#include "lanes/unreal/ui/unreal_view.h"

#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "ui/pack.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/popups.h"
#include "core/ignored_failure.h"

namespace hub {

StatusItems unreal_status_items(const UnrealLaneSpec& lane, const UnrealViewFacts& facts) {
    StatusItems items = {
        {facts.platform + " Detected", facts.root.has_value()},
        {lane.root_exe() + " Found", facts.root_exe_found},
        {"Shipping EXE Found", facts.shipping_exe_found},
        {lane.short_display() + " UEVR Profile Found", facts.profile_installed},
    };
    if (lane.second_download == SecondDownload::UevrNightly) {
        items.push_back({"UEVR Nightly Found", facts.root.has_value() && facts.chihuahua_installed});
        items.push_back({"Manual Injection Required", facts.ready});
    } else {
        items.push_back({"Auto-Injector Found", facts.chihuahua_installed});
        items.push_back({"Injection Delay: " + std::to_string(facts.delay) + " sec", true});
    }
    return with_afw_status_item(std::move(items), std::string(lane.key), facts.afw_installed);
}

StatusItems unreal_not_detected_items(const UnrealLaneSpec& lane) {
    return {{std::string(lane.display_name) + " Not Detected", false}, {"Supported Platform: Steam", false}};
}

void unreal_hide_other_frames(SelectedGamePanel& p) {
    for (QWidget* f : {p.sh2_immersion_enhancer_frame.data(), p.swjo_performance_frame.data(),
                       p.di2_optional_frame.data(), p.trepang2_optional_frame.data()})
        p.set_addon_subframe_visible(f, false);
    p.set_section_visible(p.action_section, false);
}

void unreal_lay_out_frame(SelectedGamePanel& p, bool delay_row) {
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
        if (p.sh2_delay_row && !delay_row && f->is_packed(p.sh2_delay_row)) f->forget(p.sh2_delay_row);
        if (p.sh2_delay_row && delay_row && !f->is_packed(p.sh2_delay_row)) f->pack(p.sh2_delay_row, {.pad_before = 12});
    } catch (...) {
        note_ignored_failure();
    }
}

void unreal_restore_delay_row(SelectedGamePanel& p) {
    Packer* f = p.sh2_frame ? p.flow_of_section(p.sh2_frame) : nullptr;
    if (!f || !p.sh2_delay_row || f->is_packed(p.sh2_delay_row)) return;
    try {
        f->pack(p.sh2_delay_row, {.pad_before = 12});
    } catch (...) {
        note_ignored_failure();
    }
}

void unreal_mark_delay_button(LaneHost& host, const std::string& key, bool selected, const std::string& text) {
    set_choice_button_selected(host, key, host.selected_panel().button(key), selected, text, text);
}

std::optional<std::string> unreal_ask_open_file(LaneHost& host, const std::string& title, const char* filter) {
    return host.ask_for_path(
        {.title = title, .filter = filter ? filter : "ZIP / EXE files (*.zip *.exe);;All files (*.*)"});
}

}  // namespace hub
