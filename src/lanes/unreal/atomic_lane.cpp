/*
 * Judges and unpacks a profile archive that may be a RAR, and takes an earlier mod's paks out of
 * the game. RAR names go through rar_listing, which keeps its answers in a map under one mutex, so
 * repeated checks of an unchanged file share one run of the tool. The paks leave through an
 * install transaction, are copied from its restore point into the hub's data folder, and then the
 * restore point is released. AtomicExtras offers both jobs to the shared Unreal flow.
 */
#include "lanes/unreal/atomic_lane.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <tuple>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hub_data_file.h"
#include "core/install_transaction.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/private_temp_dir.h"
#include "core/restore_point.h"
#include "core/zip_archive.h"
#include "core/writers/mod_files.h"
#include "lanes/uevr/rar_extract.h"
#include "lanes/uevr/uevr_detect.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_lanes.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

constexpr const char* ARCHIVE_LABEL = "Atomic Heart profile archive";

bool is_rar(const std::string& path) { return iends_with(path, ".rar"); }

// A RAR listing runs an outside tool: once per file as it is, so the saved-path check
// and the download search of a refresh reuse it.
struct ListingKey {
    // All three fields form the key: a file replaced under the same path with another size or time
    // misses the old entry and is listed anew. The old entry stays until the cache is cleared.
    std::string path;
    std::uintmax_t size;
    fs::file_time_type::rep time;
    bool operator<(const ListingKey& o) const { return std::tie(path, size, time) < std::tie(o.path, o.size, o.time); }
};
// The names a listing gave, or why the archive was refused.
struct RarListing {
    std::vector<std::string> names;
    // While this is set, names is empty, so it has to be tested before the names are.
    std::string refusal;
};
std::mutex cache_mutex;
// Reached only with cache_mutex held.
std::map<ListingKey, RarListing>& listing_cache() {
    static std::map<ListingKey, RarListing> cache;
    return cache;
}

// The key of the file as it is now; nothing for a file that cannot be read.
std::optional<ListingKey> listing_key(const std::string& path) {
    std::error_code ec;
    const fs::path p = to_path(path);
    const std::uintmax_t size = fs::file_size(p, ec);
    if (ec) return std::nullopt;
    const auto time = fs::last_write_time(p, ec);
    if (ec) return std::nullopt;
    try {
        return ListingKey{normalize_path(path), size, time.time_since_epoch().count()};
    } catch (...) {
        return std::nullopt;
    }
}

RarListing rar_listing(const std::string& path) {
    const std::optional<ListingKey> found = listing_key(path);
    // An unreadable file gets an empty answer that is not kept, so it is listed normally once it
    // can be read.
    if (!found) return {};
    const ListingKey& key = *found;
    {
        // The lock covers the lookup but not the tool run below, so a slow listing does not hold
        // up other callers. Two threads may therefore list the same file at once; the later one
        // overwrites the entry.
        std::lock_guard<std::mutex> lock(cache_mutex);
        const auto it = listing_cache().find(key);
        if (it != listing_cache().end()) return it->second;
    }
    RarListing listing;
    try {
        for (std::string name : list_rar_members(path, ARCHIVE_LABEL)) {
            // Brings the names to one slash form: "\AH_UEVR\config.txt" becomes
            // "AH_UEVR/config.txt" and "AH_UEVR\" becomes "AH_UEVR". A name made only of slashes
            // is dropped.
            for (char& c : name)
                if (c == '\\') c = '/';
            while (!name.empty() && name.front() == '/') name.erase(name.begin());
            while (!name.empty() && name.back() == '/') name.pop_back();
            if (!name.empty()) listing.names.push_back(name);
        }
    } catch (const RarRefusal& e) {
        listing = {{}, e.what()};  // the user is told why
    } catch (...) {
        listing = {};  // no tool could read it
    }
    std::lock_guard<std::mutex> lock(cache_mutex);
    // Refusals and failed reads are kept as well, so the same file is not tried again until its
    // size or time changes or clear_atomic_archive_cache runs.
    listing_cache()[key] = listing;
    return listing;
}

std::vector<std::string> rar_entries(const std::string& path) { return rar_listing(path).names; }

std::string paks_relative(const char* name) { return std::string(ATOMIC_HEART_PAKS_DIR) + "\\" + name; }

class AtomicExtras : public UnrealLaneExtras {
public:
    std::optional<ValidationResult> check_profile_zip(const std::string& path) const override {
        return looks_like_atomic_profile_archive(path);
    }
    std::optional<std::vector<std::string>> list_profile_archive(const std::string& path) const override {
        // Nothing here, like false in extract_profile_archive, means the archive is not a RAR and
        // was not handled.
        if (!is_rar(path)) return std::nullopt;
        return rar_entries(path);
    }
    bool extract_profile_archive(const std::string& path, const std::string& target,
                                 const std::string& wrapper) const override {
        if (!is_rar(path)) return false;
        // Unpacked into a temporary folder first because the wrapper folder has to be stripped:
        // with the wrapper "AH_UEVR", the file "AH_UEVR/config.txt" ends up as "config.txt" in the
        // target.
        PrivateTempDir temp("atomic_profile_", "the Atomic Heart profile");
        extract_rar_with_available_tool(path, temp.str(), ARCHIVE_LABEL, target);
        fs::path source = temp.path();
        if (!wrapper.empty()) {
            std::error_code ec;
            // The wrapper is matched without regard to case. If no folder matches, source stays
            // the top of the temporary folder and the files are copied with their full layout.
            for (fs::directory_iterator it(temp.path(), ec), end; !ec && it != end; it.increment(ec))
                if (iequals(path_utf8(it->path().filename()), wrapper) && path_is_dir(it->path())) {
                    source = it->path();
                    break;
                }
        }
        for (const std::string& rel : list_all_files(path_utf8(source)))
            copy_file_with_dirs(path_utf8(source / to_path(rel)), path_utf8(to_path(target) / to_path(rel)));
        return true;
    }
    Json install_extra(const std::string& game_root, const Json&) const override {
        const std::vector<std::string> moved = move_atomic_legacy_paks_to_backup(game_root);
        Json log = Json::array();
        for (const std::string& path : moved)
            log.push_back("Atomic Heart: Moved legacy VR mod PAK file into the Hub backup folder: " + path);
        // The event holds the list as JSON text, so with no paks moved it is the text "[]", while
        // the log is an empty array.
        return {{"event", {{"removed_legacy_paks", Json(moved).dump()}}}, {"install_log", log}};
    }
    std::vector<std::string> setup_replaced_files(const std::string& game_root) const override {
        return present_atomic_legacy_paks(game_root);
    }
    void remove_extra_files(const std::string& game_root, LaneRemovalResult& removal) const override {
        // A failed move is recorded against the Paks folder instead of thrown, so the caller's
        // removal can go on. Paks count as removed only once the whole move is done, although they
        // live on in the backup folder.
        try {
            for (const std::string& path : move_atomic_legacy_paks_to_backup(game_root))
                removal.removed.push_back(path);
        } catch (const std::exception& e) {
            removal.failed.push_back(get_atomic_game_paks_dir(game_root) + " (" + e.what() + ")");
        }
    }
};

}  // namespace

std::vector<std::string> atomic_profile_archive_entries(const std::string& path) {
    if (iends_with(path, ".zip")) {
        try {
            return ZipArchive(path).file_names();
        } catch (...) {
            return {};
        }
    }
    if (is_rar(path)) return rar_entries(path);
    return {};
}

ValidationResult looks_like_atomic_profile_archive(const std::string& path) {
    if (path.empty() || !path_is_file(to_path(path))) return {false, "The selected Atomic Heart profile archive was not found."};
    if (!iends_with(path, ".zip") && !is_rar(path))
        return {false, "The Atomic Heart profile download should be a ZIP or RAR archive."};
    // The name test stands before the listing, so the outside tool does not run for a RAR whose
    // name already rules it out.
    const UnrealLaneSpec* lane = find_unreal_lane("ATOMIC");
    if (!lane || !unreal_profile_zip_name_allowed(*lane, path))
        return {false, "The selected archive name does not look like an Atomic Heart UEVR profile archive."};
    RarListing listed;
    if (is_rar(path)) listed = rar_listing(path);
    const std::vector<std::string> entries = is_rar(path) ? listed.names : atomic_profile_archive_entries(path);
    // Has to come before the empty test: a refusal leaves the names empty too, and the user would
    // get the general message instead of the reason. For a ZIP, listed stays blank and this does
    // not apply.
    if (!listed.refusal.empty()) return {false, listed.refusal};
    if (entries.empty())
        return {false, "The Atomic Heart profile archive could not be read, or it did not contain files."};
    if (!unreal_archive_has_profile_marker(*lane, entries))
        return {false, "The Atomic Heart profile archive does not look like the expected AtomicHeart-Win64-Shipping "
                       "UEVR profile package."};
    return {true, {}};
}

std::string get_atomic_game_paks_dir(const std::string& game_root) {
    if (game_root.empty()) return {};
    try {
        return path_utf8(join_relative(to_path(normalize_path(game_root)), ATOMIC_HEART_PAKS_DIR));
    } catch (...) {
        return {};
    }
}

std::vector<std::string> present_atomic_legacy_paks(const std::string& game_root) {
    std::vector<std::string> out;
    if (!validate_atomic_root(game_root)) return out;
    const std::string dir = get_atomic_game_paks_dir(game_root);
    for (const char* name : ATOMIC_HEART_PROFILE_PAK_FILES) {
        const fs::path pak = to_path(dir) / name;
        if (path_is_file(pak)) out.push_back(path_utf8(pak));
    }
    return out;
}

namespace {

const RestorePointInfo LEGACY_PAKS_INFO{"Atomic Heart legacy VR mod PAKs", "ATOMIC"};

// A free name for `name` in the kept folder: an earlier copy of the same name stays.
fs::path free_kept_name(const fs::path& dir, const fs::path& name) {
    fs::path target = dir / name;
    // Counts up until a name is free: with "a.pak" and "a (2).pak" already kept, the next copy
    // becomes "a (3).pak".
    for (int n = 2; path_exists(target); ++n)
        target = dir / to_path(path_utf8(name.stem()) + " (" + std::to_string(n) + ")" + path_utf8(name.extension()));
    return target;
}

// The restore point's copies of the paks it took out go into the kept folder, each checked
// by size; answers the copies made. Raises HubError after deleting them again.
std::vector<fs::path> keep_restore_point_copies(const std::string& root, const std::vector<std::string>& rels) {
    const fs::path dir = to_path(atomic_legacy_paks_backup_dir(root));
    const std::string latest = get_restore_latest_dir(root, ATOMIC_HEART_LEGACY_PAKS_COMPONENT);
    std::vector<fs::path> made;
    try {
        for (const std::string& rel : rels) {
            const fs::path copy = to_path(safe_join_relative(latest, rel));
            if (copy.empty() || !path_is_file(copy)) continue;
            const fs::path target = free_kept_name(dir, copy.filename());
            copy_into_hub_data(path_utf8(copy), path_utf8(target));
            // Noted before the size test, so the handler below also deletes a copy that fails it.
            made.push_back(target);
            std::error_code a, b;
            // file_size gives the same value for any failed read, so two failures would compare as
            // equal; the error codes catch that case.
            if (fs::file_size(target, a) != fs::file_size(copy, b) || a || b)
                throw HubError("The legacy VR mod PAK file could not be copied into the Hub backup folder: " +
                               safe_join_relative(root, rel));
        }
    } catch (...) {
        for (const fs::path& p : made) {
            std::error_code ec;
            remove_one_path(path_utf8(p), ec);
        }
        throw;
    }
    return made;
}

// A move cut off after the paks left the game: its restore point still holds them.
void finish_cut_off_move(const std::string& root) {
    if (!manifest_exists(root, ATOMIC_HEART_LEGACY_PAKS_COMPONENT)) return;
    const Json m = load_json_file(get_restore_manifest_path(root, ATOMIC_HEART_LEGACY_PAKS_COMPONENT), Json::object());
    std::vector<std::string> rels;
    if (m.is_object() && m.contains("removed_files") && m["removed_files"].is_array())
        for (const Json& rel : m["removed_files"])
            if (rel.is_string()) rels.push_back(rel.get<std::string>());
    // Copying comes before the release: if it throws, the restore point stays and the next call
    // can try again. A stop between the two steps leads to a second, numbered copy on the next
    // call.
    keep_restore_point_copies(root, rels);
    release_restore_point(root, ATOMIC_HEART_LEGACY_PAKS_COMPONENT);
}

}  // namespace

std::vector<std::string> move_atomic_legacy_paks_to_backup(const std::string& game_root) {
    if (!validate_atomic_root(game_root)) return {};
    const std::vector<std::string> present = present_atomic_legacy_paks(game_root);
    const std::string root = normalize_path(game_root);
    // Work left by an earlier call is settled before a new transaction opens on the same
    // component. This runs ahead of the empty test because a cut-off move may already have taken
    // the paks out of the game, so none would be present.
    finish_interrupted_restore_work(root);
    finish_cut_off_move(root);
    if (present.empty()) return present;
    // Both paks leave the game through one transaction, whose restore point holds them until
    // the kept folder does; then it goes, as they are not to come back with a restore.
    InstallTransaction tx(root, ATOMIC_HEART_LEGACY_PAKS_COMPONENT, LEGACY_PAKS_INFO);
    std::vector<std::string> rels;
    for (const char* name : ATOMIC_HEART_PROFILE_PAK_FILES)
        if (path_is_file(to_path(get_atomic_game_paks_dir(root)) / name)) {
            rels.push_back(paks_relative(name));
            tx.remove_file(rels.back());
        }
    // Filled through options.then. If the copying itself throws, it has deleted its own copies and
    // this stays empty; if the commit fails after it, the handler below deletes them, so the paks
    // are not kept twice.
    std::vector<fs::path> kept;
    InstallTransaction::CommitOptions options;
    options.then = [&] { kept = keep_restore_point_copies(root, rels); };
    try {
        tx.commit(options);
    } catch (...) {
        for (const fs::path& p : kept) {
            std::error_code ec;
            remove_one_path(path_utf8(p), ec);
        }
        throw;
    }
    // Belongs after the commit, because the kept copies are made from this restore point.
    release_restore_point(root, ATOMIC_HEART_LEGACY_PAKS_COMPONENT);
    // These are the paths the paks had in the game, not their new places in the kept folder.
    return present;
}

// In the hub's own data folder, not the game's "Backup": files kept there would count as a
// hub mod of the game, and its full uninstall could never finish.
std::string atomic_legacy_paks_backup_dir(const std::string&) {
    // The root plays no part in the path, so all installs of the game share this folder, and
    // free_kept_name keeps their equal pak names apart.
    return path_utf8(to_path(app_data_dir()) / "Backups" / "AtomicHeart-LegacyPaks");
}

PopupText atomic_install_question(const std::string& archive, const std::string& chihuahua,
                                              const std::string& injector_facts,
                                              const std::vector<std::string>& legacy_paks,
                                              const std::string& backup_dir) {
    std::string message = "Install Atomic Heart UEVR setup from these detected files?\n\nAtomic Heart Profile "
                          "Archive:\n" + archive + "\n\nChihuahua:\n" + chihuahua;
    if (!injector_facts.empty()) message += "\n\n" + injector_facts;
    message += "\n\nThe existing Atomic Heart UEVR AppData profile folder will be replaced with the detected AH_UEVR "
               "profile.";
    // The backup folder is named only in this section, so backup_dir has no effect while the pak
    // list is empty.
    if (!legacy_paks.empty()) {
        message += "\n\nThese PAK files of an earlier Atomic Heart VR mod conflict with the profile and will be moved "
                   "into the Hub backup folder " + backup_dir + ":";
        for (const std::string& pak : legacy_paks) message += "\n" + pak;
    }
    return {"Step 5: Install Atomic Heart UEVR Setup", message};
}

bool atomic_archive_check_is_quick(const std::string& path) {
    if (!is_rar(path)) return true;
    const std::optional<ListingKey> key = listing_key(path);
    if (!key) return true;  // nothing to list: the check fails at once
    std::lock_guard<std::mutex> lock(cache_mutex);
    // A kept refusal or failed read counts too, since its check also answers without running the
    // tool.
    return listing_cache().count(*key) > 0;
}

void clear_atomic_archive_cache() {
    std::lock_guard<std::mutex> lock(cache_mutex);
    // Drops the kept failures along with the good listings, so a RAR that could not be read gets
    // another try.
    listing_cache().clear();
}

const UnrealStepTexts& atomic_step_texts() {
    static const UnrealStepTexts texts{nullptr,
                                       [](const std::string& step, UnrealSetupButtons& buttons) {
                                           // Only these two steps get the changed button text; for
                                           // any other step the buttons stay as they were passed
                                           // in.
                                           if (step == STEP_DOWNLOAD_PROFILE || step == STEP_DETECT_PROFILE)
                                               buttons.manual_links = "Step 2: Detect Atomic Heart Profile";
                                       },
                                       nullptr};
    return texts;
}

const UnrealLaneExtras& atomic_extras() {
    static const AtomicExtras extras;
    return extras;
}

}  // namespace hub
