// The lane-specific parts of an Unreal-engine lane that its table row cannot say: a lane
// with add-ons or extra files implements this and names it in its row (`extras`); every
// other row leaves it empty and the engine's pattern is the whole lane. The window side
// of such parts implements UnrealWindowExtras (ui/unreal_window_extras.h).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/validation_result.h"

#include "lanes/unreal/unreal_profile.h"

namespace hub {

class UnrealLaneExtras {
public:
    virtual ~UnrealLaneExtras() = default;
    // Conditions of the ready test beyond the row's (the root test, injector, licence, profile).
    virtual bool extra_ready(const std::string& game_root) const {
        (void)game_root;
        return true;
    }
    // Files of the lane's add-ons the full uninstall would take that no hub record names,
    // listed at its confirmation; remove_extra_files takes them through
    // `removal.take_unrecorded`, so only what the user agreed to goes.
    virtual std::vector<std::string> unrecorded_files(const std::string& game_root) const {
        (void)game_root;
        return {};
    }
    // The paths (full) of the lane's add-ons the full uninstall deletes by the hub's own names:
    // checked for a file in use before it starts.
    virtual std::vector<std::string> full_removal_paths(const std::string& game_root) const {
        (void)game_root;
        return {};
    }
    // The hub's files of the lane's add-ons, removed after the pattern's by the full uninstall
    // (or right after the root files: the row's `extras_removed_with_root_files`).
    virtual void remove_extra_files(const std::string& game_root, LaneRemovalResult& removal) const {
        (void)game_root;
        (void)removal;
    }
    // What the full uninstall removes before the root files, and after the profile folder, in
    // the lanes whose removal order asks for it.
    virtual void remove_files_before_root_files(const std::string& game_root, LaneRemovalResult& removal) const {
        (void)game_root;
        (void)removal;
    }
    virtual void remove_files_after_profile(const std::string& game_root, LaneRemovalResult& removal) const {
        (void)game_root;
        (void)removal;
    }
    // A paragraph the full uninstall's question adds ("\n\n..."), or "".
    virtual std::string uninstall_question_note(const std::string& game_root) const {
        (void)game_root;
        return {};
    }
    // Whether any of those files is present (the test whether a hub mod is present).
    virtual bool has_extra_files(const std::string& game_root) const {
        (void)game_root;
        return false;
    }
    // The lane's own check of a downloaded profile archive; nothing: the row's name rule and markers.
    virtual std::optional<ValidationResult> check_profile_zip(const std::string& path) const {
        (void)path;
        return std::nullopt;
    }
    // The file names (slashes) of an archive the zip reader does not read; nothing: the zip reader's.
    virtual std::optional<std::vector<std::string>> list_profile_archive(const std::string& path) const {
        (void)path;
        return std::nullopt;
    }
    // Extracts such an archive (below `wrapper` only, stripped, when not empty) into
    // `target`; false: the zip reader extracts it. Raises HubError.
    virtual bool extract_profile_archive(const std::string& path, const std::string& target,
                                         const std::string& wrapper) const {
        (void)path;
        (void)target;
        (void)wrapper;
        return false;
    }
    // The lane's own install steps after the profile install, on the install worker;
    // `sources` are the extra downloads the window captured at the confirmation. The
    // answer's "event" object joins the install event, its "log" lines follow the
    // pattern's ("install_log" lines follow the profile's installed line, "cleanup_log"
    // lines the profile's cleanup line), its "signature" object joins the release
    // signature. Raises HubError.
    virtual Json install_extra(const std::string& game_root, const Json& sources) const {
        (void)game_root;
        (void)sources;
        return Json::object();
    }
    // The files (full paths, as they are now) install_extra may replace or delete, which the
    // setup checks for a file in use before its first part.
    virtual std::vector<std::string> setup_replaced_files(const std::string& game_root) const {
        (void)game_root;
        return {};
    }
    // After the install was verified ready: the cleanup of those extra downloads, answered
    // in the form of install_extra. Never raises.
    virtual Json cleanup_extra(const Json& sources) const {
        (void)sources;
        return Json::object();
    }
    // The program the launch hands the injector (full path); "": the row's root exe.
    virtual std::string launch_program(const std::string& game_root) const {
        (void)game_root;
        return {};
    }
};

}  // namespace hub
