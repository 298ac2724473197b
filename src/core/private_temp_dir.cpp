/*
 * Makes a randomly numbered folder under the system's temporary area for the object's lifetime.
 * The constructor either leaves path_ naming a folder it created itself or throws, so the
 * destructor has just that folder to remove.
 */
#include "core/private_temp_dir.h"

#include <random>
#include <system_error>
#include <vector>

#include "core/errors.h"
#include "core/ignored_failure.h"
#include "core/mod_files.h"
#include "core/writers/mod_files.h"

namespace hub {

PrivateTempDir::PrivateTempDir(const std::string& name_prefix, const std::string& purpose) {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) throw HubError("No temporary folder is available for " + purpose + " (" + ec.message() + ").");
    std::random_device rd;
    std::mt19937_64 gen(rd());
    for (int i = 0; i < 50; ++i) {
        const fs::path p = base / to_path(name_prefix + std::to_string(gen()));
        // False for a name already taken, so an existing folder is not adopted; the loop then
        // draws another number.
        if (fs::create_directory(p, ec)) {
            fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace, ec);
            path_ = p;
            return;
        }
    }
    throw HubError("A temporary folder for " + purpose + " could not be created.");
}

PrivateTempDir::~PrivateTempDir() {
    try {
        std::vector<std::string> removed, failed;
        remove_file_or_dir(path_utf8(path_), removed, failed);
    } catch (...) {
        // An exception leaving a destructor would end the program.
        note_ignored_failure();
    }
}

}  // namespace hub
