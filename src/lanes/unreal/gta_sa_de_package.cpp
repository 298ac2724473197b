#include "lanes/unreal/gta_sa_de_package.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/app_paths.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/install_transaction.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/placed_record.h"
#include "core/private_temp_dir.h"
#include "core/restore_point.h"
#include "core/write_guard.h"
#include "core/zip_archive.h"
#include "core/writers/zip_extract.h"
#include "lanes/uevr/download_search.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/uevr_detect.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/unreal_lanes.h"
#include "lanes/unreal/unreal_setup_install.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

constexpr const char* NESTED_PROFILE_ZIP = "UEVR_plugin_to_import\\SanAndreas.zip";
constexpr const char* TEXTURE_SOURCE = "Texture_mods_to_copy_to_GTASADE_root_folder\\Gameface";
constexpr const char* SETTINGS_SOURCE =
    "Game_settings_to_copy_to_user_documents_folder\\GTA San Andreas Definitive Edition";

// The package members the layout needs, lower case, with forward slashes.
constexpr const char* REQUIRED_MEMBERS[] = {
    "gta_sa_de_6dof_uevr_plugin/uevr_plugin_to_import/sanandreas.zip",
    "gta_sa_de_6dof_uevr_plugin/game_settings_to_copy_to_user_documents_folder/gta san andreas definitive "
    "edition/config/windowsnoeditor/gameusersettings.ini",
    "gta_sa_de_6dof_uevr_plugin/texture_mods_to_copy_to_gtasade_root_folder/gameface/content/paks/~mods/"
    "500-keswin_reducedmuzzleflash.pak",
    "gta_sa_de_6dof_uevr_plugin/texture_mods_to_copy_to_gtasade_root_folder/gameface/content/paks/~mods/"
    "501-keswin_vr_textures.pak",
};

const UnrealLaneSpec& gta_lane() {
    const UnrealLaneSpec* lane = find_unreal_lane("GTASA");
    if (!lane) throw HubError("The GTA San Andreas DE lane is missing.");
    return *lane;
}

std::string package_base_name(const std::string& text) {
    const std::size_t cut = text.find_last_of("/\\");
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

std::string member_key(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    while (!name.empty() && name.front() == '/') name.erase(name.begin());
    while (!name.empty() && name.back() == '/') name.pop_back();
    return ascii_lower(name);
}

std::string zip_open_reason(const std::exception& e) {
    if (const auto* open = dynamic_cast<const ZipOpenError*>(&e))
        if (!open->reason().empty()) return open->reason();
    return e.what();
}

// The SHA-256 of each file of a tree, by its relative path.
Json tree_digests(const std::string& source_root) {
    Json digests = Json::object();
    for (const std::string& rel : list_all_files(source_root))
        digests[rel] = sha256_file(path_utf8(join_relative(to_path(source_root), rel)));
    return digests;
}

// The restore point's copy of the user's own file at that path, or "" when it holds none.
std::string original_copy(const std::string& documents_root, const std::string& file) {
    for (const std::string& own : restore_point_originals(documents_root, GTA_SA_DE_SETTINGS_COMPONENT)) {
        if (!same_path(path_utf8(join_relative(to_path(documents_root), own)), file)) continue;
        const std::string copy = safe_join_relative(get_restore_latest_dir(documents_root, GTA_SA_DE_SETTINGS_COMPONENT), own);
        if (!copy.empty() && path_is_file(to_path(copy))) return copy;
    }
    return {};
}

// The files the settings restore point says the hub wrote, and whether each may be put back:
// nothing there, or what the record's word says the hub wrote (owner_at), or already the
// user's own again, byte for byte the restore point's copy (a restore cut off before its record
// said so). An earlier build's record holds no placed word, only the digest it wrote
// ("written_sha256"): that digest is read as the name's word.
struct WrittenFile {
    std::string path;
    bool may_put_back = false;
    bool owner_unknown = false;  // no word says what the hub wrote there
};
std::vector<WrittenFile> written_settings_files(const std::string& documents_root) {
    std::vector<WrittenFile> out;
    // A record no longer active (a restore done but for its clean-up) says nothing of the files.
    if (!manifest_exists(documents_root, GTA_SA_DE_SETTINGS_COMPONENT)) return out;
    const Json manifest =
        load_json_file(get_restore_manifest_path(documents_root, GTA_SA_DE_SETTINGS_COMPONENT), Json::object());
    const Json digests = json_field(manifest, GTA_SA_DE_WRITTEN_DIGESTS_KEY);
    if (!digests.is_object()) return out;
    const std::vector<std::pair<std::string, Json>> words = placed_words_of_record(manifest);
    FileDigests seen;
    for (const auto& [rel, digest] : digests.items()) {
        WrittenFile file{path_utf8(join_relative(to_path(documents_root), rel)), false};
        try {
            std::vector<Json> entries;
            for (const auto& [name, word] : words)
                if (same_path(path_utf8(join_relative(to_path(documents_root), name)), file.path)) entries.push_back(word);
            const bool word_known = std::any_of(entries.begin(), entries.end(),
                                                [](const Json& w) { return PlacedWord::read(w).has_value(); });
            if (!word_known && digest.is_string() && is_sha256_hex(digest.get<std::string>())) {
                // The digest alone decides: the size the file shows now is taken as the word's.
                std::error_code ec;
                const std::uintmax_t size = fs::file_size(to_path(file.path), ec);
                entries.assign({PlacedWord::file(digest.get<std::string>(), ec ? 0 : size).to_json()});
            }
            std::vector<const Json*> pointers;
            for (const Json& e : entries) pointers.push_back(&e);
            const Owner owner = owner_at(file.path, pointers, seen);
            const std::string original = original_copy(documents_root, file.path);
            file.may_put_back = owner == Owner::Hub ||
                                (!original.empty() && path_is_file(to_path(file.path)) &&
                                 iequals(seen.of(file.path), sha256_file(original)));
            file.owner_unknown = !file.may_put_back && owner == Owner::Unknown;
        } catch (...) {
            note_ignored_failure();
        }
        out.push_back(file);
    }
    return out;
}

// A failure inside nested installs carries each one's note of what it put back; once is enough.
std::string without_repeated_paragraphs(const std::string& text) {
    std::vector<std::string> seen;
    std::string out;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t cut = text.find("\n\n", from);
        const std::string part = text.substr(from, cut == std::string::npos ? std::string::npos : cut - from);
        if (std::find(seen.begin(), seen.end(), part) == seen.end()) {
            out += (out.empty() ? "" : "\n\n") + part;
            seen.push_back(part);
        }
        if (cut == std::string::npos) break;
        from = cut + 2;
    }
    return out;
}

// The nested profile ZIP is read before anything is installed: one the profile install would
// refuse stops the operation while nothing has changed.
void check_nested_profile(const std::string& nested) {
    std::vector<std::string> names;
    try {
        names = ZipArchive(nested).file_names();
    } catch (const std::exception& e) {
        throw HubError("The nested SanAndreas.zip could not be read: " + zip_open_reason(e));
    }
    if (!unreal_archive_has_profile_marker(gta_lane(), names)) {
        const char* own = gta_lane().texts.profile_marker_failure;
        throw HubError(own ? own
                           : "The GTA San Andreas DE profile extracted, but the expected UEVR profile/plugin files "
                             "were not found.");
    }
}

void restore_into(const std::string& root, const std::string& component, LaneRemovalResult& removal) {
    if (!manifest_exists(root, component)) return;
    // What the install added goes and what it replaced comes back, as the disk shows afterwards.
    const RestoreLook look(root, component);
    try {
        removal.take_restore_answer(restore_component(root, component), look);
    } catch (const RestoreIncompleteError& e) {
        for (const std::string& failure : e.failures())
            removal.failed.push_back(path_utf8(to_path(root)) + "\\" + failure);
    } catch (const std::exception& e) {
        removal.failed.push_back(root + " (" + e.what() + ")");
    }
}

void finish_settings_record(const std::string& root, LaneRemovalResult& removal) {
    // A restore marked done goes with the restore points' own clean-up; what is left after it
    // (a failed install's record) the restore settles, keeping what is not proved the hub's.
    finish_restore_point_leftovers(root);
    if (!path_is_file(to_path(get_restore_manifest_path(root, GTA_SA_DE_SETTINGS_COMPONENT)))) {
        std::vector<std::string> removed, failed;  // not reported: empty folders of the hub's
        remove_hub_part_of_backup(root, {}, removed, failed);
        return;
    }
    const RestoreLook look(root, GTA_SA_DE_SETTINGS_COMPONENT);
    try {
        removal.take_restore_answer(restore_component(root, GTA_SA_DE_SETTINGS_COMPONENT), look);
    } catch (const RestoreIncompleteError& e) {
        for (const std::string& failure : e.failures())
            removal.failed.push_back(path_utf8(to_path(root)) + "\\" + failure);
    } catch (const std::exception& e) {
        removal.failed.push_back(root + " (" + e.what() + ")");
    }
}

}  // namespace

// ---------------------------------------------------------------- locations and tests

std::string get_gta_sa_de_profile_root() { return get_uevr_profile_root("GTASA"); }

std::string get_gta_sa_de_documents_parent() {
    try {
        const std::string home = user_profile_dir();
        if (home.empty()) return {};
        return normalize_path(path_utf8(to_path(home) / "Documents" / "Rockstar Games"));
    } catch (...) {
        return {};
    }
}

std::string get_gta_sa_de_documents_root() {
    const std::string parent = get_gta_sa_de_documents_parent();
    return parent.empty() ? std::string() : path_utf8(to_path(parent) / GTA_SA_DE_DOCUMENTS_FOLDER);
}

std::string get_gta_sa_de_settings_path() {
    const std::string root = get_gta_sa_de_documents_root();
    return root.empty() ? std::string() : path_utf8(join_relative(to_path(root), GTA_SA_DE_SETTINGS_FILE));
}

bool is_gta_sa_de_settings_installed() {
    const std::string path = get_gta_sa_de_settings_path();
    return !path.empty() && path_is_file(to_path(path));
}

bool is_gta_sa_de_uevr_ready(const std::string& game_root) {
    const UnrealLaneSpec* lane = find_unreal_lane("GTASA");
    return lane && is_unreal_uevr_ready(*lane, game_root);
}

// ---------------------------------------------------------------- package

ValidationResult looks_like_gta_sa_de_profile_zip(const std::string& path) {
    if (path.empty() || !path_is_file(to_path(path)) || !iends_with(path, ".zip"))
        return {false, "The selected GTA San Andreas DE UEVR Plugin file is not a ZIP file."};
    if (!iequals(package_base_name(path), GTA_SA_DE_PACKAGE_NAME))
        return {false, std::string("The GTA San Andreas DE UEVR Plugin ZIP must be named ") +
                           GTA_SA_DE_PACKAGE_NAME + "."};
    std::vector<std::string> names;
    try {
        for (const std::string& name : ZipArchive(path).file_names()) names.push_back(member_key(name));
    } catch (const std::exception& e) {
        return {false, "The GTA San Andreas DE UEVR Plugin ZIP could not be read: " + zip_open_reason(e)};
    }
    for (const char* required : REQUIRED_MEMBERS)
        if (std::find(names.begin(), names.end(), required) == names.end())
            return {false, "The GTA San Andreas DE UEVR Plugin ZIP does not contain the expected "
                           "profile/settings/texture mod structure."};
    return {true, {}};
}

std::string find_gta_sa_de_outer_folder(const std::string& extraction_dir) {
    const fs::path dir = to_path(extraction_dir);
    if (path_is_dir(dir / GTA_SA_DE_OUTER_FOLDER)) return path_utf8(dir / GTA_SA_DE_OUTER_FOLDER);
    std::error_code ec;
    for (const fs::path& entry : tree_entries_no_follow(dir))
        if (iequals(path_utf8(entry.filename()), GTA_SA_DE_OUTER_FOLDER) && is_real_folder(entry))
            return path_utf8(entry);
    return {};
}

std::optional<std::string> find_downloaded_gta_sa_de_profile_zip() {
    return find_recent_file_in_dirs(
        [](const std::string& name, const std::string&) { return iequals(package_base_name(name), GTA_SA_DE_PACKAGE_NAME); },
        unreal_manual_search_dirs(gta_lane()));
}

std::string install_gta_sa_de_profile_from_nested_zip(const std::string& nested_zip,
                                                      const UnrecordedConsent& replace, FolderSwapResult* kept) {
    return install_unreal_profile_archive(gta_lane(), nested_zip, replace, kept);
}

Json GtaSaDePackageResult::to_json() const {
    return Json{{"asset_name", asset_name},
                {"profile_root", profile_root},
                {"mods_dir", mods_dir},
                {"documents_root", documents_root},
                {"manual_source", manual_source}};
}

GtaSaDePackageResult install_gta_sa_de_mod_package_from_file(const std::string& package_path,
                                                             const std::string& game_root,
                                                             const UnrecordedConsent& replace_profile) {
    const ValidationResult check = looks_like_gta_sa_de_profile_zip(package_path);
    if (!check.ok) throw HubError(check.reason);
    if (!validate_gta_sa_de_root(game_root)) throw HubError(GTA_SA_DE_ROOT_ERROR);
    const std::string package = normalize_path(package_path);
    const std::string root = normalize_path(game_root);
    const std::string documents_parent = get_gta_sa_de_documents_parent();
    if (documents_parent.empty()) throw HubError("The Documents folder could not be found.");

    PrivateTempDir temp("gta_sa_de_uevr_", "the GTA San Andreas DE UEVR Plugin");
    // The texture paks are copied from there into the game: its drive needs room for them too.
    ZipExtractOptions unpack;
    unpack.copied_to = root;
    extract_zip_archive(ZipArchive(package), temp.str(), unpack);
    const std::string outer = find_gta_sa_de_outer_folder(temp.str());
    if (outer.empty())
        throw HubError("The GTA San Andreas DE UEVR Plugin ZIP did not extract to the expected top-level folder.");

    const fs::path nested = join_relative(to_path(outer), NESTED_PROFILE_ZIP);
    if (!path_is_file(nested))
        throw HubError("The GTA San Andreas DE UEVR Plugin ZIP did not contain UEVR_plugin_to_import\\SanAndreas.zip.");
    check_nested_profile(path_utf8(nested));
    const fs::path textures = join_relative(to_path(outer), TEXTURE_SOURCE);
    if (!path_is_dir(textures))
        throw HubError("The GTA San Andreas DE UEVR Plugin ZIP did not contain the expected Gameface texture mod "
                       "folder.");
    const fs::path settings = join_relative(to_path(outer), SETTINGS_SOURCE);
    if (!path_is_dir(settings))
        throw HubError("The GTA San Andreas DE UEVR Plugin ZIP did not contain the expected Documents settings "
                       "folder.");

    // One operation, one transaction: the texture install holds the settings install, which
    // holds the profile swap, so a failure of any of them puts back all three.
    const std::string documents_root = path_utf8(to_path(documents_parent) / GTA_SA_DE_DOCUMENTS_FOLDER);
    std::string profile_root;
    FolderSwapResult profile_kept;
    CreatedPaths documents_dirs;
    try {
        documents_dirs.make_dirs(to_path(documents_root));
        // The game's own files of the same paths go into the restore point first.
        InstallTransaction textures_tx(root, GTA_SA_DE_TEXTURES_COMPONENT, {"GTA SA DE texture mods", "GTASA"});
        textures_tx.copy_tree(path_utf8(textures), "Gameface");
        // The user's own GameUserSettings.ini is backed up; the digests say later whether the
        // file is still the one the hub wrote.
        const Json digests = tree_digests(path_utf8(settings));
        InstallTransaction settings_tx(documents_root, GTA_SA_DE_SETTINGS_COMPONENT, {"GTA SA DE settings", "GTASA"});
        settings_tx.copy_tree(path_utf8(settings));

        InstallTransaction::CommitOptions settings_options;
        settings_options.fill_manifest = [&digests](Json& manifest) {
            Json& written = manifest[GTA_SA_DE_WRITTEN_DIGESTS_KEY];
            if (!written.is_object()) written = Json::object();
            for (const auto& [rel, digest] : digests.items()) written[rel] = digest;
        };
        settings_options.then = [&] {
            if (!is_gta_sa_de_texture_mods_installed(root))
                throw HubError(
                    "The GTA San Andreas DE texture mod files were copied, but the install could not be verified.");
            if (!is_gta_sa_de_settings_installed())
                throw HubError("The GTA San Andreas DE settings file was copied, but the install could not be verified.");
            // Last, as it cannot be taken back: the earlier profile goes once the new one is in.
            profile_root = install_gta_sa_de_profile_from_nested_zip(path_utf8(nested), replace_profile, &profile_kept);
        };
        InstallTransaction::CommitOptions texture_options;
        texture_options.then = [&] { settings_tx.commit(settings_options); };
        textures_tx.commit(texture_options);
    } catch (const std::exception& e) {
        documents_dirs.remove_empty_dirs();
        throw HubError(without_repeated_paragraphs(e.what()));
    }

    GtaSaDePackageResult result;
    result.asset_name = package_base_name(package);
    result.profile_root = profile_root;
    result.mods_dir = path_utf8(join_relative(to_path(root), GTA_SA_DE_MODS_DIR));
    result.documents_root = documents_root;
    result.profile_kept = std::move(profile_kept);
    return result;
}

GtaSaDeSetupResult install_gta_sa_de_setup(const std::string& game_root, const std::string& package_path,
                                           const std::string& injector_path,
                                           const UnrecordedConsent& replace_profile) {
    // The injector's files and the profile folder are checked here; the package's own files by
    // its installs, which run inside the injector's, before any of them changes a file.
    refuse_unreal_setup_files_in_use(*find_unreal_lane("GTASA"), game_root);
    GtaSaDeSetupResult out;
    try {
        out.chihuahua = install_chihuahua_from_file(game_root, injector_path, std::nullopt, std::nullopt, true, [&] {
            out.package = install_gta_sa_de_mod_package_from_file(package_path, game_root, replace_profile);
        });
    } catch (const std::exception& e) {
        throw HubError(without_repeated_paragraphs(e.what()));
    }
    return out;
}

DownloadCleanupResult cleanup_installed_gta_sa_de_profile_zip(const std::string& path) {
    return cleanup_lane_download("GTASA", path, looks_like_gta_sa_de_profile_zip);
}

// ---------------------------------------------------------------- removal

void remove_gta_sa_de_extra_files(const std::string& game_root, LaneRemovalResult& removal) {
    remove_gta_sa_de_game_files(game_root, removal);
    remove_gta_sa_de_settings_files(removal);
}

std::vector<std::string> gta_sa_de_legacy_launchers(const std::string& game_root) {
    std::vector<std::string> out;
    try {
        if (!validate_gta_sa_de_root(game_root)) return out;
        const std::string root = normalize_path(game_root);
        for (const char* launcher : GTA_SA_DE_LEGACY_LAUNCHERS) {
            const fs::path file = to_path(root) / launcher;
            if (path_is_file(file)) out.push_back(path_utf8(file));
        }
    } catch (...) {
        note_ignored_failure();
    }
    return out;
}

void remove_gta_sa_de_game_files(const std::string& game_root, LaneRemovalResult& removal) {
    if (!validate_gta_sa_de_root(game_root)) throw HubError(GTA_SA_DE_REMOVAL_ROOT_ERROR);
    const std::string root = normalize_path(game_root);
    // Earlier builds' launchers are no record's: they go only when the user agreed.
    for (const std::string& launcher : gta_sa_de_legacy_launchers(root)) removal.take_unrecorded(launcher);
    restore_into(root, GTA_SA_DE_TEXTURES_COMPONENT, removal);
}

void remove_gta_sa_de_settings_files(LaneRemovalResult& removal) {
    const std::string documents_root = get_gta_sa_de_documents_root();
    if (documents_root.empty()) return;
    if (!manifest_exists(documents_root, GTA_SA_DE_SETTINGS_COMPONENT) &&
        exists_no_follow(to_path(get_hub_backup_base(documents_root, GTA_SA_DE_SETTINGS_COMPONENT)))) {
        // A restore point no longer active: a restore whose clean-up failed after the files were back.
        // Its words on the settings are spent: the restore finishes it without judging them again.
        finish_settings_record(documents_root, removal);
        return;
    }
    bool changed = false;
    for (const WrittenFile& file : written_settings_files(documents_root)) {
        if (file.may_put_back) continue;
        changed = true;
        removal.kept.push_back({file.path, original_copy(documents_root, file.path), file.owner_unknown});
    }
    if (!changed) restore_into(documents_root, GTA_SA_DE_SETTINGS_COMPONENT, removal);
}

std::vector<std::string> gta_sa_de_settings_files_changed() {
    std::vector<std::string> out;
    try {
        const std::string documents_root = get_gta_sa_de_documents_root();
        if (documents_root.empty()) return out;
        for (const WrittenFile& file : written_settings_files(documents_root))
            if (!file.may_put_back && path_is_file(to_path(file.path))) out.push_back(file.path);
    } catch (...) {
        note_ignored_failure();
    }
    return out;
}

std::optional<GtaSaDeKeptSettings> gta_sa_de_kept_settings() {
    try {
        const std::string documents_root = get_gta_sa_de_documents_root();
        if (documents_root.empty()) return std::nullopt;
        for (const WrittenFile& file : written_settings_files(documents_root))
            if (!file.may_put_back && path_is_file(to_path(file.path)))
                return GtaSaDeKeptSettings{file.path, original_copy(documents_root, file.path)};
    } catch (...) {
        note_ignored_failure();
    }
    return std::nullopt;
}

GtaSaDeSettingsPutBack put_back_gta_sa_de_original_settings() {
    const std::string documents_root = get_gta_sa_de_documents_root();
    if (documents_root.empty() || !manifest_exists(documents_root, GTA_SA_DE_SETTINGS_COMPONENT))
        throw HubError("The Hub's backup of your GTA San Andreas DE settings was not found.");
    // The user chose to put their own file back over the changed one.
    const Json answer = restore_component(documents_root, GTA_SA_DE_SETTINGS_COMPONENT, true);
    GtaSaDeSettingsPutBack out;
    out.cleanup_left = restore_cleanup_left_items(answer);
    take_restore_held(answer, restore_kept(answer), out.held);
    return out;
}

bool GtaSaDeExtras::extra_ready(const std::string& game_root) const {
    return is_gta_sa_de_texture_mods_installed(game_root) && is_gta_sa_de_settings_installed();
}

std::vector<std::string> GtaSaDeExtras::unrecorded_files(const std::string& game_root) const {
    return gta_sa_de_legacy_launchers(game_root);
}

void GtaSaDeExtras::remove_extra_files(const std::string& game_root, LaneRemovalResult& removal) const {
    remove_gta_sa_de_game_files(game_root, removal);
}

void GtaSaDeExtras::remove_files_after_profile(const std::string&, LaneRemovalResult& removal) const {
    remove_gta_sa_de_settings_files(removal);
}

bool GtaSaDeExtras::has_extra_files(const std::string& game_root) const {
    return is_gta_sa_de_texture_mods_installed(game_root);
}

std::optional<ValidationResult> GtaSaDeExtras::check_profile_zip(const std::string& path) const {
    return looks_like_gta_sa_de_profile_zip(path);
}

const GtaSaDeExtras& gta_sa_de_extras() {
    static const GtaSaDeExtras extras;
    return extras;
}

}  // namespace hub
