// A bench run's own data folder: the hub's folders point into it and its lock is taken, so a
// run never meets the user's hub or another run.
#pragma once
#include <filesystem>
#include <iostream>

#include "core/hub_instance_lock.h"
#include "platform/platform.h"

namespace bench {

inline bool use_data_folder(const std::filesystem::path& data) {
    for (const char* name : {"LOCALAPPDATA", "APPDATA", "USERPROFILE", "HOME"}) hub::platform::set_env(name, data.string());
    hub::platform::reload_seams();
    if (hub::take_hub_lock().taken) return true;
    std::cerr << "the data folder's lock is held by another process\n";
    return false;
}

}  // namespace bench
