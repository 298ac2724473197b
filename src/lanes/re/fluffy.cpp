/*
 * Brings Fluffy Mod Manager and the RE4 VR mod into the RE4 root and records what the hub put
 * there. Zips are first judged by name and member list. The manager is swapped in as a hub-owned
 * folder, then the mod's zip is staged into its "Mods" folder through an install transaction, so
 * the manager has to be in place first. That transaction's record, extended with the places the
 * manager may unpack to, later tells the hub's files from the user's when the manager is installed
 * again or removed.
 */
#include "lanes/re/fluffy.h"

#include "lanes/re/upscaler_package.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

#include "core/adopted_folder.h"
#include "core/app_paths.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hub_data_file.h"
#include "core/hub_owned_folder.h"
#include "core/ignored_failure.h"
#include "core/install_transaction.h"
#include "core/json_file.h"
#include "core/kit_removal.h"
#include "core/mod_files.h"
#include "core/placed_record.h"
#include "core/private_temp_dir.h"
#include "core/restore_point.h"
#include "core/shell_integration.h"
#include "core/text_file.h"
#include "core/write_guard.h"
#include "core/zip_archive.h"
#include "lanes/re/re_probes.h"
#include "lanes/re/re_services.h"
#include "lanes/re/vr_mod.h"
#include "platform/platform.h"
#include "core/writers/mod_files.h"
#include "core/writers/zip_extract.h"

namespace hub {
namespace {

// Counted in characters by first_chars, not in bytes, so a name with accented or Asian letters may
// take more than 80 bytes.
constexpr std::size_t MOD_FOLDER_NAME_MAX = 80;

std::string permission_message(const std::string& reason) {
    return "The Hub does not have permission to write to this game folder. Run the app as administrator.\n\n" +
           reason;
}

bool contains(const std::string& text, const char* needle) { return text.find(needle) != std::string::npos; }

// Expects a name already in lower case. It serves both ways: to find the manager's zip and to
// refuse it where the VR mod is wanted.
bool names_manager(const std::string& lower_name) {
    return contains(lower_name, "fluffy") || contains(lower_name, "modmanager") || contains(lower_name, "mod-manager");
}

// An empty root gives an empty path. Without that test the parts alone would form a relative path
// such as "Fluffy", which resolves against the working directory.
std::string join(const std::string& root, std::initializer_list<const char*> parts) {
    if (root.empty()) return {};
    fs::path p = to_path(root);
    for (const char* part : parts) p /= part;
    return path_utf8(p);
}

// On a Windows build the lookup's answer is passed on even when it is empty; the bare name is a
// fallback for other builds.
std::string tasklist_program() {
    std::string program = platform::find_system_tool("tasklist.exe");
    // The substitute has no tasklist.exe; the bare name reaches the recording and the tests' command double.
    if (!platform::WINDOWS_BUILD && program.empty()) program = "tasklist.exe";
    return program;
}

// Looks at the direct entries of `dir` and ignores case. The entry must be a file, so a folder
// called "modinfo.ini" does not count.
bool holds_file_named(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    for (const fs::path& entry : folder_entries(dir, ec))
        if (iequals(path_utf8(entry.filename()), name) && path_is_file(entry)) return true;
    return false;
}

// Top-down: a folder's files before its subfolders, entries in listing order.
std::optional<fs::path> first_folder_holding(const fs::path& dir, const std::string& name) {
    // The folder itself is tested before its subfolders, so a match near the top wins over a
    // deeper one in the same branch. The search goes depth first: the first subfolder's whole tree
    // is searched before the second subfolder.
    if (holds_file_named(dir, name)) return dir;
    std::error_code ec;
    for (const fs::path& entry : folder_entries(dir, ec)) {
        if (!is_real_folder(entry)) continue;
        if (auto found = first_folder_holding(entry, name)) return found;
    }
    return std::nullopt;
}

// The first `count` characters of UTF-8 text.
std::string first_chars(const std::string& text, std::size_t count) {
    // The lead byte tells how long a UTF-8 character is: 0xC3 shifted right by 5 is 6, so "é"
    // advances two bytes and counts as one character. A byte that starts no valid sequence counts
    // as one character of one byte.
    std::size_t i = 0, chars = 0;
    while (i < text.size() && chars < count) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        i += c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        ++chars;
    }
    // A text that ends inside a character can push the index past its end: a final lone 0xE2
    // advances it by three. The minimum brings it back to the size.
    return text.substr(0, std::min(i, text.size()));
}

std::string stem_of(const std::string& path) { return path_utf8(to_path(path).stem()); }

// The same title and game that copy_re4_brannic_zip_to_fluffy gives its transaction, because
// note_unpack_places opens the restore point of that same component again.
const RestorePointInfo STAGING_RECORD{"RE4 VR mod staged for Fluffy", "RE4"};

// One spelling per name Windows takes for one file.
std::string place_key(const std::string& rel) {
    // Used for comparing, not for opening files: "Fluffy\Games\A.pak" and "fluffy/games/a.pak" get
    // the same key, while the record keeps the spelling it was written with.
    std::string key = ascii_lower(rel);
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

// What the manager unpacks of the zip: each file of the mod's folder by its path inside it
// (names the kit ignores left out, as it never records them).
Json unpacked_members(const std::string& mod_root) {
    // Sizes and digests are read from the extracted files, so this has to run while the temporary
    // folder still exists.
    Json members = Json::array();
    for (std::string rel : list_all_files(mod_root)) {
        const std::string file = path_utf8(to_path(mod_root) / to_path(rel));
        std::replace(rel.begin(), rel.end(), '\\', '/');
        members.push_back({{"name", rel}, {"size", fs::file_size(to_path(file))}, {"sha256", sha256_file(file)}});
    }
    return members;
}

// The zips the component's active record says were staged before (an earlier version's record
// says none).
Json earlier_staged_zips(const std::string& root) {
    // Gives an empty array when the component has no manifest, the manifest is not an object or
    // the field is not a list. Entries that are not objects are dropped, so they are not carried
    // into the next record.
    Json out = Json::array();
    if (!manifest_exists(root, RE4_FLUFFY_MOD_COMPONENT_KEY)) return out;
    const Json m = load_json_file(get_restore_manifest_path(root, RE4_FLUFFY_MOD_COMPONENT_KEY), Json());
    const auto it = m.is_object() ? m.find(RE4_STAGED_ZIPS_FIELD) : m.end();
    if (it == m.end() || !it->is_array()) return out;
    for (const Json& z : *it)
        if (z.is_object()) out.push_back(z);
    return out;
}

// The unpack of a staged zip is the hub's where it holds what the zip holds: each place the
// manager may unpack a member to gets that member's word in the staging's record, beside the
// word the staging left there (the user's earlier copy taken away). A place no record names
// and nothing stands at is recorded as new, so the restore takes the unpack (and the folders it
// needed) away again; what stands at a place no record names is not the hub's and stays out.
void note_unpack_places(const std::string& root, const Json& saved) {
    // Works in three steps: it loads the places and words the saved record holds, adds a word for
    // each place a staged zip may be unpacked to, and writes back the places that gained one.
    RestoreWorkLive live;
    live.hold(root);
    RestorePoint rp = RestorePoint::open(root, RE4_FLUFFY_MOD_COMPONENT_KEY, STAGING_RECORD);
    // Starts from the manifest the commit has just returned, so the words below extend that record
    // instead of beginning an empty one.
    rp.manifest() = saved;
    // The places the record already accounts for, whether overwritten, new or removed. They get a
    // word without another backup, because what stood there first is already dealt with.
    std::set<std::string> tracked;
    for (const auto* list : {&rp.overwritten_files(), &rp.new_files(), &rp.removed_files()})
        for (const std::string& rel : *list) tracked.insert(place_key(rel));
    std::map<std::string, std::pair<std::string, Json>> words;  // place_key -> (name, its entries)
    if (const auto it = saved.find(PLACED_FILES_FIELD); it != saved.end() && it->is_object())
        for (auto e = it->begin(); e != it->end(); ++e) {
            // Two spellings of one file share an entry here, and the first spelling met is the one
            // written back.
            auto& [recorded, all] = words[place_key(e.key())];
            if (recorded.empty()) recorded = e.key(), all = Json::array();
            // A recorded value may be a single entry or a list of entries; both are brought into
            // list form, so that further words can be added.
            for (const Json& w : e.value().is_array() ? e.value() : Json::array({e.value()})) all.push_back(w);
        }
    std::set<std::string> changed;
    for (const Json& zip : saved.value(RE4_STAGED_ZIPS_FIELD, Json::array())) {
        if (!zip.is_object()) continue;
        // Each folder is combined with each member, as it is not known which name the manager will
        // unpack under: three folders and ten members give thirty candidate places.
        for (const Json& folder : zip.value("unpack_folders", Json::array()))
            for (const Json& member : zip.value("members", Json::array())) {
                const Json name = json_field(member, "name"), sha = json_field(member, "sha256"),
                           size = json_field(member, "size");
                // One malformed value skips that single place, not the whole zip.
                if (!folder.is_string() || !name.is_string() || !sha.is_string() || !size.is_number_unsigned()) continue;
                const std::string rel = path_utf8(to_path(folder.get<std::string>()) / to_path(name.get<std::string>()));
                // A place is passed over when it cannot be joined below the root, when its name is
                // one the kit ignores, or when a link lies on the way to it.
                const std::string file = safe_join_relative(root, rel);
                if (file.empty() || should_ignore_mod_file(rel) || !first_link_below(to_path(root), to_path(file)).empty())
                    continue;
                const std::string key = place_key(rel);
                if (!tracked.count(key)) {
                    // Tested before a backup is made: a file that is already there without a
                    // record belongs to the user and must not be claimed.
                    if (exists_no_follow(file)) continue;
                    rp.backup_before_write(rel);
                    tracked.insert(key);
                }
                auto& [recorded, all] = words[key];
                if (recorded.empty()) recorded = rel, all = Json::array();
                const Json entry = RestorePoint::placed_entry(sha.get<std::string>(), size.get<std::uint64_t>());
                // Staging the same zip again yields the same digest and size, so the list does not
                // grow. A different build of the mod adds a second word beside the first.
                if (std::find(all.begin(), all.end(), entry) != all.end()) continue;
                all.push_back(entry);
                changed.insert(key);
            }
    }
    // note_placed gets the complete list for a place, earlier words included, so it is called once
    // per changed place after the loops have finished.
    for (const std::string& key : changed) {
        const auto& [rel, all] = words.at(key);
        rp.note_placed(rel, all);
    }
    rp.save();
}

}  // namespace

// Builds the path without testing that it exists; the other path functions here do the same, and
// an empty game root gives an empty string.
std::string get_re4_fluffy_dir(const std::string& game_root) { return join(game_root, {"Fluffy"}); }
std::string get_re4_fluffy_exe(const std::string& game_root) { return join(game_root, {"Fluffy", FLUFFY_EXE}); }
std::string get_re4_fluffy_games_dir(const std::string& game_root) {
    return join(game_root, {"Fluffy", "Games", "RE4R"});
}
std::string get_re4_fluffy_mods_dir(const std::string& game_root) {
    return join(game_root, {"Fluffy", "Games", "RE4R", "Mods"});
}
std::string get_re4_ready_marker(const std::string& game_root) { return join(game_root, {RE4_READY_MARKER_NAME}); }

// Writes the marker through a transaction, so that clear_re4_vr_ready can undo it by its component
// key. A failure is noted and not passed on: the caller gets no sign that the marker is absent.
void mark_re4_vr_ready(const std::string& game_root) {
    if (game_root.empty()) return;
    try {
        InstallTransaction tx(normalize_path(game_root), RE4_READY_COMPONENT_KEY, {"RE4 VR Ready marker", "RE4"});
        tx.copy_file(tx.stage_text(RE4_READY_MARKER_NAME, RE4_READY_MARKER_TEXT), RE4_READY_MARKER_NAME);
        tx.commit();
    } catch (...) {
        note_ignored_failure();
    }
}

// A marker with a manifest is undone by restoring its component, and the direct delete is left for
// a marker without one.
void clear_re4_vr_ready(const std::string& game_root) {
    if (game_root.empty()) return;
    const std::string root = normalize_path(game_root);
    if (manifest_exists(root, RE4_READY_COMPONENT_KEY)) {
        restore_component(root, RE4_READY_COMPONENT_KEY);
        return;
    }
    // An earlier version's marker, written without a restore point: the hub's own name.
    std::error_code ec;
    kit_remove_path(get_re4_ready_marker(root), ec);
    if (ec) note_ignored_failure();
}

// Checks the folder, write access and the choice before the transaction starts, so a refused
// choice leaves the earlier preference in place. Choosing the Quest profile writes {"controller":
// "oculus"}, the Index profile "index"; another value throws.
std::string write_re4_controller_pref_json(const std::string& game_root, const std::string& controller_choice) {
    if (game_root.empty() || !path_is_dir(to_path(game_root))) throw HubError("Selected RE4 folder was not found.");
    const ValidationResult writable = validate_write_access(game_root);
    if (!writable.ok) throw HubError(permission_message(writable.reason));
    std::string value;
    if (controller_choice == CONTROLLER_PROFILE_QUEST)
        value = "oculus";
    else if (controller_choice == CONTROLLER_PROFILE_INDEX)
        value = "index";
    else
        throw HubError("Please choose a headset type to continue.");
    // Through the kit: a preference of the user's is backed up, and the removal takes it back.
    const std::string root = normalize_path(game_root);
    const std::string rel = "reframework/data/re4_vr/re4_vr_controller_pref.json";
    InstallTransaction tx(root, RE4_CONTROLLER_COMPONENT_KEY, {"RE4 VR controller profile", "RE4"});
    tx.copy_file(tx.stage_text("re4_vr_controller_pref.json", "{\"controller\": \"" + value + "\"}\n"), rel);
    tx.commit();
    return path_utf8(to_path(root) / "reframework" / "data" / "re4_vr" / "re4_vr_controller_pref.json");
}

// ---------------------------------------------------------------- downloads

ValidationResult inspect_brannic_re4_zip(const std::string& path) {
    // Tests run from cheap to costly: path and extension, then the file name, then the member
    // list. A refusal carries the text shown to the user, so the order also decides which reason
    // is given when several apply.
    if (path.empty() || !path_is_file(to_path(path)) || !iends_with(path, ".zip"))
        return {false, "The selected file is not a zip file."};
    const std::string name = ascii_lower(path_utf8(to_path(path).filename()));
    if (name.rfind("re4vr", 0) != 0)
        return {false, "That is not the correct Brannic RE4 VR mod zip. The RE4 zip file must start with re4vr. Open "
                       "Brannic's RE4 Nexus page again and download/select the RE4VR zip."};
    // Reached by names that start correctly and still mention the manager, such as
    // "re4vr-fluffy.zip".
    if (names_manager(name)) return {false, "That looks like Fluffy Mod Manager, not Brannic's RE4 VR mod."};
    std::vector<std::string> names;
    try {
        names = zip_file_member_names(path);
    } catch (const std::exception& e) {
        return {false, "The zip could not be read: " + zip_read_error_text(e)};
    }
    bool modinfo = false;
    // Base names are compared, so a modinfo.ini counts at whatever depth it lies in the archive.
    for (const std::string& n : names) modinfo = modinfo || member_base_name(normalized_member_name(n)) == "modinfo.ini";
    // Together with modinfo this tells three refusals apart: renderer files without modinfo.ini,
    // neither of the two, and both at once. A zip passes with modinfo.ini and no renderer file
    // list.
    const bool upscaler = looks_like_upscaler_file_list(names);
    if (!modinfo && upscaler)
        return {false, "That looks like the RE4 Upscaler / DLSS renderer zip, not Brannic's RE4 VR Fluffy mod. Open "
                       "Brannic's Nexus page again and download/select the Brannic mod zip."};
    if (!modinfo)
        return {false, "That zip does not contain modinfo.ini, so Fluffy will not list it as the REFramework mod. "
                       "Download/select Brannic's RE4 VR mod zip from Nexus, not the Upscaler zip."};
    if (upscaler)
        return {false, "That zip looks like an Upscaler / renderer package instead of Brannic's RE4 VR Fluffy mod. Use "
                       "the Brannic Nexus mod zip for this step."};
    return {true, ""};
}

bool looks_like_brannic_re4_zip(const std::string& path) { return inspect_brannic_re4_zip(path).ok; }

// Hands the search two tests: one needs just the lower-cased name, the other opens the zip and
// applies the full inspection.
std::optional<std::string> find_recent_brannic_re4_zip() {
    return find_recent_home_zip([](const std::string& lower) { return lower.rfind("re4vr", 0) == 0; },
                                &looks_like_brannic_re4_zip);
}

// The manager's executable identifies the package, in whatever folder of the archive it lies and
// in whatever case it is written.
bool looks_like_fluffy_file_list(const std::vector<std::string>& rel_files) {
    for (const std::string& n : rel_files)
        if (iequals(member_base_name(normalized_member_name(n)), FLUFFY_EXE)) return true;
    return false;
}

// A zip that cannot be read counts as no match, so one damaged download does not end the search
// with an exception.
std::optional<std::string> find_recent_fluffy_zip() {
    return find_recent_home_zip(&names_manager, [](const std::string& path) {
        try {
            return looks_like_fluffy_file_list(zip_file_member_names(path));
        } catch (...) {
            return false;
        }
    });
}

// ---------------------------------------------------------------- the manager

std::optional<std::string> find_file_recursive(const std::string& root_dir, const std::string& filename) {
    // The folder is found first and then listed again, so that the returned path has the file's
    // name as it is spelled on disk and not as the caller wrote it.
    if (root_dir.empty() || !path_is_dir(to_path(root_dir))) return std::nullopt;
    const auto folder = first_folder_holding(to_path(root_dir), filename);
    if (!folder) return std::nullopt;
    std::error_code ec;
    for (const fs::path& entry : folder_entries(*folder, ec))
        if (iequals(path_utf8(entry.filename()), filename)) return path_utf8(entry);
    return std::nullopt;
}

// An archive may wrap the manager in a folder of its own. Taking the parent of the executable as
// the source drops such a wrapper: "pack/ModManager.exe" gives "pack".
std::optional<std::string> resolve_fluffy_source_root(const std::string& extract_dir) {
    const auto exe = find_file_recursive(extract_dir, FLUFFY_EXE);
    if (!exe) return std::nullopt;
    return path_utf8(to_path(*exe).parent_path());
}

// Describes the manager's folder and its ownership marker in one place. The install, the reinstall
// question and the removal all start from this description, so a change here affects how each of
// them recognizes the folder.
HubOwnedFolder re4_fluffy_folder(const std::string& game_root) {
    HubOwnedFolder folder{get_re4_fluffy_dir(game_root), FLUFFY_HUB_MARKER,
                          "Fluffy Mod Manager installed by ORVANDEL'S VR HUB\n"};
    folder.record_contents = true;  // the next install tells the user's mods and settings from the manager's files
    folder.game_key = "RE4";
    folder.keep_unmarked_as = RE4_FLUFFY_KEPT_COMPONENT;
    return folder;
}

namespace {

std::string fluffy_removal_note_path(const std::string& folder) {
    // The folder's path in lower case is hashed to give a file name: each game folder gets a note
    // of its own, and spellings that differ in ASCII case share it. The note lies in the hub's
    // data folder, so it does not depend on what is left in the game folder.
    const std::string key = ascii_lower(folder);
    return path_utf8(to_path(app_data_dir()) / RE4_FLUFFY_REMOVAL_NOTES_DIR / (sha256_hex(key.data(), key.size()) + ".json"));
}

}  // namespace

// Remembers whether a removal left the manager's folder in place, for re4_fluffy_left_by_removal
// to read before the next install.
void note_re4_fluffy_removal(const std::string& game_root, bool kept_in_place) {
    try {
        const std::string folder = get_re4_fluffy_dir(normalize_path(game_root));
        const std::string at = fluffy_removal_note_path(folder);
        // With nothing kept and no earlier note there is nothing to correct. An earlier note is
        // overwritten with false, since a stale true would make a later folder look like one the
        // removal had left.
        if (!kept_in_place && !path_exists(to_path(at))) return;
        Json note = Json::object();
        note["folder"] = folder;
        note["kept_by_removal"] = kept_in_place;
        save_hub_data_json(fluffy_removal_note_path(folder), note);
    } catch (...) {
        // Without the note the next install refuses the folder, naming it: nothing is lost.
        note_ignored_failure();
    }
}

// True needs all of these: the folder exists, it does not count as hub-owned, and a readable note
// names this same folder as kept. An exception reads as false, so the install then treats the
// folder like one the hub knows nothing about.
bool re4_fluffy_left_by_removal(const std::string& game_root) {
    try {
        if (game_root.empty()) return false;
        const HubOwnedFolder folder = re4_fluffy_folder(normalize_path(game_root));
        if (!is_real_folder(to_path(folder.path)) || is_hub_owned_folder(folder)) return false;
        const std::optional<Json> note = read_json_file(fluffy_removal_note_path(folder.path));
        if (!note || !note->is_object()) return false;
        const Json where = json_field(*note, "folder");
        const Json kept = json_field(*note, "kept_by_removal");
        // The note repeats the folder's path, which is compared here as well, so the hashed file
        // name is not the sole proof. The types are tested before get() because a wrong type would
        // throw.
        return where.is_string() && same_path(where.get<std::string>(), folder.path) && kept.is_boolean() &&
               kept.get<bool>();
    } catch (...) {
        return false;
    }
}

namespace {

// `files` (in the manager's folder) without those the VR mod's staging put there and that hold
// what its record says it put: the staged zip, the manager's unchanged unpack of it. They are
// the hub's, not the user's; `hubs` gets them.
std::vector<std::string> without_staged_by_hub(const std::string& root, std::vector<std::string> files,
                                               std::vector<std::string>* hubs = nullptr) {
    try {
        if (files.empty() || !manifest_exists(root, RE4_FLUFFY_MOD_COMPONENT_KEY)) return files;
        const Json m = load_json_file(get_restore_manifest_path(root, RE4_FLUFFY_MOD_COMPONENT_KEY), Json());
        // One place may have several words, as different zips may have been staged; the file
        // counts as the hub's when it matches one of them.
        std::map<std::string, std::vector<Json>> words;
        for (auto& [rel, word] : placed_words_of_record(m)) words[place_key(rel)].push_back(std::move(word));
        FileDigests digests;
        // Place and content must both fit. A staged file the user has edited since then no longer
        // holds its recorded word and stays in the list as theirs.
        std::erase_if(files, [&](const std::string& file) {
            const auto it = words.find(place_key(path_utf8(relative_to(to_path(file), to_path(root)))));
            if (it == words.end()) return false;
            std::vector<const Json*> entries;
            for (const Json& w : it->second) entries.push_back(&w);
            if (!is_real_file(to_path(file)) || !holds_placed_word(file, entries, digests)) return false;
            if (hubs) hubs->push_back(file);
            return true;
        });
    } catch (...) {
        note_ignored_failure();  // unread, every file counts as the user's: named, nothing lost
    }
    return files;
}

// `file` relative to `dir` ("/"), or "" when it is not below it.
std::string rel_inside(const std::string& file, const fs::path& dir) {
    // Both sides are normalized first, so "." and ".." parts do not mislead the test. With the
    // folder "RE4/Fluffy", the file "RE4/Fluffy/Games/a.pak" gives "Games/a.pak", while
    // "RE4/other.txt" gives "../other.txt" and therefore "".
    const std::string rel = relative_to(normal_form(to_path(file)), normal_form(dir)).generic_string();
    if (rel.empty() || rel == "." || rel.rfind("..", 0) == 0) return {};
    return rel;
}

// The files the VR mod's staging put into the manager's folder that still hold what its record
// says it put there (the staged zip, the manager's unchanged unpack of it), relative to the
// folder ("/").
std::vector<std::string> staged_files_still_the_hubs(const std::string& root) {
    std::vector<std::string> out;
    try {
        if (!manifest_exists(root, RE4_FLUFFY_MOD_COMPONENT_KEY)) return out;
        const Json m = load_json_file(get_restore_manifest_path(root, RE4_FLUFFY_MOD_COMPONENT_KEY), Json());
        const fs::path dir = to_path(get_re4_fluffy_dir(root));
        std::vector<std::string> present;
        // Narrows the record to files that are present inside the manager's folder. Whether they
        // are unchanged is decided by without_staged_by_hub below.
        for (const auto& [rel, word] : placed_words_of_record(m)) {
            const std::string file = safe_join_relative(root, rel);
            if (!file.empty() && !rel_inside(file, dir).empty() && is_real_file(to_path(file))) present.push_back(file);
        }
        std::vector<std::string> hubs;
        // The returned remainder is not needed here; the files that were recognized as the hub's
        // arrive through `hubs`.
        without_staged_by_hub(root, present, &hubs);
        // A place with several words occurs several times in the list, so repeated paths are left
        // out.
        for (const std::string& file : hubs)
            if (const std::string rel = rel_inside(file, dir); std::find(out.begin(), out.end(), rel) == out.end())
                out.push_back(rel);
    } catch (...) {
        note_ignored_failure();  // unread, they count as the player's: kept, nothing lost
    }
    return out;
}

}  // namespace

// Extends the plain folder description with the staged files for questions about removal. An empty
// game root gives an empty description.
HubOwnedFolder re4_hub_fluffy_folder(const std::string& game_root) {
    if (game_root.empty()) return {};
    const std::string root = normalize_path(game_root);
    HubOwnedFolder folder = re4_fluffy_folder(root);
    // The staging's own files are a layer of the hub's: proved by its record, not by a marker.
    FolderLayerWord staged;
    staged.own = staged_files_still_the_hubs(root);
    if (!staged.own.empty()) folder.layers.push_back(std::move(staged));
    return folder;
}

// Foretells, as sorted absolute paths, which files would remain after a removal. A folder that is
// not the hub's gives an empty list, and so does an empty root.
std::vector<std::string> re4_fluffy_files_a_removal_keeps(const std::string& game_root) {
    std::vector<std::string> out;
    try {
        if (game_root.empty()) return out;
        const std::string root = normalize_path(game_root);
        const HubOwnedFolder folder = re4_hub_fluffy_folder(root);
        if (!is_hub_owned_folder(folder)) return out;
        out = files_a_removal_keeps(folder);
        // The player's earlier copies the staging took away come back there with its restore point.
        const fs::path dir = to_path(folder.path);
        const std::string latest = get_restore_latest_dir(root, RE4_FLUFFY_MOD_COMPONENT_KEY);
        for (const std::string& rel : restore_point_originals(root, RE4_FLUFFY_MOD_COMPONENT_KEY)) {
            const std::string file = safe_join_relative(root, rel);
            // An original counts when its place lies inside the manager's folder and its saved
            // copy is really there in the restore point.
            if (file.empty() || rel_inside(file, dir).empty() || !is_real_file(to_path(latest) / to_path(rel))) continue;
            // A file that is already listed can also have an original in the restore point; it is
            // named once.
            if (std::none_of(out.begin(), out.end(), [&](const std::string& p) { return same_path(p, file); }))
                out.push_back(path_utf8(normal_form(to_path(file))));
        }
        std::sort(out.begin(), out.end());
    } catch (...) {
        note_ignored_failure();
    }
    return out;
}

// An empty answer means there is nothing to ask, because the folder is absent or not the hub's.
// The files a swap would keep are named in the text, without those the hub staged itself, so the
// user sees just their own.
std::string re4_fluffy_reinstall_question(const std::string& game_root) {
    if (game_root.empty()) return {};
    const HubOwnedFolder folder = re4_fluffy_folder(normalize_path(game_root));
    if (!is_hub_owned_folder(folder)) return {};
    return "Fluffy Mod Manager will be installed again from the selected zip into the RE4 root's Fluffy folder, "
           "where the Hub installed it before:\n\n" +
           folder.path +
           swap_keeps_question_note(without_staged_by_hub(normalize_path(game_root), files_a_swap_keeps(folder)),
                                    RE4_FLUFFY_FOLDER_WORDS) +
           "\n\nInstall Fluffy again?";
}

// Unpacks into a temporary folder and looks for the executable there, so a wrong zip is refused
// before the installed manager is touched. The result carries the folder, the executable, the zip
// used and the files that were kept.
FluffyInstallResult install_re4_fluffy(const std::string& game_root_in, const std::string& fluffy_zip_path) {
    if (fluffy_zip_path.empty() || !path_is_file(to_path(fluffy_zip_path)))
        throw HubError("The selected Fluffy Mod Manager zip was not found.");
    const ValidationResult writable = validate_write_access(game_root_in);
    if (!writable.ok) throw HubError(permission_message(writable.reason));
    const std::string game_root = normalize_path(game_root_in);
    const std::string target = get_re4_fluffy_dir(game_root);

    PrivateTempDir temp("dunmere-fluffy-", "unpacking Fluffy Mod Manager");
    const std::string extract_dir = path_utf8(temp.path() / "fluffy_extract");
    extract_zip(fluffy_zip_path, extract_dir);
    const std::optional<std::string> source = resolve_fluffy_source_root(extract_dir);
    if (!source)
        throw HubError("The selected zip does not look like Fluffy Mod Manager. ModManager.exe was not found.");

    // The manager's folder is built beside the old one and swapped in, so a failed install keeps the old copy.
    const HubOwnedFolder folder = re4_fluffy_folder(game_root);
    // What the hub's own removal left there is the player's: taken back with every file counted
    // as theirs, so the install carries each into its new copy.
    if (re4_fluffy_left_by_removal(game_root)) claim_folder_left_by_removal(folder);
    // The first callback fills the new folder and the second checks it while it is still the
    // staging copy, so a copy without the executable is refused there.
    const FolderSwapResult kept = swap_in_hub_owned_folder(
        folder,
        [&](const std::string& staging) {
            fs::copy(to_path(*source), to_path(staging), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        },
        [](const std::string& staging) {
            if (!path_is_file(to_path(staging) / FLUFFY_EXE))
                throw HubError("Fluffy copied, but ModManager.exe was not found in the RE4 root\\Fluffy folder.");
        },
        "The RE4 folder already holds a Fluffy folder that the Hub did not install, and it has no ModManager.exe. "
        "Move or rename it, then install Fluffy again.\n\n" + target);
    // The VR mod the hub staged there is carried as its own, not named among the user's files.
    FolderSwapResult kept_now = kept;
    // Moves the hub's staged files from `added` to `carried`; what remains in `added` is what can
    // be named to the user as theirs.
    kept_now.added = without_staged_by_hub(game_root, kept.added, &kept_now.carried);
    unblock_tree(target);
    const std::string exe = get_re4_fluffy_exe(game_root);
    // The earlier test looked at the staging copy. This one looks at the final path, which is the
    // one handed back to the caller.
    if (!path_is_file(to_path(exe)))
        throw HubError("Fluffy copied, but ModManager.exe was not found in the RE4 root\\Fluffy folder.");
    return {target, exe, fluffy_zip_path, kept_now};
}

// Asks tasklist for one image name, without a header line. The output is searched for the name
// because tasklist also prints a message when nothing matches. False therefore means "not seen",
// which includes a command that did not start or ran out of time.
bool is_process_running(const std::string& exe_name) {
    try {
        const platform::CommandResult r = platform::run_command(
            tasklist_program(), {"/FI", "IMAGENAME eq " + exe_name, "/NH"}, std::chrono::seconds(PROCESS_TEST_SECONDS));
        if (!r.started || r.timed_out) return false;
        return ascii_lower(r.output).find(ascii_lower(exe_name)) != std::string::npos;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------- staging the VR mod

std::optional<std::string> parse_fluffy_mod_display_name(const std::string& modinfo_path) {
    // Reads the file line by line as "key = value" and answers the first name that is not empty.
    // For instance, Name = "RE4 VR" gives RE4 VR. Comment lines and lines without "=", such as
    // section headings, are skipped.
    const std::optional<std::string> text = read_text_file_lossy(modinfo_path);
    if (!text) return std::nullopt;
    std::size_t start = 0;
    // The loop also runs once with start at the end of the text, where it sees an empty line. The
    // step to end + 1 then moves past the size and ends it.
    while (start <= text->size()) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        const std::string line(trim_whitespace(std::string_view(*text).substr(start, end - start)));
        start = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = ascii_lower(trim_whitespace(std::string_view(line).substr(0, eq)));
        if (key != "name" && key != "modname" && key != "displayname") continue;
        std::string value(trim_whitespace(std::string_view(line).substr(eq + 1)));
        // Double quotes are stripped from both ends first, then single ones. A value made of
        // quotes alone becomes empty, and the search goes on with the next line.
        for (char quote : {'"', '\''}) {
            const auto first = value.find_first_not_of(quote);
            value = first == std::string::npos ? std::string() : value.substr(first, value.find_last_not_of(quote) - first + 1);
        }
        if (!value.empty()) return value;
    }
    return std::nullopt;
}

// Makes one folder name out of free text in a fixed order: forbidden characters, outer spaces and
// dots, inner spaces, length. For example, "..RE4: VR  Mod." becomes "RE4_ VR Mod". The fallback
// is returned as given, when nothing is left of the name.
std::string sanitize_folder_name(const std::string& name, const std::string& fallback) {
    std::string s = name;
    // The cast matters for UTF-8: where char is signed, bytes from 0x80 up are negative and would
    // count as control characters.
    for (char& c : s)
        if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    s = std::string(trim_whitespace(s));
    const auto first = s.find_first_not_of('.');
    s = first == std::string::npos ? std::string() : s.substr(first, s.find_last_not_of('.') - first + 1);
    std::string collapsed;
    bool in_space = false;
    for (char c : s) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        if (space) {
            if (!in_space) collapsed += ' ';
        } else {
            collapsed += c;
        }
        in_space = space;
    }
    // Trimmed a second time because removing the outer dots can expose spaces: ". Mod ." is " Mod
    // " at this point.
    collapsed = std::string(trim_whitespace(collapsed));
    if (collapsed.empty()) return fallback;
    return first_chars(collapsed, MOD_FOLDER_NAME_MAX);
}

// Tries the extracted folder itself, then a single direct subfolder with a modinfo.ini, and last
// the whole tree.
std::optional<std::string> find_fluffy_mod_root(const std::string& extract_dir) {
    const fs::path dir = to_path(extract_dir);
    if (extract_dir.empty() || !path_is_dir(dir)) return std::nullopt;
    if (holds_file_named(dir, "modinfo.ini")) return extract_dir;
    std::vector<fs::path> holding;
    std::error_code ec;
    for (const fs::path& entry : folder_entries(dir, ec))
        if (is_real_folder(entry) && holds_file_named(entry, "modinfo.ini")) holding.push_back(entry);
    // A sole direct match is preferred over a deeper one that a plain search might reach first:
    // with "A/x/modinfo.ini" and "B/modinfo.ini" the answer is B, although A may be listed
    // earlier. With several direct matches the tree search decides by listing order.
    if (holding.size() == 1) return path_utf8(holding.front());
    if (auto found = first_folder_holding(dir, "modinfo.ini")) return path_utf8(*found);
    return std::nullopt;
}

// Stages the mod's zip for the manager in four steps: read the mod's names and members from a
// temporary unpack, commit the zip and the removal of earlier copies, delete the emptied folders,
// then record where the manager may unpack. The path of the staged zip is returned.
std::string copy_re4_brannic_zip_to_fluffy(const std::string& game_root, const std::string& brannic_zip_path,
                                           std::vector<HeldFile>* held) {
    if (brannic_zip_path.empty() || !path_is_file(to_path(brannic_zip_path)))
        throw HubError("The selected Brannic RE4 zip was not found.");
    if (!is_re4_fluffy_installed(game_root)) throw HubError("Fluffy is not installed in the RE4 root yet.");
    const std::string mods = get_re4_fluffy_mods_dir(normalize_path(game_root));

    const std::string stem = stem_of(brannic_zip_path);
    std::vector<std::string> names;
    std::vector<std::string> unpack_names;  // where the manager may unpack it: names, then the archive's folder
    Json members;
    {
        // The temporary folder lasts until the end of this block, so whatever is needed from the
        // unpacked mod has to be taken here.
        PrivateTempDir temp("dunmere-re4vr-", "reading the RE4 VR mod");
        const std::string extract_dir = path_utf8(temp.path() / "brannic_extract");
        extract_zip(brannic_zip_path, extract_dir);
        const std::optional<std::string> mod_root = find_fluffy_mod_root(extract_dir);
        if (!mod_root)
            throw HubError("The selected zip does not contain a Fluffy modinfo.ini file. Fluffy will not show the "
                           "REFramework mod from this archive. Make sure you selected Brannic's RE4 VR mod zip from "
                           "Nexus, not the RE4 Upscaler zip.");
        // The shown name comes from modinfo.ini, else from the mod's folder inside the archive,
        // else from the zip's own name.
        std::optional<std::string> display;
        const auto modinfo = find_file_recursive(*mod_root, "modinfo.ini");
        // Accepts just the modinfo.ini that lies directly in the mod's root, not one from a
        // subfolder.
        if (modinfo && same_path(path_utf8(to_path(*modinfo).parent_path()), *mod_root))
            display = parse_fluffy_mod_display_name(*modinfo);
        if (!display && !same_path(*mod_root, extract_dir)) display = path_utf8(to_path(*mod_root).filename());
        if (!display) display = stem;
        // Earlier unpacked copies are looked for under two names, the mod's shown name and the
        // zip's stem.
        names.push_back(sanitize_folder_name(*display, stem.empty() ? RE4_MOD_FOLDER_FALLBACK : stem));
        names.push_back(sanitize_folder_name(stem));
        unpack_names = names;
        // This third name is recorded as a possible unpack place but not used for clearing, so a
        // folder of that name alone is not emptied below.
        if (!same_path(*mod_root, extract_dir))
            unpack_names.push_back(sanitize_folder_name(path_utf8(to_path(*mod_root).filename()), names.back()));
        members = unpacked_members(*mod_root);
    }

    // Through the kit, into the manager whoever installed it: the manager's earlier unpacked
    // copies of this mod and a zip of the same name are kept in the restore point, which the
    // full uninstall puts back. Nothing else in "Mods" is touched.
    const std::string root = normalize_path(game_root);
    InstallTransaction tx(root, RE4_FLUFFY_MOD_COMPONENT_KEY, {"RE4 VR mod staged for Fluffy", "RE4"});
    std::set<std::string> seen;
    std::vector<fs::path> emptied;
    for (const std::string& n : names) {
        // Shown name and stem are often the same, perhaps in different case; without this test one
        // folder would be handled twice.
        if (!seen.insert(ascii_lower(n)).second) continue;
        const fs::path folder = to_path(mods) / to_path(n);
        // A folder that merely shares the name but has no modinfo.ini is not taken for an unpacked
        // mod and is left alone.
        if (!is_real_folder(folder) || !holds_file_named(folder, "modinfo.ini")) continue;
        emptied.push_back(folder);
        // Files are removed through the transaction one by one, which is what lets the restore
        // point put them back. Folders are left until after the commit.
        for (const fs::path& entry : tree_entries_no_follow(folder))
            if (!is_real_folder(entry)) tx.remove_file(path_utf8(relative_to(entry, to_path(root))));
    }
    const std::string zip_name = path_utf8(to_path(brannic_zip_path).filename());
    tx.copy_file(brannic_zip_path, path_utf8(relative_to(to_path(mods) / to_path(zip_name), to_path(root))));
    // The zips staged before stay in the record: the manager may unpack an earlier one still there.
    Json staged = earlier_staged_zips(root);
    Json folders = Json::array();
    std::set<std::string> listed;
    for (const std::string& n : unpack_names)
        if (listed.insert(ascii_lower(n)).second)
            folders.push_back(path_utf8(relative_to(to_path(mods) / to_path(n), to_path(root))));
    const Json this_zip = {{"zip", zip_name}, {"unpack_folders", folders}, {"members", members}};
    // Staging the same zip again gives an equal record, which is not added twice. A changed zip of
    // the same name differs in its members and gets an entry of its own.
    if (std::find(staged.begin(), staged.end(), this_zip) == staged.end()) staged.push_back(this_zip);
    InstallTransaction::CommitOptions options;
    options.fill_manifest = [&](Json& m) { m[RE4_STAGED_ZIPS_FIELD] = staged; };
    const Json saved = tx.commit(options);
    if (held) *held = tx.held_files();
    // The folders of those copies, now empty (the restore point makes them again), deepest first.
    for (const fs::path& folder : emptied) {
        std::vector<fs::path> dirs = tree_entries_no_follow(folder);
        std::erase_if(dirs, [](const fs::path& d) { return !is_real_folder(d); });
        // A folder's path is longer than its parent's, so sorting by length puts each subfolder
        // before the folder that contains it.
        std::sort(dirs.begin(), dirs.end(), [](const fs::path& a, const fs::path& b) { return a.native().size() > b.native().size(); });
        dirs.push_back(folder);
        for (const fs::path& d : dirs) {
            std::error_code ec;
            // A folder that still holds something, or that cannot be read, is left standing.
            if (!fs::is_empty(d, ec) || ec) continue;
            kit_remove_path(path_utf8(d), ec);
            if (ec) note_ignored_failure();
        }
    }
    // Runs after the commit because it needs the saved manifest, and in a try block of its own so
    // that a failure here does not undo or hide a staging that has succeeded.
    try {
        note_unpack_places(root, saved);
    } catch (...) {
        // Without those words the manager's unpack counts as the user's: kept, nothing lost.
        note_ignored_failure();
    }
    const std::string staged_zip = path_utf8(to_path(mods) / to_path(zip_name));
    unblock_tree(staged_zip);
    return staged_zip;
}

}  // namespace hub
