// Writing into folders that may hold a user's files: never through a link, every
// created file and folder remembered so a failure can take it back, and a full
// disk named as the cause.
#pragma once
#include <cstddef>
#include <cstdio>
#include <exception>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "core/fs_util.h"

namespace hub {

// A symbolic link, or (on Windows) a junction or any reparse point naming another place:
// such a path is removed itself, never entered or written through. Asked of the platform:
// std::filesystem in the mingw build sees no link at all.
bool is_link_or_junction(const fs::path& path);
// What the path itself is, never followed: `symlink` for a link or junction as above,
// `not_found` when nothing is there, `none` when it could not be read.
fs::file_type file_type_no_follow(const fs::path& path);
// Something is at the path (a file, a folder, a link, even one that leads nowhere); false
// when nothing is or it cannot be read. Links are not followed.
bool exists_no_follow(const fs::path& path);
bool exists_no_follow(const std::string& utf8_path);
// A folder that is not itself a link or junction; false on any error.
bool is_real_folder(const fs::path& path);
// A regular file that is not itself a link; false on any error.
bool is_real_file(const fs::path& path);

// Every file, folder and link below `dir` (not `dir` itself), each in long_path_form, a folder
// before what it holds; links are listed, never entered, and a folder that cannot be listed is
// passed over. The walk for a tree whose paths may pass 260 characters.
std::vector<fs::path> tree_entries_no_follow(const fs::path& dir);

// The first path from just below `base` down to `target` (included) that exists and is a
// link or junction, or "" when there is none. `target` lies inside `base`; `base` itself
// is not looked at (a target folder reached through a link is the caller's choice).
std::string first_link_below(const fs::path& base, const fs::path& target);

// The files among `paths` (full paths) that another program holds so that they cannot be
// replaced or deleted now (a game that runs keeps its DLLs and paks), in the order given.
std::vector<std::string> files_in_use(const std::vector<std::string>& paths);
// Why a held file was left, in a list of what failed ("<path> (<reason>)").
inline constexpr const char* FILE_IN_USE_REASON =
    "in use by another program, most likely the game: close the game (or the program holding it) and try again";
// Raises HubError when a file among `paths` is held: the message names each one, asks to close
// the game (or the program holding it) and try again, and ends with `nothing_done` ("Nothing
// was installed."). Called before an operation's first change. A path below `base` is named
// as it stands on disk there (a package or record may spell it in other letter case).
void refuse_files_in_use(const std::vector<std::string>& paths, const std::string& nothing_done,
                         const std::string& base = {});

// `rel` below `base` spelled as it stands on disk: each part that names an entry there in other
// letter case (Windows takes both for one) takes the entry's own name; `base` stays as given,
// and so does a part with nothing of its name there.
std::string path_as_on_disk(const std::string& base, const std::string& rel);

// Why a change of `path` failed, for a user: when another program holds the file now (the game
// took it between the check and the change), that it is in use and to close the game, as the
// check says, naming it `shown` when given (as the disk spells it); else "<failed>" with the
// system's reason ("<failed> (<reason>).").
std::string change_failure_text(const std::string& path, const std::string& failed, const std::error_code& ec,
                                const std::string& shown = {});

// The text of a failure for a user: a std::filesystem error, whose own text is the library's
// ("filesystem error: cannot rename: ... [\\?\D:\...]"), becomes a sentence naming its paths as
// the user knows them with the system's reason; anything else gives its own message.
std::string user_failure_text(const std::exception& e);

// "The file X could not be written because the disk is full." for a full disk, else
// "The file X could not be written (<system text>)."
std::string write_failure_text(const std::string& path, const std::error_code& ec);

// Remembers what one operation created so that a failure can take it back.
class CreatedPaths {
public:
    // Creates the folder and its missing parents, remembering the ones it made. A path
    // that is already a folder (or a link to one) is not ours and stays.
    void make_dirs(const fs::path& dir);
    // Registers a file about to be written; remembered only when nothing was there.
    void note_file(const fs::path& file);
    bool created(const fs::path& file) const;
    // Removes the files it created, then the folders it made that are empty. Never raises.
    void roll_back() noexcept;
    // Removes only the folders it made, deepest first, when they are empty. Never raises.
    void remove_empty_dirs() noexcept;

private:
    std::set<std::string> known_dirs_;
    std::vector<fs::path> created_dirs_;
    std::set<std::string> created_file_keys_;
    std::vector<fs::path> created_files_;
};

}  // namespace hub
