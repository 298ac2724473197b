// The lane UEVR folder of Aliens: Fireteam Elite and Subnautica 2 taken over on the user's word
// ("Was it installed by the Hub?" Yes), and one an earlier build marked without a record of its
// files. What the user did in the folder after the Yes (a note added, their notes edited, a
// profile's config tuned; before Step 5, after it, or with no Step 5) survives Full Mod
// Uninstall beside the folder given back byte for byte, listed in the question and named in the
// result; Step 5 names what its swap carried; a damaged record of the kept copy is said.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "core/hub_owned_folder.h"
#include "core/json_file.h"
#include "core/kept_folder_copy.h"
#include "core/restore_point.h"
#include "lanes/lane_backends.h"
#include "lanes/uevr/lane_uevr_folder.h"
#include "lanes/unreal/aliens_fe_uevr.h"
#include "lanes/unreal/profile_release.h"
#include "lanes/unreal/sub2_flow.h"
#include "lanes/unreal/sub2_lane.h"
#include "lanes/unreal/sub2_setup.h"
#include "lanes/unreal/unreal_flow.h"
#include "support/zip_builder.h"
#include "uevr_fixture.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;
using test::ZipBuilder;

// The game a row runs on: its folder, its Step 5 (answering what its swap carried).
struct Game {
    const char* key;
    const char* folder;  // the game folder's name
};
const Game GAMES[] = {{ALIENS_FE_KEY, "ALIENSFE"}, {SUB2_KEY, "Subnautica 2"}};
void PrintTo(const Game& g, std::ostream* os) { *os << g.key; }

class AdoptedUevrFolder : public test::UevrTest, public ::testing::WithParamInterface<Game> {
protected:
    void SetUp() override {
        test::UevrTest::SetUp();
        register_lane_backends();
        clear_profile_release_cache();
        game = make_game(GetParam().key, GetParam().folder);
        root = normalize_path(path_utf8(game));
    }
    void TearDown() override {
        clear_profile_release_cache();
        test::UevrTest::TearDown();
    }
    bool sub2() const { return std::string(GetParam().key) == SUB2_KEY; }
    const UnrealLaneSpec& lane() const { return *find_unreal_lane(GetParam().key); }
    UevrBuildFolder folder() const { return sub2() ? sub2_uevr_build_folder(root) : aliens_fe_uevr_folder(root); }
    HubOwnedFolder owned() const { return lane_uevr_hub_folder(folder(), GetParam().key); }
    fs::path uevr() const { return game / "UEVR"; }
    fs::path changes() const { return game / "UEVR (your changes)"; }

    // The user's own folder as an earlier build left it: their injector, backend, notes, a profile.
    void plant() const {
        fs::remove_all(uevr());
        write_file(uevr() / "UEVRInjector.exe", "MY OWN INJECTOR");
        write_file(uevr() / "UEVRBackend.dll", "MY OWN BACKEND");
        write_file(uevr() / "notes.txt", "which build works with which patch");
        write_file(uevr() / "profiles" / "Game" / "config.txt", "fov=90");
    }
    // Step 5 over the hub's folder: answers what its swap carried.
    FolderSwapResult step5() const {
        const std::string nightly = path_utf8(downloads() / "UEVR.zip");
        ZipBuilder()
            .file("UEVR/UEVRInjector.exe", "MZ-INJECTOR")
            .file("UEVR/UEVRBackend.dll", "MZ" + std::string(2000, 'n'))
            .write(nightly);
        if (sub2()) {
            ZipBuilder().file("config.txt", "CONFIG").write(downloads() / SUB2_PROFILE_ZIP_NAME);
            write_file(downloads() / "UEVRBackend.dll", "MZ" + std::string(3000, 'f'));
            return run_sub2_setup({root, path_utf8(downloads() / SUB2_PROFILE_ZIP_NAME),
                                   path_utf8(downloads() / "UEVRBackend.dll"), nightly, std::nullopt, std::nullopt})
                .uevr.swap;
        }
        ZipBuilder().file("config.txt", "C").write(downloads() / "Endeavor-Win64-Shipping.zip");
        return run_aliens_fe_setup_install(root, path_utf8(downloads() / "Endeavor-Win64-Shipping.zip"), nightly,
                                           UnrecordedConsent())
            .uevr.swap;
    }
    // Full Mod Uninstall's paragraph on the folder (Subnautica 2's window asks it itself).
    std::string question() const {
        return sub2() ? lane_uevr_kept_folder_question_note(folder()) : lane().extras->uninstall_question_note(root);
    }
    LaneRemovalResult uninstall() const { return remove_unreal_uevr_files(lane(), root); }

    fs::path game;
    std::string root;
};

// One edit of the user's, made after the Yes.
struct Edit {
    const char* what;
    const char* rel;  // the file it leaves, relative to the folder
    const char* bytes;
};
const Edit EDITS[] = {
    {"a note added", "my second note.txt", "use nightly 1100"},
    {"the notes edited", "notes.txt", "which build works with which patch, and 1100 does"},
    {"a profile's config tuned", "profiles/Game/config.txt", "fov=105"},
};
enum class When { BeforeStep5, AfterStep5, NoStep5 };
const char* when_words(When w) {
    return w == When::BeforeStep5 ? "before Step 5" : w == When::AfterStep5 ? "after Step 5" : "with no Step 5";
}

TEST_P(AdoptedUevrFolder, WhatTheUserDidAfterTheYesStaysBesideTheFolderGivenBack) {
    // Subnautica 2 takes the folder over inside its setup pass: an edit before its Step 5 is
    // an edit with no Step 5, then the pass.
    std::vector<When> whens = {When::AfterStep5, When::NoStep5};
    if (!sub2()) whens.push_back(When::BeforeStep5);
    for (const Edit& edit : EDITS)
        for (const When when : whens) {
            SCOPED_TRACE(std::string(edit.what) + ", " + when_words(when));
            fs::remove_all(changes());
            plant();
            const auto at_the_yes = test::snapshot_tree(uevr());
            const std::string kept = adopt_lane_uevr_folder(folder(), GetParam().key);
            ASSERT_FALSE(kept.empty());
            const fs::path edited = uevr() / edit.rel;
            const auto make_edit = [&] {
                write_file(edited, edit.bytes);
                // Explorer and zip extraction keep a file's own older write time.
                fs::last_write_time(edited, fs::last_write_time(uevr() / "UEVRInjector.exe"));
            };
            if (when != When::AfterStep5) make_edit();
            if (when == When::BeforeStep5) {
                // Step 5 names what it carried into the hub's new copy.
                const FolderSwapResult swap = step5();
                EXPECT_EQ(swap.users_files(), 1u);
                const std::string note = folder_swap_note(swap, "the UEVR folder " + folder().path);
                EXPECT_NE(note.find(normalize_path(path_utf8(edited))), std::string::npos) << note;
                EXPECT_EQ(read_file(edited), edit.bytes);
            }
            if (when == When::AfterStep5) {
                step5();
                make_edit();
            }
            // The question lists the file and says where it stays.
            const std::string asked = question();
            EXPECT_NE(asked.find("1 file you changed or added stays"), std::string::npos) << asked;
            EXPECT_NE(asked.find(normalize_path(path_utf8(edited))), std::string::npos) << asked;
            EXPECT_NE(asked.find("beside your own folder that comes back"), std::string::npos) << asked;

            const LaneRemovalResult removal = uninstall();
            EXPECT_EQ(removal.failed, std::vector<std::string>{});
            EXPECT_EQ(removal.put_back, std::vector<std::string>{folder().path});
            EXPECT_EQ(test::snapshot_tree(uevr()), at_the_yes);
            EXPECT_EQ(read_file(changes() / edit.rel), edit.bytes);
            const fs::path named = changes() / edit.rel;
            EXPECT_TRUE(std::any_of(removal.kept.begin(), removal.kept.end(),
                                    [&](const KeptFile& k) { return fs::path(k.path) == named; }))
                << testing::PrintToString(removal.kept.size());
            EXPECT_EQ(kept_folder_copy(owned()), "");
        }
}

// Step 5's result names what its swap carried, in the Activity log and the popup.
TEST_P(AdoptedUevrFolder, StepFivesResultNamesWhatItsSwapCarried) {
    plant();
    adopt_lane_uevr_folder(folder(), GetParam().key);
    write_file(uevr() / "plugins" / "mine.dll", "MY PLUGIN");
    const std::string mine = normalize_path(path_utf8(uevr() / "plugins" / "mine.dll"));
    if (sub2()) {
        const std::string nightly = path_utf8(downloads() / "UEVR.zip");
        ZipBuilder().file("UEVR/UEVRInjector.exe", "MZ-INJECTOR").file("UEVR/UEVRBackend.dll", "MZ-B").write(nightly);
        ZipBuilder().file("config.txt", "CONFIG").write(downloads() / SUB2_PROFILE_ZIP_NAME);
        write_file(downloads() / "UEVRBackend.dll", "MZ" + std::string(3000, 'f'));
        const Sub2SetupResult r = run_sub2_setup({root, path_utf8(downloads() / SUB2_PROFILE_ZIP_NAME),
                                                  path_utf8(downloads() / "UEVRBackend.dll"), nightly, std::nullopt,
                                                  std::nullopt});
        const std::vector<std::string> log = sub2_ready_log(r);
        EXPECT_NE(std::find(log.begin(), log.end(),
                            "Subnautica 2: Kept: " + mine + " (a file you added, carried into the new copy)"),
                  log.end())
            << testing::PrintToString(log);
        EXPECT_NE(sub2_ready_popup(r).message.find("1 file you changed or added stayed in the UEVR folder " +
                                                   folder().path + ", as they were:\n" + mine),
                  std::string::npos)
            << sub2_ready_popup(r).message;
    } else {
        ZipBuilder().file("UEVR/UEVRInjector.exe", "MZ-INJECTOR").file("UEVR/UEVRBackend.dll", "MZ-B").write(
            downloads() / "UEVR.zip");
        const ManualUevrInstallResult r = install_aliens_fe_uevr_nightly_from_file(root, path_utf8(downloads() / "UEVR.zip"));
        EXPECT_EQ(manual_uevr_kept_log_lines(r),
                  std::vector<std::string>{"Kept: " + mine + " (a file you added, carried into the new copy)"});
        EXPECT_EQ(manual_uevr_kept_note(r), "1 file you changed or added stayed in the UEVR folder " + folder().path +
                                                ", as they were:\n" + mine);
    }
    EXPECT_EQ(read_file(uevr() / "plugins" / "mine.dll"), "MY PLUGIN");
}

// The kept copy's record damaged (its manifest not JSON) or missing: the removal says so, names
// the copy as held, and is not OK; the copy stays byte for byte and nothing is given back.
TEST_P(AdoptedUevrFolder, ADamagedRecordOfTheKeptCopyIsSaid) {
    for (const bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "the record missing" : "the record not JSON");
        fs::remove_all(game / "Backup");
        plant();
        const std::string kept = adopt_lane_uevr_folder(folder(), GetParam().key);
        ASSERT_FALSE(kept.empty());
        const auto copy = test::snapshot_tree(kept);
        const fs::path manifest = get_restore_manifest_path(root, LANE_UEVR_KEPT_COMPONENT);
        if (missing)
            fs::remove(manifest);
        else
            write_file(manifest, "{ not json");
        const LaneRemovalResult removal = uninstall();
        EXPECT_EQ(removal.put_back, std::vector<std::string>{});
        ASSERT_FALSE(removal.failed.empty());
        EXPECT_TRUE(std::any_of(removal.failed.begin(), removal.failed.end(),
                                [&](const std::string& f) { return f.rfind(kept + " (", 0) == 0; }))
            << testing::PrintToString(removal.failed);
        EXPECT_TRUE(std::any_of(removal.held.begin(), removal.held.end(),
                                [&](const HeldFile& h) { return h.copy == kept && h.path == folder().path; }));
        EXPECT_EQ(test::snapshot_tree(kept), copy);
        // A second try changes nothing and says it again.
        const LaneRemovalResult again = uninstall();
        EXPECT_FALSE(again.failed.empty());
        EXPECT_EQ(test::snapshot_tree(kept), copy);
    }
}

// A folder an earlier build took over by writing its marker into the user's folder, with no copy
// and no record of its files: Step 5 and Full Mod Uninstall keep it whole first, and the full
// uninstall gives it back as it was; a file the user added later is theirs whatever its time.
TEST_P(AdoptedUevrFolder, AFolderAnEarlierBuildMarkedComesBackWhole) {
    for (const bool with_step5 : {true, false}) {
        SCOPED_TRACE(with_step5 ? "Step 5, then Full Mod Uninstall" : "Full Mod Uninstall");
        fs::remove_all(game / "Backup");
        fs::remove_all(changes());
        plant();
        const auto users = test::snapshot_tree(uevr());
        // As that build left it: the marker after every file, the record of the files at the Yes.
        const UevrBuildFolder f = folder();
        write_file(uevr() / f.marker_name, f.marker_line + "UEVRInjector.exe SHA-256: " +
                                               std::string(64, '0') + "\n");
        record_uevr_build_files(f);
        ASSERT_FALSE(hub_owned_folder_contents(owned()));
        // A plugin the user copied in afterwards, with its own older time.
        write_file(uevr() / "plugins" / "mine.dll", "MY PLUGIN");
        fs::last_write_time(uevr() / "plugins" / "mine.dll", fs::last_write_time(uevr() / "UEVRInjector.exe"));
        auto users_with_plugin = users;
        users_with_plugin["plugins"] = "<dir>";
        users_with_plugin["plugins/mine.dll"] = "MY PLUGIN";

        if (with_step5) {
            const FolderSwapResult swap = step5();
            EXPECT_EQ(read_file(uevr() / "plugins" / "mine.dll"), "MY PLUGIN");
            EXPECT_EQ(swap.added, std::vector<std::string>{normalize_path(path_utf8(uevr() / "plugins" / "mine.dll"))});
            EXPECT_FALSE(kept_folder_copy(owned()).empty());
        }
        const std::string asked = question();
        EXPECT_NE(asked.find(normalize_path(path_utf8(uevr() / "plugins" / "mine.dll"))), std::string::npos) << asked;
        const LaneRemovalResult removal = uninstall();
        EXPECT_EQ(removal.failed, std::vector<std::string>{});
        EXPECT_EQ(removal.put_back, std::vector<std::string>{f.path});
        EXPECT_EQ(test::snapshot_tree(uevr()), users_with_plugin);
        EXPECT_EQ(read_file(changes() / "plugins" / "mine.dll"), "MY PLUGIN");
    }
}

// The player's files a removal kept in place leave the folder without the marker; the next
// install takes that folder over with no refusal and no question, kept whole as an adoption keeps
// it, and the next Full Mod Uninstall gives it back as the removal left it.
TEST_P(AdoptedUevrFolder, AFolderTheHubsRemovalLeftIsTakenBackWithThePlayersFilesInIt) {
    step5();
    write_file(uevr() / "plugins" / "mine.dll", "MY PLUGIN");
    const LaneRemovalResult first = uninstall();
    EXPECT_EQ(first.failed, std::vector<std::string>{});
    const auto left = test::snapshot_tree(uevr());
    ASSERT_EQ(left.at("plugins/mine.dll"), "MY PLUGIN");
    ASSERT_TRUE(is_unmarked_folder(folder()));
    EXPECT_TRUE(uevr_build_left_by_removal(folder()));

    // The install again works in the folder with the player's plugin in it, where UEVR loads it.
    step5();
    EXPECT_TRUE(is_uevr_build_installed(folder()));
    EXPECT_EQ(read_file(uevr() / "plugins" / "mine.dll"), "MY PLUGIN");
    EXPECT_EQ(kept_folder_copy(owned()), "");
    const LaneRemovalResult second = uninstall();
    EXPECT_EQ(second.failed, std::vector<std::string>{});
    EXPECT_TRUE(std::any_of(second.kept.begin(), second.kept.end(), [&](const KeptFile& k) {
        return fs::path(k.path) == uevr() / "plugins" / "mine.dll";
    })) << testing::PrintToString(second.kept.size());
    EXPECT_EQ(test::snapshot_tree(uevr()), left);

    // Whatever stands there once the removal's record says it left the folder, every file in it
    // counts as the player's: the install carries it and the removal keeps it, so none is lost.
    fs::remove_all(uevr());
    write_file(uevr() / "theirs.txt", "SOMEONE ELSE'S");
    step5();
    EXPECT_EQ(read_file(uevr() / "theirs.txt"), "SOMEONE ELSE'S");
    EXPECT_EQ(uninstall().failed, std::vector<std::string>{});
    EXPECT_EQ(test::snapshot_tree(uevr()), (std::map<std::string, std::string>{{"theirs.txt", "SOMEONE ELSE'S"}}));
}

INSTANTIATE_TEST_SUITE_P(Games, AdoptedUevrFolder, ::testing::ValuesIn(GAMES),
                         [](const ::testing::TestParamInfo<Game>& info) { return std::string(info.param.key); });

}  // namespace
}  // namespace hub
