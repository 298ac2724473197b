#include "core/install_transaction.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "core/app_paths.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hub_owned_folder.h"
#include "core/ignored_failure.h"
#include "core/kit_step.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/placed_record.h"
#include "core/safe_replace.h"
#include "core/work_journal.h"
#include "core/write_guard.h"
#include "core/writers/json_file.h"
#include "core/writers/mod_files.h"
#include "core/writers/zip_extract.h"
#include "platform/platform.h"

namespace hub {
namespace {

// The file gets its name only once it is complete, so an interrupted copy never leaves a
// half-written file under the name the game loads. `partial` is the name the journal holds,
// complete now. Windows replaces no read-only file: what stands there loses the mark for the
// change (the restore point recorded it) and keeps it when the change fails. `shown` names the
// target in a message as it stands on disk; it reads the folders, so only a failure asks it.
// Each mark taken off, and the one `mark_after` says the copy gets once in place, is journalled
// first, so a kill between leaves the next start to set it on that very file. A failure removes
// the partial copy.
void put_partial_in_place(const std::string& partial, const std::string& target,
                          const std::function<std::string()>& shown, WorkJournal& journal, bool mark_after = false) {
    rename_partial_over(partial, target, journal, mark_after, [&](const std::error_code& ec) {
        const std::string name = shown();
        return change_failure_text(name, "The file " + name + " could not be put in place", ec);
    });
}

// The copy of `source` at `partial` (a name nothing held, so what is removed on failure is
// ours), noted as the hub's (and as a copy of `source`) before its first byte: a kill while it
// fills leaves it to the next start. With `sha256` the copy's one read digests it too, and the journal holds the digest, so
// the next start knows the complete copy as the hub's also where no birth time names it.
void write_partial(const std::string& source, const std::string& partial, WorkJournal& journal,
                   std::string* sha256 = nullptr) {
    try {
        copy_file_with_dirs(
            source, partial,
            [&](const std::string& made, const platform::FileIdentity& id) { journal.note_made(made, id, source); }, sha256);
        if (sha256) journal.note_filled(partial, *sha256);
    } catch (const TargetTakenError&) {
        throw;  // what stands at the name is not the hub's
    } catch (...) {
        std::error_code ec;
        remove_one_path(partial, ec);
        throw;
    }
}

void copy_into_place(const std::string& source, const std::string& target, const std::string& partial,
                     const std::function<std::string()>& shown, WorkJournal& journal, bool mark_after = false) {
    write_partial(source, partial, journal);  // a game's read-only file going back on top is copied with its mark
    put_partial_in_place(partial, target, shown, journal, mark_after);
}

// The hub's own copy of a game file (an undo copy) is never left read-only.
void clear_undo_copy_read_only(const std::string& copy) {
    if (platform::file_is_read_only(copy) && !platform::set_file_read_only(copy, false))
        throw HubError("The hub's copy " + copy + " is read-only and its mark could not be taken off.");
}

// From this size the hub's own file that a copy replaces is renamed aside for the roll-back
// rather than copied: a copy of a large pak costs its size again in reads, writes and room, a
// rename one save of the journal, which a small file's copy costs less than.
constexpr std::uintmax_t MOVE_ASIDE_FROM = 1u << 20;

constexpr const char* SAVED_MANIFEST_NAME = "manifest.before.json";
constexpr const char* UNDO_DIR_NAME = "undo";

bool is_plain_file(const std::string& path) { return is_real_file(to_path(path)); }

bool is_bare_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

std::string comma_list(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& i : items) out += (out.empty() ? "" : ", ") + i;
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += "\n" + l;
    return out;
}

}  // namespace

InstallTransaction::InstallTransaction(const std::string& game_root, const std::string& component_key,
                                       RestorePointInfo info)
    : info_(std::move(info)), journal_("install " + component_key, info_.game_key, {game_root}) {
    if (game_root.empty()) throw HubError("No game folder was given.");
    if (component_key.empty()) throw HubError("No component was named for the install.");
    game_root_ = normalize_path(game_root);
    component_key_ = component_key;
    if (!path_is_dir(to_path(game_root_))) throw HubError("The game folder was not found: " + game_root_);
    refuse_links_on_own_paths();
    // What the journal and the restore points' own records name of an earlier try that was cut
    // off, before anything else; from here until it ends the install's own work is not touched.
    finish_interrupted_restore_work(game_root_);
    live_.hold(game_root_);
    staging_ = path_utf8(to_path(get_hub_backup_base(game_root_, component_key_)) / INSTALL_STAGING_DIR_NAME);
    // Whether "Backup" is the game's: the hub makes it now, or it was there without the hub's
    // folder in it; with the hub's folder there, the restore points' records tell.
    const std::string backup = get_game_backup_dir(game_root_);
    if (!exists_no_follow(backup))
        backup_existed_ = false;
    else if (!exists_no_follow(path_utf8(to_path(backup) / HUB_BACKUP_DIR_NAME)))
        backup_existed_ = true;
    // The folder is named first, so the next start finishes its restore points wherever it is.
    journal_.note_restore_points(game_root_, backup_existed_);
    // A staging folder and temporary record saves left behind by an install that was cut off are the hub's own.
    remove_stale_save_temps(get_hub_backup_base(game_root_, component_key_), std::chrono::seconds(0));
    // What the start could not hold of an earlier build's copies set aside there stays.
    if (staging_holds_earlier_copies(staging_))
        throw HubError("An earlier version of the Hub kept copies of this game's files in " +
                       path_utf8(to_path(staging_) / "superseded") +
                       " that could not be moved to the Hub's held copies, so nothing was installed and the folder "
                       "was left as it is.");
    if (exists_no_follow(staging_)) {
        std::vector<std::string> removed, failed;
        remove_file_or_dir(staging_, removed, failed);
        if (!failed.empty()) throw HubError("The hub's staging folder could not be emptied: " + failed.front());
    }
    journal_.note_folders_to_make(path_utf8(to_path(staging_).parent_path()));
    journal_.note_created(staging_);
    staging_dirs_.make_dirs(to_path(staging_));
    journal_.note_made(staging_);
}

InstallTransaction::~InstallTransaction() {
    try {
        std::vector<std::string> removed, failed;
        remove_file_or_dir(staging_, removed, failed);
        staging_dirs_.remove_empty_dirs();
    } catch (...) {
        note_ignored_failure();
    }
}

std::string InstallTransaction::stage_archive(const std::string& zip_path, const std::string& folder_name,
                                              const ZipExtractOptions& options) {
    if (!is_bare_name(folder_name)) throw HubError("The staging folder name " + folder_name + " is not a plain name.");
    const std::string dest = path_utf8(to_path(staging_) / to_path(folder_name));
    if (exists_no_follow(dest)) {
        std::vector<std::string> removed, failed;
        remove_file_or_dir(dest, removed, failed);
        if (!failed.empty()) throw HubError("The hub's staging folder could not be emptied: " + failed.front());
    }
    ZipExtractOptions staged = options;
    // The staged files are copied into the game folder next.
    if (staged.copied_to.empty()) staged.copied_to = game_root_;
    extract_zip_archive(ZipArchive(zip_path), dest, staged);
    return dest;
}

std::string InstallTransaction::staged_path(const std::string& name) const {
    const std::vector<std::string> parts = split_path_components(name);
    if (parts.empty() || name.front() == '/' || name.front() == '\\')
        throw HubError("The staging file name " + name + " is not a plain name.");
    fs::path p = to_path(staging_);
    for (const std::string& part : parts) {
        if (!is_bare_name(part)) throw HubError("The staging file name " + name + " is not a plain name.");
        p /= to_path(part);
    }
    return path_utf8(p);
}

std::string InstallTransaction::stage_text(const std::string& name, const std::string& text) {
    const std::string path = staged_path(name);
    save_text_file(path, text);
    return path;
}

std::string InstallTransaction::stage_copy(const std::string& source_file, const std::string& name) {
    const std::string path = staged_path(name);
    copy_file_with_dirs(source_file, path);
    return path;
}

void InstallTransaction::copy_file(const std::string& source_file, const std::string& target_rel) {
    if (should_ignore_mod_file(target_rel)) return;
    steps_.push_back({InstallStep::Kind::Copy, source_file, target_rel});
}

void InstallTransaction::copy_tree(const std::string& source_root, const std::string& target_prefix) {
    for (const std::string& rel : list_all_files(source_root)) {
        const std::string target = target_prefix.empty() ? rel : path_utf8(to_path(target_prefix) / to_path(rel));
        copy_file(path_utf8(to_path(source_root) / to_path(rel)), target);
    }
}

void InstallTransaction::remove_file(const std::string& target_rel) {
    if (should_ignore_mod_file(target_rel)) return;
    steps_.push_back({InstallStep::Kind::Remove, std::string(), target_rel});
}

std::vector<std::string> InstallTransaction::remove_ignored_mod_files() {
    std::vector<std::string> names;
    for (const char* name : IGNORED_MOD_FILE_NAMES) {
        if (!is_plain_file(safe_join_relative(game_root_, name))) continue;
        steps_.push_back({InstallStep::Kind::Remove, std::string(), name});
        names.emplace_back(name);
    }
    return names;
}

void InstallTransaction::refuse_links_on_own_paths() const {
    const std::string link = link_on_restore_point_path(game_root_, component_key_);
    if (!link.empty())
        throw HubError("The game folder holds a link at " + link +
                       ", on the path of the hub's backup folder. The hub does not write through links, so nothing "
                       "was installed.");
}

void InstallTransaction::check_steps() const {
    if (steps_.empty()) throw HubError("There is nothing to install.");
    refuse_links_on_own_paths();
    const std::string hub_backup = windows_name_key(std::string(GAME_BACKUP_DIR_NAME) + "/" + HUB_BACKUP_DIR_NAME);
    const fs::path root = to_path(game_root_);
    for (const InstallStep& s : steps_) {
        const std::string target = safe_join_relative(game_root_, s.target);
        if (target.empty())
            throw HubError("The install would write to an unsafe path, so nothing was installed.\nPath: " + s.target);
        const std::string key = windows_name_key(s.target);
        if (key == hub_backup || key.rfind(hub_backup + "/", 0) == 0) {
            throw HubError(
                "The install would write into the hub's own backup folder, so nothing was installed.\nPath: " +
                s.target);
        }
        const std::string link = first_link_below(root, to_path(target));
        if (!link.empty()) {
            throw HubError("The folder " + path_utf8(to_path(link).parent_path()) + " holds a link at " + link +
                           ". The hub does not write through links, so nothing was installed.");
        }
        if (s.kind == InstallStep::Kind::Copy && !is_plain_file(s.source))
            throw HubError("The file to install was not found: " + s.source);
        if (s.kind == InstallStep::Kind::Copy && exists_no_follow(target) && !is_plain_file(target))
            throw HubError("The install would replace a folder with a file, so nothing was installed.\nPath: " +
                           s.target);
        if (s.kind == InstallStep::Kind::Remove && exists_no_follow(target) && !is_plain_file(target))
            throw HubError("The install would delete a folder, so nothing was installed.\nPath: " + s.target);
    }
}

Json InstallTransaction::manifest_around(const Json& manifest, const Json& lane_fields, const Json& after_lists) {
    Json out = Json::object();
    const auto take = [&](std::initializer_list<const char*> names) {
        for (const char* name : names) out[name] = json_field(manifest, name);
    };
    const auto add = [&](const Json& fields) {
        for (auto it = fields.begin(); it != fields.end(); ++it) out[it.key()] = it.value();
    };
    take({"component", "game", "game_root"});
    add(lane_fields);
    take({"backup_root", "overwritten_files", "new_files", "removed_files"});
    add(after_lists);
    take({"restore_available", "installed_at", "restored_at"});
    for (auto it = manifest.begin(); it != manifest.end(); ++it)
        if (!out.contains(it.key())) out[it.key()] = it.value();
    return out;
}

Json InstallTransaction::commit(const CommitOptions& options) {
    if (used_) throw HubError("This install was already carried out.");
    used_ = true;
    check_steps();
    if (options.validate) options.validate(*this);
    // A file the game holds cannot be replaced or deleted: found before anything is written.
    std::vector<std::string> replaced_paths;
    for (const InstallStep& s : steps_) {
        const std::string target = safe_join_relative(game_root_, s.target);
        if (is_plain_file(target)) replaced_paths.push_back(target);
    }
    refuse_files_in_use(replaced_paths, "Nothing was installed; the game folder was not changed.", game_root_);

    Snapshot snap;
    snap.manifest = get_restore_manifest_path(game_root_, component_key_);
    snap.latest = get_restore_latest_dir(game_root_, component_key_);
    snap.saved_manifest = path_utf8(to_path(staging_) / SAVED_MANIFEST_NAME);
    snap.had_manifest = exists_no_follow(snap.manifest);
    snap.had_latest = exists_no_follow(snap.latest);
    // The earlier restore record, to put back unchanged should the install fail.
    if (snap.had_manifest) copy_file_with_dirs(snap.manifest, snap.saved_manifest);

    std::optional<RestorePoint> rp;
    std::vector<Touched> touched;
    try {
        rp.emplace(RestorePoint::open(game_root_, component_key_, info_, backup_existed_));
        snap.overwritten_before = rp->overwritten_files().size();
        snap.removed_before = rp->removed_files().size();

        // Each name's last step decides what it holds.
        std::map<std::string, std::size_t> last_step;  // windows_name_key -> index in steps_
        std::size_t copies = 0;
        for (std::size_t i = 0; i < steps_.size(); ++i) {
            last_step[windows_name_key(steps_[i].target)] = i;
            if (steps_[i].kind == InstallStep::Kind::Copy) ++copies;
        }
        const auto is_last = [&](std::size_t i) { return last_step.at(windows_name_key(steps_[i].target)) == i; };

        // The game's files as they are now go into the restore point first; the folders the
        // copies need are noted as the hub's before they are made.
        for (std::size_t i = 0; i < steps_.size(); ++i)
            if (steps_[i].kind == InstallStep::Kind::Copy && is_last(i)) rp->backup_before_write(steps_[i].target, true);

        // Each file is written beside its target, under a name the journal holds, and digested in
        // that one read: every copy is whole, and its word known, before the first change.
        std::vector<std::string> targets;
        for (const InstallStep& s : steps_) targets.push_back(safe_join_relative(game_root_, s.target));
        partials_ = partial_names_beside(targets);
        std::vector<std::string> partial_paths;
        for (const auto& [target, partial] : partials_) partial_paths.push_back(partial);
        journal_.note_created(partial_paths);
        // The folders the copies need, noted in one save: the journal is written whole each time.
        std::set<std::string> folders;
        for (std::size_t i = 0; i < steps_.size(); ++i)
            if (steps_[i].kind == InstallStep::Kind::Copy && is_last(i))
                folders.insert(path_utf8(to_path(targets[i]).parent_path()));
        journal_.note_folders_to_make(std::vector<std::string>(folders.begin(), folders.end()));
        std::map<std::string, std::pair<std::string, PlacedWord>> placing;  // windows_name_key -> (rel, word)
        std::size_t copy_index = 0;
        for (std::size_t i = 0; i < steps_.size(); ++i) {
            const InstallStep& s = steps_[i];
            if (s.kind != InstallStep::Kind::Copy) {
                if (is_last(i)) placing[windows_name_key(s.target)] = {s.target, PlacedWord::removal()};
                continue;
            }
            if (options.on_copy) {
                try {
                    options.on_copy(++copy_index, copies);
                } catch (...) {
                    note_ignored_failure();
                }
            }
            if (!is_last(i)) continue;
            const std::string& target = targets[i];
            const std::string& partial = partials_.at(target);
            game_dirs_.make_dirs(to_path(target).parent_path());
            std::string sha;
            try {
                write_partial(s.source, partial, journal_, &sha);
            } catch (const TargetTakenError&) {
                journal_.keep(partial);  // the next start must not take it for ours
                throw;
            }
            partials_written_.push_back(partial);
            std::error_code size_ec;
            const std::uintmax_t size = fs::file_size(to_path(partial), size_ec);
            if (size_ec) throw HubError("The file to install could not be read: " + s.source);
            // The write time the copy left, noted at once: what stands there unchanged later is
            // known without reading it, where that time proves it.
            placing[windows_name_key(s.target)] = {s.target, PlacedWord::file(sha, size, provable_write_time(partial))};
        }

        // What each name will hold, beside what it holds now, goes into the record with the first
        // save that lists it: a restore after a kill at any later step takes either for the hub's.
        for (const auto& [key, placed] : placing) rp->note_placing(placed.first, placed.second.to_json());
        for (const InstallStep& s : steps_)
            if (s.kind == InstallStep::Kind::Remove && is_plain_file(safe_join_relative(game_root_, s.target)))
                rp->backup_before_delete(s.target);
        rp->save();

        // The backups this install made hold the files as they are now; for paths the restore
        // point already held, its copy is the game's original, so the install keeps its own.
        std::map<std::string, std::string> own_backups;
        const auto note_own = [&](const std::vector<std::string>& list, std::size_t from) {
            for (std::size_t i = from; i < list.size(); ++i)
                own_backups[windows_name_key(list[i])] = safe_join_relative(snap.latest, list[i]);
        };
        note_own(rp->overwritten_files(), snap.overwritten_before);
        note_own(rp->removed_files(), snap.removed_before);

        const std::string undo_dir = path_utf8(to_path(staging_) / UNDO_DIR_NAME);
        std::set<std::string> target_keys;  // no copy aside takes the name of a file the install writes
        for (const std::string& target : targets) target_keys.insert(windows_name_key(target));
        std::map<std::string, std::size_t> seen;  // by windows_name_key: its place in `touched`
        for (std::size_t i = 0; i < steps_.size(); ++i) {
            const InstallStep& s = steps_[i];
            const std::string& target = targets[i];
            const auto [at, first] = seen.emplace(windows_name_key(s.target), touched.size());
            if (first) {
                Touched t{s.target, exists_no_follow(target), false, false, {}};
                // A file of the user's moved into the held store: that copy is its undo.
                if (const std::string moved = rp->moved_away(s.target); !moved.empty()) {
                    t.existed = true;
                    t.undo = moved;
                } else if (t.existed) {
                    t.read_only = platform::file_is_read_only(target);
                    const auto own = own_backups.find(windows_name_key(s.target));
                    std::error_code size_ec;
                    if (own != own_backups.end()) {
                        t.undo = own->second;
                    } else if (s.kind == InstallStep::Kind::Copy && is_last(i) && !t.read_only &&
                               is_plain_file(target) && fs::file_size(to_path(target), size_ec) >= MOVE_ASIDE_FROM &&
                               !size_ec) {
                        // Renamed beside its name until the install stands, the journal naming both
                        // first: a kill before the copy takes the name puts it back, one after removes it.
                        const std::string aside = free_name_beside(target, HUB_FOLDER_OLD_SUFFIX, [&](const std::string& n) {
                            return target_keys.count(windows_name_key(n)) != 0;
                        });
                        journal_.note_moved_aside(target, aside, "", swap_token_of(partials_.at(target)));
                        kit_step("rename", aside);
                        std::error_code ec;
                        fs::rename(to_path(target), to_path(aside), ec);
                        if (ec) {
                            const std::string shown = path_as_on_disk(game_root_, s.target);
                            throw HubError(change_failure_text(shown, "The file " + shown + " could not be set aside", ec));
                        }
                        t.undo = aside;
                        t.moved_aside = true;
                    } else {
                        t.undo = safe_join_relative(undo_dir, s.target);
                        copy_file_with_dirs(target, t.undo);
                        clear_undo_copy_read_only(t.undo);
                    }
                }
                touched.push_back(std::move(t));
            }
            if (!is_last(i)) continue;
            if (s.kind == InstallStep::Kind::Copy) {
                put_partial_in_place(partials_.at(target), target, [&] { return path_as_on_disk(game_root_, s.target); },
                                     journal_);
                touched[at->second].changed = true;
            } else if (exists_no_follow(target)) {
                std::error_code ec;
                remove_one_path(target, ec);
                if (ec) {
                    const std::string shown = path_as_on_disk(game_root_, s.target);
                    throw HubError(change_failure_text(shown, "The file " + shown + " could not be removed", ec));
                }
                touched[at->second].changed = true;
            }
        }
        for (const auto& [key, placed] : placing) rp->note_placed(placed.first, placed.second.to_json());
        if (options.fill_manifest) options.fill_manifest(rp->manifest());
        rp->save();
        // Last, so an install nested here is the last step: nothing of this one can fail after it.
        if (options.then) options.then();
    } catch (const std::exception& e) {
        if (rp) held_ = rp->held_now();
        roll_back(rp ? &*rp : nullptr, touched, snap, user_failure_text(e));
    }
    try {
        rp->end_moves();
    } catch (...) {
        note_ignored_failure();  // the next start clears the marks: the names hold this install's files
    }
    for (const Touched& t : touched) {
        if (!t.moved_aside) continue;
        kit_step("remove", t.undo);
        std::error_code ec;
        remove_one_path(t.undo, ec);
        if (ec) note_ignored_failure();  // the journal keeps it: the next start removes it, the new copy in place
    }
    held_ = rp->held_now();
    committed_ = true;
    return rp->manifest();
}

void InstallTransaction::roll_back(RestorePoint* rp, const std::vector<Touched>& touched, const Snapshot& snap,
                                   const std::string& cause) {
    std::vector<std::string> problems;
    // A copy into the restore point that was cut off names nothing: it goes first, journalled,
    // so a kill here leaves it to the next start and no copy without a record blocks the next install.
    if (rp && !rp->cut_copies().empty()) {
        try {
            journal_.note_removing(rp->cut_copies());
            for (const std::string& cut : rp->cut_copies()) {
                std::error_code ec;
                if (exists_no_follow(cut)) remove_one_path(cut, ec);
            }
        } catch (...) {
            note_ignored_failure();  // the journal keeps it for the next start
        }
    }
    // The copies written beside their targets that never got their names are this install's own.
    for (const std::string& partial : partials_written_) {
        std::error_code ec;
        if (exists_no_follow(partial)) remove_one_path(partial, ec);
    }
    // A file of the user's moved into the held store goes back whether or not this install wrote
    // its name yet: by a rename, else copied from the held copy (which then stays held).
    std::set<std::string> moved_back;
    if (rp) {
        for (const std::string& rel : rp->moved_names()) {
            moved_back.insert(windows_name_key(rel));
            bool read_only = false;
            const std::string held = rp->moved_away(rel, &read_only);
            if (rp->put_moved_back(rel)) continue;
            const std::string target = safe_join_relative(game_root_, rel);
            try {
                const auto partial = partials_.find(target);
                copy_into_place(held, target,
                                partial != partials_.end() ? partial->second : free_name_beside(target, PARTIAL_FILE_SUFFIX),
                                [&] { return target; }, journal_, read_only);
                if (read_only && !platform::set_file_read_only(target, true))
                    problems.push_back(rel + " (is back, but its read-only mark could not be set again)");
            } catch (const std::exception& e) {
                problems.push_back(rel + " (" + user_failure_text(e) + ")");
            }
        }
        try {
            rp->end_moves();
        } catch (...) {
            note_ignored_failure();  // the next start clears the marks where the names are not empty
        }
        held_ = rp->held_now();
    }
    for (auto it = touched.rbegin(); it != touched.rend(); ++it) {
        if (moved_back.count(windows_name_key(it->rel))) continue;
        const std::string target = safe_join_relative(game_root_, it->rel);
        // The file set aside goes back by a rename, over the install's copy where that got in.
        if (it->moved_aside) {
            std::error_code ec;
            kit_step("rename", target);
            fs::rename(to_path(it->undo), to_path(target), ec);
            if (!ec) continue;
            if (!it->changed && !exists_no_follow(target)) {
                problems.push_back(it->rel + " (it is at " + it->undo + " and could not be renamed back: " +
                                   ec.message() + ")");
                continue;
            }
        }
        // A file this install never got to is as it was: putting it back would only meet
        // what stopped the install (a file the game holds) again.
        if (!it->changed) continue;
        try {
            if (it->existed) {
                const auto partial = partials_.find(target);
                copy_into_place(it->undo, target,
                                partial != partials_.end() ? partial->second
                                                           : free_name_beside(target, PARTIAL_FILE_SUFFIX),
                                [&] { return target; }, journal_, it->read_only);
                if (it->read_only && !platform::set_file_read_only(target, true))
                    problems.push_back(it->rel + " (is back, but its read-only mark could not be set again)");
                std::error_code ec;
                if (it->moved_aside) remove_one_path(it->undo, ec);  // copied back: the journal keeps it if it stays
            } else if (exists_no_follow(target)) {
                std::error_code ec;
                remove_one_path(target, ec);
                if (ec) problems.push_back(it->rel + " (" + ec.message() + ")");
            }
        } catch (const std::exception& e) {
            problems.push_back(it->rel + " (" + user_failure_text(e) + ")");
        }
    }
    game_dirs_.remove_empty_dirs();

    if (!problems.empty()) {
        // The extended restore point lists every file this install touched: keep it. Over an
        // earlier install a restore would take that working version away too, so it is not
        // the advice then: installing again finishes what this one began.
        if (snap.had_manifest)
            throw HubError(cause + "\n\nThe install could not put every file back:" + joined(problems) +
                           "\nThe restore point was kept. Install " + info_.component_label +
                           " again to finish the update (close the game first if it is running).");
        throw HubError(cause + "\n\nThe install could not put every file back:" + joined(problems) +
                       "\nThe restore point was kept, so restoring " + info_.component_label +
                       " puts the game's files back.");
    }

    // The game is as it was; so is the restore point.
    std::vector<std::string> own_backups;
    if (rp) {
        const auto& ow = rp->overwritten_files();
        const auto& rm = rp->removed_files();
        own_backups.insert(own_backups.end(), ow.begin() + std::ptrdiff_t(snap.overwritten_before), ow.end());
        own_backups.insert(own_backups.end(), rm.begin() + std::ptrdiff_t(snap.removed_before), rm.end());
    }
    std::string record_problem;
    std::vector<std::string> copies_left;  // the game's originals a record must still name
    std::vector<std::string> own_left;     // of them, this install's own copies
    for (const std::string& rel : own_backups) {
        std::error_code ec;
        remove_one_path(safe_join_relative(snap.latest, rel), ec);
        if (ec) copies_left.push_back(rel), own_left.push_back(rel);
    }
    // Copies this install found there without a record (and took as its originals) stay theirs.
    const bool adopted = rp && snap.overwritten_before > 0 && !snap.had_manifest;
    if (adopted)
        for (std::size_t i = 0; i < snap.overwritten_before; ++i) copies_left.push_back(rp->overwritten_files()[i]);
    // The folders a backup needed in "latest", also for the copy that failed.
    std::vector<std::string> backed_up = own_backups;
    for (const InstallStep& s : steps_) backed_up.push_back(s.target);
    cleanup_empty_dirs_for_new_files(snap.latest, backed_up);
    std::error_code ec;
    if (snap.had_manifest) {
        fs::rename(to_path(snap.saved_manifest), to_path(snap.manifest), ec);
        if (ec) record_problem = "\nThe earlier restore record could not be put back (" + ec.message() + ").";
        // What this install held beside the record's copies stays held: it was never in "latest".
    } else if (!copies_left.empty() && rp) {
        // No backup is left without its record: it names just the copies, which a restore or the
        // next install takes up.
        try {
            Json& m = rp->manifest();
            m[FAILED_INSTALL_BACKUP_FIELD] = true;  // the component is not installed
            m.erase(PLACED_FILES_FIELD);
            m["overwritten_files"] = Json(copies_left);
            m["new_files"] = m["removed_files"] = Json::array();
            m[CREATED_FOLDERS_FIELD] = Json::array();
            std::vector<std::string> read_only;
            for (const std::string& rel : rp->read_only_files())
                for (const std::string& left : copies_left)
                    if (windows_name_key(left) == windows_name_key(rel)) read_only.push_back(rel);
            if (read_only.empty()) m.erase(READ_ONLY_FILES_FIELD);
            else m[READ_ONLY_FILES_FIELD] = Json(read_only);
            save_json_file(snap.manifest, m);
            if (!own_left.empty())
                record_problem = "\nThe Hub's copies of these game files in its backup folder could not be removed: " +
                                 comma_list(own_left) + ". Its restore record keeps them until the next start removes them.";
            if (adopted)
                record_problem += "\nThe Hub's backup folder held copies of the game's files that an earlier install "
                                  "left without a record; a record names them now, and the next install of " +
                                  info_.component_label + " takes them up.";
        } catch (const std::exception& e) {
            record_problem = "\nThe restore record of the backup left could not be written (" + user_failure_text(e) + ").";
        }
    } else if (exists_no_follow(snap.manifest)) {
        remove_one_path(snap.manifest, ec);
    }
    if (!snap.had_latest) fs::remove(to_path(snap.latest), ec);  // only when empty
    // A backup left in the game folder is a change there, however small.
    const char* nothing = !touched.empty()       ? "\n\nNothing was installed: the files already copied were put back."
                          : copies_left.empty() ? "\n\nNothing was installed; the game folder was not changed."
                                                : "\n\nNothing was installed; the game's files were not changed.";
    throw HubError(cause + nothing + record_problem);
}

}  // namespace hub
