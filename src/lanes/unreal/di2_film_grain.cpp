/*
 * Turns Dead Island 2's film grain off by putting one fixed block of settings into an Engine.ini,
 * and on again by cutting it out. The in-memory and the file functions hand the same block to the
 * shared text-block edit, so they agree on what counts as one. File work starts from one ordered
 * list of candidate paths: adding writes to at most one file, restoring goes through the whole
 * list. Nothing found is remembered between calls.
 */
#include "lanes/unreal/di2_film_grain.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"

namespace hub {

namespace {

constexpr const char* ENGINE_INI_RELATIVE = "DeadIsland\\Saved\\Config\\WindowsNoEditor\\Engine.ini";

TextBlockEditOptions di2_film_grain_edit_options() {
    TextBlockEditOptions options;
    options.game_key = "DI2";
    options.create_folders = true;
    return options;
}

}  // namespace

// Built on the first call and then shared by reference. Blocks already written are found by these
// markers, so a changed marker text would leave them unfound, and a second block would be added
// beside them.
const TextBlock& di2_film_grain_text_block() {
    static const TextBlock block{DI2_FILM_GRAIN_START_MARKER,
                                 DI2_FILM_GRAIN_END_MARKER,
                                 {"[SystemSettings]", "r.Tonemapper.GrainQuantization=0", "r.Tonemapper.Quality=0",
                                  "r.SceneColorFringe.Max=0", "r.SceneColorFringeQuality=0", "r.SSR.MaxRoughness=0"}};
    return block;
}

std::string get_di2_film_grain_off_block() {
    const TextBlock& block = di2_film_grain_text_block();
    std::string out = block.start_marker + "\n";
    for (const std::string& line : block.lines) out += line + "\n";
    return out + block.end_marker + "\n";
}

bool has_di2_film_grain_block(const std::string& bytes) {
    return bytes_hold_text_block(bytes, di2_film_grain_text_block());
}

std::string append_di2_film_grain_block(const std::string& bytes) {
    return add_text_block_to_bytes(bytes, di2_film_grain_text_block());
}

Di2StripResult strip_di2_film_grain_block_from_text(const std::string& bytes) {
    // The optional tells "nothing to cut" apart from a cut that leaves no text.
    std::optional<std::string> cut = remove_text_block_from_bytes(bytes, di2_film_grain_text_block());
    if (!cut) return {bytes, false};
    return {std::move(*cut), true};
}

// ---------------------------------------------------------------- files

std::string get_di2_engine_ini_path() {
    return normalize_path(path_utf8(join_relative(to_path(local_app_data_base()), ENGINE_INI_RELATIVE)));
}

std::vector<std::string> get_di2_engine_ini_candidate_paths(const std::optional<std::string>& game_root) {
    std::vector<std::string> out;
    // Takes a function that makes the path rather than the path itself, so a throw while building
    // one is caught here and costs only that candidate.
    auto add = [&out](const std::function<std::string()>& make) {
        try {
            const std::string p = make();
            if (p.empty()) return;
            if (std::none_of(out.begin(), out.end(), [&](const std::string& q) { return same_path(p, q); }))
                out.push_back(p);
        } catch (...) {
            note_ignored_failure();
        }
    };
    // The per-user path goes first: the search returns the first file with a block, and a restore
    // with nothing to cut reports the first entry.
    add(get_di2_engine_ini_path);
    if (game_root && !game_root->empty())
        add([&] { return normalize_path(path_utf8(join_relative(to_path(*game_root), ENGINE_INI_RELATIVE))); });
    return out;
}

std::string read_di2_engine_ini(const std::string& path) {
    try {
        std::ifstream in(to_path(path), std::ios::binary);
        if (!in) return {};
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return in.bad() ? std::string() : bytes;
    } catch (...) {
        return {};
    }
}

bool has_di2_film_grain_marker_block(const std::string& path) {
    try {
        // A file whose check throws counts as holding no block, so the search goes on to the next
        // candidate.
        return text_file_has_block(path, di2_film_grain_text_block());
    } catch (...) {
        return false;
    }
}

std::optional<std::string> find_di2_film_grain_marker_path(const std::optional<std::string>& game_root) {
    for (const std::string& p : get_di2_engine_ini_candidate_paths(game_root))
        if (has_di2_film_grain_marker_block(p)) return p;
    return std::nullopt;
}

bool is_di2_film_grain_removed(const std::optional<std::string>& game_root) {
    return find_di2_film_grain_marker_path(game_root).has_value();
}

Di2FilmGrainRemoveResult remove_di2_film_grain_override(const std::optional<std::string>& game_root) {
    const std::optional<std::string> holding = find_di2_film_grain_marker_path(game_root);
    const std::string target = holding.value_or(get_di2_engine_ini_path());
    // If only the game root's copy holds the block, that copy is reported and nothing is written,
    // so the per-user file does not get a block as well.
    if (holding) return {target, false, true};
    const TextBlockEditResult edit = add_text_block(target, di2_film_grain_text_block(), di2_film_grain_edit_options());
    return {target, edit.changed, !edit.changed};
}

Di2FilmGrainRestoreResult restore_di2_film_grain_override(const std::optional<std::string>& game_root) {
    Di2FilmGrainRestoreResult out;
    const std::vector<std::string> candidates = get_di2_engine_ini_candidate_paths(game_root);
    for (const std::string& p : candidates) {
        if (!path_is_file(to_path(p))) continue;
        if (!remove_text_block(p, di2_film_grain_text_block(), di2_film_grain_edit_options()).changed) continue;
        out.changed_paths.push_back(p);
    }
    out.changed = !out.changed_paths.empty();
    out.already_removed = !out.changed;
    // With both files cut, this names the per-user one. The list can be empty, as failed paths are
    // dropped, so front() needs the check.
    out.engine_ini = out.changed ? out.changed_paths.front()
                                 : (candidates.empty() ? get_di2_engine_ini_path() : candidates.front());
    return out;
}

}  // namespace hub
