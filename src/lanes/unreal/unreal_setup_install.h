// The setup install of the engine's pattern in one piece: the injector, the profile and the
// lane's own files (its extras), checked as one for a file a running game holds before the
// first of them runs, then installed in the row's order and verified.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/unrecorded_removal.h"
#include "lanes/uevr/download_cleanup.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/uevr_build_folder.h"
#include "lanes/unreal/unreal_lanes.h"
#include "lanes/unreal/unreal_profile.h"

namespace hub {

// Every file the lane's whole setup may replace or delete, as they are there now (full paths):
// the injector's files in the game folder (the standard names and what its record names),
// each file of the profile folder (which is replaced whole) and the lane's own
// (`UnrealLaneExtras::setup_replaced_files`). Never raises.
std::vector<std::string> unreal_setup_replaced_files(const UnrealLaneSpec& lane, const std::string& game_root);
// Raises HubError naming the files among them another program holds (a running game); called
// before the setup's first part, so then nothing of the game or the profile was changed.
void refuse_unreal_setup_files_in_use(const UnrealLaneSpec& lane, const std::string& game_root);

// The parts of a setup already in when a later one failed.
struct UnrealSetupParts {
    bool injector = false;
    bool profile = false;
};
// What a failure of a later part adds: which of those stay installed, and that installing
// again finishes the setup; "" when none is.
std::string unreal_setup_parts_done_note(const UnrealLaneSpec& lane, const UnrealSetupParts& done);
// Runs one part of a setup that was checked as a whole; `flag` (one of `done`'s, or the
// caller's own) is set once it went in. A failure after another part went in raises HubError
// with the note of what stays installed.
void run_unreal_setup_part(const UnrealLaneSpec& lane, UnrealSetupParts& done, bool& flag,
                           const std::function<void()>& run);

struct UnrealSetupOutcome {
    ChihuahuaInstallResult chihuahua;
    ProfileInstallResult profile;
    DownloadCleanupResult profile_cleanup;
    DownloadCleanupResult chihuahua_cleanup;
    Json extra = Json::object();  // what the lane's own install steps answered
    // The game's files the setup found changed since the hub's last install there and held
    // (the injector's, then the lane's own steps' "held"), for its result to name.
    std::vector<HeldFile> held;
};
// An extra's answer names the files its install held: "held" [{"path", "copy"}].
void add_held_to_extra(Json& extra, const std::vector<HeldFile>& held);
std::vector<HeldFile> held_of_extra(const Json& extra);
// The whole setup from the saved profile archive and injector download, on the install
// worker: the check, the parts in the row's order (a part failing after others says which
// stay in), the readiness test, then the downloads' cleanup. `sources` go to the extras;
// `replace` agrees to replacing an unmarked profile folder. Raises HubError.
UnrealSetupOutcome run_unreal_setup_install(const UnrealLaneSpec& lane, const std::string& game_root,
                                            const std::string& profile_zip, const std::string& injector,
                                            const Json& sources, const UnrecordedConsent& replace);

// What the question of a setup that installs the lane UEVR folder `folder` (the hand-injected
// UEVR Nightly of Aliens FE and Subnautica 2) says of the folders it replaces ("\n\n...", "" when
// neither stands): the AppData profile folder and the Hub's UEVR folder, each only where it
// stands; and, for the user's own UEVR folder the Hub took over on their word (or takes over in
// this pass, `taking_over`), that its files are out of the game folder, kept whole, while the
// Hub's install stands. Never raises.
std::string lane_uevr_setup_replaces_note(const UnrealLaneSpec& lane, const UevrBuildFolder& folder,
                                          bool taking_over = false);

}  // namespace hub
