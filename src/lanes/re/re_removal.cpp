#include "lanes/re/re_removal.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/held_copies.h"
#include "core/hub_owned_folder.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/kit_removal.h"
#include "core/mod_files.h"
#include "core/restore_point.h"
#include "core/unrecorded_removal.h"
#include "core/write_guard.h"
#include "lanes/re/fluffy.h"
#include "lanes/re/re_framework.h"

namespace hub {
namespace {

std::string removal_key(const std::string& rel) {
    std::string key = ascii_lower(rel);
    std::replace(key.begin(), key.end(), '\\', '/');
    while (!key.empty() && key.back() == '/') key.pop_back();
    return key;
}

// Removes what is below `dir` but the kept paths (keys relative to the root) and the
// folders that lead to them; links are removed, never followed.
void remove_tree_sparing(const fs::path& root, const fs::path& dir, const std::set<std::string>& keep,
                         RemovalOutcome& lists) {
    std::vector<fs::path> found = tree_entries_no_follow(dir);
    // Deepest first, so a folder is empty by the time it is reached.
    std::sort(found.begin(), found.end(),
              [](const fs::path& a, const fs::path& b) { return plain_path(a).native() > plain_path(b).native(); });
    found.push_back(dir);
    for (const fs::path& p : found) {
        const std::string key = removal_key(path_utf8(relative_to(p, root)));
        bool spared = keep.count(key) != 0;
        for (const std::string& k : keep) spared = spared || k.rfind(key + "/", 0) == 0;
        if (spared) continue;
        std::error_code e;
        if (is_real_folder(p) && !fs::is_empty(p, e)) continue;  // something spared below
        kit_remove_path(path_utf8(p), e);
        if (e)
            lists.failed.push_back(path_utf8(p) + " (" + e.message() + ")");
        else
            lists.removed.push_back(path_utf8(p));
    }
}

// Removes `p` into the lists, unless it holds copies the hub keeps for the user: those are
// named with the held copies, neither removed nor failed.
void remove_unless_held(const fs::path& p, RemovalOutcome& lists) {
    if (!exists_no_follow(p)) return;
    std::error_code e;
    kit_remove_path(path_utf8(p), e);
    if (e == KitRemovalError::holds_held_copies) return;
    if (e)
        lists.failed.push_back(path_utf8(p) + " (" + e.message() + ")");
    else
        lists.removed.push_back(path_utf8(p));
}

// Where a path stands in the lists of what the RE lanes place: the root files in their order,
// then the folders (with what is inside them), then anything else, then "Backup".
std::size_t re_item_rank(const fs::path& root, const std::string& path) {
    const std::string key = removal_key(path_utf8(relative_to(to_path(path), root)));
    const std::string top = key.substr(0, key.find('/'));
    std::size_t rank = 0;
    for (const char* name : RE_HUB_ROOT_FILES) {
        if (key == removal_key(name)) return rank;
        ++rank;
    }
    for (const char* name : RE_HUB_ROOT_FOLDERS) {
        if (top == removal_key(name)) return rank;
        ++rank;
    }
    return top == removal_key(GAME_BACKUP_DIR_NAME) ? rank + 1 : rank;
}

void check_root(const std::string& game_key, const std::string& game_root) {
    if (game_key.empty() || game_root.empty() || !path_is_dir(to_path(game_root)))
        throw HubError(SELECTED_GAME_FOLDER_NOT_FOUND);
    const ValidationResult writable = validate_write_access(game_root);
    if (!writable.ok)
        throw HubError("The Hub does not have permission to write to this game folder. Run the app as "
                       "administrator.\n\n" + writable.reason);
}

}  // namespace

std::string re_restore_component_key(const std::string& component_type, const std::string& game_key) {
    if (component_type == "Tarnvik") return tarnvik_component_key(game_key);
    if (component_type == "Upscaler") return game_key + "-Upscaler";
    if (component_type == "Brannic") return "RE9-Brannic";
    if (component_type == "Morlith") return "RE9-Morlith";
    return {};
}

GameRestoreResult restore_active_restore_points(const std::string& game_root) {
    return restore_game_restore_points(game_root);
}

RemovalOutcome remove_re_hub_files(const std::string& game_key, const std::string& game_root_in, bool remove_backup,
                                   const std::vector<std::string>& keep) {
    check_root(game_key, game_root_in);
    const std::string game_root = normalize_path(game_root_in);
    const fs::path root = to_path(game_root);
    std::set<std::string> kept;
    // What a record shows as the game's own or the user's (a file a restore kept) is never the hub's.
    // A name with nothing at it spares nothing: a held copy's name the game no longer has would
    // keep the folders above it, empty, though the copy itself stands in Backup.
    std::vector<std::string> spare = keep;
    for (std::string& rel : names_kept_for_the_game(game_root)) spare.push_back(std::move(rel));
    for (const std::string& rel : spare) {
        const std::string at = safe_join_relative(game_root, rel);
        if (!at.empty() && exists_no_follow(to_path(at))) kept.insert(removal_key(rel));
    }
    const auto spares_below = [&](const std::string& folder) {
        const std::string prefix = removal_key(folder) + "/";
        for (const std::string& k : kept)
            if (k.rfind(prefix, 0) == 0) return true;
        return false;
    };

    RemovalOutcome lists;
    for (const char* name : RE_HUB_ROOT_FILES)
        if (!kept.count(removal_key(name)))
            kit_remove_path(path_utf8(root / name), lists.removed, lists.failed);
    for (const char* folder : RE_HUB_ROOT_FOLDERS) {
        const fs::path dir = root / folder;
        if (!path_exists(dir) || kept.count(removal_key(folder))) continue;
        if (removal_key(folder) == "fluffy") {
            // The manager the hub installed goes file by file: the player's mods and the
            // manager's settings in it stay, named; the hub's staged VR mod goes with its files.
            const HubOwnedFolder fluffy = re4_hub_fluffy_folder(game_root);
            if (is_hub_owned_folder(fluffy)) {
                const HubFolderRemoval r = remove_hub_owned_folder(fluffy);
                lists.append(r);
                if (r.went) {
                    // The next install keeps a folder left with the player's files rather than refuse it.
                    note_re4_fluffy_removal(game_root, r.kept_in_place);
                    if (!exists_no_follow(to_path(fluffy.path)))
                        give_back_kept_folder(fluffy, lists.put_back, lists.failed, lists.held);
                }
                continue;
            }
        }
        if (spares_below(folder) && path_is_dir(dir))
            remove_tree_sparing(root, dir, kept, lists);
        else
            kit_remove_path(path_utf8(dir), lists.removed, lists.failed);
    }
    if (!remove_backup) return lists;

    // Of "Backup", only the hub's part goes: what is left of its restore points and the inactive
    // runtime library, then "Backup" when that was all it held.
    const fs::path hub_dir = root / GAME_BACKUP_DIR_NAME / HUB_BACKUP_DIR_NAME;
    if (is_real_folder(hub_dir)) {
        std::error_code ec;
        for (const fs::path& p : folder_entries(hub_dir, ec)) {
            // The copies the hub holds for the user stay, with the folders they are in; the
            // rest of such a folder goes.
            std::error_code e;
            kit_remove_path(path_utf8(p), e);
            if (e == KitRemovalError::holds_held_copies) {
                std::error_code le;
                for (const fs::path& inner : folder_entries(p, le)) remove_unless_held(inner, lists);
            } else if (e) {
                lists.failed.push_back(path_utf8(p) + " (" + e.message() + ")");
            } else {
                lists.removed.push_back(path_utf8(p));
            }
        }
    }
    std::vector<std::string> runtime_copies;
    for (const char* name : RUNTIME_DLLS)
        if (!kept.count(removal_key(path_utf8(to_path(GAME_BACKUP_DIR_NAME) / name)))) runtime_copies.push_back(name);
    remove_hub_part_of_backup(path_utf8(root), runtime_copies, lists.removed, lists.failed);
    return lists;
}

RemovalOutcome remove_re_hub_files(const std::string& game_key, const std::string& game_root, bool remove_backup,
                                   const std::vector<std::string>& keep, const std::vector<std::string>& declined) {
    std::vector<std::string> spared = keep;
    const fs::path base = to_path(normalize_path(game_root));
    for (const std::string& p : declined) {
        const std::string rel = path_utf8(relative_to(to_path(normalize_path(p)), base));
        if (rel.empty() || rel.rfind("..", 0) == 0) continue;
        spared.push_back(rel);
    }
    std::vector<std::string> left = present_paths(declined);
    RemovalOutcome lists = remove_re_hub_files(game_key, game_root, remove_backup, spared);
    lists.left_unrecorded = std::move(left);
    return lists;
}

std::vector<std::string> re_full_removal_paths(const std::string& game_root_in) {
    std::vector<std::string> out;
    if (game_root_in.empty()) return out;
    const fs::path root = to_path(normalize_path(game_root_in));
    for (const char* name : RE_HUB_ROOT_FILES) out.push_back(path_utf8(root / name));
    for (const char* name : RE_HUB_ROOT_FOLDERS) out.push_back(path_utf8(root / name));
    for (const char* name : RUNTIME_DLLS) out.push_back(path_utf8(root / GAME_BACKUP_DIR_NAME / name));
    return out;
}

std::vector<std::string> re_unrecorded_files(const std::string& game_root_in) {
    std::vector<std::string> out;
    try {
        if (game_root_in.empty() || !path_is_dir(to_path(game_root_in))) return out;
        const std::string game_root = normalize_path(game_root_in);
        std::set<std::string> recorded;
        for (const std::string& rel : game_recorded_paths(game_root)) recorded.insert(removal_key(rel));
        // A name a record shows as the game's own or kept for the user is no file without a
        // record: the removal spares it, so it is not offered for deletion.
        for (const std::string& rel : names_kept_for_the_game(game_root)) recorded.insert(removal_key(rel));
        const auto named = [&](const std::string& rel, bool folder) {
            const std::string key = removal_key(rel);
            if (recorded.count(key)) return true;
            if (folder)
                for (const std::string& r : recorded)
                    if (r.rfind(key + "/", 0) == 0) return true;
            return false;
        };
        std::vector<std::pair<std::string, bool>> candidates;
        for (const char* name : RE_HUB_ROOT_FILES) candidates.emplace_back(name, false);
        for (const char* name : RE_HUB_ROOT_FOLDERS) candidates.emplace_back(name, true);
        for (const char* name : RUNTIME_DLLS) candidates.emplace_back(path_utf8(to_path(GAME_BACKUP_DIR_NAME) / name), false);
        std::vector<std::string> present;
        // The Fluffy folder the hub installed goes file by file: what the player put there is no
        // file without a record but theirs, kept whatever the answer (re_removal_keeps_note).
        const bool own_fluffy = is_hub_owned_folder(re4_fluffy_folder(game_root));
        for (const auto& [rel, folder] : candidates) {
            if (own_fluffy && rel == "Fluffy") continue;
            const fs::path at = to_path(game_root) / to_path(rel);
            const bool whole = !named(rel, folder);
            if (!folder || !is_real_folder(at)) {
                if (whole) present.push_back(path_utf8(at));
                continue;
            }
            // Each file is listed, so the confirmation names every one its Remove All deletes: of
            // a folder nothing recorded is in, all of them (and each empty folder, which goes
            // too); of a folder the hub wrote into (the user's framework, their scripts), those no
            // restore point names, kept unless the user agrees. The walk takes every path in the
            // form Windows takes past 260 characters.
            const std::vector<fs::path> entries = tree_entries_no_follow(at);
            bool any = false;
            for (const fs::path& p : entries) {
                if (is_real_folder(p)) {
                    std::error_code ec;
                    if (!whole || !fs::is_empty(p, ec) || ec) continue;
                } else if (!whole && recorded.count(removal_key(path_utf8(relative_to(p, to_path(game_root)))))) {
                    continue;
                }
                present.push_back(path_utf8(p));
                any = true;
            }
            if (whole && !any) present.push_back(path_utf8(at));
        }
        out = present_paths(present);
    } catch (...) {
        note_ignored_failure();
    }
    return out;
}

FullUninstallResult full_uninstall_game_mods(const std::string& game_key, const std::string& game_root,
                                             const UnrecordedConsent& consent) {
    check_root(game_key, game_root);
    FullUninstallResult result;
    result.game = game_key;
    result.game_root = normalize_path(game_root);
    const fs::path base = to_path(result.game_root);
    // Read before the restores: what they put back is the game's own, not unrecorded.
    std::vector<std::string> declined, agreed;
    for (const std::string& p : re_unrecorded_files(result.game_root))
        (consent.agrees_to(p) ? agreed : declined).push_back(p);
    // A file the game holds refuses the whole removal before the first restore.
    refuse_full_removal_in_use(game_key, result.game_root, {}, declined);
    // The restores delete and put back without naming each path; the look before tells what went.
    const RemovalWitness witness = RemovalWitness::of_restore_points(result.game_root);
    // Each of the user's files that goes at their word is named, not hidden in a folder of the hub's.
    std::vector<std::string> agreed_rel;
    for (const std::string& p : agreed) agreed_rel.push_back(path_utf8(relative_to(to_path(p), base)));
    const RemovalWitness users_files(result.game_root, agreed_rel);
    GameRestoreResult restored = restore_active_restore_points(result.game_root);
    RemovalOutcome lists =
        remove_re_hub_files(game_key, result.game_root, restored.all_restored, restored.originals, declined);
    result.left_unrecorded = std::move(lists.left_unrecorded);
    result.restored = std::move(restored.restored);

    RemovalOutcome& outcome = result;
    outcome.store_folder = result.game_root;
    // What went is read from the disk: a path the removal reported counts only while it is gone.
    std::vector<std::string> reported;
    for (const std::string& p : lists.removed)
        if (!exists_no_follow(p)) reported.push_back(p);
    outcome.removed = witness.gone(reported);
    result.removed_unrecorded = users_files.gone();
    for (const std::string& p : result.removed_unrecorded)
        if (std::none_of(outcome.removed.begin(), outcome.removed.end(),
                         [&](const std::string& r) { return same_path(r, p); }))
            outcome.removed.push_back(p);
    const auto by_rank = [&](const std::string& a, const std::string& b) {
        return re_item_rank(base, a) < re_item_rank(base, b);
    };
    std::stable_sort(outcome.removed.begin(), outcome.removed.end(), by_rank);
    std::stable_sort(result.removed_unrecorded.begin(), result.removed_unrecorded.end(), by_rank);
    outcome.put_back = witness.put_back(restored.originals);
    for (const std::string& p : lists.put_back)  // the player's own, given back inside the hub's Fluffy
        if (std::none_of(outcome.put_back.begin(), outcome.put_back.end(), [&](const std::string& b) { return same_path(b, p); }))
            outcome.put_back.push_back(p);
    outcome.failed = std::move(restored.failed);
    outcome.failed.insert(outcome.failed.end(), lists.failed.begin(), lists.failed.end());
    outcome.kept = std::move(restored.kept);
    outcome.kept = with_kept_once(std::move(outcome.kept), lists.kept);
    for (HeldFile& h : lists.held) restored.held.push_back(std::move(h));
    // The copies held before this run are named too: each stands until the user deletes it.
    for (HeldFile& h : standing_held_files({result.game_root}))
        if (std::none_of(restored.held.begin(), restored.held.end(),
                         [&](const HeldFile& r) { return same_path(r.copy, h.copy); }))
            restored.held.push_back(std::move(h));
    outcome.held = held_beyond_kept(std::move(restored.held), outcome.kept);
    return result;
}

std::vector<KeptFile> with_kept_once(std::vector<KeptFile> kept, const std::vector<KeptFile>& more) {
    for (const KeptFile& k : more)
        if (std::none_of(kept.begin(), kept.end(), [&](const KeptFile& n) { return same_path(n.path, k.path); }))
            kept.push_back(k);
    return kept;
}

std::string re_removal_keeps_note(const std::string& game_root) {
    try {
        if (game_root.empty()) return {};
        std::vector<std::string> files = re4_fluffy_files_a_removal_keeps(game_root);
        // One list: a file the question names among those changed since the install is not named twice.
        const std::vector<std::string> changed = game_files_changed_since_install(normalize_path(game_root));
        std::erase_if(files, [&](const std::string& f) {
            return std::any_of(changed.begin(), changed.end(), [&](const std::string& c) { return same_path(c, f); });
        });
        if (files.empty()) return {};
        std::string note = removal_keeps_question_note(re4_fluffy_folder(normalize_path(game_root)), files,
                                                       RE4_FLUFFY_REMOVAL_WORDS);
        if (!re_unrecorded_files(game_root).empty())
            note += std::string("\n\n") + UNRECORDED_KEEP + " and " + UNRECORDED_REMOVE_ALL +
                    " both keep these files of yours.";
        return note;
    } catch (...) {
        note_ignored_failure();
        return {};
    }
}

std::vector<std::string> full_uninstall_item_lines(const FullUninstallResult& result, std::size_t shown) {
    const fs::path base = to_path(result.game_root);
    const auto users = [&](const std::string& p) {
        return std::any_of(result.removed_unrecorded.begin(), result.removed_unrecorded.end(),
                           [&](const std::string& u) { return same_path(u, p); });
    };
    // Each count stands above the lines of what it counts: what went, then the files that came
    // back in place of the hub's (the game's, or the user's own). A file of the user's that went
    // at their word is always named.
    const auto counted = [&](const std::string& heading, const std::string& prefix, std::vector<std::string> paths,
                             bool name_users, std::vector<std::string>& lines) {
        std::stable_sort(paths.begin(), paths.end(), [&](const std::string& a, const std::string& b) {
            return re_item_rank(base, a) < re_item_rank(base, b);
        });
        lines.push_back(heading + std::to_string(paths.size()));
        std::size_t named = 0, left = 0;
        for (const std::string& p : paths) {
            if (named < shown || (name_users && users(p))) {
                lines.push_back(prefix + p);
                ++named;
            } else {
                ++left;
            }
        }
        if (left > 0) lines.push_back("...and " + std::to_string(left) + " more item(s).");
    };
    std::vector<std::string> lines;
    counted("Removed items: ", "Removed: ", result.removed, true, lines);
    if (!result.put_back.empty())
        counted("Put back the files that were there before: ", "Put back the file that was there before: ",
                result.put_back, false, lines);
    return lines;
}

}  // namespace hub
