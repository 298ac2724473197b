// Subnautica 2's setup flow as pure functions: the seven-step machine, the one setup
// button of each step, the guide rows and the texts the lane's popups and log show.
// Nothing here reads files, the hub state or the network.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "lanes/uevr/uevr_components.h"
#include "lanes/unreal/profile_release.h"
#include "lanes/unreal/sub2_setup.h"
#include "lanes/unreal/unreal_flow.h"

namespace hub {

inline constexpr const char* SUB2_STEP_DOWNLOAD_NATIVE = "download_native";
inline constexpr const char* SUB2_STEP_DETECT_NATIVE = "detect_native";
inline constexpr const char* SUB2_STEP_DOWNLOAD_UEVR = "download_uevr";
inline constexpr const char* SUB2_STEP_DETECT_UEVR = "detect_uevr";

inline constexpr const char* SUB2_PROFILE_ZIP_KEY = "sub2_manual_profile_zip_path";
inline constexpr const char* SUB2_NATIVE_FIX_KEY = "sub2_manual_native_fix_path";
inline constexpr const char* SUB2_UEVR_ZIP_KEY = "sub2_manual_uevr_zip_path";
inline constexpr const char* SUB2_SIGNATURE_KEY = "sub2_profile_release_signature";

struct Sub2StepInputs {
    bool ready = false;
    bool profile_saved = false;  // saved paths that still validate
    bool native_saved = false;
    bool uevr_saved = false;
    bool profile_page_opened = false;  // run flags
    bool native_page_opened = false;
    bool uevr_page_opened = false;
};
std::string compute_sub2_step(const Sub2StepInputs& in);

// The one setup button a step shows: its key and label ("" key for ready).
struct Sub2StepButton {
    std::string key;
    std::string label;
};
Sub2StepButton sub2_step_button(const std::string& step);

// The guide row of a step (any other step: the first); `release` is the cached lookup's
// display text when it resolved.
UnrealGuideRow sub2_guide_row(const std::string& step, const std::optional<std::string>& release);

// ---------------------------------------------------------------- texts
PopupText sub2_profile_page_popup(const std::optional<std::string>& release);
std::string sub2_profile_page_log(const std::optional<std::string>& release);
PopupText sub2_install_question();
// A failed removal as the lane's log words it, "{path}: {error}", for the removal's
// "{path} ({error})" of one of `paths`; any other line as it is.
std::string sub2_removal_failure_line(const std::string& item, const std::vector<std::string>& paths);
// The setup's last words; each file the pass held (the native fix applied again over the
// player's own backend) is named with where its copy is, in the install's held words.
PopupText sub2_ready_popup(const Sub2SetupResult& result);
std::vector<std::string> sub2_ready_log(const Sub2SetupResult& result);
PopupText sub2_help_popup();
PopupText sub2_uninstall_question();
// The next-step line: the help's first sentence when ready, else the step's guide text.
std::string sub2_next_step_line(const std::string& step, const std::optional<std::string>& release);

}  // namespace hub
