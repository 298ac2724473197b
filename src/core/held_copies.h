// The copies the hub holds of a component's files beside its restore point: today's file that a
// reinstall met at a name changed since the hub put its own there, and the first copies a
// restore did not put back. They are the user's: kept in "<component folder>/held/<n>/<rel>"
// with "held.json" beside, a record of their own that no restore point's clean-up removes (an
// earlier build's neither: it deletes only "latest", "staging", temporary saves and the
// manifest). A held copy goes only where its bytes are what stands at its name or an earlier
// copy of it (settle()), or on the user's word (drop_on_users_word()).
//
// The record is not trusted to point anywhere: an entry whose path passes a link (the slot
// itself or a folder inside it) is neither read, put back nor removed; two entries never share
// a slot, and a slot number is at most MAX_HELD_SLOT.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/removal_outcome.h"

namespace hub {

inline constexpr const char* HELD_DIR_NAME = "held";
inline constexpr const char* HELD_RECORD_FILE = "held.json";
// In held.json, by relative path in the game: the list of copies in the order taken, each
// {"copy": "held/<n>/<rel>" (relative to the component folder), "sha256", "size", "read_only"
// (the mark of the file it copies), "taken_at", "game_build", "beside", "first", "kind"
// ("before_first_install" or "found_changed"; absent in an earlier build's), "update_build", "copy_written"
// (the held file's write time when taken), "game_seen" ([size, write time] of the game's file
// when it was last found to differ), "filling" (true: named before its copy was whole), "moving"
// (true: moved in from its name by an install that writes its own file there next)}.
inline constexpr const char* HELD_COPIES_FIELD = "held_copies";
// The largest slot number the hub takes or trusts.
inline constexpr std::uint64_t MAX_HELD_SLOT = 999999999;

struct HeldCopy {
    std::string name;  // the relative path in the game it stands for
    std::string copy;  // relative to the component folder
    std::string sha256;
    std::uint64_t size = 0;
    bool read_only = false;
    double taken_at = 0;
    std::string game_build;  // "" when not known
    // Taken beside the active restore point's first copy by a reinstall: its restore may put it back.
    bool beside = false;
    // The active restore point's first copy itself, moved here by a restore not yet finished.
    bool first = false;
    // Its file is gone from the game and the user was told so once.
    bool said_gone = false;
    HeldKind kind = HeldKind::Earlier;
    // The build the game had updated to when it was found changed, noted when it was taken ("":
    // the same build as the copy before it, or not known).
    std::string update_build;
    // The held file's write time when it was taken: while it shows that time and size, the
    // record's digest stands for it.
    std::optional<std::int64_t> copy_written;
    // The game's file at the name when last found to differ: while it shows that size and (proved)
    // write time it is not read again.
    std::optional<std::pair<std::uint64_t, std::int64_t>> game_seen;
    // Its slot holds another entry's copy too (a record the hub did not write): never removed but
    // on the user's word. Not stored.
    bool shared_slot = false;
    // Moved in from its name by an install not yet done with it: while the name stays empty (the
    // install was cut off before its own file landed) the file goes back there (settle()).
    bool moving = false;
};

class HeldCopies {
public:
    // Reads the record; raises HubError when it is there but unreadable (nothing is then taken
    // or dropped) or when a link stands on its path.
    HeldCopies(const std::string& game_root, const std::string& component_key);

    // Every copy the record holds that the hub may use, in the order stored.
    const std::vector<HeldCopy>& copies() const { return copies_; }
    // The copies of `rel` in the order taken: the one from before the first install first.
    std::vector<HeldCopy> of(const std::string& rel) const;
    std::string path_of(const HeldCopy& c) const;
    // Whether a copy of `rel` holds `sha256` (of a file of `size` bytes).
    bool holds(const std::string& rel, const std::string& sha256, std::uint64_t size) const;
    // What the user is shown of `c`: `game_path` is the game's file ("" joins it), and
    // `other_put_back` whether another copy of its name went back in its place.
    HeldFile named(const HeldCopy& c, const std::string& game_path = {}, bool other_put_back = false) const;
    // The build the game had updated to when `c` was taken: its own, where the copy before it
    // (or the first copy's record) was taken under another; "" otherwise.
    std::string update_build_of(const HeldCopy& c) const;

    // The rule for two copies: the held copy a restore puts back at `rel` instead of the first
    // copy, or nullptr (the first copy goes back, or nothing where the game had no file there).
    // Only where the game had a file at the name before the hub's first install
    // (`game_had_file`) and its build changed since that copy (`first_build` against
    // `build_now`, both known) is the earliest copy taken under today's build the game's update.
    // A name the game never had a file at is never the game's: every copy there stays held.
    const HeldCopy* going_back(const std::string& rel, bool game_had_file, const std::string& first_build,
                               const std::string& build_now) const;
    // What the component's next restore (a full uninstall's too) puts back at `rel`, by that
    // rule and the record as it stands: a held copy, the restore point's first copy, or neither
    // (no restore is due, the hub created the name, another component's file was there, or
    // the copy is gone: the file standing there stays). `without`: held copies (their `copy`)
    // taken as gone, as a delete on the user's word would leave them. Only reads.
    struct NextBack {
        std::optional<HeldCopy> held;
        std::string first;  // the restore point's first copy, where it goes back
    };
    NextBack next_back(const std::string& rel, const std::vector<std::string>& without = {}) const;

    // Copies `file` (what stands at `rel` now) in, its digest taken in the copy's one read. The
    // record names the copy before its first byte, as not yet whole: a kill while it fills leaves
    // a record settle() drops with the cut copy, never a copy no record names.
    HeldCopy take(const std::string& rel, const std::string& file, const std::string& game_build, bool beside);
    // A reinstall's hold of a file found changed at `rel`: nothing when a held copy or
    // `first_copy` (the restore point's copy, "" for none) holds the same bytes. `sha256`: the
    // file's digest when the caller has it ("" reads it in the copy). With `move`, the file is
    // moved in by a rename (the install writes over it anyway): recorded first, so a kill
    // between leaves the record naming a copy not yet there (dropped by settle()) or the copy
    // in place and named, marked as moving until end_moves(): settle() puts it back while its
    // name is still empty. Where no rename can take it (another volume, a file held open) it is
    // copied as without `move`.
    std::optional<HeldCopy> hold_changed(const std::string& rel, const std::string& file, const std::string& game_build,
                                         const std::string& sha256 = {}, const std::string& first_copy = {},
                                         bool move = false);
    // Moves the hub's copy `copy` of `rel` in, recorded first, so a kill before the move leaves
    // it where the restore point's record names it. `first`: it is the restore point's first copy.
    HeldCopy move_in(const std::string& rel, const std::string& copy, bool read_only, const std::string& game_build,
                     bool first);
    // The restore point they stood beside is done: none is its candidate any more.
    void end_record();
    // The install that moved files in wrote its own at their names: none goes back any more.
    void end_moves();
    // A failed install's roll-back: the file moved in for `rel` goes back to its name (over the
    // install's own file there) with its read-only mark, and its entry is dropped. False, with
    // nothing changed, when it cannot be renamed back; the caller then copies it back.
    bool put_moved_back(const std::string& rel);
    // Drops each copy that is gone, or whose bytes are what stands at its name in `game_root` or
    // an earlier copy of the same name; answers the copies removed. Only names in `names` (all
    // when empty) are looked at. A game file is read at most once, and not at all while it
    // shows the size and write time of the hub's word for it or of its last look. `gone_said`:
    // a line for each copy that stays while its file is gone from the game (the user deleted
    // it), once per copy until the file is back, and once for each entry refused for a link.
    // The store's empty folders go too (remove_empty_held_folders).
    std::vector<std::string> settle(const std::vector<std::string>& names = {},
                                    std::vector<std::string>* gone_said = nullptr);
    // Drops each entry whose copy is gone (nothing stands at its place, no link on its way),
    // reading no file, then the store's empty folders: a record that names nothing goes.
    void drop_gone();
    // Deletes `c` (found by its copy path) and its entry: the user's word. Raises HubError, with
    // nothing changed, when it is not in the record, its record or bytes are no longer the size
    // and digest `c` was listed with, a link stands on its path, or it cannot be deleted.
    void drop_on_users_word(const HeldCopy& c);
    bool empty() const { return copies_.empty(); }
    // The entries the record names that the hub refuses to use (a link on the way, a place
    // outside its numbered slots), one line each saying why.
    std::vector<std::string> refused() const;

private:
    const HeldCopy* going_back_without(const std::string& rel, bool game_had_file, const std::string& first_build,
                                       const std::string& build_now, const std::vector<std::string>& without) const;
    void save();
    // Renames the moved-in copy `c` back to `file`, its mark set first so the rename carries it.
    bool rename_back(const HeldCopy& c, const std::string& file);
    std::string refused_line(const HeldCopy& c) const;
    const Json& manifest() const;
    std::string game_root_, component_key_, base_, record_;
    std::vector<HeldCopy> copies_;
    // Copies named before they were filled, by a take() a kill cut off (or under way): never
    // used; settle() removes each with its file.
    std::vector<HeldCopy> filling_;
    // Entries refused for a link on their path: kept in the record as they are, never used.
    std::vector<std::pair<HeldCopy, Json>> refused_;
    bool refused_said_ = false;
    mutable std::optional<Json> manifest_;
};

// The empty folders of the component's held store (its numbered slots and the folders in them),
// then the store's folder itself once empty: what is left once every copy in them went. Never
// follows a link; files stay. Never raises.
void remove_empty_held_folders(const std::string& game_root, const std::string& component_key);

// The end of a full uninstall of `game_root`: in each of its component folders, the held
// record's entries whose copies are gone go (drop_gone), a component folder and the hub's part
// of "Backup" left empty with them. Answers a line for each entry that stays while the hub
// refuses to use it (refused(): a link on its way), so the uninstall names it. Never raises.
std::vector<std::string> settle_held_records_after_removal(const std::string& game_root);

// A restore answer's entry naming a held copy, and back: the fields the words need travel with it.
Json held_named_entry(const HeldFile& held);
std::optional<HeldFile> held_file_of_entry(const Json& entry);

}  // namespace hub
