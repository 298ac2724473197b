// File copies that replace an existing target, for both implementations.
#pragma once
#include <string>
#include <system_error>

namespace hub::platform {

// Copies a file over any existing one. On Windows through CopyFileW, with its times
// and attributes: mingw's std::filesystem::copy_file takes every existing target for
// the source itself (it has no file ids) and refuses to replace it. Empty on success.
std::error_code copy_file_replacing(const std::string& from, const std::string& to);

}  // namespace hub::platform
