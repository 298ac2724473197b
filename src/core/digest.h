#pragma once
#include <string>

namespace hub {
// Lower-case hex SHA-256 of a file, read in 1 MiB chunks. Raises HubError when unreadable.
std::string sha256_file(const std::string& path);
std::string sha256_hex(const void* data, std::size_t size);
}  // namespace hub
