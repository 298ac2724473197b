/*
 * Answers what has been set up for the Resident Evil games, from files under the game folder and
 * from entries in the hub state. Stored text counts only when it matches a known value; anything
 * else reads as no choice. The add-on functions share one chain: the game key gives a component
 * key and a state key, the state key gives a saved path, and the archive test decides whether that
 * path is still usable. Answers of that test sit in a mutex-guarded table shared by the poll and
 * the full check. Functions taking a non-const state may change it, and two of them report this
 * through state_changed so that the caller can save.
 */
#include "lanes/re/re_services.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>

#include "core/app_paths.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/restore_point.h"
#include "core/zip_archive.h"
#include "lanes/re/re_probes.h"
#include "platform/platform.h"

namespace hub {
namespace {

std::string read_controller(const std::string& game_root, const char* mod_dir, const char* file,
                            const char* quest_value, const char* index_value) {
    if (game_root.empty()) return CONTROLLER_PROFILE_UNKNOWN;
    const fs::path path = to_path(game_root) / "reframework" / "data" / mod_dir / file;
    if (!path_is_file(path)) return CONTROLLER_PROFILE_UNKNOWN;
    try {
        const Json doc = load_json_file(path_utf8(path), Json::object());
        if (!doc.is_object()) return CONTROLLER_PROFILE_UNKNOWN;
        const auto it = doc.find("controller");
        if (it == doc.end() || !it->is_string()) return CONTROLLER_PROFILE_UNKNOWN;
        const std::string value = ascii_lower(trim_whitespace(it->get<std::string>()));
        if (value == quest_value) return CONTROLLER_PROFILE_QUEST;
        if (value == index_value) return CONTROLLER_PROFILE_INDEX;
    } catch (...) {
        // A preference file that cannot be read or parsed counts as not written yet, so the panel
        // still gets an answer.
        note_ignored_failure();
    }
    return CONTROLLER_PROFILE_UNKNOWN;
}

// ---- the add-on archive test
bool zip_holds_reframework_file(const std::string& path) {
    try {
        for (const std::string& name : ZipArchive(path).file_names()) {
            const auto parts = split_path_components(name);
            // The last component is the entry's own name and is left out, so a file merely called
            // "reframework" does not count, while "Mod/reframework/a.lua" matches at its second
            // part. Writing p + 1 on the left keeps the unsigned comparison right for an empty
            // list.
            for (std::size_t p = 0; p + 1 < parts.size(); ++p)
                if (iequals(parts[p], "reframework")) return true;
        }
    } catch (const HubError&) {
    }
    // An archive that raises HubError gives the same answer as one without the folder, and the
    // caller keeps that answer until the file's stamp changes.
    return false;
}

// Stands for the content of a zip without reading it: a kept answer holds only while both size and
// write time are equal.
struct ZipStamp {
    std::uintmax_t size = 0;
    fs::file_time_type written;
    bool operator==(const ZipStamp&) const = default;
};
constexpr std::size_t ADDON_ZIP_ANSWERS_KEPT = 32;
// Guards addon_zip_answers. It is not held while an archive is being read, so a slow scan does not
// block the poll.
std::mutex addon_zip_mutex;
// Keyed by the path text as passed in, so two spellings of one file have separate entries.
std::map<std::string, std::pair<ZipStamp, bool>> addon_zip_answers;

// The comparison is exact, case included; any other stored value is treated as no answer.
std::optional<std::string> installed_or_needs(const Json* value) {
    if (value && value->is_string()) {
        const auto v = value->get<std::string>();
        if (v == "installed" || v == "needs_install") return v;
    }
    return std::nullopt;
}

}  // namespace

std::string get_installed_re9_controller_profile(const std::string& game_root) {
    return read_controller(game_root, "re9_vr", RE9_CONTROLLER_PREF_FILE, "metavr", "steamvr");
}

std::string get_installed_re4_controller_profile(const std::string& game_root) {
    return read_controller(game_root, "re4_vr", "re4_vr_controller_pref.json", "oculus", "index");
}

bool is_re4_fluffy_game_selected(const std::string& game_root) {
    if (game_root.empty()) return false;
    return path_is_dir(to_path(game_root) / "Fluffy" / "Games" / "RE4R");
}

bool is_reloaded_addon_supported(std::string_view game_key) { return game_key == "RE2" || game_key == "RE3"; }

// The install, the installed check and the uninstall all go through this key, so changing its form
// would cut them off from add-ons already recorded.
std::string get_reloaded_addon_component_key(std::string_view game_key) {
    return is_reloaded_addon_supported(game_key) ? std::string(game_key) + "-VRReloaded" : std::string();
}

std::string get_reloaded_addon_label(std::string_view game_key) {
    return is_reloaded_addon_supported(game_key) ? std::string(game_key) + "VR Reloaded" : std::string("VR Reloaded");
}

// Judged by the manifest under the component key, not by looking for the add-on's own files.
bool is_reloaded_addon_installed(std::string_view game_key, const std::string& game_root) {
    if (!is_reloaded_addon_supported(game_key) || game_root.empty()) return false;
    return manifest_exists(game_root, get_reloaded_addon_component_key(game_key));
}

// Does not check that the game is supported; callers do that. The setup reset spells the same key
// names itself, so both places must change together.
std::string get_reloaded_addon_state_key(std::string_view game_key) {
    return ascii_lower(game_key) + "_vr_reloaded_zip_path";
}

std::string get_reloaded_addon_page_state_key(std::string_view game_key) {
    return ascii_lower(game_key) + "_vr_reloaded_page_opened";
}

// The file's size and time, or nothing for no readable .zip file.
static std::optional<ZipStamp> addon_zip_stamp(const std::string& path) {
    if (path.empty() || !iends_with(path, ".zip")) return std::nullopt;
    const fs::path file = to_path(path);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    // The error_code overloads turn a file that disappears between these calls into no stamp
    // instead of an exception.
    const auto size = fs::file_size(file, ec);
    if (ec) return std::nullopt;
    const auto written = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    return ZipStamp{size, written};
}

// Has three outcomes: false when there is no such .zip file, the kept answer when the stamp still
// matches, and nothing when only opening the archive could tell.
std::optional<bool> known_reloaded_addon_zip_answer(const std::string& path) {
    if (path.empty() || !iends_with(path, ".zip")) return false;
    const std::optional<ZipStamp> stamp = addon_zip_stamp(path);
    if (!stamp) return false;
    std::lock_guard lock(addon_zip_mutex);
    const auto it = addon_zip_answers.find(path);
    if (it != addon_zip_answers.end() && it->second.first == *stamp) return it->second.second;
    return std::nullopt;
}

bool is_reloaded_addon_zip(const std::string& path) {
    // The stamp is taken before the archive is read. If the file changes during the scan, the
    // answer is stored under the old stamp, and the next call sees a mismatch and scans again.
    const std::optional<ZipStamp> found_stamp = addon_zip_stamp(path);
    if (!found_stamp) return false;
    const ZipStamp stamp = *found_stamp;
    {
        std::lock_guard lock(addon_zip_mutex);
        const auto it = addon_zip_answers.find(path);
        if (it != addon_zip_answers.end() && it->second.first == stamp) return it->second.second;
    }
    // Runs unlocked, so two threads may scan the same file at once; each then stores its own
    // result.
    const bool found = zip_holds_reframework_file(path);
    std::lock_guard lock(addon_zip_mutex);
    // Keeps the table bounded by dropping everything at once: with 32 entries held, the next store
    // empties the table and leaves one. A dropped answer only costs another scan.
    if (addon_zip_answers.size() >= ADDON_ZIP_ANSWERS_KEPT) addon_zip_answers.clear();
    addon_zip_answers[path] = {stamp, found};
    return found;
}

std::string read_saved_reloaded_addon_zip_path(const HubState& state, std::string_view game_key) {
    if (!is_reloaded_addon_supported(game_key)) return {};
    const auto saved = state.get_optional_string(get_reloaded_addon_state_key(game_key));
    if (!saved || saved->empty()) return {};
    const std::string path = normalize_path(*saved);
    // A saved path is tested again on each read, so a zip that was moved or replaced by something
    // else is no longer offered.
    return is_reloaded_addon_zip(path) ? path : std::string();
}

std::string get_saved_reloaded_addon_zip_path(HubState& state, std::string_view game_key, bool clear_invalid,
                                              bool* state_changed) {
    if (state_changed) *state_changed = false;
    if (!is_reloaded_addon_supported(game_key)) return {};
    std::string path = read_saved_reloaded_addon_zip_path(state, game_key);
    if (!path.empty()) return path;
    const std::string key = get_reloaded_addon_state_key(game_key);
    // An entry that is already null is not written again, so state_changed stays false and the
    // caller has nothing to save.
    if (clear_invalid && !state.is_null(key)) {
        state.set(key, nullptr);
        if (state_changed) *state_changed = true;
    }
    return {};
}

std::string get_reloaded_addon_button_text(std::string_view game_key, bool installed, bool zip_saved,
                                           bool page_opened) {
    const std::string label = get_reloaded_addon_label(game_key);
    // The furthest step reached wins. With nothing installed, no zip saved and the page opened,
    // RE2 gives "Detect RE2VR Reloaded".
    if (installed) return "Uninstall " + label;
    if (zip_saved) return "Install " + label;
    if (page_opened) return "Detect " + label;
    return "Download " + label;
}

std::optional<std::string> get_renderer_choice(HubState& state, const std::optional<std::string>& game_key) {
    const Json* map = state.find("renderer_choices");
    // A missing or malformed map is handed to object_at even when no game is given, which is why
    // this getter needs a non-const state.
    if (!map || !map->is_object()) state.object_at("renderer_choices");
    if (!game_key || game_key->empty()) return std::nullopt;
    // RE4 answers "Normal" whatever is stored for it.
    if (*game_key == "RE4") return std::string("Normal");
    const Json* value = state.find_in("renderer_choices", *game_key);
    if (value && value->is_string()) {
        const auto v = value->get<std::string>();
        if (v == "Normal" || v == "Upscaler") return v;
    }
    return std::nullopt;
}

bool renderer_chosen_before_install(const HubState& state, const std::string& game_key) {
    const Json* map = state.find(RENDERER_CHOSEN_BEFORE_INSTALL_KEY);
    // Having the game's key is what counts; the value under it is not looked at.
    return map && map->is_object() && map->contains(game_key);
}

void forget_renderer_chosen_before_install(HubState& state, const std::string& game_key) {
    // Checked first so that object_at is reached only when the map already holds this game.
    if (renderer_chosen_before_install(state, game_key))
        state.object_at(RENDERER_CHOSEN_BEFORE_INSTALL_KEY).erase(game_key);
}

std::optional<std::string> get_vigembus_choice(const HubState& state, const std::string& state_key,
                                               bool (*driver_present)()) {
    // A stored answer wins over the driver check, so a stored "needs_install" stays even if the
    // driver is present by now.
    if (auto stored = installed_or_needs(state.find(state_key))) return stored;
    if (driver_present && driver_present()) return std::string("installed");
    return std::nullopt;
}

std::optional<std::string> get_re9_morlith_choice(const HubState& state) {
    const Json* value = state.find("re9_morlith_choice");
    if (value && value->is_string()) {
        const auto v = value->get<std::string>();
        if (v == "install" || v == "skip") return v;
    }
    return std::nullopt;
}

// Weighs the stored choice against the files. "installed" holds only while the files are present,
// "skipped" holds even when they are there, and with neither stored, present files alone answer
// "installed".
std::optional<std::string> read_re4_dlss_choice(const HubState& state, const std::string& re4_root) {
    const bool both = is_re4_dlss_files_present(re4_root);
    const auto stored = state.get_optional_string("re4_dlss_choice");
    if (stored == "installed") return both ? stored : std::nullopt;
    if (stored == "skipped") return stored;
    if (both) return std::string("installed");
    return std::nullopt;
}

std::optional<std::string> get_re4_dlss_choice(HubState& state, const std::string& re4_root, bool* state_changed) {
    if (state_changed) *state_changed = false;
    const auto choice = read_re4_dlss_choice(state, re4_root);
    // A stored "installed" whose files are gone is forgotten.
    if (!choice && state.get_optional_string("re4_dlss_choice") == "installed") {
        // After this the files decide alone: if they come back, the next read answers "installed"
        // again.
        state.set("re4_dlss_choice", nullptr);
        if (state_changed) *state_changed = true;
    }
    return choice;
}

}  // namespace hub
