// The window side of the Crysis lane: the confirmed folder (restored after every
// detection), the panel's Crysis view and guide, and the six actions: detect the folder
// (or pick it), open the VR mod's release page, detect or select its installer, run the
// installer and verify its files, and remove the mod through its own uninstaller.
#pragma once
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lanes/dedicated/crysis_detect.h"
#include "lanes/dedicated/ui/crysis_view.h"
#include "ui/lane/lane_controller.h"
#include "ui/observable.h"

class QFrame;

namespace hub {

// The VR mod's release page.
std::string crysis_vr_release_page();

class CrysisController : public LaneController {
public:
    explicit CrysisController(LaneHost& host);
    static const std::vector<std::string>& game_keys();

    // The lane's section and its texts: the installer chosen, the next step.
    QPointer<QFrame> crysis_frame;
    StringVar crysis_installer_var;
    StringVar crysis_next_step_var;

    // ---------------------------------------------------------------- LaneController
    void build_panel_sections(SelectedGamePanel& panel) override;
    void on_detection_done() override;
    std::optional<std::string> find_root_on_selection(const std::string& game_key) override;
    std::optional<std::string> selected_root(const std::string& game_key) override;
    bool selection_followup(const std::string& game_key, bool found) override;
    void refresh_details(const std::string& game_key, const std::optional<std::string>& root) override;
    void hide_sections() override;
    void update_guided_step(const std::string& game_key, const std::optional<std::string>& root) override;
    std::string ready_card_text(const std::string& game_key, const std::string& root) override;
    std::string not_ready_card_text(const std::string& game_key) override;
    std::string supported_platform_label(const std::string& game_key) override;
    std::string not_detected_message(const std::string& game_key) override;
    void append_status_signature(const std::string& game_key, const std::string& root, Json& signature) override;
    FlowVisibility flow_visibility(const std::string& game_key, const std::optional<std::string>& root) override;
    bool on_flow_button(const std::string& game_key, std::string_view button_key) override;
    bool full_uninstall(const std::string& game_key) override;

    // ---------------------------------------------------------------- folder
    // The saved folder back into the detected paths; a saved folder that no longer
    // validates starts the detection order on a worker.
    void restore_saved_crysis_path();
    // Stores a valid folder as confirmed and answers it; raises HubError otherwise.
    std::string save_crysis_root(const std::string& game_root);
    std::optional<std::string> get_crysis_root();

    // ---------------------------------------------------------------- actions
    void on_detect_crysis_root_if_needed();
    void on_detect_crysis_root();
    void on_open_crysis_vr_release();
    void on_detect_crysis_vr_installer();
    void on_select_crysis_vr_installer();
    void on_launch_crysis_vr_installer();
    void lane_crysis_full_mod_uninstall();

private:
    bool crysis_selected() const;
    CrysisViewInput view_input(const std::optional<std::string>& root);
    void set_installer_path(const std::optional<std::string>& path);
    void finish_detect_crysis_root(const CrysisDetection& found);
    void finish_crysis_redetection(const CrysisDetection& found);
    struct ProgramTexts {
        std::string status, log_line, failure_context;
    };
    // The mod's installer or uninstaller on a worker, started through the shell (waited for
    // with `wait`); `done` runs on the UI thread afterwards.
    void run_mod_program(const std::string& program, const std::string& working_dir, bool wait,
                         const ProgramTexts& texts, std::function<void()> done);
    void finish_crysis_installer(const std::string& game_root, const std::string& installer);
    void finish_crysis_uninstaller(const std::string& game_root, const std::string& uninstaller);
};

}  // namespace hub
