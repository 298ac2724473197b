/*
 * Turns named folders into one flat map from path to content, and compares or blends such maps.
 * Only snapshot() reads the disk. describe_changes() and with_entries_of() work on maps alone, so
 * an expected state can be put together from two snapshots and then compared with a third.
 */
#include "support/folder_set.h"

#include <stdexcept>

#include "support/temp_env.h"

namespace hub::test {

namespace fs = std::filesystem;

// The reference points into folders_, so a later add() may invalidate it. With duplicate names the
// first one added wins.
const fs::path& FolderSet::at(const std::string& name) const {
    for (const auto& [n, dir] : folders_)
        if (n == name) return dir;
    throw std::invalid_argument("no folder named " + name);
}

FolderSnapshot FolderSet::snapshot() const {
    FolderSnapshot out;
    for (const auto& [name, dir] : folders_) {
        if (!fs::is_directory(dir)) {
            // Keeps a missing folder distinct from an empty one, which gets "<dir>" and nothing
            // below it.
            out[name] = "<absent>";
            continue;
        }
        out[name] = "<dir>";
        for (const auto& [rel, bytes] : snapshot_tree(dir)) out[name + "/" + rel] = bytes;
    }
    return out;
}

namespace {
// Up to 60 bytes are shown whole; 61 or more become the first 57 and "...".
std::string shown(const std::string& bytes) { return bytes.size() > 60 ? bytes.substr(0, 57) + "..." : bytes; }

// The slash test keeps siblings out: "a/b" covers "a/b/c" but not "a/bc".
bool at_or_below(const std::string& entry, const std::string& path) {
    return entry == path || (entry.size() > path.size() && entry.compare(0, path.size(), path) == 0 &&
                             entry[path.size()] == '/');
}
}  // namespace

std::string describe_changes(const FolderSnapshot& expected, const FolderSnapshot& actual) {
    std::string out;
    for (const auto& [path, bytes] : expected) {
        const auto it = actual.find(path);
        if (it == actual.end()) out += "gone: " + path + "\n";
        else if (it->second != bytes) out += "changed: " + path + " (\"" + shown(bytes) + "\" -> \"" + shown(it->second) + "\")\n";
    }
    for (const auto& [path, bytes] : actual)
        if (!expected.count(path)) out += "added: " + path + " (\"" + shown(bytes) + "\")\n";
    return out;
}

FolderSnapshot with_entries_of(FolderSnapshot expected, const FolderSnapshot& from, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        // Clearing first makes entries that `from` lacks disappear from the result.
        for (auto it = expected.begin(); it != expected.end();)
            it = at_or_below(it->first, path) ? expected.erase(it) : std::next(it);
        for (const auto& [entry, bytes] : from)
            if (at_or_below(entry, path)) expected[entry] = bytes;
        // A kept file keeps the folders it is in.
        for (auto slash = path.rfind('/'); slash != std::string::npos && slash > 0; slash = path.rfind('/', slash - 1)) {
            // For "game/bin/x" this looks up "game/bin" and then "game".
            const auto parent = from.find(path.substr(0, slash));
            if (parent != from.end()) expected[parent->first] = parent->second;
        }
    }
    return expected;
}

}  // namespace hub::test
