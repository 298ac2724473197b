// The Alien: Isolation files: archive checks, the two installs through the install kit,
// the download search, the registry fix's check and the removal.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "core/errors.h"
#include "core/fs_util.h"
#include "core/mod_files.h"
#include "core/removal_report.h"
#include "core/restore_point.h"
#include "lanes/dedicated/alien_mods.h"
#include "lanes/dedicated/alien_zip.h"
#include "lanes/dedicated/dedicated_probes.h"
#include "platform/platform.h"
#include "core/writers/mod_files.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

using test::error_of;

// Checks the MotherVR and GRAND files of one game from the archive check to the removal. Each test
// starts from a game folder holding just AI.exe, builds small zips from lists of names and
// contents, and compares the folder and the reported lists afterwards. An install leaves a restore
// point in the game folder, and the later calls depend on it. The removal puts back or deletes
// recorded files by that record, while unrecorded ones need the user's consent. The order of
// writing, installing and removing is therefore the substance of most tests.
class AlienModsTest : public test::HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        game = root() / "Alien Isolation";
        test::write_file(game / "AI.exe", "GAME");
    }
    // Without a folder the zip goes to "zips" beside the game, where neither the download search
    // nor a snapshot of the game folder sees it. The members are added in the order given, which
    // matters where two of them compete for the same target.
    fs::path zip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files,
                 const fs::path& dir = {}) {
        test::ZipBuilder b;
        for (const auto& [n, c] : files) b.file(n, c);
        const fs::path p = (dir.empty() ? root() / "zips" : dir) / name;
        b.write(p);
        return p;
    }
    // The functions under test take paths as UTF-8 text. On Windows fs::path::string() would use
    // the system code page instead and could spoil other letters.
    std::string s(const fs::path& p) const { return path_utf8(p); }
    fs::path game;
};

// The DLL must lie below a MotherVR folder. Its depth, its letter case and further folders in
// between do not matter, so "Mods/MOTHERVR/bin/dxgi.dll" passes. A bare dxgi.dll or one in "Other"
// is refused, since many programs ship a file of that name.
TEST_F(AlienModsTest, MotherVrArchiveCheckFindsTheMemberByItsFolder) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        std::string error;  // empty: accepted
    } cases[] = {
        {{{"dxgi.dll", "X"}}, "That ZIP does not contain MotherVR.0.8.1\\dxgi.dll."},
        {{{"Other/dxgi.dll", "X"}}, "That ZIP does not contain MotherVR.0.8.1\\dxgi.dll."},
        {{{"MotherVR.0.8.1/dxgi.dll", "X"}}, ""},
        {{{"Mods/MOTHERVR/bin/dxgi.dll", "X"}}, ""},
    };
    int i = 0;
    for (const Case& c : cases) {
        // Each case gets its own file, m1.zip to m4.zip, so none can read the archive of the one
        // before.
        const fs::path p = zip("m" + std::to_string(++i) + ".zip", c.files);
        EXPECT_EQ(error_of([&] { validate_alien_mothervr_zip(s(p)); }), c.error) << i;
    }
    // The extension is right despite its capitals, so the refusal comes from the contents. The
    // path that does not exist gets the request to select a file instead.
    const fs::path fake = root() / "MotherVR.ZIP";
    test::write_not_a_zip(fake);
    EXPECT_EQ(error_of([&] { validate_alien_mothervr_zip(s(fake)); }), "The selected MotherVR file is not a valid ZIP.");
    EXPECT_EQ(error_of([&] { validate_alien_mothervr_zip(s(root() / "missing.zip")); }),
              "Select the MotherVR .zip downloaded from the MotherVR release page.");
}

TEST_F(AlienModsTest, MotherVrInstallTakesTheFolderMemberAndKeepsTheGamesFile) {
    // The file is there before the install, so the restore point has something to put back.
    test::write_file(game / "dxgi.dll", "USER-RESHADE");
    // Both folders begin with "MotherVR" and the older one comes first in the zip. Taking the
    // first match would install "OLD"; the member directly in the MotherVR folder has to win.
    const fs::path p = zip("MotherVR.zip", {{"MotherVR-old/x/dxgi.dll", "OLD"}, {"MotherVR/dxgi.dll", "NEW"},
                                            {"MotherVR/readme.txt", "R"}});
    EXPECT_EQ(install_alien_mothervr_zip(s(p), s(game)), s(game / "dxgi.dll"));
    EXPECT_EQ(test::read_file(game / "dxgi.dll"), "NEW");
    // The DLL is the one member that gets installed; the rest of the package stays in the zip.
    EXPECT_FALSE(fs::exists(game / "readme.txt"));
    // No half-written file may stay beside the finished DLL.
    EXPECT_FALSE(fs::exists(game / "dxgi.dll.orvandel-partial"));
    // No archive is given, so the install's own record is what identifies the file.
    EXPECT_TRUE(is_alien_mothervr_installed(s(game), {}));

    // The removal puts the user's file back instead of deleting it, and says so.
    const AlienRemoval removed = remove_alien_vr_files(s(game), UnrecordedConsent());
    EXPECT_TRUE(removed.removed.empty()) << testing::PrintToString(removed.removed);
    EXPECT_EQ(removed.put_back, std::vector<std::string>{"dxgi.dll"});
    EXPECT_TRUE(removed.failed.empty());
    EXPECT_EQ(test::read_file(game / "dxgi.dll"), "USER-RESHADE");
    // The record goes with the removal. If it stayed, the user's file just put back would be taken
    // for MotherVR's.
    EXPECT_FALSE(manifest_exists(s(game), ALIEN_MOTHERVR_COMPONENT));

    // The archive is good here, so the message can come from the game folder alone.
    EXPECT_EQ(error_of([&] { install_alien_mothervr_zip(s(p), s(root() / "nowhere")); }), ALIEN_ROOT_INVALID_MESSAGE);
}

// Only the hub's record or MotherVR's own bytes make a dxgi.dll MotherVR's; another
// program's file is told apart, and the answer follows a change of either file.
TEST_F(AlienModsTest, DxgiIsMotherVrOnlyByTheHubsRecordOrThePackagesOwnBytes) {
    const fs::path package = zip("MotherVR.zip", {{"MotherVR.0.8.1/dxgi.dll", "MOTHERVR BYTES"}});
    // The right bytes in the wrong folder: such an archive fails the MotherVR check and so cannot
    // vouch for a file.
    const fs::path no_member = zip("other.zip", {{"Other/dxgi.dll", "MOTHERVR BYTES"}});
    // Without a record, MotherVr needs a valid archive whose DLL has the same bytes. "MOTHERVR
    // BYTEZ" differs from the package in its last letter alone, so an equal size is not enough.
    // When the archive is not given, is gone or lacks the member, the answer is Other, even for
    // MotherVR's real bytes.
    struct Case {
        const char* name;
        std::optional<std::string> dxgi;  // what lies in the root; nothing: no file
        fs::path zip;
        AlienDxgi kind;
    } cases[] = {
        {"no file", std::nullopt, package, AlienDxgi::None},
        {"ReShade, no archive known", "RESHADE", {}, AlienDxgi::Other},
        {"ReShade, archive known", "RESHADE", package, AlienDxgi::Other},
        {"same size, other bytes", "MOTHERVR BYTEZ", package, AlienDxgi::Other},
        {"MotherVR's bytes, no archive known", "MOTHERVR BYTES", {}, AlienDxgi::Other},
        {"MotherVR's bytes, archive without it", "MOTHERVR BYTES", no_member, AlienDxgi::Other},
        {"MotherVR's bytes, archive gone", "MOTHERVR BYTES", root() / "zips" / "gone.zip", AlienDxgi::Other},
        {"MotherVR's bytes", "MOTHERVR BYTES", package, AlienDxgi::MotherVr},
    };
    for (const Case& c : cases) {
        // Each case starts without a DLL. fs::remove returns false for a file that is not there,
        // so the first pass does not fail.
        fs::remove(game / "dxgi.dll");
        if (c.dxgi) test::write_file(game / "dxgi.dll", *c.dxgi);
        const std::string z = c.zip.empty() ? std::string() : s(c.zip);
        EXPECT_EQ(alien_dxgi_kind(s(game), z), c.kind) << c.name;
        // Installed means the kind is MotherVr; None and Other both count as not installed.
        EXPECT_EQ(is_alien_mothervr_installed(s(game), z), c.kind == AlienDxgi::MotherVr) << c.name;
    }
    // The file changes after it was judged: the answer follows.
    test::write_file(game / "dxgi.dll", "RESHADE, LATER");
    EXPECT_EQ(alien_dxgi_kind(s(game), s(package)), AlienDxgi::Other);

    // The hub's install records it: MotherVR's without any archive to compare with.
    install_alien_mothervr_zip(s(package), s(game));
    EXPECT_EQ(alien_dxgi_kind(s(game), {}), AlienDxgi::MotherVr);
    // Ready takes both mods. The GRAND files are simply written here, so their presence is enough
    // and no record of them is needed.
    for (const char* f : ALIEN_GRAND_REQUIRED_FILES) test::write_file(game / f, "G");
    EXPECT_TRUE(is_alien_vr_ready(s(game), {}));
    // A folder that does not exist counts as having no DLL and raises no error.
    EXPECT_EQ(alien_dxgi_kind(s(root() / "nowhere"), s(package)), AlienDxgi::None);
}

TEST_F(AlienModsTest, GrandArchiveCheckNamesTheMissingFilesInOrder) {
    // The names differ from the expected ones in letter case alone, which is ignored.
    const fs::path caps = zip("caps.zip", {{"G/GRAND.INI", "I"}, {"G/xinput1_3.dll", "X"}, {"G/aiwin11fix.reg", "R"}});
    EXPECT_EQ(error_of([&] { validate_alien_grand_zip(s(caps)); }), "");
    // The one file present is left out of the message, and the other two are named in the order of
    // the required list.
    const fs::path two = zip("two.zip", {{"GRAND/XINPUT1_3.dll", "X"}});
    EXPECT_EQ(error_of([&] { validate_alien_grand_zip(s(two)); }),
              "That ZIP does not contain the expected GRAND files:\n\ngrand.ini\nAIWin11Fix.reg");
}

// Both zips have six members and four are copied: the three required files and data/extra.cfg. The
// first case drops readme.txt and Thumbs.db, the second readme.txt and the "__MACOSX" entry. The
// GRAND folder itself is stripped, while folders inside it are kept.
TEST_F(AlienModsTest, GrandInstallCopiesThePackageFolderIntoTheRoot) {
    test::write_file(game / "dxgi.dll", "MOTHERVR");
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> files;
    } cases[] = {
        {"single-folder",
         {{"GRAND/grand.ini", "I"}, {"GRAND/XINPUT1_3.dll", "X"}, {"GRAND/AIWin11Fix.reg", "R"},
          {"GRAND/readme.txt", "T"}, {"GRAND/Thumbs.db", "T"}, {"GRAND/data/extra.cfg", "E"}}},
        // A "__MACOSX" folder beside the package folder must not leave the files in a subfolder.
        {"mac-beside",
         {{"GRAND/grand.ini", "I"}, {"GRAND/XINPUT1_3.dll", "X"}, {"GRAND/AIWin11Fix.reg", "R"},
          {"GRAND/readme.txt", "T"}, {"GRAND/data/extra.cfg", "E"}, {"__MACOSX/GRAND/._grand.ini", "M"}}},
    };
    for (const Case& c : cases) {
        // Each case installs into its own copy of the game folder, so files from the first case
        // cannot satisfy the checks of the second.
        const fs::path g = game.parent_path() / ("game-" + c.name);
        fs::copy(game, g, fs::copy_options::recursive);
        const std::vector<std::string> copied = install_alien_grand_zip(s(zip(c.name + ".zip", c.files)), s(g));
        EXPECT_EQ(copied.size(), 4u) << c.name;
        EXPECT_EQ(test::read_file(g / "grand.ini"), "I") << c.name;
        EXPECT_EQ(test::read_file(g / "data" / "extra.cfg"), "E") << c.name;
        EXPECT_FALSE(fs::exists(g / "readme.txt")) << c.name;
        EXPECT_FALSE(fs::exists(g / "Thumbs.db")) << c.name;
        EXPECT_FALSE(fs::exists(g / "__MACOSX")) << c.name;
        EXPECT_FALSE(fs::exists(g / "GRAND")) << c.name;
        EXPECT_TRUE(is_alien_grand_installed(s(g))) << c.name;
    }
}

TEST_F(AlienModsTest, GrandInstallRefusesAPackageWhoseFilesWouldMissTheRoot) {
    // All three names are in the zip, but in two different folders. With GRAND as the package
    // folder, the DLL and the registry file would end up in "sub", where they would not count as
    // installed.
    const fs::path p = zip("deep.zip", {{"GRAND/grand.ini", "I"}, {"GRAND/sub/XINPUT1_3.dll", "X"},
                                        {"GRAND/sub/AIWin11Fix.reg", "R"}});
    // The whole tree is compared, so the refusal may leave nothing behind: not grand.ini, which
    // would have landed in the right place, nor a backup folder.
    const auto before = test::snapshot_tree(game);
    EXPECT_NE(error_of([&] { install_alien_grand_zip(s(p), s(game)); })
                  .find("These GRAND files would not land in the Alien: Isolation root folder"),
              std::string::npos);
    EXPECT_EQ(test::snapshot_tree(game), before);
}

// Mod files no restore point covers (an earlier version's install) go only when the user
// agreed at the confirmation, and then only the four; a dxgi.dll that is not MotherVR's is
// never listed and stays either way.
TEST_F(AlienModsTest, RemovalWithoutRestorePointsDeletesOnlyTheFourFilesTheUserAgreedTo) {
    // With no restore point, this archive is what lets the listing recognise MotherVR's DLL by its
    // bytes.
    const fs::path package = zip("MotherVR.zip", {{"MotherVR.0.8.1/dxgi.dll", "MOTHERVR"}});
    for (const bool mothervr : {true, false}) {
        for (const bool agreed : {true, false}) {
            SCOPED_TRACE(std::string(mothervr ? "MotherVR's dxgi, " : "another dxgi, ") + (agreed ? "agreed" : "kept"));
            test::write_file(game / "dxgi.dll", mothervr ? "MOTHERVR" : "RESHADE");
            // Written anew on each pass, because a pass with consent deletes them. other.dll is a
            // bystander that has to survive all four combinations.
            for (const char* f : {"grand.ini", "XINPUT1_3.dll", "AIWin11Fix.reg", "other.dll"}) test::write_file(game / f, "F");
            // The DLL counts as a mod file when it is MotherVR's: four files then, three with
            // another program's.
            const std::size_t mod_files = mothervr ? 4u : 3u;
            const std::vector<std::string> listed = alien_unrecorded_files(s(game), s(package));
            EXPECT_EQ(listed.size(), mod_files);
            EXPECT_TRUE(alien_recorded_files(s(game)).empty());
            // The consent carries the very files that were listed to the user, not a general yes.
            // A default one agrees to nothing.
            const AlienRemoval removed = remove_alien_vr_files(
                s(game), agreed ? UnrecordedConsent(listed) : UnrecordedConsent(), s(package));
            // Each listed file ends in exactly one of the two lists: removed with consent,
            // left_unrecorded without it.
            EXPECT_EQ(removed.removed.size(), agreed ? mod_files : 0u);
            EXPECT_EQ(removed.left_unrecorded.size(), agreed ? 0u : mod_files);
            EXPECT_TRUE(removed.failed.empty());
            EXPECT_TRUE(fs::exists(game / "other.dll"));
            EXPECT_TRUE(fs::exists(game / "AI.exe"));
            // The DLL disappears in one combination out of four, when it is MotherVR's and the
            // user agreed.
            EXPECT_EQ(fs::exists(game / "dxgi.dll"), !agreed || !mothervr);
        }
    }
}

// The game's own dxgi.dll beside GRAND alone: it is not MotherVR's, so the removal neither
// lists it nor touches it; GRAND's files go by its restore point.
TEST_F(AlienModsTest, TheGamesOwnDxgiBesideGrandStaysThroughTheRemoval) {
    test::write_file(game / "dxgi.dll", "THE GAME'S OWN");
    install_alien_grand_zip(
        s(zip("grand.zip", {{"GRAND/grand.ini", "I"}, {"GRAND/XINPUT1_3.dll", "X"}, {"GRAND/AIWin11Fix.reg", "R"}})),
        s(game));
    // No archive is passed, so there is nothing to tie the DLL to MotherVR and it is not offered
    // for deletion.
    EXPECT_TRUE(alien_unrecorded_files(s(game)).empty());
    EXPECT_EQ(alien_recorded_files(s(game)), (std::vector<std::string>{"grand.ini", "XINPUT1_3.dll", "AIWin11Fix.reg"}));
    // An empty consent is enough here, as the recorded files go by their restore point and need no
    // separate agreement.
    const AlienRemoval removed = remove_alien_vr_files(s(game), UnrecordedConsent());
    EXPECT_TRUE(removed.failed.empty());
    EXPECT_TRUE(removed.left_unrecorded.empty());
    EXPECT_EQ(test::read_file(game / "dxgi.dll"), "THE GAME'S OWN");
    for (const char* f : {"grand.ini", "XINPUT1_3.dll", "AIWin11Fix.reg"}) EXPECT_FALSE(fs::exists(game / f)) << f;
}

// The one removal of the emptied "Backup/Dunmere-Hub" fails once, as a folder the file explorer
// or a virus scanner holds open does.
std::atomic<int> g_alien_hub_folder_busy{0};
// Fails one removal of the backup folder and lets the others through. exchange(0) reads the
// counter and clears it in one step, so the armed 1 is used up by the first match. The name is
// tested first, so removing some other path does not spend it.
std::error_code alien_hub_folder_busy_once(const std::string& path) {
    if (fs::path(path).filename() == HUB_BACKUP_DIR_NAME && g_alien_hub_folder_busy.exchange(0) > 0)
        return std::make_error_code(std::errc::device_or_resource_busy);
    // An empty error code means no fault, and the real removal goes ahead.
    return {};
}

TEST_F(AlienModsTest, RemovalSaysWhenTheHubsCleanUpIsLeftForTheNextStart) {
    install_alien_grand_zip(
        s(zip("grand.zip", {{"GRAND/grand.ini", "I"}, {"GRAND/XINPUT1_3.dll", "X"}, {"GRAND/AIWin11Fix.reg", "R"}})),
        s(game));
    // Armed after the install, so that nothing the install removes can use up the fault.
    g_alien_hub_folder_busy = 1;
    set_removal_fault_for_testing(&alien_hub_folder_busy_once);
    const AlienRemoval removed = remove_alien_vr_files(s(game), UnrecordedConsent());
    // Taken off before the checks: a failed ASSERT leaves the test at once, and the hook would
    // stay on for the tests after it.
    set_removal_fault_for_testing(nullptr);

    // The mod files are all gone in spite of the busy folder, which adds an entry to failed
    // without undoing or stopping the removal.
    EXPECT_EQ(removed.removed.size(), 3u);
    ASSERT_EQ(removed.failed.size(), 1u) << "the removal said a plain success";
    const std::string left = removed.failed.front();
    EXPECT_NE(left.find(HUB_BACKUP_DIR_NAME), std::string::npos) << left;
    // This wording tells a postponed clean-up apart from a file that could not be removed.
    EXPECT_NE(left.find(" (left for the next start: "), std::string::npos) << left;
    EXPECT_FALSE(fs::exists(game / "grand.ini"));
}

TEST_F(AlienModsTest, DownloadSearchTakesTheNewestValidZipDirectlyInDownloads) {
    const fs::path downloads = home() / "Downloads";
    const std::vector<std::pair<std::string, std::string>> good = {{"MotherVR/dxgi.dll", "X"}};
    EXPECT_FALSE(find_downloaded_alien_mothervr_zip());
    // Two near misses: a zip directly in Downloads without the MotherVR folder, and a valid one in
    // a subfolder. Neither may be found.
    zip("bad.zip", {{"dxgi.dll", "X"}}, downloads);
    zip("deep.zip", good, downloads / "sub");
    EXPECT_FALSE(find_downloaded_alien_mothervr_zip());
    const fs::path older = zip("older.zip", good, downloads);
    const fs::path newer = zip("newer.zip", good, downloads);
    // Both zips were written moments apart and could share a time stamp. Moving one back two hours
    // makes the order certain.
    fs::last_write_time(older, fs::file_time_type::clock::now() - std::chrono::hours(2));
    EXPECT_EQ(find_downloaded_alien_mothervr_zip(), s(newer));
}

TEST_F(AlienModsTest, TheRegistryFixIsReadBeforeWindowsGetsIt) {
    const std::string package = s(zip("MotherVR.zip", {{"MotherVR.0.8.1/dxgi.dll", "F"}}));
    // The DLL has the same content "F" as the package's member, which makes the game VR ready
    // without an install. The fourth file is written anew for each case.
    for (const char* f : {"dxgi.dll", "grand.ini", "XINPUT1_3.dll"}) test::write_file(game / f, "F");
    const std::string layers = "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers]";
    // Each backslash is doubled twice, once for C++ and once for the registry file. The file
    // therefore holds "C:\\Games", which the parser has to turn back into "C:\Games".
    const std::string value = "\"C:\\\\Games\\\\Alien Isolation\\\\AI.exe\"=\"~ DISABLEDXMAXIMIZEDWINDOWEDMODE\"";
    const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n";
    // Accepted is a string value for an AI.exe below the current user's Layers key, under either
    // of the two known headers. Refused are a key of the whole machine, "[-", which deletes a key,
    // a value for explorer.exe, a dword in place of text, "=-", which deletes a value, and a text
    // without a header. One wrong entry must be enough to refuse, because the registry editor
    // would apply the whole file.
    struct Case {
        std::string text;
        bool accepted;
    } cases[] = {
        {header + layers + "\r\n" + value + "\r\n", true},
        {header + "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\x]\r\n" + value + "\r\n", false},
        {header + "[-" + layers.substr(1) + "\r\n", false},
        {header + layers + "\r\n\"C:\\\\Windows\\\\explorer.exe\"=\"RUNASADMIN\"\r\n", false},
        {header + layers + "\r\n\"C:\\\\Games\\\\AI.exe\"=dword:00000001\r\n", false},
        {header + layers + "\r\n\"C:\\\\Games\\\\AI.exe\"=-\r\n", false},
        {"REGEDIT4\r\n" + layers + "\r\n" + value + "\r\n", true},
        {"not a registry file", false},
    };
    int i = 0;
    for (const Case& c : cases) {
        test::write_file(game / "AIWin11Fix.reg", c.text);
        const std::string error = error_of([&] { read_alien_win11_fix(s(game), package); });
        EXPECT_EQ(error.empty(), c.accepted) << ++i << ": " << error;
    }
    // The registry editor writes UTF-16 with a byte-order mark.
    std::string utf16 = "\xFF\xFE";
    // Puts a zero byte after each character, which is correct UTF-16 in little-endian order for
    // plain ASCII. The braces build a string of two characters, so the zero is kept and does not
    // end it.
    for (const char ch : header + layers + "\r\n" + value + "\r\n") utf16 += std::string{ch, '\0'};
    test::write_file(game / "AIWin11Fix.reg", utf16);
    const AlienWin11FixPlan plan = read_alien_win11_fix(s(game), package);
    ASSERT_EQ(plan.values.size(), 1u);
    // The path comes out with single backslashes, so the plan holds the real value and not the
    // file's escaped text.
    EXPECT_EQ(plan.values[0].first, "C:\\Games\\Alien Isolation\\AI.exe");
    EXPECT_EQ(plan.values[0].second, "~ DISABLEDXMAXIMIZEDWINDOWEDMODE");

    // Recording has to be on before the fix is applied, so that the hand-over to Windows shows up
    // in the list.
    platform::start_recording_for_testing();
    EXPECT_EQ(apply_alien_win11_fix(plan), s(game / "AIWin11Fix.reg"));
    const auto launches = platform::recorded_launches();
    // The list is copied first and recording stopped before the checks, so a failed ASSERT cannot
    // leave it on for later tests.
    platform::stop_recording_for_testing();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].kind, "file");

    // The registry file is still valid, so the refusal comes from the game no longer being VR
    // ready.
    fs::remove(game / "dxgi.dll");
    EXPECT_EQ(error_of([&] { read_alien_win11_fix(s(game), package); }),
              "Alien: Isolation must be VR Ready before applying the AIWin11Fix.");
}

}  // namespace
}  // namespace hub

namespace hub {
namespace {

// GRAND installed, its grand.ini rewritten by the mod, GRAND installed again: the install says
// it holds the rewritten file and where; the full uninstall names that copy, and so does a
// second full uninstall after it (an earlier run's copy still stands).
TEST_F(AlienModsTest, AReinstallNamesTheFileItHeldAndEveryLaterUninstallNamesItToo) {
    const fs::path grand =
        zip("grand.zip", {{"GRAND/grand.ini", "I"}, {"GRAND/XINPUT1_3.dll", "X"}, {"GRAND/AIWin11Fix.reg", "R"}});
    std::vector<HeldFile> held;
    // On a first install there is no earlier version of the Hub's files to hold, so the list stays
    // empty.
    install_alien_grand_zip(s(grand), s(game), &held);
    EXPECT_TRUE(held.empty());
    test::write_file(game / "grand.ini", "REWRITTEN BY THE MOD");
    // grand.ini no longer matches what the Hub installed, so it is copied away before being
    // overwritten. The other two files are unchanged, which is why exactly one is held.
    install_alien_grand_zip(s(grand), s(game), &held);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_TRUE(same_path(held[0].path, s(game / "grand.ini"))) << held[0].path;
    EXPECT_EQ(test::read_file(to_path(held[0].copy)), "REWRITTEN BY THE MOD");
    // The install's paragraph names the file once, and the folder its copy is in.
    EXPECT_EQ(held_at_install_note(held),
              "\n\nThis file changed since the Hub's last install there. The Hub keeps it until you delete it, "
              "and installed over it:\n" +
                  held[0].path + ": kept in " + s(to_path(held[0].copy).parent_path()));

    // The first run removes GRAND and its record. The second finds nothing installed, so it can
    // know of the copy just from what still lies on disk.
    for (int run = 1; run <= 2; ++run) {
        const AlienRemoval removed = remove_alien_vr_files(s(game), UnrecordedConsent());
        EXPECT_TRUE(removed.failed.empty()) << run;
        const RemovalOutcome& outcome = removed;
        ASSERT_EQ(outcome.held.size(), 1u) << "run " << run << " named no held copy";
        EXPECT_TRUE(same_path(outcome.held[0].copy, held[0].copy)) << outcome.held[0].copy;
        EXPECT_EQ(test::read_file(to_path(outcome.held[0].copy)), "REWRITTEN BY THE MOD") << run;
        EXPECT_NE(held_files_note(outcome.held).find(held[0].copy), std::string::npos) << run;
    }
    // The held copy is named but not put back. There was no grand.ini before the first install, so
    // the folder ends without one.
    EXPECT_FALSE(fs::exists(game / "grand.ini"));
}

// A full uninstall put the game's own grand.ini back and took its record with it: a second one
// (or a cancelled setup) finds no record of grand.ini, yet it is the game's, so it is neither
// listed as unrecorded nor deleted, not even where a consent names it, and not called kept.
TEST_F(AlienModsTest, TheGamesOwnFilePutBackIsNoUnrecordedFileOfALaterRemoval) {
    const fs::path grand = zip("grand.zip", {{"GRAND/grand.ini", "GRAND'S"}, {"GRAND/XINPUT1_3.dll", "X"}, {"GRAND/AIWin11Fix.reg", "R"}});
    // Written before the install, so that the restore point holds it as the original to put back.
    test::write_file(game / "grand.ini", "THE GAME'S OWN");
    install_alien_grand_zip(s(grand), s(game));
    const AlienRemoval first = remove_alien_vr_files(s(game), UnrecordedConsent());
    ASSERT_TRUE(first.failed.empty()) << testing::PrintToString(first.failed);
    // The checks below rest on this state: the original is back and no record speaks for it any
    // more.
    ASSERT_EQ(test::read_file(game / "grand.ini"), "THE GAME'S OWN");
    ASSERT_FALSE(manifest_exists(s(game), ALIEN_GRAND_COMPONENT));

    EXPECT_TRUE(alien_unrecorded_files(s(game)).empty()) << testing::PrintToString(alien_unrecorded_files(s(game)));
    // The consent names the file outright, as one taken from an outdated list could. It must still
    // not be deleted, because consent covers unrecorded mod files and this one is the game's.
    const AlienRemoval second = remove_alien_vr_files(s(game), UnrecordedConsent({s(game / "grand.ini")}));
    EXPECT_TRUE(second.failed.empty()) << testing::PrintToString(second.failed);
    EXPECT_TRUE(second.removed.empty()) << testing::PrintToString(second.removed);
    EXPECT_TRUE(second.left_unrecorded.empty()) << testing::PrintToString(second.left_unrecorded);
    EXPECT_EQ(test::read_file(game / "grand.ini"), "THE GAME'S OWN");

    // A GRAND file that an earlier version put there without a record is still listed.
    test::write_file(game / "XINPUT1_3.dll", "X");
    // Both files are without a record now, but just the DLL is listed. The game's grand.ini is
    // told apart file by file, not by switching the listing off for the folder.
    EXPECT_EQ(alien_unrecorded_files(s(game)), std::vector<std::string>{s(game / "XINPUT1_3.dll")});
}

// The game's own grand.ini replaced by GRAND's, then the hub's copy of it deleted by hand from the
// restore point: no way back has anything to put back, so GRAND's file stays, and each names it
// as left with that reason (the popup's words, the Activity log's, the event log's count), not
// as a clean removal.
TEST_F(AlienModsTest, EveryWayBackNamesTheHubsFileItLeftWhereItsCopyWasDeletedByHand) {
    const fs::path grand =
        zip("grand.zip", {{"GRAND/grand.ini", "GRAND'S"}, {"GRAND/XINPUT1_3.dll", "X"}, {"GRAND/AIWin11Fix.reg", "R"}});
    // Each way back returns a type of its own. run reduces them to one RemovalOutcome, so the same
    // checks below serve all three.
    struct Way {
        const char* what;
        std::function<RemovalOutcome(const std::string& root)> run;
    };
    const Way ways[] = {
        {"the restore",
         [](const std::string& r) {
             RemovalOutcome o;
             o.kept = restore_kept(restore_component(r, ALIEN_GRAND_COMPONENT));
             return o;
         }},
        {"the full uninstall",
         [](const std::string& r) {
             const AlienRemoval removed = remove_alien_vr_files(r, UnrecordedConsent());
             EXPECT_TRUE(removed.failed.empty()) << testing::PrintToString(removed.failed);
             EXPECT_EQ(removed.kept.size(), 1u) << "reported as a clean removal";
             // Copies just the common part of the result, which is all the shared checks read.
             return RemovalOutcome(removed);
         }},
        {"the game-wide restore",
         [](const std::string& r) {
             GameRestoreResult all = restore_game_restore_points(r);
             EXPECT_TRUE(all.failed.empty()) << testing::PrintToString(all.failed);
             RemovalOutcome o;
             o.kept = std::move(all.kept);
             return o;
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        // Clears the Backup folder as well, so each way starts with a fresh install and its own
        // restore point.
        fs::remove_all(game);
        test::write_file(game / "AI.exe", "GAME");
        test::write_file(game / "grand.ini", "THE GAME'S OWN");
        install_alien_grand_zip(s(grand), s(game));
        const fs::path copy = game / "Backup" / "Dunmere-Hub" / ALIEN_GRAND_COMPONENT / "latest" / "grand.ini";
        // Makes sure the copy really lies at this path. fs::remove reports no error for a file
        // that is not there, so with a wrong path the test would go on to check an ordinary
        // restore.
        ASSERT_EQ(test::read_file(copy), "THE GAME'S OWN");
        fs::remove(copy);

        const RemovalOutcome o = way.run(s(game));
        EXPECT_EQ(test::read_file(game / "grand.ini"), "GRAND'S");
        // This file had no original, so undoing it means deleting it and needs no copy. One file
        // that cannot be put back does not hold up the others.
        EXPECT_FALSE(fs::exists(game / "XINPUT1_3.dll"));
        // The record goes even though GRAND's file stays, so the outcome below is where the user
        // learns of it.
        EXPECT_FALSE(manifest_exists(s(game), ALIEN_GRAND_COMPONENT));
        ASSERT_EQ(o.kept.size(), 1u);
        EXPECT_TRUE(same_path(o.kept[0].path, s(game / "grand.ini"))) << o.kept[0].path;
        // The reason selects the wording of the texts below, so it has to say that the copy was
        // gone and not merely that the file stayed.
        EXPECT_EQ(o.kept[0].reason, KeptReason::CopyMissing);
        const std::string said = "The Hub's copy of " + o.kept[0].path +
                                 " from before the install is missing, so there was nothing to put back: the Hub left "
                                 "the file as it is.";
        EXPECT_EQ(kept_file_text(o.kept[0]), said);
        // The short form for lists, with the reason in parentheses. The popup's note and the
        // Activity log both use it, while the full sentence above stands on its own.
        const std::string listed =
            o.kept[0].path + " (the Hub's copy from before the install is missing, so there was nothing to put back)";
        const std::string note = removal_stays_note(o);
        EXPECT_EQ(note, "\n\nThe Hub left these as they are:\n" + listed);
        const std::vector<std::string> lines = removal_stays_lines(o);
        EXPECT_EQ(lines, (std::vector<std::string>{"Left as they are: 1", listed}));
        // value() returns 0 when the key is absent, so a 1 shows that the count was really
        // written.
        EXPECT_EQ(removal_event_details(o).value("kept", 0), 1);
    }
}

}  // namespace
}  // namespace hub
