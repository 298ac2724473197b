// What a removal did, by kind: removed, put back, kept and failed are told apart by type, so
// every popup, Activity line, status and event log entry says what happened to each file and
// none has to guess it from a sentence. A file kept because it changed since the install is
// neither removed nor a failure.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace hub {

// Why a restore left a file as it is.
enum class KeptReason {
    Changed,      // it changed since the hub installed it (a game update, the player's edit)
    CopyMissing,  // the hub's copy from before the install is gone (deleted by hand): nothing to put back
    // The user's own folder the hub set aside whole (`path` its place, `copy` where it is): it
    // comes back whole with the removal of the hub's folder there, not file by file.
    OwnFolder,
    // A file the player added or changed in a folder the hub owns: the hub's files there went,
    // this one stays (at `path`, in place or in the folder that keeps the player's files).
    InHubFolder,
};

// A file a restore left as it is: it changed since the hub installed it (a game update, the
// player's edit), or it could not be put back (`reason`).
struct KeptFile {
    std::string path;  // the file, as it stands in the game folder
    std::string copy;  // the hub's copy of the file from before the install; "" when there was none
    // The record does not say what the hub put there (damaged, or an earlier version's), so
    // the file was kept without proof that it is the user's.
    bool owner_unknown = false;
    KeptReason reason = KeptReason::Changed;
};

// What a held copy is: the file that stood at its name before the hub's first install there, or
// a file a later install found changed there (a game update, the player's edit, another tool's).
// An earlier build's record does not say: Earlier.
enum class HeldKind { Earlier, BeforeFirstInstall, FoundChanged };

// A copy the hub holds of a file at a name it restored, that did not go back: the first copy
// (what stood before the hub's first install) or the file a later install found changed and
// held beside it. It stays where it is named until the user deletes it.
struct HeldFile {
    std::string path;  // the game's file the copy stands for
    std::string copy;  // the held copy
    HeldKind kind = HeldKind::Earlier;
    double taken_at = 0;  // seconds since the epoch; 0 when not known
    // The build the game had updated to when this copy was found changed ("" when its build was
    // the same as at the copy before it, or not known).
    std::string update_build{};
    std::uint64_t size = 0;
    // Another copy of the same name went back in the game in its place.
    bool other_put_back = false;
    // That copy was the game's update: one taken at the install right after the game's build
    // changed (a build known), not an edit taken later under that build. Without it the first copy
    // held says no more than that one went back.
    bool update_put_back = false;
};
struct RemovalOutcome {
    std::vector<std::string> removed;   // paths deleted
    std::vector<std::string> put_back;  // paths where the file from before the install came back
    std::vector<KeptFile> kept;         // changed since the install, left as they are
    std::vector<HeldFile> held;         // other copies of restored names, held where named
    std::vector<std::string> failed;    // "<path> (<error>)": still there against the plan
    // Listed at the confirmation as unrecorded (no record of the hub's names them) and left
    // there at the user's choice.
    std::vector<std::string> left_unrecorded;
    // The folder the game's store installed and checks ("" when the removal had none): only a
    // kept file inside it gets the hint to verify the game's files.
    std::string store_folder;
    void append(const RemovalOutcome& other);
};

// "<file> changed since the Hub installed it: kept." (or, without the record's word, that the
// Hub cannot tell which one is the game's own) and, with a copy, where it is; for another
// reason, that reason in its own words. Under the heading of kept_files_note and its log lines
// a changed file is "<file> (the file from before the install is in the Hub's backup: <copy>)", one
// whose copy is missing "<file> (the Hub's copy from before the install is missing, ...)".
std::string kept_file_text(const KeptFile& kept);
// The paragraph a removal's popup ends with when it kept files ("" when none): a heading, each
// changed file, and what most likely changed them; then those kept for another reason under a
// heading of their own.
std::string kept_files_note(const std::vector<KeptFile>& kept);
// A summary line's count of them by reason: "kept <n> changed since the install", then
// "left <n> as they are" for the others, joined by "; " ("" when none).
std::string kept_count_text(const std::vector<KeptFile>& kept);
// Whether any of them was kept because it changed since the install.
bool any_changed(const std::vector<KeptFile>& kept);
// The Activity log's lines for them: a count, each file, the same hint (none when empty).
std::vector<std::string> kept_files_log_lines(const std::vector<KeptFile>& kept);
// The same, with the hint only where a kept file lies inside `store_folder` (the game's store
// checks nothing else: not the hub's profile, not a file under the user's documents).
std::string kept_files_note(const std::vector<KeptFile>& kept, const std::string& store_folder);
std::vector<std::string> kept_files_log_lines(const std::vector<KeptFile>& kept, const std::string& store_folder);

// What the copy is: "from before the Hub's first install", "found changed at the install of
// <date>" with " after the game's update to build <N>" where the build changed, or, where an
// earlier build's record does not say, "held since <date>".
std::string held_copy_what(const HeldFile& held);
// "3 May 2025 14:02" in local time; "" for 0.
std::string held_date_text(double epoch_seconds);
// "The Hub keeps the copy of <file> <what> at <copy>."
std::string held_file_text(const HeldFile& held);
// The paragraph a removal's popup ends with when it holds such copies ("" when none): a heading,
// then "<file>: the copy <what>, at <copy>" for each. Where a copy went back it says which one
// (the first copy, or the game's update where the first copy is among those held).
std::string held_files_note(const std::vector<HeldFile>& held);
// The Activity log's lines for them (none when empty).
std::vector<std::string> held_files_log_lines(const std::vector<HeldFile>& held);
// An install's own words for a file it found changed and held before writing over it:
// "<file> changed since the Hub's last install there: the Hub keeps that file at <copy>."
std::string held_at_install_text(const HeldFile& held);
// The paragraph an install's result ends with when it held files ("" when none): a heading,
// then "<file>: kept in <the copy's folder>" for each.
std::string held_at_install_note(const std::vector<HeldFile>& held);
// Its Activity log lines (none when empty).
std::vector<std::string> held_at_install_log_lines(const std::vector<HeldFile>& held);
// Why a kept file stays, in the words the next start's report gives it after a kill ("changed
// since the Hub installed it, so the Hub kept it as it is").
std::string kept_file_why(const KeptFile& kept);
// What a held copy is, for the same report: "the Hub keeps this copy of <file> <what>".
std::string held_copy_why(const HeldFile& held);
// A hub folder whose removal a kill cut off after the restore points inside it were put back.
std::string hub_folder_left_why();
// The folder that keeps the player's files of the hub's folder `path` ("<path> (your changes)").
std::string kept_changes_folder_why(const std::string& path);

// `held` without the copies `kept` names already (KeptFile::copy): each copy is named once.
std::vector<HeldFile> held_beyond_kept(std::vector<HeldFile> held, const std::vector<KeptFile>& kept);

}  // namespace hub
