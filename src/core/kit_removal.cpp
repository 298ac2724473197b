/*
 * Deletes a file, link or folder tree only after the whole of it has passed the checks, and
 * gathers the files a full removal must find free beforehand. The reporting forms of
 * kit_remove_path all end in the one that fills an error_code, which looks at the path's type,
 * then the protected folders, then the entries, and only then deletes. refuse_full_removal_in_use
 * deletes nothing: it joins the files of several sources, drops spared and repeated ones and asks
 * about the rest in one go, so it belongs before the first deletion.
 */
#include "core/kit_removal.h"

#include <exception>
#include <set>

#include "core/fs_util.h"
#include "core/held_copies.h"
#include "core/ignored_failure.h"
#include "core/lane_backend.h"
#include "core/mod_files.h"
#include "core/restore_point.h"
#include "core/write_guard.h"
#include "platform/platform.h"
#include "core/writers/mod_files.h"

namespace hub {
namespace {

// Gives the refusals their sentences through std::error_code, so a caller prints ec.message() the
// same way for these and for system errors.
class KitRemovalCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "hub removal"; }
    std::string message(int e) const override {
        switch (static_cast<KitRemovalError>(e)) {
            case KitRemovalError::file_in_use: return FILE_IN_USE_REASON;
            case KitRemovalError::protected_folder: return "Refusing to remove a protected folder.";
            case KitRemovalError::holds_held_copies: return HELD_STORE_REASON;
        }
        // Reached only by a value outside the enumerators above; a new enumerator without its own
        // case would get this general sentence too.
        return "The path could not be removed.";
    }
};

// "<...>/Backup/Dunmere-Hub/<component>/held/..." or that component's "held.json": a copy the
// hub keeps for the user, or its record.
bool in_held_store(const fs::path& p) {
    std::vector<std::string> parts;
    for (const fs::path& part : plain_path(p)) parts.push_back(path_utf8(part));
    // Written as i + 3 < size because size - 3 would wrap round for a path of fewer than four
    // parts. With "Backup" at part 2, the component is part 4 and "held" must be part 5; the
    // record's name counts only as the last part, here with six parts in all.
    for (std::size_t i = 0; i + 3 < parts.size(); ++i)
        if (iequals(parts[i], GAME_BACKUP_DIR_NAME) && iequals(parts[i + 1], HUB_BACKUP_DIR_NAME) &&
            (iequals(parts[i + 3], HELD_DIR_NAME) || (iequals(parts[i + 3], HELD_RECORD_FILE) && i + 4 == parts.size())))
            return true;
    return false;
}

// What the removal of `path` would delete that is not a folder.
std::vector<fs::path> kit_removal_entries(const std::string& path, fs::file_type type) {
    if (type != fs::file_type::directory) return {to_path(path)};
    std::vector<fs::path> out;
    for (const fs::path& entry : tree_entries_no_follow(to_path(path)))
        if (file_type_no_follow(entry) != fs::file_type::directory) out.push_back(entry);
    return out;
}

// Why the path must stay as it is, or nothing. Only files can be held by another program; a
// folder or link in the tree is never asked about.
std::error_code kit_removal_refusal(const std::string& path, fs::file_type type) {
    // A held copy ends the walk at once, so it is the reason given even when another file of the
    // tree is in use.
    std::vector<std::string> files;
    for (const fs::path& entry : kit_removal_entries(path, type)) {
        if (in_held_store(entry)) return KitRemovalError::holds_held_copies;
        if (file_type_no_follow(entry) == fs::file_type::regular) files.push_back(path_utf8(entry));
    }
    // Asked once for the complete list, before the caller deletes anything: one busy file keeps
    // the whole tree.
    if (!files_in_use(files).empty()) return KitRemovalError::file_in_use;
    return {};
}

}  // namespace

std::error_code make_error_code(KitRemovalError e) {
    // An error_code keeps a pointer to its category and categories compare by address, so there
    // must be a single instance that outlives every code made from it.
    static const KitRemovalCategory category;
    return {static_cast<int>(e), category};
}

std::vector<std::string> kit_removal_files(const std::string& path) {
    std::vector<std::string> out;
    try {
        if (path.empty()) return out;
        const fs::file_type type = file_type_no_follow(to_path(path));
        if (type == fs::file_type::not_found || type == fs::file_type::none) return out;
        if (type != fs::file_type::directory) return {path};
        for (const fs::path& entry : tree_entries_no_follow(to_path(path)))
            if (file_type_no_follow(entry) != fs::file_type::directory) out.push_back(path_utf8(entry));
    } catch (...) {
        // The entries gathered before the failure are still returned, so the answer can be a
        // partial list.
        note_ignored_failure();
    }
    return out;
}

void kit_remove_path(const std::string& path, std::error_code& ec) {
    // Without this, an error left in the caller's variable by an earlier call would read as a
    // failure on the early returns below.
    ec.clear();
    if (path.empty()) return;
    try {
        const fs::file_type type = file_type_no_follow(to_path(path));
        if (type == fs::file_type::not_found || type == fs::file_type::none) return;
        // Comes before the refusal check so that the tree of a protected folder is not even
        // walked.
        if (type == fs::file_type::directory && is_protected_folder(path)) {
            ec = KitRemovalError::protected_folder;
            return;
        }
        ec = kit_removal_refusal(path, type);
        if (ec) return;
        if (type == fs::file_type::directory)
            remove_tree_no_follow(to_path(path), ec);
        else
            remove_one_path(path, ec);
    } catch (const std::exception&) {
        // The exception's own text is dropped here; the caller gets the system's general
        // input/output message.
        ec = std::make_error_code(std::errc::io_error);
    }
}

void kit_remove_path(const std::string& path, std::vector<std::string>& removed_items,
                     std::vector<std::string>& failed_items) {
    // The form called below leaves `ec` clear for a missing path as well, which would list
    // something as removed that was never there.
    if (path.empty() || !exists_no_follow(path)) return;
    std::error_code ec;
    kit_remove_path(path, ec);
    if (ec)
        failed_items.push_back(path + " (" + ec.message() + ")");
    else
        removed_items.push_back(path);
}

void kit_remove_path(const std::string& path, RemovalOutcome& outcome) {
    kit_remove_path(path, outcome.removed, outcome.failed);
}

void refuse_full_removal_in_use(const std::string& game_key, const std::string& game_root,
                                const std::vector<std::string>& lane_paths, const std::vector<std::string>& spared) {
    std::vector<std::string> files = game_restore_point_files(game_root);
    std::vector<std::string> paths = lane_paths;
    if (const LaneBackend* backend = find_lane_backend(game_key)) {
        const std::vector<std::string> own = backend->full_removal_paths(game_key, game_root);
        paths.insert(paths.end(), own.begin(), own.end());
    }
    // Folders are expanded to the files and links in them, since the spared check and the in-use
    // question both work on single files.
    for (const std::string& p : paths)
        for (std::string& f : kit_removal_files(p)) files.push_back(std::move(f));
    // A file both a restore point and the lane name is named once.
    const auto key_of = [](const std::string& p) { return ascii_lower(path_utf8(plain_path(to_path(p)))); };
    std::vector<std::string> spared_keys;
    for (const std::string& p : spared) spared_keys.push_back(key_of(p));
    // The character after the prefix must be a separator: sparing "c:/game/mods" spares
    // "c:/game/mods/a.dll" but not "c:/game/mods2/a.dll".
    const auto is_spared = [&](const std::string& key) {
        for (const std::string& s : spared_keys)
            if (key == s || (key.size() > s.size() && key.compare(0, s.size(), s) == 0 &&
                             (key[s.size()] == '/' || key[s.size()] == '\\')))
                return true;
        return false;
    };
    std::set<std::string> seen;
    std::vector<std::string> unique;
    // Keys serve only for comparing; the first spelling met is the one passed on. Restore-point
    // files were added first, so theirs wins over the lane's.
    for (std::string& f : files) {
        const std::string key = key_of(f);
        if (!is_spared(key) && seen.insert(key).second) unique.push_back(std::move(f));
    }
    refuse_files_in_use(unique, REMOVAL_IN_USE_ENDING, game_root);
}

}  // namespace hub
