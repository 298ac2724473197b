// Star Wars Jedi: Fallen Order's window parts on the engine's controller: its four-step
// machine, the profile-only install on the game's worker, the manual UEVR build as Step 4
// and launch, help, the panel's own lines, and the performance add-on's one button
// (download page, detection, install and uninstall; archives are read on workers).
#pragma once
#include <optional>
#include <set>
#include <string>

#include "lanes/unreal/ui/unreal_window_extras.h"
#include "lanes/unreal/ui/swjo_view.h"

namespace hub {

class LaneHost;
class SelectedGamePanel;
class UevrSetupFrame;

// The performance add-on's box of the setup frame (key "SWJO"), with its one button.
void build_swjo_performance_box(SelectedGamePanel& panel, UevrSetupFrame& frame);

class SwjoWindowExtras final : public UnrealWindowExtras {
public:
    // ---------------------------------------------------------------- engine hooks
    std::optional<std::string> manual_setup_step(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                                 const std::optional<std::string>& root) override;
    void extend_status_items(UnrealLaneController& c, const UnrealLaneSpec& lane,
                             const std::optional<std::string>& root, StatusItems& items) override;
    void refresh(UnrealLaneController& c, const UnrealLaneSpec& lane, const std::optional<std::string>& root,
                 bool ready) override;
    void hide_sections(UnrealLaneController& c) override;
    void adjust_flow_visibility(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                const std::optional<std::string>& root, FlowVisibility& visibility) override;
    void append_status_signature(UnrealLaneController& c, const UnrealLaneSpec& lane, const std::string& root,
                                 Json& signature) override;
    bool on_flow_button(UnrealLaneController& c, const UnrealLaneSpec& lane, std::string_view button_key) override;
    bool run_step(UnrealLaneController& c, const UnrealLaneSpec& lane, const std::string& step) override;

    // ---------------------------------------------------------------- the lane's handlers
    // The handler the step routes name for the current step (Step 1, 2, 3 or the manual UEVR button).
    void run_routed_step(UnrealLaneController& c, const UnrealLaneSpec& lane, const std::string& button_key);
    void on_install_profile(UnrealLaneController& c, const UnrealLaneSpec& lane);

    // ---------------------------------------------------------------- the performance add-on
    void refresh_performance_section(UnrealLaneController& c, const std::optional<std::string>& root, bool ready);
    void on_performance_button(UnrealLaneController& c, const UnrealLaneSpec& lane);
    void open_performance_page(UnrealLaneController& c);
    void detect_performance_archive(UnrealLaneController& c);
    void install_performance_mod(UnrealLaneController& c, const std::string& root, const std::string& archive);
    void uninstall_performance_mod(UnrealLaneController& c, const std::string& root);
    // The saved archive while it exists and the validator accepted it; one not judged yet
    // is judged on a worker (the panel redraws after) and counts meanwhile. With
    // clear_invalid a stale value is set to null and saved.
    std::optional<std::string> saved_performance_archive(UnrealLaneController& c, bool clear_invalid);

private:
    SwjoViewFacts view_facts(UnrealLaneController& c, const UnrealLaneSpec& lane,
                             const std::optional<std::string>& root);
    void judge_in_background(UnrealLaneController& c, const std::string& path);
    void store_performance_archive(UnrealLaneController& c, const std::string& path);
    void check_picked_archive(UnrealLaneController& c, const std::string& picked);
    std::set<std::string> being_judged_;
};

}  // namespace hub
