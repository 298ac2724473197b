// The text of Steam's own files (the library list, app manifests): the values the hub
// reads from them. Plain text in, no file touched here.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace hub {

// Every value that follows the quoted word `key` (any letter case), optional white space
// and a quoted value without quote marks inside. Stops after the first when `first_only`.
std::vector<std::string> quoted_values_after(const std::string& text, std::string_view key, bool first_only);

// The file writes a backslash twice.
std::string undouble_backslashes(const std::string& s);

// A Steam "installdir" names one folder inside "steamapps/common". A value that would lead
// elsewhere (rooted, drive letter, "..") is refused so that a damaged manifest can never
// make a system folder look like a game root.
bool is_plain_install_folder(const std::string& name);

}  // namespace hub
