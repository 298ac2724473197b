// The hub's newer version of a file, put beside the one in place by a swap, and its take
// into place once an add-on's restore point inside has ended.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/hub_folder_record.h"

namespace hub {

class WorkJournal;

// The name a swap gives the new copy's version of a file the user changed and keeps in place:
// "<name>.orvandel-new" ("-2", ... when that is taken), so a program that loads every file of a
// kind from the folder (a plugin, a script) does not load it.
inline constexpr const char* HUB_FOLDER_NEW_BESIDE_SUFFIX = ".orvandel-new";

// The new copy's version of `rel` (relative to the folder, "/") that a swap put beside the file in
// place, while it is as the marker's record holds it and the record holds the same for `rel` (it
// is what the folder ships now): its full path, or "". Never raises.
std::string hub_new_version_beside(const HubOwnedFolder& folder, const std::string& rel);

// For the removal of an add-on whose restore point put the hub's earlier version of `rel` back:
// the version hub_new_version_beside names takes its place (a rename over it), so the folder
// holds what it ships now and nothing beside. Answers the path of `rel`, or "" when no such
// version stands beside (nothing changed). Raises HubError.
std::string take_hub_new_version_beside(const HubOwnedFolder& folder, const std::string& rel);

// What a swap did with what was the user's in the hub's earlier copy (full paths, at the folder).
struct FolderSwapBeside {
    std::string yours;     // the user's version, in place
    std::string new_copy;  // the new copy's version of the same name, beside it
    bool users = true;     // false: a file a restore point inside names (an add-on's), not the user's
};
// The removal of an add-on whose restore point holds the hub's earlier version of files the folder
// ships a newer version of beside them (hub_new_version_beside): the restore point ends first (a
// restore that puts the earlier version back, or a release), then each newer version takes its
// place, as one step of the work journal. Each name is noted before the restore point ends, with
// what it holds then, so a kill after that is finished by the next start: the newer version goes
// in place, and nothing earlier comes back over it; a kill before leaves all to the next removal.
class NewVersionsTake {
public:
    // `restore_root` and `component`: the add-on's restore point. Nothing is written yet.
    NewVersionsTake(const HubOwnedFolder& folder, const std::string& restore_root, const std::string& component);
    // Notes `rel` when a newer version stands beside it, with the SHA-256 the file at `rel` holds
    // once the restore point has ended (only that file is ever replaced). Answers whether one
    // stands. Raises HubError when the journal cannot be written.
    // `before_sha256` ("": `then_sha256`) is the restore point's copy, the file from before the
    // add-on: only when it is a version the hub shipped of `rel` (the marker's record, or its
    // HUB_FOLDER_EARLIER_LINE lines) does the newer version take its place. Otherwise (the
    // player's own, or a swap that kept no such record) it stays in place, the newer version
    // stays beside, and stays_lines names both.
    bool note(const std::string& rel, const std::string& then_sha256, const std::string& before_sha256 = "");
    // Once the restore point has ended: take_hub_new_version_beside for `rel`, unless note kept
    // the file in place. A failure raises HubError and leaves the take of a noted `rel` to the
    // next start.
    std::string take(const std::string& rel);
    // The files note kept in place with the newer version beside them, while both stand.
    std::vector<FolderSwapBeside> stays() const;
    // A noted `rel` that keeps what stands there (the restore kept the user's file): its newer
    // version stays beside it.
    void leave(const std::string& rel);
    // What was noted and neither taken nor failed is left as it is.
    ~NewVersionsTake();
    NewVersionsTake(const NewVersionsTake&) = delete;
    NewVersionsTake& operator=(const NewVersionsTake&) = delete;

private:
    HubOwnedFolder folder_;
    std::string restore_root_, manifest_;
    std::unique_ptr<WorkJournal> journal_;
    std::vector<std::string> noted_;  // the files' full paths, until taken, failed or left
    std::vector<FolderSwapBeside> stays_;
    bool hub_shipped(const std::string& rel, const std::string& sha256) const;
};

// The words of an add-on's removal for what NewVersionsTake::stays names: Activity lines, and
// the popup's paragraph ("" for none).
std::vector<std::string> newer_beside_log_lines(const std::vector<FolderSwapBeside>& beside);
std::string newer_beside_note(const std::vector<FolderSwapBeside>& beside);

}  // namespace hub
