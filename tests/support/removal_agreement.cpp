/*
 * Checks a removal's outcome against the disk in both directions. look_at_disk turns folders into
 * a map from normalised path to bytes; outcome_disagreements first tests each claim of the outcome
 * against those maps or the live disk, then walks `before_removal` for changes and losses that the
 * outcome does not mention. Because some checks ask the disk itself, the comparison has to run
 * while the disk is still as `after` recorded it.
 */
#include "support/removal_agreement.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace hub::test {

namespace fs = std::filesystem;

namespace {

// Works on the text alone, so it also serves paths that are already gone: "/g/x/../a.dll" becomes
// "/g/a.dll". Map keys and outcome paths must both pass through here, or equal places would not
// match.
std::string key_of(const std::string& path) { return fs::path(path).lexically_normal().generic_string(); }

std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What stands at the path now: its bytes, "<dir>", or nothing.
bool present(const std::string& path) {
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // present.
    std::error_code ec;
    return fs::exists(fs::symlink_status(fs::path(path), ec));
}

bool inside_or_at(const std::string& key, const std::string& folder) {
    // The '/' test keeps "/g/mods2/a" from counting as inside "/g/mods".
    return key == folder || (key.size() > folder.size() && key.compare(0, folder.size(), folder) == 0 &&
                             key[folder.size()] == '/');
}

}  // namespace

DiskLook look_at_disk(const std::vector<fs::path>& places) {
    DiskLook look;
    for (const fs::path& place : places) {
        std::error_code ec;
        if (!fs::exists(place, ec)) continue;
        look[key_of(place.string())] = fs::is_directory(place, ec) ? "<dir>" : bytes_of(place);
        // For a place that is a plain file the iterator's constructor sets `ec`, so the loop body
        // never runs and the entry above stands alone.
        for (fs::recursive_directory_iterator it(place, ec), end; !ec && it != end; it.increment(ec))
            look[key_of(it->path().string())] = it->is_directory() ? "<dir>" : bytes_of(it->path());
    }
    return look;
}

std::vector<std::string> outcome_disagreements(const RemovalOutcome& outcome, const DiskLook& before_install,
                                               const DiskLook& before_removal, const DiskLook& after) {
    std::vector<std::string> out;
    const auto now = [&](const std::string& path) -> const std::string* {
        const auto it = after.find(key_of(path));
        return it == after.end() ? nullptr : &it->second;
    };
    for (const std::string& p : outcome.removed)
        if (present(p)) out.push_back("removed but still there: " + p);
    for (const std::string& p : outcome.put_back) {
        const auto earlier = before_install.find(key_of(p));
        const std::string* bytes = now(p);
        if (earlier == before_install.end())
            out.push_back("put back where nothing stood before the install: " + p);
        else if (!bytes || *bytes != earlier->second)
            out.push_back("put back but not holding the earlier bytes: " + p);
    }
    for (const KeptFile& k : outcome.kept) {
        const auto before = before_removal.find(key_of(k.path));
        // A kept folder compares "<dir>" with "<dir>", so it only has to stand still; a kept file
        // must match byte for byte.
        const std::string* bytes = now(k.path);
        if (!bytes || before == before_removal.end() || *bytes != before->second)
            out.push_back("kept but missing or changed: " + k.path);
    }
    for (const HeldFile& h : outcome.held)
        if (!present(h.copy)) out.push_back("held copy missing: " + h.copy);
    for (const std::string& f : outcome.failed) {
        // "/g/a.dll (in use)" is cut to "/g/a.dll"; without " (" the whole text is taken. Entries
        // that do not start with an absolute path are not checked.
        const std::string path = f.substr(0, f.find(" ("));
        if (!path.empty() && fs::path(path).is_absolute() && !present(path))
            out.push_back("failed but gone: " + f);
    }
    // From here the disk is the starting point. Files that appear only in `after` are not
    // reported.
    for (const auto& [path, bytes] : before_removal) {
        const auto it = after.find(path);
        if (it == after.end() || it->second == bytes) continue;
        if (std::none_of(outcome.put_back.begin(), outcome.put_back.end(),
                         [&](const std::string& p) { return key_of(p) == path; }))
            out.push_back("changed but not named as put back: " + path);
    }
    std::vector<std::string> removed;
    for (const std::string& p : outcome.removed) removed.push_back(key_of(p));
    for (const auto& [path, bytes] : before_removal) {
        // A folder emptied of what was named goes with it; a restore point's own copies and
        // record are the hub's bookkeeping, not a file of the game's or the user's.
        if (after.count(path) || bytes == "<dir>" || path.find("/Backup/Dunmere-Hub/") != std::string::npos) continue;
        // One removed folder accounts for everything below it.
        const bool named = std::any_of(removed.begin(), removed.end(),
                                       [&](const std::string& r) { return inside_or_at(path, r); });
        if (!named) out.push_back("gone but not named as removed: " + path);
    }
    return out;
}

}  // namespace hub::test
