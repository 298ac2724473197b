// The copies the hub holds of a component's files beside its restore point: today's file that a
// reinstall met at a name changed since the hub put its own there, and the first copies a
// restore did not put back. They are the user's: kept in "<component folder>/held/<n>/<rel>"
// with "held.json" beside, a record of their own that no restore point's clean-up removes (an
// earlier build's neither: it deletes only "latest", "staging", temporary saves and the
// manifest). A held copy goes only where it is byte for byte what stands at its name or an
// earlier copy of it (settle()), or on the user's word.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"

namespace hub {

inline constexpr const char* HELD_DIR_NAME = "held";
inline constexpr const char* HELD_RECORD_FILE = "held.json";
// In held.json, by relative path in the game: the list of copies in the order taken, each
// {"copy": "held/<n>/<rel>" (relative to the component folder), "sha256", "size", "read_only"
// (the mark of the file it copies), "taken_at", "game_build", "beside", "first"}.
inline constexpr const char* HELD_COPIES_FIELD = "held_copies";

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
    // A first copy moved in from the restore point: what stood before the hub's first install.
    // False for today's file a reinstall held, and in records written before it was kept.
    bool before_install = false;
    // The record says which of the two it is (one written before the mark was kept does not).
    bool kind_known = true;
};

class HeldCopies {
public:
    // Reads the record; raises HubError when it is there but unreadable (nothing is then taken
    // or dropped) or when a link stands on its path.
    HeldCopies(const std::string& game_root, const std::string& component_key);

    const std::vector<HeldCopy>& copies() const { return copies_; }
    std::vector<HeldCopy> of(const std::string& rel) const;
    std::string path_of(const HeldCopy& c) const;
    // Whether a copy of `rel` holds `sha256` (of a file of `size` bytes).
    bool holds(const std::string& rel, const std::string& sha256, std::uint64_t size) const;

    // Copies `file` (what stands at `rel` now) in, recorded before it answers.
    HeldCopy take(const std::string& rel, const std::string& file, const std::string& game_build, bool beside);
    // Moves the hub's copy `copy` of `rel` in, recorded first, so a kill before the move leaves
    // it where the restore point's record names it.
    HeldCopy move_in(const std::string& rel, const std::string& copy, bool read_only, const std::string& game_build,
                     bool first);
    // The restore point they stood beside is done: none is its candidate any more.
    void end_record();
    // Drops each copy that is gone, or byte for byte what stands at its name in `game_root` or an
    // earlier copy of the same name; answers the copies removed. Only names in `names` (all when
    // empty) are looked at. `gone_said`: a line for each copy that stays while its file is gone
    // from the game (the user deleted it), once per copy until the file is back.
    std::vector<std::string> settle(const std::vector<std::string>& names = {},
                                    std::vector<std::string>* gone_said = nullptr);
    bool empty() const { return copies_.empty(); }

    // On the user's word: deletes the copy `copy` (as recorded) and its entry, only while it is
    // still the one they were shown: recorded with `sha256` and `size`, a plain file of that
    // size and digest, no link from the game folder down to it. Answers "" when it went,
    // else why it stays (nothing changed).
    std::string drop_on_users_word(const std::string& copy, const std::string& sha256, std::uint64_t size);

private:
    void save();
    std::string game_root_, base_, record_;
    std::vector<HeldCopy> copies_;
};

}  // namespace hub
