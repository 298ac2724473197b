// Archive operations of the dedicated lanes (Alien: Isolation, Ready or Not): member
// names by their parts, the search of the download folders by a validator, and the
// restore point of one installed component.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/removal_outcome.h"

namespace hub {

// The lower-case parts of a member name, split at "/" and "\" with empty parts dropped.
std::vector<std::string> zip_name_parts(const std::string& name);

// A validator answers the checked path or raises.
using ZipValidator = std::function<std::string(const std::string& path)>;

// The newest ".zip" directly in Downloads, on the Desktop or in the hub's "Downloads"
// folder that the validator accepts, normalised; nothing when none does. Never raises.
std::optional<std::string> find_downloaded_zip_by_validator(const ZipValidator& validator);

// The checks every archive of these lanes starts with: a non-empty path of an existing
// file whose name ends in ".zip"; raises HubError with `message` otherwise.
void require_zip_file_path(const std::string& path, const std::string& message);

// Puts back what the component's restore point holds (the game's originals) and deletes
// what it created. False when the component has no restore point. Raises HubError (the
// restore point is kept) when a file could not be put back. The hub's own clean-up the restore
// left for the next start goes to `cleanup_left` (restore_cleanup_left_items), the files it kept
// because they changed since the install to `kept` (restore_kept), the other copies it holds of
// the names it restored to `held` (restore_held, without the copies `kept` names).
bool restore_component_if_present(const std::string& game_root, const std::string& component_key,
                                  std::vector<std::string>* cleanup_left = nullptr,
                                  std::vector<KeptFile>* kept = nullptr, std::vector<HeldFile>* held = nullptr);

}  // namespace hub
