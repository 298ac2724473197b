// Files a removal would take although no record of the hub names them: what an earlier
// version installed without a restore point, a folder without the hub's marker. The
// removal's confirmation lists them; they go only when the user agrees there, and the
// removal's result counts only what really went.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/removal_outcome.h"

namespace hub {

// What the user agreed to at the confirmation: the listed paths, or none of them.
class UnrecordedConsent {
public:
    UnrecordedConsent() = default;  // agrees to nothing
    explicit UnrecordedConsent(std::vector<std::string> agreed);
    // The path was listed and the user agreed (letter case and separators ignored).
    bool agrees_to(const std::string& path) const;
    const std::vector<std::string>& agreed() const { return agreed_; }

private:
    std::vector<std::string> agreed_;
};

// The paths of `candidates` that exist (a file, a folder or a link), normalised, each
// once, in the given order. Never raises.
std::vector<std::string> present_paths(const std::vector<std::string>& candidates);

// The names (relative to the game folder) a record of the game's restore points shows as the
// game's own or the user's: each name its held stores hold copies of (a restore kept what stands
// there, or put the game's own back beside them), the originals a record holding copies only
// names (overwritten_files, removed_files), and each name where a restore put the game's own
// file back (remember_put_back_originals) while a file stands there. A removal neither lists
// them as unrecorded nor takes them. Reads the small records only. Never raises.
std::vector<std::string> names_kept_for_the_game(const std::string& game_root);

// `paths` (absolute) without those that are one of names_kept_for_the_game(game_root) or a folder
// above one, in order: what a removal with no record left lists as unrecorded and may take. Reads
// the small records once. Never raises.
std::vector<std::string> without_names_kept_for_the_game(const std::string& game_root, std::vector<std::string> paths);

// The file in the hub's data folder where a restore notes the names it put the game's own file back at.
inline constexpr const char* PUT_BACK_ORIGINALS_FILE = "put_back_originals.json";

// Remembers, in the hub's data folder, the names (relative to `game_root`) where a restore put
// back the file that stood there before the hub's install: the restore point goes with the
// restore, and a later removal would find no record of those files and take them for an earlier
// version's. Never raises.
void remember_put_back_originals(const std::string& game_root, const std::vector<std::string>& rels);

// Every copy the hub holds that stands in the held stores of `places` (a game's folder, then the
// others its lane keeps restore points in: held_copy_places), this run's and earlier ones', each
// named with the store's words: what a removal's result names as held. Never raises.
std::vector<HeldFile> standing_held_files(const std::vector<std::string>& places);

// One unrecorded path: removed (a folder with everything in it, links not followed) when
// the user agreed, the path then in removed_items or "<path> (<error>)" in failed_items;
// else the path goes to kept_items. A path that is gone by now changes nothing.
void remove_unrecorded(const std::string& path, const UnrecordedConsent& consent,
                       std::vector<std::string>& removed_items, std::vector<std::string>& failed_items,
                       std::vector<std::string>& kept_items);

// The confirmation: the removal's own question (without a closing "Continue?"), then the
// paragraph that names every unrecorded path (each one Remove All deletes: the popup
// scrolls a long list) and the three ways on, one a line, in the order of the buttons.
std::string unrecorded_confirmation_text(const std::string& question, const std::vector<std::string>& unrecorded);
// The buttons' words, so the texts and the popup agree.
inline constexpr const char* UNRECORDED_REMOVE_ALL = "Remove All";
inline constexpr const char* UNRECORDED_KEEP = "Keep Listed Files";

// Log lines for what was kept at the user's choice: a heading, then "Kept: <path>" each
// (none for an empty list).
std::vector<std::string> kept_unrecorded_log_lines(const std::vector<std::string>& kept);
// The paragraph a removal's closing popup ends with when something was kept ("" when not).
std::string kept_unrecorded_note(const std::vector<std::string>& kept);
// The paragraph for what went at the user's word: how many ("" when none), named in the Activity log.
std::string removed_unrecorded_note(const std::vector<std::string>& removed);

// What a removal really changed among the paths it may touch, from a look before it starts
// and one after: what went, and which of the game's own files came back in place of the
// hub's (a restore deletes and puts back without reporting each path).
class RemovalWitness {
public:
    // `watched`: paths relative to `game_root`. One status query each; never raises.
    RemovalWitness(const std::string& game_root, const std::vector<std::string>& watched);
    // Watching every path the game's active restore points name, "Backup", the hub's folder
    // in it and each restore point there.
    static RemovalWitness of_restore_points(const std::string& game_root);

    // Absolute paths: the watched ones that were there and are gone, then those of `reported`
    // (what a removal said it deleted) not named yet; each once, and none that lies inside
    // another of them (a folder stands for what was in it).
    std::vector<std::string> gone(const std::vector<std::string>& reported = {}) const;
    // Absolute paths of the watched `originals` (relative) that are files now and were not
    // before, or were another file.
    std::vector<std::string> put_back(const std::vector<std::string>& originals) const;

private:
    struct Look {
        bool exists = false;
        bool file = false;
        std::uintmax_t size = 0;
        // The platform's write time (100 ns ticks on Windows): a same-size file put back in the
        // same second still shows another time.
        std::optional<std::int64_t> ticks{};
    };
    static Look look_at(const std::string& path);
    std::string absolute(const std::string& rel) const;

    std::string root_;
    std::vector<std::pair<std::string, Look>> before_;  // absolute path, what was there
    std::unordered_map<std::string, std::size_t> index_;  // removal_witness_key of a path -> its place in before_
};

}  // namespace hub
