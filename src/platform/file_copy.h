// File copies over an existing target and files made anew, for both implementations.
#pragma once
#include <cstdio>
#include <string>
#include <system_error>

#include "platform/platform.h"

namespace hub::platform {

// Copies a file over any existing one. On Windows through CopyFileW, with its times
// and attributes: mingw's std::filesystem::copy_file takes every existing target for
// the source itself (it has no file ids) and refuses to replace it. Empty on success.
std::error_code copy_file_replacing(const std::string& from, const std::string& to);

// An empty file made at a name nothing holds, in the same step as the check and never through a
// link: `file` is open for writing (binary) and `identity` read from it, so it names the file this
// call made whatever stands at the name a moment later. When something is there already (made by
// someone else a moment ago) nothing is made and `error` is "file exists".
struct NewFile {
    std::FILE* file = nullptr;
    FileIdentity identity = {};
    std::error_code error = {};
};
NewFile create_file_new(const std::string& path);

}  // namespace hub::platform
