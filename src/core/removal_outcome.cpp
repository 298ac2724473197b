/*
 * Turns the result of removing or installing files into text for the player and for the log. Kept
 * files are sorted by reason into changed ones, others, and the player's own files in a hub
 * folder; held copies are described by kind and date. The notes are blocks that start with a blank
 * line, or are empty when there is nothing to say, so they can be appended to a message, while the
 * log versions return one string per line. Apart from append(), which joins two outcomes, the
 * functions here build and return new values and change no files.
 */
#include "core/removal_outcome.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

#include "core/app_paths.h"
#include "core/fs_util.h"
#include "core/owned_folder_changes.h"

namespace hub {
namespace {

constexpr const char* KEPT_HEADING = "These files changed since the Hub installed them, so they were kept as they are:";
// Added only under a list of changed files, and only when the caller's hint flag is set; see
// any_inside() for when a store folder allows it.
constexpr const char* KEPT_HINT =
    "Most likely the game's own update or your own edit changed them; the game's own file check in Steam or Epic "
    "(verify the game's files) can tell.";

constexpr const char* LEFT_HEADING = "The Hub left these as they are:";

constexpr const char* YOURS_HEADING =
    "These files in the Hub's folder are yours (added or changed since the Hub installed it), so the Hub kept "
    "them:";
// The same files where the folder was the user's own before the hub took it over: they stand in
// "<path> (your changes)" beside it, as the user's earlier folder came back at the path.
constexpr const char* YOURS_TAKEN_OVER_HEADING =
    "These files in the Hub's folder are yours (added or changed since the Hub took the folder over), so the Hub "
    "kept them:";

constexpr const char* HELD_HEADING = "The Hub keeps these copies until you delete them:";
// Ends in the middle of the sentence: put_back_sentence() goes on with "back ..." for one kind of
// copy or "one back: ..." for several. Changing the words here means changing both endings.
constexpr const char* HELD_PUT_BACK_LEAD = "Where the Hub held more than one copy of a file, it put ";
constexpr const char* HELD_AT_INSTALL_HEADING =
    "These files changed since the Hub's last install there. The Hub keeps each one until you delete it, and "
    "installed over it:";
constexpr const char* HELD_AT_INSTALL_HEADING_ONE =
    "This file changed since the Hub's last install there. The Hub keeps it until you delete it, and installed "
    "over it:";

// A changed file inside the folder: the game's own file check can tell what changed it.
bool any_inside(const std::vector<KeptFile>& kept, const std::string& folder) {
    // Without a known folder nothing counts as inside, so the hint about the store's file check is
    // left out.
    if (folder.empty()) return false;
    // Both sides are normalised and lowercased before the comparison, and trailing separators are
    // cut, so "C:\Games\X\" and "c:\games\x" mean the same folder.
    std::string base = ascii_lower(normalize_path(folder));
    while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
    return std::any_of(kept.begin(), kept.end(), [&](const KeptFile& k) {
        if (k.reason != KeptReason::Changed) return false;
        const std::string path = ascii_lower(normalize_path(k.path));
        // A separator must follow the folder's text and at least one character must follow that.
        // Otherwise a folder "c:\games\re4" would also match a file in "c:\games\re4 old".
        return path.size() > base.size() + 1 && path.compare(0, base.size(), base) == 0 &&
               (path[base.size()] == '\\' || path[base.size()] == '/');
    });
}

// The changed files, then those kept for another reason: each group under its own heading.
// The player's files in a folder of the hub's have a heading of their own (yours_in_folder).
std::pair<std::vector<KeptFile>, std::vector<KeptFile>> changed_and_other(const std::vector<KeptFile>& kept) {
    // Each group keeps the order of the input.
    std::pair<std::vector<KeptFile>, std::vector<KeptFile>> out;
    for (const KeptFile& k : kept)
        if (k.reason != KeptReason::InHubFolder) (k.reason == KeptReason::Changed ? out.first : out.second).push_back(k);
    return out;
}
// A file the removal moved into "<folder> (your changes)": its folder was taken over from the user.
bool in_taken_over_folder(const std::string& path) {
    // Lowercased like the folder names below, so the match ignores ASCII case.
    const std::string suffix = ascii_lower(KEPT_CHANGES_SUFFIX);
    fs::path p = to_path(path);
    // Starts at the parent, so a file whose own name ends in the suffix does not count. The walk
    // stops at the root, whose parent is itself, or at an empty path when the path was relative;
    // without both tests it might not end.
    for (fs::path up = p.parent_path(); !up.empty() && up != up.parent_path(); up = up.parent_path()) {
        const std::string name = ascii_lower(path_utf8(up.filename()));
        // The name must be longer than the suffix: some folder name has to stand before it.
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    }
    return false;
}
// The third group, which changed_and_other() leaves out. A caller that wants to mention all kept
// files has to ask both functions.
std::vector<KeptFile> yours_in_folder(const std::vector<KeptFile>& kept) {
    std::vector<KeptFile> out;
    for (const KeptFile& k : kept)
        if (k.reason == KeptReason::InHubFolder) out.push_back(k);
    return out;
}

// A file under a heading that says it was kept: the file, and why or where the one from before
// the install is, once.
std::string kept_file_line(const KeptFile& k) {
    if (k.reason == KeptReason::CopyMissing)
        return k.path + " (the Hub's copy from before the install is missing, so there was nothing to put back)";
    // For other reasons, and where the owner is unknown, the heading does not explain enough, so
    // the full sentence is used. What remains is a changed file with a known owner, which needs
    // only a note on the earlier copy.
    if (k.reason != KeptReason::Changed || k.owner_unknown) return kept_file_text(k);
    return k.copy.empty() ? k.path + " (no file stood at that name before the install)"
                          : k.path + " (the file from before the install is in the Hub's backup: " + k.copy + ")";
}

// Writes up to four sections in a fixed order: changed, other, yours in a folder the Hub
// installed, yours in a folder it took over. A section without files leaves no heading behind, and
// an empty list gives an empty string.
std::string kept_note(const std::vector<KeptFile>& kept, bool hint) {
    const auto [changed, other] = changed_and_other(kept);
    std::string out;
    if (!changed.empty()) {
        out = std::string("\n\n") + KEPT_HEADING;
        for (const KeptFile& k : changed) out += "\n" + kept_file_line(k);
        if (hint) out += std::string("\n") + KEPT_HINT;
    }
    if (!other.empty()) {
        out += std::string("\n\n") + LEFT_HEADING;
        for (const KeptFile& k : other) out += "\n" + kept_file_line(k);
    }
    // Decided from the path alone: a folder above the file with the suffix in its name means the
    // folder was taken over.
    std::vector<KeptFile> in_taken_over, in_installed;
    for (const KeptFile& k : yours_in_folder(kept)) (in_taken_over_folder(k.path) ? in_taken_over : in_installed).push_back(k);
    // The pairs hold pointers, so the two lists are not copied into the loop's initializer list.
    for (const auto& [files, heading] : {std::pair{&in_installed, YOURS_HEADING},
                                         std::pair{&in_taken_over, YOURS_TAKEN_OVER_HEADING}}) {
        if (files->empty()) continue;
        out += std::string("\n\n") + heading;
        for (const KeptFile& k : *files) out += "\n" + k.path;
    }
    return out;
}

// The log form of kept_note(): each group opens with a count instead of a heading. The player's
// own files form one group here, without the split by taken-over folder, and each gets its full
// sentence.
std::vector<std::string> kept_lines(const std::vector<KeptFile>& kept, bool hint) {
    const auto [changed, other] = changed_and_other(kept);
    std::vector<std::string> lines;
    if (!changed.empty()) {
        lines.push_back("Kept as they are, changed since the Hub installed them: " + std::to_string(changed.size()));
        for (const KeptFile& k : changed) lines.push_back(kept_file_line(k));
        if (hint) lines.push_back(KEPT_HINT);
    }
    if (!other.empty()) {
        lines.push_back("Left as they are: " + std::to_string(other.size()));
        for (const KeptFile& k : other) lines.push_back(kept_file_line(k));
    }
    if (const std::vector<KeptFile> yours = yours_in_folder(kept); !yours.empty()) {
        lines.push_back("Kept, yours in the Hub's folder: " + std::to_string(yours.size()));
        for (const KeptFile& k : yours) lines.push_back(kept_file_text(k));
    }
    return lines;
}

}  // namespace

// The other outcome's entries go behind the present ones and duplicates are not removed. It must
// be a different object, since a vector can't insert a range of its own elements.
void RemovalOutcome::append(const RemovalOutcome& other) {
    removed.insert(removed.end(), other.removed.begin(), other.removed.end());
    put_back.insert(put_back.end(), other.put_back.begin(), other.put_back.end());
    kept.insert(kept.end(), other.kept.begin(), other.kept.end());
    held.insert(held.end(), other.held.begin(), other.held.end());
    failed.insert(failed.end(), other.failed.begin(), other.failed.end());
    left_unrecorded.insert(left_unrecorded.end(), other.left_unrecorded.begin(), other.left_unrecorded.end());
    // The first folder known wins, so a later outcome can fill an empty one but never replace it.
    if (store_folder.empty()) store_folder = other.store_folder;
}

// One complete sentence or more per file, readable without a heading. Three reasons return at
// once; Changed leaves the switch and is put together below from two separate choices: whether the
// owner is known and whether there is a copy from before the install.
std::string kept_file_text(const KeptFile& kept) {
    switch (kept.reason) {
        case KeptReason::CopyMissing:
            return "The Hub's copy of " + kept.path +
                   " from before the install is missing, so there was nothing to put back: the Hub left the file as "
                   "it is.";
        case KeptReason::OwnFolder:
            return "Your own folder " + kept.path + ", as it was before the Hub took it over, is kept whole at " +
                   kept.copy + ": Full Mod Uninstall gives it back there once the Hub's folder is removed.";
        case KeptReason::InHubFolder:
            return "Kept: " + kept.path + " (a file you added or changed in the Hub's folder)";
        case KeptReason::Changed:
            break;
    }
    std::string out = kept.owner_unknown
                          ? kept.path + " differs from the Hub's copy from before the install, and the Hub's record "
                                        "does not say what it put there: the Hub cannot tell which one is the game's "
                                        "own, so it was kept."
                          : kept.path + " changed since the Hub installed it: kept.";
    // An empty copy means that no file stood there before the install, so the text says so instead
    // of naming a backup.
    if (!kept.copy.empty()) out += " The file from before the install is in the Hub's backup: " + kept.copy + ".";
    else out += " No file stood at that name before the install.";
    return out;
}

// A short summary of the three groups. Two changed files, one other and three of the player's give
// "kept 2 changed since the install; left 1 as they are; kept 3 of yours in the Hub's folder".
// Empty groups are skipped, and the first part present gets no semicolon.
std::string kept_count_text(const std::vector<KeptFile>& kept) {
    const auto [changed, other] = changed_and_other(kept);
    std::string out;
    if (!changed.empty()) out = "kept " + std::to_string(changed.size()) + " changed since the install";
    if (!other.empty()) out += (out.empty() ? "left " : "; left ") + std::to_string(other.size()) + " as they are";
    if (const std::size_t yours = yours_in_folder(kept).size(); yours > 0)
        out += (out.empty() ? "kept " : "; kept ") + std::to_string(yours) + " of yours in the Hub's folder";
    return out;
}

bool any_changed(const std::vector<KeptFile>& kept) {
    return std::any_of(kept.begin(), kept.end(), [](const KeptFile& k) { return k.reason == KeptReason::Changed; });
}

// Without a store folder to test against, the hint follows whenever there is a changed file.
std::string kept_files_note(const std::vector<KeptFile>& kept) { return kept_note(kept, true); }

std::vector<std::string> kept_files_log_lines(const std::vector<KeptFile>& kept) { return kept_lines(kept, true); }

// Gives the hint only if at least one changed file lies inside store_folder, because a store can
// check only its own game's files. One such file is enough for the whole list.
std::string kept_files_note(const std::vector<KeptFile>& kept, const std::string& store_folder) {
    return kept_note(kept, any_inside(kept, store_folder));
}

std::vector<std::string> kept_files_log_lines(const std::vector<KeptFile>& kept, const std::string& store_folder) {
    return kept_lines(kept, any_inside(kept, store_folder));
}

// Gives the local time as day, month name, year and clock. Zero, a negative value or a failed
// conversion gives an empty string, which held_copy_what() takes as "date not known".
std::string held_date_text(double epoch_seconds) {
    if (epoch_seconds <= 0) return {};
    const std::time_t t = static_cast<std::time_t>(epoch_seconds);
    std::tm tm{};
#ifdef _WIN32
    // The two platforms differ in argument order and in how they report failure: localtime_s
    // returns an error number, localtime_r a null pointer.
    if (localtime_s(&tm, &t) != 0) return {};
#else
    if (!localtime_r(&t, &tm)) return {};
#endif
    static const char* const MONTHS[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    // Room for "hh:mm" and its terminator; snprintf cuts off anything longer and does not write
    // past the end.
    char clock[8];
    std::snprintf(clock, sizeof clock, "%02d:%02d", tm.tm_hour, tm.tm_min);
    // tm_mon counts from 0 and so fits the table directly, while tm_year counts from 1900.
    return std::to_string(tm.tm_mday) + " " + MONTHS[tm.tm_mon % 12] + " " + std::to_string(tm.tm_year + 1900) + " " +
           clock;
}

// Returns a phrase and not a sentence, made to follow "the copy" or the file's path. The update's
// build is mentioned only for a copy found changed, and only when it was recorded.
std::string held_copy_what(const HeldFile& held) {
    const std::string date = held_date_text(held.taken_at);
    switch (held.kind) {
        case HeldKind::BeforeFirstInstall:
            return "from before the Hub's first install";
        case HeldKind::FoundChanged: {
            std::string out = date.empty() ? "found changed at a later install" : "found changed at the install of " + date;
            if (!held.update_build.empty()) out += " after the game's update to build " + held.update_build;
            return out;
        }
        case HeldKind::Earlier:
            break;
    }
    // An earlier record says nothing about why the copy was taken, so only the date is given, if
    // there is one.
    return date.empty() ? "held from an earlier install" : "held since " + date;
}

std::string held_file_text(const HeldFile& held) {
    return "The Hub keeps the copy of " + held.path + " " + held_copy_what(held) + " at " + held.copy + ".";
}

namespace {

// Which copy went back at a name another copy of it is held for, from what is held there: the
// first copy while it is not among them, the game's update where the restore says the copy it put
// back was taken at the install right after a build change; a first copy held otherwise (an edit
// under today's build went back, or no build's word), or an earlier build's record, says neither.
enum class CameBack { First, Update, Unknown };
CameBack came_back_at(const std::vector<HeldFile>& held, const std::string& path) {
    // all_later starts true and falls at the first entry of another kind. The path comes from the
    // same list, so at least one entry should match it.
    bool first_held = false, all_later = true, update = false;
    for (const HeldFile& h : held) {
        if (!same_path(h.path, path)) continue;
        first_held = first_held || h.kind == HeldKind::BeforeFirstInstall;
        all_later = all_later && h.kind == HeldKind::FoundChanged;
        update = update || h.update_put_back;
    }
    // Tested first, because a restore that says it put back the update outweighs what the kinds
    // suggest. After that, a list with only FoundChanged copies means the first copy went back; a
    // first copy still held, or an Earlier one in the list, gives Unknown.
    if (update) return CameBack::Update;
    return first_held ? CameBack::Unknown : all_later ? CameBack::First : CameBack::Unknown;
}

const char* came_back_words(CameBack which) {
    switch (which) {
        case CameBack::First:
            return "the copy from before its first install";
        case CameBack::Update:
            return "the copy it found changed after the game's update to the build it has now";
        case CameBack::Unknown:
            break;
    }
    return "one of them";
}

// "Where the Hub held more than one copy of a file, it put back <which>." (for each kind of
// copy that went back, with the files' names where they differ); "" where none went back.
std::string put_back_sentence(const std::vector<HeldFile>& held) {
    // A vector and not a map, so the groups appear in the order in which their first file stands
    // in the list.
    std::vector<std::pair<CameBack, std::vector<std::string>>> groups;
    for (const HeldFile& h : held) {
        if (!h.other_put_back) continue;
        // Looks at the whole held list, since the copies without other_put_back also help to
        // decide which one went back.
        const CameBack which = came_back_at(held, h.path);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == which; });
        // insert() may move the elements, so the iterator is taken anew from its result.
        if (group == groups.end()) group = groups.insert(groups.end(), {which, {}});
        std::vector<std::string>& paths = group->second;
        // Several copies of one file can be held; its name is listed only once.
        if (std::none_of(paths.begin(), paths.end(), [&](const std::string& p) { return same_path(p, h.path); }))
            paths.push_back(h.path);
    }
    if (groups.empty()) return {};
    // With one group the answer is the same for every file, so no names are given.
    if (groups.size() == 1) return std::string(HELD_PUT_BACK_LEAD) + "back " + came_back_words(groups[0].first) + ".";
    std::string out = std::string(HELD_PUT_BACK_LEAD) + "one back: ";
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::string names;
        // Joins the names as "a", "a and b" or "a, b and c".
        for (std::size_t i = 0; i < groups[g].second.size(); ++i)
            names += (i == 0 ? "" : i + 1 == groups[g].second.size() ? " and " : ", ") + groups[g].second[i];
        // Two groups read, for example, "one back: for a.dll and b.dll the copy from before its
        // first install; for c.dll one of them."
        out += std::string(g == 0 ? "" : "; ") + "for " + names + " " + came_back_words(groups[g].first);
    }
    return out + ".";
}

// A copy under the heading that says the Hub keeps it: the file, what the copy is and where, once.
std::string held_file_line(const HeldFile& held) {
    return held.path + ": the copy " + held_copy_what(held) + ", at " + held.copy;
}

}  // namespace

std::string held_files_note(const std::vector<HeldFile>& held) {
    if (held.empty()) return {};
    const std::string put_back = put_back_sentence(held);
    // When a copy went back, that sentence comes first and takes over the job of the plain
    // heading.
    std::string out = "\n\n" + (put_back.empty() ? std::string(HELD_HEADING)
                                                   : put_back + " It keeps these copies until you delete them:");
    for (const HeldFile& h : held) out += "\n" + held_file_line(h);
    return out;
}

std::vector<std::string> held_files_log_lines(const std::vector<HeldFile>& held) {
    std::vector<std::string> lines;
    for (const HeldFile& h : held) lines.push_back(held_file_text(h));
    return lines;
}

std::string held_at_install_text(const HeldFile& held) {
    return held.path + " changed since the Hub's last install there: the Hub keeps that file at " + held.copy + ".";
}

std::string held_at_install_note(const std::vector<HeldFile>& held) {
    if (held.empty()) return {};
    // The singular heading is chosen by the number of entries, so "This file" stands above exactly
    // one line.
    std::string out = std::string("\n\n") + (held.size() == 1 ? HELD_AT_INSTALL_HEADING_ONE : HELD_AT_INSTALL_HEADING);
    // The heading says what happened; each line names the file once, and the folder its copy is in.
    for (const HeldFile& h : held) out += "\n" + h.path + ": kept in " + path_utf8(to_path(h.copy).parent_path());
    return out;
}

std::vector<std::string> held_at_install_log_lines(const std::vector<HeldFile>& held) {
    std::vector<std::string> lines;
    for (const HeldFile& h : held) lines.push_back(held_at_install_text(h));
    return lines;
}

// Drops the held copies that the kept list already points to, so one backup is not reported twice.
// The comparison uses the place of the copy and not the file's own path: another copy of the same
// file stays in the list. The list is taken by value, so the caller's own is unchanged.
std::vector<HeldFile> held_beyond_kept(std::vector<HeldFile> held, const std::vector<KeptFile>& kept) {
    std::erase_if(held, [&](const HeldFile& h) {
        return std::any_of(kept.begin(), kept.end(), [&](const KeptFile& k) { return same_path(k.copy, h.copy); });
    });
    return held;
}

// The reason alone, as a clause without path or full stop, unlike kept_file_text(). It does not
// look at owner_unknown, so a changed file gets the same words in both cases.
std::string kept_file_why(const KeptFile& kept) {
    switch (kept.reason) {
        case KeptReason::CopyMissing:
            return "the Hub's copy from before the install is missing, so there was nothing to put back";
        case KeptReason::OwnFolder: return "your own folder, which the Hub keeps whole in its backup";
        case KeptReason::InHubFolder: return "a file of yours from the Hub's folder, kept";
        case KeptReason::Changed: break;
    }
    return "changed since the Hub installed it, so the Hub kept it as it is";
}

// Names the original file because the copy's own path lies elsewhere.
std::string held_copy_why(const HeldFile& held) {
    return "the Hub keeps this copy of " + held.path + " " + held_copy_what(held);
}

// For a removal that was cut off after the backups inside the folder had gone back. It takes no
// path, so the text fits only next to a folder that is already named.
std::string hub_folder_left_why() {
    return "the Hub's folder, with your files in it: the Hub put back the backups inside it, then its removal was "
           "cut off, so the Hub left the folder as it is; removing it again takes only the Hub's files";
}

// The path given is that of the Hub's folder the files came from, not of the folder being
// explained.
std::string kept_changes_folder_why(const std::string& path) {
    return "your files from the Hub's folder " + path + ", kept here";
}

}  // namespace hub
