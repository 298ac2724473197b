// The setup flow of an Unreal-engine lane as pure functions of what the controller
// knows: the step machine, the step and button labels, the guide rows, the delays, the
// launch command line and every text the flow shows, with the lane's values put in.
// Nothing here reads files, the hub state or the network.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "lanes/uevr/uevr_components.h"
#include "lanes/unreal/profile_release.h"
#include "lanes/unreal/unreal_lanes.h"
#include "lanes/unreal/unreal_profile.h"

namespace hub {

inline constexpr const char* STEP_READY = "ready";
inline constexpr const char* STEP_DOWNLOAD_PROFILE = "download_profile";
inline constexpr const char* STEP_DETECT_PROFILE = "detect_profile";
inline constexpr const char* STEP_DOWNLOAD_CHIHUAHUA = "download_chihuahua";
inline constexpr const char* STEP_DETECT_CHIHUAHUA = "detect_chihuahua";
inline constexpr const char* STEP_INSTALL = "install";
// The UEVR Nightly steps of a lane whose second download is a UEVR build.
inline constexpr const char* STEP_DOWNLOAD_UEVR = "download_uevr";
inline constexpr const char* STEP_DETECT_UEVR = "detect_uevr";

// ---------------------------------------------------------------- state keys
struct UnrealStateKeys {
    std::string delay_seconds;
    std::string first_launch_help_shown;
    std::string manual_profile_zip_path;
    std::string manual_chihuahua_path;
    std::string profile_page_opened;
    std::string chihuahua_page_opened;
    std::string profile_release_signature;
    std::string optional_manual_uevr_zip_path;
    std::string optional_manual_uevr_page_opened;
};
UnrealStateKeys unreal_state_keys(const UnrealLaneSpec& lane);
// "<prefix>_install_manual_setup", "<prefix>_launch", "<prefix>_full_mod_uninstall".
std::string unreal_install_event(const UnrealLaneSpec& lane);
std::string unreal_launch_event(const UnrealLaneSpec& lane);
std::string unreal_uninstall_event(const UnrealLaneSpec& lane);

// ---------------------------------------------------------------- step machine
struct UnrealStepInputs {
    bool has_root = false;
    bool ready = false;
    bool profile_zip_saved = false;    // a saved profile archive that still validates
    bool chihuahua_available = false;  // a saved or cached injector download
    bool profile_page_opened = false;  // run flags
    bool chihuahua_page_opened = false;
    bool setup_active = false;  // the session-gated lanes' flag
};
std::string compute_unreal_step(const UnrealLaneSpec& lane, const UnrealStepInputs& in);

// The step's label before renumbering (an unknown step: the first step's).
// `release`: the resolved release's display, for a row whose Step 1 text names it.
std::string unreal_step_label(const UnrealLaneSpec& lane, const std::string& step,
                              const std::optional<std::string>& release = std::nullopt);

// The three setup buttons' labels for a step (the third before renumbering).
struct UnrealSetupButtons {
    std::string setup_install;  // Step 1 or Step 3
    std::string manual_links;   // Step 2 or Step 4
    std::string manual_detect;  // Step 5
};
UnrealSetupButtons unreal_setup_buttons(const UnrealLaneSpec& lane, const std::string& step);
// The step whose handler a setup button runs in the current step: "sh2_setup_install" the
// primary dispatcher's choice (detect and install steps as they are, download_chihuahua,
// else download_profile), "sh2_manual_links" the current step's own handler, and
// "sh2_manual_detect" the install. "" for another button.
std::string unreal_button_step(const std::string& button_key, const std::string& step);

struct UnrealGuideRow {
    std::string step_text;
    std::string title;
    std::string text;
    std::string button_key;  // "" for none
};
UnrealGuideRow unreal_guide_row(const UnrealLaneSpec& lane, const std::string& step,
                                const std::optional<std::string>& release = std::nullopt);
UnrealGuideRow unreal_not_detected_guide(const UnrealLaneSpec& lane);

// ---------------------------------------------------------------- delays
// The saved value as a whole number when it is one of the lane's delays, else the default.
int read_unreal_delay(const UnrealLaneSpec& lane, const Json& saved);
bool is_allowed_unreal_delay(const UnrealLaneSpec& lane, int seconds);
// "sh2_delay_10", "sh2_delay_20", "sh2_delay_30", "di2_delay_45", "gta_sa_de_delay_60".
std::string delay_button_key(int seconds);
// The delay of a delay button key, or nothing.
std::optional<int> delay_of_button(const std::string& button_key);

// ---------------------------------------------------------------- launch
struct UnrealLaunchCommand {
    std::string program;
    std::vector<std::string> args;
    std::string working_dir;
};
// `game_program`: the game's program when the lane picks it (full path); "": the root exe.
UnrealLaunchCommand unreal_launch_command(const UnrealLaneSpec& lane, const std::string& game_root, int delay,
                                          const std::string& game_program = "");

// ---------------------------------------------------------------- texts
// A popup or line of the flow in the lane's own wording (`UnrealStepTexts::popup` / `line`).
PopupText unreal_own_popup(const UnrealLaneSpec& lane, const std::string& name, PopupText popup,
                           const std::string& value = "");
std::string unreal_own_line(const UnrealLaneSpec& lane, const std::string& name, std::string line,
                            const std::string& value = "");

// Step 1 while the address file leaves the lane's profile address unset.
PopupText unreal_profile_address_missing_popup(const UnrealLaneSpec& lane);
PopupText unreal_step1_popup(const UnrealLaneSpec& lane, const std::optional<ProfileReleaseMetadata>& metadata);
std::string unreal_step1_log(const UnrealLaneSpec& lane, const std::optional<ProfileReleaseMetadata>& metadata);
std::string unreal_profile_page_status(const UnrealLaneSpec& lane);
// `before_injector_page`: the warning of the injector page (a lane may say more there).
PopupText unreal_profile_needed_popup(const UnrealLaneSpec& lane, bool before_injector_page = false);
PopupText unreal_chihuahua_page_popup();
PopupText unreal_chihuahua_page_popup(const UnrealLaneSpec& lane);
std::string unreal_chihuahua_page_log(const UnrealLaneSpec& lane);

PopupText unreal_profile_not_found_popup(const UnrealLaneSpec& lane);
std::string unreal_profile_prompt_title(const UnrealLaneSpec& lane);
std::string unreal_profile_description(const UnrealLaneSpec& lane);
std::string unreal_profile_detected_log(const UnrealLaneSpec& lane, const std::string& path);
std::string unreal_profile_detected_status(const UnrealLaneSpec& lane);
// `injector_cached`: the injector steps drop out (chihuahua_steps_renumbered), so the install is next.
PopupText unreal_profile_detected_popup(const UnrealLaneSpec& lane, const std::string& path,
                                        bool injector_cached = false);

PopupText unreal_chihuahua_not_found_popup(const UnrealLaneSpec& lane);
std::string unreal_chihuahua_detected_log(const UnrealLaneSpec& lane, const std::string& path);
std::string unreal_chihuahua_detected_status(const UnrealLaneSpec& lane);
// `injector_cached`: the detected file is in the injector cache, so the install is Step 3.
PopupText unreal_chihuahua_detected_popup(const UnrealLaneSpec& lane, const std::string& path,
                                          bool injector_cached = false);
PopupText unreal_chihuahua_needed_popup();
PopupText unreal_chihuahua_needed_popup(const UnrealLaneSpec& lane);

// The install question; `injector_facts` is the injector file's name, size and checksum.
PopupText unreal_install_question(const UnrealLaneSpec& lane, const std::string& profile_zip,
                                  const std::string& chihuahua, const std::string& injector_facts);
std::string unreal_installing_status(const UnrealLaneSpec& lane);
std::string unreal_installing_log(const UnrealLaneSpec& lane);
std::string unreal_not_verified_text(const UnrealLaneSpec& lane);
std::string unreal_setup_failed_prefix(const UnrealLaneSpec& lane);
std::string unreal_ready_status(const UnrealLaneSpec& lane);
// The finish's log: the installed lines in the order of the install (the extras' "install_log"
// after the profile's), then the cleanups (the extras' "cleanup_log" after the profile's).
std::vector<std::string> unreal_ready_log(const UnrealLaneSpec& lane, const std::string& chihuahua_asset,
                                          const std::string& profile_asset, const DownloadCleanupResult* profile_cleanup,
                                          const DownloadCleanupResult* chihuahua_cleanup,
                                          const Json& extra = Json::object());
PopupText unreal_ready_popup(const UnrealLaneSpec& lane);

PopupText unreal_not_ready_popup(const UnrealLaneSpec& lane);
std::string unreal_launch_status(const UnrealLaneSpec& lane, int delay);
std::string unreal_launch_log(const UnrealLaneSpec& lane, int delay);
std::string unreal_launch_failed_prefix(const UnrealLaneSpec& lane);
PopupText unreal_help_popup(const UnrealLaneSpec& lane, bool first_launch);
std::string unreal_help_button_text(const UnrealLaneSpec& lane);
std::string unreal_launch_button_text(const UnrealLaneSpec& lane);
std::string unreal_delay_status(const UnrealLaneSpec& lane, int seconds);

PopupText unreal_uninstall_question(const UnrealLaneSpec& lane);
// The install question for a profile folder the hub did not make: its "The existing <name> UEVR
// AppData profile folder will be replaced." goes, since that folder is kept and given back
// (unmarked_profile_question follows it).
std::string install_question_keeping_users_folder(const UnrealLaneSpec& lane, const std::string& question);
// A question with `note` said before its closing "Continue?", which stays the last line.
std::string with_note_before_continue(const std::string& question, const std::string& note);
// The lane's full uninstall question with the paragraph on its profile folder
// (profile_removal_question_note over `changed`).
PopupText unreal_uninstall_question(const UnrealLaneSpec& lane, const std::vector<std::string>& changed);
// A lane removal's kinds for the core's words (core/removal_report.h): removed, failed, kept as
// changed, held, left at the user's choice, and the user's own files back (put_back).
// `store_folder`: the game's folder, whose kept files get the hint to verify ("" for none).
// `removal.held` with every copy the hub holds of the lane's game that stands, earlier runs' too
// (core/removal_report.h): a full uninstall names each.
void name_held_copies_standing(LaneRemovalResult& removal, const std::string& game_key, const std::string& game_root);
RemovalOutcome lane_removal_outcome(const LaneRemovalResult& removal, const std::string& store_folder = {});
// "<name>: Full mod uninstall complete.", the count, at most 20 paths, the failures.
std::vector<std::string> unreal_uninstall_log(const UnrealLaneSpec& lane, const LaneRemovalResult& removal,
                                              const std::string& game_root = {});
// The first line, the count, at most `shown` paths, the failures, then what stays.
std::vector<std::string> removal_log_lines(const std::string& first_line, const LaneRemovalResult& removal,
                                           std::size_t shown, const std::string& store_folder = {});
// The folders of a removal's put-back paths, as the disk shows them: the user's own folders put
// back where an install had set them aside (a profile folder, the lane UEVR folder an adoption
// kept): "Put back: <path> (...)" each, and the popup's sentence ("" for none).
std::vector<std::string> put_back_log_lines(const std::vector<std::string>& put_back);
std::string put_back_note(const std::vector<std::string>& put_back);
// The other put-back paths, the files from before the install: "Put back: <path> (...)" each, and
// the popup's sentences ("" for none); one inside `game_folder` is what stood there (the game's
// or the user's), one outside it the user's own.
std::vector<std::string> files_put_back_log_lines(const std::vector<std::string>& put_back,
                                                  const std::string& game_folder = {});
std::string files_put_back_note(const std::vector<std::string>& put_back, const std::string& game_folder = {});
// A removal's closing popup with the notes of the files kept as changed, the copies held, what
// was kept at the user's choice and what was put back; when
// nothing else went, "<short name> full mod uninstall finished. The Hub removed nothing."
PopupText with_kept_note(PopupText done, const std::string& short_name, const LaneRemovalResult& removal,
                         const std::string& store_folder = {});
PopupText unreal_uninstall_done_popup(const UnrealLaneSpec& lane, bool any_failed);
// The event log's counts of a full uninstall: removed, failed and, when any, the files kept as
// changed ("kept"), the copies held ("held"), the files put back ("put_back") and the profile's
// changed files kept ("profile_files_kept").
Json unreal_uninstall_event_details(const LaneRemovalResult& removal);
std::string unreal_uninstall_failed_prefix(const UnrealLaneSpec& lane);

// ---------------------------------------------------------------- panel texts
std::string unreal_frame_title(const UnrealLaneSpec& lane);
std::string unreal_path_line(const UnrealLaneSpec& lane, const std::optional<std::string>& root,
                             const std::string& platform = "Steam");
// "<name>: UEVR Ready", "<name>: Detected on <platform>", "<KEY>: Not detected".
std::string unreal_status_line(const UnrealLaneSpec& lane, bool has_root, bool ready,
                               const std::string& platform = "Steam");
std::string unreal_ready_next_step(const UnrealLaneSpec& lane);

}  // namespace hub
