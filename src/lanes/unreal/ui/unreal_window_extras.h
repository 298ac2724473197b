// The window side of an Unreal-engine lane's own parts (add-on frames, settings gates, a
// launch of its own, offers at selection): what the engine's controller cannot say from
// the table row. A lane implements the hooks it needs; the controller calls them for the
// rows that have one (`make_unreal_window_extras`), and every other row is the pattern.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "lanes/uevr/uevr_components.h"
#include "lanes/unreal/unreal_lanes.h"
#include "ui/panel/flow_visibility.h"
#include "ui/panel/status_items.h"

class QWidget;

namespace hub {

class UnrealLaneController;

class UnrealWindowExtras {
public:
    virtual ~UnrealWindowExtras() = default;

    // ---------------------------------------------------------------- start-up
    // The lane's start-up notice over `over` when one is due; whether it showed one.
    virtual bool show_start_up_notice(UnrealLaneController& c, QWidget* over) {
        (void)c;
        (void)over;
        return false;
    }

    // ---------------------------------------------------------------- selection
    virtual void on_selected(UnrealLaneController& c, const UnrealLaneSpec& lane) {
        (void)c;
        (void)lane;
    }
    // What the selection shows a moment later; false leaves it to the window's default.
    virtual bool selection_followup(UnrealLaneController& c, const UnrealLaneSpec& lane, bool found) {
        (void)c;
        (void)lane;
        (void)found;
        return false;
    }
    virtual void on_settings_acknowledged(UnrealLaneController& c, const UnrealLaneSpec& lane) {
        (void)c;
        (void)lane;
    }
    virtual bool settings_acknowledged_this_session(const UnrealLaneSpec& lane) const {
        (void)lane;
        return false;
    }
    // The recommended settings are confirmed for the run only (no stored entry counts).
    virtual bool settings_ack_per_session(const UnrealLaneSpec& lane) const {
        (void)lane;
        return false;
    }

    // ---------------------------------------------------------------- panel
    // After the pattern's status items: the lane's own lines.
    virtual void extend_status_items(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                     const std::optional<std::string>& root, StatusItems& items) {
        (void)c;
        (void)lane;
        (void)root;
        (void)items;
    }
    // The lane's own redraw of the whole panel part; false: the pattern's.
    virtual bool refresh_details(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                 const std::optional<std::string>& root) {
        (void)c;
        (void)lane;
        (void)root;
        return false;
    }
    // Whether the panel's refresh writes the lane's status line (else it keeps the last one).
    virtual bool refresh_sets_status_line() const { return true; }
    // After the pattern drew the frame (and before the flow rules): the lane's own sections.
    virtual void refresh(UnrealLaneController& c, const UnrealLaneSpec& lane, const std::optional<std::string>& root,
                         bool ready) {
        (void)c;
        (void)lane;
        (void)root;
        (void)ready;
    }
    // Takes the lane's own sections out of the panel.
    virtual void hide_sections(UnrealLaneController& c) { (void)c; }
    // The lane's changes to the pattern's flow buttons.
    virtual void adjust_flow_visibility(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                        const std::optional<std::string>& root, FlowVisibility& visibility) {
        (void)c;
        (void)lane;
        (void)root;
        (void)visibility;
    }
    // The lane's own guide; false: the pattern's.
    virtual bool update_guided_step(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                    const std::optional<std::string>& root) {
        (void)c;
        (void)lane;
        (void)root;
        return false;
    }
    virtual void append_status_signature(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                         const std::string& root, Json& signature) {
        (void)c;
        (void)lane;
        (void)root;
        (void)signature;
    }

    // ---------------------------------------------------------------- buttons and steps
    // A flow button pressed while the lane's game is selected, before the pattern's
    // handlers; true: handled.
    virtual bool on_flow_button(UnrealLaneController& c, const UnrealLaneSpec& lane, std::string_view button_key) {
        (void)c;
        (void)lane;
        (void)button_key;
        return false;
    }
    // The handler of a setup step, before the pattern's; true: handled.
    virtual bool run_step(UnrealLaneController& c, const UnrealLaneSpec& lane, const std::string& step) {
        (void)c;
        (void)lane;
        (void)step;
        return false;
    }
    // The user opened the profile page (the pattern forgot its saved downloads).
    virtual void on_profile_page_opened(UnrealLaneController& c, const UnrealLaneSpec& lane) {
        (void)c;
        (void)lane;
    }
    // The profile stage's other downloads are saved and still valid (a lane whose Step 2
    // detects more than the profile archive); `clear_invalid` forgets one that is not.
    virtual bool profile_stage_complete(UnrealLaneController& c, const UnrealLaneSpec& lane, bool clear_invalid) {
        (void)c;
        (void)lane;
        (void)clear_invalid;
        return true;
    }
    // The install question; nothing: the pattern's.
    virtual std::optional<PopupText> install_question(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                                      const std::string& root, const std::string& profile_zip,
                                                      const std::string& chihuahua, const std::string& facts) {
        (void)c;
        (void)lane;
        (void)root;
        (void)profile_zip;
        (void)chihuahua;
        (void)facts;
        return std::nullopt;
    }
    // The extra downloads the install worker hands the back end's extras (captured at the confirmation).
    virtual Json install_sources(UnrealLaneController& c, const UnrealLaneSpec& lane) {
        (void)c;
        (void)lane;
        return Json::object();
    }
    // Before the launch of a ready game: false stops it (the lane told the user why).
    virtual bool before_launch(UnrealLaneController& c, const UnrealLaneSpec& lane, const std::string& root) {
        (void)c;
        (void)lane;
        (void)root;
        return true;
    }
    // The lane's own start of the injector; false: the pattern's detached start.
    virtual bool launch(UnrealLaneController& c, const UnrealLaneSpec& lane, const std::string& root, int delay) {
        (void)c;
        (void)lane;
        (void)root;
        (void)delay;
        return false;
    }
    // After the setup install succeeded, before the ready popup.
    virtual void after_setup_install(UnrealLaneController& c, const UnrealLaneSpec& lane, const std::string& root) {
        (void)c;
        (void)lane;
        (void)root;
    }
    // The lane's own full uninstall; false: the pattern's.
    virtual bool full_uninstall(UnrealLaneController& c, const UnrealLaneSpec& lane) {
        (void)c;
        (void)lane;
        return false;
    }
    // The full uninstall removed the pattern's files: the lane's own state and run values.
    virtual void after_full_uninstall(UnrealLaneController& c, const UnrealLaneSpec& lane) {
        (void)c;
        (void)lane;
    }

    // A setup of the lane is under way (Cancel Setup offers itself).
    virtual bool is_setup_in_progress(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                      const std::optional<std::string>& root) {
        (void)c;
        (void)lane;
        (void)root;
        return false;
    }
    // A setup reset: the lane's own run state of the setup goes.
    virtual void reset_flow_state(UnrealLaneController& c, const UnrealLaneSpec& lane) {
        (void)c;
        (void)lane;
    }

    // ---------------------------------------------------------------- a lane's own steps
    // The lane's own step machine; nothing: the pattern's.
    virtual std::optional<std::string> manual_setup_step(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                                         const std::optional<std::string>& root) {
        (void)c;
        (void)lane;
        (void)root;
        return std::nullopt;
    }
};

// The window extras of the rows that have them, by game key (the one list a lane adds to).
std::map<std::string, std::unique_ptr<UnrealWindowExtras>> make_unreal_window_extras();

}  // namespace hub
