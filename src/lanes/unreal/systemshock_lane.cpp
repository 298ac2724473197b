/*
 * Ties System Shock into the shared Unreal lane: it finds the executables, installs and removes
 * the paks a UEVR profile brings, and supplies the Step 1 text. Two records on disk carry the
 * state between runs: the restore point, which knows what an install wrote, and the hub's JSON
 * list of pak names in the game root. A pak that is in the list but not in the restore point
 * counts as unrecorded, and its removal needs consent. The path and status queries swallow errors
 * and answer empty or partial results, while the copy throws and the removal gathers restore
 * failures in its LaneRemovalResult.
 */
#include "lanes/unreal/systemshock_lane.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/install_transaction.h"
#include "core/json_file.h"
#include "core/kit_removal.h"
#include "core/mod_files.h"
#include "core/registry.h"
#include "core/restore_point.h"
#include "core/unrecorded_removal.h"
#include "lanes/uevr/uevr_detect.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_setup_install.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

// The order of `names` is the priority: with both SystemReShock.exe and SystemShock.exe in the
// root, the one listed first is returned. An error on the way is noted and reads the same as "not
// found".
std::string first_file(const std::string& game_root, std::initializer_list<const char*> names) {
    if (game_root.empty()) return {};
    try {
        const fs::path root = to_path(normalize_path(game_root));
        for (const char* name : names) {
            const fs::path candidate = join_relative(root, name);
            if (path_is_file(candidate)) return path_utf8(candidate);
        }
    } catch (...) {
        note_ignored_failure();
    }
    return {};
}

// Only builds the path and does not look whether anything lies there, unlike first_file. An empty
// root gives "" rather than a path relative to the working folder.
std::string in_root(const std::string& game_root, const char* relative) {
    if (game_root.empty()) return {};
    try {
        return path_utf8(join_relative(to_path(normalize_path(game_root)), relative));
    } catch (...) {
        return {};
    }
}

// Relative to the game root, because that is how InstallTransaction takes its targets.
std::string pak_target(const std::string& name) { return std::string(SYSTEM_SHOCK_PAKS_DIR) + "\\" + name; }

const RestorePointInfo PAKS_INFO{"System Shock profile PAKs", "SYSSHOCK"};

// The hub's list of its paks in the game root.
std::string pak_list_text(const std::vector<std::string>& names) {
    // "files" holds bare names without a folder; listed_pak_names reads the same key back, so the
    // two must change together.
    return dump_hub_json(Json{{"installed_by", APP_TITLE}, {"game_key", "SYSSHOCK"}, {"files", names}});
}

class SystemShockExtras : public UnrealLaneExtras {
public:
    void remove_extra_files(const std::string& game_root, LaneRemovalResult& removal) const override {
        remove_systemshock_profile_paks(game_root, removal);
    }
    std::vector<std::string> unrecorded_files(const std::string& game_root) const override {
        return systemshock_unrecorded_paks(game_root);
    }
    bool has_extra_files(const std::string& game_root) const override {
        // Either sign is enough: a restore point still on disk counts as extra files even when the
        // first check says no, so its removal stays on offer.
        return is_systemshock_profile_paks_installed(game_root) ||
               (!game_root.empty() && manifest_exists(game_root, SYSTEM_SHOCK_PAKS_COMPONENT_KEY));
    }
    Json install_extra(const std::string& game_root, const Json&) const override {
        if (!validate_systemshock_root(game_root))
            throw HubError("System Shock was not detected or the folder is invalid.");
        std::vector<HeldFile> held;
        const std::vector<std::string> copied =
            copy_systemshock_profile_paks_to_game(get_uevr_profile_root("SYSSHOCK"), game_root, &held);
        // The names go out twice: the event carries them as JSON text, the outer key as a real
        // array. For one pak A.pak the event holds the string ["A.pak"]; with nothing copied it
        // holds [].
        Json out = {{"event", {{"copied_paks", Json(copied).dump()}}}, {"copied_paks", copied}};
        if (!copied.empty())
            out["install_log"] = Json::array({"System Shock: Copied " + std::to_string(copied.size()) +
                                      " profile PAK file(s) to the game Paks folder."});
        add_held_to_extra(out, held);
        return out;
    }
    std::vector<std::string> setup_replaced_files(const std::string& game_root) const override {
        return systemshock_setup_replaced_paks(game_root);
    }
    std::string launch_program(const std::string& game_root) const override {
        const std::string found = find_systemshock_root_exe(game_root);
        // When neither accepted name is on disk, the default name is still answered as a full
        // path, so the result is empty just when no path can be built from the root.
        return found.empty() ? in_root(game_root, SYSTEM_SHOCK_ROOT_EXE) : found;
    }
};

}  // namespace

std::string find_systemshock_root_exe(const std::string& game_root) {
    // The candidates are passed by index, so a name added to the array in the header is not tried
    // until it is added here too. The shipping lookup below works the same way.
    return first_file(game_root, {SYSTEM_SHOCK_ROOT_EXE_CANDIDATES[0], SYSTEM_SHOCK_ROOT_EXE_CANDIDATES[1]});
}

std::string find_systemshock_shipping_exe(const std::string& game_root) {
    return first_file(game_root, {SYSTEM_SHOCK_SHIPPING_EXE_CANDIDATES[0], SYSTEM_SHOCK_SHIPPING_EXE_CANDIDATES[1]});
}

std::string get_systemshock_paks_root(const std::string& game_root) { return in_root(game_root, SYSTEM_SHOCK_PAKS_DIR); }

std::string get_systemshock_pak_manifest_path(const std::string& game_root) {
    return in_root(game_root, SYSTEM_SHOCK_PAK_MANIFEST_FILE);
}

std::vector<std::string> copy_systemshock_profile_paks_to_game(const std::string& profile_root,
                                                               const std::string& game_root,
                                                               std::vector<HeldFile>* held) {
    const fs::path paks = to_path(profile_root) / "paks";
    // The empty check matters because an empty profile root would leave the relative path "paks",
    // which would be looked up in the working folder. On this early return `held` is left
    // untouched.
    if (profile_root.empty() || !path_is_dir(paks)) return {};
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::path& entry : folder_entries(paks, ec)) {
        const std::string name = path_utf8(entry.filename());
        // The extension matches in any case, and a folder that happens to be named like a pak is
        // passed over.
        if (iends_with(name, ".pak") && path_is_file(entry)) names.push_back(name);
    }
    // Checked before the transaction starts, so a listing that broke off half-way never becomes a
    // partial install.
    if (ec) throw HubError("The System Shock profile paks could not be listed: " + ec.message());
    std::sort(names.begin(), names.end());  // by code point: capitals first
    if (names.empty()) return {};

    const std::string root = normalize_path(game_root);
    InstallTransaction tx(root, SYSTEM_SHOCK_PAKS_COMPONENT_KEY, PAKS_INFO);
    for (const std::string& name : names) tx.copy_file(path_utf8(paks / to_path(name)), pak_target(name));
    // The hub's list of its paks goes in with them: both or neither.
    tx.copy_file(tx.stage_text(SYSTEM_SHOCK_PAK_MANIFEST_FILE, pak_list_text(names)), SYSTEM_SHOCK_PAK_MANIFEST_FILE);
    tx.commit();
    // Read after the commit, so a failed install throws before the caller's list is written.
    if (held) *held = tx.held_files();
    return names;
}

namespace {

// Full paths of what the pak install created or replaced, according to its restore point. There is
// no filter on ".pak", so the hub's list, which goes in by the same install, can be among them.
std::vector<std::string> recorded_pak_paths(const std::string& root) {
    std::vector<std::string> out;
    if (!manifest_exists(root, SYSTEM_SHOCK_PAKS_COMPONENT_KEY)) return out;
    const Json manifest =
        load_json_file(get_restore_manifest_path(root, SYSTEM_SHOCK_PAKS_COMPONENT_KEY), Json::object());
    for (const char* list : {"new_files", "overwritten_files"})
        if (manifest.is_object() && manifest.contains(list) && manifest[list].is_array())
            for (const Json& rel : manifest[list])
                if (rel.is_string()) out.push_back(safe_join_relative(root, rel.get<std::string>()));
    return out;
}

// The ".pak" names the hub's pak list names (last path segment of each entry).
std::vector<std::string> listed_pak_names(const std::string& root) {
    std::vector<std::string> names;
    const std::string list = get_systemshock_pak_manifest_path(root);
    if (!path_is_file(to_path(list))) return names;
    Json data;
    try {
        data = load_json_file(list, Json::object());
    } catch (...) {
        return names;
    }
    if (!data.is_object() || !data.contains("files") || !data["files"].is_array()) return names;
    for (const Json& entry : data["files"]) {
        if (!entry.is_string()) continue;
        const std::vector<std::string> parts = split_path_components(entry.get<std::string>());
        if (!parts.empty() && iends_with(parts.back(), ".pak")) names.push_back(parts.back());
    }
    return names;
}

std::vector<std::string> unrecorded_paks(const std::string& root) {
    const std::vector<std::string> recorded = recorded_pak_paths(root);
    std::vector<std::string> candidates;
    for (const std::string& name : listed_pak_names(root)) {
        const std::string path = path_utf8(to_path(get_systemshock_paks_root(root)) / to_path(name));
        if (std::none_of(recorded.begin(), recorded.end(), [&](const std::string& r) { return same_path(r, path); }))
            candidates.push_back(path);
    }
    std::vector<std::string> out;
    for (const std::string& path : present_paths(candidates))
        if (path_is_file(to_path(path))) out.push_back(path);
    return without_names_kept_for_the_game(root, std::move(out));
}

}  // namespace

// A union of three sources, not a set: a pak that is both recorded and listed appears twice. If a
// step throws, the paths gathered up to then are still returned.
std::vector<std::string> systemshock_setup_replaced_paks(const std::string& game_root) {
    std::vector<std::string> out;
    try {
        if (game_root.empty()) return out;
        const std::string root = normalize_path(game_root);
        // What the last copy wrote, the paks the profile there now carries, the hub's list.
        out = recorded_pak_paths(root);
        std::vector<std::string> names = listed_pak_names(root);
        std::error_code ec;
        if (const std::string profile = get_uevr_profile_root("SYSSHOCK"); !profile.empty())
            for (const fs::path& entry : folder_entries(to_path(profile) / "paks", ec))
                if (iends_with(path_utf8(entry.filename()), ".pak")) names.push_back(path_utf8(entry.filename()));
        for (const std::string& name : names)
            out.push_back(path_utf8(to_path(get_systemshock_paks_root(root)) / to_path(name)));
        // The copy writes this file along with the paks, so it belongs to what a setup may
        // replace.
        out.push_back(get_systemshock_pak_manifest_path(root));
    } catch (...) {
        note_ignored_failure();
    }
    return out;
}

// The non-throwing form for status queries. The removal calls unrecorded_paks directly, so there
// an error is not mistaken for "none".
std::vector<std::string> systemshock_unrecorded_paks(const std::string& game_root) {
    try {
        if (game_root.empty()) return {};
        return unrecorded_paks(normalize_path(game_root));
    } catch (...) {
        return {};
    }
}

void remove_systemshock_profile_paks(const std::string& game_root, LaneRemovalResult& removal) {
    if (game_root.empty()) return;
    std::string root;
    try {
        root = normalize_path(game_root);
    } catch (...) {
        return;
    }
    finish_interrupted_restore_work(root);  // what a kill cut off in an earlier copy or removal
    // Before the restore point goes: what it does not name is the unrecorded part.
    const std::vector<std::string> unrecorded = unrecorded_paks(root);
    if (manifest_exists(root, SYSTEM_SHOCK_PAKS_COMPONENT_KEY)) {
        // What went and what came back, read from the disk before and after the restore.
        const RestoreLook look(root, SYSTEM_SHOCK_PAKS_COMPONENT_KEY);
        try {
            removal.take_restore_answer(restore_component(root, SYSTEM_SHOCK_PAKS_COMPONENT_KEY), look);
        } catch (const RestoreIncompleteError& e) {
            for (const std::string& f : e.failures())
                removal.failed.push_back(path_utf8(to_path(root) / to_path(f)));
        } catch (const std::exception& e) {
            removal.failed.push_back(get_systemshock_paks_root(root) + " (" + e.what() + ")");
        }
    }
    // The result may already hold entries from other parts of the removal. If it had 2 before the
    // loop and 3 after, the entry at index 2 alone goes into the rewritten list.
    const std::size_t kept_before = removal.left_unrecorded.size();
    for (const std::string& path : unrecorded) removal.take_unrecorded(path);
    std::vector<std::string> kept_names;
    for (std::size_t i = kept_before; i < removal.left_unrecorded.size(); ++i)
        kept_names.push_back(path_utf8(to_path(removal.left_unrecorded[i]).filename()));
    const std::string list = get_systemshock_pak_manifest_path(root);
    if (kept_names.empty()) {
        // A list an earlier version wrote beside its restore point.
        if (path_is_file(to_path(list))) kit_remove_path(list, removal.removed, removal.failed);
        return;
    }
    // The kept paks stay listed, so the status and a later uninstall still know them. The list
    // goes in through a restore point, which the next removal takes back.
    try {
        // This install copies the list and none of the paks, so the kept paks stay unrecorded and
        // the next removal puts them to the consent again.
        InstallTransaction tx(root, SYSTEM_SHOCK_PAKS_COMPONENT_KEY, PAKS_INFO);
        tx.copy_file(tx.stage_text(SYSTEM_SHOCK_PAK_MANIFEST_FILE, pak_list_text(kept_names)),
                     SYSTEM_SHOCK_PAK_MANIFEST_FILE);
        tx.commit();
    } catch (const std::exception& e) {
        removal.failed.push_back(list + " (" + e.what() + ")");
    }
}

// The prefix must match exactly, trailing space included. The loop does not stop at a match, so
// the last named link wins, and without one the general wording stays.
std::string systemshock_step1_guide_text() {
    std::string author = "the SystemReShock profile author";
    for (const CreditLink& link : get_game_profile("SYSSHOCK").credit_links)
        if (link.prefix == "UEVR profile/plugin by " && !link.name.empty()) author = link.name;
    return "Open " + author + "'s SystemReShock GitHub release page and download SystemReShock-Win64-Shipping.zip.";
}

// The callback changes a row in place when both its step and its button key match; other rows keep
// their text. The credit line is read at each call, not when the table is built.
const UnrealStepTexts& systemshock_step_texts() {
    static const UnrealStepTexts texts{nullptr, nullptr, [](const std::string&, UnrealGuideRow& row) {
                                           if (row.step_text == "STEP 1" && row.button_key == "sh2_setup_install")
                                               row.text = systemshock_step1_guide_text();
                                       }};
    return texts;
}

// One instance, built on first use, serves every caller, so the reference stays valid until the
// program ends. Sharing it works because the class keeps no data of its own.
const UnrealLaneExtras& systemshock_extras() {
    static const SystemShockExtras extras;
    return extras;
}

}  // namespace hub
