// Subnautica 2's one setup pass and the cleanup of its three downloads. The pass runs on
// the game's install worker; it changes files only and hands back what the window then
// records. A download is deleted only when it still lies directly in one of the lane's
// download search folders (a file the user picked anywhere else stays where it is).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "lanes/uevr/download_cleanup.h"
#include "lanes/unreal/sub2_lane.h"
#include "lanes/unreal/sub2_native_fix.h"
#include "lanes/unreal/unreal_profile.h"

namespace hub {

inline constexpr const char* SUB2_NOTE_ALREADY_MISSING = "file was already missing";
inline constexpr const char* SUB2_NOTE_OUTSIDE_SEARCH =
    "kept, because it is not in Downloads, on the Desktop or in the Hub's Subnautica 2 downloads folder";

struct Sub2DownloadCleanup {
    std::string path;
    bool deleted = false;
    std::string note;  // "" when deleted
};

// Deletes a used download when it is a file directly in one of `search_dirs` that the
// validator still accepts (the shared cleanup's other guards apply). Never raises.
Sub2DownloadCleanup cleanup_sub2_download(const std::string& path, const DownloadValidator& validator,
                                          const std::vector<std::string>& search_dirs);

struct Sub2SetupFiles {
    std::string game_root;
    std::string profile_zip;
    std::string native_fix;
    std::string uevr_zip;
    std::optional<Json> release;  // {"name", "tag_name"}
    std::optional<Json> asset;    // {"name"}
    UnrecordedConsent replace_profile{};  // names the profile folder when the user agreed to replace it
    // The user said the unmarked UEVR build in the lane folder is the hub's: the pass takes it
    // over first, keeping the folder as it was for Full Mod Uninstall to put back.
    bool adopt_uevr_folder = false;
};

struct Sub2SetupResult {
    ProfileInstallResult profile;
    Sub2UevrInstallResult uevr;
    Sub2NativeFixResult native_fix;
    std::vector<Sub2DownloadCleanup> cleanups;  // profile ZIP, native-fix DLL, UEVR ZIP
    std::string adopted_uevr_folder;  // the lane folder the pass took over, or ""
    std::string kept_uevr_folder;     // where the folder as it was before is kept
};

// The adoption of the lane folder when agreed, then the profile, then UEVR Nightly into the
// lane folder, then the native fix; the final check;
// then the three downloads cleaned up. What was installed before a failure stays.
// Raises HubError.
Sub2SetupResult run_sub2_setup(const Sub2SetupFiles& files);

}  // namespace hub
