// The VR mod archives of RE4 and RE9 that the user downloads by hand, and the RE9 mod's
// install. Back end: no widgets, no hub state.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/removal_outcome.h"
#include "core/validation_result.h"

namespace hub {

inline constexpr const char* BRANNIC_RE9VR_ADDRESS = "re9vr_mod_page";  // address file entries
inline constexpr const char* BRANNIC_RE4VR_ADDRESS = "re4vr_mod_page";
inline constexpr const char* BRANNIC_RE9_COMPONENT_KEY = "RE9-Brannic";
inline constexpr std::size_t DOWNLOAD_CANDIDATES_EXAMINED = 25;

// ---------------------------------------------------------------- the download search
// "Downloads" and "Desktop" directly below the user's home folder (not the shell's settings).
std::vector<std::string> home_download_search_dirs();
// Zips directly in those folders whose file name passes `name_test` (given the lower-cased
// name), newest first, at most DOWNLOAD_CANDIDATES_EXAMINED of them; the first that
// `accept` takes. Folders that are missing or cannot be listed are skipped. Never raises.
std::optional<std::string> find_recent_home_zip(const std::function<bool(const std::string& lower_name)>& name_test,
                                                const std::function<bool(const std::string& path)>& accept);

// Member names with backslashes read as slashes, lower-cased, leading and trailing slashes gone.
std::string normalized_member_name(const std::string& name);
std::string member_base_name(const std::string& normalized_name);
// The file member names of an archive as stored. Raises the reader's text for an archive
// that cannot be opened, with the library's own reason.
std::vector<std::string> zip_file_member_names(const std::string& path);
// The text "The zip could not be read: " adds to a failure to open or list an archive.
std::string zip_read_error_text(const std::exception& e);


// ---------------------------------------------------------------- RE9
// "reframework\data\re9_vr\re9_vr_controller_pref.json" for a controller label.
std::string re9_controller_pref_text(const std::string& controller_label);
bool looks_like_brannic_file_list(const std::vector<std::string>& rel_files);
std::optional<std::string> resolve_brannic_source_root(const std::string& extract_dir);
ValidationResult inspect_brannic_re9_zip(const std::string& path);
std::optional<std::string> find_recent_brannic_zip();
// Copies the mod into the game root with the controller file, through the install
// transaction of "RE9-Brannic"; answers the manifest. Raises HubError with a user message.
// `held`: the files it found changed since the hub's last install and held before writing over them.
Json install_brannic_re9(const std::string& game_root, const std::string& zip_path,
                         const std::string& controller_choice, std::vector<HeldFile>* held = nullptr);

}  // namespace hub
