// Trepang2's own parts beside the engine's pattern: the completion-fix file carried with
// the program and copied into the installed profile, the legacy PAK an earlier hub put
// into the game, the lane's wording of its steps and every text of its flow. No widget,
// no hub state; the install runs on the setup worker.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "lanes/uevr/download_cleanup.h"
#include "lanes/uevr/injector.h"
#include "core/unrecorded_removal.h"
#include "lanes/unreal/unreal_extras.h"
#include "lanes/unreal/unreal_profile.h"

namespace hub {

inline constexpr const char* TREPANG2_KEY = "TREPANG2";
inline constexpr const char* TREPANG2_COMPLETION_FIX_FILE = "4577115415989057948_props.json";
inline constexpr const char* TREPANG2_COMPLETION_FIX_PAYLOAD = "Payload\\Trepang\\4577115415989057948_props.json";
inline constexpr const char* TREPANG2_COMPLETION_FIX_REL_PATH = "uobjecthook\\4577115415989057948_props.json";
// The fix's restore point inside the profile folder (it goes with the profile).
inline constexpr const char* TREPANG2_COMPLETION_FIX_COMPONENT = "TREPANG2_COMPLETION_FIX";
// Entries of the address file: the profile ZIP opened in the browser, and the add-on ZIP
// the hub fetches itself (checked against the entry's pinned SHA-256 when it has one).
inline constexpr const char* TREPANG2_PROFILE_ADDRESS = "trepang2_profile_zip";
inline constexpr const char* TREPANG2_ALT_CONTROLS_ADDRESS = "trepang2_alt_controls_zip";
inline constexpr const char* TREPANG2_PROFILE_TAG = "orvandel-hosted";

// The lane's extras object and its wording of the steps (named in its row).
const UnrealLaneExtras& trepang2_extras();
const UnrealStepTexts& trepang2_step_texts();
const UnrealLaneSpec& trepang2_lane();

// The lane's one name rule for its archives (the profile and the Alternate Controls ZIP).
bool trepang2_zip_name_allowed(const std::string& filename, const std::string& expected_name);

// ---------------------------------------------------------------- completion fix
// "<profile>\uobjecthook\4577115415989057948_props.json" ("" without a profile folder).
std::string get_trepang2_completion_fix_path();
// The target is a file of more than 0 bytes; every error gives false.
bool is_trepang2_completion_fix_installed();
struct CompletionFixResult {
    std::string source;
    std::string target;
    std::string asset_name;
};
// Copies the carried file into the profile's uobjecthook folder (which the profile brings;
// it is never created here) through a restore point that keeps the file it replaces, and
// checks it. Raises HubError.
CompletionFixResult install_trepang2_completion_fix_payload();

// Root test, injector, profile, completion fix, licence.
bool is_trepang2_uevr_ready(const std::string& game_root);

// ---------------------------------------------------------------- setup
struct Trepang2SetupOutcome {
    ProfileInstallResult profile;
    CompletionFixResult completion_fix;
    ChihuahuaInstallResult chihuahua;
    DownloadCleanupResult profile_cleanup;
    DownloadCleanupResult chihuahua_cleanup;
};
// The setup from downloaded files, on the install worker: one check of every file it may
// replace (each in the profile folder, the injector's in the game) before its first part,
// the profile with the completion fix in it, the injector, the ready test, then the
// downloads' cleanup. `replace` agrees to an unmarked profile folder. Raises HubError; a
// failure after the profile went in says it stays.
Trepang2SetupOutcome run_trepang2_setup_install(const std::string& game_root, const std::string& profile_zip,
                                                const std::string& injector, const UnrecordedConsent& replace);

// ---------------------------------------------------------------- texts
struct Trepang2Popup {
    std::string heading;
    std::string message;
};
Trepang2Popup trepang2_profile_download_popup();
// Step 1 and the add-on while the address file leaves their download unset.
Trepang2Popup trepang2_profile_address_missing_popup();
Trepang2Popup trepang2_alt_controls_address_missing_popup();
std::string trepang2_profile_download_log();
Trepang2Popup trepang2_profile_missing_popup();
// `injector_cached`: the injector steps drop out, so the install is next.
Trepang2Popup trepang2_profile_detected_popup(const std::string& path, bool injector_cached = false);
Trepang2Popup trepang2_profile_needed_popup();
Trepang2Popup trepang2_chihuahua_page_popup();
std::string trepang2_chihuahua_page_log();
Trepang2Popup trepang2_chihuahua_missing_popup();
// `injector_cached`: the detected file is in the injector cache, so the install is Step 3.
Trepang2Popup trepang2_chihuahua_detected_popup(const std::string& path, bool injector_cached = false);
Trepang2Popup trepang2_chihuahua_needed_popup();
// The install question; `injector_facts` (the injector file's name, size and checksum)
// goes before the last paragraph when given.
Trepang2Popup trepang2_install_question(const std::string& injector_facts);
std::vector<std::string> trepang2_ready_log(const std::string& profile_asset, const CompletionFixResult* fix,
                                            const std::string& chihuahua_asset,
                                            const DownloadCleanupResult* profile_cleanup,
                                            const DownloadCleanupResult* chihuahua_cleanup);
Trepang2Popup trepang2_ready_popup();
Trepang2Popup trepang2_help_popup(bool first_launch);
std::string trepang2_launch_status(int delay);
Trepang2Popup trepang2_legacy_pak_question(const std::string& pak_path);

}  // namespace hub
