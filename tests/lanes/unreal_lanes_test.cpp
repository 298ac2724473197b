// The Unreal-engine lane engine, run over every row of its table (disabled rows too):
// name rules, validator order, profile install and its failures, step machine, removal,
// launch command line, and the profile release lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <set>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/lane_backend.h"
#include "core/mod_files.h"
#include "core/restore_point.h"
#include "core/state.h"
#include "lanes/lane_backends.h"
#include "lanes/uevr/injector.h"
#include "lanes/mod_presence.h"
#include "lanes/unreal/profile_release.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_profile.h"
#include "lanes/unreal/ui/unreal_flow_rules.h"
#include "platform/platform.h"
#include "core/interrupted_work.h"
#include "core/writers/mod_files.h"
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

// The rows with the pattern's profile name and injector. The rows that differ there have
// suites of their own; so do a row's own parts (the cases they change skip such a row).
std::vector<std::string> all_keys() {
    // Both conditions must hold: a row that takes browser copies but downloads another injector is
    // left out, since the tests of this suite install the Chihuahua archive beside the profile.
    std::vector<std::string> keys;
    for (const UnrealLaneSpec& lane : unreal_lanes())
        if (lane.name_rule == ProfileNameRule::DuplicateTolerant && lane.second_download == SecondDownload::Chihuahua)
            keys.emplace_back(lane.key);
    return keys;
}

// Cuts the last four characters, so the row's archive name must end in a four-character extension:
// "Returnal-Win64-Shipping.zip" gives "Returnal-Win64-Shipping".
std::string stem(const UnrealLaneSpec& lane) {
    const std::string z = lane.profile_zip_name;
    return z.substr(0, z.size() - 4);
}

// Asked by tests whose file names carry a copy number, since a row with another rule may refuse
// such a name.
bool takes_browser_copies(const UnrealLaneSpec& lane) { return lane.name_rule == ProfileNameRule::DuplicateTolerant; }

// A browser copy's name ("<stem> (n).zip") where the row takes one, else the exact name.
std::string copy_name(const UnrealLaneSpec& lane, int n) {
    // For n = 1 the archive above becomes "Returnal-Win64-Shipping (1).zip".
    return takes_browser_copies(lane) ? stem(lane) + " (" + std::to_string(n) + ").zip" : lane.profile_zip_name;
}

// Runs each test once per lane key. The parameter is the key alone, and lane() looks its row up in
// the table, so a new row joins the suite without a change here.
class UnrealLaneTest : public test::UevrTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        test::UevrTest::SetUp();
        // lane_is_vr_ready and has_any_hub_mod_installed are given only a lane key, so the
        // backends have to be registered before a test calls them.
        register_lane_backends();
        // The cached release lookup outlives a test. It is cleared before and after, so that no
        // test starts with an answer another one left.
        clear_profile_release_cache();
    }
    void TearDown() override {
        clear_profile_release_cache();
        test::UevrTest::TearDown();
    }
    // Dereferenced without a check, which holds because the parameters are taken from the table
    // itself.
    const UnrealLaneSpec& lane() const { return *find_unreal_lane(GetParam()); }
    // The profile lies in the user's roaming folder, not in the game's folder. That is why removal
    // has two places to clear, and why the parent folder UnrealVRMod can hold other games'
    // profiles.
    fs::path profile() const { return roaming_app_data() / "UnrealVRMod" / lane().profile_folder(); }
    // Writes the archive to the user's Downloads, under the row's exact name unless another is
    // given. Two calls with the same name write the same file, so a test that needs two archives
    // at once names them apart.
    fs::path zip(const ZipBuilder& z, const std::string& name = "") {
        const fs::path p = downloads() / (name.empty() ? std::string(lane().profile_zip_name) : name);
        z.write(p);
        return p;
    }
    // A Chihuahua download in Downloads.
    fs::path chihuahua_zip() {
        const fs::path p = downloads() / "chihuahua-v0.4.1.zip";
        // The content is a short text, not a real program: the install is judged by which files it
        // places and removes, and nothing here runs them.
        ZipBuilder().file("chihuahua.exe", "MZ-INJECTOR").file("chihuahua.pdb", "PDB").write(p);
        return p;
    }
};

// A name passes when it is the row's stem, at most one number in round brackets, and ".zip".
// Letter case does not count, and neither does a folder in front of the name.
TEST_P(UnrealLaneTest, NameRuleOfTheRow) {
    const UnrealLaneSpec& l = lane();
    if (!takes_browser_copies(l)) GTEST_SKIP() << "the row's own rule is tested with its lane";
    ASSERT_EQ(l.name_rule, ProfileNameRule::DuplicateTolerant);
    const std::string s = stem(l);
    struct Case {
        std::string name;
        bool allowed;
    };
    // The lower-case copy with "(12)" shows that the space before the bracket is optional and the
    // number may have several digits. Two numbers, a "-1" ending, an unfinished ".part" download
    // and empty brackets are refused.
    for (const Case& c : {Case{s + ".zip", true}, Case{s + " (3).zip", true}, Case{ascii_lower(s) + "(12).ZIP", true},
                          Case{"C:\\Users\\me\\Downloads\\" + s + ".zip", true}, Case{s + " (1) (2).zip", false},
                          Case{s + "-1.zip", false}, Case{s + ".zip.part", false}, Case{s + " ().zip", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unreal_profile_zip_name_allowed(l, c.name), c.allowed);
    }
}

// Each case is built to pass the checks before the one it is meant for, so the reason it gets
// tells which check stopped it: first the file and its extension, then the name, the reading, and
// last the markers inside.
TEST_P(UnrealLaneTest, ValidatorChecksInOrder) {
    const UnrealLaneSpec& l = lane();
    if (!takes_browser_copies(l)) GTEST_SKIP() << "the row's own rule is tested with its lane";
    const std::string n = l.display_name;
    const std::string wrapped = l.profile_folder() + "/";
    // The garbage carries the row's exact name, so it passes the name check and fails only when it
    // is opened as an archive.
    write_file(downloads() / l.profile_zip_name, "not a zip");
    const fs::path garbage = downloads() / l.profile_zip_name;
    struct Case {
        const char* what;
        std::string path;
        bool ok;
        // Only the start is compared, because the reason for an unreadable archive goes on with
        // the reader's own message after the colon.
        std::string reason_start;
    };
    // The ".rar" case is a sound zip with a marker inside, refused for its extension alone.
    // "profile.zip" is accepted where the row's validator does not check names. A marker counts at
    // the top or below the row's own profile folder, so "extra/config.txt" is refused while
    // "plugins/a.dll" inside the wrapping folder is enough.
    const std::vector<Case> cases = {
        {"missing", path_utf8(downloads() / "none.zip"), false, "The selected " + n + " profile file is not a ZIP file."},
        {"not .zip", path_utf8(zip(ZipBuilder().file("config.txt", "x"), stem(l) + ".rar")), false,
         "The selected " + n + " profile file is not a ZIP file."},
        // A row whose name rule serves only the download search takes any name.
        {"wrong name", path_utf8(zip(ZipBuilder().file("config.txt", "x"), "profile.zip")), !l.validator_checks_name,
         !l.validator_checks_name ? std::string()
         : l.texts.name_failure   ? std::string(l.texts.name_failure)
                                  : "The " + n + " profile ZIP must be named " + l.profile_zip_name +
                                        ". Browser duplicate names like " + stem(l) +
                                        " (1).zip are accepted if the contents validate."},
        {"unreadable", path_utf8(garbage), false, "The " + n + " profile ZIP could not be read: "},
        {"no marker", path_utf8(zip(ZipBuilder().file("readme.md", "x"), stem(l) + " (1).zip")), false,
         l.texts.marker_failure ? l.texts.marker_failure
                                : "The " + n + " profile ZIP does not look like the expected " + l.profile_folder() +
                                      " profile package."},
        // A wrapping folder holding no marker would install nothing: refused at once.
        {"wrapped readme", path_utf8(zip(ZipBuilder().file(wrapped + "readme.md", "x"), stem(l) + " (2).zip")), false,
         "The " + n + " profile ZIP does not look like"},
        {"marker below a folder", path_utf8(zip(ZipBuilder().file("extra/config.txt", "x"), stem(l) + " (3).zip")),
         false, "The " + n + " profile ZIP does not look like"},
        {"wrapped", path_utf8(zip(ZipBuilder().file(wrapped + "plugins/a.dll", "x"), stem(l) + " (4).zip")), true, ""},
        {"top-level script", path_utf8(zip(ZipBuilder().file("user_script.txt", "x"), stem(l) + " (5).zip")), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ValidationResult r = looks_like_unreal_profile_zip(l, c.path);
        EXPECT_EQ(r.ok, c.ok);
        // rfind with position 0 looks for the text at the very start, so 0 means that the reason
        // begins with it. An empty expected text matches whatever the reason is, which is how the
        // accepted cases pass.
        EXPECT_EQ(r.reason.rfind(c.reason_start, 0), 0u) << r.reason;
    }
}

// When the archive wraps the profile in a folder with the row's profile name, the install takes
// that folder's content without the folder itself and leaves out what lies beside it.
TEST_P(UnrealLaneTest, WrappedProfileInstallsOnlyItsFolder) {
    const UnrealLaneSpec& l = lane();
    write_file(profile() / "old.txt", "earlier profile");
    // The marker tells the install that the folder is the hub's own. Without it the replacement
    // would be refused, because no consent is passed here.
    write_file(profile() / PROFILE_HUB_MARKER, "");
    // Some archives may spell the folder in other letter case, and the wrapper must still be
    // recognised. Otherwise the profile would land one folder too deep.
    const std::string wrapper = ascii_lower(l.profile_folder());  // spelled in another case
    const fs::path z = zip(ZipBuilder()
                               .file(wrapper + "/config.txt", "CONFIG")
                               .file(wrapper + "/plugins/p.dll", "PLUGIN")
                               .file("readme.md", "README"),
                           copy_name(l, 1));
    const ProfileInstallResult r = install_unreal_profile_from_file(l, path_utf8(z));
    EXPECT_EQ(read_file(profile() / "config.txt"), "CONFIG");
    EXPECT_EQ(read_file(profile() / "plugins" / "p.dll"), "PLUGIN");
    EXPECT_FALSE(fs::exists(profile() / "readme.md"));
    EXPECT_FALSE(fs::exists(profile() / "old.txt"));  // the folder is replaced whole
    EXPECT_TRUE(is_unreal_profile_installed(l));
    // The result reports the name of the file that was installed, copy number included, since no
    // release asset was passed.
    EXPECT_EQ(r.asset_name, copy_name(l, 1));
    EXPECT_EQ(r.profile_root, path_utf8(profile()));
    EXPECT_TRUE(fs::exists(z));  // the source is kept
    // The new copy is put together in a folder beside the profile. After a success that folder
    // must be gone, or the UnrealVRMod folder would hold a second copy.
    EXPECT_FALSE(fs::exists(profile().string() + PROFILE_STAGING_SUFFIX));
}

// Without a wrapping folder the whole archive is the profile, so a file in a subfolder that has no
// marker of its own is installed as well.
TEST_P(UnrealLaneTest, UnwrappedProfileInstallsEverything) {
    const UnrealLaneSpec& l = lane();
    install_unreal_profile_from_file(l, path_utf8(zip(ZipBuilder().file("config.txt", "C").file("notes/a.txt", "A"))));
    EXPECT_EQ(read_file(profile() / "config.txt"), "C");
    EXPECT_EQ(read_file(profile() / "notes" / "a.txt"), "A");
}

// An install that fails must leave the earlier profile as it was, file for file, and no staging
// folder beside it. Two failures are tried: a member that leaves the folder, and a file that is no
// archive.
TEST_P(UnrealLaneTest, FailedInstallKeepsTheEarlierProfile) {
    const UnrealLaneSpec& l = lane();
    write_file(profile() / "config.txt", "EARLIER");
    write_file(profile() / "scripts" / "s.lua", "SCRIPT");
    // The marker makes the folder replaceable without a question, so the refusal below comes from
    // the archive and not from the missing consent.
    write_file(profile() / PROFILE_HUB_MARKER, "");
    const auto before = test::snapshot_tree(profile());
    // Validates (a marker at the top), but one member climbs out of the folder.
    const fs::path bad = zip(ZipBuilder().file("config.txt", "NEW").file("../escape.txt", "X"));
    EXPECT_THROW(install_unreal_profile_from_file(l, path_utf8(bad)), HubError);
    EXPECT_EQ(test::snapshot_tree(profile()), before);
    EXPECT_FALSE(fs::exists(profile().string() + PROFILE_STAGING_SUFFIX));
    // "../escape.txt" would land directly in UnrealVRMod if the member's path were joined to the
    // profile folder unchecked.
    EXPECT_FALSE(fs::exists(roaming_app_data() / "UnrealVRMod" / "escape.txt"));

    // Fails earlier than the case above: the archive cannot be opened at all, so no member is
    // looked at and the profile must again be unchanged.
    write_file(downloads() / l.profile_zip_name, "not a zip");
    EXPECT_THROW(install_unreal_profile_from_file(l, path_utf8(downloads() / l.profile_zip_name)), HubError);
    EXPECT_EQ(test::snapshot_tree(profile()), before);

    // The first profile of all: the UnrealVRMod folder the install made goes with it.
    fs::remove_all(profile().parent_path());
    EXPECT_THROW(install_unreal_profile_from_file(l, path_utf8(bad)), HubError);
    EXPECT_FALSE(fs::exists(profile().parent_path()));
}

// A profile folder without the hub's marker (an earlier version's, or one UEVR made) is
// replaced only when the user agreed; a link there never is.
TEST_P(UnrealLaneTest, AProfileFolderTheHubDidNotMarkIsReplacedOnlyWithConsent) {
    const UnrealLaneSpec& l = lane();
    // `marked` puts the hub's marker in the folder, `agreed` passes the folder in the consent, and
    // `link` makes the profile path a link to a folder elsewhere. `replaced` is the outcome that
    // should follow.
    struct Case {
        const char* what;
        bool marked, agreed, link;
        bool replaced;
    };
    const Case cases[] = {
        {"the hub's earlier profile", true, false, false, true},
        {"unmarked, no agreement", false, false, false, false},
        {"unmarked, the user agreed", false, true, false, true},
        {"a link, even with agreement", false, true, true, false},
    };
    const fs::path z = zip(ZipBuilder().file("config.txt", "NEW"));
    const std::string dir = path_utf8(profile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a profile, so that a marker or a file from the case before
        // cannot decide the next one.
        fs::remove_all(profile().parent_path());
        // In the link case the real files lie in "elsewhere" and the profile path only points
        // there. The checks read through `holder`, so they would notice the link's target being
        // overwritten.
        const fs::path holder = c.link ? root() / "elsewhere" : profile();
        fs::remove_all(root() / "elsewhere");
        write_file(holder / "config.txt", "EARLIER");
        if (c.marked) write_file(holder / PROFILE_HUB_MARKER, "");
        if (c.link) {
            fs::create_directories(profile().parent_path());
            fs::create_directory_symlink(holder, profile());
        }
        // Consent is given by path. The default one agrees to nothing, so the unmarked folder must
        // then be refused.
        const UnrecordedConsent consent = c.agreed ? UnrecordedConsent({dir}) : UnrecordedConsent();
        std::string error;
        try {
            install_unreal_profile_from_file(l, path_utf8(z), std::nullopt, std::nullopt, true, consent);
        } catch (const HubError& e) {
            error = e.what();
        }
        EXPECT_EQ(read_file(holder / "config.txt"), c.replaced ? "NEW" : "EARLIER");
        // A case that replaces the folder must do it without an error, and a case that does not
        // must say why. A silent refusal fails here.
        EXPECT_EQ(error.empty(), c.replaced) << error;
        if (c.replaced) {
            EXPECT_TRUE(fs::exists(profile() / PROFILE_HUB_MARKER));
        } else {
            // The refusal has to name the folder, so the user can tell which one is in the way.
            EXPECT_NE(error.find(dir), std::string::npos) << error;
        }
        // Neither the staging folder nor the one that holds the old copy may stay, whether the
        // install went ahead or was refused.
        EXPECT_FALSE(fs::exists(dir + PROFILE_STAGING_SUFFIX));
        EXPECT_FALSE(fs::exists(dir + PROFILE_OLD_SUFFIX));
    }
}

// The user's own profile folder (a tuned config, their own script, no hub marker): the install
// on their Yes keeps it, a reinstall over the hub's profile leaves the kept copy alone, and the
// full uninstall removes the hub's profile and gives the user's back byte for byte.
TEST_P(UnrealLaneTest, AUsersOwnProfileReplacedOnYesComesBackWithTheFullUninstall) {
    const UnrealLaneSpec& l = lane();
    const fs::path game = make_game(l.key);
    // The injector is installed first, so that the full uninstall below has both parts to remove:
    // the files in the game's folder and the profile.
    install_chihuahua_from_file(path_utf8(game), path_utf8(chihuahua_zip()));
    write_file(profile() / "config.txt", "TUNED BY THE PLAYER");
    write_file(profile() / "scripts" / "my_own.lua", "print('mine')");
    // An empty folder, to show that the copy given back has the user's folders too and not just
    // the files.
    fs::create_directories(profile() / "plugins");
    write_file(profile().parent_path() / "OtherGame" / "config.txt", "another profile");
    // Two snapshots are taken before the hub touches anything: one of the profile folder, and one
    // of UnrealVRMod as a whole, where a backup left behind would show.
    const auto mine = test::snapshot_tree(profile());
    const auto everything_before = test::snapshot_tree(profile().parent_path());
    const std::string dir = path_utf8(profile());

    const fs::path z = zip(ZipBuilder().file("config.txt", "NEW").file("scripts/s.lua", "HUB SCRIPT"));
    // The consent names the folder, which stands for the user's Yes. The user's files are then set
    // aside, not deleted.
    install_unreal_profile_from_file(l, path_utf8(z), std::nullopt, std::nullopt, true, UnrecordedConsent({dir}));
    EXPECT_EQ(read_file(profile() / "config.txt"), "NEW");
    // No consent is needed this time, because the folder now carries the hub's marker. The danger
    // here is that the hub's own profile would be kept in place of the user's, and the next lines
    // rule that out.
    install_unreal_profile_from_file(l, path_utf8(z));  // a reinstall over the hub's own
    const std::string kept = kept_folder_copy(profile_hub_folder(dir));
    ASSERT_FALSE(kept.empty());
    // Read from the kept copy after the second install: the user's script is still in it. A
    // missing entry makes at() throw, which fails the test as well.
    EXPECT_EQ(test::snapshot_tree(kept).at("scripts/my_own.lua"), "print('mine')");

    const LaneRemovalResult removal = remove_unreal_uevr_files(l, path_utf8(game));
    EXPECT_EQ(removal.failed, std::vector<std::string>{});
    // The folder is reported as put back, so the log can tell the user that it holds their own
    // files again.
    EXPECT_EQ(removal.put_back, std::vector<std::string>{dir});
    EXPECT_EQ(test::snapshot_tree(profile()), mine);
    // Comparing the parent folder proves more than the profile alone: the other game's profile is
    // untouched and no kept copy is left beside it.
    EXPECT_EQ(test::snapshot_tree(profile().parent_path()), everything_before);  // the hub's backup went too
    const std::vector<std::string> log = unreal_uninstall_log(l, removal);
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Put back: " + dir + " (your own folder, as it was before the Hub's install)"),
              log.end());
}

// UEVR saves its overlay settings into the hub's profile: the full uninstall's question counts
// and names what the player changed there (a same-size edit too) and where it stays, and the
// removal keeps it, in place or beside the user's own earlier folder, which comes back whole.
// Every row of the table, its own parts too: the profile is the engine's whatever the row adds.
class UnrealEveryRowTest : public UnrealLaneTest {};

// Takes the rows without a filter. Tests that run on these keys must therefore check for
// themselves whether a row uses the Chihuahua injector before they install it.
std::vector<std::string> every_row() {
    std::vector<std::string> keys;
    for (const UnrealLaneSpec& lane : unreal_lanes()) keys.emplace_back(lane.key);
    return keys;
}

// A question that names the lane's profile folder names it only while the folder is there.
TEST_P(UnrealEveryRowTest, TheUninstallQuestionNamesTheProfileFolderOnlyWhileItIsThere) {
    const UnrealLaneSpec& l = lane();
    const std::string named = "the Hub-managed " + std::string(l.short_display()) + " UEVR profile folder";
    // Whether a row's question names the folder in these words is the row's own matter. It is read
    // once here from the form without a list of changes, and serves below as the expected answer
    // while the folder exists.
    const bool own_words = unreal_uninstall_question(l).message.find(named) != std::string::npos;
    fs::remove_all(profile());
    // With the folder gone the words must be missing for all rows, whatever their own wording
    // says.
    EXPECT_EQ(unreal_uninstall_question(l, {}).message.find(named), std::string::npos);
    fs::create_directories(profile());
    EXPECT_EQ(unreal_uninstall_question(l, {}).message.find(named) != std::string::npos, own_words);
}

// Goes through install, change, question, removal, log and final popup twice: once with no earlier
// profile, where the changes stay in place, and once over the user's own folder, where they move
// beside it because that folder comes back to its old place.
TEST_P(UnrealEveryRowTest, WhatThePlayerChangedInTheProfileIsCountedAndKeptByTheFullUninstall) {
    const UnrealLaneSpec& l = lane();
    const std::string dir = path_utf8(profile());
    const fs::path z = zip(ZipBuilder().file("config.txt", "FrameworkConfig_MenuOpen=1").file("scripts/s.lua", "HUB"));
    for (const bool users_folder : {false, true}) {
        SCOPED_TRACE(users_folder ? "over the user's own profile folder" : "the first profile");
        // Both passes use the same paths, so the game folder, the profiles and the removal notes
        // of the first must be gone before the second starts.
        fs::remove_all(root() / "games");
        fs::remove_all(profile().parent_path());
        // A fresh start: without the first pass's note that its removal left the folder to the player.
        fs::remove_all(fs::path(app_data_dir()) / PROFILE_REMOVAL_NOTES_DIR);
        const fs::path game = make_game(l.key);
        // Rows with another second download are not given the Chihuahua files. Their removal is
        // then judged by the profile alone.
        if (l.second_download == SecondDownload::Chihuahua)
            install_chihuahua_from_file(path_utf8(game), path_utf8(chihuahua_zip()));
        if (users_folder) write_file(profile() / "config.txt", "MY OWN");
        install_unreal_profile_archive(l, path_utf8(z), users_folder ? UnrecordedConsent({dir}) : UnrecordedConsent());
        // Right after the install nothing may count as changed. Otherwise the question would show
        // the user the hub's own files as their edits.
        EXPECT_EQ(unreal_profile_files_changed(l), std::vector<std::string>{});
        // Both texts are 26 characters long, so comparing file sizes would miss the edit. The
        // content has to be compared.
        write_file(profile() / "config.txt", "FrameworkConfig_MenuOpen=0");  // one digit, as the overlay saves it
        write_file(profile() / "uevr_overlay_state.txt", "saved by UEVR");
        // Where the changes must end up: in the profile folder itself, or in a folder beside it
        // when the user's earlier one takes that place again.
        const fs::path place = users_folder ? fs::path(dir + KEPT_CHANGES_SUFFIX) : profile();
        const std::vector<std::string> changed = {path_utf8(profile() / "config.txt"),
                                                  path_utf8(profile() / "uevr_overlay_state.txt")};
        // The edited file and the added one are both listed, by full path and in this order. The
        // untouched script is not.
        ASSERT_EQ(unreal_profile_files_changed(l), changed);

        const std::string question = unreal_uninstall_question(l, changed).message;
        EXPECT_NE(question.find("2 file(s) in the UEVR profile folder were changed or added since the Hub installed it"),
                  std::string::npos) << question;
        EXPECT_NE(question.find(changed[0]), std::string::npos) << question;
        // The question must name the same folder that the removal uses below, or the user would
        // look for the files in the wrong place.
        EXPECT_NE(question.find(users_folder ? "The Hub keeps them in " + path_utf8(place) + ", beside your own profile folder"
                                             : "The Hub keeps them where they are, in " + dir),
                  std::string::npos) << question;
        // Written as an equality so that it checks both passes: the sentence must be there over
        // the user's own folder and must be missing for a first profile.
        EXPECT_EQ(question.find("Your own UEVR profile folder from before the Hub's install comes back to " + dir) !=
                      std::string::npos,
                  users_folder) << question;

        const LaneRemovalResult removal = remove_unreal_uevr_files(l, path_utf8(game));
        EXPECT_EQ(removal.failed, std::vector<std::string>{});
        EXPECT_EQ(removal.profile_changes.folder, path_utf8(place));
        EXPECT_EQ(removal.profile_changes.files.size(), 2u);
        // The whole tree is compared, so neither the hub's unchanged script, nor its emptied
        // folder, nor the marker may stay with the kept files.
        EXPECT_EQ(test::folder_tree(place), (std::map<std::string, std::string>{
                                                {"config.txt", "FrameworkConfig_MenuOpen=0"},
                                                {"uevr_overlay_state.txt", "saved by UEVR"}}));
        if (users_folder) {
            // The user's folder holds the one file it had. The edited config of the same name lies
            // in the folder beside it and has not overwritten this one.
            EXPECT_EQ(test::folder_tree(profile()), (std::map<std::string, std::string>{{"config.txt", "MY OWN"}}));
        }
        const std::string log = test::lines_of(unreal_uninstall_log(l, removal));
        EXPECT_NE(log.find("Kept: " + path_utf8(place / "config.txt") + " (changed or added since the Hub installed the UEVR profile)"),
                  std::string::npos) << log;
        // The note is added to the lane's usual closing popup, so the user reads where the files
        // are even without opening the log.
        const std::string done = with_kept_note(unreal_uninstall_done_popup(l, false), l.short_display(), removal).message;
        EXPECT_NE(done.find("so the Hub kept them"), std::string::npos) << done;
        EXPECT_NE(done.find(path_utf8(place)), std::string::npos) << done;
    }
}

// A kill at any step of the swap: the next install, or the next start, finds the earlier
// profile or the new one whole (or, for the first profile of all, nothing, not even the
// UnrealVRMod folder it made), and none of the swap's own folders or records stays.
TEST_P(UnrealLaneTest, AKillAtAnyStepOfTheProfileSwapIsFinishedOrUndone) {
    const UnrealLaneSpec& l = lane();
    const fs::path z = zip(ZipBuilder().file("config.txt", "NEW").file("scripts/s.lua", "NEW SCRIPT"));
    const std::string dir = path_utf8(profile());
    for (const bool first_profile : {false, true}) {
        // Puts back the state the install starts from: no UnrealVRMod folder at all for the first
        // profile, or a small earlier profile with the hub's marker.
        const auto earlier = [&] {
            fs::remove_all(profile().parent_path());
            if (first_profile) return;
            write_file(profile() / "config.txt", "EARLIER");
            write_file(profile() / PROFILE_HUB_MARKER, "");
        };
        for (const bool by_next_start : {false, true}) {
            SCOPED_TRACE(std::string(first_profile ? "the first profile, " : "over an earlier profile, ") +
                         (by_next_start ? "then the next start" : "then the next install"));
            earlier();
            // The first function is the work to be cut off, the second checks what follows each
            // kill. It is called with the step's number, which is not needed here. The return
            // value is compared with the least number of steps the swap must have.
            const int steps = test::kill_at_every_step(
                [&] { install_unreal_profile_from_file(l, path_utf8(z)); },
                [&](int) {
                    if (by_next_start) {
                        DetectedPaths detected;
                        // No game folder is given for the lane. The profile's repair must not
                        // depend on one, because the profile lies in the user's own folders.
                        detected.set(l.key, std::nullopt);
                        finish_interrupted_hub_work(detected);
                        EXPECT_EQ(test::journal_entries_left(), std::vector<std::string>{});
                        if (fs::exists(profile())) {
                            const std::string now = read_file(profile() / "config.txt");
                            // Either version is right after a kill, as long as it is complete.
                            // With no earlier profile the new one is the sole accepted content.
                            EXPECT_TRUE(now == "NEW" || (!first_profile && now == "EARLIER")) << now;
                            // The marker must be there for the old and the new version. A profile
                            // without it would be treated as the user's at the next install.
                            EXPECT_TRUE(fs::exists(profile() / PROFILE_HUB_MARKER));
                        } else {
                            // A missing profile is accepted in the first-profile runs alone. Over
                            // an earlier one it would mean that the kill lost the user's setup.
                            EXPECT_TRUE(first_profile);
                            EXPECT_FALSE(fs::exists(profile().parent_path()));
                        }
                    } else {
                        // Passes no consent: whatever the kill left, the next install must still
                        // know the folder as the hub's and finish without asking.
                        install_unreal_profile_from_file(l, path_utf8(z));
                        EXPECT_EQ(read_file(profile() / "config.txt"), "NEW");
                        EXPECT_EQ(read_file(profile() / "scripts" / "s.lua"), "NEW SCRIPT");
                    }
                    EXPECT_FALSE(fs::exists(dir + PROFILE_STAGING_SUFFIX));
                    EXPECT_FALSE(fs::exists(dir + PROFILE_OLD_SUFFIX));
                    // The next step is killed from the same start. Without this reset, later kills
                    // would run over a profile that the repair had already installed.
                    earlier();
                });
            EXPECT_GE(steps, 3);  // the new copy's writes, the two renames, the earlier copy's removal
        }
    }
}

// The removal of a first profile killed at any step, its marker gone before its folder: the
// next start, or the next removal, takes the profile and the UnrealVRMod folder the install
// made once they are empty. Another game's profile the user put in UnrealVRMod since stays.
TEST_P(UnrealLaneTest, AKillAtAnyStepOfTheProfileRemovalIsFinishedLater) {
    const UnrealLaneSpec& l = lane();
    if (l.extras) GTEST_SKIP() << "a row with its own parts has its lane's own removal test";
    const fs::path game = make_game(l.key);
    const fs::path z = zip(ZipBuilder().file("config.txt", "NEW").file("scripts/s.lua", "NEW SCRIPT"));
    const fs::path mods = profile().parent_path();
    const fs::path users = mods / "OtherGame" / "config.txt";
    for (const bool users_profile_beside : {false, true}) {
        // A fresh install for each kill. The other game's profile is written after it, so
        // UnrealVRMod is a folder the hub made and the user has since put something into.
        const auto install = [&] {
            fs::remove_all(mods);
            install_unreal_profile_from_file(l, path_utf8(z));
            if (users_profile_beside) write_file(users, "MY OTHER PROFILE");
        };
        // The end state after any kill: the profile is gone, UnrealVRMod stays only if the other
        // game's profile is in it, and no finished record remains.
        const auto nothing_of_the_hubs = [&] {
            EXPECT_FALSE(fs::exists(profile()));
            // Compares two yes-or-no values, so a folder left empty fails in the first round and a
            // deleted one in the second.
            EXPECT_EQ(fs::exists(mods), users_profile_beside);
            const std::map<std::string, std::string> users_only = {{"OtherGame", "<dir>"},
                                                                   {"OtherGame/config.txt", "MY OTHER PROFILE"}};
            if (users_profile_beside) {
                EXPECT_EQ(test::snapshot_tree(mods), users_only);
            }
            // A save of a record cut off leaves its temporary file to the next start.
            std::vector<std::string> records = test::journal_entries_left();
            // Names that do not end in ".json" are dropped from the list, so just the complete
            // records count.
            std::erase_if(records, [](const std::string& name) { return !name.ends_with(".json"); });
            EXPECT_EQ(records, std::vector<std::string>{});
        };
        for (const bool by_next_start : {false, true}) {
            SCOPED_TRACE(std::string(users_profile_beside ? "another profile beside it, " : "") +
                         (by_next_start ? "the next start, then the removal again" : "the removal again"));
            install();
            const int steps = test::kill_at_every_step([&] { remove_unreal_uevr_files(l, path_utf8(game)); }, [&](int) {
                if (by_next_start) {
                    DetectedPaths detected;
                    // The game's folder is given this time, as it is for the removal itself.
                    detected.set(l.key, path_utf8(game));
                    finish_interrupted_hub_work(detected);
                    EXPECT_EQ(test::journal_entries_left(), std::vector<std::string>{});
                    // Two states are right after the next start. A profile that still exists must
                    // still have its marker, so a later removal knows it. Otherwise the clean-up
                    // must have been carried through to the end.
                    if (fs::exists(profile()))
                        EXPECT_TRUE(fs::exists(profile() / PROFILE_HUB_MARKER));  // the removal not yet past it
                    else
                        nothing_of_the_hubs();
                }
                // The removal is run again in both rounds, after the next start or straight after
                // the kill, and must bring the work to its end without an error.
                const LaneRemovalResult again = remove_unreal_uevr_files(l, path_utf8(game));
                EXPECT_EQ(again.failed, std::vector<std::string>{});
                // A profile cut off after its marker was deleted looks like a folder the hub never
                // made. It must be recognised from the record instead of being listed as something
                // to ask the user about.
                EXPECT_EQ(again.left_unrecorded, std::vector<std::string>{});
                nothing_of_the_hubs();
                install();
            });
            EXPECT_GE(steps, 4);  // the profile's files, its marker, its folder, UnrealVRMod
        }
    }
}

// What an earlier version's own swap left when it was cut off between its renames, with no
// record of the hub's to say so (the profile missing, a copy under the swap's name aside, a
// part of a new copy): the next install, start or removal leaves those folders as they are.
TEST_P(UnrealLaneTest, FoldersNamedLikeTheSwapsButRecordedNowhereStay) {
    const UnrealLaneSpec& l = lane();
    if (l.extras) GTEST_SKIP() << "a row with its own parts has its lane's own removal test";
    const fs::path game = make_game(l.key);
    const std::string dir = path_utf8(profile());
    const fs::path z = zip(ZipBuilder().file("config.txt", "NEW"));
    fs::remove_all(profile().parent_path());
    // Both folders have the names that the swap uses, the old copy and the staging copy, but are
    // written directly, so no record of the hub's speaks of them.
    write_file(fs::path(dir + PROFILE_OLD_SUFFIX) / "config.txt", "USER TUNED");
    write_file(fs::path(dir + PROFILE_STAGING_SUFFIX) / "config.txt", "PART");
    // Run after the install, after the next start and after the removal, since any of the three
    // could take the folders for its own leftovers.
    const auto left_alone = [&] {
        EXPECT_EQ(read_file(fs::path(dir + PROFILE_OLD_SUFFIX) / "config.txt"), "USER TUNED");
        EXPECT_EQ(read_file(fs::path(dir + PROFILE_STAGING_SUFFIX) / "config.txt"), "PART");
    };

    // The install has to succeed although the names it would use for its own folders are taken.
    install_unreal_profile_from_file(l, path_utf8(z));
    EXPECT_EQ(read_file(profile() / "config.txt"), "NEW");
    left_alone();
    DetectedPaths detected;
    detected.set(l.key, path_utf8(game));
    finish_interrupted_hub_work(detected);
    left_alone();
    const LaneRemovalResult removal = remove_unreal_uevr_files(l, path_utf8(game));
    // The profile folder is the one thing removed. UnrealVRMod is not in the list, as the two
    // folders are still inside it.
    EXPECT_EQ(removal.removed, std::vector<std::string>{dir});
    EXPECT_TRUE(removal.left_unrecorded.empty());
    EXPECT_FALSE(fs::exists(profile()));
    left_alone();
}

// With a release and an asset passed in, the result repeats their names. Without them it falls
// back to the row's own tag.
TEST_P(UnrealLaneTest, InstallReportsTheReleaseItWasGiven) {
    const UnrealLaneSpec& l = lane();
    // The file has a copy's name where the row takes one, while the asset passed below has the
    // exact name. The result must report the asset's name, not the file's.
    const fs::path z = zip(ZipBuilder().file("config.txt", "C"), copy_name(l, 1));
    const ProfileInstallResult given =
        install_unreal_profile_from_file(l, path_utf8(z), Json{{"name", "Rel"}, {"tag_name", "t9"}},
                                         Json{{"name", l.profile_zip_name}});
    EXPECT_EQ(given.release_name, std::optional<std::string>("Rel"));
    EXPECT_EQ(given.tag_name, "t9");
    EXPECT_EQ(given.asset_name, l.profile_zip_name);

    const ProfileInstallResult plain = install_unreal_profile_from_file(l, path_utf8(z));
    EXPECT_EQ(plain.tag_name, l.source.fallback_tag);
    // A release name is filled in only for rows that look their release up. There it equals the
    // fallback tag, and in other rows it stays empty.
    if (l.has_release_lookup())
        EXPECT_EQ(plain.release_name, std::optional<std::string>(l.source.fallback_tag));
    else
        EXPECT_EQ(plain.release_name, std::nullopt);
}

// The next step is computed from plain flags, so the cases need no files or window. The order of
// the questions matters: the game's folder, then readiness, then the profile, then the injector.
TEST_P(UnrealLaneTest, StepMachine) {
    const UnrealLaneSpec& l = lane();
    if (l.step_machine != StepMachine::Plain) GTEST_SKIP() << "a gated step machine has its lane's own test";
    struct Case {
        UnrealStepInputs in;
        const char* step;
    };
    // Having no game folder outweighs `ready`, so that case starts over at the profile download.
    // With the folder, an opened page moves a download step to its detect step: page opened but
    // nothing saved gives STEP_DETECT_PROFILE. A saved profile makes the page flag meaningless and
    // moves on to the injector, and with both at hand the step is STEP_INSTALL.
    const std::vector<Case> cases = {
        {{.has_root = true, .ready = true}, STEP_READY},
        {{.has_root = false, .ready = true}, STEP_DOWNLOAD_PROFILE},
        {{.has_root = true}, STEP_DOWNLOAD_PROFILE},
        {{.has_root = true, .profile_page_opened = true}, STEP_DETECT_PROFILE},
        {{.has_root = true, .profile_zip_saved = true}, STEP_DOWNLOAD_CHIHUAHUA},
        {{.has_root = true, .profile_zip_saved = true, .chihuahua_page_opened = true}, STEP_DETECT_CHIHUAHUA},
        {{.has_root = true, .profile_zip_saved = true, .chihuahua_available = true}, STEP_INSTALL},
        // A cached injector skips the injector steps even before its page was opened.
        {{.has_root = true, .profile_zip_saved = true, .chihuahua_available = true, .profile_page_opened = true},
         STEP_INSTALL},
    };
    const bool gated = l.step_machine == StepMachine::SessionGated;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        UnrealStepInputs in = cases[i].in;
        in.setup_active = gated;  // this run's setup began
        EXPECT_EQ(compute_unreal_step(l, in), cases[i].step);
    }
    // Before this run's Step 1 a gated row starts over, whatever is saved.
    const UnrealStepInputs saved = {.has_root = true, .profile_zip_saved = true, .chihuahua_available = true};
    EXPECT_EQ(compute_unreal_step(l, saved), gated ? STEP_DOWNLOAD_PROFILE : STEP_INSTALL);
}

// Follows a lane from an untouched game to ready and back. Readiness needs both the injector in
// the game's folder and the profile, and the removal must take exactly what the two installs
// added.
TEST_P(UnrealLaneTest, ReadinessAndRemoval) {
    const UnrealLaneSpec& l = lane();
    if (l.extras) GTEST_SKIP() << "a row with its own parts has its lane's own readiness and removal test";
    const fs::path game = make_game(l.key);
    // A file of the game itself, whose content is compared again after the removal.
    write_file(game / "openvr_api.dll", "GAME'S OWN");
    EXPECT_FALSE(is_unreal_uevr_ready(l, path_utf8(game)));
    install_chihuahua_from_file(path_utf8(game), path_utf8(chihuahua_zip()));
    EXPECT_FALSE(is_unreal_uevr_ready(l, path_utf8(game)));  // no profile yet
    install_unreal_profile_from_file(l, path_utf8(zip(ZipBuilder().file("config.txt", "C"))));
    EXPECT_TRUE(is_unreal_uevr_ready(l, path_utf8(game)));
    // The same answer through the registered backend, with an empty HubState: readiness is read
    // from the files and needs nothing saved.
    EXPECT_TRUE(lane_is_vr_ready(l.key, path_utf8(game), HubState{}));
    const std::string licence = read_file(game / CHIHUAHUA_LICENSE_FILE);
    fs::remove(game / CHIHUAHUA_LICENSE_FILE);
    // Without the licence file a row stays ready only if it does not ask for that file, so the
    // expected value is taken from the row.
    EXPECT_EQ(is_unreal_uevr_ready(l, path_utf8(game)), !l.ready_needs_license);
    write_file(game / CHIHUAHUA_LICENSE_FILE, licence);  // the same text again: still the hub's

    const LaneRemovalResult removal = remove_unreal_uevr_files(l, path_utf8(game));
    const std::string dir = normalize_path(path_utf8(game));
    // The injector's restore point goes with the game's "Backup", which its install made, and
    // UnrealVRMod with the profile.
    const std::vector<std::string> expected = {dir + "/chihuahua.exe", dir + "/Chihuahua-License.txt",
                                               dir + "/chihuahua.pdb", dir + "/Backup", path_utf8(profile()),
                                               path_utf8(profile().parent_path())};
    EXPECT_EQ(removal.removed, expected);
    EXPECT_TRUE(removal.failed.empty());
    EXPECT_EQ(read_file(game / "openvr_api.dll"), "GAME'S OWN");
    EXPECT_TRUE(fs::exists(game / l.root_exe()));
    EXPECT_FALSE(fs::exists(profile()));
    EXPECT_FALSE(fs::exists(profile().parent_path()));  // the install made UnrealVRMod, the removal takes it

    // Removing once more finds nothing to do, and that is neither a removal nor a failure.
    const LaneRemovalResult again = remove_unreal_uevr_files(l, path_utf8(game));
    EXPECT_TRUE(again.removed.empty() && again.failed.empty());
    try {
        // The test's root is an existing folder but not a game's. It must be refused before
        // anything is removed, with the lane's name in the message. The line after the call is
        // reached only if nothing was thrown.
        remove_unreal_uevr_files(l, path_utf8(root()));
        ADD_FAILURE() << "an invalid root was accepted";
    } catch (const HubError& e) {
        EXPECT_EQ(std::string(e.what()), std::string(l.display_name) + " was not detected or the folder is invalid.");
    }
}

// The one removal of the emptied "Backup/Dunmere-Hub" fails once, as a folder the file explorer
// or a virus scanner holds open does.
std::atomic<int> g_unreal_hub_folder_busy{0};
// Called with the path that is about to be removed. An error code returned here stands for a
// failed removal, and an empty one lets it go on.
std::error_code unreal_hub_folder_busy_once(const std::string& path) {
    // The name is compared first, so removals of other paths do not use up the fault. exchange(0)
    // returns the armed value and clears it in one step: armed with 1, the first matching call
    // fails and the next one goes through.
    if (fs::path(path).filename() == HUB_BACKUP_DIR_NAME && g_unreal_hub_folder_busy.exchange(0) > 0)
        return std::make_error_code(std::errc::device_or_resource_busy);
    return {};
}

// The injector's files are back, but the hub's own clean-up is left for the next start: the
// removal says so instead of a plain success, and counts no "Backup" that is still there.
TEST_P(UnrealLaneTest, ARemovalWhoseCleanUpIsLeftForTheNextStartSaysSo) {
    const UnrealLaneSpec& l = lane();
    if (l.extras) GTEST_SKIP() << "a row with its own parts has its lane's own removal test";
    const fs::path game = make_game(l.key);
    install_chihuahua_from_file(path_utf8(game), path_utf8(chihuahua_zip()));
    install_unreal_profile_from_file(l, path_utf8(zip(ZipBuilder().file("config.txt", "C"))));

    // The counter is armed after both installs, so that a clean-up of theirs cannot use the fault
    // up before the removal does.
    g_unreal_hub_folder_busy = 1;
    set_removal_fault_for_testing(&unreal_hub_folder_busy_once);
    const LaneRemovalResult removal = remove_unreal_uevr_files(l, path_utf8(game));
    // The hook is a global setting. It is taken out before the checks, so that a failed ASSERT,
    // which leaves the test at once, cannot leave it set for the tests after it.
    set_removal_fault_for_testing(nullptr);
    EXPECT_FALSE(fs::exists(game / "chihuahua.exe"));
    ASSERT_FALSE(removal.failed.empty()) << "the removal said a plain success";
    // The message must say that the work is put off to the next start, so the user does not read
    // it as files that cannot be removed.
    EXPECT_NE(removal.failed.front().find(" (left for the next start: "), std::string::npos)
        << removal.failed.front();
    for (const fs::path& kept : {game / "Backup", game / "Backup" / HUB_BACKUP_DIR_NAME}) {
        EXPECT_TRUE(fs::exists(kept)) << kept;
        // Paths are compared with same_path rather than as text, so another spelling of the same
        // folder would still be caught.
        for (const std::string& item : removal.removed) EXPECT_FALSE(same_path(item, path_utf8(kept))) << item;
    }
}

// What an earlier version left without a record (the injector's files without its restore
// point, a profile folder without the hub's marker) is listed, and goes only with consent.
TEST_P(UnrealLaneTest, UnrecordedFilesGoOnlyWhenTheUserAgrees) {
    const UnrealLaneSpec& l = lane();
    if (l.extras) GTEST_SKIP() << "a row with its own parts has its lane's own removal test";
    const fs::path game = make_game(l.key);
    const std::string dir = normalize_path(path_utf8(game));
    // Writes the files directly instead of installing them, which leaves the injector without a
    // restore point and the profile without a marker.
    const auto earlier_setup = [&] {
        write_file(game / "chihuahua.exe", "EARLIER HUB");
        write_file(game / CHIHUAHUA_LICENSE_FILE, "licence");
        write_file(profile() / "config.txt", "EARLIER PROFILE");
    };
    earlier_setup();
    // The injector's files come first and the profile folder last. The same list serves as the
    // expected question, as the consent and as the expected result of the agreed removal.
    const std::vector<std::string> listed = {dir + "/chihuahua.exe", dir + "/Chihuahua-License.txt",
                                       path_utf8(profile())};
    EXPECT_EQ(unreal_unrecorded_files(l, path_utf8(game)), listed);
    // The files themselves count as an installed mod, although no record speaks for them. If they
    // did not, the user would have no way to ask for their removal.
    EXPECT_TRUE(has_any_hub_mod_installed(l.key, path_utf8(game)));

    // Called without consent: the files stay, they are reported as left, and nothing is counted as
    // a failure, because leaving them is the right outcome.
    const LaneRemovalResult kept = remove_unreal_uevr_files(l, path_utf8(game));
    EXPECT_TRUE(kept.removed.empty());  // nothing is reported as removed that stayed
    EXPECT_TRUE(kept.failed.empty());
    EXPECT_EQ(kept.left_unrecorded, listed);
    EXPECT_EQ(read_file(game / "chihuahua.exe"), "EARLIER HUB");
    EXPECT_EQ(read_file(profile() / "config.txt"), "EARLIER PROFILE");
    EXPECT_TRUE(has_any_hub_mod_installed(l.key, path_utf8(game)));  // the button stays: they are there

    // The consent repeats the listed paths, as after the user's Yes. Now they are removed, and the
    // lane no longer counts as having a mod.
    const LaneRemovalResult agreed = remove_unreal_uevr_files(l, path_utf8(game), UnrecordedConsent(listed));
    EXPECT_EQ(agreed.removed, listed);
    EXPECT_TRUE(agreed.left_unrecorded.empty());
    EXPECT_FALSE(fs::exists(game / "chihuahua.exe"));
    EXPECT_FALSE(fs::exists(profile()));
    EXPECT_FALSE(has_any_hub_mod_installed(l.key, path_utf8(game)));

    // The hub's own install is recorded: nothing to ask, its profile carries the marker.
    write_file(game / "openvr_api.dll", "GAME'S OWN");
    install_chihuahua_from_file(path_utf8(game), path_utf8(chihuahua_zip()));
    install_unreal_profile_from_file(l, path_utf8(zip(ZipBuilder().file("config.txt", "C"))));
    EXPECT_TRUE(fs::exists(profile() / PROFILE_HUB_MARKER));
    // After a real install the list is empty, so the removal below needs no consent to take
    // everything the hub placed.
    EXPECT_TRUE(unreal_unrecorded_files(l, path_utf8(game)).empty());
    const LaneRemovalResult own = remove_unreal_uevr_files(l, path_utf8(game));
    EXPECT_TRUE(own.left_unrecorded.empty());
    EXPECT_FALSE(fs::exists(profile()));
    EXPECT_EQ(read_file(game / "openvr_api.dll"), "GAME'S OWN");
}

// The removal keeps the player's file in the profile folder without the marker: the install again
// takes that folder back with the file in it, asking nothing, and the next removal keeps it again.
TEST_P(UnrealLaneTest, AProfileFolderTheHubsRemovalLeftIsTakenBackWithThePlayersFilesInIt) {
    const UnrealLaneSpec& l = lane();
    if (l.extras) GTEST_SKIP() << "a row with its own parts has its lane's own removal test";
    const fs::path game = make_game(l.key);
    const fs::path z = zip(ZipBuilder().file("config.txt", "C"));
    install_unreal_profile_from_file(l, path_utf8(z));
    // A file the hub did not install, put into its profile by the player. The first removal has to
    // leave the folder standing for it.
    write_file(profile() / "mine.txt", "MINE");
    const LaneRemovalResult first = remove_unreal_uevr_files(l, path_utf8(game));
    EXPECT_TRUE(first.failed.empty());
    ASSERT_EQ(read_file(profile() / "mine.txt"), "MINE");
    // The marker goes although the folder stays, because what is left inside belongs to the
    // player.
    ASSERT_FALSE(fs::exists(profile() / PROFILE_HUB_MARKER));
    // Not a folder this Hub did not make: neither the install's question nor the uninstall's list names it.
    EXPECT_FALSE(is_unmarked_profile_folder(path_utf8(profile())));
    // A folder without a marker would normally be listed here. This one is not, since the hub
    // knows that its own removal left it.
    EXPECT_TRUE(unreal_unrecorded_files(l, path_utf8(game)).empty());

    // No consent is passed, so a question about this folder would show up as an error.
    EXPECT_NO_THROW(install_unreal_profile_from_file(l, path_utf8(z)));
    EXPECT_TRUE(fs::exists(profile() / PROFILE_HUB_MARKER));
    EXPECT_EQ(read_file(profile() / "mine.txt"), "MINE");
    EXPECT_EQ(read_file(profile() / "config.txt"), "C");
    // An empty path means that no copy was set aside: the player's file stays inside the profile
    // and the folder does not count as an earlier one of the user's.
    EXPECT_EQ(kept_folder_copy(profile_hub_folder(path_utf8(profile()))), "");
    const LaneRemovalResult second = remove_unreal_uevr_files(l, path_utf8(game));
    EXPECT_TRUE(second.failed.empty());
    EXPECT_TRUE(second.left_unrecorded.empty());
    // The file is still told apart from the hub's after the second install. If that install had
    // recorded it as its own, this removal would delete it.
    EXPECT_EQ(second.profile_changes.files, std::vector<std::string>{path_utf8(normal_form(profile() / "mine.txt"))});
    EXPECT_EQ(test::snapshot_tree(profile()), (std::map<std::string, std::string>{{"mine.txt", "MINE"}}));
}

// The injector is started with the game's program as its first argument, followed by the delay in
// seconds and the build to use. Both paths are put together from the game folder with backslashes.
TEST_P(UnrealLaneTest, LaunchCommandLine) {
    const UnrealLaneSpec& l = lane();
    const UnrealLaunchCommand c = unreal_launch_command(l, "C:\\Games\\X", 45);
    EXPECT_EQ(c.program, "C:\\Games\\X\\chihuahua.exe");
    EXPECT_EQ(c.args, (std::vector<std::string>{"C:\\Games\\X\\" + l.root_exe(), "--delay", "45", "--uevr-build",
                                          "Nightly"}));
    EXPECT_EQ(c.working_dir, "C:\\Games\\X");
    const int fallback = l.key == std::string("HL") ? 45 : 20;  // Hogwarts takes long to load its shaders
    // A saved delay is used only if it is a number the lane offers. With nothing saved, with 60,
    // or with "30" stored as text, the row's default applies: 45 for HL and 20 for the others.
    EXPECT_EQ(read_unreal_delay(l, Json()), fallback);
    EXPECT_EQ(read_unreal_delay(l, 10), 10);
    EXPECT_EQ(read_unreal_delay(l, 60), fallback);
    EXPECT_EQ(read_unreal_delay(l, "30"), fallback);
}

TEST_P(UnrealLaneTest, DownloadSearchTakesTheNewestValidArchive) {
    const UnrealLaneSpec& l = lane();
    if (!takes_browser_copies(l)) GTEST_SKIP() << "the row's own rule is tested with its lane";
    // The decoy has an allowed name and is the newest file of the three, but holds no marker. A
    // search that went by name and time alone would pick it.
    zip(ZipBuilder().file("readme.md", "x"), stem(l) + " (9).zip");  // right name, no profile
    const fs::path older = zip(ZipBuilder().file("config.txt", "x"), stem(l) + " (1).zip");
    const fs::path newer = zip(ZipBuilder().file("config.txt", "y"));
    // The times are set by hand, since files written one right after another could get the same
    // time. The valid archives are now two hours and one hour old, so the second is the expected
    // answer.
    fs::last_write_time(older, fs::file_time_type::clock::now() - std::chrono::hours(2));
    fs::last_write_time(newer, fs::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_EQ(find_downloaded_unreal_profile_zip(l), std::optional<std::string>(normalize_path(path_utf8(newer))));
    const std::vector<std::string> dirs = unreal_manual_search_dirs(l);
    // Three folders are searched. The last is the lane's own folder below the hub's downloads.
    ASSERT_EQ(dirs.size(), 3u);
    EXPECT_EQ(dirs[2], normalize_path(path_utf8(local_app_data() / "ORVANDEL'S VR HUB" / "Downloads" /
                                          l.temp_download_folder)));
}

TEST_P(UnrealLaneTest, CleanupSparesTheInjectorCacheAndBareExecutables) {
    const UnrealLaneSpec& l = lane();
    // Accepts whatever file it is given, so a file that stays was spared by the clean-up's own
    // rules and not by the validator.
    const auto accept = [](const std::string&) { return ValidationResult{true, {}}; };
    const std::string cached = cache_chihuahua_source(path_utf8(chihuahua_zip()));
    // The cached injector serves all lanes that use it. One lane's clean-up must leave it, or the
    // others would have to download it again.
    EXPECT_EQ(cleanup_installed_unreal_zip(l, cached, accept).reason, "shared_chihuahua_cache_preserved");
    // Only what lies in the hub's downloads folder goes; a lane that cleans any extension
    // deletes a bare executable there too.
    const fs::path lane_folder = hub_downloads() / l.temp_download_folder;
    write_file(lane_folder / "chihuahua.exe", "MZ");
    // An empty list of extensions means that the lane sets no limit, so the bare program file is
    // deleted. With a list it stays, and the row's own reason is given.
    const bool any_extension = l.component().cleanup.allowed_extensions.empty();
    EXPECT_EQ(cleanup_installed_unreal_zip(l, path_utf8(lane_folder / "chihuahua.exe"), accept).reason,
              any_extension ? "deleted" : l.component().cleanup.extension_reason);
    const fs::path used = lane_folder / l.profile_zip_name;
    ZipBuilder().file("config.txt", "x").write(used);
    // The same kind of archive as the user's below, but it lies in the hub's downloads folder, so
    // it is deleted after use. The place decides, not the content.
    EXPECT_TRUE(cleanup_installed_unreal_zip(l, path_utf8(used), accept).deleted);
    // The user's own download stays.
    const fs::path users = zip(ZipBuilder().file("config.txt", "x"));
    EXPECT_EQ(cleanup_installed_unreal_zip(l, path_utf8(users), accept).reason, CLEANUP_USER_DOWNLOAD_KEPT);
    EXPECT_TRUE(fs::exists(users));
}

// The lane's key becomes the end of the test's name, so a failure shows its row directly.
// GoogleTest accepts letters, digits and underscores there, and the keys have to be unique.
INSTANTIATE_TEST_SUITE_P(EveryRow, UnrealLaneTest, ::testing::ValuesIn(all_keys()),
                         [](const auto& info) { return info.param; });
INSTANTIATE_TEST_SUITE_P(EveryRow, UnrealEveryRowTest, ::testing::ValuesIn(every_row()),
                         [](const auto& info) { return info.param; });

// ---------------------------------------------------------------- name rules of other rows

TEST(UnrealNameRules, EveryKindOfRule) {
    // Another row serves as the base for the parts that the rules do not touch. That is why the
    // refusal at the end of the test speaks of Returnal although the archive is named otherwise.
    const UnrealLaneSpec& base = *find_unreal_lane("RETURNAL");
    auto with = [&](ProfileNameRule rule, const char* zip_name) {
        // A copy of the row is changed, so the shared table stays as it is for the tests that
        // follow.
        UnrealLaneSpec s = base;
        s.name_rule = rule;
        s.profile_zip_name = zip_name;
        return s;
    };
    UnrealLaneSpec strict = with(ProfileNameRule::StrictSingleSpace, "Subnautica2-Win64-Shipping.zip");
    UnrealLaneSpec exact = with(ProfileNameRule::Exact, "Endeavor-Win64-Shipping.zip");
    UnrealLaneSpec multi = with(ProfileNameRule::MultiStem, "HogwartsLegacy.zip");
    // The rule for several stems reads this list, which holds a second spelling beside the
    // archive's own name. Copies with a number are accepted for both.
    multi.accepted_names = {"HogwartsLegacy.zip", "HogewartsLegacy.zip"};
    UnrealLaneSpec words = with(ProfileNameRule::ContainsWords, "AtomicHeart-Win64-Shipping.zip");
    // All words must occur in the name, in any letter case, and the extension must be one of the
    // listed ones.
    words.name_words = {"atomic", "heart"};
    words.archive_extensions = {".zip", ".rar"};
    struct Case {
        const UnrealLaneSpec* lane;
        const char* name;
        bool allowed;
    };
    // The strict rule wants exactly one space before the bracket and none after it, so "(2)"
    // without a space, with two spaces, or followed by a space fails. The exact rule ignores
    // letter case but takes no copies. With the words rule "Atomic_Heart profile v2.rar" passes,
    // "Atomic.zip" lacks a word, and "AtomicHeart.7z" has both words but the wrong extension.
    for (const Case& c : std::vector<Case>{
             {&strict, "Subnautica2-Win64-Shipping.zip", true},
             {&strict, "Subnautica2-Win64-Shipping (2).zip", true},
             {&strict, "subnautica2-win64-shipping (2).ZIP", true},
             {&strict, "Subnautica2-Win64-Shipping(2).zip", false},
             {&strict, "Subnautica2-Win64-Shipping  (2).zip", false},
             {&strict, "Subnautica2-Win64-Shipping (2) .zip", false},
             {&exact, "endeavor-win64-shipping.ZIP", true},
             {&exact, "Endeavor-Win64-Shipping (1).zip", false},
             {&multi, "HogewartsLegacy (3).zip", true},
             {&multi, "HogwartsLegacy.zip", true},
             {&multi, "Hogwarts.zip", false},
             {&words, "Atomic_Heart profile v2.rar", true},
             {&words, "AtomicHeart-Win64-Shipping (1).zip", true},
             {&words, "Atomic.zip", false},
             {&words, "AtomicHeart.7z", false},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unreal_profile_zip_name_allowed(*c.lane, c.name), c.allowed);
    }
    // The exact rule's refusal names no browser copies.
    EXPECT_EQ(looks_like_unreal_profile_zip(exact, "").reason, "The selected Returnal profile file is not a ZIP file.");
}

// A disabled row can still be found by its key, so its install and removal are tested like the
// others, but it must be missing from the list of enabled keys.
TEST(UnrealLanes, DisabledRowsStayOutOfTheWindow) {
    EXPECT_FALSE(find_unreal_lane("VOIDBREAKER")->enabled);
    EXPECT_FALSE(find_unreal_lane("BLOODLINES2")->enabled);
    const std::vector<std::string> enabled = enabled_unreal_lane_keys();
    // Looks for each key by itself instead of comparing whole lists, so the order of the enabled
    // lanes is free to change.
    for (const char* key :
         {"RETURNAL", "SUB2", "GTASA", "ROBOCOP", "ALIENSFE", "DI2", "HL", "SYSSHOCK", "ATOMIC", "BL3", "TREPANG2", "SWJO"})
        EXPECT_NE(std::find(enabled.begin(), enabled.end(), key), enabled.end()) << key;
    for (const char* key : {"VOIDBREAKER", "BLOODLINES2"})
        EXPECT_EQ(std::find(enabled.begin(), enabled.end(), key), enabled.end()) << key;
    EXPECT_EQ(find_unreal_lane("RETURNAL")->binaries_folder(), "Returnal\\Binaries");
    EXPECT_EQ(find_unreal_lane("BLOODLINES2")->root_exe(), "Bloodlines2.exe");
}

// The pattern's flow rules of rows that once had theirs in the shared panel rules.
TEST(UnrealFlowRules, ReadyAndDetectStepOfThePatternRows) {
    using Keys = std::set<std::string>;
    const Keys delays = {"sh2_delay_10", "sh2_delay_20", "sh2_delay_30", "di2_delay_45"};
    // Takes the first set by value and returns it enlarged, so `delays` can be joined to both sets
    // below unchanged.
    auto join = [](Keys a, const Keys& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    // The controls of a finished setup: launch, help, removal and the profile update. The delay
    // buttons and the open-folder button are in both sets, while the manual links belong to the
    // detect step alone.
    const Keys ready = join({"sh2_launch", "sh2_help", "sh2_open_folder", "sh2_full_uninstall", "atomic_morlith_afw",
                             "sh2_profile_update"},
                            delays);
    const Keys detect = join({"sh2_manual_links", "sh2_open_folder"}, delays);
    for (const char* key : {"SYSSHOCK", "ATOMIC", "BL3", "TREPANG2"}) {
        const UnrealLaneSpec& l = *find_unreal_lane(key);
        // The sets are compared as a whole, so a control too many fails as well as a missing one.
        EXPECT_EQ(unreal_flow_visibility(l, {.has_root = true, .ready = true, .step = STEP_READY}).visible, ready)
            << key;
        EXPECT_EQ(unreal_flow_visibility(l, {.has_root = true, .step = STEP_DETECT_PROFILE}).visible, detect) << key;
    }
}

// ---------------------------------------------------------------- release lookup

Json release(const std::string& tag, const std::string& published, const Json& assets, bool draft = false,
             bool prerelease = false) {
    // An empty tag gives an empty name too, which makes a release that can only be called by the
    // fallback words.
    return Json{{"name", tag.empty() ? "" : "Release " + tag},
                {"tag_name", tag},
                {"html_url", "https://github.com/uevr-profiles/Returnal-UEVR/releases/tag/" + tag},
                {"published_at", published},
                {"draft", draft},
                {"prerelease", prerelease},
                {"assets", assets}};
}

Json asset(const std::string& name, const std::string& updated = "2025-01-01T00:00:00Z") {
    // All assets get the same update time unless a test gives another, so that time decides
    // nothing until a case wants it to.
    return Json{{"name", name}, {"updated_at", updated}, {"browser_download_url", "https://x/" + name}};
}

// The newest release that holds the row's archive wins, by its publishing date. Drafts are left
// out and pre-releases are not.
TEST(UnrealProfileRelease, PicksTheNewestReleaseWithTheArchive) {
    const UnrealLaneSpec& l = *find_unreal_lane("RETURNAL");
    const Json zip = Json::array({asset("Returnal-Win64-Shipping.zip")});
    struct Case {
        const char* what;
        Json releases;
        std::string tag;
        std::string release_name;
    };
    // The dates show which rule decides. The draft of May loses to a release of January, and the
    // pre-release of March beats January. With equal publishing dates the asset updated in
    // February wins over the one of 1 January, and if those are equal too, the first in the list
    // stays. The September release has no matching asset, so the January one is taken.
    const std::vector<Case> cases = {
        {"draft skipped", Json::array({release("d", "2025-05-01T00:00:00Z", zip, true), release("p", "2025-01-01T00:00:00Z", zip)}),
         "p", "Release p"},
        {"newest pre-release kept",
         Json::array({release("old", "2025-01-01T00:00:00Z", zip), release("pre", "2025-03-01T00:00:00Z", zip, false, true)}),
         "pre", "Release pre"},
        {"later asset wins a tie",
         Json::array({release("a", "2025-01-01T00:00:00Z", zip),
                      release("b", "2025-01-01T00:00:00Z",
                              Json::array({asset("Returnal-Win64-Shipping.zip", "2025-02-01T00:00:00Z")}))}),
         "b", "Release b"},
        {"full tie keeps the first",
         Json::array({release("first", "2025-01-01T00:00:00Z", zip), release("second", "2025-01-01T00:00:00Z", zip)}),
         "first", "Release first"},
        {"other assets ignored",
         Json::array({release("new", "2025-09-01T00:00:00Z", Json::array({asset("Source.zip")})),
                      release("old", "2025-01-01T00:00:00Z", zip)}),
         "old", "Release old"},
        {"no name and tag", Json::array({release("", "2025-01-01T00:00:00Z", zip)}), "latest", "latest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProfileReleaseMetadata m = pick_latest_profile_release(l, c.releases);
        EXPECT_TRUE(m.resolved);
        EXPECT_EQ(m.tag_name, c.tag);
        EXPECT_EQ(m.release_name, c.release_name);
    }
    const ProfileReleaseMetadata spelled = pick_latest_profile_release(
        l, Json::array({release("x", "2025-01-01T00:00:00Z", Json::array({asset("returnal-win64-shipping.ZIP")}))}));
    // The asset is matched without regard to letter case, but reported as the release spells it.
    EXPECT_EQ(spelled.asset_name, "returnal-win64-shipping.ZIP");

    // With no release found the result still carries the row's fallback tag, so the window has
    // something to show beside the error.
    const ProfileReleaseMetadata none = pick_latest_profile_release(l, Json::array());
    EXPECT_FALSE(none.resolved);
    EXPECT_EQ(none.error, "No current release containing Returnal-Win64-Shipping.zip was found.");
    EXPECT_EQ(none.tag_name, "1.0_IK");
    // An object instead of a list is how an error answer from the server looks, so it gets a
    // message of its own.
    EXPECT_EQ(pick_latest_profile_release(l, Json::object()).error, "GitHub returned an unexpected releases response.");
}

// The members that differ from the pattern: Atomic Heart names a release without name and tag by
// its own pair; Hogwarts Legacy names both archives it looks for when none is found.
TEST(UnrealProfileRelease, TheMembersOwnWordsForANamelessReleaseAndNoRelease) {
    // The name and the tag are missing here altogether, unlike the empty texts in the test above.
    // Both must lead to the fallback words.
    const Json nameless_release = Json{{"published_at", "2025-01-01T00:00:00Z"}};
    const auto nameless = [&](const std::string& asset_name) {
        Json r = nameless_release;
        r["assets"] = Json::array({asset(asset_name)});
        return Json::array({r});
    };
    struct Case {
        const char* key;
        Json releases;
        std::string release_name, tag, error;
    };
    // HL finds its archive under the second accepted name, and names both when there is none.
    // ATOMIC has one pair for a nameless release and uses its plain tag for both fields when no
    // release is found at all.
    const Case cases[] = {
        {"ATOMIC", nameless("AtomicHeart-Win64-Shipping.zip"), "AH_UEVR version 1.0.4", "v1.0.4", ""},
        {"RETURNAL", nameless("Returnal-Win64-Shipping.zip"), "latest", "latest", ""},
        {"HL", nameless("HogewartsLegacy.zip"), "latest", "latest", ""},
        {"HL", Json::array(), "v1.08c", "v1.08c",
         "No current release containing HogwartsLegacy.zip or HogewartsLegacy.zip was found."},
        {"ATOMIC", Json::array(), "v1.0.4", "v1.0.4",
         "No current release containing AtomicHeart-Win64-Shipping.zip was found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.releases.dump());
        const ProfileReleaseMetadata m = pick_latest_profile_release(*find_unreal_lane(c.key), c.releases);
        // A result is resolved exactly when it has no error, so the expected flag follows from the
        // expected text.
        EXPECT_EQ(m.resolved, c.error.empty());
        EXPECT_EQ(m.release_name, c.release_name);
        EXPECT_EQ(m.tag_name, c.tag);
        EXPECT_EQ(m.error, c.error);
    }
}

// Sends the lookup to a server on this machine, so the requests can be counted and the answers
// chosen.
class UnrealReleaseLookupTest : public test::UevrTest {
protected:
    void SetUp() override {
        test::UevrTest::SetUp();
        clear_profile_release_cache();
        // The variable is set before the seams are reloaded, because the reload is what makes the
        // program take up the new address.
        set_env("ORVANDEL_HUB_TEST_ORIGIN", server.origin());
        platform::reload_seams();
    }
    void TearDown() override {
        clear_profile_release_cache();
        test::UevrTest::TearDown();
        // Reloaded after the base class has finished, so that the seams are read from the
        // environment it leaves and not from the one this test set up.
        platform::reload_seams();
    }
    test::LoopbackServer server;
};

// get_profile_release_metadata gives back what the last lookup left and sends nothing itself,
// while resolve_latest_profile_release asks the server. A failure is kept in the same way as a
// find.
TEST_F(UnrealReleaseLookupTest, AskedOnceAndKeptWithItsFailure) {
    const UnrealLaneSpec& l = *find_unreal_lane("RETURNAL");
    const std::string path = "/repos/uevr-profiles/Returnal-UEVR/releases";
    // Before the first lookup there is a fixed message instead of a request. The count of one
    // request further down confirms that this call sent none.
    EXPECT_EQ(get_profile_release_metadata(l).error, "Not resolved in this Hub session.");

    server.serve_json(path, Json::array({release("v2", "2025-01-01T00:00:00Z",
                                           Json::array({asset("Returnal-Win64-Shipping.zip")}))})
                                .dump());
    const ProfileReleaseMetadata found = resolve_latest_profile_release(l);
    EXPECT_TRUE(found.resolved);
    EXPECT_EQ(get_profile_release_display(l, found), "Release v2");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("User-Agent"), "ZOVOZEROV-AZ-IZO-Returnal-Profile");
    EXPECT_EQ(requests[0].header("Accept"), "application/vnd.github+json");
    EXPECT_EQ(requests[0].header("X-GitHub-Api-Version"), "2022-11-28");
    EXPECT_EQ(safe_profile_release_page(l, found),
              "https://github.com/uevr-profiles/Returnal-UEVR/releases/tag/v2");

    // From here on the same path answers with status 403. The next lookup must ask again and
    // replace the earlier find, so the stored result does not hide the failure.
    server.serve_json(path, R"({"message": "API rate limit exceeded"})", 403);
    const ProfileReleaseMetadata failed = resolve_latest_profile_release(l);
    EXPECT_FALSE(failed.resolved);
    EXPECT_EQ(failed.tag_name, "1.0_IK");
    EXPECT_FALSE(failed.error.empty());
    EXPECT_EQ(get_profile_release_metadata(l).error, failed.error);
    // Without a release name from the server the display falls back to the row's own tag.
    EXPECT_EQ(get_profile_release_display(l, failed), "1.0_IK");
}

// The page's address comes from the server's answer and is opened in the user's browser, so it is
// used only if it lies below the repository's own releases on the expected host. Otherwise the
// row's fixed page opens.
TEST(UnrealProfileRelease, OnlyTheRepositorysOwnPagesOpen) {
    const UnrealLaneSpec& l = *find_unreal_lane("RETURNAL");
    const std::string fixed = profile_release_page(l);
    ProfileReleaseMetadata m;
    // The refused ones differ in one part at a time: plain http, a host that merely begins like
    // the right one, another owner, a path that climbs out with "..", and an address that is no
    // web page.
    for (const auto& [page, opens] : std::vector<std::pair<std::string, bool>>{
             {"https://github.com/uevr-profiles/Returnal-UEVR/releases/tag/v2", true},
             {"http://github.com/uevr-profiles/Returnal-UEVR/releases/tag/v2", false},
             {"https://github.com.evil/uevr-profiles/Returnal-UEVR/releases", false},
             {"https://github.com/someone-else/Returnal-UEVR/releases", false},
             {"https://github.com/uevr-profiles/Returnal-UEVR/../../x", false},
             {"javascript:alert(1)", false},
         }) {
        SCOPED_TRACE(page);
        m.release_page = page;
        EXPECT_EQ(safe_profile_release_page(l, m), opens ? page : fixed);
    }
    // The fixed page is built from the row's own source, which need not be on GitHub.
    EXPECT_EQ(profile_release_page(*find_unreal_lane("BLOODLINES2")),
              "https://codeberg.org/uevr-profiles/Bloodlines2-UEVR/releases");
}

}  // namespace
}  // namespace hub
