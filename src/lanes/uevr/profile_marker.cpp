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

void write_profile_hub_marker(const std::string& profile_root) {
    const std::string text = std::string("UEVR profile installed by ") + APP_TITLE + "\n";
    OutputFile out(to_path(profile_root) / PROFILE_HUB_MARKER);
    out.write(text.data(), text.size());
    out.close();
}

}  // namespace hub
