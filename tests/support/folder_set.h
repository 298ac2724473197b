// The folders a lane may touch, each under a name, and their whole contents at one moment:
// every file's bytes and every folder, so a comparison sees a file changed, lost or added
// anywhere below them, and a folder made or removed.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace hub::test {

// "<name>" is "<dir>" or "<absent>"; "<name>/<relative path>" is a file's bytes or "<dir>".
using FolderSnapshot = std::map<std::string, std::string>;

class FolderSet {
public:
    void add(const std::string& name, const std::filesystem::path& dir) { folders_.emplace_back(name, dir); }
    const std::filesystem::path& at(const std::string& name) const;
    FolderSnapshot snapshot() const;

private:
    std::vector<std::pair<std::string, std::filesystem::path>> folders_;
};

// Each entry that differs, one a line ("changed", "gone", "added"), or "" when none does.
std::string describe_changes(const FolderSnapshot& expected, const FolderSnapshot& actual);

// `expected` with the entries at or below each of `paths`, and the folders they are in, taken
// from `from` instead (what an answer leaves as the install made it).
FolderSnapshot with_entries_of(FolderSnapshot expected, const FolderSnapshot& from, const std::vector<std::string>& paths);

}  // namespace hub::test
