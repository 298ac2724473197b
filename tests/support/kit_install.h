// Puts files into a folder the way a lane does: one install transaction of the kit.
#pragma once
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace hub::test {

// Installs each (relative path, bytes) into `root` as `component` of `game_key`; the sources
// are written into the transaction's own staging folder first. Raises what commit raises.
void kit_install(const std::filesystem::path& root, const std::string& component, const std::string& game_key,
                 const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace hub::test
