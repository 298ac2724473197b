// The short forms the rows of the Unreal-engine table are written in: signature elements,
// the usual root test, the engine's presence and ready tests, the download-cleanup forms.
#pragma once
#include <string>
#include <string_view>

#include "lanes/uevr/download_cleanup.h"
#include "lanes/uevr/uevr_lanes.h"
#include "lanes/unreal/unreal_lanes.h"

namespace hub {

namespace unreal_rows {

using El = UevrSignatureElement;
using Search = UevrRootSearch;
using F = AfwFamily;

inline const El VALID{El::RootValid};
inline const El CHIHUAHUA{El::Chihuahua};
inline const El PROFILE{El::Profile};
inline const El DELAY{El::Delay};
inline const El CHOICE{El::PlatformChoice};
inline const El ROOTS{El::DetectedRoots};
inline const El MANUAL{El::ManualUevr};
inline const El FRAMEWORK{El::Framework};

inline El probe_in_root(bool (*test)(const std::string&)) { return {El::RootProbe, test, nullptr}; }
inline El probe_in_profile(bool (*test)()) { return {El::ProfileProbe, nullptr, test}; }

// The usual root test: the root executable and the shipping executable.
inline UevrRootTest exe_pair(const char* root_exe, const char* shipping_exe) {
    return {{{root_exe}, {shipping_exe}}};
}

// The rows the engine serves ask it for presence and readiness.
inline constexpr auto ENGINE_PROFILE = unreal_row_profile_installed;
inline constexpr auto ENGINE_READY = unreal_row_ready;

// Silent Hill 2's cleanup form; also the lanes whose cleanup names no codes of its own.
inline const DownloadCleanupPolicy SH2_FORM{};
inline const DownloadCleanupPolicy GTA_FORM{
    {}, CLEANUP_EXTENSION_NOT_CLEANED, CLEANUP_NOT_EXPECTED_GTA_ZIP, false};
inline const DownloadCleanupPolicy ALIENS_FORM{
    {".zip", ".exe"}, CLEANUP_NOT_EXPECTED_DOWNLOAD, CLEANUP_NOT_EXPECTED_ZIP, false};
inline const DownloadCleanupPolicy NOT_A_ZIP_FORM{{".zip"}, CLEANUP_NOT_A_ZIP, CLEANUP_NOT_EXPECTED_ZIP, false};
inline const DownloadCleanupPolicy NOT_ZIP_FORM{{".zip"}, CLEANUP_NOT_ZIP, CLEANUP_VALIDATOR_REJECTED, true};
inline const DownloadCleanupPolicy ATOMIC_FORM{
    {".zip", ".rar", ".exe"}, CLEANUP_NOT_EXPECTED_DOWNLOAD, CLEANUP_VALIDATOR_REJECTED, true};
inline const DownloadCleanupPolicy REJECTED_FORM{
    {}, CLEANUP_EXTENSION_NOT_CLEANED, CLEANUP_VALIDATOR_REJECTED, true};

}  // namespace unreal_rows
}  // namespace hub
