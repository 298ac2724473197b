#include "lanes/uevr/uevr_components.h"

#include <set>

#include "core/app_paths.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/zip_archive.h"
#include "lanes/uevr/uevr_detect.h"

namespace hub {

namespace {

constexpr const char* HL_NIGHTLY_1096_PATH = "hl_uevr_nightly_release_page";  // address file entry

// Silent Hill 2's form; also the lanes whose cleanup names no codes of its own.
const DownloadCleanupPolicy SH2_FORM{};
const DownloadCleanupPolicy GTA_FORM{{}, CLEANUP_EXTENSION_NOT_CLEANED, CLEANUP_NOT_EXPECTED_GTA_ZIP, false};
const DownloadCleanupPolicy ALIENS_FORM{
    {".zip", ".exe"}, CLEANUP_NOT_EXPECTED_DOWNLOAD, CLEANUP_NOT_EXPECTED_ZIP, false};
const DownloadCleanupPolicy NOT_A_ZIP_FORM{{".zip"}, CLEANUP_NOT_A_ZIP, CLEANUP_NOT_EXPECTED_ZIP, false};
const DownloadCleanupPolicy NOT_ZIP_FORM{{".zip"}, CLEANUP_NOT_ZIP, CLEANUP_VALIDATOR_REJECTED, true};
const DownloadCleanupPolicy ATOMIC_FORM{
    {".zip", ".rar", ".exe"}, CLEANUP_NOT_EXPECTED_DOWNLOAD, CLEANUP_VALIDATOR_REJECTED, true};
const DownloadCleanupPolicy REJECTED_FORM{{}, CLEANUP_EXTENSION_NOT_CLEANED, CLEANUP_VALIDATOR_REJECTED, true};

}  // namespace

const std::vector<UevrComponentValues>& uevr_components() {
    using F = AfwFamily;
    // key, prefix, label, target process, chihuahua steps, manual UEVR, AFW, family, pinned page, cleanup
    static const std::vector<UevrComponentValues> rows = {
        {"SH2", "sh2", "Silent Hill 2", "SHProto-Win64-Shipping", true, true, true, F::Standard, nullptr, SH2_FORM},
        {"DI2", "di2", "Dead Island 2", "DeadIsland-Win64-Shipping", true, true, true, F::Standard, nullptr,
         NOT_A_ZIP_FORM},
        {"GTASA", "gta_sa_de", "GTA San Andreas DE", "SanAndreas", true, true, true, F::Standard, nullptr, GTA_FORM},
        {"ALIENSFE", "aliens_fe", "Aliens: Fireteam Elite", "Endeavor-Win64-Shipping", false, false, true,
         F::Standard, nullptr, ALIENS_FORM},
        {"ROBOCOP", "robocop", "RoboCop", "RoboCop-Win64-Shipping", true, true, true, F::Standard, nullptr,
         NOT_A_ZIP_FORM, ManualUevrForm::LaneOwn, ROBOCOP_DOWNLOADS_FOLDER},
        {"SWJO", "swjo", "Star Wars Jedi: Fallen Order", "SwGame-Win64-Shipping", true, true, true, F::Standard,
         nullptr, NOT_ZIP_FORM},
        {"SYSSHOCK", "systemshock", "System Shock", "SystemReShock-Win64-Shipping", true, true, true, F::Standard,
         nullptr, NOT_ZIP_FORM},
        {"HL", "hl", "Hogwarts Legacy", "HogwartsLegacy", true, true, true, F::Standard, HL_NIGHTLY_1096_PATH,
         NOT_ZIP_FORM},
        {"ATOMIC", "atomic", "Atomic Heart", "AtomicHeart-Win64-Shipping", true, true, true, F::Standard, nullptr,
         ATOMIC_FORM},
        {"BL3", "bl3", "Borderlands 3", "Borderlands3", true, true, true, F::Standard, nullptr, REJECTED_FORM},
        {"TREPANG2", "trepang2", "Trepang2", "CPPFPS-Win64-Shipping", true, true, true, F::Standard, nullptr,
         REJECTED_FORM},
        {"VOIDBREAKER", "voidbreaker", "VOID/BREAKER", "VOIDBREAKER-Win64-Shipping", true, true, true, F::Wellsby,
         nullptr, NOT_A_ZIP_FORM},
        {"RETURNAL", "returnal", "Returnal", "Returnal-Win64-Shipping", true, true, true, F::Standard, nullptr,
         NOT_A_ZIP_FORM},
        {"BLOODLINES2", "bloodlines2", "Vampire: The Masquerade - Bloodlines 2", "Bloodlines2-Win64-Shipping", true,
         true, true, F::Standard, nullptr, NOT_A_ZIP_FORM},
        {"SUB2", "sub2", "Subnautica 2", "Subnautica2-Win64-Shipping", false, true, true, F::Wellsby, nullptr,
         SH2_FORM},
    };
    return rows;
}

const UevrComponentValues* find_uevr_component(std::string_view game_key) {
    for (const UevrComponentValues& row : uevr_components())
        if (game_key == row.key) return &row;
    return nullptr;
}

namespace {
std::vector<std::string> keys_where(bool UevrComponentValues::*flag) {
    std::vector<std::string> keys;
    for (const UevrComponentValues& row : uevr_components())
        if (row.*flag) keys.emplace_back(row.key);
    return keys;
}
}  // namespace

std::vector<std::string> chihuahua_cache_game_keys() { return keys_where(&UevrComponentValues::chihuahua_steps); }
std::vector<std::string> optional_manual_uevr_game_keys() { return keys_where(&UevrComponentValues::manual_uevr); }
std::vector<std::string> morlith_uevr_afw_game_keys() { return keys_where(&UevrComponentValues::afw); }

std::string chihuahua_game_key_of_root(const std::string& game_root) {
    for (const char* key : {"SH2", "DI2", "GTASA", "ROBOCOP", "SWJO", "SYSSHOCK", "HL", "BL3", "TREPANG2", "ATOMIC",
                            "VOIDBREAKER", "RETURNAL", "BLOODLINES2"})
        if (validate_uevr_lane_root(key, game_root)) return key;
    return {};
}

SavedDownloadCheck check_saved_download(const Json& saved_value, const DownloadValidator& validator) {
    SavedDownloadCheck out;
    if (!saved_value.is_string() || saved_value.get<std::string>().empty()) {
        out.clear_saved = !saved_value.is_null();
        return out;
    }
    std::string path;
    try {
        path = normalize_path(saved_value.get<std::string>());
    } catch (...) {
        note_ignored_failure();
    }
    if (!path.empty() && path_is_file(to_path(path)) && validator && validator(path).ok) out.path = path;
    else out.clear_saved = true;
    return out;
}

ValidationResult zip_holds_files(const std::string& zip_path, const std::vector<std::string>& names,
                                 const std::string& unreadable_prefix, const std::string& missing_reason) {
    std::set<std::string> held;
    try {
        for (const std::string& name : ZipArchive(zip_path).file_names()) {
            const std::vector<std::string> parts = split_path_components(name);
            if (!parts.empty()) held.insert(ascii_lower(parts.back()));
        }
    } catch (const ZipOpenError& e) {
        return {false, unreadable_prefix + (e.reason().empty() ? std::string(e.what()) : e.reason())};
    } catch (const std::exception& e) {
        return {false, unreadable_prefix + e.what()};
    }
    for (const std::string& name : names)
        if (!held.count(ascii_lower(name))) return {false, missing_reason};
    return {true, {}};
}

}  // namespace hub
