// File copies that replace an existing target, for both implementations.
#pragma once
#include <string>
#include <system_error>

namespace hub::platform {

// Copies a file over any existing one. On Windows through CopyFileW, with its times
// and attributes: mingw's std::filesystem::copy_file takes every existing target for
// the source itself (it has no file ids) and refuses to replace it. Empty on success.
std::error_code copy_file_replacing(const std::string& from, const std::string& to);

// Copies a file to a name nothing holds yet, made in the same step as the check: when
// something is there already (made by someone else a moment ago) nothing is written and the
// answer is "file exists". Empty on success.
std::error_code copy_file_new(const std::string& from, const std::string& to);

}  // namespace hub::platform
