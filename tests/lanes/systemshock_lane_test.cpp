// System Shock's own parts: the profile's paks copied into the game through a restore
// point (a game pak they replace comes back with the removal), the manifest, the exact
// name rule, either executable name and the ready test without a licence.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/app_paths.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "core/restore_point.h"
#include "core/writers/json_file.h"
#include "lanes/lane_backends.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/systemshock_lane.h"
#include "lanes/unreal/unreal_extras.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_profile.h"
#include "lanes/unreal/unreal_setup_install.h"
#include "platform/platform.h"
#include "support/kill_at_step.h"
#include "support/zip_builder.h"
#include "uevr_fixture.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;
using test::ZipBuilder;

// Builds on the UEVR fixture's game, download and app data folders, and adds what is particular to
// this lane: where its profile lives and where the game keeps its paks.
class SystemShockTest : public test::UevrTest {
protected:
    // An override replaces the base SetUp, so the base one is called by hand; without it the
    // fixture's own preparation would be skipped.
    void SetUp() override {
        test::UevrTest::SetUp();
        register_lane_backends();
    }
    // The lookup result is dereferenced at once, so the key has to name a known Unreal lane.
    const UnrealLaneSpec& lane() const { return *find_unreal_lane("SYSSHOCK"); }
    fs::path profile() const { return roaming_app_data() / "UnrealVRMod" / "SystemReShock-Win64-Shipping"; }
    fs::path paks(const fs::path& game) const { return game / "SystemShock" / "Content" / "Paks"; }
    // The default name is the one the lane's name rule accepts. Calling this again with the same
    // name replaces the ZIP in the downloads folder, which the tests that install a second profile
    // rely on.
    fs::path profile_zip(const ZipBuilder& z, const std::string& name = "SystemReShock-Win64-Shipping.zip") {
        const fs::path p = downloads() / name;
        z.write(p);
        return p;
    }
    // What the install worker does with the profile: the pattern's install, then the lane's steps.
    Json install(const fs::path& zip, const fs::path& game) {
        // The order matters: the extra step is given the game folder but not the ZIP, so it takes
        // the paks from the profile folder that this line has just filled.
        install_unreal_profile_from_file(lane(), path_utf8(zip));
        return lane().extras->install_extra(path_utf8(game), Json::object());
    }
};

TEST_F(SystemShockTest, ProfilePaksAreCopiedTrackedAndTakenBack) {
    const fs::path game = make_game("SYSSHOCK");
    // a.pak is in both the game and the profile, so it exercises overwriting and putting back.
    // game.pak is in the game alone and has to come through untouched, and B.pak arrives as a new
    // file.
    write_file(paks(game) / "a.pak", "GAME'S OWN a.pak");
    write_file(paks(game) / "game.pak", "GAME");
    const Json extra = install(profile_zip(ZipBuilder()
                                               .file("paks/B.pak", "PROFILE B")
                                               .file("paks/a.pak", "PROFILE a")
                                               .file("paks/note.txt", "NOTE")),
                               game);
    // A profile whose only folder is "paks" installs unwrapped: "paks" is a marker.
    EXPECT_TRUE(is_unreal_profile_installed(lane()));
    EXPECT_EQ(read_file(paks(game) / "B.pak"), "PROFILE B");
    EXPECT_EQ(read_file(paks(game) / "a.pak"), "PROFILE a");
    EXPECT_FALSE(fs::exists(paks(game) / "note.txt"));
    // The list sits in the game's root, not beside the paks. B.pak comes before a.pak in it, which
    // agrees with byte order ('B' is 66, 'a' is 97); a sort that ignores case would swap them and
    // fail the comparison.
    const Json manifest = load_json_file(path_utf8(game / ".orvandel_systemshock_paks.json"), Json());
    // The parentheses around the expected value keep the commas inside its braces from splitting
    // it into several macro arguments.
    EXPECT_EQ(manifest, (Json{{"installed_by", "ORVANDEL'S VR HUB"},
                              {"game_key", "SYSSHOCK"},
                              {"files", {"B.pak", "a.pak"}}}));
    // copied_paks is a string holding JSON text, not a JSON array, so it is compared with a raw
    // string and its exact spacing counts.
    EXPECT_EQ(extra["event"]["copied_paks"], R"(["B.pak","a.pak"])");
    EXPECT_EQ(extra["install_log"][0], "System Shock: Copied 2 profile PAK file(s) to the game Paks folder.");
    EXPECT_TRUE(is_systemshock_profile_paks_installed(path_utf8(game)));

    ZipBuilder().file("chihuahua.exe", "MZ").write(downloads() / "chihuahua.zip");
    install_chihuahua_from_file(path_utf8(game), path_utf8(downloads() / "chihuahua.zip"));
    // fs::remove does not fail on an absent file, so this line leaves no licence there whether or
    // not the injector's install wrote one.
    fs::remove(game / CHIHUAHUA_LICENSE_FILE);
    EXPECT_TRUE(is_unreal_uevr_ready(lane(), path_utf8(game)));  // no licence needed
    fs::remove(paks(game) / "B.pak");                               // a copied pak gone by hand
    // The two checks part here: the pak check wants the listed paks on disk, while readiness goes
    // by the profile and the injector and stays true without B.pak.
    EXPECT_FALSE(is_systemshock_profile_paks_installed(path_utf8(game)));
    EXPECT_TRUE(is_unreal_uevr_ready(lane(), path_utf8(game)));

    // B.pak is already gone at this point, so the removal must also accept a recorded file that is
    // missing and not report it as failed.
    const LaneRemovalResult removal = remove_unreal_uevr_files(lane(), path_utf8(game));
    // The streamed text is evaluated only when the check fails, which means failed has an entry,
    // so front() is not called on an empty vector.
    EXPECT_TRUE(removal.failed.empty()) << removal.failed.front();
    EXPECT_EQ(read_file(paks(game) / "a.pak"), "GAME'S OWN a.pak");  // the replaced pak came back
    EXPECT_EQ(read_file(paks(game) / "game.pak"), "GAME");
    EXPECT_FALSE(fs::exists(paks(game) / "B.pak"));
    EXPECT_FALSE(fs::exists(game / ".orvandel_systemshock_paks.json"));
    EXPECT_FALSE(fs::exists(profile()));
    EXPECT_TRUE(fs::exists(game / "SystemShock.exe"));
    EXPECT_FALSE(fs::exists(game / "Backup"));
}

// Paks an earlier version copied and listed without a restore point: the full uninstall
// lists them; kept, they stay listed (and so tracked) in a list that goes in through a restore
// point, also when a removal before took the list back; agreed, they and the list go.
TEST_F(SystemShockTest, ListedPaksWithoutARestorePointGoOnlyWhenTheUserAgrees) {
    const fs::path game = make_game("SYSSHOCK");
    write_file(paks(game) / "vr.pak", "EARLIER HUB");
    write_file(paks(game) / "game.pak", "GAME");
    // Of the three listed names one counts. gone.pak is not on disk, and notes.txt is neither on
    // disk nor a pak, so vr.pak alone is expected below.
    save_json_file(path_utf8(game / ".orvandel_systemshock_paks.json"),
                   Json{{"installed_by", "ORVANDEL'S VR HUB"}, {"game_key", "SYSSHOCK"},
                        {"files", {"vr.pak", "gone.pak", "notes.txt"}}});
    // The paths are compared as plain strings, so the expected one is built from the normalized
    // Paks folder; another spelling of the same path would not match.
    const std::string vr = path_utf8(to_path(normalize_path(path_utf8(paks(game)))) / "vr.pak");
    EXPECT_EQ(systemshock_unrecorded_paks(path_utf8(game)), std::vector<std::string>{vr});
    const std::vector<std::string> all = unreal_unrecorded_files(lane(), path_utf8(game));
    // The lane's list may name other unrecorded files too, so this looks for the pak in it instead
    // of comparing the whole list.
    EXPECT_NE(std::find(all.begin(), all.end(), vr), all.end());

    // No consent is passed, so the pak is reported in left_unrecorded and stays on disk; that is
    // not a failure.
    const LaneRemovalResult kept = remove_unreal_uevr_files(lane(), path_utf8(game));
    EXPECT_EQ(kept.left_unrecorded, std::vector<std::string>{vr});
    EXPECT_TRUE(kept.failed.empty());
    EXPECT_EQ(read_file(paks(game) / "vr.pak"), "EARLIER HUB");
    const Json list = load_json_file(path_utf8(game / ".orvandel_systemshock_paks.json"), Json());
    // The kept list is written anew from what is still there: three names went in, and vr.pak is
    // the one that remains.
    EXPECT_EQ(list["files"], Json::array({"vr.pak"}));
    EXPECT_TRUE(is_systemshock_profile_paks_installed(path_utf8(game)));
    // Without a restore point this gives a null Json, so looking up a key in it yields null and
    // the comparison fails with a readable message instead of reading a manifest that is not
    // there.
    const auto recorded_list = [&] {
        if (!manifest_exists(path_utf8(game), SYSTEM_SHOCK_PAKS_COMPONENT_KEY)) return Json();
        return load_json_file(get_restore_manifest_path(path_utf8(game), SYSTEM_SHOCK_PAKS_COMPONENT_KEY), Json());
    };
    // A list was already in the game when the kept one was written, so the restore point records
    // it as overwritten and holds the earlier version, not as a new file.
    EXPECT_EQ(recorded_list()["overwritten_files"], Json::array({".orvandel_systemshock_paks.json"}));

    // Kept again: the restore point puts the earlier list back, the kept one goes in anew.
    const LaneRemovalResult again = remove_unreal_uevr_files(lane(), path_utf8(game));
    EXPECT_EQ(again.left_unrecorded, std::vector<std::string>{vr});
    EXPECT_TRUE(again.failed.empty());
    // The restored list has its three names again, and the second pass narrows it to vr.pak just
    // as the first did, so repeated refusals end in the same state.
    EXPECT_EQ(load_json_file(path_utf8(game / ".orvandel_systemshock_paks.json"), Json())["files"],
              Json::array({"vr.pak"}));
    EXPECT_EQ(recorded_list()["overwritten_files"], Json::array({".orvandel_systemshock_paks.json"}));

    // Consent is given per file by full path, in the same spelling that left_unrecorded returned.
    const LaneRemovalResult agreed = remove_unreal_uevr_files(lane(), path_utf8(game), UnrecordedConsent({vr}));
    EXPECT_TRUE(agreed.left_unrecorded.empty());
    EXPECT_NE(std::find(agreed.removed.begin(), agreed.removed.end(), vr), agreed.removed.end());
    EXPECT_FALSE(fs::exists(paks(game) / "vr.pak"));
    EXPECT_FALSE(fs::exists(game / ".orvandel_systemshock_paks.json"));
    EXPECT_EQ(read_file(paks(game) / "game.pak"), "GAME");
    // The restore point held the earlier three-name list. Agreeing must end with that list gone as
    // well, not put back, and with no empty backup folder.
    EXPECT_FALSE(fs::exists(game / "Backup"));
}

// A list the hub's restore point holds as new goes with the restore; the kept list that follows
// is recorded too, never left as a file no record names.
TEST_F(SystemShockTest, AKeptListAfterTheRestoreIsRecorded) {
    const fs::path game = make_game("SYSSHOCK");
    write_file(paks(game) / "vr.pak", "EARLIER HUB");
    const fs::path zip = profile_zip(ZipBuilder().file("paks/B.pak", "PROFILE B"));
    // This install records both B.pak and the list as new files in the restore point, which is
    // what sets this test apart from the one above.
    install(zip, game);
    // An earlier version listed its own pak beside the hub's list.
    save_json_file(path_utf8(game / ".orvandel_systemshock_paks.json"),
                   Json{{"installed_by", "ORVANDEL'S VR HUB"}, {"game_key", "SYSSHOCK"}, {"files", {"B.pak", "vr.pak"}}});
    // The two listed paks part ways: B.pak is recorded and goes with the restore, while vr.pak has
    // no record and stays because nobody agreed to its removal.
    const LaneRemovalResult kept = remove_unreal_uevr_files(lane(), path_utf8(game));
    const std::string vr = path_utf8(to_path(normalize_path(path_utf8(paks(game)))) / "vr.pak");
    EXPECT_EQ(kept.left_unrecorded, std::vector<std::string>{vr});
    EXPECT_FALSE(fs::exists(paks(game) / "B.pak"));
    EXPECT_EQ(load_json_file(path_utf8(game / ".orvandel_systemshock_paks.json"), Json())["files"],
              Json::array({"vr.pak"}));
    // An ASSERT, because the next line loads this manifest and the checks after it would mean
    // nothing without it.
    ASSERT_TRUE(manifest_exists(path_utf8(game), SYSTEM_SHOCK_PAKS_COMPONENT_KEY));
    const Json m = load_json_file(get_restore_manifest_path(path_utf8(game), SYSTEM_SHOCK_PAKS_COMPONENT_KEY), Json());
    // The restore has deleted the list before the kept one is written, so nothing is overwritten
    // and it counts as new. The later removal can then simply delete it.
    EXPECT_EQ(m["new_files"], Json::array({".orvandel_systemshock_paks.json"}));

    const LaneRemovalResult agreed = remove_unreal_uevr_files(lane(), path_utf8(game), UnrecordedConsent({vr}));
    EXPECT_TRUE(agreed.failed.empty()) << agreed.failed.front();
    EXPECT_FALSE(fs::exists(paks(game) / "vr.pak"));
    EXPECT_FALSE(fs::exists(game / ".orvandel_systemshock_paks.json"));
    EXPECT_FALSE(fs::exists(game / "Backup"));
}

// The hub's list of its paks and the paks go in together: a list that cannot be written
// leaves no pak behind, and a kill at any step is taken back by the next removal.
TEST_F(SystemShockTest, ThePakListGoesInWithThePaksOrNothingDoes) {
    const fs::path game = make_game("SYSSHOCK");
    write_file(paks(game) / "a.pak", "GAME'S OWN a.pak");
    const fs::path zip = profile_zip(ZipBuilder().file("paks/B.pak", "PROFILE B").file("paks/a.pak", "PROFILE a"));
    // The profile goes in outside the part that is cut off, so the kills below hit the copying of
    // the paks and their list alone.
    install_unreal_profile_from_file(lane(), path_utf8(zip));
    const fs::path list = game / ".orvandel_systemshock_paks.json";
    // Maps each relative path to its bytes, with folders as "<dir>", so that a stray file, an
    // empty folder left over or a changed pak shows up in one comparison.
    const auto game_files = [&] {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(game))
            out[path_utf8(fs::relative(e.path(), game))] = e.is_regular_file() ? read_file(e.path()) : "<dir>";
        return out;
    };
    const auto copy_paks = [&] { lane().extras->install_extra(path_utf8(game), Json::object()); };

    // A folder with the list's name makes writing the list fail. The snapshot is taken after it is
    // made, so the folder itself does not count as a change.
    fs::create_directories(list);  // in the way of the list
    const auto blocked = game_files();
    EXPECT_THROW(copy_paks(), HubError);
    EXPECT_EQ(game_files(), blocked);
    // fs::remove deletes a folder only when it is empty, which it still is if the failed copy left
    // nothing in it.
    fs::remove(list);

    const auto before = game_files();
    // The callback runs after each kill and has two jobs: check that one removal brings the game
    // back to its first state, then set everything up again for the kill at the next step.
    const int steps = test::kill_at_every_step(copy_paks, [&](int) {
        const LaneRemovalResult removal = remove_unreal_uevr_files(lane(), path_utf8(game));
        EXPECT_TRUE(removal.failed.empty()) << removal.failed.front();
        auto left = game_files();
        // A kill between the removal of the hub's backup folder and of "Backup" leaves it empty.
        if (left.count("Backup") && fs::is_empty(game / "Backup")) left.erase("Backup");
        EXPECT_EQ(left, before);
        // Clears the empty folder tolerated above, so the next round starts from the same tree as
        // the first.
        fs::remove_all(game / "Backup");
        // The removal took the profile away as well, and the copy reads its paks from there, so it
        // has to be installed again before the next kill.
        install_unreal_profile_from_file(lane(), path_utf8(zip));
    });
    // A lower bound on the steps, so the test cannot pass because hardly anything was interrupted.
    EXPECT_GE(steps, 4);
}

TEST_F(SystemShockTest, AProfileWithoutPaksLeavesTheEarlierListAlone) {
    const fs::path game = make_game("SYSSHOCK");
    install(profile_zip(ZipBuilder().file("paks/x.pak", "X")), game);
    // Kept as raw bytes, so even a rewrite of the list with the same names in another layout would
    // be noticed.
    const std::string before = read_file(game / ".orvandel_systemshock_paks.json");
    // This profile still has a paks folder, but with no pak in it, so the case is "nothing to
    // copy" and not "no folder". An empty result must not replace the list, which still tracks
    // x.pak in the game.
    const Json extra = install(profile_zip(ZipBuilder().file("paks/readme.txt", "R").file("config.txt", "C")), game);
    EXPECT_EQ(extra["event"]["copied_paks"], "[]");
    EXPECT_FALSE(extra.contains("log"));
    EXPECT_EQ(read_file(game / ".orvandel_systemshock_paks.json"), before);
    EXPECT_EQ(read_file(paks(game) / "x.pak"), "X");
}

TEST_F(SystemShockTest, NamesAndExecutables) {
    struct NameCase {
        const char* name;
        bool ok;
    };
    // Letter case is ignored, but a copy number such as " (1)" is refused, so the name has to
    // match in full.
    for (const NameCase& c : {NameCase{"SystemReShock-Win64-Shipping.zip", true},
                              NameCase{"systemreshock-win64-shipping.ZIP", true},
                              NameCase{"SystemReShock-Win64-Shipping (1).zip", false}}) {
        SCOPED_TRACE(c.name);
        const ValidationResult r = looks_like_unreal_profile_zip(lane(), path_utf8(profile_zip(
                                                                             ZipBuilder().file("config.txt", "C"), c.name)));
        EXPECT_EQ(r.ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(r.reason, "The System Shock profile ZIP must be named SystemReShock-Win64-Shipping.zip.");
        }
    }

    struct RootCase {
        const char* what;
        std::vector<std::string> files;
        const char* launched;  // nullptr: not a root
    };
    const std::string shipping = "SystemShock\\Binaries\\Win64\\SystemReShock-Win64-Shipping.exe";
    const std::string other_shipping = "SystemShock\\Binaries\\Win64\\SystemShock-Win64-Shipping.exe";
    // With both launchers present SystemReShock.exe wins, and SystemShock.exe is used when it is
    // alone. The shipping executable may carry either name, but a launcher without one does not
    // make a root.
    const std::vector<RootCase> roots = {
        {"only SystemShock.exe", {"SystemShock.exe", shipping}, "SystemShock.exe"},
        {"both names", {"SystemShock.exe", "SystemReShock.exe", other_shipping}, "SystemReShock.exe"},
        {"no shipping exe", {"SystemReShock.exe"}, nullptr},
    };
    for (const RootCase& c : roots) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, named after it, so the files of one cannot make another
        // pass.
        const fs::path game = root() / "roots" / c.what;
        test::make_tree(game, c.files);
        ASSERT_EQ(validate_unreal_root(lane(), path_utf8(game)), c.launched != nullptr);
        if (!c.launched) continue;
        const std::string g = path_utf8(game);
        const UnrealLaunchCommand command = unreal_launch_command(lane(), g, 20, lane().extras->launch_program(g));
        // The first argument is the program itself, as a full path under the normalized game
        // folder.
        EXPECT_EQ(command.args.front(), path_utf8(join_relative(to_path(normalize_path(g)), c.launched)));
    }
}

TEST_F(SystemShockTest, TextsTheLaneWordsItsOwnWay) {
    const UnrealLaneSpec& l = lane();
    // With a resolved release the step text names its version; the nullopt case below gets the
    // general wording for the releases page.
    ProfileReleaseMetadata found;
    found.resolved = true;
    found.release_name = "v2.0-beta.3";
    const DownloadCleanupResult profile_cleanup{true, "D:\\S.zip", "deleted"};
    const DownloadCleanupResult injector_cleanup{true, "D:\\chihuahua.zip", "deleted"};
    // Has the shape install_extra returns. Its lines are expected between the install lines and
    // the cleanup lines of the ready log.
    const Json extra = {{"install_log", Json::array({"System Shock: Copied 2 profile PAK file(s) to the game Paks "
                                                    "folder."})}};
    const std::vector<std::pair<std::string, std::string>> texts = {
        {unreal_step1_log(l, found), "System Shock: Opened profile release page for v2.0-beta.3. Download "
                                     "SystemReShock-Win64-Shipping.zip and return to the Hub."},
        {unreal_step1_log(l, std::nullopt), "System Shock: Opened the profile releases page. Download "
                                            "SystemReShock-Win64-Shipping.zip from the latest compatible release "
                                            "and return to the Hub."},
        {unreal_profile_page_status(l), "Opened System Shock profile download page"},
        {unreal_guide_row(l, STEP_DOWNLOAD_PROFILE).text,
         "Open the System Shock UEVR profile and plugin author's SystemReShock GitHub release page and download "
         "SystemReShock-Win64-Shipping.zip."},
        {unreal_guide_row(l, STEP_DOWNLOAD_PROFILE).title, "Download System Shock Profile"},
        {unreal_not_detected_guide(l).text, "Install System Shock through Steam, then click Refresh Game List."},
        {unreal_profile_not_found_popup(l).message,
         "The Hub could not find SystemReShock-Win64-Shipping.zip in Downloads, Desktop, or the Hub System Shock "
         "downloads folder.\n\nSelect it manually."},
        {test::lines_of(unreal_ready_log(l, "chihuahua.zip", "SystemReShock-Win64-Shipping.zip", &profile_cleanup,
                                   &injector_cleanup, extra)),
         "System Shock: Chihuahua installed from chihuahua.zip\n"
         "System Shock: Profile installed from SystemReShock-Win64-Shipping.zip\n"
         "System Shock: Copied 2 profile PAK file(s) to the game Paks folder.\n"
         "System Shock: Profile ZIP cleanup: deleted (D:\\S.zip)\n"
         "System Shock: Chihuahua download cleanup: deleted (D:\\chihuahua.zip)\n"},
    };
    for (const auto& [got, want] : texts) EXPECT_EQ(got, want);
}

// The whole setup is one check: a file any part would replace (the injector's, one in the
// profile folder, a pak an earlier setup copied into the game) held by the running game stops
// it before its first part, and the refusal says truly that nothing changed.
TEST_F(SystemShockTest, ASetupWithAHeldFileChangesNeitherTheGameNorTheProfile) {
    const fs::path game = make_game("SYSSHOCK");
    // The tag goes into the bytes of both the pak and the injector, so any part of a later setup
    // that slipped through would show in the files.
    const auto setup = [&](const std::string& tag) {
        const fs::path zip = profile_zip(ZipBuilder().file("paks/ShockVR_P.pak", "PROFILE PAK " + tag));
        ZipBuilder().file("chihuahua.exe", "MZ " + tag).write(downloads() / "chihuahua.zip");
        run_unreal_setup_install(lane(), path_utf8(game), path_utf8(zip), path_utf8(downloads() / "chihuahua.zip"),
                                 Json::object(), UnrecordedConsent());
    };
    // The first setup must finish, because the files to be held, the pak copied into the game
    // among them, have to exist before a second setup can want to replace them.
    setup("v1");
    ASSERT_EQ(read_file(paks(game) / "ShockVR_P.pak"), "PROFILE PAK v1");
    // Takes the files to hold, then the folders that must stay unchanged, then the text the
    // refusal has to give.
    test::expect_each_held_file_stops_setup(
        [&] { setup("v2"); }, {paks(game) / "ShockVR_P.pak", game / "chihuahua.exe", profile() / "paks" / "ShockVR_P.pak"},
        {game, profile()}, "Nothing was installed; the game folder and the System Shock profile folder were not changed.");
    // The same setup goes through once nothing is held, which shows that the held files were the
    // reason for the refusals and that these left nothing in the way.
    setup("v2");
    EXPECT_EQ(read_file(paks(game) / "ShockVR_P.pak"), "PROFILE PAK v2");
}

}  // namespace
}  // namespace hub
