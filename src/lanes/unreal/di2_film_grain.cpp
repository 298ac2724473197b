#include "lanes/unreal/di2_film_grain.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "core/text_file.h"

namespace hub {

namespace {

constexpr const char* ENGINE_INI_RELATIVE = "DeadIsland\\Saved\\Config\\WindowsNoEditor\\Engine.ini";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool ends_with(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void write_engine_ini(const std::string& path, const std::string& text) {
    safe_makedirs(path_utf8(to_path(path).parent_path()));
    save_text_file(path, text);
}

}  // namespace

std::string get_di2_film_grain_off_block() {
    return std::string(DI2_FILM_GRAIN_START_MARKER) +
           "\n[SystemSettings]\nr.Tonemapper.GrainQuantization=0\nr.Tonemapper.Quality=0\n"
           "r.SceneColorFringe.Max=0\nr.SceneColorFringeQuality=0\nr.SSR.MaxRoughness=0\n" +
           DI2_FILM_GRAIN_END_MARKER + "\n";
}

std::string normalize_di2_engine_ini_text(const std::string& bytes) {
    const std::string text = drop_invalid_utf8(bytes);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
            continue;
        }
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

std::optional<Di2BlockSpan> find_di2_film_grain_block(const std::string& text) {
    const std::string start = DI2_FILM_GRAIN_START_MARKER, end = DI2_FILM_GRAIN_END_MARKER;
    const std::size_t first_start = text.find(start);
    if (first_start == std::string::npos) return std::nullopt;
    const std::size_t end_at = text.find(end, first_start + start.size());
    if (end_at == std::string::npos) return std::nullopt;
    // A stray start marker left above the block is not part of it: the cut begins at
    // the start marker nearest to the end marker.
    const std::size_t start_at = text.rfind(start, end_at - start.size());
    return Di2BlockSpan{start_at, end_at + end.size()};
}

bool has_di2_film_grain_block(const std::string& text) { return find_di2_film_grain_block(text).has_value(); }

std::string append_di2_film_grain_block(const std::string& text) {
    if (has_di2_film_grain_block(text)) return text;
    std::string out = text;
    if (!out.empty() && !ends_with(out, "\n")) out += '\n';
    if (!out.empty() && !ends_with(out, "\n\n")) out += '\n';
    return out + get_di2_film_grain_off_block();
}

Di2StripResult strip_di2_film_grain_block_from_text(const std::string& text) {
    const std::optional<Di2BlockSpan> span = find_di2_film_grain_block(text);
    if (!span) return {text, false};
    std::size_t after = span->end;
    while (after < text.size() && (text[after] == '\r' || text[after] == '\n')) ++after;
    std::string before = text.substr(0, span->start);
    while (!before.empty() && is_blank(before.back())) before.pop_back();
    if (!before.empty()) before += '\n';
    return {before + text.substr(after), true};
}

// ---------------------------------------------------------------- files

std::string get_di2_engine_ini_path() {
    return normalize_path(path_utf8(join_relative(to_path(local_app_data_base()), ENGINE_INI_RELATIVE)));
}

std::vector<std::string> get_di2_engine_ini_candidate_paths(const std::optional<std::string>& game_root) {
    std::vector<std::string> out;
    auto add = [&out](const std::function<std::string()>& make) {
        try {
            const std::string p = make();
            if (p.empty()) return;
            if (std::none_of(out.begin(), out.end(), [&](const std::string& q) { return same_path(p, q); }))
                out.push_back(p);
        } catch (...) {
        }
    };
    add(get_di2_engine_ini_path);
    if (game_root && !game_root->empty())
        add([&] { return normalize_path(path_utf8(join_relative(to_path(*game_root), ENGINE_INI_RELATIVE))); });
    return out;
}

namespace {
std::optional<std::string> read_bytes(const std::string& path) {
    if (!path_is_file(to_path(path))) return std::nullopt;
    try {
        std::ifstream in(to_path(path), std::ios::binary);
        if (!in) return std::nullopt;
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return std::nullopt;
        return bytes;
    } catch (...) {
        return std::nullopt;
    }
}

// Raises when something is there that cannot be read: a write must not replace what it never saw.
std::string read_for_change(const std::string& path) {
    if (!path_exists(to_path(path))) return {};
    const std::optional<std::string> bytes = read_bytes(path);
    if (!bytes) throw HubError("Engine.ini could not be read: " + path);
    return normalize_di2_engine_ini_text(*bytes);
}
}  // namespace

std::string read_di2_engine_ini(const std::string& path) {
    return normalize_di2_engine_ini_text(read_bytes(path).value_or(std::string()));
}

bool has_di2_film_grain_marker_block(const std::string& path) {
    try {
        return path_is_file(to_path(path)) && has_di2_film_grain_block(read_di2_engine_ini(path));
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
    const std::string target = find_di2_film_grain_marker_path(game_root).value_or(get_di2_engine_ini_path());
    const std::string text = read_for_change(target);
    if (has_di2_film_grain_block(text)) return {target, false, true};
    write_engine_ini(target, append_di2_film_grain_block(text));
    return {target, true, false};
}

Di2FilmGrainRestoreResult restore_di2_film_grain_override(const std::optional<std::string>& game_root) {
    Di2FilmGrainRestoreResult out;
    const std::vector<std::string> candidates = get_di2_engine_ini_candidate_paths(game_root);
    for (const std::string& p : candidates) {
        if (!path_is_file(to_path(p))) continue;
        const Di2StripResult cut = strip_di2_film_grain_block_from_text(read_for_change(p));
        if (!cut.changed) continue;
        write_engine_ini(p, cut.text);
        out.changed_paths.push_back(p);
    }
    out.changed = !out.changed_paths.empty();
    out.already_removed = !out.changed;
    out.engine_ini = out.changed ? out.changed_paths.front()
                                 : (candidates.empty() ? get_di2_engine_ini_path() : candidates.front());
    return out;
}

}  // namespace hub
