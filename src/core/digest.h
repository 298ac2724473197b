#pragma once
#include <string>
#include <string_view>

namespace hub {
// Lower-case hex SHA-256 of a file, read in 1 MiB chunks. Raises HubError when unreadable.
std::string sha256_file(const std::string& path);
std::string sha256_hex(const void* data, std::size_t size);
// 64 hexadecimal digits, either letter case.
bool is_sha256_hex(std::string_view text);
}  // namespace hub
