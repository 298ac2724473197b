// A fresh folder of our own in the system's temporary area (owner-only access where the
// system has it), removed with everything in it when the object goes; links inside are
// removed, never followed.
#pragma once
#include <string>

#include "core/fs_util.h"

namespace hub {

class PrivateTempDir {
public:
    // `name_prefix` starts the folder's name; `purpose` completes the refusal texts
    // ("No temporary folder is available for <purpose> (...).").
    PrivateTempDir(const std::string& name_prefix, const std::string& purpose);
    ~PrivateTempDir();
    PrivateTempDir(const PrivateTempDir&) = delete;
    PrivateTempDir& operator=(const PrivateTempDir&) = delete;
    const fs::path& path() const { return path_; }
    std::string str() const { return path_utf8(path_); }

private:
    fs::path path_;
};

}  // namespace hub
