/*
 * Checks that the texts built from one RemovalOutcome agree with each other: the event log's JSON,
 * the lines of the activity log and the note for the popup. Tables of hand-built outcomes go
 * through the report functions, and the expected lines are derived from the same outcome, so a
 * path missing from one text shows up as a mismatch. Two further tests cover the limit on how many
 * paths are named and the rule for the hint to verify the game's files. Nothing here touches the
 * disk; the paths are plain strings.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/removal_report.h"

namespace {

using hub::RemovalOutcome;

// Compares whole lines, so a changed prefix or a missing full stop fails the test; mentions()
// below accepts a part of a line and suits checks that something is absent.
bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}
bool mentions(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// Only this fragment of the hint is matched, so the sentence around it may be reworded without
// touching the tests.
constexpr const char* VERIFY_HINT = "verify the game's files";

// Each kind alone and mixed: the event log's counts, the Activity lines and the popup's paragraphs
// name the same files, and a kept file is neither removed nor a failure.
TEST(RemovalReportTest, EachKindIsCountedListedAndNamedTheSameWay) {
    const std::string game = "C:\\Games\\Alpha";
    const hub::KeptFile kept{game + "\\Paks\\mod.pak", game + "\\Backup\\Dunmere-Hub\\X\\latest\\Paks\\mod.pak"};
    const hub::HeldFile held{game + "\\dinput8.dll", game + "\\Backup\\Dunmere-Hub\\X\\held\\1\\dinput8.dll"};
    struct Case {
        const char* what;
        RemovalOutcome outcome;
        const char* event;  // the event log's fields as written
        bool says_failed;
    };
    // One outcome per kind, then a mix of the six joined by append(), which has to carry over each
    // list for the last row's counts to come out as 1.
    RemovalOutcome removed, put_back, kept_one, held_one, failed, left, mixed;
    removed.removed = {game + "\\a.dll"};
    put_back.put_back = {game + "\\b.dll"};
    kept_one.kept = {kept};
    kept_one.store_folder = game;
    held_one.held = {held};
    failed.failed = {game + "\\c.dll (in use)"};
    left.left_unrecorded = {game + "\\own.txt"};
    for (const RemovalOutcome* o : {&removed, &put_back, &kept_one, &held_one, &failed, &left}) mixed.append(*o);
    const Case cases[] = {
        {"nothing", {}, R"({"removed":0,"failed":0})", false},
        {"removed", removed, R"({"removed":1,"failed":0})", false},
        {"put back", put_back, R"({"removed":0,"failed":0,"put_back":1})", false},
        {"kept", kept_one, R"({"removed":0,"failed":0,"kept":1})", false},
        {"held", held_one, R"({"removed":0,"failed":0,"held":1})", false},
        {"failed", failed, R"({"removed":0,"failed":1})", true},
        {"left", left, R"({"removed":0,"failed":0,"left_at_your_choice":1})", false},
        {"mixed", mixed, R"({"removed":1,"failed":1,"put_back":1,"kept":1,"held":1,"left_at_your_choice":1})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RemovalOutcome& o = c.outcome;
        // The JSON is compared as text, so the order of the fields counts too. "removed" and
        // "failed" are written even at 0; the other four appear only when their list has entries.
        EXPECT_EQ(hub::removal_event_details(o).dump(), c.event);
        const std::vector<std::string> lines = hub::removal_log_lines(o);
        const std::string note = hub::removal_stays_note(o);
        // The count of removed items leads the log even when it is 0, so front() is valid for the
        // empty outcome as well.
        EXPECT_EQ(lines.front(), "Removed items: " + std::to_string(o.removed.size()));
        EXPECT_EQ(has_line(lines, "Some items could not be removed:"), c.says_failed);
        for (const std::string& p : o.removed) EXPECT_TRUE(has_line(lines, "Removed: " + p));
        for (const std::string& p : o.put_back) EXPECT_TRUE(has_line(lines, "Put back the file that was there before: " + p));
        for (const std::string& f : o.failed) EXPECT_TRUE(has_line(lines, f));
        for (const hub::KeptFile& k : o.kept) {
            // Under its heading: the file and its copy, once.
            const std::string line = k.path + " (the file from before the install is in the Hub's backup: " + k.copy + ")";
            EXPECT_TRUE(has_line(lines, line));
            EXPECT_NE(note.find("\n" + line), std::string::npos);
            // A kept file must not also be reported as removed. The search is for a part of a
            // line, so trailing text could not hide such a line.
            EXPECT_FALSE(mentions(lines, "Removed: " + k.path));
        }
        for (const hub::HeldFile& h : o.held) {
            EXPECT_TRUE(has_line(lines, hub::held_file_text(h)));
            EXPECT_NE(note.find("\n" + h.path + ": the copy " + hub::held_copy_what(h) + ", at " + h.copy), std::string::npos);
        }
        for (const std::string& p : o.left_unrecorded) EXPECT_TRUE(has_line(lines, "Kept: " + p));
        EXPECT_EQ(!o.left_unrecorded.empty(), note.find("item(s) the Hub has no record of installing") != std::string::npos);
        // What stays is said only where something stays.
        EXPECT_EQ(note.empty(), o.kept.empty() && o.held.empty() && o.left_unrecorded.empty());
        // Files that were kept, held or left do not count as a change, but a failed removal does,
        // so an outcome with nothing but a failure is not reported as having changed nothing.
        EXPECT_EQ(hub::removal_changed_nothing(o), o.removed.empty() && o.put_back.empty() && o.failed.empty());
    }
}

TEST(RemovalReportTest, ThePathsBeyondTheShownOnesAreCountedNotDropped) {
    RemovalOutcome o;
    for (int i = 0; i < 5; ++i) o.removed.push_back("C:\\G\\r" + std::to_string(i));
    for (int i = 0; i < 3; ++i) o.put_back.push_back("C:\\G\\p" + std::to_string(i));
    // The limit of 2 applies to each list on its own: 5 removed paths give two names and "3 more",
    // 3 put back give two names and "1 more". The headings still carry the full counts.
    const std::vector<std::string> lines = hub::removal_item_lines(o, 2);
    const std::vector<std::string> expected = {
        "Removed items: 5", "Removed: C:\\G\\r0", "Removed: C:\\G\\r1", "...and 3 more item(s).",
        "Put back the files that were there before: 3", "Put back the file that was there before: C:\\G\\p0",
        "Put back the file that was there before: C:\\G\\p1", "...and 1 more item(s)."};
    EXPECT_EQ(lines, expected);
}

// The hint to verify the game's files is given only for a kept file the game's store checks:
// one inside the game's folder, not the hub's profile or a file under the user's documents.
TEST(RemovalReportTest, TheHintToVerifyIsGivenOnlyForFilesInsideTheStoresFolder) {
    const std::string game = "C:\\Games\\Alpha";
    const hub::KeptFile in_game{game + "\\Binaries\\dxgi.dll", ""};
    const hub::KeptFile profile{"C:\\Users\\p\\AppData\\Roaming\\UnrealVRMod\\Alpha\\config.txt", ""};
    const hub::KeptFile beside{"C:\\Games\\AlphaTools\\x.dll", ""};  // a sibling with the same start
    struct Case {
        const char* what;
        std::vector<hub::KeptFile> kept;
        std::string store_folder;
        bool hint;
    };
    // The sibling row guards the folder boundary: "C:\Games\AlphaTools" begins with
    // "C:\Games\Alpha", so comparing the bare start of the path would wrongly give the hint. The
    // row before the profile shows that letter case and a closing separator make no difference.
    const Case cases[] = {
        {"in the game", {in_game}, game, true},
        {"in the game, letter case and a closing separator", {in_game}, "c:\\games\\ALPHA\\", true},
        {"the profile", {profile}, game, false},
        {"a sibling folder", {beside}, game, false},
        {"no store folder", {in_game}, "", false},
        {"one of each", {profile, in_game}, game, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemovalOutcome o;
        o.kept = c.kept;
        o.store_folder = c.store_folder;
        // The popup's note and the log lines have to agree on the hint, and the loop below checks
        // that the file is named whether or not the hint is given.
        EXPECT_EQ(hub::removal_stays_note(o).find(VERIFY_HINT) != std::string::npos, c.hint);
        EXPECT_EQ(mentions(hub::removal_stays_lines(o), VERIFY_HINT), c.hint);
        for (const hub::KeptFile& k : c.kept) EXPECT_TRUE(mentions(hub::removal_stays_lines(o), k.path));
    }
}

}  // namespace
