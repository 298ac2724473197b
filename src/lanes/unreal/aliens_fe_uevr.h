// Aliens: Fireteam Elite's own parts beside the engine's pattern: a UEVR Nightly build in
// the hub-owned lane UEVR folder "<root>\UEVR" instead of the Chihuahua injector, started
// elevated for injection by hand. No widget, no hub state.
#pragma once
#include <string>

#include "core/unrecorded_removal.h"
#include "core/validation_result.h"
#include "lanes/uevr/download_cleanup.h"
#include "lanes/uevr/lane_uevr_folder.h"
#include "lanes/uevr/manual_uevr.h"
#include "lanes/unreal/unreal_extras.h"
#include "lanes/unreal/unreal_profile.h"

namespace hub {

inline constexpr const char* ALIENS_FE_KEY = "ALIENSFE";
inline constexpr const char* ALIENS_FE_UEVR_ZIP_NAME = "UEVR.zip";

UevrBuildFolder aliens_fe_uevr_folder(const std::string& game_root);
// "" for a root that fails the root test.
std::string get_aliens_fe_uevr_root(const std::string& game_root);
std::string get_aliens_fe_uevr_injector_path(const std::string& game_root);

ValidationResult looks_like_aliens_fe_uevr_zip(const std::string& path);
// The newest valid "UEVR.zip" in the lane's download search folders. Never raises.
std::optional<std::string> find_downloaded_aliens_fe_uevr_zip();

// Checks the root and the zip, then builds the lane UEVR folder beside the old one and
// swaps it in; a folder without the hub's marker is refused untouched. Raises HubError.
ManualUevrInstallResult install_aliens_fe_uevr_nightly_from_file(const std::string& game_root,
                                                                 const std::string& source_path,
                                                                 bool keep_source = true);

struct AliensFeSetupOutcome {
    ProfileInstallResult profile;
    ManualUevrInstallResult uevr;
    DownloadCleanupResult profile_cleanup;
    DownloadCleanupResult uevr_cleanup;
};
// The setup from downloaded files, on the install worker: one check of every file it may
// replace (each in the profile folder and in the lane UEVR folder) before its first part,
// the profile (`replace` agrees to an unmarked profile folder), the UEVR Nightly, the ready
// test, then the downloads' cleanup. Raises HubError; a failure after the profile went in
// says it stays.
AliensFeSetupOutcome run_aliens_fe_setup_install(const std::string& game_root, const std::string& profile_zip,
                                                 const std::string& uevr_zip, const UnrecordedConsent& replace);

// Step 5's lane_uevr_setup_replaces_note for the game's lane UEVR folder. Never raises.
std::string aliens_fe_setup_replaces_note(const std::string& game_root);

// Starts the injector elevated; raises HubError "Windows could not start UEVR elevated. ...".
void start_aliens_fe_uevr_elevated(const std::string& game_root);

// The engine's extras of the row: the UEVR Nightly in the ready test, its removal (only
// while it is the hub's) and its presence.
class AliensFeExtras : public UnrealLaneExtras {
public:
    bool extra_ready(const std::string& game_root) const override;
    std::vector<std::string> unrecorded_files(const std::string& game_root) const override;
    // The lane UEVR folder goes first.
    void remove_files_before_root_files(const std::string& game_root, LaneRemovalResult& removal) const override;
    bool has_extra_files(const std::string& game_root) const override;
    // The user's own UEVR folder comes back, while one is kept.
    std::string uninstall_question_note(const std::string& game_root) const override;
    // The lane UEVR folder is replaced whole: each file in it.
    std::vector<std::string> setup_replaced_files(const std::string& game_root) const override;
};
const AliensFeExtras& aliens_fe_extras();

}  // namespace hub
