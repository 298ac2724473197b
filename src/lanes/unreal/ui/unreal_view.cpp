/*
 * Builds the status lines of an Unreal-engine lane from plain facts and arranges the shared UEVR
 * setup frame below them. The status functions compute a list and touch no widget. The two
 * functions that pack rows look first at what is already packed, so a repeated redraw does not
 * pack a row twice, and a failure while packing is noted and swallowed so the redraw goes on. The
 * remaining functions hand status, log lines and the file question to the LaneHost.
 */
#include "lanes/unreal/ui/unreal_view.h"

#include "lanes/uevr/ui/afw_section_ui.h"
#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "ui/pack.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/popups.h"
#include "core/addresses.h"
#include "core/ignored_failure.h"
#include "lanes/unreal/profile_release.h"

namespace hub {
namespace {

// The lanes' add-on boxes a redraw of an Unreal-engine lane starts from hidden (the AFW box
// follows its own rule).
constexpr const char* UNREAL_LANE_BOXES[] = {"SH2", "SWJO", "DI2", "TREPANG2"};

}  // namespace

StatusItems unreal_status_items(const UnrealLaneSpec& lane, const UnrealViewFacts& facts) {
    StatusItems items = {
        {facts.platform + " Detected", facts.root.has_value()},
        {lane.root_exe() + " Found", facts.root_exe_found},
        {"Shipping EXE Found", facts.shipping_exe_found},
        {lane.short_display() + " UEVR Profile Found", facts.profile_installed},
    };
    if (lane.second_download == SecondDownload::UevrNightly) {
        // Both facts are needed: without a detected root the line reads as not met even when
        // chihuahua_installed is set.
        items.push_back({"UEVR Nightly Found", facts.root.has_value() && facts.chihuahua_installed});
        items.push_back({"Manual Injection Required", facts.ready});
    } else {
        items.push_back({"Auto-Injector Found", facts.chihuahua_installed});
        // Passed as true in every case because the line reports the chosen delay and is no test
        // that could fail; a delay of 20 reads "Injection Delay: 20 sec".
        items.push_back({"Injection Delay: " + std::to_string(facts.delay) + " sec", true});
    }
    // The AFW line is the controller's, after the lane's own lines.
    return items;
}

StatusItems unreal_not_detected_items(const UnrealLaneSpec& lane) {
    return {{std::string(lane.display_name) + " Not Detected", false}, {"Supported Platform: Steam", false}};
}

void unreal_hide_other_frames(SelectedGamePanel& p, UevrSetupFrame& frame) {
    for (const char* box : UNREAL_LANE_BOXES) frame.set_box_visible(p, box, false);
    p.set_section_visible(p.action_section, false);
}

void unreal_lay_out_frame(SelectedGamePanel& p, UevrSetupFrame& frame, bool delay_row) {
    p.set_section_visible(frame.section, true);
    // A frame without a section, or a section without a flow, leaves f null, and then neither row
    // is touched.
    Packer* f = frame.section ? p.flow_of_section(frame.section) : nullptr;
    if (!f) return;
    QWidget* primary = frame.primary_row;
    QWidget* delays = frame.delay_row;
    try {
        if (primary && !f->is_packed(primary)) {
            // The primary row belongs above the delay row. Packing appends at the end, so when the
            // delay row is already there the primary row has to be put in front of it.
            if (delays && f->is_packed(delays))
                f->pack_before(primary, delays, {.pad_before = 6});
            else
                f->pack(primary, {.pad_before = 6});
        }
        // Handled after the primary row, so a delay row packed now lands below it. A lane without
        // delays takes the row out here.
        if (delays && !delay_row && f->is_packed(delays)) f->forget(delays);
        if (delays && delay_row && !f->is_packed(delays)) f->pack(delays, {.pad_before = 12});
    } catch (...) {
        note_ignored_failure();
    }
}

void unreal_restore_delay_row(SelectedGamePanel& p, UevrSetupFrame& frame) {
    Packer* f = frame.section ? p.flow_of_section(frame.section) : nullptr;
    if (!f || !frame.delay_row || f->is_packed(frame.delay_row)) return;
    try {
        f->pack(frame.delay_row, {.pad_before = 12});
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

// The order of the tests decides the report: a missing address wins over a failure text, and the
// opened texts are used when neither applies. Since `failure` defaults to empty, a caller that
// leaves it out reports the page as opened.
void report_profile_page_step(LaneHost& host, const UnrealLaneSpec& lane, std::string_view who, bool page_missing,
                              const std::string& opened_status, const std::string& opened_log,
                              const std::string& failure) {
    if (page_missing) {
        host.set_status(std::string("No ") + lane.display_name + " profile address in this build", lane.key, false);
        host.log(std::string(who) + ": " + unset_address_message(profile_address_what(lane)), true);
    } else if (!failure.empty()) {
        // The browser did not take the page: nothing says it opened.
        host.set_status(std::string("The ") + lane.display_name + " profile page could not be opened", lane.key, false);
        host.log(failure, true);
    } else {
        host.set_status(opened_status, lane.key, false);
        host.log(opened_log, true);
    }
}

}  // namespace hub
