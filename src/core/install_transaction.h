// One install of a component into a game folder, all or nothing.
//
// The package is staged first (extracted into the component's staging folder, inside
// the hub's own backup folder of the game, so on the game's disk), the install's steps
// are planned and checked, a validator may refuse them, and only then does commit()
// touch the game: it extends the component's restore point (a file's first backup is
// the game's original), writes the manifest listing every file it is about to write
// before the first copy, copies and removes, and saves the manifest again. A failure
// half-way puts back every file the install replaced or removed, deletes every file it
// created and leaves the earlier restore point as it was, byte for byte. The staging
// folder is removed on every path.
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/restore_point.h"
#include "core/work_journal.h"
#include "core/write_guard.h"
#include "core/zip_archive.h"

namespace hub {

inline constexpr const char* INSTALL_STAGING_DIR_NAME = RESTORE_STAGING_DIR_NAME;

struct InstallStep {
    enum class Kind { Copy, Remove };
    Kind kind = Kind::Copy;
    std::string source;  // Copy: the file copied (usually inside the staging folder)
    std::string target;  // relative to the game root, either separator
};

class InstallTransaction {
public:
    // Empties (or creates) the staging folder "<restore point folder>/staging".
    InstallTransaction(const std::string& game_root, const std::string& component_key, RestorePointInfo info);
    // Removes the staging folder, and the backup folders it created when nothing else is in them.
    ~InstallTransaction();
    InstallTransaction(const InstallTransaction&) = delete;
    InstallTransaction& operator=(const InstallTransaction&) = delete;

    const std::string& game_root() const { return game_root_; }
    const std::string& component_key() const { return component_key_; }
    const std::string& staging_dir() const { return staging_; }

    // Extracts the archive into "<staging>/<folder_name>" (the safe extractor's checks and
    // caps) and answers that folder. The game folder's drive must hold the files twice: the
    // staging copy and the installed one.
    std::string stage_archive(const std::string& zip_path, const std::string& folder_name,
                              const ZipExtractOptions& options = {});

    // A file the hub makes for this install (a marker, a list, a preference), written into the
    // staging folder under `name` (plain names joined by "/") and answered, for copy_file: so
    // it goes in, is recorded and is taken back like any package file.
    std::string stage_text(const std::string& name, const std::string& text);
    // A copy of a file in the staging folder, as stage_text: the game's own file to go back on
    // top of a package, or a kept backup to go back in.
    std::string stage_copy(const std::string& source_file, const std::string& name);

    // Planned steps, run by commit() in the order given. Ignored mod file names are left out.
    void copy_file(const std::string& source_file, const std::string& target_rel);
    // Every file list_all_files finds below source_root, at its relative path below target_prefix.
    void copy_tree(const std::string& source_root, const std::string& target_prefix = "");
    // Backed up into the restore point, then deleted; nothing when there is no such file.
    void remove_file(const std::string& target_rel);
    // The ignored mod files lying directly in the game root (a package's marker and revision
    // notes an earlier install left there) go too, backed up like any removed file, so a
    // restore or a failed install puts them back. Answers their names in the listed order.
    std::vector<std::string> remove_ignored_mod_files();
    const std::vector<InstallStep>& steps() const { return steps_; }

    struct CommitOptions {
        // Runs after the steps were checked and before the game is touched; raises to refuse.
        std::function<void(const InstallTransaction&)> validate;
        // Before each copy: (1-based position among the copies, number of copies).
        std::function<void(std::size_t index, std::size_t count)> on_copy;
        // Adds the writer's own fields to the manifest before its last save.
        std::function<void(Json& manifest)> fill_manifest;
        // Runs once every step is done and the manifest saved; a raise rolls this install back
        // too, its record included. One operation that spans several installs nests the next
        // here: as nothing of this install fails after it, they stand or fall together.
        std::function<void()> then;
    };

    // A manifest as the transaction saves it, with a writer's fields placed among its own:
    // "component", "game", "game_root", then `lane_fields` in their order, then the file
    // lists, then `after_lists`, then "restore_available", "installed_at", "restored_at", then
    // anything else it held.
    static Json manifest_around(const Json& manifest, const Json& lane_fields, const Json& after_lists = Json::object());

    // Runs the steps, once; answers the manifest as saved. A file to replace or delete that
    // another program holds (a running game) is refused by name before anything is written.
    // Raises HubError, after the rollback, with the cause; the rollback puts back only what
    // the install changed, and when it could not put every file back, the message says so and
    // the extended restore point is kept so a restore (or, over an earlier install, a new
    // install) can. Copies of game files it could not delete stay named in a record marked
    // FAILED_INSTALL_BACKUP_FIELD, which counts as no install.
    Json commit(const CommitOptions& options);
    Json commit() { return commit(CommitOptions{}); }
    bool committed() const { return committed_; }
    // The game's files this install found changed since the hub installed them (a game update,
    // the player's edit) and held before writing over them, each with where its copy is: for the
    // install's own answer to name. Filled by commit(), also when it failed (the copies stay held).
    const std::vector<HeldFile>& held_files() const { return held_; }

private:
    struct Touched {
        std::string rel;
        bool existed = false;
        bool changed = false;  // this install replaced or removed it (only those are put back)
        bool read_only = false;  // it had the read-only mark, which the roll-back gives back
        std::string undo;  // copy of the file as it was before this install
        bool moved_aside = false;  // `undo` is the file itself, renamed beside its name: renamed back
    };
    // The restore point as it was before commit(), to put back after a failure.
    struct Snapshot {
        std::string manifest, latest, saved_manifest;
        bool had_manifest = false, had_latest = false;
        std::size_t overwritten_before = 0, removed_before = 0;
    };
    std::string staged_path(const std::string& name) const;
    void check_steps() const;
    void refuse_links_on_own_paths() const;
    [[noreturn]] void roll_back(RestorePoint* rp, const std::vector<Touched>& touched, const Snapshot& snap,
                                const std::string& cause);

    std::string game_root_, component_key_, staging_;
    RestorePointInfo info_;
    // What a kill would leave (the restore points' folder, the staging folder, the copies
    // written beside their targets), named before it is made; dropped once none is left.
    WorkJournal journal_;
    RestoreWorkLive live_;  // the game's restore points are this install's to write
    std::optional<bool> backup_existed_;        // "Backup" there before this install, when known
    std::map<std::string, std::string> partials_;  // target -> the name its copy is written under
    std::vector<std::string> partials_written_;    // of them, the copies this install made
    std::vector<InstallStep> steps_;
    CreatedPaths staging_dirs_;  // the backup folders the staging folder needed
    CreatedPaths game_dirs_;     // the folders the copies needed in the game
    std::vector<HeldFile> held_;
    bool used_ = false;
    bool committed_ = false;
};

}  // namespace hub
