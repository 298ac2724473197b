// Reading launcher files (Steam manifests, library lists) that may hold stray bytes.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace hub {
// `bytes` with every byte that is not part of a well-formed UTF-8 sequence dropped.
std::string drop_invalid_utf8(std::string_view bytes);
// The whole file as UTF-8 text with undecodable bytes dropped; nothing when it
// cannot be opened or read. Never throws.
std::optional<std::string> read_text_file_lossy(const std::string& path);
}  // namespace hub
