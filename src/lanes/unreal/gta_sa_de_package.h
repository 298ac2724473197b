// GTA San Andreas DE's mod package: one ZIP holding, under one outer folder, a nested
// UEVR profile ZIP, a "Gameface" tree of texture paks for the game folder and a
// recommended "GameUserSettings.ini" for the user's Documents. Where each piece goes, the
// tests that say whether it is there, the package check, its install and the cleanup of
// the used download. The game-folder and Documents pieces go in through restore points,
// so an uninstall puts back what the user had. No widget, no hub state.
#pragma once
#include <optional>
#include <string>

#include "core/json.h"
#include "core/validation_result.h"
#include "lanes/uevr/download_cleanup.h"
#include "lanes/uevr/injector.h"
#include "lanes/unreal/unreal_extras.h"
#include "lanes/unreal/unreal_profile.h"

namespace hub {

inline constexpr const char* GTA_SA_DE_PACKAGE_NAME = "GTA_SA_DE_6Dof_UEVR_Plugin-922-1-4-1746469249.zip";
inline constexpr const char* GTA_SA_DE_OUTER_FOLDER = "GTA_SA_DE_6Dof_UEVR_Plugin";
inline constexpr const char* GTA_SA_DE_DOCUMENTS_FOLDER = "GTA San Andreas Definitive Edition";
inline constexpr const char* GTA_SA_DE_SETTINGS_FILE = "Config\\WindowsNoEditor\\GameUserSettings.ini";
// The restore points: the texture tree in the game root, the settings tree in the Documents root.
inline constexpr const char* GTA_SA_DE_TEXTURES_COMPONENT = "GTASA-Textures";
inline constexpr const char* GTA_SA_DE_SETTINGS_COMPONENT = "GTASA-Settings";
// The settings restore point's record of what the hub wrote: {relative path: SHA-256}.
inline constexpr const char* GTA_SA_DE_WRITTEN_DIGESTS_KEY = "written_sha256";
inline constexpr const char* GTA_SA_DE_ROOT_ERROR =
    "Grand Theft Auto: San Andreas - The Definitive Edition was not detected or the selected folder is invalid.";
inline constexpr const char* GTA_SA_DE_REMOVAL_ROOT_ERROR =
    "Grand Theft Auto: San Andreas - The Definitive Edition was not detected or the folder is invalid.";
// Launchers an earlier hub wrote into the game root.
inline constexpr const char* GTA_SA_DE_LEGACY_LAUNCHERS[] = {"GTASA-UEVR.bat", "GTA-SA-DE-UEVR.bat",
                                                             "Launch_GTASA_Chihuahua.bat"};

// ---------------------------------------------------------------- locations and tests
std::string get_gta_sa_de_profile_root();
// "%USERPROFILE%\Documents\Rockstar Games" (home when USERPROFILE is not set); "" unknown.
std::string get_gta_sa_de_documents_parent();
std::string get_gta_sa_de_documents_root();
std::string get_gta_sa_de_settings_path();
bool is_gta_sa_de_settings_installed();
// The root test, the injector, the profile, both texture paks and the settings file.
bool is_gta_sa_de_uevr_ready(const std::string& game_root);

// ---------------------------------------------------------------- package
// The exact name (letter case ignored) and the four members of the package layout.
ValidationResult looks_like_gta_sa_de_profile_zip(const std::string& path);
// "<dir>\GTA_SA_DE_6Dof_UEVR_Plugin", else the first folder of that name (any case) in a
// top-down walk; "" for none.
std::string find_gta_sa_de_outer_folder(const std::string& extraction_dir);
// The newest file in the lane's download folders with the package's name (contents unchecked).
std::optional<std::string> find_downloaded_gta_sa_de_profile_zip();

// The nested profile ZIP into the profile folder (its "SanAndreas/" folder when it has one),
// swapped in only once the profile markers are there; a profile folder without the hub's
// marker only when `replace` names it. Raises HubError.
std::string install_gta_sa_de_profile_from_nested_zip(const std::string& nested_zip,
                                                      const UnrecordedConsent& replace = {},
                                                      FolderSwapResult* kept = nullptr);

struct GtaSaDePackageResult {
    std::string asset_name;
    std::string profile_root;
    std::string mods_dir;
    std::string documents_root;
    bool manual_source = true;
    // What of the user's in the hub's earlier profile stayed (the overlay's config.txt, a plugin).
    FolderSwapResult profile_kept;
    Json to_json() const;
};
// Checks the package, its nested profile and the root, extracts the package into a private
// temporary folder, then, as one transaction, copies the "Gameface" tree into the game root
// and the Documents tree into the Documents root (each through its restore point, the user's
// files backed up first), checks the paks and the settings file and swaps the profile in.
// Raises HubError; after a failure nothing of the package stays installed.
GtaSaDePackageResult install_gta_sa_de_mod_package_from_file(const std::string& package_path,
                                                             const std::string& game_root,
                                                             const UnrecordedConsent& replace_profile = {});

struct GtaSaDeSetupResult {
    ChihuahuaInstallResult chihuahua;
    GtaSaDePackageResult package;
};
// The setup's install step: the injector, then the package inside the injector's transaction,
// so a failure of either leaves neither installed. Raises HubError.
GtaSaDeSetupResult install_gta_sa_de_setup(const std::string& game_root, const std::string& package_path,
                                           const std::string& injector_path,
                                           const UnrecordedConsent& replace_profile = {});

// The used package, deleted only while it still passes the package check. Never raises.
DownloadCleanupResult cleanup_installed_gta_sa_de_profile_zip(const std::string& path);

// ---------------------------------------------------------------- removal
// The legacy launchers the user agreed to, the texture tree and the settings tree through
// their restore points.
// A settings file changed since the hub wrote it is kept, with its restore point, and listed
// as a failure.
void remove_gta_sa_de_extra_files(const std::string& game_root, LaneRemovalResult& removal);
// Earlier builds' launchers present in the game root (no record names them). Never raises.
std::vector<std::string> gta_sa_de_legacy_launchers(const std::string& game_root);
// Its two halves: the launchers (those `removal.consent` agrees to) and the texture tree in
// the game folder; the settings tree.
void remove_gta_sa_de_game_files(const std::string& game_root, LaneRemovalResult& removal);
void remove_gta_sa_de_settings_files(LaneRemovalResult& removal);

// The settings files the removal will keep because they changed since the hub wrote them
// (the game saves its settings there), full paths, for the full uninstall's count. Never raises.
std::vector<std::string> gta_sa_de_settings_files_changed();

// A settings file the removal kept because it changed since the hub wrote it, and where the
// user's own file from before the install is (the settings restore point's copy; "" when the
// user had none). Nothing when no such file is kept. Never raises.
struct GtaSaDeKeptSettings {
    std::string kept_file;
    std::string original_backup;
};
std::optional<GtaSaDeKeptSettings> gta_sa_de_kept_settings();
// Puts the user's own settings file back over the kept one and ends the settings restore
// point. Raises HubError. Answers the hub's own clean-up left for the next start and the other
// copies the hub still holds of the file (what a reinstall found there and held).
struct GtaSaDeSettingsPutBack {
    std::vector<std::string> cleanup_left;
    std::vector<HeldFile> held;
};
GtaSaDeSettingsPutBack put_back_gta_sa_de_original_settings();

// The lane's parts for the engine: readiness, removal and the package check.
class GtaSaDeExtras : public UnrealLaneExtras {
public:
    bool extra_ready(const std::string& game_root) const override;
    // Earlier builds' launchers (`gta_sa_de_legacy_launchers`).
    std::vector<std::string> unrecorded_files(const std::string& game_root) const override;
    // The launchers and texture paks with the root files; the Documents settings file last.
    void remove_extra_files(const std::string& game_root, LaneRemovalResult& removal) const override;
    void remove_files_after_profile(const std::string& game_root, LaneRemovalResult& removal) const override;
    bool has_extra_files(const std::string& game_root) const override;
    std::optional<ValidationResult> check_profile_zip(const std::string& path) const override;
};
const GtaSaDeExtras& gta_sa_de_extras();

}  // namespace hub
