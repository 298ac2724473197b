#include "lanes/uevr/profile_marker.h"

#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/registry.h"
#include "core/write_guard.h"

namespace hub {

namespace {

bool is_real_dir(const std::string& path) { return is_real_folder(to_path(path)); }

}  // namespace

bool is_profile_folder_hub_owned(const std::string& profile_root) {
    try {
        return !profile_root.empty() && is_real_dir(profile_root) &&
               path_is_file(to_path(profile_root) / PROFILE_HUB_MARKER);
    } catch (...) {
        return false;
    }
}

bool is_unmarked_profile_folder(const std::string& profile_root) {
    try {
        return !profile_root.empty() && is_real_dir(profile_root) && !is_profile_folder_hub_owned(profile_root);
    } catch (...) {
        return false;
    }
}

namespace {
std::string marker_text() { return std::string("UEVR profile installed by ") + APP_TITLE + "\n"; }
}  // namespace

std::string kept_profile_component(const std::string& profile_root) {
    return "UEVR-Profile-" + path_utf8(to_path(profile_root).filename());
}

HubOwnedFolder profile_hub_folder(const std::string& profile_root, bool replace_unmarked) {
    HubOwnedFolder folder{profile_root, PROFILE_HUB_MARKER, marker_text(), replace_unmarked};
    if (!profile_root.empty()) folder.keep_unmarked_as = kept_profile_component(profile_root);
    return folder;
}

std::string unmarked_profile_refusal(const std::string& profile_root) {
    return "The UEVR profile folder " + profile_root +
           " was not made by this Hub (an earlier version of the Hub or UEVR itself may have made it), so the "
           "Hub did not replace it. Move or rename that folder first, or remove it with Full Mod Uninstall, "
           "which asks before it removes a folder the Hub did not make.";
}

std::string unmarked_profile_question(const std::string& profile_root) {
    return "The UEVR profile folder " + profile_root +
           " is already there, but this Hub did not make it (an earlier version of the Hub or UEVR itself may "
           "have made it). Installing keeps that folder with the files in it: the Hub sets it aside in its backup "
           "and puts the new profile in its place, and Full Mod Uninstall gives your folder back as it was.";
}

}  // namespace hub
