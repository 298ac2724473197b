// The hub's record of what an operation is about to leave behind in a user's folders while
// it works (a staging folder, a file written beside its target, a folder moved aside), kept
// in the hub's data folder and written before that path is made. A kill leaves the entry;
// the next start (finish_journaled_work) finishes exactly what it names and nothing else,
// so a file that only looks like the hub's, by its name, is never touched.
#pragma once
#include <string>
#include <vector>

namespace hub {

// "<app data>/journal": one file per operation under way.
std::string work_journal_dir();

class WorkJournal {
public:
    // Nothing is written until the first path is noted. `game_key` names the game the
    // start-up pass reports the work under ("" for none).
    WorkJournal(std::string operation, std::string game_key);
    // Drops the entry once nothing it names is left; an entry whose paths are still there (a
    // clean-up that failed) stays for the next start. Never raises.
    ~WorkJournal();
    WorkJournal(const WorkJournal&) = delete;
    WorkJournal& operator=(const WorkJournal&) = delete;

    // A file or folder the operation is about to create and will remove or rename away
    // itself. The entry is saved before this answers. Raises HubError when something is at
    // the path already (it is not the hub's: choose a free name with free_name_beside) or
    // the entry cannot be saved.
    void note_created(const std::string& path);
    void note_created(const std::vector<std::string>& paths);
    // `original` is about to be renamed to `aside`. At the next start the copy aside goes
    // back when nothing is at `original`, and is removed when something is (the work had
    // got past that point). Raises as note_created.
    void note_moved_aside(const std::string& original, const std::string& aside);
    // A noted path that now stays where it is (a staging folder that became the new copy,
    // say): the start-up pass leaves it. Raises HubError when the entry cannot be saved.
    void keep(const std::string& path);

    const std::string& entry_path() const { return entry_path_; }

private:
    struct Item {
        std::string path;
        std::string original;  // set for a folder or file moved aside
    };
    void save();
    bool anything_left() const;

    std::string operation_, game_key_, entry_path_;
    std::vector<Item> items_;
};

// `base + suffix` when nothing is there, else the first of `base + suffix + "-2"`, "-3", ...
// that is free (compared without following links). Raises HubError after 1000 tries.
std::string free_name_beside(const std::string& base, const std::string& suffix);

// What the start-up pass did for one interrupted operation.
struct JournaledWorkResult {
    std::string game_key;
    std::string operation;
    std::vector<std::string> removed;   // leftovers of the hub's removed
    std::vector<std::string> restored;  // copies moved aside that were put back
    std::vector<std::string> failed;    // "<path> (<error>)": the entry stays for the next start
};

// Finishes every entry of the journal: removes what each names as created (a folder whole,
// never through a link; a drive root or protected user folder never), puts back or removes
// what it names as moved aside, then drops the entry. An unreadable entry is kept and named
// as failed. Never raises.
std::vector<JournaledWorkResult> finish_journaled_work();

}  // namespace hub
