// Finding a file the user downloaded in the browser: the folders it may be in, and the
// newest file there that a lane takes. The search only reads the file system.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hub {

// Whether a file is a candidate: (file name, full path). A predicate that raises skips the file.
using DownloadPredicate = std::function<bool(const std::string& name, const std::string& full_path)>;

// The user's Downloads folder, "<home>\Desktop" and `lane_folder`, each normalised,
// kept when it is an existing folder and not equal (letter case ignored) to an earlier one.
std::vector<std::string> build_download_search_dirs(const std::string& lane_folder);

// The newest regular file directly in one of the folders (not below) that the
// predicate takes; among equal modification times the one found first (earlier
// folder, then listing order). No folders: none. Never raises.
std::optional<std::string> find_newest_download(const DownloadPredicate& predicate,
                                                const std::vector<std::string>& search_dirs);

// "<hub data folder>\Downloads\<parts...>", created with its parents. Raises HubError.
std::string hub_downloads_subdir(const std::vector<std::string>& parts);

}  // namespace hub
