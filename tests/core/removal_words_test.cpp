// The words a removal's popup ends with for what it kept and held: under a heading each line
// names the file, what it is and where, once; the sentence form is for a line that stands alone.
#include <gtest/gtest.h>

#include "core/removal_outcome.h"

namespace {

using hub::HeldFile;
using hub::HeldKind;
using hub::KeptFile;

const std::string GAME = "C:/Games/Alpha/";
const std::string HELD = GAME + "Backup/Dunmere-Hub/X/held/";

HeldFile held(const std::string& name, HeldKind kind, int slot, bool other_put_back, bool update_put_back = false) {
    HeldFile h;
    h.path = GAME + name;
    h.copy = HELD + std::to_string(slot) + "/" + name;
    h.kind = kind;
    h.other_put_back = other_put_back;
    h.update_put_back = update_put_back;
    return h;
}

// Which copy went back, from what is held at its name: the first copy while it is not held, the
// game's update where the restore chose it, neither where an earlier build's record does not say
// or the first copy is held with no update gone back (no build known, or the same one).
TEST(RemovalWordsTest, TheHeldNoteSaysWhichCopyWentBackAndNamesEachCopyOnce) {
    const std::string lead = "\n\nWhere the Hub held more than one copy of a file, it put ";
    const std::string keeps = " It keeps these copies until you delete them:\n";
    const std::string first = "the copy from before its first install";
    const std::string update = "the copy it found changed after the game's update to the build it has now";
    const struct {
        const char* what;
        std::vector<HeldFile> held;
        std::string heading;
    } cases[] = {
        {"nothing went back", {held("a.dll", HeldKind::FoundChanged, 1, false)},
         "\n\nThe Hub keeps these copies until you delete them:\n"},
        {"the first copy went back",
         {held("a.dll", HeldKind::FoundChanged, 1, true), held("a.dll", HeldKind::FoundChanged, 2, true)},
         lead + "back " + first + "." + keeps},
        {"the game's update went back", {held("a.dll", HeldKind::BeforeFirstInstall, 1, true, true)},
         lead + "back " + update + "." + keeps},
        {"the first copy held, no update", {held("a.dll", HeldKind::BeforeFirstInstall, 1, true)},
         lead + "back one of them." + keeps},
        {"an earlier build's record", {held("a.dll", HeldKind::Earlier, 1, true)}, lead + "back one of them." + keeps},
        {"both kinds, each named",
         {held("a.dll", HeldKind::FoundChanged, 1, true), held("b.dll", HeldKind::FoundChanged, 2, true),
          held("c.pak", HeldKind::BeforeFirstInstall, 3, true, true), held("d.dll", HeldKind::FoundChanged, 4, false)},
         lead + "one back: for " + GAME + "a.dll and " + GAME + "b.dll " + first + "; for " + GAME + "c.pak " + update +
             "." + keeps},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string note = hub::held_files_note(c.held);
        EXPECT_EQ(note.rfind(c.heading, 0), 0u) << note;
        std::string lines;
        for (const HeldFile& h : c.held)
            lines += (lines.empty() ? "" : "\n") + h.path + ": the copy " + hub::held_copy_what(h) + ", at " + h.copy;
        EXPECT_EQ(note.substr(c.heading.size()), lines);
        // Alone, a copy's line is the whole sentence.
        EXPECT_EQ(hub::held_file_text(c.held[0]),
                  "The Hub keeps the copy of " + c.held[0].path + " " + hub::held_copy_what(c.held[0]) + " at " +
                      c.held[0].copy + ".");
    }
}

// A kept file under its heading: the file, and where the one from before the install is or why
// nothing was put back, once (the heading already says it was left); alone, the sentence says it all.
TEST(RemovalWordsTest, AKeptFileUnderItsHeadingIsNamedOnceWithItsCopy) {
    const std::string changed = "These files changed since the Hub installed them, so they were kept as they are:";
    const std::string left = "The Hub left these as they are:";
    const KeptFile with_copy{GAME + "mod.pak", GAME + "Backup/Dunmere-Hub/X/latest/mod.pak"};
    const KeptFile without_copy{GAME + "plugins/a.dll", ""};
    const KeptFile copy_missing{GAME + "grand.ini", "", false, hub::KeptReason::CopyMissing};
    const struct {
        KeptFile kept;
        std::string heading;
        std::string line;      // under the heading
        std::string sentence;  // alone
    } cases[] = {
        {with_copy, changed,
         with_copy.path + " (the file from before the install is in the Hub's backup: " + with_copy.copy + ")",
         with_copy.path + " changed since the Hub installed it: kept. The file from before the install is in the "
                          "Hub's backup: " +
             with_copy.copy + "."},
        {without_copy, changed, without_copy.path + " (no file stood at that name before the install)",
         without_copy.path + " changed since the Hub installed it: kept. No file stood at that name before the install."},
        {copy_missing, left,
         copy_missing.path + " (the Hub's copy from before the install is missing, so there was nothing to put back)",
         "The Hub's copy of " + copy_missing.path +
             " from before the install is missing, so there was nothing to put back: the Hub left the file as it is."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept.path);
        EXPECT_EQ(hub::kept_file_text(c.kept), c.sentence);
        const std::string note = hub::kept_files_note({c.kept}, "");
        EXPECT_EQ(note, "\n\n" + c.heading + "\n" + c.line);
        const std::vector<std::string> log = hub::kept_files_log_lines({c.kept}, "");
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[1], c.line);
    }
}

// The player's files in the hub's folder: "since the Hub installed it" only of a folder the hub
// installed; where the folder was the user's own and came back, those that stand beside it in
// "<folder> (your changes)" were made since the hub took it over.
TEST(RemovalWordsTest, ThePlayersFilesInTheHubsFolderAreSaidSinceWhatTheHubDid) {
    const std::string installed =
        "These files in the Hub's folder are yours (added or changed since the Hub installed it), so the Hub kept them:";
    const std::string taken =
        "These files in the Hub's folder are yours (added or changed since the Hub took the folder over), so the Hub "
        "kept them:";
    const KeptFile in_place{GAME + "UEVR/plugins/mine.dll", "", false, hub::KeptReason::InHubFolder};
    const KeptFile beside{GAME + "UEVR (your changes)/plugins/mine.dll", "", false, hub::KeptReason::InHubFolder};
    const struct {
        const char* what;
        std::vector<KeptFile> kept;
        std::string note;
    } cases[] = {
        {"the folder the hub installed", {in_place}, "\n\n" + installed + "\n" + in_place.path},
        {"the folder taken over", {beside}, "\n\n" + taken + "\n" + beside.path},
        {"both", {beside, in_place},
         "\n\n" + installed + "\n" + in_place.path + "\n\n" + taken + "\n" + beside.path},
    };
    for (const auto& c : cases) EXPECT_EQ(hub::kept_files_note(c.kept), c.note) << c.what;
}

}  // namespace
