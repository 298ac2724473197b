// Dead Island 2's film grain override: a marked block of engine settings appended to
// the game's per-user Engine.ini, and cut out again. Whether film grain counts as
// removed is read from the files alone, never from the hub state.
//
// Both edits go through the text-block edit of the kit, so the file keeps its encoding,
// line ends, attributes and links, and adding then removing gives it back byte for byte.
// One predicate (a start-marker line with an end-marker line after it) decides both
// whether a block is there and what is cut, so a file the toggle reports as changed is
// always one it can change back.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/text_block_edit.h"

namespace hub {

inline constexpr const char* DI2_FILM_GRAIN_START_MARKER = "; ORVANDEL VR HUB - DI2 Film Grain OFF START";
inline constexpr const char* DI2_FILM_GRAIN_END_MARKER = "; ORVANDEL VR HUB - DI2 Film Grain OFF END";

// The eight block lines, each ending in LF.
std::string get_di2_film_grain_off_block();
// The block as the text-block edit writes it: in the file's own encoding and line ends.
const TextBlock& di2_film_grain_text_block();

// ---------------------------------------------------------------- bytes
// Over an Engine.ini's bytes, as the text-block edit reads them (markers only where a
// line begins with them).
bool has_di2_film_grain_block(const std::string& bytes);
// The bytes with the block added after the last line (unchanged when a block is there).
std::string append_di2_film_grain_block(const std::string& bytes);
struct Di2StripResult {
    std::string text;
    bool changed = false;
};
// The first block cut out with the one line end the add put before it.
Di2StripResult strip_di2_film_grain_block_from_text(const std::string& bytes);

// ---------------------------------------------------------------- files
// "<LOCALAPPDATA>\DeadIsland\Saved\Config\WindowsNoEditor\Engine.ini", normalised.
std::string get_di2_engine_ini_path();
// The canonical file, then (with a root) the game root's own copy; each path once.
std::vector<std::string> get_di2_engine_ini_candidate_paths(const std::optional<std::string>& game_root = std::nullopt);
// The file's bytes; "" for a missing or unreadable file.
std::string read_di2_engine_ini(const std::string& path);
bool has_di2_film_grain_marker_block(const std::string& path);
std::optional<std::string> find_di2_film_grain_marker_path(const std::optional<std::string>& game_root = std::nullopt);
bool is_di2_film_grain_removed(const std::optional<std::string>& game_root = std::nullopt);

struct Di2FilmGrainRemoveResult {
    std::string engine_ini;
    bool changed = false;
    bool already_applied = false;
};
// Adds the block to the first candidate holding one, else to the canonical file
// (folders created, and a created file and its folders recorded as the hub's); a read-only
// file stays read-only. Raises HubError (a dangling link, a folder in its place); a file not
// yet written stays as it was.
Di2FilmGrainRemoveResult remove_di2_film_grain_override(const std::optional<std::string>& game_root = std::nullopt);

struct Di2FilmGrainRestoreResult {
    std::string engine_ini;
    bool changed = false;
    bool already_removed = false;
    std::vector<std::string> changed_paths;
};
// Cuts the first block out of every candidate file that holds one; a file the hub created
// that holds nothing else goes again, with the folders made for it. Raises HubError.
Di2FilmGrainRestoreResult restore_di2_film_grain_override(const std::optional<std::string>& game_root = std::nullopt);

}  // namespace hub
