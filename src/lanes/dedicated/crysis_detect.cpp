/*
 * Finds the Crysis folder, tells whether the VR mod is in it, picks a downloaded installer and
 * brings saved state back in line with the disk. Steam is asked first; the GOG search runs only
 * when Steam gives nothing, and passes folders one by one to a visitor that ends the search by
 * answering true. Candidates are gathered loosely, from folder names, a limited walk and the text
 * of GOG info files, because validate_crysis_root makes the decision on each. Detection answers
 * "nothing" on failure, while validate_crysis_vr_installer raises.
 */
#include "lanes/dedicated/crysis_detect.h"

#include <regex>
#include <set>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hub_update.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/steam.h"
#include "core/text_file.h"
#include "core/write_guard.h"
#include "lanes/dedicated/dedicated_detect.h"
#include "platform/platform.h"

namespace hub {
namespace {

// Turns an empty path or a failed normalisation into "nothing", so one bad candidate is passed
// over instead of ending a whole search.
std::optional<std::string> normalized(const std::string& path) {
    if (path.empty()) return std::nullopt;
    try {
        return normalize_path(path);
    } catch (...) {
        return std::nullopt;
    }
}

bool names_crysis(const std::string& text) { return ascii_lower(text).find("crysis") != std::string::npos; }

// A loose test: a title such as "Crysis: Gold" passes too because of its colon. What it admits is
// only a candidate that the visitor still has to judge.
bool looks_like_path(const std::string& text) {
    return text.find('\\') != std::string::npos || text.find(':') != std::string::npos;
}

bool is_link(const fs::path& p) { return is_link_or_junction(p); }

// A top-down walk: the folder, then each subfolder in listing order, never through a link.
// Answers true once `visit` found what it looks for.
bool walk_gog_folder(const fs::path& dir, int depth, const std::function<bool(const std::string&)>& visit) {
    if (path_is_file(join_relative(dir, CRYSIS_PRIMARY_EXE)) && visit(path_utf8(dir))) return true;
    // Subfolders are kept until the listing is done, so this folder's info files are offered
    // before anything deeper is opened.
    std::vector<fs::path> subdirs;
    std::error_code ec;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    // A folder that cannot be listed counts as "not found here", and the walk goes on with its
    // siblings.
    if (ec) return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path p = it->path();
        std::error_code type_ec;
        // Following a link could lead out of the GOG folder or round in a circle.
        if (it->is_directory(type_ec) && !is_link(p)) {
            subdirs.push_back(p);
        } else if (is_gog_info_file_name(path_utf8(p.filename())) && looks_like_crysis_gog_info(path_utf8(p))) {
            for (const std::string& candidate : get_crysis_gog_info_candidate_paths(path_utf8(p)))
                if (visit(candidate)) return true;
        }
    }
    // The start folder has depth 0. With a limit of 2, folders at depths 0, 1 and 2 are examined,
    // and those at depth 3 are not entered.
    if (depth + 1 > CRYSIS_GOG_WALK_DEPTH) return false;
    for (const fs::path& sub : subdirs)
        if (walk_gog_folder(sub, depth + 1, visit)) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- the VR mod's files

bool is_crysis_vr_mod_installed(const std::string& game_root) {
    if (!validate_crysis_root(game_root)) return false;
    const auto root = normalized(game_root);
    if (!root) return false;
    // One missing file is enough for false, so a partly installed mod does not count as installed.
    for (const char* exe : CRYSIS_VR_READY_EXES)
        if (!path_is_file(join_relative(to_path(*root), exe))) return false;
    return true;
}

std::string get_crysis_uninstaller_path(const std::string& game_root) {
    // An empty answer stands for an invalid root as well as for a missing uninstaller;
    // is_crysis_uninstaller_available relies on that.
    if (!validate_crysis_root(game_root)) return {};
    const auto root = normalized(game_root);
    if (!root) return {};
    const fs::path exe = to_path(*root) / CRYSIS_UNINSTALLER_EXE;
    return path_is_file(exe) ? path_utf8(exe) : std::string();
}

bool is_crysis_uninstaller_available(const std::string& game_root) {
    return !get_crysis_uninstaller_path(game_root).empty();
}

// ---------------------------------------------------------------- detection

std::optional<std::string> detect_crysis_steam_path() {
    // A failure here must not escape, or detect_crysis_install_root would never get to the GOG
    // search.
    try {
        return find_steam_app_root(CRYSIS_STEAM_APPID, [](const std::string& c) { return validate_crysis_root(c); });
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<std::string> crysis_gog_common_roots() {
    const std::string drive = platform::known_folder(platform::KnownFolder::DriveC);
    if (drive.empty()) return {};
    const fs::path c = to_path(drive);
    return {path_utf8(c / "GOG Games"), path_utf8(c / "Program Files (x86)" / "GOG Galaxy" / "Games"),
            path_utf8(c / "Program Files" / "GOG Galaxy" / "Games")};
}

bool is_gog_info_file_name(const std::string& file_name) {
    return istarts_with(file_name, "goggame-") && iends_with(file_name, ".info");
}

bool looks_like_crysis_gog_info(const std::string& info_path) {
    const auto text = read_text_file_lossy(info_path);
    // An unreadable file counts as a match: its folder can still be offered, and the root check
    // settles it.
    return !text || names_crysis(*text);
}

std::vector<std::string> get_crysis_gog_info_candidate_paths(const std::string& info_path) {
    std::vector<std::string> out;
    if (info_path.empty() || !path_is_file(to_path(info_path))) return out;
    // The file's own folder comes first and is added before the text is read, so it is answered
    // even when reading fails.
    out.push_back(path_utf8(to_path(info_path).parent_path()));
    const auto text = read_text_file_lossy(info_path);
    if (!text) return out;
    // Values are taken as written: a folder name is never expanded from the environment.
    auto add = [&out](const std::string& value) {
        const std::string v(trim_whitespace(value));
        if (!v.empty()) out.push_back(v);
    };
    if (const auto parsed = parse_json_text(*text); parsed && parsed->is_object()) {
        // The known keys come first and are taken without the name test, since the game may sit in
        // a folder not called Crysis.
        for (const char* key : CRYSIS_GOG_INFO_KEYS) {
            const auto it = parsed->find(key);
            if (it != parsed->end() && it->is_string() && !trim_whitespace(it->get<std::string>()).empty())
                add(it->get<std::string>());
        }
        // Other values must both name Crysis and look like a path. Only the top level of the
        // object is looked at.
        for (const auto& [key, value] : parsed->items()) {
            if (!value.is_string()) continue;
            const std::string s = value.get<std::string>();
            if (names_crysis(s) && looks_like_path(s)) add(s);
        }
    }
    // The raw text is searched as well, which reaches nested values and files that are not valid
    // JSON. Escapes are not decoded here, so a path written with doubled backslashes keeps them.
    // Repeats are left in, as iter_crysis_gog_candidates drops them.
    static const std::regex quoted("\"([^\"\\r\\n]+)\"");
    for (auto it = std::sregex_iterator(text->begin(), text->end(), quoted); it != std::sregex_iterator(); ++it) {
        const std::string s = (*it)[1].str();
        if (names_crysis(s) && looks_like_path(s)) add(s);
    }
    return out;
}

void iter_crysis_gog_candidates(const std::function<bool(const std::string&)>& visit,
                                const std::vector<std::string>& gog_roots) {
    // Shared by all the GOG roots, so a folder reached by name, by the walk and through an info
    // file is judged once.
    std::set<std::string> seen;
    // Each candidate once, normalised; the walk stops as soon as `visit` is satisfied.
    auto offer = [&](const std::string& candidate) {
        const auto n = normalized(candidate);
        if (!n) return false;
        // The key is lower-cased, so "C:\Games\Crysis" and "c:\games\crysis" are one candidate.
        // Answering false for a repeat is right: had the first been accepted, the search would
        // already have ended.
        if (!seen.insert(ascii_lower(*n)).second) return false;
        return visit(*n);
    };
    for (const std::string& gog : gog_roots) {
        const fs::path dir = to_path(gog);
        if (!path_is_dir(dir)) continue;
        // The usual folder names are tried before the slower walk through the whole tree.
        for (const char* name : CRYSIS_GOG_FOLDER_NAMES)
            if (offer(path_utf8(dir / name))) return;
        if (walk_gog_folder(dir, 0, offer)) return;
    }
}

std::optional<std::string> detect_crysis_gog_path() {
    std::optional<std::string> found;
    try {
        // `found` is set just before true is answered, so it holds the first valid root in search
        // order.
        iter_crysis_gog_candidates([&found](const std::string& candidate) {
            if (!validate_crysis_root(candidate)) return false;
            found = normalize_path(candidate);
            return true;
        });
    } catch (...) {
        return std::nullopt;
    }
    return found;
}

CrysisDetection detect_crysis_install_root() {
    if (auto steam = detect_crysis_steam_path()) return {steam, CRYSIS_SOURCE_STEAM};
    if (auto gog = detect_crysis_gog_path()) return {gog, CRYSIS_SOURCE_GOG};
    return {std::nullopt, CRYSIS_SOURCE_NONE};
}

// ---------------------------------------------------------------- the installer

bool is_probable_crysis_vr_installer(const std::string& path) {
    if (path.empty() || !path_is_file(to_path(path))) return false;
    const std::string name = ascii_lower(path_utf8(to_path(path).filename()));
    if (!iends_with(name, ".exe")) return false;
    // Only letters and digits are kept, so separators cannot hide the words: "Crysis_V-R
    // Setup.exe" becomes "crysisvrsetupexe", which holds both "crysis" and "vr".
    std::string compact;
    for (char c : name)
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) compact += c;
    return compact.find("crysis") != std::string::npos && compact.find("vr") != std::string::npos;
}

std::optional<std::string> find_downloaded_crysis_vr_installer() {
    std::vector<std::string> folders;
    auto add_folder = [&folders](const std::string& folder) {
        // Missing folders and repeats are left out, so no folder is listed twice when two of these
        // places are the same.
        const auto n = normalized(folder);
        if (!n || !path_is_dir(to_path(*n))) return;
        for (const std::string& f : folders)
            if (f == *n) return;
        folders.push_back(*n);
    };
    try {
        add_folder(get_user_downloads_dir());
    } catch (...) {
        note_ignored_failure();
    }
    const std::string home = user_home_dir();
    if (!home.empty()) add_folder(path_utf8(to_path(home) / "Desktop"));
    try {
        add_folder(path_utf8(to_path(app_data_dir()) / "Downloads"));
    } catch (...) {
        note_ignored_failure();
    }

    std::optional<std::string> best;
    fs::file_time_type best_time{};
    for (const std::string& folder : folders) {
        std::error_code ec;
        fs::directory_iterator it(to_path(folder), ec);
        if (ec) continue;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            const std::string p = path_utf8(it->path());
            if (!is_probable_crysis_vr_installer(p)) continue;
            std::error_code time_ec;
            const auto when = fs::last_write_time(it->path(), time_ec);
            if (time_ec) continue;  // gone meanwhile
            // The comparison is strict, so of two files with the same time the one met first
            // stays, and Downloads is listed before the Desktop.
            if (!best || when > best_time) {
                best = p;
                best_time = when;
            }
        }
    }
    if (!best) return std::nullopt;
    return normalized(*best);
}

// Only builds the text and reads no file, so `facts` must have been taken from the very file at
// `installer_path`.
std::string crysis_installer_launch_question(const std::string& installer_path, const FileFacts& facts) {
    return "Launch the Crysis VR installer now?\n\nInstaller: " + installer_path + "\nSize: " +
           std::to_string(facts.size) + " bytes\nSHA-256: " + facts.sha256 +
           "\n\nWindows may ask to run it as administrator. Start it only if it is the installer you downloaded "
           "from the Crysis VR release page.\n\nThe Hub starts the mod's installer and waits for it to close. "
           "Afterwards it checks that the VR files were installed, and only then marks Crysis as VR Ready.";
}

std::string validate_crysis_vr_installer(const std::string& path) {
    // The trimmed path is both the one checked and the one answered, so stray spaces cannot make
    // them differ.
    const std::string trimmed(trim_whitespace(path));
    if (!is_probable_crysis_vr_installer(trimmed)) throw HubError(CRYSIS_INSTALLER_REFUSED_MESSAGE);
    return normalize_path(trimmed);
}

// ---------------------------------------------------------------- the saved folder

CrysisRestore restore_saved_crysis_state(HubState& state) {
    CrysisRestore out;
    const std::string saved = state.get_optional_string("crysis_game_root").value_or("");
    // Saved values are tidied only under a valid root. With an invalid one the state is left
    // untouched and only `redetect` may be set.
    if (validate_crysis_root(saved)) {
        out.detected = normalize_path(saved);
        const std::string installer(trim_whitespace(state.get_optional_string("crysis_installer_path").value_or("")));
        if (!installer.empty() && !is_probable_crysis_vr_installer(installer)) {
            state.set("crysis_installer_path", nullptr);
            out.state_changed = true;
        }
        // Read again on purpose: the step above may just have cleared the path, and the cleared
        // value has to count.
        const bool installer_left =
            !trim_whitespace(state.get_optional_string("crysis_installer_path").value_or("")).empty();
        // With neither the VR files nor an installer left, the "page opened" step no longer leads
        // anywhere and is taken back. Either one being present keeps the flag.
        if (!is_crysis_vr_mod_installed(*out.detected) && !installer_left &&
            state.get_bool("crysis_vr_installer_page_opened")) {
            state.set("crysis_vr_installer_page_opened", false);
            out.state_changed = true;
        }
        return out;
    }
    // A new search is asked for only when a folder was saved and no longer passes; a blank value
    // means there is nothing to recover.
    out.redetect = !std::string(trim_whitespace(saved)).empty();
    return out;
}

bool apply_crysis_redetection(HubState& state, const CrysisDetection& found) {
    // False leaves the saved folder as it was, so a failed search does not erase it.
    if (!found.root) return false;
    state.set("crysis_game_root", normalize_path(*found.root));
    return true;
}

}  // namespace hub
