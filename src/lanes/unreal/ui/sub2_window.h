// Subnautica 2's window parts on the engine's controller: its seven steps, the one install
// pass on the game's worker, the manual-injection launch, help, the native fix's restore
// button (in the add-on box of the shared frame) and its full uninstall. The three run
// flags of the lane live here.
#pragma once
#include <optional>
#include <string>

#include "core/validation_result.h"
#include "lanes/unreal/sub2_setup.h"
#include "lanes/unreal/ui/unreal_window_extras.h"

namespace hub {

class LaneHost;

class Sub2WindowExtras final : public UnrealWindowExtras {
public:
    // "_sub2_profile_page_opened_session", "_sub2_native_page_opened_session", "_sub2_uevr_page_opened_session".
    bool profile_page_opened = false;
    bool native_page_opened = false;
    bool uevr_page_opened = false;

    // ---------------------------------------------------------------- engine hooks
    std::optional<std::string> manual_setup_step(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                                 const std::optional<std::string>& root) override;
    bool update_guided_step(UnrealLaneController& c, const UnrealLaneSpec& lane,
                            const std::optional<std::string>& root) override;
    bool run_step(UnrealLaneController& c, const UnrealLaneSpec& lane, const std::string& step) override;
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
    bool full_uninstall(UnrealLaneController& c, const UnrealLaneSpec& lane) override;

    // ---------------------------------------------------------------- handlers
    void on_open_profile_page(LaneHost& host, const UnrealLaneSpec& lane);
    void on_open_native_page(LaneHost& host);
    void on_open_uevr_page(LaneHost& host);
    void on_detect_profile(LaneHost& host, const UnrealLaneSpec& lane);
    void on_detect_native(LaneHost& host);
    void on_detect_uevr(LaneHost& host);
    void on_install_setup(LaneHost& host, const UnrealLaneSpec& lane);
    void finish_setup(LaneHost& host, const Sub2SetupResult& result);
    void on_launch(LaneHost& host);
    void on_help(LaneHost& host);
    void on_restore_native(LaneHost& host);
    bool lane_full_mod_uninstall(UnrealLaneController& c, const UnrealLaneSpec& lane);
    // Before the install pass: a UEVR build without the hub's marker is offered for
    // adoption (`adopt`: the pass takes it over); false: the user kept it as theirs and the
    // pass does not start.
    bool settle_uevr_folder(LaneHost& host, const UnrealLaneSpec& lane, const std::string& root, bool& adopt);

    // The saved path of a key while the validator accepts it; with clear_invalid a stale
    // value is set to null and saved.
    std::optional<std::string> get_saved_path(LaneHost& host, const std::string& key, const DownloadValidator& validator,
                                              bool clear_invalid = false);

private:
    // The search's answer, else the file prompt; stored, saved and announced.
    void detect(LaneHost& host, std::optional<std::string> found, const std::string& title,
                const DownloadValidator& validator, const std::string& filters, const std::string& key,
                const std::string& heading);
    void show_restore_box(UnrealLaneController& c, bool visible);
    bool restore_box_shown_ = false;
    std::string saved_box_status_;
};

}  // namespace hub
