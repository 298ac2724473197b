// Dead Island 2 on the Unreal-engine lane engine: its exact-name profile rule and
// session-gated steps, the film-grain block's text and files, the DLSS mod through its
// restore point (fake RAR tool) and the enhancement scripts from a local server.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/detection.h"
#include "core/errors.h"
#include "core/interrupted_work.h"
#include "core/fs_util.h"
#include "core/restore_point.h"
#include "lanes/lane_backends.h"
#include "lanes/mod_presence.h"
#include "lanes/uevr/injector.h"
#include "lanes/unreal/di2_addons.h"
#include "lanes/unreal/di2_film_grain.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_profile.h"
#include "lanes/unreal/ui/di2_view.h"
#include "lanes/unreal/ui/unreal_flow_rules.h"
#include "support/kill_at_step.h"
#include "support/loopback_server.h"
#include "support/zip_builder.h"
#include "uevr_fixture.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;
using test::ZipBuilder;

// Taken from the code under test, so the rows below follow its wording. The exact bytes are fixed
// separately in ToggleWritesTheExactBytes. The block uses plain line feeds and ends with one.
const std::string BLOCK = get_di2_film_grain_off_block();
const std::string START = DI2_FILM_GRAIN_START_MARKER;
const std::string END = DI2_FILM_GRAIN_END_MARKER;

// Relies on the lane table having a DI2 row, as the pointer is used without a check.
const UnrealLaneSpec& di2() { return *find_unreal_lane("DI2"); }

// ---------------------------------------------------------------- film grain text

TEST(Di2FilmGrainText, RemoveThenAddOverEngineIniContents) {
    // Each row goes the whole way round: no block found, block appended, a second append without
    // effect, then the cut back to the original bytes.
    struct Case {
        const char* what;
        std::string file;     // the bytes on disk
        std::string removed;  // after "Remove Film Grain"; "Add Film Grain" then gives back `file`
    };
    // The same block with CR LF endings, which is what a file that uses CR LF gets, even when a
    // lone CR occurs in it too.
    std::string crlf_block;
    for (const char c : BLOCK) crlf_block += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // One rule runs through the rows: an empty file gets the block alone, and any other gets
    // exactly one line break in its own style and then the block. So "x=1" without a final break
    // gains only the end of its line, and a file that ends in a break gains one empty line. The
    // cut can therefore take one break away again without having to know which case it was.
    const std::vector<Case> cases = {
        {"empty", "", BLOCK},
        {"no final line break", "[Core.Log]\r\nLogX=1", "[Core.Log]\r\nLogX=1\r\n" + crlf_block},
        {"one final line break", "[A]\nx=1\n", "[A]\nx=1\n\n" + BLOCK},
        {"already an empty line", "[A]\nx=1\n\n", "[A]\nx=1\n\n\n" + BLOCK},
        {"trailing blank lines", "[A]\nx=1\n\n\n  \n", "[A]\nx=1\n\n\n  \n\n" + BLOCK},
        {"CR LF and lone CR", "[A]\r\nx=1\ry=2\r\n", "[A]\r\nx=1\ry=2\r\n\r\n" + crlf_block},
        {"only blanks", " \n\n", " \n\n\n" + BLOCK},
        {"bytes that are not UTF-8", "a=\xff\xfe" "b\n", "a=\xff\xfe" "b\n\n" + BLOCK},
        // Markers the wrong way round are no block: the toggle adds one and takes only that away.
        {"markers reversed", "[A]\n" + END + "\nb\n" + START + "\nc\n",
         "[A]\n" + END + "\nb\n" + START + "\nc\n\n" + BLOCK},
        // A marker inside a value is no marker.
        {"start marker inside a value", "[A]\nComment=" + START + "\n[B]\ny=2\n",
         "[A]\nComment=" + START + "\n[B]\ny=2\n\n" + BLOCK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(has_di2_film_grain_block(c.file));
        // Were the two to differ, the panel could offer to put film grain back where the cut finds
        // nothing, or the other way round.
        EXPECT_FALSE(strip_di2_film_grain_block_from_text(c.file).changed);  // detection and cut agree
        const std::string removed = append_di2_film_grain_block(c.file);
        EXPECT_EQ(removed, c.removed);
        EXPECT_TRUE(has_di2_film_grain_block(removed));
        EXPECT_EQ(append_di2_film_grain_block(removed), removed);  // applied once
        const Di2StripResult restored = strip_di2_film_grain_block_from_text(removed);
        EXPECT_TRUE(restored.changed);
        // Holds for bytes that are not valid UTF-8 too, so the text has to be handled as bytes and
        // never converted on the way.
        EXPECT_EQ(restored.text, c.file);  // byte for byte
    }
}

TEST(Di2FilmGrainText, CutKeepsWhatFollowsTheBlock) {
    // The file may have gained text around the block since it was added, so here the result is not
    // always a file the hub started from.
    struct Case {
        const char* what;
        std::string text;
        std::string cut;
    };
    // The cut takes the block with its own final break and, as a rule, the one break before it. In
    // "only the first block" that earlier break ends the line "[A]" and "[B]" follows at once, so
    // it stays, or the two would join to "[A][B]". An end marker belongs to the nearest start
    // marker line above it, which is why a stray one higher up is left alone.
    const std::vector<Case> cases = {
        {"text after the block", "[A]\nx=1\n\n" + BLOCK + "\n\n[B]\ny=2\n", "[A]\nx=1\n\n\n[B]\ny=2\n"},
        {"block first", BLOCK + "[B]\n", "[B]\n"},
        {"end marker without line break", "[A]\n\n" + START + "\nr=0\n" + END, "[A]\n"},
        {"only the first block", "[A]\n" + BLOCK + "[B]\n" + BLOCK, "[A]\n[B]\n" + BLOCK},
        {"a stray start marker above stays", START + "\n[A]\n\n" + BLOCK, START + "\n[A]\n"},
        {"a start marker inside a value is not the block's",
         "[A]\nComment=" + START + "\n[B]\ny=2\n\n" + BLOCK, "[A]\nComment=" + START + "\n[B]\ny=2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Di2StripResult r = strip_di2_film_grain_block_from_text(c.text);
        EXPECT_TRUE(r.changed);
        EXPECT_EQ(r.text, c.cut);
    }
}

// ---------------------------------------------------------------- film grain files

class Di2FilmGrainFiles : public test::UevrTest {
protected:
    // The file asked when no game root is given. The folders are not created by the fixture, so
    // each test decides whether they exist.
    fs::path canonical() const {
        return local_app_data() / "DeadIsland" / "Saved" / "Config" / "WindowsNoEditor" / "Engine.ini";
    }
    // The same relative path below the game's root. It counts only for calls that pass that root.
    fs::path game_copy(const fs::path& game) const {
        return game / "DeadIsland" / "Saved" / "Config" / "WindowsNoEditor" / "Engine.ini";
    }
};

// The expected text is written out in full instead of built from BLOCK, so a changed marker or
// setting fails here even where the other tests would follow it.
TEST_F(Di2FilmGrainFiles, ToggleWritesTheExactBytes) {
    write_file(canonical(), "[Core.Log]\nLogX=1\n");
    EXPECT_FALSE(is_di2_film_grain_removed());
    const Di2FilmGrainRemoveResult removed = remove_di2_film_grain_override();
    // The two flags are opposites: a first press changes the file, while a press on a file that
    // has the block reports it as already applied.
    EXPECT_TRUE(removed.changed && !removed.already_applied);
    EXPECT_EQ(removed.engine_ini, normalize_path(path_utf8(canonical())));
    EXPECT_EQ(read_file(canonical()),
              "[Core.Log]\nLogX=1\n\n; ORVANDEL VR HUB - DI2 Film Grain OFF START\n[SystemSettings]\n"
              "r.Tonemapper.GrainQuantization=0\nr.Tonemapper.Quality=0\nr.SceneColorFringe.Max=0\n"
              "r.SceneColorFringeQuality=0\nr.SSR.MaxRoughness=0\n; ORVANDEL VR HUB - DI2 Film Grain OFF END\n");
    EXPECT_TRUE(is_di2_film_grain_removed());
    EXPECT_FALSE(remove_di2_film_grain_override().changed);  // a second press writes nothing

    const Di2FilmGrainRestoreResult restored = restore_di2_film_grain_override();
    EXPECT_TRUE(restored.changed);
    EXPECT_EQ(read_file(canonical()), "[Core.Log]\nLogX=1\n");
    EXPECT_FALSE(is_di2_film_grain_removed());
    // The new text is first written beside the file and then put in its place, so no such
    // neighbour may remain after the toggle.
    EXPECT_FALSE(fs::exists(hub::path_utf8(canonical()) + TEXT_EDIT_NEW_TEXT_SUFFIX));
    // Restoring without a block is no error. The result says the override is already gone and
    // names no changed file.
    const Di2FilmGrainRestoreResult again = restore_di2_film_grain_override();
    EXPECT_TRUE(!again.changed && again.already_removed && again.changed_paths.empty());
}

// Film grain removed where no Engine.ini was: adding it back takes the file the hub made away
// again, with the folders made for it; one the game or the user wrote to since, or an empty
// one that was there before, stays.
TEST_F(Di2FilmGrainFiles, AnEngineIniTheHubMadeGoesAgainWhenNothingElseIsInIt) {
    struct Case {
        const char* what;
        // An empty optional and an empty text differ here. The first means there was no file, so
        // the hub's own one may go again; the second is a user's empty file, which has to stay.
        std::optional<std::string> before;  // nothing: no Engine.ini, nor its folders
        std::string written_since;          // after the block
        std::optional<std::string> after_restore;
    };
    const std::vector<Case> cases = {
        {"made by the hub", std::nullopt, "", std::nullopt},
        {"made by the hub, the game wrote to it since", std::nullopt, "[Core.System]\nPaths=x\n",
         "[Core.System]\nPaths=x\n"},
        {"an empty one of the user's", "", "", ""},
    };
    const fs::path game_folder = local_app_data() / "DeadIsland";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the folders along with the file, so that the first two rows really start without
        // any of them.
        fs::remove_all(game_folder);
        if (c.before) write_file(canonical(), *c.before);
        EXPECT_TRUE(remove_di2_film_grain_override().changed);
        // True for every row, because the file was either absent or empty and neither gets a
        // separating line break.
        EXPECT_EQ(read_file(canonical()), BLOCK);
        // The added text follows the block directly, as if the game had appended its own section
        // after the hub created the file.
        if (!c.written_since.empty()) write_file(canonical(), BLOCK + c.written_since);

        EXPECT_TRUE(restore_di2_film_grain_override().changed);
        EXPECT_FALSE(is_di2_film_grain_removed());
        EXPECT_EQ(fs::exists(canonical()), c.after_restore.has_value());
        if (c.after_restore) {
            EXPECT_EQ(read_file(canonical()), *c.after_restore);
        }
        // Only the first row loses the folders: nothing was there before and nothing was written
        // since. The other two leave a file, and with it the path that leads to it.
        EXPECT_EQ(fs::exists(game_folder), c.before || !c.written_since.empty()) << "the folders made for it";
        EXPECT_TRUE(restore_di2_film_grain_override().already_removed);
    }
}

// The edit of the user's Engine.ini killed at any step: the next start finds the folder by the
// lane's own name for it and leaves the old text or the new one, nothing beside it.
TEST_F(Di2FilmGrainFiles, AKillDuringTheEditIsFinishedByTheNextStart) {
    // The recovery asks the registered lanes where interrupted work may lie, so without this the
    // game's config folder would not be looked at.
    register_lane_backends();
    const std::string before = "[Core.Log]\nLogX=1\n";
    write_file(canonical(), before);
    // The first function is the edit that gets killed, the second plays the next start after each
    // kill. It ends by writing the old text back, so every kill meets the same file.
    const int steps = test::kill_at_every_step([] { remove_di2_film_grain_override(); }, [&](int) {
        DetectedPaths detected;
        // No game root is known at that start, as the Engine.ini lies outside the game folder and
        // its recovery must not depend on the game being found.
        detected.set("DI2", std::nullopt);
        finish_interrupted_hub_work(detected);
        const std::string now = read_file(canonical());
        // Either text is a valid end, depending on whether the kill came before or after the
        // rename. A half-written mixture is not.
        EXPECT_TRUE(now == before || now == append_di2_film_grain_block(before)) << now;
        EXPECT_EQ(test::snapshot_tree(canonical().parent_path()).size(), 1u) << "left beside the Engine.ini";
        // A journal entry still there would have the same work taken up again at each later start.
        EXPECT_EQ(test::journal_entries_left(), std::vector<std::string>{});
        write_file(canonical(), before);
    });
    // Makes sure kills really happened; with no steps counted, the checks above would never have
    // run.
    EXPECT_GE(steps, 2);  // the new text's write, its rename
}

TEST_F(Di2FilmGrainFiles, GameRootCopyCounts) {
    const fs::path game = test::UevrTest::make_game("DI2");
    const std::string root = path_utf8(game);
    write_file(canonical(), "[A]\n");
    write_file(game_copy(game), "[G]\n\n" + BLOCK);  // "[G]\n" with the block added
    EXPECT_FALSE(is_di2_film_grain_removed());  // without the root only the canonical file is asked
    EXPECT_TRUE(is_di2_film_grain_removed(root));
    // The canonical file is there as well but has no block, so the search has to go on to the
    // game's copy.
    EXPECT_EQ(find_di2_film_grain_marker_path(root), normalize_path(path_utf8(game_copy(game))));

    // Removing again goes to the file that holds the block, and changes nothing.
    EXPECT_EQ(remove_di2_film_grain_override(root).engine_ini, normalize_path(path_utf8(game_copy(game))));
    const Di2FilmGrainRestoreResult one = restore_di2_film_grain_override(root);
    // Only a file that held the block is reported and written, so the canonical one is absent from
    // the list.
    EXPECT_EQ(one.changed_paths, std::vector<std::string>{normalize_path(path_utf8(game_copy(game)))});
    EXPECT_EQ(read_file(game_copy(game)), "[G]\n");
    EXPECT_EQ(read_file(canonical()), "[A]\n");

    write_file(canonical(), BLOCK);
    write_file(game_copy(game), BLOCK);
    // With the block in both files one restore has to take both away; were one left, the game root
    // would still count as film grain removed. The result's single engine_ini field then names the
    // canonical file, while changed_paths has the two.
    const Di2FilmGrainRestoreResult both = restore_di2_film_grain_override(root);
    EXPECT_EQ(both.changed_paths.size(), 2u);
    EXPECT_EQ(both.engine_ini, normalize_path(path_utf8(canonical())));
    EXPECT_FALSE(is_di2_film_grain_removed(root));
}

// The Engine.ini files players have: each comes back byte for byte and keeps its kind, a
// read-only one its mark too.
TEST_F(Di2FilmGrainFiles, EveryKindOfEngineIniComesBackByteForByte) {
    // Byte order mark first, then each character followed by a zero byte. This is right only for
    // ASCII input, which is all the table passes in.
    const auto utf16le = [](const std::string& ascii) {
        std::string out = "\xFF\xFE";
        for (const char c : ascii) out += std::string{c, '\0'};
        return out;
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool link = false;
        bool read_only = false;
        // Left empty where the toggle has to succeed. A text here would mean that the toggle must
        // throw and leave the file alone.
        std::string refusal;  // the start of the message of a refused toggle
    };
    const std::vector<Case> cases = {
        {"UTF-16LE with BOM and CRLF", utf16le("[Core.System]\r\nPaths=../../Content\r\n"), false, false, ""},
        {"Latin-1 bytes", "[Paths]\nDir=C:\\Jeux\\\xC9t\xE9\n", false, false, ""},
        {"CRLF", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n", false, false, ""},
        {"a start marker inside a value", "[A]\r\nComment=" + START + "\r\n[B]\r\ny=2\r\n", false, false, ""},
        {"a link", "[A]\r\nx=1\r\n", true, false, ""},
        {"read-only, as players mark it so the game keeps their settings", "[A]\r\nx=1\r\n", false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(canonical().parent_path());
        // For the link row the real file lies in another folder and the canonical path only points
        // to it. The checks read the real file, so a toggle that replaced the link with a new file
        // would be noticed.
        const fs::path file = c.link ? root() / "Synced" / "Engine.ini" : canonical();
        write_file(file, c.bytes);
        if (c.link) {
            fs::create_directories(canonical().parent_path());
            fs::create_symlink(file, canonical());
        }
        // All three write bits go, because the file counts as read-only only when nobody may write
        // to it.
        if (c.read_only) fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                                         fs::perm_options::remove);
        try {
            remove_di2_film_grain_override();
            EXPECT_TRUE(c.refusal.empty()) << "the toggle wrote a file it should refuse";
            EXPECT_TRUE(is_di2_film_grain_removed());
            EXPECT_NE(read_file(file), c.bytes);
            // The old bytes must still be the beginning of the file. For the UTF-16 row this also
            // shows that it was not converted to another encoding.
            EXPECT_EQ(read_file(file).substr(0, c.bytes.size()), c.bytes);  // the block only added
            // The mark has to be back right after the write, and not only once the block is
            // removed again.
            EXPECT_EQ((fs::status(file).permissions() & fs::perms::owner_write) == fs::perms::none, c.read_only);
            EXPECT_TRUE(restore_di2_film_grain_override().changed);
            EXPECT_FALSE(is_di2_film_grain_removed());
        } catch (const HubError& e) {
            // Searching for an empty text gives 0, so with no refusal expected the left side is
            // false and the right side true, and a thrown error fails the row. With a refusal
            // given, both sides are false when the message contains it.
            EXPECT_EQ(std::string(e.what()).find(c.refusal) == std::string::npos, c.refusal.empty()) << e.what();
        }
        EXPECT_EQ(read_file(file), c.bytes);
        // symlink_status looks at the link itself; fs::status would follow it and never report a
        // link.
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(canonical())), c.link);
        EXPECT_EQ((fs::status(file).permissions() & fs::perms::owner_write) == fs::perms::none, c.read_only);
        // The write bit is given back so that the next row and the test's clean-up can overwrite
        // or remove the file.
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    }
}

TEST_F(Di2FilmGrainFiles, UnreadableFileIsNoBlockAndIsNotReplaced) {
    // A folder at that path exists but cannot be read as text. The question whether film grain is
    // removed just answers no, while the toggle has to throw, since going on would mean replacing
    // something it could not read.
    fs::create_directories(canonical());  // a folder where the file should be
    EXPECT_FALSE(is_di2_film_grain_removed());
    EXPECT_THROW(remove_di2_film_grain_override(), HubError);
    EXPECT_TRUE(fs::is_directory(canonical()));
}

// ---------------------------------------------------------------- the lane's row

class Di2LaneTest : public test::UevrTest {
protected:
    // The base fixture sets up the temporary folders first. The backends are needed by the general
    // calls that find their way to a lane by its key, such as has_any_hub_mod_installed.
    void SetUp() override {
        test::UevrTest::SetUp();
        register_lane_backends();
    }
    // Named after the game's executable, the same name the profile ZIP must carry.
    fs::path profile() const { return roaming_app_data() / "UnrealVRMod" / "DeadIsland-Win64-Shipping"; }
    // The folder with the game's program files, where the DLSS mod's files are placed side by
    // side.
    fs::path win64(const fs::path& game) const { return game / "DeadIsland" / "Binaries" / "Win64"; }
    // A ready game: the injector in the root and a profile.
    fs::path ready_game() {
        const fs::path game = make_game("DI2");
        const fs::path injector = downloads() / "chihuahua-v0.4.1.zip";
        ZipBuilder().file("chihuahua.exe", "MZ-INJECTOR").write(injector);
        // Goes through the hub's own installer, so the files in the root are recorded as the hub's
        // and a later full uninstall can take them away.
        install_chihuahua_from_file(path_utf8(game), path_utf8(injector));
        fs::remove(game / CHIHUAHUA_LICENSE_FILE);  // not part of Dead Island 2's ready test
        write_file(profile() / "config.txt", "PROFILE");
        // The profile is written by hand and not installed, so the marker is what makes it the
        // hub's own for later steps.
        write_file(profile() / PROFILE_HUB_MARKER, "installed by the hub");
        return game;
    }
};

TEST_F(Di2LaneTest, ExactProfileNameAndItsTexts) {
    const fs::path exact = downloads() / "DeadIsland-Win64-Shipping.zip";
    const fs::path copy = downloads() / "DeadIsland-Win64-Shipping (1).zip";
    // This file is never created. The name rule looks only at the text of the path and ignores
    // upper and lower case, so the check on it further down needs nothing on disk.
    const fs::path bare = downloads() / "deadisland-win64-shipping.ZIP";
    ZipBuilder().file("config.txt", "x").write(exact);
    ZipBuilder().file("config.txt", "x").write(copy);
    struct Case {
        fs::path path;
        std::string reason;
    };
    for (const Case& c : std::vector<Case>{
             {exact, ""},
             {copy, "The Dead Island 2 profile ZIP must be named DeadIsland-Win64-Shipping.zip."},
             {downloads() / "none.zip", "The selected Dead Island 2 profile file is not a ZIP file."},
         }) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(looks_like_unreal_profile_zip(di2(), path_utf8(c.path)).reason, c.reason);
    }
    EXPECT_TRUE(unreal_profile_zip_name_allowed(di2(), path_utf8(bare)));
    // The browser copy is neither found nor taken.
    fs::remove(exact);
    // Only the browser's second copy, with " (1)" in its name, is left in Downloads, and the
    // search must not settle for it.
    EXPECT_EQ(find_downloaded_unreal_profile_zip(di2()), std::nullopt);
}

TEST_F(Di2LaneTest, StepsWaitForThisRunsSetup) {
    struct Case {
        UnrealStepInputs in;
        const char* step;
    };
    // Inputs that are not named stay false. The first two rows differ only in setup_active:
    // without it the saved ZIP and injector are ignored and the lane begins at the profile
    // download, with it the same files lead straight to the install. A ready game needs no active
    // setup.
    const std::vector<Case> cases = {
        // Saved downloads of an earlier run count for nothing until this run's setup began.
        {{.has_root = true, .profile_zip_saved = true, .chihuahua_available = true}, STEP_DOWNLOAD_PROFILE},
        {{.has_root = true, .profile_zip_saved = true, .chihuahua_available = true, .setup_active = true},
         STEP_INSTALL},
        {{.has_root = true, .profile_page_opened = true, .setup_active = true}, STEP_DETECT_PROFILE},
        {{.has_root = true, .ready = true}, STEP_READY},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(compute_unreal_step(di2(), cases[i].in), cases[i].step);
    }
}

// The first button has one text for the two profile steps and another from the injector download
// up to the install, so its number is not always that of the current step. The guide beside it
// counts each step on its own.
TEST(Di2Texts, StepsSayDi2) {
    struct Case {
        const char* step;
        std::string label, first_button, guide_step, guide_title;
    };
    for (const Case& c : std::vector<Case>{
             {STEP_DOWNLOAD_PROFILE, "Step 1/5: download DeadIsland-Win64-Shipping.zip from the latest compatible release.",
              "Step 1: Download DI2 Profile", "STEP 1", "Download DI2 Profile"},
             {STEP_DETECT_PROFILE, "Step 2/5: detect DeadIsland-Win64-Shipping.zip.", "Step 1: Download DI2 Profile",
              "STEP 2", "Detect DI2 Profile Zip"},
             {STEP_DOWNLOAD_CHIHUAHUA, "Step 3/5: download the Chihuahua release ZIP that contains chihuahua.exe.",
              "Step 3: Download Chihuahua", "STEP 3", "Download Chihuahua"},
             {STEP_DETECT_CHIHUAHUA, "Step 4/5: detect the downloaded Chihuahua ZIP or chihuahua.exe.",
              "Step 3: Download Chihuahua", "STEP 4", "Detect Chihuahua Zip"},
             {STEP_INSTALL, "Step 5/5: install the detected DI2 profile and Chihuahua files.",
              "Step 3: Download Chihuahua", "STEP 5", "Install DI2 UEVR Setup"},
         }) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(unreal_step_label(di2(), c.step), c.label);
        const UnrealSetupButtons b = unreal_setup_buttons(di2(), c.step);
        EXPECT_EQ(b.setup_install, c.first_button);
        EXPECT_EQ(b.manual_detect, "Step 5: Install DI2 UEVR Setup");
        const UnrealGuideRow g = unreal_guide_row(di2(), c.step);
        EXPECT_EQ(g.step_text, c.guide_step);
        EXPECT_EQ(g.title, c.guide_title);
    }
    EXPECT_EQ(unreal_not_detected_guide(di2()).text,
              "Install Dead Island 2 through Steam or Epic Games, then click Refresh Game List.");
    // A resolved release is named in the first step's label and guide.
    EXPECT_EQ(unreal_step_label(di2(), STEP_DOWNLOAD_PROFILE, std::string("v0.8")),
              "Step 1/5: download DeadIsland-Win64-Shipping.zip from v0.8.");
    EXPECT_EQ(unreal_guide_row(di2(), STEP_DOWNLOAD_PROFILE, std::string("v0.8")).text,
              "Open the Dead Island 2 GitHub release page for v0.8 and download exactly DeadIsland-Win64-Shipping.zip. "
              "Do not download the source code files.");
    EXPECT_EQ(unreal_guide_row(di2(), STEP_DOWNLOAD_PROFILE).text,
              "Open the Dead Island 2 GitHub releases page and download exactly DeadIsland-Win64-Shipping.zip from the "
              "latest compatible release. Do not download the source code files.");
    // A step name the lane does not know falls back to a general first step, so the label is never
    // empty.
    EXPECT_EQ(unreal_step_label(di2(), "unknown"), "Step 1/5: download the DI2 UEVR profile.");
    // The other rows keep the pattern's wording.
    EXPECT_EQ(unreal_setup_buttons(*find_unreal_lane("RETURNAL"), STEP_DOWNLOAD_PROFILE).setup_install,
              "Step 1: Download Returnal Profile");
}

// Joins both parts of a popup, so that one row can compare them in a single string.
std::string both(const PopupText& popup) { return popup.heading + " / " + popup.message; }

// Dead Island 2 words its popups and lines itself: "DI2" in the short ones, the full name in others.
TEST(Di2Texts, PopupsAndLinesInTheLanesWords) {
    const UnrealLaneSpec& lane = di2();
    // Step 1 has two wordings. This metadata brings the one that names the release; passing
    // std::nullopt brings the one for a release that could not be looked up.
    ProfileReleaseMetadata resolved;
    resolved.resolved = true;
    resolved.release_name = "v0.8 Release";
    // Two successful clean-ups are handed to the ready log. This lane's log does not mention them,
    // which the "ready status and log" row shows with its two lines.
    const DownloadCleanupResult cleanup{true, "C:\\Downloads\\x.zip", "deleted"};
    // Both step 1 popups end with this text, whether the release is known or not.
    const std::string tail = "\n\nDo not download the Source Code ZIP or unrelated optional files.\n\nAfter the "
                             "download finishes, return to the Hub and click:\n\nDetect DeadIsland-Win64-Shipping.zip";
    struct Case {
        const char* what;
        std::string got, want;
    };
    // The texts are compared whole, since users read them and steps refer to buttons by their
    // exact labels. Where a row has an extra flag, such as the profile needed at step 3, the row
    // before it shows the same popup without the flag.
    const std::vector<Case> cases = {
        {"step 1, resolved", both(unreal_step1_popup(lane, resolved)),
         "Download Dead Island 2 UEVR Profile / The Hub checked the profile author's DeadIsland2VR GitHub releases and "
         "found the latest compatible release.\n\nLatest compatible release:\nv0.8 Release\n\nDownload this exact "
         "file:\nDeadIsland-Win64-Shipping.zip" + tail},
        {"step 1, unresolved", both(unreal_step1_popup(lane, std::nullopt)),
         "Download Dead Island 2 UEVR Profile / The Hub could not confirm the latest Dead Island 2 profile release "
         "automatically.\n\nThe DeadIsland2VR releases page will open.\n\nDownload this exact file from the latest "
         "compatible release:\nDeadIsland-Win64-Shipping.zip" + tail},
        {"step 1 log, resolved", unreal_step1_log(lane, resolved),
         "DI2: Opened DeadIsland2VR release page for v0.8 Release. Download DeadIsland-Win64-Shipping.zip and return "
         "to the Hub."},
        {"step 1 log, unresolved", unreal_step1_log(lane, std::nullopt),
         "DI2: Opened DeadIsland2VR releases page. Download DeadIsland-Win64-Shipping.zip from the latest compatible "
         "release and return to the Hub."},
        {"step 1 status", unreal_profile_page_status(lane), "Opened DI2 profile download page"},
        {"page openers' refusal", unreal_own_line(lane, "invalid_root_page", unreal_invalid_root_text(lane)),
         "Dead Island 2 was not detected on Steam or Epic, or the selected folder is invalid."},
        {"other refusals", unreal_own_line(lane, "invalid_root", unreal_invalid_root_text(lane)),
         "Dead Island 2 was not detected or the folder is invalid."},
        {"profile needed", both(unreal_profile_needed_popup(lane)),
         "DI2 Profile Needed / Step 2 is not complete yet. Detect DeadIsland-Win64-Shipping.zip first."},
        {"profile needed at step 3", both(unreal_profile_needed_popup(lane, true)),
         "DI2 Profile Needed / Step 2 is not complete yet. Detect DeadIsland-Win64-Shipping.zip first.\n\nThe Hub "
         "installs Dead Island 2 in order: profile ZIP first, Chihuahua second."},
        {"injector page", both(unreal_chihuahua_page_popup(lane)),
         "Download Chihuahua Auto-Injector / The Chihuahua auto-injector page is about to open.\n\nOn that page, "
         "download the Chihuahua release ZIP that contains:\n\nchihuahua.exe\n\nAfter the download finishes, return "
         "to the Hub and click:\n\nDetect Chihuahua Zip / Install DI2 Setup"},
        {"injector page log", unreal_chihuahua_page_log(lane),
         "DI2: Opened Chihuahua release page. Download the release ZIP that contains chihuahua.exe and return to the "
         "Hub."},
        {"profile not found", both(unreal_profile_not_found_popup(lane)),
         "Select Dead Island 2 Profile ZIP / The Hub could not find DeadIsland-Win64-Shipping.zip in Downloads, "
         "Desktop, or the Hub DI2 downloads folder.\n\nSelect DeadIsland-Win64-Shipping.zip manually from the "
         "DeadIsland2VR release download."},
        {"profile prompt", unreal_profile_prompt_title(lane) + " / " + unreal_profile_description(lane),
         "Select DeadIsland-Win64-Shipping.zip / Dead Island 2 profile ZIP"},
        {"profile detected", both(unreal_profile_detected_popup(lane, "C:\\D\\p.zip")),
         "DI2 Profile Zip Detected / Step 2 complete. Detected the Dead Island 2 profile ZIP:\n\nC:\\D\\p.zip\n\n"
         "Next step: click Step 3 to open the Chihuahua download page."},
        {"profile detected, injector cached", both(unreal_profile_detected_popup(lane, "C:\\D\\p.zip", true)),
         "DI2 Profile Zip Detected / Step 2 complete. Detected the Dead Island 2 profile ZIP:\n\nC:\\D\\p.zip\n\n"
         "Next step: click Step 3 to install the DI2 UEVR profile and Chihuahua files."},
        {"detections write no log or status",
         unreal_profile_detected_log(lane, "p") + unreal_profile_detected_status(lane) +
             unreal_chihuahua_detected_log(lane, "c") + unreal_chihuahua_detected_status(lane),
         ""},
        {"injector not found", both(unreal_chihuahua_not_found_popup(lane)),
         "Select Chihuahua Download / The Hub could not find a Chihuahua ZIP or chihuahua.exe in Downloads, Desktop, "
         "or the Hub DI2 downloads folder.\n\nSelect the downloaded Chihuahua release file manually."},
        {"injector detected", both(unreal_chihuahua_detected_popup(lane, "C:\\D\\c.zip")),
         "Chihuahua Detected / Step 4 complete. Detected Chihuahua:\n\nC:\\D\\c.zip\n\nNext step: click Step 5 to "
         "install the DI2 UEVR profile and Chihuahua files."},
        {"injector needed", both(unreal_chihuahua_needed_popup(lane)),
         "Chihuahua Needed / Step 4 is not complete yet. Detect the downloaded Chihuahua ZIP or chihuahua.exe first."},
        {"install question", both(unreal_install_question(lane, "C:\\p.zip", "C:\\c.zip", "")),
         "Step 5: Install DI2 UEVR Setup / Install Dead Island 2 UEVR setup from these detected files?\n\nDead "
         "Island 2 Profile ZIP:\nC:\\p.zip\n\nChihuahua:\nC:\\c.zip\n\nThe existing Dead Island 2 UEVR AppData "
         "profile folder will be replaced."},
        {"installing", unreal_installing_status(lane) + " / " + unreal_installing_log(lane),
         "Installing DI2 UEVR setup from local files... / DI2: Installing Chihuahua and Dead Island 2 profile from "
         "browser-downloaded files."},
        {"ready status and log",
         unreal_ready_status(lane) + " / " + test::lines_of(unreal_ready_log(lane, "c.zip", "p.zip", &cleanup, &cleanup)),
         "DI2 UEVR Ready / DI2: Chihuahua installed from c.zip\nDI2: Profile installed from p.zip\n"},
        {"ready popup", both(unreal_ready_popup(lane)),
         "Dead Island 2 UEVR Ready / Dead Island 2 is UEVR Ready.\n\nBefore first launch, remember:\nKeyboard: "
         "Insert opens the UEVR overlay.\nController/Gamepad: L3 + R3 toggles the UEVR overlay.\n\nLaunch from the "
         "Hub so Chihuahua can auto-inject UEVR with the selected delay."},
        {"not ready", both(unreal_not_ready_popup(lane)),
         "DI2 Not UEVR Ready / Install the Dead Island 2 UEVR setup first."},
        {"launch", unreal_launch_button_text(lane) + " / " + unreal_launch_status(lane, 30) + " / " +
                       unreal_launch_log(lane, 30) + " / " + unreal_launch_failed_prefix(lane),
         "Launch Dead Island 2 / Launching Dead Island 2 with Chihuahua. Delay: 30 seconds / DI2: Launched via "
         "Chihuahua with --delay 30 --uevr-build Nightly / Dead Island 2 launch failed"},
        {"help", unreal_help_button_text(lane) + " / " + both(unreal_help_popup(lane, false)),
         "UEVR Controls / DI2 Config Help / Dead Island 2 UEVR Help / UEVR Controls / DI2 Config Help\n\nAfter the "
         "game launches and UEVR injects, open the UEVR overlay:\n\nKeyboard: Insert\nController/Gamepad: L3 + R3"
         "\n\nDead Island 2 uses the installed UEVR profile/plugin package from AppData. If the profile options are "
         "missing in UEVR, the profile/plugin layer may not have loaded correctly."},
        {"delay", unreal_delay_status(lane, 45), "DI2 injection delay set to 45 seconds"},
        {"uninstall question", both(unreal_uninstall_question(lane)),
         "Full Mod Uninstall / Full Mod Uninstall for Dead Island 2 UEVR\n\nThis removes only the Hub-managed "
         "UEVR/Chihuahua files from the selected Dead Island 2 root and removes the Dead Island 2 UEVR profile folder "
         "from AppData.\n\nThis will NOT remove the base game folders, DeadIsland.exe, DeadIsland\\Binaries, or "
         "DeadIsland\\Content.\n\nContinue?"},
        {"uninstall log", unreal_uninstall_log(lane, {}).front(), "DI2: Full mod uninstall complete."},
        {"uninstall done", both(unreal_uninstall_done_popup(lane, false)),
         "DI2 UEVR Removed / Dead Island 2 UEVR/Chihuahua files were removed. The base game files were left alone."},
        {"uninstall warning", both(unreal_uninstall_done_popup(lane, true)),
         "DI2 Uninstall Warning / Dead Island 2 full mod uninstall finished, but some items could not be removed. "
         "Check the Activity log for details."},
        {"uninstall failure", unreal_uninstall_failed_prefix(lane), "Dead Island 2 full mod uninstall failed"},
        {"wrong file", both(unreal_own_popup(lane, "wrong_file",
                                            {"Wrong File", "That is not the expected Chihuahua download.\n\nWhy."},
                                            "Chihuahua download")),
         "Wrong DI2 Manual File / That is not the correct Chihuahua download.\n\nWhy."},
    };
    // EXPECT and not ASSERT, so one run names every text that differs.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

    // The other rows keep the pattern's wording.
    const UnrealLaneSpec& returnal = *find_unreal_lane("RETURNAL");
    EXPECT_EQ(both(unreal_profile_needed_popup(returnal, true)),
              "Returnal Profile Needed / Step 2 is not complete yet. Detect Returnal-Win64-Shipping.zip first.");
    // Four lines from the same arguments that gave this lane two.
    EXPECT_EQ(unreal_ready_log(returnal, "c.zip", "p.zip", &cleanup, &cleanup).size(), 4u);
    EXPECT_EQ(unreal_profile_detected_log(returnal, "p"), "Returnal: Detected profile ZIP: p");
}

TEST_F(Di2LaneTest, ReadyWithoutTheLicence) {
    const fs::path game = ready_game();
    EXPECT_TRUE(is_unreal_uevr_ready(di2(), path_utf8(game)));
    // Injector and profile are still in place. Only the root stops being recognised, and readiness
    // must fall with it.
    fs::remove_all(game / "DeadIsland" / "Content" / "Paks");
    EXPECT_FALSE(is_unreal_uevr_ready(di2(), path_utf8(game)));  // no longer a Dead Island 2 root
}

TEST(Di2FlowButtons, EngineRulesWithTheLanesOwn) {
    using Keys = std::set<std::string>;
    // These show whenever the game has a root, ready or not, so the table leaves them out and the
    // loop adds them to the expected keys.
    const Keys delays = {"sh2_delay_10", "sh2_delay_20", "sh2_delay_30", "di2_delay_45"};
    struct Case {
        const char* what;
        UnrealFlowInputs in;
        bool several_platforms;
        Keys shown;
    };
    // The rows separate what each input brings. any_hub_mod alone is enough for the full
    // uninstall, so leftovers can be removed from a game that is not ready, while the add-on
    // buttons wait for ready. Without a root nothing is shown at all, not even the delays.
    const std::vector<Case> cases = {
        {"ready, two platforms", {.has_root = true, .ready = true, .step = STEP_READY}, true,
         {"sh2_launch", "sh2_help", "sh2_profile_update", "sh2_open_folder", "sh2_full_uninstall",
          "atomic_morlith_afw", "di2_platform_switch", "di2_dlss_addon", "di2_scripts_addon", "di2_film_grain_toggle"}},
        {"not ready, one platform", {.has_root = true, .step = STEP_DOWNLOAD_CHIHUAHUA}, false,
         {"sh2_setup_install", "sh2_open_folder"}},
        {"only the DLSS files left", {.has_root = true, .step = STEP_DOWNLOAD_PROFILE, .any_hub_mod = true}, false,
         {"sh2_setup_install", "sh2_open_folder", "sh2_full_uninstall"}},
        {"not found", {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlowVisibility v = unreal_flow_visibility(di2(), c.in);
        // Runs after the engine's general rules and works on their result, so the order of these
        // two calls matters. The platform switch also needs the game on more than one platform.
        adjust_di2_flow_visibility(v, c.in.ready, c.several_platforms);
        Keys want = c.shown;
        if (c.in.has_root) want.insert(delays.begin(), delays.end());
        // Whole sets are compared, so a button too many fails as well as one too few.
        EXPECT_EQ(v.visible, want);
    }
}

TEST(Di2Panel, AddOnLineAndButtons) {
    struct Case {
        Di2AddonFacts facts;
        std::string dlss, scripts, grain, line;
    };
    const std::string dot = "  \u2022  ";
    // The button names the next action and the line the present state. An installed DLSS mod
    // outranks an opened page: the last row sets both and gets the uninstall. Film grain reads the
    // other way round, as the override removes it, so "Remove Film Grain" is shown while the game
    // still has its default.
    for (const Case& c : std::vector<Case>{
             {{}, "Install DLSS Mod", "Install DI2 Enhancement Scripts", "Remove Film Grain",
              "DLSS Mod: Not installed" + dot + "Enhancement Scripts: Not installed" + dot + "Film Grain: Default"},
             {{.dlss_page_opened = true}, "Detect Downloaded DLSS Mod", "Install DI2 Enhancement Scripts",
              "Remove Film Grain",
              "DLSS Mod: Not installed" + dot + "Enhancement Scripts: Not installed" + dot + "Film Grain: Default"},
             {{.dlss_installed = true, .dlss_page_opened = true, .scripts_installed = true, .film_grain_removed = true},
              "Uninstall DLSS Mod", "Uninstall DI2 Enhancement Scripts", "Add Film Grain",
              "DLSS Mod: Installed" + dot + "Enhancement Scripts: Installed" + dot + "Film Grain: Removed"},
         }) {
        const Di2AddonView v = di2_addon_view(c.facts);
        EXPECT_EQ(v.dlss_button, c.dlss);
        EXPECT_EQ(v.scripts_button, c.scripts);
        EXPECT_EQ(v.film_grain_button, c.grain);
        EXPECT_EQ(v.status_line, c.line);
    }
    PlatformRoots both;
    both.set("Steam", "C:\\Steam\\DI2");
    both.set("Epic", "D:\\Epic\\DeadIsland");
    // The platform is found by comparing the chosen root with the known ones. The root is given
    // here in lower case and still matches, as Windows paths ignore case.
    EXPECT_EQ(di2_platform_label(both, std::string("d:\\epic\\deadisland")), "Epic");
    EXPECT_EQ(di2_platform_label(both, std::nullopt), "Not detected");
    EXPECT_EQ(di2_status_line("Epic", true, false), "DI2: Detected on Epic");
    // Without a path the platform's name does not help: the line says not detected, whatever label
    // it was given.
    EXPECT_EQ(di2_path_line("Epic", std::nullopt), "Dead Island 2 not detected on Steam or Epic");
    const StatusItems items = di2_status_items({.platform_label = "Steam", .several_platforms = true});
    EXPECT_EQ(items.front(), StatusItem("Platform: Steam (both Steam and Epic detected)", false));
    // The facts leave the game not ready, so the list stops before the add-ons.
    EXPECT_EQ(items.size(), 9u);  // the add-on lines only for a ready game
}

// ---------------------------------------------------------------- DLSS

TEST_F(Di2LaneTest, DlssDownloadNames) {
    const fs::path dir = downloads();
    // Three files that each differ in one respect: the first only in upper and lower case, which
    // is allowed, the second in its type and the third in its version.
    write_file(dir / "dlss for dead island 2-19-0-3-1.RAR", "rar");
    write_file(dir / "DLSS for Dead Island 2-19-0-3-1.zip", "zip");
    write_file(dir / "DLSS for Dead Island 2-20-1.rar", "rar");
    struct Case {
        std::string name;
        std::string reason;
    };
    // The last row has a wrong name as well but is reported as not found, so the file's existence
    // is checked before its name.
    for (const Case& c : std::vector<Case>{
             {"dlss for dead island 2-19-0-3-1.RAR", ""},
             {"DLSS for Dead Island 2-19-0-3-1.zip", "The Dead Island 2 DLSS download should be a .rar file from Nexus Mods."},
             {"DLSS for Dead Island 2-20-1.rar", "The file name should start with: DLSS for Dead Island 2-19-"},
             {"missing.rar", "The selected file was not found."},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(looks_like_di2_dlss_rar(path_utf8(dir / c.name)).reason, c.reason);
    }
    // All three files lie in the folder searched, and the only one that passes the name check has
    // to be returned.
    EXPECT_EQ(find_downloaded_di2_dlss_rar({path_utf8(dir)}),
              std::optional<std::string>(path_utf8(dir / "dlss for dead island 2-19-0-3-1.RAR")));
}

// Archives pack their files at differing depths and may hold a name twice. The file nearest the
// top wins, so "deep" comes before "deep/er", and at equal depth "a" comes before "b". Names match
// whatever their case.
TEST_F(Di2LaneTest, RequiredFilesAreTakenTopDown) {
    const fs::path t = root() / "tree";
    write_file(t / "deep" / "er" / "VERSION.DLL", "deep");
    write_file(t / "deep" / "version.dll", "shallow");
    write_file(t / "a" / "nvngx_dlss.dll", "a");
    write_file(t / "b" / "nvngx_dlss.dll", "b");
    const RequiredFiles r = find_required_files_in_tree(path_utf8(t), {"version.dll", "nvngx_dlss.dll", "x.asi", "y.dll"});
    // Results stand in the order of the request, so index 0 belongs to version.dll. The names not
    // found are listed in request order too.
    EXPECT_EQ(read_file(to_path(r.found[0])), "shallow");
    EXPECT_EQ(read_file(to_path(r.found[1])), "a");
    EXPECT_EQ(r.missing, (std::vector<std::string>{"x.asi", "y.dll"}));
}

// Replaces the extractor with a shell script, so the install runs its real course of listing,
// extracting, checking and copying while each test chooses what the archive seems to contain.
class Di2DlssTest : public Di2LaneTest {
protected:
    void SetUp() override {
        Di2LaneTest::SetUp();
        // The folder does not exist, so no extractor installed on the machine can be found through
        // PATH. The one under Program Files is then the only candidate, and removing it leaves
        // none.
        set_env("PATH", (root() / "no-tools").string());
        rar = downloads() / "DLSS for Dead Island 2-19-0-3-1737903373.rar";
        // Only the name and the beginning matter here. What comes out of the archive is decided by
        // fake_seven_zip.
        write_file(rar, "Rar!\x1a\x07\x01\x00 fake archive");
    }
    // A fake 7-Zip under Program Files that lists `files` and, on "x", writes them below $out.
    void fake_seven_zip(const std::vector<std::string>& files) {
        // Imitates the tool's technical listing: a head about the archive, a dashed line, then one
        // paragraph for each entry.
        std::string listing = "7-Zip\n\n--\nPath = x.rar\nType = Rar5\n\n----------\n";
        std::string extract;
        for (const std::string& f : files) {
            listing += "Path = " + f + "\nFolder = -\nSize = 3\nAttributes = A\n\n";
            // For "DLSS/version.dll" this gives "DLSS", and the folder is made before the file is
            // written. A name without a slash gives an empty folder and no mkdir.
            const std::string dir = f.find('/') == std::string::npos ? "" : f.substr(0, f.rfind('/'));
            if (!dir.empty()) extract += "/bin/mkdir -p \"$out/" + dir + "\"; ";
            // The content is "MOD-" and the bare file name, with the line break echo adds, so
            // version.dll holds "MOD-version.dll" and a line feed. Without a slash rfind gives
            // npos, and npos + 1 is 0, which takes the whole name.
            extract += "echo MOD-" + f.substr(f.rfind('/') + 1) + " > \"$out/" + f + "\"; ";
        }
        // Kept in a file that the script prints, so the listing needs no quoting inside the
        // script.
        write_file(root() / "listing.txt", listing);
        const fs::path tool = system_root() / "Program Files" / "7-Zip" / "7z.exe";
        // On "l" it prints the listing, on "x" it takes the target folder from the -o argument and
        // writes the files; other commands end with code 2. cat and mkdir carry their full paths,
        // because PATH leads nowhere in these tests.
        write_file(tool, "#!/bin/sh\ncase \"$1\" in\nl) /bin/cat '" + (root() / "listing.txt").string() +
                             "'; exit 0;;\nx) for a in \"$@\"; do case \"$a\" in -o*) out=\"${a#-o}\";; esac; done\n" +
                             extract + "exit 0;;\nesac\nexit 2\n");
        // The script has to be executable, or the start would fail as if no extractor were there.
        fs::permissions(tool, fs::perms::owner_all);
    }
    fs::path rar;
};

TEST_F(Di2DlssTest, InstallAndUninstallThroughTheRestorePoint) {
    const fs::path game = ready_game();
    // One of the mod's four names is already taken by the game, so the install has to back this
    // file up before it writes its own.
    write_file(win64(game) / "version.dll", "GAME'S OWN");
    // Taken with injector and game file in place, since the uninstall of the add-on must give back
    // exactly this state and not an empty game folder.
    const auto before = test::snapshot_tree(game);
    // The files are packed in a subfolder here but have to land directly beside the game's
    // executable.
    fake_seven_zip({"DLSS/ffx_fsr2_api_x64.dll", "DLSS/FSR2DLSS_Loader.asi", "DLSS/nvngx_dlss.dll",
                    "DLSS/version.dll"});
    const Di2DlssInstallResult r = install_di2_dlss_mod_from_rar(path_utf8(game), path_utf8(rar));
    EXPECT_EQ(r.installed_files.size(), 4u);
    EXPECT_TRUE(is_di2_dlss_mod_installed(path_utf8(game)));
    EXPECT_EQ(read_file(win64(game) / "version.dll"), "MOD-version.dll\n");  // flat, not in "DLSS"
    EXPECT_TRUE(manifest_exists(path_utf8(game), DI2_DLSS_COMPONENT));
    EXPECT_TRUE(fs::exists(rar));

    // A second install keeps the game's own file as the backup.
    install_di2_dlss_mod_from_rar(path_utf8(game), path_utf8(rar));
    const LaneRemovalResult removal = uninstall_di2_dlss_mod(path_utf8(game));
    EXPECT_TRUE(removal.failed.empty());
    // The game's own version.dll came back: put back, not removed.
    EXPECT_EQ(removal.removed.size(), 3u);
    // Of the four files three are removed and this one is put back, and a file stands in only one
    // of the two lists.
    EXPECT_EQ(removal.put_back, std::vector<std::string>{path_utf8(win64(game) / "version.dll")});
    // Equality of the whole tree also means that no backup folder and no manifest stayed behind.
    EXPECT_EQ(test::snapshot_tree(game), before);
    EXPECT_FALSE(is_di2_dlss_mod_installed(path_utf8(game)));
}

TEST_F(Di2DlssTest, FullUninstallPutsTheGamesFilesBack) {
    const fs::path game = ready_game();
    write_file(win64(game) / "version.dll", "GAME'S OWN");
    // Packed without a subfolder this time, so both layouts of the archive are covered between the
    // two tests.
    fake_seven_zip({"ffx_fsr2_api_x64.dll", "FSR2DLSS_Loader.asi", "nvngx_dlss.dll", "version.dll"});
    install_di2_dlss_mod_from_rar(path_utf8(game), path_utf8(rar));
    EXPECT_TRUE(has_any_hub_mod_installed("DI2", path_utf8(game)));

    const LaneRemovalResult removal = remove_unreal_uevr_files(di2(), path_utf8(game));
    // The message is evaluated only when the check fails, so front() is never asked of an empty
    // list.
    EXPECT_TRUE(removal.failed.empty()) << removal.failed.front();
    // The DLSS files go with the root files, the profile folder last.
    ASSERT_GE(removal.removed.size(), 2u);
    // The profile folder comes last, and the entry before it must lie in the Win64 folder, which
    // shows that the add-on's files went in the same run.
    EXPECT_EQ(removal.removed.back(), get_uevr_profile_root("DI2"));
    EXPECT_EQ(removal.removed[removal.removed.size() - 2].rfind(normalize_path(path_utf8(win64(game))), 0),
              0u)
        << removal.removed[removal.removed.size() - 2];
    EXPECT_EQ(read_file(win64(game) / "version.dll"), "GAME'S OWN");
    for (const char* name : {"ffx_fsr2_api_x64.dll", "FSR2DLSS_Loader.asi", "nvngx_dlss.dll"})
        EXPECT_FALSE(fs::exists(win64(game) / name)) << name;
    EXPECT_FALSE(fs::exists(game / "Backup"));
    EXPECT_FALSE(fs::exists(profile()));
}

TEST_F(Di2DlssTest, FailuresChangeNothing) {
    const fs::path game = ready_game();
    const auto before = test::snapshot_tree(game);
    // Three of the four files. The install has to see after extracting that one is absent, before
    // it writes the first file into the game.
    fake_seven_zip({"ffx_fsr2_api_x64.dll", "FSR2DLSS_Loader.asi", "nvngx_dlss.dll"});
    try {
        install_di2_dlss_mod_from_rar(path_utf8(game), path_utf8(rar));
        ADD_FAILURE() << "an archive without version.dll was installed";
    } catch (const HubError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The DLSS .rar extracted, but the expected mod files were missing:\n\nversion.dll");
    }
    EXPECT_EQ(test::snapshot_tree(game), before);

    // The fake tool lived in there and PATH leads nowhere, so no extractor can be found. That must
    // be reported as a HubError with the game left alone.
    fs::remove_all(system_root() / "Program Files");  // no extractor at all
    EXPECT_THROW(install_di2_dlss_mod_from_rar(path_utf8(game), path_utf8(rar)), HubError);
    EXPECT_EQ(test::snapshot_tree(game), before);

}

// DLSS files and scripts without a restore point (an earlier version's install) are listed,
// stay unless the user agrees, and are then removed, so the uninstall can finish.
TEST_F(Di2DlssTest, FilesWithoutARestorePointGoOnlyWhenTheUserAgrees) {
    const fs::path game = ready_game();
    // Written directly and not installed, so the files are there with no record of what they
    // replaced.
    for (const char* name : DI2_DLSS_FILES) write_file(win64(game) / name, "EARLIER HUB");
    const std::vector<std::string> listed = di2_dlss_unrecorded_files(path_utf8(game));
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_TRUE(same_path(listed[0], path_utf8(to_path(get_di2_win64_dir(path_utf8(game))) / DI2_DLSS_FILES[0])));

    // Called without consent, the uninstall names these files as left and touches none of them.
    // The mod therefore still counts as installed afterwards.
    const LaneRemovalResult kept = uninstall_di2_dlss_mod(path_utf8(game));
    EXPECT_TRUE(kept.removed.empty());
    EXPECT_TRUE(kept.failed.empty());  // not a failure: the user chose
    EXPECT_EQ(kept.left_unrecorded, listed);
    EXPECT_TRUE(is_di2_dlss_mod_installed(path_utf8(game)));

    // The consent carries the very list shown before, so it covers those files and no others that
    // might turn up in between.
    const LaneRemovalResult agreed = uninstall_di2_dlss_mod(path_utf8(game), UnrecordedConsent(listed));
    EXPECT_EQ(agreed.removed, listed);
    EXPECT_TRUE(agreed.failed.empty() && agreed.left_unrecorded.empty());
    EXPECT_FALSE(is_di2_dlss_mod_installed(path_utf8(game)));
    EXPECT_TRUE(di2_dlss_unrecorded_files(path_utf8(game)).empty());

    // The full uninstall asks about them too.
    for (const char* name : DI2_DLSS_FILES) write_file(win64(game) / name, "EARLIER HUB");
    const std::vector<std::string> all = unreal_unrecorded_files(di2(), path_utf8(game));
    // The full list may hold other parts of the setup too, so each DLSS file is looked up in it
    // instead of comparing the lists.
    for (const std::string& file : listed) EXPECT_NE(std::find(all.begin(), all.end(), file), all.end()) << file;
    const LaneRemovalResult full = remove_unreal_uevr_files(di2(), path_utf8(game), UnrecordedConsent(all));
    EXPECT_TRUE(full.left_unrecorded.empty());
    EXPECT_FALSE(is_di2_dlss_mod_installed(path_utf8(game)));
}

// ---------------------------------------------------------------- enhancement scripts

class Di2ScriptsTest : public Di2LaneTest {
protected:
    void SetUp() override {
        Di2LaneTest::SetUp();
        // Fills the hub's own payload folder. The contents start with PAYLOAD, those from the
        // server with REPO, so a check can tell which source an installed script came from.
        for (const char* name : DI2_PAYLOAD_SCRIPTS)
            write_file(root() / "program" / "Payload" / "DI2" / name, std::string("PAYLOAD ") + name);
    }
    // Imitates the repository's archive, with everything below one versioned top folder. Scripts
    // named in skip are left out, to build an incomplete download.
    ZipBuilder repository(const std::vector<std::string>& skip = {}) const {
        ZipBuilder z;
        z.file("DeadIsland-scripts-1.0/README.md", "readme");
        for (const char* name : DI2_REPOSITORY_SCRIPTS)
            if (std::find(skip.begin(), skip.end(), name) == skip.end())
                z.file(std::string("DeadIsland-scripts-1.0/scripts/") + name, std::string("REPO ") + name);
        return z;
    }
    // Puts the archive on the local server and returns the source the installer would use. An
    // empty digest means that none is pinned, and the user's agreement is asked for instead.
    Di2ScriptsSource serve(const ZipBuilder& z, const std::string& sha256 = "") {
        const fs::path tmp = root() / "served.zip";
        z.write(tmp);
        server.serve("/scripts.zip", 200, read_file(tmp), "application/zip");
        return {server.url("/scripts.zip"), sha256};
    }
    fs::path scripts() const { return profile() / "scripts"; }
    test::LoopbackServer server;
};

TEST_F(Di2ScriptsTest, InstallThenUninstallLeavesTheProfileAsItWas) {
    ready_game();
    // The repository brings a script of the same name, so this one is replaced by the install and
    // has to return with the uninstall.
    write_file(scripts() / "gesturePushing.lua", "THE PROFILE'S OWN");
    // Of the two files in this folder the install removes only the one it knows as stale. The
    // other shows that the folder is not emptied as a whole.
    write_file(profile() / "uobjecthook" / DI2_STALE_UOBJECTHOOK_FILE, "stale");
    write_file(profile() / "uobjecthook" / "other_props.json", "keep");
    EXPECT_FALSE(is_di2_enhancement_scripts_installed());

    // No digest is pinned for the archive: the user is shown it and agrees.
    std::vector<FileFacts> asked;
    // The confirmation notes the facts it was shown and then agrees; the comma expression does
    // both in one lambda.
    const Di2ScriptsInstallResult r = install_di2_enhancement_scripts(
        serve(repository()), get_di2_payload_scripts_dir(), [&](const FileFacts& f) { return asked.push_back(f), true; });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].name, DI2_SCRIPTS_ZIP_NAME);
    EXPECT_EQ(r.installed_files.size(), 10u);  // "Melee rate scale.lua" twice
    EXPECT_TRUE(is_di2_enhancement_scripts_installed());
    // Both sources have this script, and the payload's version must win, so it has to be written
    // after the repository's.
    EXPECT_EQ(read_file(scripts() / "Melee rate scale.lua"), "PAYLOAD Melee rate scale.lua");
    EXPECT_EQ(read_file(scripts() / "disableShakes.lua"), "REPO disableShakes.lua");
    EXPECT_FALSE(fs::exists(profile() / "uobjecthook" / DI2_STALE_UOBJECTHOOK_FILE));
    EXPECT_EQ(r.removed_uobjecthook_items.size(), 1u);

    fs::remove(scripts() / "attachments.lua");  // one taken away by hand: no longer installed
    EXPECT_FALSE(is_di2_enhancement_scripts_installed());
    // The path is one the install recorded, but the content is no longer what it wrote. The
    // uninstall has to go by content here and report the file as kept, not as removed.
    write_file(scripts() / "attachments.lua", "again");  // the player's own file at that name

    const LaneRemovalResult removal = uninstall_di2_enhancement_scripts();
    EXPECT_TRUE(removal.failed.empty()) << testing::PrintToString(removal.failed);
    ASSERT_EQ(removal.kept.size(), 1u);
    EXPECT_EQ(fs::path(removal.kept[0].path).filename(), "attachments.lua");
    for (const std::string& removed : removal.removed)
        EXPECT_EQ(removed.find("attachments.lua"), std::string::npos) << removed;
    EXPECT_TRUE(removal.left_unrecorded.empty());
    EXPECT_EQ(read_file(scripts() / "gesturePushing.lua"), "THE PROFILE'S OWN");
    // Two files are all that may remain, so the other installed scripts are really gone.
    EXPECT_EQ(test::snapshot_tree(scripts()), (std::map<std::string, std::string>{
                                                  {"attachments.lua", "again"}, {"gesturePushing.lua", "THE PROFILE'S OWN"}}));
    // The stale file the install took was the profile's: its restore point brings it back.
    EXPECT_EQ(read_file(profile() / "uobjecthook" / DI2_STALE_UOBJECTHOOK_FILE), "stale");
    EXPECT_EQ(read_file(profile() / "uobjecthook" / "other_props.json"), "keep");
    EXPECT_FALSE(fs::exists(profile() / "Backup"));
}

// The profile installed again after the scripts add-on went in over the player's own script: the
// add-on's restore point inside the profile is carried with the copy it holds, the add-on stays
// installed, and its uninstall still gives the player's script back.
TEST_F(Di2ScriptsTest, AProfileInstalledAgainKeepsTheScriptsRestorePointWorking) {
    ready_game();
    const fs::path zip = downloads() / "DeadIsland-Win64-Shipping.zip";
    ZipBuilder().file("config.txt", "PROFILE v2").write(zip);
    // Installs over the hand-made profile, so from here on it is one the hub itself has put in
    // place and recorded.
    install_unreal_profile_from_file(di2(), path_utf8(zip));
    write_file(scripts() / "gesturePushing.lua", "MY OWN SCRIPT");
    install_di2_enhancement_scripts(serve(repository()), get_di2_payload_scripts_dir(),
                                    [](const FileFacts&) { return true; });
    // A precondition for the rest: the player's script now exists only as the copy in the add-on's
    // restore point, which lies in the folder about to be replaced.
    ASSERT_EQ(read_file(scripts() / "gesturePushing.lua"), "REPO gesturePushing.lua");

    // Replacing the profile folder as a whole would take the add-on's scripts and that copy with
    // it. The carried list must show that they were brought over.
    const ProfileInstallResult again = install_unreal_profile_from_file(di2(), path_utf8(zip));
    EXPECT_EQ(read_file(profile() / "config.txt"), "PROFILE v2");
    EXPECT_TRUE(is_di2_enhancement_scripts_installed());
    EXPECT_FALSE(again.profile_kept.carried.empty());
    const LaneRemovalResult removal = uninstall_di2_enhancement_scripts();
    EXPECT_TRUE(removal.failed.empty()) << testing::PrintToString(removal.failed);
    // The point of the test: the copy survived the second profile install and can still be used.
    EXPECT_EQ(read_file(scripts() / "gesturePushing.lua"), "MY OWN SCRIPT");
}

// The profile ships a script the add-on replaces; a newer profile installed over the add-on puts its
// version beside it. The add-on's uninstall puts that version in place when the add-on replaced the
// profile's own (nothing stays beside), and leaves the player's tuned one in place, the newer beside.
TEST_F(Di2ScriptsTest, TheScriptsUninstallAfterANewerProfileKeepsThePlayersScript) {
    struct Case {
        const char* what;
        const char* tuned;  // the player's script the add-on replaced; nullptr: the profile's own
        const char* after;
        bool beside;
    };
    for (const Case& c : {Case{"the profile's script", nullptr, "PROFILE v2 SCRIPT", false},
                          Case{"the player's tuned script", "TUNED", "TUNED", true}}) {
        SCOPED_TRACE(c.what);
        // The rows share one profile folder, so each starts from an empty one and installs
        // everything again.
        fs::remove_all(profile());
        ready_game();
        // Both versions are written to the same ZIP name, the only one the lane accepts, so v2
        // overwrites v1 once that is installed.
        const auto profile_zip = [&](const std::string& version) {
            const fs::path zip = downloads() / "DeadIsland-Win64-Shipping.zip";
            ZipBuilder()
                .file("config.txt", "PROFILE " + version)
                .file("scripts/gesturePushing.lua", "PROFILE " + version + " SCRIPT")
                .write(zip);
            return path_utf8(zip);
        };
        install_unreal_profile_from_file(di2(), profile_zip("v1"));
        // Changed after the profile went in and before the add-on, so the add-on's backup holds
        // the player's text in this row and the profile's v1 script in the other.
        if (c.tuned) write_file(scripts() / "gesturePushing.lua", c.tuned);
        install_di2_enhancement_scripts(serve(repository()), get_di2_payload_scripts_dir(),
                                        [](const FileFacts&) { return true; });
        install_unreal_profile_from_file(di2(), profile_zip("v2"));
        // The add-on holds the script's own name at this moment, so the newer profile's version
        // waits beside it in both rows.
        ASSERT_EQ(read_file(scripts() / "gesturePushing.lua.orvandel-new"), "PROFILE v2 SCRIPT");

        const LaneRemovalResult removal = uninstall_di2_enhancement_scripts();
        EXPECT_TRUE(removal.failed.empty()) << testing::PrintToString(removal.failed);
        EXPECT_FALSE(is_di2_enhancement_scripts_installed());
        // In the first row the backup held v1, yet v2 must come out: the newer version replaces an
        // unchanged older one and the file beside it disappears. In the second row the player's
        // text wins, and v2 stays beside it for the player to look at.
        EXPECT_EQ(read_file(scripts() / "gesturePushing.lua"), c.after);
        EXPECT_EQ(fs::exists(scripts() / "gesturePushing.lua.orvandel-new"), c.beside);
        if (c.beside) {
            EXPECT_EQ(read_file(scripts() / "gesturePushing.lua.orvandel-new"), "PROFILE v2 SCRIPT");
        }
    }
}

// The scripts' uninstall names the copy of a script the player changed since the install; that
// copy lives in the profile folder's backup, and the full uninstall that takes the folder keeps
// it where it was named (the player's changes kept in place beside it) and names it again.
TEST_F(Di2ScriptsTest, TheCopyTheScriptsUninstallNamedOutlivesTheFullUninstall) {
    const fs::path game = ready_game();
    write_file(scripts() / "gesturePushing.lua", "THE PROFILE'S OWN");
    install_di2_enhancement_scripts(serve(repository()), get_di2_payload_scripts_dir(),
                                    [](const FileFacts&) { return true; });
    // The script now matches neither what the add-on wrote nor what it replaced. The uninstall
    // cannot put the old one back without losing this change, so it leaves the file and names the
    // copy.
    write_file(scripts() / "gesturePushing.lua", "TUNED BY THE PLAYER");
    const LaneRemovalResult scripts_off = uninstall_di2_enhancement_scripts();
    ASSERT_EQ(scripts_off.kept.size(), 1u);
    // The user has been told this path, so it has to stay valid from here on, whatever is
    // uninstalled next.
    const std::string named = scripts_off.kept[0].copy;
    ASSERT_FALSE(named.empty());
    EXPECT_EQ(read_file(named), "THE PROFILE'S OWN");

    // This normally removes the profile folder, in which the named copy lies.
    const LaneRemovalResult full = remove_unreal_uevr_files(di2(), path_utf8(game));
    EXPECT_TRUE(full.failed.empty()) << testing::PrintToString(full.failed);
    ASSERT_TRUE(fs::exists(named));
    EXPECT_EQ(read_file(named), "THE PROFILE'S OWN");
    // The copy is reported as held, together with the place of the script it belongs to, and both
    // must be the paths named the first time.
    ASSERT_EQ(full.held.size(), 1u);
    EXPECT_TRUE(same_path(full.held[0].copy, named)) << full.held[0].copy;
    EXPECT_TRUE(same_path(full.held[0].path, path_utf8(scripts() / "gesturePushing.lua"))) << full.held[0].path;
    // The player's script is kept as the profile's change; the copy is not counted among those.
    EXPECT_EQ(read_file(scripts() / "gesturePushing.lua"), "TUNED BY THE PLAYER");
    // The backup folder is the hub's own, so its files must not be counted among the player's
    // changes.
    for (const std::string& f : full.profile_changes.files)
        EXPECT_EQ(f.find(GAME_BACKUP_DIR_NAME), std::string::npos) << f;
    const std::vector<std::string> log = unreal_uninstall_log(di2(), full);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
        return line.find(named) != std::string::npos && line.find("The Hub keeps the copy of") != std::string::npos;
    })) << testing::PrintToString(log);
    // The same path has to reach the user in the closing popup as well as in the activity log.
    EXPECT_NE(with_kept_note({"h", "done."}, "DI2", full).message.find(named), std::string::npos);
    EXPECT_EQ(unreal_uninstall_event_details(full).value("held", 0), 1);
}

TEST_F(Di2ScriptsTest, RefusalsInstallNothing) {
    struct Case {
        const char* what;
        // A function, so that an archive is served only when its row runs. The rows use the same
        // address on the server and would get in each other's way if all were prepared with the
        // table.
        std::function<Di2ScriptsSource()> source;
        // Compared with the beginning of the message only. An empty text matches any message, so
        // those rows ask just for a HubError and an unchanged profile.
        std::string message_start;
        bool agree = true;
    };
    const std::vector<Case> cases = {
        {"not confirmed", [&] { return serve(repository()); }, "The download of " + std::string(DI2_SCRIPTS_ZIP_NAME),
         false},
        {"a script missing", [&] { return serve(repository({"counterAimFix.lua"})); },
         "The scripts repo downloaded, but expected script files were missing:\n\ncounterAimFix.lua"},
        {"wrong digest", [&] { return serve(repository(), std::string(64, 'a')); }, ""},
        {"not found", [&] { return Di2ScriptsSource{server.url("/missing.zip"), ""}; }, ""},
    };
    ready_game();
    const auto before = test::snapshot_tree(profile());
    // The row with the wrong digest agrees to the download and is refused all the same: consent
    // replaces a digest only where none is pinned.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            install_di2_enhancement_scripts(c.source(), get_di2_payload_scripts_dir(),
                                            [&](const FileFacts&) { return c.agree; });
            ADD_FAILURE() << "installed";
        } catch (const HubError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message_start, 0), 0u) << e.what();
        }
        EXPECT_EQ(test::snapshot_tree(profile()), before);
    }
    fs::remove(root() / "program" / "Payload" / "DI2" / "show_kicks.lua");
    try {
        // Called with its defaults, so the payload folder is the hub's own, which has just lost
        // one script.
        install_di2_enhancement_scripts(serve(repository()));
        ADD_FAILURE() << "installed without the payload";
    } catch (const HubError& e) {
        EXPECT_EQ(std::string(e.what()), "The local DI2 payload folder is missing expected Lua files:\n\nshow_kicks.lua");
    }
    // The payload is still incomplete at this point, yet the message expected below is about the
    // profile, so that check has to come first.
    fs::remove_all(profile());
    try {
        install_di2_enhancement_scripts(serve(repository()));
        ADD_FAILURE() << "installed without a profile";
    } catch (const HubError& e) {
        EXPECT_EQ(std::string(e.what()), "Install the Dead Island 2 UEVR profile first, then install the optional scripts.");
    }
}

}  // namespace
}  // namespace hub
