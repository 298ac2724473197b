#include "core/restore_point.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "core/clock.h"
#include "core/fs_util.h"
#include "core/game_build.h"
#include "core/held_copies.h"
#include "core/hub_owned_folder.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/placed_record.h"
#include "core/restore_point_internal.h"
#include "core/safe_replace.h"
#include "core/unrecorded_removal.h"
#include "core/work_journal.h"
#include "core/write_guard.h"
#include "core/writers/json_file.h"
#include "core/writers/mod_files.h"
#include "platform/platform.h"

namespace hub {

using namespace restore_detail;

namespace {

std::size_t depth_of(const std::string& rel) { return split_path_components(rel).size(); }

// A file put back under its name only once it is complete; `partial` is the name the
// restore's journal gave its copy beside it. Windows replaces no read-only file: what stands
// there loses the mark for the change, and the original gets it back when it had it; both marks
// are journalled first, so a kill between sets them at the next start, each on its own file.
void put_back_file(const std::string& src, const std::string& dst, const std::string& partial, bool read_only,
                   WorkJournal& journal, const std::function<std::string()>& shown) {
    try {
        // The next start removes it only as what this copy made, noted before it is filled, and
        // where no birth time proves the file, by its bytes: the beginning of `src` while cut
        // off, its digest once filled.
        std::string sha256;
        copy_file_with_dirs(
            src, partial,
            [&](const std::string& made, const platform::FileIdentity& id) { journal.note_made(made, id, src); }, &sha256);
        journal.note_filled(partial, sha256);
        // The mark that goes back is the record's, not the one the copy's own file has.
        if (!read_only && platform::file_is_read_only(partial) && !platform::set_file_read_only(partial, false))
            throw HubError("The hub's copy " + partial + " is read-only and its mark could not be taken off.");
    } catch (const TargetTakenError&) {
        throw;  // what stands at the partial name is not the hub's
    } catch (...) {
        std::error_code ec;
        remove_one_path(partial, ec);
        throw;
    }
    rename_partial_over(partial, dst, journal, read_only, [&](const std::error_code& ec) {
        const std::string name = shown();
        return change_failure_text(dst, "Could not put " + name + " back", ec, name);
    });
    if (read_only && !platform::set_file_read_only(dst, true))
        throw HubError("The file " + dst + " is back, but its read-only mark could not be set again.");
}

// A restore whose files are back but whose clean-up is left for the next start says so.
constexpr const char* RESTORE_CLEANUP_LEFT_FIELD = "cleanup_left";
void note_restore_cleanup_left(Json& manifest, const std::vector<std::string>& left) {
    if (!left.empty()) manifest[RESTORE_CLEANUP_LEFT_FIELD] = to_json_list(left);
}

// Each of the game's other active restore points' records, changed by `edit` and saved when it
// answers true; one that cannot be read or saved is left as it is.
void edit_other_records(const std::string& game_root, const std::string& component_key,
                        const std::function<bool(Json&)>& edit) {
    for (const std::string& other : component_folders(game_root)) {
        if (other == component_key) continue;
        const std::string path = get_restore_manifest_path(game_root, other);
        try {
            Json m = load_json_file(path, Json());
            if (manifest_is_active(m) && !manifest_left_by_failed_install(m) && edit(m)) save_json_file(path, m);
        } catch (...) {
            note_ignored_failure();
        }
    }
}

// Gives folders a restore could not remove yet (something is still in them) to the game's
// other active restore points, so the last of them to be restored removes them.
void hand_over_folders(const std::string& game_root, const std::string& component_key,
                       const std::vector<std::string>& folders) {
    if (folders.empty()) return;
    edit_other_records(game_root, component_key, [&](Json& m) {
        std::vector<std::string> list = string_list(m, CREATED_FOLDERS_FIELD);
        bool changed = false;
        for (const std::string& f : folders)
            if (!list_has(list, f)) list.push_back(f), changed = true;
        if (changed) m[CREATED_FOLDERS_FIELD] = to_json_list(list);
        return changed;
    });
}

// What a restore leaves at paths another restore point decides: its word on what the hub put
// there goes to the others that name them, so the file stays the hub's once its record is gone.
void hand_over_placed(const std::string& game_root, const std::string& component_key, const Json& manifest,
                      const std::vector<std::string>& rels) {
    if (rels.empty()) return;
    PlacedMap own;
    add_placed(own, manifest);
    if (own.empty()) return;
    edit_other_records(game_root, component_key, [&](Json& m) {
        std::set<std::string> named;
        for (const char* field : {"overwritten_files", "new_files", "removed_files"})
            for (const std::string& rel : string_list(m, field)) named.insert(rel_key(rel));
        Json& placed = m[PLACED_FILES_FIELD];
        if (!placed.is_object()) placed = Json::object();
        bool changed = false;
        for (const std::string& rel : rels) {
            const auto [from, to] = own.equal_range(rel_key(rel));
            if (from == to || !named.count(rel_key(rel))) continue;
            std::string at = rel;  // the other record's own spelling of the name
            for (auto it = placed.begin(); it != placed.end(); ++it)
                if (rel_key(it.key()) == rel_key(rel)) at = it.key();
            Json all = Json::array();
            if (placed.contains(at)) {
                if (placed[at].is_array()) all = placed[at];
                else all.push_back(placed[at]);
            }
            for (auto it = from; it != to; ++it)
                if (std::find(all.begin(), all.end(), it->second) == all.end()) all.push_back(it->second), changed = true;
            placed[at] = all;
        }
        return changed;
    });
}

constexpr const char* RESTORE_IN_USE_ENDING = "Nothing was restored; the game folder was not changed.";

void add_restore_target(std::vector<std::string>& out, const std::string& path) {
    if (!path.empty() && is_real_file(to_path(path))) out.push_back(path);
}

// What the game-wide restore asks of one restore point, by rel_key.
struct RestoreChoices {
    std::set<std::string> leave;        // another restore point decides this path: not touched
    std::set<std::string> delete_copy;  // its copy is a hub file: the path is deleted, not put back
    // What every component put there, read before the first of them came off.
    const std::multimap<std::string, Json>* placed = nullptr;
    bool over_changed = false;  // the user's word: files changed since the install are put back too
};

// `also_named`: the journal of a wider work (the game-wide restore) that names what stays too, so
// the next start names it after a kill once this restore's own record is gone.
Json restore_one(const std::string& game_root, const std::string& component_key, const RestoreChoices* choices,
                 WorkJournal* also_named = nullptr);
Json settle_copies_only_record(const std::string& game_root, const std::string& component_key, const Json& manifest);

// A restore's answer: the files it kept as they are ({"file", "copy"} each), and their paths.
constexpr const char* CHANGED_KEPT_FIELD = "changed_kept";
constexpr const char* KEPT_FILES_FIELD = "kept_files";

// `owner_unknown`: the record does not say what the hub put there, so the file was kept as the
// user's without proof either way.
constexpr const char* KEPT_REASON_COPY_MISSING = "copy_missing";
constexpr const char* KEPT_REASON_OWN_FOLDER = "own_folder";
Json kept_entry(const std::string& file, const std::string& copy, bool owner_unknown = false,
                KeptReason reason = KeptReason::Changed) {
    Json entry{{"file", file}, {"copy", copy}};
    if (owner_unknown) entry["owner_unknown"] = true;
    if (reason == KeptReason::CopyMissing) entry["reason"] = KEPT_REASON_COPY_MISSING;
    if (reason == KeptReason::OwnFolder) entry["reason"] = KEPT_REASON_OWN_FOLDER;
    return entry;
}

}  // namespace

std::vector<HeldFile> restore_held(const Json& restore_answer) {
    std::vector<HeldFile> out;
    const Json named = json_field(restore_answer, HELD_NAMED_FIELD);
    for (const Json& h : named.is_array() ? named : Json::array())
        if (std::optional<HeldFile> f = held_file_of_entry(h)) out.push_back(std::move(*f));
    return out;
}

std::vector<KeptFile> restore_kept(const Json& restore_answer) {
    std::vector<KeptFile> out;
    if (!restore_answer.is_object()) return out;
    const auto it = restore_answer.find(CHANGED_KEPT_FIELD);
    if (it == restore_answer.end() || !it->is_array()) return out;
    for (const Json& entry : *it) {
        if (!entry.is_object()) continue;
        const auto file = entry.find("file");
        const auto copy = entry.find("copy");
        if (file == entry.end() || !file->is_string()) continue;
        const auto unknown = entry.find("owner_unknown");
        const Json reason = json_field(entry, "reason");
        out.push_back({file->get<std::string>(), copy != entry.end() && copy->is_string() ? copy->get<std::string>() : "",
                       unknown != entry.end() && unknown->is_boolean() && unknown->get<bool>(),
                       reason == Json(KEPT_REASON_COPY_MISSING) ? KeptReason::CopyMissing
                       : reason == Json(KEPT_REASON_OWN_FOLDER) ? KeptReason::OwnFolder
                                                                 : KeptReason::Changed});
    }
    return out;
}

std::vector<std::string> restore_kept_files(const Json& restore_answer) {
    return restore_answer.is_object() ? string_list(restore_answer, KEPT_FILES_FIELD) : std::vector<std::string>{};
}

std::vector<std::string> restore_cleanup_left_items(const Json& restore_answer) {
    std::vector<std::string> out;
    if (!restore_answer.is_object()) return out;
    for (const std::string& item : string_list(restore_answer, RESTORE_CLEANUP_LEFT_FIELD)) {
        // The error is the last bracketed part; a path may hold brackets of its own ("(x86)").
        std::size_t open = std::string::npos;
        if (!item.empty() && item.back() == ')') {
            int depth = 0;
            for (std::size_t i = item.size(); i-- > 0;) {
                if (item[i] == ')') ++depth;
                if (item[i] == '(' && --depth == 0) {
                    open = i;
                    break;
                }
            }
        }
        if (open == std::string::npos || open < 2 || item[open - 1] != ' ')
            out.push_back(item + " (left for the next start)");
        else
            out.push_back(item.substr(0, open - 1) + " (left for the next start: " +
                          item.substr(open + 1, item.size() - open - 2) + ")");
    }
    return out;
}

std::string restore_cleanup_left_note(const std::vector<std::string>& items) {
    if (items.empty()) return {};
    std::string out = "\n\nThe files are back. The Hub finishes its own clean-up at the next start:";
    for (const std::string& item : items) out += "\n" + item;
    return out;
}

std::string restore_answer_note(const Json& restore_answer) {
    return kept_files_note(restore_kept(restore_answer)) +
           restore_cleanup_left_note(restore_cleanup_left_items(restore_answer));
}

Json restore_component(const std::string& game_root, const std::string& component_key, bool over_changed_files) {
    finish_journaled_work_naming(game_root);  // what a kill left of an earlier try
    if (!over_changed_files) return restore_one(game_root, component_key, nullptr);
    RestoreChoices choices;
    choices.over_changed = true;
    return restore_one(game_root, component_key, &choices);
}

namespace {

// Where a name's copy to put back is, and the read-only mark that goes back with it.
struct CopySource {
    std::string path;
    bool read_only = false;
};

// The copy a restore puts back at a name: the earliest copy taken under the game's current
// build; where none was, or a build is not known, the first copy (what stood before the hub's
// first change). A file that changed with the build is the game's update; one that changed under
// the same build is a mod's rewrite or the player's edit, and the first copy goes back.
class CopyChoice {
public:
    CopyChoice(const Json& manifest, const HeldCopies& held, std::string latest, std::string build_now)
        : held_(held), latest_(std::move(latest)), build_now_(std::move(build_now)) {
        const Json builds = json_field(manifest, FIRST_COPY_BUILDS_FIELD);
        if (builds.is_object())
            for (auto b = builds.begin(); b != builds.end(); ++b)
                if (b.value().is_string()) first_builds_[rel_key(b.key())] = b.value().get<std::string>();
    }
    // `has_copy`: the record holds a first copy of it (else the hub found nothing there).
    CopySource source(const std::string& rel, bool has_copy, bool first_read_only) const {
        const std::vector<HeldCopy> copies = held_.of(rel);
        const auto b = first_builds_.find(rel_key(rel));
        if (const HeldCopy* c = held_.going_back(rel, has_copy, b == first_builds_.end() ? "" : b->second, build_now_))
            return {held_.path_of(*c), c->read_only};
        if (!has_copy) return {};
        const std::string first = safe_join_relative(latest_, rel);
        if (!first.empty() && is_real_file(to_path(first))) return {first, first_read_only};
        // Moved out of "latest" by a restore cut off before it ended.
        for (const HeldCopy& c : copies)
            if (c.first && is_real_file(to_path(held_.path_of(c)))) return {held_.path_of(c), c.read_only};
        return {};
    }

private:
    const HeldCopies& held_;
    std::string latest_, build_now_;
    std::map<std::string, std::string> first_builds_;
};

// The end of a restore whose files are in place: the held copies that are byte for byte what
// stands now go, the first copies that did not go back (`first_copies`) are moved from "latest"
// into the held store, and no held copy is a candidate of this record any more. Answers where
// each of those first copies is now, by rel_key.
std::map<std::string, std::string> hold_what_stays(HeldCopies& held, const std::string& latest, const Json& manifest,
                                                   const std::vector<std::string>& names,
                                                   const std::vector<std::string>& first_copies,
                                                   const std::set<std::string>& read_only) {
    held.settle(names);
    const Json builds = json_field(manifest, FIRST_COPY_BUILDS_FIELD);
    std::map<std::string, std::string> out;
    for (const std::string& rel : first_copies) {
        const std::string copy = safe_join_relative(latest, rel);
        if (!copy.empty() && is_real_file(to_path(copy))) {
            const Json build = json_field(builds, rel.c_str());
            const HeldCopy c = held.move_in(rel, copy, read_only.count(rel_key(rel)) != 0,
                                            build.is_string() ? build.get<std::string>() : std::string(), true);
            out[rel_key(rel)] = held.path_of(c);
            continue;
        }
        for (const HeldCopy& c : held.of(rel))
            if (c.first) out[rel_key(rel)] = held.path_of(c);
    }
    held.end_record();
    return out;
}

Json restore_one(const std::string& game_root, const std::string& component_key, const RestoreChoices* choices,
                 WorkJournal* also_named) {
    if (game_root.empty() || component_key.empty()) throw HubError(RESTORE_NO_MANIFEST_MESSAGE);
    const fs::path base = to_path(get_hub_backup_base(game_root, component_key));
    const std::string latest = get_restore_latest_dir(game_root, component_key);
    const std::string manifest_path = get_restore_manifest_path(game_root, component_key);

    if (const std::string link = link_on_restore_point_path(game_root, component_key); !link.empty())
        throw HubError("The hub's backup folder is reached through a link at " + link +
                       ". The hub does not write through links, so nothing was restored.");
    std::error_code ec;
    if (!fs::is_regular_file(to_path(manifest_path), ec)) throw HubError(RESTORE_NO_MANIFEST_MESSAGE);
    Json manifest = load_json_file(manifest_path, Json());
    if (!manifest.is_object() || manifest.empty()) throw HubError(RESTORE_UNREADABLE_MESSAGE);
    if (manifest_marked_restored(manifest) && exists_no_follow(to_path(latest))) {
        // Cut off after it was marked done: the files are back, only the copies are left.
        note_restore_cleanup_left(manifest, finish_restored(game_root, component_key, nullptr, &manifest));
        return manifest;
    }
    if (record_holds_copies_only(manifest)) return settle_copies_only_record(game_root, component_key, manifest);
    if (!manifest_is_active(manifest)) throw HubError(RESTORE_NOT_ACTIVE_MESSAGE);
    if (!fs::is_directory(to_path(latest), ec)) throw HubError(RESTORE_NO_BACKUP_DIR_MESSAGE);

    const ManifestLists lists = read_checked_lists(manifest, game_root, latest);
    std::set<std::string> read_only;
    for (const std::string& rel : string_list(manifest, READ_ONLY_FILES_FIELD)) read_only.insert(rel_key(rel));
    const std::vector<std::string> folders = read_checked_folders(manifest, game_root);
    const auto chosen = [&](const std::set<std::string>* set, const std::string& rel) {
        return choices && set->count(rel_key(rel)) != 0;
    };
    // Which copy of a name goes back, where a reinstall held today's file beside the first copy.
    HeldCopies held(game_root, component_key);
    const CopyChoice copy_choice(manifest, held, latest, game_build_of(game_root));
    const auto source_of = [&](const std::string& rel, bool has_copy) -> CopySource {
        if (choices && chosen(&choices->delete_copy, rel)) return {};
        return copy_choice.source(rel, has_copy, read_only.count(rel_key(rel)) != 0);
    };
    // What stands at a name that is not what the hub put there is the user's: left as it is.
    const PlacedMap placed =
        choices && choices->placed ? *choices->placed : placed_in_game(game_root, component_key, &manifest);
    ContentDigests digests;
    std::set<std::string> users, unknown_owner;
    // What stands at each name, read once for the owner decision and the check for files in use.
    std::map<std::string, fs::file_type> found;
    for (const auto* list : {&lists.overwritten, &lists.added, &lists.removed}) {
        const bool has_copy = list != &lists.added;
        for (const std::string& rel : *list) {
            const fs::file_type type = file_type_no_follow(to_path(lists.game_path(rel)));
            found[rel] = type;
            const std::string copy = source_of(rel, has_copy).path;
            // Another component's file under its copy is none of the game's.
            const bool had_file = has_copy && !(choices && chosen(&choices->delete_copy, rel));
            if (!(choices && (choices->over_changed || chosen(&choices->leave, rel))) &&
                users_file(lists.game_path(rel), type, rel, placed, digests, copy, had_file)) {
                users.insert(rel_key(rel));
                // The record does not say what the hub put there: kept, and said so (a name the hub
                // created has no copy to be unsure of).
                if (had_file && owner_unknown_at(game_root, rel, placed, digests)) unknown_owner.insert(rel_key(rel));
            }
        }
    }
    const auto is_users = [&](const std::string& rel) { return users.count(rel_key(rel)) != 0; };
    // A file the game holds can be neither put back nor deleted: found before anything changes.
    std::vector<std::string> present;
    for (const auto* list : {&lists.overwritten, &lists.added, &lists.removed})
        for (const std::string& rel : *list)
            if (!(choices && chosen(&choices->leave, rel)) && !is_users(rel) && found[rel] == fs::file_type::regular)
                present.push_back(lists.game_path(rel));
    refuse_files_in_use(present, RESTORE_IN_USE_ENDING, game_root);
    // Relative paths kept as they are, and whether the restore point holds a copy from before the
    // install (named once it is held, see hold_what_stays).
    struct KeptName {
        std::string rel;
        bool has_copy;
        KeptReason reason;
    };
    std::vector<KeptName> kept_names;
    const auto keep = [&](const std::string& rel, bool has_copy, KeptReason reason = KeptReason::Changed) {
        kept_names.push_back({rel, has_copy, reason});
    };

    std::vector<std::string> failures;
    std::vector<std::string> skipped;  // listed, but no copy was kept: nothing to put back
    ManifestLists remaining;
    struct Deletion {
        std::string rel;
        std::vector<std::string>* left;  // the list it stays in when it cannot be deleted
    };
    std::vector<Deletion> deletions;
    struct PutBack {
        std::string rel, src, dst;
        std::vector<std::string>* left;
        bool read_only;
    };
    std::vector<PutBack> put_backs;
    std::vector<std::string> linked_copies;  // copies in "latest" that are links: refused
    const auto plan_put_back = [&](const std::vector<std::string>& rels, std::vector<std::string>& left) {
        for (const std::string& rel : rels) {
            if (choices && chosen(&choices->leave, rel)) continue;
            if (is_users(rel)) {
                // Its copy from before the install stays, unless it is another component's file.
                const bool has_copy = !source_of(rel, true).path.empty();
                const bool others = choices && chosen(&choices->delete_copy, rel);
                keep(rel, has_copy, has_copy || others ? KeptReason::Changed : KeptReason::CopyMissing);
                left.push_back(rel);
                continue;
            }
            if (choices && chosen(&choices->delete_copy, rel)) {
                deletions.push_back({rel, &left});
                continue;
            }
            const CopySource src = source_of(rel, true);
            // A copy that is a link would put what it points at into the game: nothing goes through it.
            if (const std::string first = safe_join_relative(latest, rel); platform::is_link_path(first)) {
                linked_copies.push_back(first);
                continue;
            }
            if (src.path.empty()) {
                skipped.push_back(rel);
                left.push_back(rel);  // named again by the restore that completes
                // The hub's own file stays where its copy was deleted by hand: named, not passed over.
                if (found[rel] == fs::file_type::regular) keep(rel, false, KeptReason::CopyMissing);
                continue;
            }
            put_backs.push_back({rel, src.path, lists.game_path(rel), &left, src.read_only});
        }
    };
    plan_put_back(lists.overwritten, remaining.overwritten);
    plan_put_back(lists.removed, remaining.removed);
    for (const std::string& rel : lists.added) {
        if (choices && chosen(&choices->leave, rel)) continue;
        if (is_users(rel)) {
            keep(rel, false);
            remaining.added.push_back(rel);
        } else if (const CopySource src = source_of(rel, false); !src.path.empty()) {
            // A file held beside the name the hub created, taken under the game's build: it goes back.
            put_backs.push_back({rel, src.path, lists.game_path(rel), &remaining.added, src.read_only});
        } else {
            deletions.push_back({rel, &remaining.added});
        }
    }
    if (!linked_copies.empty()) {
        std::string names;
        for (const std::string& l : linked_copies) names += "\n" + l;
        throw HubError("The hub's backup holds links where its copies of the game's files should be, so nothing was "
                       "restored (the Hub puts nothing back through a link):" + names);
    }

    // Each copy is written beside its file under a name the journal holds before the first.
    WorkJournal journal("restore " + component_key, manifest_game_key(manifest), {game_root});
    journal.note_restore_points(game_root, manifest_backup_origin(manifest));
    // The user's files that stay are named before the first change: the next start names them
    // after a kill, also once the restore is marked done and its answer never reached the user.
    {
        std::vector<std::pair<std::string, std::string>> staying;
        for (const KeptName& k : kept_names)
            staying.emplace_back(path_as_on_disk(game_root, k.rel), kept_file_why({"", "", false, k.reason}));
        journal.note_named(staying);
        if (also_named) also_named->note_named(staying);
    }
    std::vector<std::string> targets;
    for (const auto* list : {&lists.overwritten, &lists.added, &lists.removed})
        for (const std::string& rel : *list) targets.push_back(lists.game_path(rel));
    std::vector<std::string> dsts;
    for (const PutBack& p : put_backs) dsts.push_back(p.dst);
    const std::map<std::string, std::string> partials = partial_names_beside(dsts, targets);
    std::vector<std::string> noted;
    for (const auto& [dst, partial] : partials) noted.push_back(partial);
    journal.note_created(noted);
    for (const PutBack& p : put_backs) {
        // Named as the disk spells it, not as the package did when it was recorded; it reads the
        // folders, so only a failure asks it.
        const auto shown = [&] { return path_as_on_disk(game_root, p.rel); };
        try {
            put_back_file(p.src, p.dst, partials.at(p.dst), p.read_only, journal, shown);
        } catch (const std::exception& ex) {
            failures.push_back(path_utf8(relative_to(to_path(shown()), to_path(game_root))) + " (" +
                               user_failure_text(ex) + ")");
            p.left->push_back(p.rel);
        }
    }

    std::vector<std::string> deleted;
    for (const Deletion& d : deletions) {
        const fs::path p = to_path(lists.game_path(d.rel));
        std::error_code e;
        if (!fs::is_regular_file(fs::symlink_status(p, e))) {
            deleted.push_back(d.rel);  // gone already; its folders may still be left
            continue;
        }
        remove_one_path(path_utf8(p), e);
        if (e) {
            failures.push_back(d.rel + " (" + (platform::file_in_use(path_utf8(p)) ? FILE_IN_USE_REASON : e.message()) + ")");
            d.left->push_back(d.rel);
        } else {
            deleted.push_back(d.rel);
        }
    }

    // Only the folders the installs created go, deepest first, once empty. One that could
    // not be removed stays recorded, and the files below it stay listed, so the next try
    // removes it too.
    std::vector<std::string> ordered = folders;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const std::string& a, const std::string& b) { return depth_of(a) > depth_of(b); });
    std::vector<std::string> folders_left, still_in_use;
    for (const std::string& rel : ordered) {
        const fs::path p = to_path(safe_join_relative(game_root, rel));
        if (!is_real_folder(p)) continue;
        std::error_code e;
        if (!fs::is_empty(p, e) || e) {
            folders_left.push_back(rel);
            still_in_use.push_back(rel);
            continue;
        }
        remove_one_path(path_utf8(p), e);
        if (!e) continue;
        failures.push_back(rel + " (" + e.message() + ")");
        folders_left.push_back(rel);
        const std::string prefix = rel_key(rel) + "/";
        for (const std::string& f : deleted)
            if (rel_key(f).rfind(prefix, 0) == 0 && !list_has(remaining.added, f)) remaining.added.push_back(f);
    }

    if (!failures.empty()) {
        // Keep the restore point and every backup; list only what is still to do.
        manifest["overwritten_files"] = to_json_list(remaining.overwritten);
        manifest["new_files"] = to_json_list(remaining.added);
        manifest["removed_files"] = to_json_list(remaining.removed);
        if (manifest.contains(CREATED_FOLDERS_FIELD)) manifest[CREATED_FOLDERS_FIELD] = to_json_list(folders_left);
        std::string message = "Some files could not be restored. The restore point was kept, so the restore can be "
                              "tried again:";
        for (const auto& f : failures) message += "\n" + f;
        try {
            save_json_file(manifest_path, manifest);
        } catch (const std::exception& ex) {
            message += "\nThe restore manifest could not be updated: " + user_failure_text(ex);
        }
        throw RestoreIncompleteError(message, std::move(failures));
    }

    // Handed over before the restore is marked done, so a kill between the two repeats it.
    hand_over_folders(game_root, component_key, still_in_use);
    if (choices) {
        std::vector<std::string> left_to_others;
        for (const auto* list : {&lists.overwritten, &lists.added, &lists.removed})
            for (const std::string& rel : *list)
                if (chosen(&choices->leave, rel)) left_to_others.push_back(rel);
        hand_over_placed(game_root, component_key, manifest, left_to_others);
    }
    // Every copy that did not go back stays held, the first copies moved out of "latest" before
    // it goes; then the record ends.
    std::vector<std::string> names;
    for (const auto* list : {&lists.overwritten, &lists.added, &lists.removed})
        for (const std::string& rel : *list)
            if (!(choices && chosen(&choices->leave, rel))) names.push_back(rel);
    std::set<std::string> put_back_from_latest;
    for (const PutBack& p : put_backs)
        if (same_path(p.src, safe_join_relative(latest, p.rel))) put_back_from_latest.insert(rel_key(p.rel));
    // Where what went back is the game's update: a copy taken at the install right after the
    // game's build changed, as recorded when it was taken. The earliest copy under today's build
    // is an edit where the update's copy was deleted.
    std::set<std::string> update_put_back;
    for (const PutBack& p : put_backs)
        if (!put_back_from_latest.count(rel_key(p.rel)))
            for (const HeldCopy& c : held.of(p.rel))
                if (!c.first && !c.update_build.empty() && same_path(held.path_of(c), p.src))
                    update_put_back.insert(rel_key(p.rel));
    std::vector<std::string> first_copies;  // overwritten or removed, their copy the game's own
    for (const auto* list : {&lists.overwritten, &lists.removed})
        for (const std::string& rel : *list)
            if (!(choices && (chosen(&choices->leave, rel) || chosen(&choices->delete_copy, rel))) &&
                !put_back_from_latest.count(rel_key(rel)))
                first_copies.push_back(rel);
    const std::map<std::string, std::string> first_held =
        hold_what_stays(held, latest, manifest, names, first_copies, read_only);
    Json kept_texts = Json::array(), kept_files = Json::array();
    for (const KeptName& k : kept_names) {
        const auto at = first_held.find(rel_key(k.rel));
        const std::string copy = k.has_copy && at != first_held.end() ? at->second : std::string();
        kept_texts.push_back(
            kept_entry(path_as_on_disk(game_root, k.rel), copy, unknown_owner.count(rel_key(k.rel)) != 0, k.reason));
        kept_files.push_back(k.rel);
    }
    Json named = Json::array();
    std::set<std::string> put_back_at;
    for (const PutBack& p : put_backs) put_back_at.insert(rel_key(p.rel));
    std::vector<std::pair<std::string, std::string>> holding;
    for (const std::string& rel : names)
        for (const HeldCopy& c : held.of(rel)) {
            HeldFile h = held.named(c, lists.game_path(rel), put_back_at.count(rel_key(rel)) != 0);
            h.update_put_back = update_put_back.count(rel_key(rel)) != 0;
            named.push_back(held_named_entry(h));
            holding.emplace_back(h.copy, held_copy_why(h));
        }
    // Before the record ends: from here on only the journal names them after a kill.
    journal.note_held(holding);
    if (also_named) also_named->note_held(holding);
    // What went back is the game's own; its record ends here, and a later removal still knows it.
    std::vector<std::string> put_back_names;
    for (const PutBack& p : put_backs) put_back_names.push_back(p.rel);
    remember_put_back_originals(game_root, put_back_names);
    manifest["restore_available"] = false;
    manifest["restored_at"] = now_epoch();
    manifest["skipped_files"] = to_json_list(skipped);
    save_json_file(manifest_path, manifest);
    note_restore_cleanup_left(manifest, finish_restored(game_root, component_key, nullptr, &manifest));
    if (!kept_texts.empty()) {
        manifest[CHANGED_KEPT_FIELD] = kept_texts;
        manifest[KEPT_FILES_FIELD] = kept_files;
    }
    if (!named.empty()) manifest[HELD_NAMED_FIELD] = named;
    return manifest;
}

}  // namespace

namespace restore_detail {

// A restore of a record that holds copies and no install (a failed install's, a restore's
// kept copies): nothing goes back over the game's files. The copies of files the game holds
// unchanged go; the rest are named as kept.
// A kept record an earlier version of this build left (the copies a restore kept in "latest"
// under a manifest not restorable): an earlier build takes it for a finished restore and deletes
// the copies. Those copies that are not byte for byte the game's file move into the held store,
// and the record ends. Answers the held copies, by relative path, named for what they are.
std::vector<std::pair<std::string, HeldFile>> hold_kept_record(const std::string& game_root,
                                                               const std::string& component_key, const Json& manifest,
                                                               std::vector<std::string>& removed) {
    std::vector<std::pair<std::string, HeldFile>> out;
    finish_failed_install_backup(game_root, component_key, manifest, removed);
    const std::string manifest_path = get_restore_manifest_path(game_root, component_key);
    Json now = load_json_file(manifest_path, Json());
    if (!manifest_kept_by_restore(now)) return out;
    const std::string latest = get_restore_latest_dir(game_root, component_key);
    const ManifestLists lists = read_checked_lists(now, game_root, latest);
    std::set<std::string> read_only;
    for (const std::string& rel : string_list(now, READ_ONLY_FILES_FIELD)) read_only.insert(rel_key(rel));
    HeldCopies held(game_root, component_key);
    for (const std::string& rel : lists.overwritten) {
        const std::string copy = safe_join_relative(latest, rel);
        if (!is_real_file(to_path(copy))) continue;
        const HeldCopy c = held.move_in(rel, copy, read_only.count(rel_key(rel)) != 0, "", false);
        out.emplace_back(rel, held.named(c));
    }
    held.end_record();
    now.erase(KEPT_BY_RESTORE_FIELD);
    now["restore_available"] = false;
    save_json_file(manifest_path, now);
    finish_restored(game_root, component_key, &removed);
    return out;
}

}  // namespace restore_detail

namespace {

Json settle_copies_only_record(const std::string& game_root, const std::string& component_key, const Json& manifest) {
    std::vector<std::string> removed;
    if (manifest_kept_by_restore(manifest)) {
        Json answer = manifest;
        answer.erase(KEPT_BY_RESTORE_FIELD);
        Json texts = Json::array(), files = Json::array(), named = Json::array();
        for (const auto& [rel, held] : hold_kept_record(game_root, component_key, manifest, removed)) {
            texts.push_back(kept_entry(path_as_on_disk(game_root, rel), held.copy));
            files.push_back(rel);
            named.push_back(held_named_entry(held));
        }
        answer["restore_available"] = false;
        answer[CHANGED_KEPT_FIELD] = texts;
        answer[KEPT_FILES_FIELD] = files;
        if (!named.empty()) answer[HELD_NAMED_FIELD] = named;
        return answer;
    }
    finish_failed_install_backup(game_root, component_key, manifest, removed);
    const std::string latest = get_restore_latest_dir(game_root, component_key);
    const Json now = load_json_file(get_restore_manifest_path(game_root, component_key), Json());
    const bool stays = now.is_object() && !now.empty();
    Json answer = stays ? now : manifest;
    if (!stays) answer.erase(FAILED_INSTALL_BACKUP_FIELD), answer.erase(KEPT_BY_RESTORE_FIELD);
    Json texts = Json::array(), files = Json::array();
    if (now.is_object() && !now.empty()) {
        for (const std::string& rel : string_list(now, "overwritten_files")) {
            const std::string copy = safe_join_relative(latest, rel);
            if (copy.empty() || !is_real_file(to_path(copy))) continue;
            texts.push_back(kept_entry(path_as_on_disk(game_root, rel), copy));
            files.push_back(rel);
        }
    }
    answer["restore_available"] = false;
    answer[CHANGED_KEPT_FIELD] = texts;
    answer[KEPT_FILES_FIELD] = files;
    return answer;
}

struct GameRestorePoint {
    std::string key;
    Json manifest;
    double installed_at = 0;
};

double installed_at_of(const Json& m) {
    const auto it = m.find("installed_at");
    return it != m.end() && it->is_number() ? it->get<double>() : 0.0;
}

}  // namespace

std::vector<std::string> game_restore_point_files(const std::string& game_root) {
    std::vector<std::string> out;
    try {
        for (const std::string& key : component_folders(game_root)) {
            const Json m = load_json_file(get_restore_manifest_path(game_root, key), Json());
            if (!manifest_is_active(m) || manifest_left_by_failed_install(m)) continue;
            for (const char* field : {"overwritten_files", "new_files", "removed_files"})
                for (const std::string& rel : string_list(m, field))
                    add_restore_target(out, safe_join_relative(game_root, rel));
        }
    } catch (...) {
        note_ignored_failure();
    }
    return out;
}

std::string changed_files_note(const std::vector<std::string>& changed, std::size_t max_listed) {
    if (changed.empty()) return {};
    std::string out = "\n\n" + std::to_string(changed.size()) +
                      " file(s) changed since the Hub installed them (a game update or your own edit). The Hub "
                      "keeps them as they are and names them when it is done:";
    for (std::size_t i = 0; i < changed.size() && i < max_listed; ++i) out += "\n" + changed[i];
    if (changed.size() > max_listed) out += "\n...and " + std::to_string(changed.size() - max_listed) + " more.";
    return out;
}

std::vector<std::string> game_files_changed_since_install(const std::string& game_root) {
    std::vector<std::string> out;
    try {
        // Each record is parsed once (one of thousands of names takes long): for the words and the names.
        std::vector<std::pair<std::string, Json>> records;
        for (const std::string& key : component_folders(game_root)) {
            try {
                records.emplace_back(key, load_json_file(get_restore_manifest_path(game_root, key), Json()));
            } catch (...) {
                note_ignored_failure();  // an unreadable record names nothing
            }
        }
        PlacedMap placed;
        for (const auto& [key, m] : records)
            if (manifest_is_active(m) && !manifest_left_by_failed_install(m))
                for (auto& [rel, word] : placed_words_of_record(m, get_restore_manifest_path(game_root, key)))
                    placed.emplace(rel_key(rel), std::move(word));
        ContentDigests digests;
        std::set<std::string> seen;
        for (const auto& [key, m] : records) {
            const std::string latest = get_restore_latest_dir(game_root, key);
            const bool copies_only = record_holds_copies_only(m);
            if (!copies_only && !manifest_is_active(m)) continue;
            // A folder a swap kept whole (the user's own) comes back whole: none of it is a changed game file.
            if (m.is_object() && m.contains(KEPT_FOLDER_FIELD) && m.at(KEPT_FOLDER_FIELD) == Json(true)) continue;
            for (const char* field : {"overwritten_files", "new_files", "removed_files"}) {
                for (const std::string& rel : string_list(m, field)) {
                    const std::string file = safe_join_relative(game_root, rel), copy = safe_join_relative(latest, rel);
                    if (file.empty() || copy.empty() || !seen.insert(rel_key(rel)).second) continue;
                    const bool changed = copies_only ? is_real_file(to_path(file)) && is_real_file(to_path(copy)) &&
                                                           !restore_copy_matches(copy, file)
                                                     : users_file_at(game_root, rel, placed, digests,
                                                                     std::string(field) == "new_files" ? "" : copy,
                                                                     std::string(field) != "new_files");
                    if (changed) out.push_back(file);
                }
            }
        }
    } catch (...) {
        note_ignored_failure();
    }
    return out;
}

GameRestoreResult restore_game_restore_points(const std::string& game_root) {
    GameRestoreResult result;
    finish_journaled_work_naming(game_root);  // what a kill left of an earlier try
    std::vector<GameRestorePoint> points;
    std::vector<std::string> copies_only;  // records of copies and no install: nothing goes back
    // What a restore kept because it changed since the install; its copy, when it stays, keeps
    // "Backup" too.
    const auto take_kept = [&](const Json& answer) {
        for (KeptFile& k : restore_kept(answer)) result.kept.push_back(std::move(k));
        for (const std::string& rel : string_list(answer, KEPT_FILES_FIELD))
            if (!list_has(result.originals, rel)) result.originals.push_back(rel);
        if (record_holds_copies_only(answer)) result.all_restored = false;
        // The copies that did not go back stay held, and with them "Backup".
        for (HeldFile& h : restore_held(answer)) {
            result.held.push_back(std::move(h));
            result.all_restored = false;
        }
    };
    for (const std::string& key : component_folders(game_root)) {
        const Json m = load_json_file(get_restore_manifest_path(game_root, key), Json());
        if (m.is_object() && m.contains(KEPT_FOLDER_FIELD)) {
            // A folder of the user's a swap kept whole comes back only whole, once the hub's
            // folder at its place went (give_back_kept_folder): put back here file by file, it
            // would be mixed into the hub's. It stays, named as kept (no failure), and so does "Backup".
            result.all_restored = false;
            const std::string latest = get_restore_latest_dir(game_root, key);
            const Json dirs = json_field(m, KEPT_FOLDER_DIRS_FIELD);
            const std::string name = dirs.is_array() && !dirs.empty() && dirs[0].is_string() ? dirs[0].get<std::string>()
                                                                                           : std::string();
            const std::string place = name.empty() ? std::string() : safe_join_relative(game_root, name);
            const std::string copy = name.empty() ? std::string() : safe_join_relative(latest, name);
            if (place.empty() || copy.empty())
                result.kept.push_back({latest, latest, false, KeptReason::OwnFolder});
            else
                result.kept.push_back({place, copy, false, KeptReason::OwnFolder});
            continue;
        }
        if (record_holds_copies_only(m)) {
            copies_only.push_back(key);
        } else if (manifest_is_active(m)) {
            points.push_back({key, m, installed_at_of(m)});
        } else if (manifest_marked_restored(m)) {
            finish_restored(game_root, key);
        } else if (folder_holds_files(get_restore_latest_dir(game_root, key))) {
            result.all_restored = false;
            result.failed.push_back(key + " (its restore record is missing or unreadable, so its backup was kept)");
        } else if (!exists_no_follow(to_path(get_restore_manifest_path(game_root, key)))) {
            drop_unstarted_restore_point(game_root, key, std::nullopt);
        }
    }

    // Which restore point holds the game's own copy of each path: the earliest of those
    // that found a file there no other component had written.
    struct Holder {
        std::size_t point;
        std::string rel;
    };
    std::map<std::string, Holder> holders;
    std::map<std::string, std::set<std::size_t>> created_by;  // paths recorded as new, by point
    for (std::size_t i = 0; i < points.size(); ++i)
        for (const std::string& rel : string_list(points[i].manifest, "new_files")) created_by[rel_key(rel)].insert(i);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Json& m = points[i].manifest;
        const bool has_layer_record = m.contains(LAYERED_FILES_FIELD);
        std::set<std::string> layered;
        for (const std::string& rel : string_list(m, LAYERED_FILES_FIELD)) layered.insert(rel_key(rel));
        for (const char* field : {"overwritten_files", "removed_files"}) {
            for (const std::string& rel : string_list(m, field)) {
                const std::string key = rel_key(rel);
                if (layered.count(key)) continue;
                // A record from before layers were noted: a file another component created is its.
                if (!has_layer_record && std::string(field) == "overwritten_files") {
                    const auto c = created_by.find(key);
                    if (c != created_by.end() && (c->second.size() > 1 || !c->second.count(i))) continue;
                }
                const auto h = holders.find(key);
                if (h == holders.end() || points[i].installed_at < points[h->second.point].installed_at)
                    holders[key] = {i, rel};
            }
        }
    }
    for (const auto& [key, h] : holders) result.originals.push_back(h.rel);
    // Every restore point's files are checked before the first of them is put back.
    std::vector<std::string> present;
    for (const GameRestorePoint& p : points)
        for (const char* field : {"overwritten_files", "new_files", "removed_files"})
            for (const std::string& rel : string_list(p.manifest, field))
                add_restore_target(present, safe_join_relative(game_root, rel));
    refuse_files_in_use(present, RESTORE_IN_USE_ENDING, game_root);
    if (points.empty()) {
        std::vector<std::string> removed, failed;
        remove_hub_part_of_backup(game_root, {}, removed, failed);
    }

    std::vector<std::size_t> order(points.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (points[a].installed_at != points[b].installed_at) return points[a].installed_at > points[b].installed_at;
        return points[a].key > points[b].key;
    });
    const PlacedMap placed = placed_in_game(game_root);
    // Names what each restore keeps and holds as it goes: a kill in a later one leaves the next
    // start naming the earlier ones' too, whose own records are gone.
    WorkJournal named_journal("restore every component", points.empty() ? std::string() : manifest_game_key(points[0].manifest),
                              {game_root});
    for (const std::size_t i : order) {
        RestoreChoices choices;
        choices.placed = &placed;
        const Json& m = points[i].manifest;
        std::set<std::string> layered;
        for (const std::string& rel : string_list(m, LAYERED_FILES_FIELD)) layered.insert(rel_key(rel));
        const bool has_layer_record = m.contains(LAYERED_FILES_FIELD);
        for (const char* field : {"overwritten_files", "removed_files", "new_files"}) {
            const bool is_copy = std::string(field) != "new_files";
            for (const std::string& rel : string_list(m, field)) {
                const std::string key = rel_key(rel);
                const auto h = holders.find(key);
                if (h != holders.end()) {
                    // A copy that is no other component's file (the user's, put there between two
                    // installs) goes back first; the earlier record then meets it as the user's.
                    const bool own_original = is_copy && has_layer_record && !layered.count(key);
                    if (h->second.point != i && !own_original) choices.leave.insert(key);
                } else if (is_copy) {
                    choices.delete_copy.insert(key);
                }
            }
        }
        const std::string& key = points[i].key;
        try {
            const Json done = restore_one(game_root, key, &choices, &named_journal);
            result.restored.push_back(key);
            take_kept(done);
            for (const std::string& f : restore_cleanup_left_items(done)) result.failed.push_back(key + ": " + f);
        } catch (const RestoreIncompleteError& e) {
            result.all_restored = false;
            for (const std::string& f : e.failures()) result.failed.push_back(key + ": " + f);
        } catch (const std::exception& e) {
            result.all_restored = false;
            result.failed.push_back(key + " (" + user_failure_text(e) + ")");
        }
    }
    for (const std::string& key : copies_only) {
        try {
            take_kept(restore_one(game_root, key, nullptr));
        } catch (const std::exception& e) {
            result.all_restored = false;
            result.failed.push_back(key + " (" + user_failure_text(e) + ")");
        }
    }
    // A held record whose copies are all gone goes with them; one that names a place behind a
    // link stays, and is said.
    for (std::string& line : settle_held_records_after_removal(game_root)) {
        result.all_restored = false;
        result.failed.push_back(std::move(line));
    }
    return result;
}

std::map<std::string, std::string> partial_names_beside(const std::vector<std::string>& targets,
                                                        const std::vector<std::string>& also_reserved) {
    std::set<std::string> taken;  // compared as Windows does, without letter case
    for (const std::string& t : targets) taken.insert(ascii_lower(t));
    for (const std::string& t : also_reserved) taken.insert(ascii_lower(t));
    std::map<std::string, std::string> out;
    for (const std::string& target : targets) {
        if (target.empty() || out.count(target)) continue;
        const std::string name = free_name_beside(target, PARTIAL_FILE_SUFFIX, [&](const std::string& candidate) {
            return taken.count(ascii_lower(candidate)) != 0;
        });
        taken.insert(ascii_lower(name));
        out.emplace(target, name);
    }
    return out;
}

}  // namespace hub
