// Atomic Heart's own parts: ZIP or RAR profiles under a lenient name, a RAR judged by its
// listing (kept per file) and extracted only by the install, and the legacy VR-mod paks
// moved into the hub's backup instead of deleted.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <fstream>

#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/mod_files.h"
#include "core/writers/mod_files.h"
#include "lanes/lane_backends.h"
#include "lanes/mod_presence.h"
#include "lanes/uevr/rar_extract.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/atomic_lane.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_profile.h"
#include "support/kill_at_step.h"
#include "support/zip_builder.h"
#include "uevr_fixture.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;
using test::ZipBuilder;

// Every test here works in the folders UevrTest supplies, with a shell script standing in for
// 7-Zip at its usual path under system_root(). Because the script logs its calls, a test can tell
// listing a RAR from extracting it, which the result on disk alone would not show.
class AtomicHeartTest : public test::UevrTest {
protected:
    void SetUp() override {
        test::UevrTest::SetUp();
        register_lane_backends();
        // The listing result of a RAR outlives the call that produced it, so it is dropped before
        // and after each test. Otherwise a verdict reached with one test's script could answer for
        // another's.
        clear_atomic_archive_cache();
        fs::create_directories(root() / "tools");
        // The tools folder stays empty, so only a script that a test writes under system_root()
        // can serve as extractor. It also means such a script finds no commands through PATH and
        // must use shell builtins or absolute paths.
        set_env("PATH", (root() / "tools").string());  // no extractor of this machine
    }
    void TearDown() override {
        clear_atomic_archive_cache();
        test::UevrTest::TearDown();
    }
    const UnrealLaneSpec& lane() const { return *find_unreal_lane("ATOMIC"); }
    // The profile folder carries the same name as the folder wrapped around the archive's files.
    // An install that failed to strip the wrapper would therefore leave the name nested inside
    // itself.
    fs::path profile() const { return roaming_app_data() / "UnrealVRMod" / "AtomicHeart-Win64-Shipping"; }
    // The fake 7-Zip appends its first argument here on each run, one line per call: "l" for a
    // listing, "x" for an extraction.
    fs::path calls() const { return root() / "calls.log"; }
    // A 7-Zip that lists the one entry and, asked to extract, writes it.
    void fake_seven_zip() const {
        const fs::path tool = system_root() / "Program Files" / "7-Zip" / "7z.exe";
        // The call is logged before the script looks at the command, so a refused command is
        // counted too. For "l" it prints a separator line, a folder entry and one file entry;
        // printf needs the "--" because its text starts with dashes. For "x" it takes the target
        // from the argument starting with -o, so "-o/tmp/p" gives "/tmp/p", and writes config.txt
        // below the wrapping folder. mkdir is called by absolute path because PATH leads to no
        // tools. Anything else ends with exit code 2.
        write_file(tool, "#!/bin/sh\necho \"$1\" >> '" + calls().string() +
                             "'\ncase \"$1\" in\n"
                             "l) printf -- '----------\\nPath = AtomicHeart-Win64-Shipping\\nFolder = +\\n\\n"
                             "Path = AtomicHeart-Win64-Shipping/config.txt\\nSize = 3\\n\\n'; exit 0;;\n"
                             "x) for a in \"$@\"; do case \"$a\" in -o*) out=\"${a#-o}\";; esac; done\n"
                             "/bin/mkdir -p \"$out/AtomicHeart-Win64-Shipping\"; "
                             "echo cfg > \"$out/AtomicHeart-Win64-Shipping/config.txt\"; exit 0;;\nesac\nexit 2\n");
        // The script needs the execute permission, or starting it would fail as if no extractor
        // were there.
        fs::permissions(tool, fs::perms::owner_all);
    }
    // If the script never ran there is no log file; the stream then fails to open, the loop ends
    // at once and the result is an empty list.
    std::vector<std::string> calls_made() const {
        std::vector<std::string> lines;
        std::ifstream in(calls());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

TEST_F(AtomicHeartTest, ARarProfileIsListedBySearchesAndExtractedOnlyByTheInstall) {
    fake_seven_zip();
    const fs::path rar = downloads() / "Atomic Heart (3).rar";
    // The fake script never opens the archive, so what is listed and extracted comes from the
    // script and not from these bytes.
    write_file(rar, "Rar!\x1a\x07\x01\x00 fake");
    // The search and the saved-path checks of several refreshes: one listing, no extraction.
    EXPECT_EQ(find_downloaded_unreal_profile_zip(lane()), std::optional<std::string>(normalize_path(path_utf8(rar))));
    EXPECT_TRUE(looks_like_unreal_profile_zip(lane(), path_utf8(rar)).ok);
    EXPECT_TRUE(looks_like_unreal_profile_zip(lane(), path_utf8(rar)).ok);
    // Three questions about the same file have been asked, yet the log holds a single "l". The
    // later checks were answered from the kept result, and the exact comparison also rules out an
    // "x".
    EXPECT_EQ(calls_made(), (std::vector<std::string>{"l"}));

    install_unreal_profile_from_file(lane(), path_utf8(rar));
    // The newline comes from the echo in the fake script, which writes "cfg" and a line end.
    EXPECT_EQ(read_file(profile() / "config.txt"), "cfg\n");  // without the wrapping folder
    EXPECT_FALSE(fs::exists(profile() / "AtomicHeart-Win64-Shipping"));
    // Only the last call is compared, so the install is free to list the archive again before it
    // extracts.
    EXPECT_EQ(calls_made().back(), "x");
}

// Each refused case fails at a later check than the one before, from missing file through
// extension, name and readable content to the profile marker. The last two cases must pass, which
// shows how loosely the name is matched.
TEST_F(AtomicHeartTest, ValidatorChecksInOrder) {
    // These contents are acceptable, so a case that gets this archive and is still refused, such
    // as "Atomic Heart.7z" or "AH_UEVR.zip", can only have failed on its extension or its name.
    const ZipBuilder profile_zip = ZipBuilder().file("AtomicHeart-Win64-Shipping/config.txt", "C");
    struct Case {
        const char* what;
        std::string name;  // "" : no file
        // The exact text shown to the user; an empty reason means the archive must be accepted.
        std::string reason;
    };
    write_file(downloads() / "Atomic Heart.rar", "not a rar");  // no extractor can list it
    const std::vector<Case> cases = {
        {"missing", "", "The selected Atomic Heart profile archive was not found."},
        {"7z", "Atomic Heart.7z", "The Atomic Heart profile download should be a ZIP or RAR archive."},
        {"AH_UEVR.zip", "AH_UEVR.zip",
         "The selected archive name does not look like an Atomic Heart UEVR profile archive."},
        {"unlistable rar", "Atomic Heart.rar",
         "The Atomic Heart profile archive could not be read, or it did not contain files."},
        {"folders only", "atomic-heart-folders.zip",
         "The Atomic Heart profile archive could not be read, or it did not contain files."},
        {"no marker", "AtomicHeart readme.zip",
         "The Atomic Heart profile archive does not look like the expected AtomicHeart-Win64-Shipping UEVR profile "
         "package."},
        {"lenient name", "atomic_heart_plugin.zip", ""},
        {"browser copy", "AtomicHeart-Win64-Shipping (1).zip", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case without a name points at none.zip, which no branch below creates, so the
        // validator meets a path that does not exist.
        fs::path path = downloads() / (c.name.empty() ? "none.zip" : c.name);
        // A single folder entry makes a well-formed ZIP that holds no files, which must be refused
        // with the same text as an unreadable archive.
        if (c.name == "atomic-heart-folders.zip") ZipBuilder().dir("data/").write(path);
        else if (c.name == "AtomicHeart readme.zip") ZipBuilder().file("readme.md", "R").write(path);
        else if (!c.name.empty() && !fs::exists(path)) profile_zip.write(path);
        const ValidationResult r = looks_like_unreal_profile_zip(lane(), path_utf8(path));
        EXPECT_EQ(r.ok, c.reason.empty());
        EXPECT_EQ(r.reason, c.reason);
    }
}

// A RAR the listing check refuses tells the user why, in the validation and the install.
TEST_F(AtomicHeartTest, ARefusedRarSaysWhy) {
    const fs::path tool = system_root() / "Program Files" / "7-Zip" / "7z.exe";
    // The message names the second of the two clashing entries first. The listing gives A.dll and
    // then a.dll, so a.dll is the refused entry and A.dll the one it would overwrite on a file
    // system that ignores letter case.
    const std::string clash = std::string(RAR_UNSAFE_PATH_MESSAGE) +
                              "\nEntry: AtomicHeart-Win64-Shipping/a.dll (the same file as "
                              "AtomicHeart-Win64-Shipping/A.dll on Windows)";
    struct Case {
        const char* what;
        std::string entries;  // printf text of the listed entries
        std::string reason;
    };
    // The size in the second case is 20 * 1024 * 1024 * 1024 = 21474836480 bytes, which the
    // message shows as 20.0 GB against the limit of 16.0 GB. The refusal rests on the listed size
    // alone, with nothing unpacked.
    const Case cases[] = {
        {"letter case",
         "Path = AtomicHeart-Win64-Shipping/A.dll\\nSize = 1\\n\\nPath = AtomicHeart-Win64-Shipping/a.dll\\n", clash},
        {"a bomb", "Path = AtomicHeart-Win64-Shipping/config.txt\\nSize = 21474836480\\n",
         "would unpack to 20.0 GB, more than the 16.0 GB the hub accepts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases use the same archive path, and the listing result is kept per file. Without
        // this the second case could be answered with the verdict of the first.
        clear_atomic_archive_cache();
        // This script only answers "l"; an extraction attempt would end with exit code 2 and so
        // would not produce the expected reason.
        write_file(tool, "#!/bin/sh\ncase \"$1\" in\nl) printf -- '----------\\n" + c.entries +
                             "'; exit 0;;\nesac\nexit 2\n");
        fs::permissions(tool, fs::perms::owner_all);
        const fs::path rar = downloads() / "Atomic Heart.rar";
        write_file(rar, "Rar!\x1a\x07\x01\x00 fake");
        const ValidationResult r = looks_like_atomic_profile_archive(path_utf8(rar));
        EXPECT_FALSE(r.ok);
        // A substring search is enough here because the expected reason may be only part of the
        // message, as in the size case.
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
        // The install has to refuse by itself with the same reason, not rely on the user having
        // gone through the validation first.
        const std::string install = test::error_of([&] { install_unreal_profile_from_file(lane(), path_utf8(rar)); });
        EXPECT_NE(install.find(c.reason), std::string::npos) << install;
        // The refusal must come before anything is written, so not even an empty profile folder
        // may remain.
        EXPECT_FALSE(fs::exists(profile()));
    }
}

TEST_F(AtomicHeartTest, LegacyPaksGoToTheBackupAndAreNamedInTheQuestion) {
    const fs::path game = make_game("ATOMIC");
    const fs::path paks = game / "AtomicHeart" / "Content" / "Paks";
    write_file(paks / "AtomicHeart-WindowsNoEditor_vrmelee_p.pak", "MELEE");
    write_file(paks / "AtomicHeart-WindowsNoEditor_vrmod_p.pak", "VRMOD");
    // An ordinary game pak in the same folder serves as the control: it must be neither listed as
    // legacy nor moved.
    write_file(paks / "pakchunk0.pak", "GAME");
    const std::string g = path_utf8(game);
    const std::vector<std::string> present = present_atomic_legacy_paks(g);
    ASSERT_EQ(present.size(), 2u);
    // The question is built from the same list and backup folder that the move uses, so the user
    // reads the full paths affected and where they will end up.
    const PopupText q = atomic_install_question("A.rar", "c.zip", "", present, atomic_legacy_paks_backup_dir(g));
    EXPECT_NE(q.message.find(present[0]), std::string::npos);
    EXPECT_NE(q.message.find(present[1]), std::string::npos);
    EXPECT_NE(q.message.find(atomic_legacy_paks_backup_dir(g)), std::string::npos);

    const Json extra = lane().extras->install_extra(g, Json::object());
    // The event field holds the list as JSON text inside a string, not as an array. That is why
    // the expected value is dumped, and why a run with nothing to move reports "[]".
    EXPECT_EQ(extra["event"]["removed_legacy_paks"], Json(present).dump());
    ASSERT_EQ(extra["install_log"].size(), 2u);
    EXPECT_FALSE(fs::exists(paks / "AtomicHeart-WindowsNoEditor_vrmelee_p.pak"));
    EXPECT_FALSE(are_atomic_game_paks_installed(g));
    const fs::path backup = to_path(atomic_legacy_paks_backup_dir(g));
    EXPECT_EQ(read_file(backup / "AtomicHeart-WindowsNoEditor_vrmelee_p.pak"), "MELEE");
    EXPECT_EQ(read_file(backup / "AtomicHeart-WindowsNoEditor_vrmod_p.pak"), "VRMOD");
    // Nothing is left in the game's folder that would count as a hub mod.
    EXPECT_FALSE(fs::exists(game / "Backup"));
    EXPECT_EQ(read_file(paks / "pakchunk0.pak"), "GAME");
    // A second run finds no legacy paks and must succeed with an empty list, so repeating an
    // install is harmless to the copies already kept.
    EXPECT_EQ(lane().extras->install_extra(g, Json::object())["event"]["removed_legacy_paks"], "[]");

    // One that came back later is kept too by the removal, beside the first copy.
    write_file(paks / "AtomicHeart-WindowsNoEditor_vrmod_p.pak", "VRMOD AGAIN");
    const LaneRemovalResult removal = remove_unreal_uevr_files(lane(), g);
    EXPECT_TRUE(removal.failed.empty());
    // The moved pak is reported last, in the same path form that the earlier listing gave.
    // present[1] is the vrmod pak, the one just put back.
    EXPECT_EQ(removal.removed.back(), present[1]);
    EXPECT_FALSE(fs::exists(paks / "AtomicHeart-WindowsNoEditor_vrmod_p.pak"));
    EXPECT_EQ(read_file(backup / "AtomicHeart-WindowsNoEditor_vrmod_p.pak"), "VRMOD");
    // The name is already taken in the backup, so the newcomer gets " (2)" before its extension.
    // Overwriting would have lost the first copy, which still reads "VRMOD".
    EXPECT_EQ(read_file(backup / "AtomicHeart-WindowsNoEditor_vrmod_p (2).pak"), "VRMOD AGAIN");
    EXPECT_FALSE(has_any_hub_mod_installed("ATOMIC", g));
}

// Both legacy paks leave the game or neither does, and a kill at any step loses neither: the
// next install finishes the move.
TEST_F(AtomicHeartTest, TheLegacyPaksLeaveTheGameBothOrNeither) {
    const fs::path game = make_game("ATOMIC");
    const fs::path paks = game / "AtomicHeart" / "Content" / "Paks";
    const std::string g = path_utf8(game);
    const fs::path kept = to_path(atomic_legacy_paks_backup_dir(g));
    // The two paks have different contents, so each can be recognised by its bytes wherever it
    // lies and under whatever name a half-finished move has given it.
    const std::map<std::string, std::string> legacy = {{"AtomicHeart-WindowsNoEditor_vrmelee_p.pak", "MELEE"},
                                                       {"AtomicHeart-WindowsNoEditor_vrmod_p.pak", "VRMOD"}};
    // Restores the starting point for a round: no kept copies, no restore point, both paks in the
    // game. It leaves pakchunk0.pak alone, so that file, written once, has to survive every round.
    const auto put_back = [&] {
        fs::remove_all(kept);
        fs::remove_all(game / "Backup");
        for (const auto& [name, bytes] : legacy) write_file(paks / name, bytes);
    };
    // Every byte string found in the folder, at any depth.
    const auto contents = [](const fs::path& dir) {
        std::multiset<std::string> out;
        if (fs::exists(dir))
            for (const auto& e : fs::recursive_directory_iterator(dir))
                if (e.is_regular_file()) out.insert(read_file(e.path()));
        return out;
    };
    write_file(paks / "pakchunk0.pak", "GAME");

    // The second pak cannot be deleted: the first comes back, nothing is kept twice.
    put_back();
    // The fault hits just one deletion: the vrmod pak in the game's own Paks folder. Paths
    // containing "Backup" are let through so that the rollback can still clear its own copies, and
    // the melee pak does not match "vrmod_p.pak". A default error_code means no fault.
    set_removal_fault_for_testing([](const std::string& path) {
        return path.find("vrmod_p.pak") != std::string::npos && path.find("Paks") != std::string::npos &&
                       path.find("Backup") == std::string::npos
                   ? std::make_error_code(std::errc::permission_denied)
                   : std::error_code();
    });
    EXPECT_THROW(lane().extras->install_extra(g, Json::object()), HubError);
    // The hook stays in force until it is reset; left in place it would make the installs below
    // fail as well.
    set_removal_fault_for_testing(nullptr);
    // The melee pak has to be back with its original bytes, although nothing blocked its own
    // removal.
    for (const auto& [name, bytes] : legacy) EXPECT_EQ(read_file(paks / name), bytes) << name;
    EXPECT_TRUE(contents(kept).empty());
    EXPECT_FALSE(fs::exists(game / "Backup"));

    put_back();
    // The second lambda judges what a kill left behind, then runs the install again without one
    // and finally puts the starting state back, so that each round begins with the same files.
    const int steps = test::kill_at_every_step([&] { lane().extras->install_extra(g, Json::object()); },
                                                   [&](int) {
                                                       // Each pak is whole somewhere: in the game, the
                                                       // restore point or the kept folder.
                                                       const auto left = contents(game);
                                                       const auto held = contents(kept);
                                                       for (const auto& [name, bytes] : legacy)
                                                           EXPECT_TRUE(left.count(bytes) || held.count(bytes)) << name;
                                                       // The next install finishes the move.
                                                       lane().extras->install_extra(g, Json::object());
                                                       EXPECT_TRUE(present_atomic_legacy_paks(g).empty());
                                                       const auto now = contents(kept);
                                                       for (const auto& [name, bytes] : legacy)
                                                           EXPECT_TRUE(now.count(bytes)) << name;
                                                       // A completed install must also clear the restore
                                                       // point that the killed one left, or it would stay
                                                       // in the game's folder.
                                                       EXPECT_FALSE(fs::exists(game / "Backup" / "Dunmere-Hub"));
                                                       EXPECT_EQ(read_file(paks / "pakchunk0.pak"), "GAME");
                                                       put_back();
                                                   });
    // Guards against an empty pass: if the install were never interrupted, the checks in the
    // lambda would not run and the test would prove nothing.
    EXPECT_GE(steps, 4);
}

TEST_F(AtomicHeartTest, TheStepStaysAtTheFirstUntilTheUserActsInThisRun) {
    // Everything the install step needs is already there, while setup_active is left at its
    // default. The first expectation shows that saved files alone do not move the user past Step
    // 1; setting that one flag goes straight to the install step.
    const UnrealStepInputs saved{.has_root = true, .profile_zip_saved = true, .chihuahua_available = true};
    EXPECT_EQ(compute_unreal_step(lane(), saved), STEP_DOWNLOAD_PROFILE);
    UnrealStepInputs active = saved;
    active.setup_active = true;
    EXPECT_EQ(compute_unreal_step(lane(), active), STEP_INSTALL);
    EXPECT_EQ(unreal_step_label(lane(), STEP_DOWNLOAD_PROFILE),
              "Step 1/5: download AtomicHeart-Win64-Shipping.zip from the latest AH_UEVR release.");
    // A known release name takes the place of "the latest AH_UEVR release" in the label; without
    // the argument the general wording is used.
    EXPECT_EQ(unreal_step_label(lane(), STEP_DOWNLOAD_PROFILE, std::string("AH_UEVR version 1.0.5")),
              "Step 1/5: download AtomicHeart-Win64-Shipping.zip from AH_UEVR version 1.0.5.");
    EXPECT_EQ(unreal_state_keys(lane()).manual_profile_zip_path, "atomic_manual_profile_archive_path");
}

// The download may be a ZIP or a RAR: the texts name "the profile archive", and Step 1 the AH_UEVR page.
TEST_F(AtomicHeartTest, TextsNameTheProfileArchive) {
    const UnrealLaneSpec& l = lane();
    ProfileReleaseMetadata found;
    found.resolved = true;
    found.release_name = "AH_UEVR version 1.0.5";
    // The lookup succeeded but gave no release name. The display must then fall back to the fixed
    // "AH_UEVR version 1.0.4" instead of showing an empty text.
    ProfileReleaseMetadata nameless;
    nameless.resolved = true;
    const DownloadCleanupResult profile_cleanup{true, "D:\\AH.rar", "deleted"};
    // The reason is a code here, and the log must turn it into a sentence explaining why the file
    // was kept. For the deleted profile archive above, the word "deleted" appears as it is,
    // followed by the path.
    const DownloadCleanupResult injector_cleanup{false, "C:\\cache\\chihuahua.zip", "shared_chihuahua_cache_preserved"};
    // These lines come from the extra install work; the ready log must place them after the
    // profile line and before the two cleanup lines.
    const Json extra = {{"install_log", Json::array({"Atomic Heart: Moved legacy VR mod PAK file into the Hub backup "
                                                    "folder: G\\vrmod.pak"})}};
    // Each pair holds the text produced and the exact text wanted. Where std::nullopt is passed,
    // the release could not be determined, so the wording must send the user to the releases page
    // without naming a version.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {unreal_step1_popup(l, found).message,
         "The Hub checked the profile author's AH_UEVR GitHub releases and found the latest compatible release.\n\n"
         "Latest compatible release:\nAH_UEVR version 1.0.5\n\nDownload this exact file:\n"
         "AtomicHeart-Win64-Shipping.zip\n\nDo not download the Source Code ZIP.\n\nAfter the download finishes, "
         "return to the Hub and click:\n\nDetect Atomic Heart Profile"},
        {unreal_step1_popup(l, std::nullopt).message,
         "The Hub could not confirm the latest Atomic Heart profile release automatically.\n\nThe AH_UEVR releases "
         "page will open.\n\nDownload this exact file from the latest AH_UEVR release:\n"
         "AtomicHeart-Win64-Shipping.zip\n\nDo not download the Source Code ZIP.\n\nAfter the download finishes, "
         "return to the Hub and click:\n\nDetect Atomic Heart Profile"},
        {unreal_step1_log(l, found), "Atomic Heart: Opened the AH_UEVR release page for AH_UEVR version 1.0.5. "
                                     "Download AtomicHeart-Win64-Shipping.zip and return to the Hub."},
        {unreal_step1_log(l, std::nullopt), "Atomic Heart: Opened the AH_UEVR releases page. Download "
                                            "AtomicHeart-Win64-Shipping.zip from the latest release and return to "
                                            "the Hub."},
        {get_profile_release_display(l, nameless), "AH_UEVR version 1.0.4"},
        {unreal_profile_page_status(l), "Opened Atomic Heart profile download page"},
        {unreal_profile_not_found_popup(l).heading, "Select Atomic Heart Profile"},
        {unreal_profile_not_found_popup(l).message,
         "The Hub could not find the Atomic Heart profile archive in Downloads, Desktop, or the Hub Atomic Heart "
         "downloads folder.\n\nSelect it manually."},
        {unreal_profile_prompt_title(l), "Select Atomic Heart profile archive"},
        {unreal_profile_description(l), "Atomic Heart profile archive"},
        {unreal_profile_detected_log(l, "D:\\AH.rar"), "Atomic Heart: Detected profile archive: D:\\AH.rar"},
        {unreal_profile_detected_status(l), "Atomic Heart profile archive detected"},
        {unreal_profile_detected_popup(l, "D:\\AH.rar").heading, "Atomic Heart Profile Detected"},
        {unreal_profile_detected_popup(l, "D:\\AH.rar").message,
         "Step 2 complete. Detected the Atomic Heart profile archive:\n\nD:\\AH.rar\n\nNext step: click Step 3 to "
         "open the Chihuahua download page."},
        {unreal_setup_buttons(l, STEP_DETECT_PROFILE).manual_links, "Step 2: Detect Atomic Heart Profile"},
        {unreal_profile_needed_popup(l).heading, "Atomic Heart Profile Needed"},
        {test::lines_of(unreal_ready_log(l, "chihuahua.zip", "Atomic Heart (3).rar", &profile_cleanup, &injector_cleanup,
                                   extra)),
         "Atomic Heart: Chihuahua installed from chihuahua.zip\n"
         "Atomic Heart: Profile installed from Atomic Heart (3).rar\n"
         "Atomic Heart: Moved legacy VR mod PAK file into the Hub backup folder: G\\vrmod.pak\n"
         "Atomic Heart: Profile archive cleanup: deleted (D:\\AH.rar)\n"
         "Atomic Heart: Chihuahua download cleanup: kept, as it is the Hub's shared copy of the injector, which other "
         "games use too (C:\\cache\\chihuahua.zip)\n"},
    };
    for (const auto& [got, want] : texts) EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace hub
