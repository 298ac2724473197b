// The Steam client, its library folders and its app manifests.
//
// Everything here only reads (registry, library list, manifests), reports no
// errors and caches nothing: each call looks again.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hub {

inline constexpr const char* STEAM_LIBRARY_LIST_FILE = "libraryfolders.vdf";

// The Steam folder (normalised) from the registry, or nothing.
std::optional<std::string> get_steam_path();

// Existing folders named by the "path" values of a library list file, normalised,
// in file order (duplicates kept); empty when the file is missing or unreadable.
std::vector<std::string> parse_libraryfolders_vdf(const std::string& vdf_path);

// The Steam folder first, then the libraries of its list file, each once (letter
// case ignored), only folders that exist; empty when Steam is not found.
std::vector<std::string> get_library_paths();

// The "installdir" value of an app manifest as written, or nothing.
std::optional<std::string> parse_installdir_from_manifest(const std::string& manifest_path);

// "<library>/steamapps/appmanifest_<appid>.acf"
std::string steam_app_manifest_path(const std::string& library, std::string_view appid);

using RootAccept = std::function<bool(const std::string& candidate)>;

// The library scan the detectors share. For each library in order, the
// candidates are the folder the app manifest of `appid` names under
// "steamapps/common" (when the manifest exists and names one), then each of
// `extra_common_folders` under "steamapps/common"; a candidate already tried in
// the same library (letter case ignored) is skipped. The first candidate that
// `accept` takes is answered, normalised; nothing when none is.
std::optional<std::string> find_steam_app_root(const std::vector<std::string>& libraries, std::string_view appid,
                                               const RootAccept& accept,
                                               const std::vector<std::string>& extra_common_folders = {});
// The same over get_library_paths().
std::optional<std::string> find_steam_app_root(std::string_view appid, const RootAccept& accept,
                                               const std::vector<std::string>& extra_common_folders = {});

}  // namespace hub
