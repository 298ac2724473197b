/*
 * Decides whether a zip belongs to the selected game, finds the folder inside it that holds the
 * installable files, and picks the best candidate from a set of folders. Recognition rests on
 * names: the zip's own name, its entry names, and a file-list test that is applied to a zip
 * listing or to extracted folders alike. When the files are wrapped, the tree search goes down
 * through folders, and the resolver unpacks nested zips and calls itself on the result. An unpack
 * budget passed by reference through these calls limits the total work, and a set of visited paths
 * stops a zip path from being opened twice.
 */
#include "lanes/re/upscaler_package.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <map>
#include <utility>

#include "core/app_paths.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hosts.h"
#include "core/ignored_failure.h"
#include "core/mod_files.h"
#include "core/private_temp_dir.h"
#include "core/write_guard.h"
#include "core/zip_archive.h"
#include "core/writers/mod_files.h"
#include "core/writers/zip_extract.h"

namespace hub {
namespace {

// An empty forbidden_code means the game has none; contains() treats an empty needle as not found,
// so such a game rejects no name on that ground.
struct UpscalerGame {
    const char* key;
    const char* forbidden_code;
    const char* download_path;
};

// UPSCALER_DIRECT_URLS with the forbidden codes beside them.
constexpr UpscalerGame UPSCALER_GAMES[] = {
    {"RE2", "TDB66", "/downloads/Upscalers/RE2.zip"},
    {"RE3", "TDB67", "/downloads/Upscalers/RE3.zip"},
    {"RE7", "TDB49", "/downloads/Upscalers/RE7.zip"},
    {"RE8", "", "/downloads/Upscalers/RE8.zip"},
};

// Lower case, because these are compared with the result of lower_base_name. They decide which
// nested zips are opened first.
constexpr const char* GAME_ZIP_NAMES[] = {"re2.zip", "re3.zip", "re7.zip", "re8.zip"};

// The pointer refers to the constant table, so it stays valid for the whole run; an unknown key
// gives null, which callers have to test.
const UpscalerGame* upscaler_game(std::string_view game_key) {
    for (const auto& g : UPSCALER_GAMES)
        if (iequals(g.key, game_key)) return &g;
    return nullptr;
}

std::string upper_key(std::string_view game_key) {
    std::string s(game_key);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Backslashes to slashes, lower case, no slash at either end.
std::string normalise_rel(std::string_view p) {
    // For example "\Natives\A.DLL" becomes "natives/a.dll".
    std::string s = ascii_lower(p);
    std::replace(s.begin(), s.end(), '\\', '/');
    const auto first = s.find_first_not_of('/');
    // An empty path or one made of slashes alone ends here; substr with a start of npos would
    // throw.
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of('/');
    return s.substr(first, last - first + 1);
}

// Slashes at the end are gone before the split, so "Pack/" gives "pack" and not an empty name.
std::string lower_base_name(std::string_view p) {
    std::string s = normalise_rel(p);
    const auto slash = s.rfind('/');
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

// A plain find of an empty string succeeds at position 0. Without the first test, a game with no
// forbidden code would have every zip rejected as forbidden.
bool contains(std::string_view hay, std::string_view needle) {
    return !needle.empty() && hay.find(needle) != std::string_view::npos;
}

// When a path normalises to nothing, the raw path is used, so that several such paths do not share
// one empty key and get skipped as already visited.
std::string visited_key(const std::string& path) {
    std::string n = normalize_path(path);
    return ascii_lower(n.empty() ? path : n);
}

std::string join(const std::string& dir, const std::string& name) { return path_utf8(to_path(dir) / to_path(name)); }

// The zip's file entries, or nothing when it cannot be read.
std::optional<std::vector<std::string>> zip_file_names(const std::string& zip_path) {
    try {
        return ZipArchive(zip_path).file_names();
    } catch (...) {
        return std::nullopt;
    }
}

// lower_name must already be lower case. Only the last path part is compared, so an entry in a
// subfolder counts too.
bool any_entry_named(const std::vector<std::string>& entries, const std::string& lower_name) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const std::string& e) { return lower_base_name(e) == lower_name; });
}

// Compares whole path components, so a folder whose name merely contains the nested name does not
// match.
bool under_nested_dir(const std::string& rel) {
    for (const std::string& part : split_path_components(rel))
        if (iequals(part, UPSCALER_NESTED_DIR)) return true;
    return false;
}

// Extracts the whole zip into target_dir when it fits what is left of the budget, and
// takes its size from the budget. False on any failure.
bool extract_within_budget(const std::string& zip_path, const std::string& target_dir,
                           UpscalerUnpackBudget& budget) {
    try {
        ZipExtractOptions options;
        // The limits must be read before the charge. With 100 entries left and a zip of 60, the
        // charge leaves 40, and limits taken afterwards would refuse the very zip that was just
        // paid for.
        options.limits.max_entries = budget.entries;
        options.limits.max_total_size = budget.bytes;
        // The charge is not given back if the extraction then fails, so failed attempts use up the
        // budget as well.
        if (!charge_upscaler_unpack_budget(zip_path, budget)) return false;
        extract_zip_archive(ZipArchive(zip_path), target_dir, options);
        return true;
    } catch (...) {
        return false;
    }
}

// The entries below the zip's one top-level folder pass the file-list test, as the install
// finds such a package through its effective source root.
bool single_folder_list_passes(const std::vector<std::string>& entries) {
    std::string top;
    std::vector<std::string> inner;
    // For example "Pack/reframework/a.dll" and "pack/dinput8.dll" share the top folder "pack" and
    // are tested as "reframework/a.dll" and "dinput8.dll". A file at the zip's top level, or a
    // second top folder, ends the test with false.
    for (const std::string& e : entries) {
        const std::string p = normalise_rel(e);
        const auto slash = p.find('/');
        if (slash == std::string::npos) return false;
        const std::string first = p.substr(0, slash);
        if (top.empty()) top = first;
        if (first != top) return false;
        inner.push_back(p.substr(slash + 1));
    }
    return !inner.empty() && looks_like_upscaler_file_list(inner);
}

using FileTime = std::filesystem::file_time_type;

// A failure becomes an empty result: the search drops such a file, while the scoring just leaves
// the age out.
std::optional<FileTime> modification_time(const std::string& path) {
    std::error_code ec;
    const auto t = std::filesystem::last_write_time(to_path(path), ec);
    if (ec) return std::nullopt;
    return t;
}

int score_with_entries(const std::string& zip_path, std::string_view game_key,
                       const std::optional<std::vector<std::string>>& entries) {
    const std::string name = lower_base_name(path_utf8(to_path(zip_path).filename()));
    const std::string expected = upscaler_expected_zip_name(game_key);
    const std::string stem = ascii_lower(game_key);
    const std::string code = ascii_lower(upscaler_forbidden_tdb_code(game_key));
    // Starting from 50, "re2.zip" for RE2 comes to 50 - 40 - 15 = -5 and "re2 (1).zip" to 35,
    // before entries and age are counted. An inner "re2.zip" takes off another 35, and the
    // forbidden code in the zip's own name adds 500.
    int score = 50;
    if (name == expected) score -= 40;
    if (contains(name, stem)) score -= 15;
    if (contains(name, code)) score += 500;
    if (entries) {
        if (any_entry_named(*entries, expected)) score -= 35;
        if (std::any_of(entries->begin(), entries->end(),
                        [&](const std::string& e) { return contains(lower_base_name(e), code); }))
            score += 100;
    }
    if (const auto mtime = modification_time(zip_path)) {
        const double age = std::chrono::duration<double>(FileTime::clock::now() - *mtime).count();
        // Negative for a file from the past: one 10 minutes old gives -10, which raises the score
        // by 10. Age has no upper cap here, so a day adds 1440 and outweighs the name bonuses,
        // which total at most 90. A time in the future earns at most 30, so a wrong clock cannot
        // win by an unlimited margin.
        const auto minutes_ahead = static_cast<long long>(std::trunc(age / -60.0));
        score -= static_cast<int>(std::min<long long>(30, minutes_ahead));
    }
    return score;
}

}  // namespace

bool charge_upscaler_unpack_budget(const std::string& zip_path, UpscalerUnpackBudget& budget) {
    try {
        ZipArchive zip(zip_path);
        std::uint64_t bytes = 0;
        for (const ZipMember& m : zip.members())
            if (!m.is_dir) bytes += m.size;
        // Folder entries count towards the number of entries but add no bytes.
        const std::size_t entries = zip.members().size();
        // Both limits are tested before either is reduced. That keeps the budget unchanged on
        // refusal and keeps the unsigned subtractions below from wrapping.
        if (entries > budget.entries || bytes > budget.bytes) return false;
        budget.entries -= entries;
        budget.bytes -= bytes;
        return true;
    } catch (...) {
        return false;
    }
}

// Paths must be relative to the folder being judged, since the framework folder, loader and
// runtime library count only at its top. "reframework/a.dll" with "dinput8.dll" passes; the same
// two below "Pack/" fail, which is why callers strip or descend into wrapping folders.
bool looks_like_upscaler_file_list(const std::vector<std::string>& rel_files) {
    bool framework = false, upscaler = false, loader = false, runtime = false;
    for (const std::string& raw : rel_files) {
        const std::string p = normalise_rel(raw);
        if (p == "reframework" || p.rfind("reframework/", 0) == 0) framework = true;
        // Unlike the loader, these words may appear anywhere in the path, folder names included.
        if (contains(p, "upscaler") || contains(p, "mlperf") || contains(p, "dlss")) upscaler = true;
        if (p.find('/') == std::string::npos) {
            if (p == "dinput8.dll") loader = true;
            if (p == OPENVR_DLL || p == OPENXR_DLL) runtime = true;
        }
    }
    return (framework && (loader || runtime)) || (loader && upscaler);
}

std::optional<std::string> find_upscaler_source_root_in_tree(const std::string& root_dir, int max_depth) {
    if (root_dir.empty()) return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_directory(to_path(root_dir), ec)) return std::nullopt;
    std::deque<std::pair<std::string, int>> queue{{root_dir, 0}};
    std::set<std::string> visited;
    // Breadth first: a level is finished before the next one starts, so the first match is also
    // the shallowest. Each folder is listed afresh relative to itself, so "Pack/dinput8.dll" seen
    // from the root becomes "dinput8.dll" once "Pack" is reached.
    while (!queue.empty()) {
        auto [folder, depth] = queue.front();
        queue.pop_front();
        if (!visited.insert(visited_key(folder)).second) continue;
        try {
            if (looks_like_upscaler_file_list(list_all_files(folder))) return folder;
        } catch (...) {
            note_ignored_failure();
        }
        // A folder at the depth limit is still tested above; it just adds no subfolders to the
        // queue.
        if (depth >= max_depth) continue;
        std::vector<std::pair<std::string, std::string>> subs;  // (lower name, path)
        try {
            for (const std::filesystem::path& entry : folder_entries(to_path(folder), ec)) {
                if (!is_real_folder(entry)) continue;
                const std::string name = path_utf8(entry.filename());
                // Folders made by unpacking nested zips are left to the resolver, which searches
                // each one in its own call.
                if (iequals(name, UPSCALER_NESTED_DIR)) continue;
                subs.emplace_back(ascii_lower(name), path_utf8(entry));
            }
        } catch (...) {
            subs.clear();
        }
        // A listing that broke off is dropped whole rather than searched in part. The error code
        // is shared by all rounds, so it is cleared before the next folder.
        if (ec) subs.clear();
        ec.clear();
        // Sorting by lower-case name makes the choice between matches on one level independent of
        // the order in which the file system lists them.
        std::sort(subs.begin(), subs.end());
        for (auto& s : subs) queue.emplace_back(std::move(s.second), depth + 1);
    }
    return std::nullopt;
}

// Starts with a full budget and no visited zips. A caller that has already spent part of a budget,
// as the install has, must use the other overload.
std::optional<std::string> resolve_upscaler_source_root(const std::string& extract_dir) {
    std::set<std::string> visited;
    UpscalerUnpackBudget budget;
    return resolve_upscaler_source_root(extract_dir, 0, visited, budget);
}

// Tries the extracted folders first and opens nested zips only if none passes. Each nested zip is
// unpacked into its own folder and resolved by the same function one level deeper, with the
// visited set and the budget shared by the whole recursion.
std::optional<std::string> resolve_upscaler_source_root(const std::string& extract_dir, int depth,
                                                        std::set<std::string>& visited_zips,
                                                        UpscalerUnpackBudget& budget) {
    try {
        if (auto found = find_upscaler_source_root_in_tree(resolve_effective_source_root(extract_dir))) return found;
        if (auto found = find_upscaler_source_root_in_tree(extract_dir)) return found;
        // At the depth limit the folders have been searched already, but no further zip is opened.
        if (depth >= UPSCALER_NESTED_ZIP_MAX_DEPTH) return std::nullopt;

        std::vector<std::pair<std::pair<int, std::string>, std::string>> zips;  // ((group, lower base), rel)
        for (const std::string& rel : list_all_files(extract_dir)) {
            // The listing can include output of earlier unpacking below this folder, which must
            // not be taken as new input. The test sees only the path relative to extract_dir, so a
            // call on a nested folder still finds the zips inside it.
            if (!normalise_rel(rel).ends_with(".zip") || under_nested_dir(rel)) continue;
            const std::string base = lower_base_name(rel);
            const bool game_zip = std::find(std::begin(GAME_ZIP_NAMES), std::end(GAME_ZIP_NAMES), base) !=
                                  std::end(GAME_ZIP_NAMES);
            // Group 0 sorts before group 1, so "re3.zip" is tried ahead of "extras.zip". All four
            // game names share group 0, since this function is not told which game is selected.
            zips.push_back({{game_zip ? 0 : 1, base}, rel});
        }
        std::stable_sort(zips.begin(), zips.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

        int index = 0;
        for (const auto& z : zips) {
            // Counted before anything can skip the zip, so the number in the folder name belongs
            // to one zip of this loop; the depth is added to it, as in "nested_0_1".
            ++index;
            const std::string zip_path = path_utf8(join_relative(to_path(extract_dir), z.second));
            // Keyed by path, not by content: the same zip at two places is opened twice, and the
            // depth limit and the budget are what bound such repeats.
            if (!visited_zips.insert(visited_key(zip_path)).second) continue;
            try {
                const std::string nested = join(join(extract_dir, UPSCALER_NESTED_DIR),
                                                "nested_" + std::to_string(depth) + "_" + std::to_string(index));
                ensure_clean_dir(nested);
                // A zip that does not fit is passed over without ending the loop, as a smaller one
                // after it may still fit what is left.
                if (!extract_within_budget(zip_path, nested, budget)) continue;
                if (auto found = resolve_upscaler_source_root(nested, depth + 1, visited_zips, budget)) return found;
            } catch (...) {
                note_ignored_failure();
            }
        }
    } catch (...) {
        note_ignored_failure();
    }
    return std::nullopt;
}

// The result is lower case, so it must be compared with lower-case names.
std::string upscaler_expected_zip_name(std::string_view game_key) { return ascii_lower(game_key) + ".zip"; }

std::string upscaler_forbidden_tdb_code(std::string_view game_key) {
    const UpscalerGame* g = upscaler_game(game_key);
    return g ? g->forbidden_code : "";
}

// Judges the last path part alone; the code in the name of a parent folder does not count.
bool is_forbidden_upscaler_tdb_name(const std::string& name, std::string_view game_key) {
    const std::string code = ascii_lower(upscaler_forbidden_tdb_code(game_key));
    return contains(lower_base_name(name), code);
}

bool upscaler_zip_matches_expected_game(const std::string& zip_path, std::string_view game_key) {
    const std::string name = lower_base_name(path_utf8(to_path(zip_path).filename()));
    // Checked first, so that the forbidden code rules a zip out even if it holds an entry with the
    // expected name.
    if (is_forbidden_upscaler_tdb_name(name, game_key)) return false;
    const std::string expected = upscaler_expected_zip_name(game_key);
    // An exact name is accepted without opening the zip. Any other name needs an entry with the
    // expected name, so "re2 (1).zip" passes for RE2 only if "re2.zip" is inside, and an
    // unreadable zip is refused.
    if (name == expected) return true;
    const auto entries = zip_file_names(zip_path);
    if (!entries) return false;
    return std::any_of(entries->begin(), entries->end(), [&](const std::string& e) {
        return lower_base_name(e) == expected && !is_forbidden_upscaler_tdb_name(e, game_key);
    });
}

int get_upscaler_candidate_score(const std::string& zip_path, std::string_view game_key) {
    return score_with_entries(zip_path, game_key, zip_file_names(zip_path));
}

std::optional<std::string> find_recent_upscaler_zip(std::string_view game_key) {
    const std::string home = user_home_dir();
    if (home.empty()) return std::nullopt;
    return find_recent_upscaler_zip_in(game_key, {join(home, "Downloads"), join(home, "Desktop")});
}

// Works in two stages: it first gathers and ranks candidates from names, listings and file times,
// then examines them in that order and returns the first that proves to be a package. Extraction
// is left to the second stage, and to zips whose listing does not settle the matter.
std::optional<std::string> find_recent_upscaler_zip_in(std::string_view game_key,
                                                       const std::vector<std::string>& folders) {
    const std::string expected = upscaler_expected_zip_name(game_key);
    const std::string stem = ascii_lower(game_key);

    // The score and time are stored once, so the sort compares fixed values even if a file changes
    // while the search runs. Empty entries mean that the zip could not be read.
    struct Candidate {
        std::string path;
        int score = 0;
        FileTime mtime{};
        std::optional<std::vector<std::string>> entries;
    };
    std::vector<Candidate> candidates;
    for (const std::string& folder : folders) {
        std::error_code ec;
        if (!std::filesystem::is_directory(to_path(folder), ec)) continue;
        // The error code forms are used so that a folder that stops being readable ends its own
        // loop, and the search moves on to the next folder.
        for (std::filesystem::directory_iterator it(to_path(folder), ec), end; !ec && it != end; it.increment(ec)) {
            try {
                std::error_code type_ec;
                if (!it->is_regular_file(type_ec)) continue;
                const std::string name = path_utf8(it->path().filename());
                const std::string lower = ascii_lower(name);
                if (!lower.ends_with(".zip") || is_forbidden_upscaler_tdb_name(lower, game_key)) continue;
                Candidate c;
                c.path = path_utf8(it->path());
                c.entries = zip_file_names(c.path);
                // A loose filter: the game's name in the file name is enough, even for a zip that
                // cannot be read. The stricter name test and a fresh listing follow in the second
                // stage.
                if (!contains(lower, stem) && !(c.entries && any_entry_named(*c.entries, expected))) continue;
                const auto mtime = modification_time(c.path);
                if (!mtime) continue;
                c.mtime = *mtime;
                c.score = score_with_entries(c.path, game_key, c.entries);
                candidates.push_back(std::move(c));
            } catch (...) {
                note_ignored_failure();
            }
        }
    }
    // Equal scores put the newer file first. If the times match too, the stable sort keeps the
    // folder order, so Downloads goes before Desktop.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score < b.score;
        return a.mtime > b.mtime;
    });
    // Must come after the sort, so that the cut removes the worst-ranked files.
    if (candidates.size() > UPSCALER_MAX_VALIDATED_CANDIDATES) candidates.resize(UPSCALER_MAX_VALIDATED_CANDIDATES);

    // One budget serves all candidates, so better-ranked zips get the first share and many large
    // zips together cannot exceed it.
    UpscalerUnpackBudget budget;
    for (const Candidate& c : candidates) {
        try {
            if (!upscaler_zip_matches_expected_game(c.path, game_key)) continue;
            const auto entries = zip_file_names(c.path);  // again: the file may have changed meanwhile
            if (!entries) continue;
            // These two tests need just the listing, so a package at the zip's top or in a single
            // folder is accepted without unpacking.
            if (looks_like_upscaler_file_list(*entries) || single_folder_list_passes(*entries)) return c.path;
            const bool has_nested = std::any_of(entries->begin(), entries->end(),
                                                [](const std::string& e) { return normalise_rel(e).ends_with(".zip"); });
            // Unpacking is worth its cost only when there are inner zips whose contents the
            // listing does not show.
            if (!has_nested) continue;
            PrivateTempDir temp("upscaler-detect-", "the Upscaler zip search");
            const std::string extract_dir = join(temp.str(), UPSCALER_DETECT_EXTRACT_DIR);
            if (!extract_within_budget(c.path, extract_dir, budget)) continue;
            std::set<std::string> visited;
            // The resolved folder lies in this round's temporary directory, so it serves only as
            // proof; the answer is the path of the zip itself.
            if (resolve_upscaler_source_root(extract_dir, 0, visited, budget)) return c.path;
        } catch (...) {
            note_ignored_failure();
        }
    }
    return std::nullopt;
}

std::string upscaler_download_instruction_rich(std::string_view game_key) {
    const std::string key = upper_key(game_key);
    const std::string code = upscaler_forbidden_tdb_code(game_key);
    // RE8 has no forbidden code and gets the short text "download **RE8**."; without this branch
    // the text would end in "not RE8-".
    if (code.empty()) return "download **" + key + "**.";
    return "download **" + key + "**, **not " + key + "-" + code + "**.";
}

std::string upscaler_download_status_text(std::string_view game_key) {
    const std::string key = upper_key(game_key);
    const std::string code = upscaler_forbidden_tdb_code(game_key);
    if (code.empty()) return "Download " + key + ".";
    return "Download " + key + ", not " + key + "-" + code + ".";
}

std::string upscaler_wrong_zip_message(std::string_view game_key) {
    return "That zip does not look like the " + upper_key(game_key) +
           " Upscaler package. Use the Hub's Upscaler Download button to download the correct ZIP for this game.";
}

std::string upscaler_not_found_message(std::string_view game_key) {
    return "Could not find a valid " + upper_key(game_key) +
           " Upscaler / DLSS renderer zip in Downloads or Desktop. Use the Hub's Upscaler Download button to "
           "download the correct ZIP for this game.";
}

std::string get_upscaler_warning_message(std::string_view) {
    return "Your browser will open and download the correct Upscaler ZIP for this game.\n\nOnce the download "
           "finishes, return to the Hub and click Detect Downloaded Upscaler Zip to continue.";
}

// Finds the game in any letter case, while an unknown key gives an empty string that the caller
// has to check before opening it.
std::string get_upscaler_download_url(std::string_view game_key) {
    const UpscalerGame* g = upscaler_game(game_key);
    return g ? hub_download_server_url(g->download_path) : std::string();
}

}  // namespace hub
