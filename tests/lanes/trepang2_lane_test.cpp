// Trepang2's own parts: the carried completion fix copied into the installed profile, the
// legacy PAK in the removal, the lane's name rule and gated step machine, and the
// Alternate Controls add-on's install and uninstall in a fixture profile.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "core/fs_util.h"
#include "core/json_file.h"
#include "core/writers/json_file.h"
#include "lanes/lane_backends.h"
#include "lanes/mod_presence.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/trepang2_alt_controls.h"
#include "lanes/unreal/trepang2_lane.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_profile.h"
#include "core/work_journal.h"
#include "support/kill_at_step.h"
#include "support/zip_builder.h"
#include "uevr_fixture.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;
using test::ZipBuilder;

// The completion fix as the program carries it beside the test binary.
std::string carried_payload() {
    const fs::path p = to_path(QCoreApplication::applicationDirPath().toStdString()) / "Payload" / "Trepang" /
                       TREPANG2_COMPLETION_FIX_FILE;
    return read_file(p);
}

class Trepang2Test : public test::UevrTest {
protected:
    void SetUp() override {
        test::UevrTest::SetUp();
        register_lane_backends();
        payload = carried_payload();
        write_file(root() / "program" / "Payload" / "Trepang" / TREPANG2_COMPLETION_FIX_FILE, payload);
    }
    const UnrealLaneSpec& lane() const { return trepang2_lane(); }
    fs::path profile() const { return roaming_app_data() / "UnrealVRMod" / "CPPFPS-Win64-Shipping"; }
    fs::path fix() const { return profile() / "uobjecthook" / TREPANG2_COMPLETION_FIX_FILE; }
    // A profile ZIP in Downloads, with its uobjecthook folder unless told otherwise.
    fs::path profile_zip(bool with_uobjecthook = true, const std::string& base = "BASE") {
        ZipBuilder z;
        z.file("CPPFPS-Win64-Shipping/config.txt", "CONFIG").file("CPPFPS-Win64-Shipping/scripts/base.lua", base);
        if (with_uobjecthook) z.file("CPPFPS-Win64-Shipping/uobjecthook/other_props.json", "{}");
        const fs::path p = downloads() / "CPPFPS-Win64-Shipping (2).zip";
        z.write(p);
        return p;
    }
    void install_profile(bool with_uobjecthook = true) {
        install_unreal_profile_from_file(lane(), path_utf8(profile_zip(with_uobjecthook)));
    }
    fs::path ready_game() {
        const fs::path game = make_game("TREPANG2");
        const fs::path injector = downloads() / "chihuahua-v0.4.1.zip";
        ZipBuilder().file("chihuahua.exe", "MZ").write(injector);
        install_profile();
        install_trepang2_completion_fix_payload();
        install_chihuahua_from_file(path_utf8(game), path_utf8(injector));
        return game;
    }
    // Every file below `dir` with its bytes, folders as "<dir>".
    static std::map<std::string, std::string> tree(const fs::path& dir) {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            out[path_utf8(fs::relative(e.path(), dir))] = e.is_regular_file() ? read_file(e.path()) : "<dir>";
        return out;
    }
    // The profile folder made to hold exactly `files`.
    void restore(const std::map<std::string, std::string>& files) {
        fs::remove_all(profile());
        fs::create_directories(profile());
        for (const auto& [rel, bytes] : files) {
            if (bytes == "<dir>")
                fs::create_directories(profile() / rel);
            else
                write_file(profile() / rel, bytes);
        }
    }
    std::string payload;
};

// ---------------------------------------------------------------- completion fix and readiness

TEST_F(Trepang2Test, TheInstalledFixIsTheCarriedFileByteForByte) {
    ASSERT_EQ(payload.size(), 198u);
    const fs::path game = ready_game();
    EXPECT_EQ(read_file(fix()), payload);
    EXPECT_TRUE(is_trepang2_uevr_ready(path_utf8(game)));

    // A different file there is replaced by the next install; an emptied one is not ready.
    write_file(fix(), "{\"edited\": true}");
    const CompletionFixResult again = install_trepang2_completion_fix_payload();
    EXPECT_EQ(read_file(fix()), payload);
    EXPECT_EQ(again.asset_name, TREPANG2_COMPLETION_FIX_FILE);
    EXPECT_EQ(again.target, get_trepang2_completion_fix_path());
    write_file(fix(), "");
    EXPECT_FALSE(is_trepang2_completion_fix_installed());
    EXPECT_FALSE(is_trepang2_uevr_ready(path_utf8(game)));
    fs::remove(fix());
    EXPECT_FALSE(is_trepang2_uevr_ready(path_utf8(game)));
}

TEST_F(Trepang2Test, TheFixKeepsTheProfilesOwnFileAndAKillLeavesOneWholeFile) {
    make_game("TREPANG2");
    install_profile();
    write_file(fix(), "OWN");
    const fs::path kept = profile() / "Backup" / "Dunmere-Hub" / TREPANG2_COMPLETION_FIX_COMPONENT / "latest" /
                          "uobjecthook" / TREPANG2_COMPLETION_FIX_FILE;
    const int steps = test::kill_at_every_step([] { install_trepang2_completion_fix_payload(); }, [&](int) {
        const std::string left = read_file(fix());
        EXPECT_TRUE(left == "OWN" || left == payload) << left;
        // The next install finishes the job and leaves nothing half-written beside the file.
        install_trepang2_completion_fix_payload();
        EXPECT_EQ(read_file(fix()), payload);
        EXPECT_FALSE(fs::exists(fix().string() + ".orvandel-partial"));
        EXPECT_FALSE(fs::exists(kept.parent_path().parent_path() / "staging"));
        fs::remove_all(profile() / "Backup");
        write_file(fix(), "OWN");
    });
    EXPECT_GE(steps, 3);
    install_trepang2_completion_fix_payload();
    EXPECT_EQ(read_file(fix()), payload);
    EXPECT_EQ(read_file(kept), "OWN");
    // A second install keeps the first backup: the profile's file, not the fix.
    install_trepang2_completion_fix_payload();
    EXPECT_EQ(read_file(kept), "OWN");
}

TEST_F(Trepang2Test, FixRefusals) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string message_start;
    };
    const std::vector<Case> cases = {
        {"no profile", [] {}, "The Trepang2 profile must be installed before the completion-fix payload can be copied."},
        {"no uobjecthook folder", [&] { install_profile(false); },
         "The Trepang2 profile extracted, but its required uobjecthook folder was not found:\n\n"},
        {"payload missing",
         [&] {
             install_profile();
             fs::remove(root() / "program" / "Payload" / "Trepang" / TREPANG2_COMPLETION_FIX_FILE);
         },
         "The bundled Trepang2 completion-fix payload is missing:\n\nPayload\\Trepang\\4577115415989057948_props.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(profile());
        write_file(root() / "program" / "Payload" / "Trepang" / TREPANG2_COMPLETION_FIX_FILE, payload);
        c.arrange();
        const std::string error = test::error_of([] { install_trepang2_completion_fix_payload(); });
        EXPECT_EQ(error.rfind(c.message_start, 0), 0u) << error;
        EXPECT_FALSE(fs::exists(fix()));
    }
}

TEST_F(Trepang2Test, RemovalTakesTheLegacyPakAndNothingElseOfPaks) {
    const fs::path game = ready_game();
    const fs::path paks = game / "CPPFPS" / "Content" / "Paks";
    write_file(paks / TREPANG2_PAK_NAME, "OLD PAK");
    write_file(paks / "CPPFPS-WindowsNoEditor.pak", "GAME");
    EXPECT_TRUE(has_any_hub_mod_installed("TREPANG2", path_utf8(game)));
    const LaneRemovalResult removal = remove_unreal_uevr_files(lane(), path_utf8(game));
    EXPECT_TRUE(removal.failed.empty());
    // The root files, then the PAK, the profile folder, and last UnrealVRMod, which the install made.
    ASSERT_GE(removal.removed.size(), 4u);
    EXPECT_EQ(removal.removed[removal.removed.size() - 3], get_trepang2_pak_path(path_utf8(game)));
    EXPECT_EQ(removal.removed[removal.removed.size() - 2], get_uevr_profile_root("TREPANG2"));
    EXPECT_EQ(removal.removed.back(), path_utf8(to_path(get_uevr_profile_root("TREPANG2")).parent_path()));
    EXPECT_FALSE(fs::exists(paks / TREPANG2_PAK_NAME));
    EXPECT_EQ(read_file(paks / "CPPFPS-WindowsNoEditor.pak"), "GAME");
    EXPECT_FALSE(fs::exists(profile()));
    EXPECT_FALSE(has_any_hub_mod_installed("TREPANG2", path_utf8(game)));

    // The PAK alone counts as a hub mod of the game.
    write_file(paks / TREPANG2_PAK_NAME, "OLD PAK");
    EXPECT_TRUE(has_any_hub_mod_installed("TREPANG2", path_utf8(game)));
}

// ---------------------------------------------------------------- names and steps

TEST(Trepang2Rules, NameRuleForBothArchives) {
    struct Case {
        std::string name;
        const char* expected;
        bool allowed;
    };
    const char* profile = "CPPFPS-Win64-Shipping.zip";
    const char* alt = TREPANG2_ALT_CONTROLS_ZIP_NAME;
    for (const Case& c : {Case{"CPPFPS-Win64-Shipping.zip", profile, true},
                          Case{"cppfps-win64-shipping (3).ZIP", profile, true},
                          Case{"CPPFPS-Win64-Shipping(12).zip", profile, true},
                          Case{"C:\\Users\\me\\Downloads\\altControlsV1.3 (1).zip", alt, true},
                          Case{"altcontrolsv1.3.zip", alt, true}, Case{"altControlsV1.2.zip", alt, false},
                          Case{"altControlsV1.3 (x).zip", alt, false}, Case{"altControlsV1.3.rar", alt, false},
                          Case{"altControlsV1.3.zip", "altControlsV1.3.rar", false}}) {
        SCOPED_TRACE(c.name + " / " + c.expected);
        EXPECT_EQ(trepang2_zip_name_allowed(c.name, c.expected), c.allowed);
    }
}

TEST(Trepang2Rules, SavedDownloadsOpenTheGateOfTheStepMachine) {
    const UnrealLaneSpec& l = trepang2_lane();
    struct Case {
        UnrealStepInputs in;
        const char* step;
    };
    const std::vector<Case> cases = {
        {{.has_root = true, .ready = true}, STEP_READY},
        // A page flag of an earlier run, nothing saved: the first step.
        {{.has_root = true, .profile_page_opened = true}, STEP_DOWNLOAD_PROFILE},
        {{.has_root = true, .profile_page_opened = true, .setup_active = true}, STEP_DETECT_PROFILE},
        // After a restart: a saved profile ZIP resumes at the injector, both files at the install.
        {{.has_root = true, .profile_zip_saved = true}, STEP_DOWNLOAD_CHIHUAHUA},
        {{.has_root = true, .profile_zip_saved = true, .chihuahua_available = true}, STEP_INSTALL},
        {{.has_root = true, .profile_zip_saved = true, .chihuahua_page_opened = true, .setup_active = true},
         STEP_DETECT_CHIHUAHUA},
        // An injector alone opens the gate too, but the profile comes first.
        {{.has_root = true, .chihuahua_available = true}, STEP_DOWNLOAD_PROFILE},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(compute_unreal_step(l, cases[i].in), cases[i].step);
    }
    EXPECT_EQ(unreal_step_label(l, STEP_DOWNLOAD_PROFILE),
              "Step 1/5: download the Trepang2 UEVR profile ZIP (CPPFPS-Win64-Shipping.zip).");
    EXPECT_EQ(renumber_chihuahua_step_text(unreal_step_label(l, STEP_INSTALL)),
              "Step 3/3: install the Trepang2 UEVR profile and Chihuahua files.");
    EXPECT_EQ(renumber_chihuahua_step_text(unreal_setup_buttons(l, STEP_INSTALL).manual_detect),
              "Step 3: Install Trepang2 UEVR Setup");
    EXPECT_EQ(unreal_not_detected_guide(l).step_text, "STEP 2");
}

// ---------------------------------------------------------------- Alternate Controls

class Trepang2AltControlsTest : public Trepang2Test {
protected:
    fs::path scripts() const { return profile() / "scripts"; }
    fs::path backups() const { return profile() / TREPANG2_ALT_CONTROLS_BACKUP_DIR; }
    fs::path marker() const { return profile() / TREPANG2_ALT_CONTROLS_MARKER_FILE; }
    fs::path manifest() const { return profile() / TREPANG2_ALT_CONTROLS_MANIFEST_FILE; }
    // The add-on's restore point in the profile folder.
    fs::path kept() const {
        return profile() / "Backup" / "Dunmere-Hub" / TREPANG2_ALT_CONTROLS_COMPONENT / "latest";
    }
    fs::path record() const { return kept().parent_path() / "manifest.json"; }
    fs::path addon(const ZipBuilder& z, const std::string& name = TREPANG2_ALT_CONTROLS_ZIP_NAME) {
        const fs::path p = downloads() / name;
        z.write(p);
        return p;
    }
    // The add-on wrapped in a top folder: one file replacing the profile's, new ones nested.
    ZipBuilder standard_addon() const {
        return ZipBuilder()
            .file("altControls/readme.txt", "OUTSIDE")
            .file("altControls/scripts/base.lua", "ADDON BASE")
            .file("altControls/scripts/controls/aim.lua", "AIM")
            .file("altControls/scripts/controls/deep/more.lua", "MORE");
    }
    // Every file under scripts with its bytes, and the folders.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(scripts()))
            out[path_utf8(fs::relative(e.path(), scripts()))] = e.is_regular_file() ? read_file(e.path()) : "<dir>";
        return out;
    }
    // The uninstall put base.lua back and lists it there alone, not among what it removed.
    void expect_only_base_put_back(const AltControlsUninstallResult& u, std::size_t removed) const {
        ASSERT_EQ(u.put_back.size(), 1u) << testing::PrintToString(u.put_back);
        EXPECT_TRUE(same_path(u.put_back[0], path_utf8(scripts() / "base.lua"))) << u.put_back[0];
        for (const std::string& r : u.removed)
            EXPECT_TRUE(r.find("restored") == std::string::npos && r.find("scripts/base.lua") == std::string::npos &&
                        !same_path(r, u.put_back[0]))
                << r;
        EXPECT_EQ(u.removed.size(), removed) << testing::PrintToString(u.removed);
    }
};

TEST_F(Trepang2AltControlsTest, Validator) {
    write_file(downloads() / "garbage" / TREPANG2_ALT_CONTROLS_ZIP_NAME, "not a zip");
    struct Case {
        const char* what;
        std::string path;
        std::string reason_start;
    };
    const std::vector<Case> cases = {
        {"missing", path_utf8(downloads() / "none.zip"), "The selected Trepang2 Alternate Controls file is not a ZIP"},
        {"wrong name", path_utf8(addon(standard_addon(), "controls.zip")),
         "The Trepang2 Alternate Controls ZIP must be named altControlsV1.3.zip."},
        {"unreadable", path_utf8(downloads() / "garbage" / TREPANG2_ALT_CONTROLS_ZIP_NAME),
         "The Trepang2 Alternate Controls ZIP could not be read: "},
        {"no scripts folder", path_utf8(addon(ZipBuilder().file("lua/aim.lua", "x"), "altControlsV1.3 (1).zip")),
         "The Trepang2 Alternate Controls ZIP did not contain a scripts folder."},
        {"nested scripts", path_utf8(addon(standard_addon(), "altControlsV1.3 (2).zip")), ""},
        {"backslashes", path_utf8(addon(ZipBuilder().file("x\\SCRIPTS\\a.lua", "x"), "altControlsV1.3 (3).zip")), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ValidationResult r = looks_like_trepang2_alt_controls_zip(c.path);
        EXPECT_EQ(r.ok, c.reason_start.empty());
        EXPECT_EQ(r.reason.rfind(c.reason_start, 0), 0u) << r.reason;
    }
}

TEST_F(Trepang2AltControlsTest, InstallThenUninstallLeavesTheScriptsAsTheyWere) {
    install_profile();
    write_file(scripts() / "keep.lua", "USER");
    const auto before = snapshot();
    const auto whole = tree(profile());

    const AltControlsInstallResult r = install_trepang2_alt_controls_from_file(path_utf8(addon(standard_addon())));
    EXPECT_TRUE(is_trepang2_alt_controls_installed());
    EXPECT_EQ(r.copied_files, (std::vector<std::string>{"base.lua", "controls/aim.lua", "controls/deep/more.lua"}));
    EXPECT_EQ(r.backed_up_files, (std::vector<std::string>{"base.lua"}));
    EXPECT_EQ(read_file(scripts() / "base.lua"), "ADDON BASE");
    EXPECT_EQ(read_file(kept() / "scripts" / "base.lua"), "BASE");
    EXPECT_FALSE(fs::exists(scripts() / "readme.txt"));
    EXPECT_EQ(read_file(marker()), "Installed from altControlsV1.3.zip by ORVANDEL'S VR HUB.\n");
    const Json m = load_json_file(path_utf8(record()), Json());
    EXPECT_EQ(m["installed_from"], TREPANG2_ALT_CONTROLS_ZIP_NAME);
    EXPECT_EQ(m["copied_files"].size(), 3u);
    EXPECT_EQ(m["backed_up_files"], Json::array({"base.lua"}));
    EXPECT_FALSE(fs::exists(backups()) || fs::exists(manifest()));

    const AltControlsUninstallResult u = uninstall_trepang2_alt_controls();
    EXPECT_TRUE(u.failed.empty()) << u.failed.front();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(tree(profile()), whole);  // the restore point and its folders went too
    EXPECT_FALSE(is_trepang2_alt_controls_installed());
    // base.lua is put back, not removed; two scripts and the marker went.
    expect_only_base_put_back(u, 3);
    EXPECT_EQ(trepang2_alt_controls_uninstall_log(u)[0],
              "Trepang2: Alternate Controls uninstall complete. Removed/restored: 4 item(s).");
}

TEST_F(Trepang2AltControlsTest, AFailedInstallChangesNothingAndARepeatKeepsTheFirstBackups) {
    install_profile();
    const auto whole = tree(profile());
    fs::create_directories(marker());  // the marker cannot be written
    const fs::path zip = addon(standard_addon());
    const std::string error = test::error_of([&] { install_trepang2_alt_controls_from_file(path_utf8(zip)); });
    EXPECT_NE(error.find("would replace a folder with a file, so nothing was installed"), std::string::npos) << error;
    fs::remove(marker());
    EXPECT_EQ(tree(profile()), whole);

    install_trepang2_alt_controls_from_file(path_utf8(zip));
    const AltControlsInstallResult again = install_trepang2_alt_controls_from_file(
        path_utf8(addon(ZipBuilder().file("scripts/base.lua", "NEWER BASE").file("scripts/x.lua", "X"),
                        "altControlsV1.3 (1).zip")));
    EXPECT_TRUE(again.backed_up_files.empty());
    EXPECT_EQ(read_file(scripts() / "base.lua"), "NEWER BASE");
    EXPECT_EQ(read_file(kept() / "scripts" / "base.lua"), "BASE");
    const AltControlsUninstallResult u = uninstall_trepang2_alt_controls();
    EXPECT_TRUE(u.failed.empty()) << u.failed.front();
    EXPECT_EQ(tree(profile()), whole);
}

TEST_F(Trepang2AltControlsTest, AKillAtAnyStepIsUndoneByTheNextInstallOrUninstall) {
    struct Case {
        const char* what;
        std::function<void()> before;  // done in full
        std::function<void()> killed;  // cut off at each step in turn
    };
    const fs::path zip = addon(standard_addon());
    const auto install = [&] { install_trepang2_alt_controls_from_file(path_utf8(zip)); };
    const auto uninstall = [] { uninstall_trepang2_alt_controls(); };
    const std::vector<Case> cases = {
        {"install", [] {}, install},
        {"install over an earlier one", install, install},
        {"uninstall", install, uninstall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(profile());
        install_profile();
        write_file(scripts() / "keep.lua", "USER");
        const auto whole = tree(profile());
        c.before();
        const auto start = tree(profile());
        // A kill between the removal of the hub's backup folder and of "Backup" leaves that
        // one empty; inside the hub's profile folder it does no harm.
        const auto settled = [&] {
            auto t = tree(profile());
            if (t.count("Backup") && t["Backup"] == "<dir>" && fs::is_empty(profile() / "Backup")) t.erase("Backup");
            return t;
        };
        const int steps = test::kill_at_every_step(c.killed, [&](int n) {
            // The uninstall alone gives the profile back...
            const AltControlsUninstallResult u = uninstall_trepang2_alt_controls();
            EXPECT_TRUE(u.failed.empty()) << u.failed.front();
            EXPECT_EQ(settled(), whole);
            // ...and so does an install after the same kill, then the uninstall. The kill is
            // made again: a copy of what it left is not what the hub made.
            restore(start);
            test::restore_journal({});
            ASSERT_EQ(test::run_killed_at_step(n, c.killed), test::KillOutcome::Killed);
            install();
            EXPECT_TRUE(is_trepang2_alt_controls_installed());
            uninstall();
            EXPECT_EQ(settled(), whole);
            restore(start);
        });
        EXPECT_GE(steps, 4);
    }
}

TEST_F(Trepang2AltControlsTest, AnInstallOfAnEarlierVersionIsStillUndone) {
    // The earlier form: its own backup folder and record beside the scripts.
    const auto earlier_install = [&] {
        write_file(scripts() / "base.lua", "ADDON BASE");
        write_file(scripts() / "controls" / "aim.lua", "AIM");
        write_file(backups() / "base.lua", "BASE");
        save_json_file(path_utf8(manifest()), Json{{"installed_from", TREPANG2_ALT_CONTROLS_ZIP_NAME},
                                                   {"copied_files", {"base.lua", "controls/aim.lua"}},
                                                   {"backed_up_files", {"base.lua"}},
                                                   {"installed_at", "2026-01-01T00:00:00Z"}});
        write_file(marker(), "Installed from altControlsV1.3.zip by ORVANDEL'S VR HUB.\n");
    };
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Case> cases = {
        {"uninstalled",
         [&] {
             const AltControlsUninstallResult u = uninstall_trepang2_alt_controls();
             EXPECT_TRUE(u.failed.empty());
             expect_only_base_put_back(u, 4);  // aim.lua, the marker, the record, the backup folder
         }},
        {"installed over, then uninstalled",
         [&] {
             install_trepang2_alt_controls_from_file(path_utf8(addon(standard_addon())));
             EXPECT_FALSE(fs::exists(backups()) || fs::exists(manifest()));
             EXPECT_EQ(read_file(kept() / "scripts" / "base.lua"), "BASE");  // the profile's, not the add-on's
             EXPECT_TRUE(uninstall_trepang2_alt_controls().failed.empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(profile());
        install_profile();
        const auto whole = tree(profile());
        earlier_install();
        ASSERT_TRUE(is_trepang2_alt_controls_installed());
        c.act();
        EXPECT_EQ(tree(profile()), whole);
        EXPECT_FALSE(is_trepang2_alt_controls_installed());
    }
}

TEST_F(Trepang2AltControlsTest, InstallRefusals) {
    struct Case {
        const char* what;
        bool profile;
        ZipBuilder zip;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no profile", false, standard_addon(),
         "Install the Trepang2 base UEVR profile before installing Alternate Controls."},
        {"scripts only as a file name", true, ZipBuilder().file("pack/scripts", "x"),
         "Alternate Controls ZIP extracted, but the scripts folder was not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(profile());
        if (c.profile) install_profile();
        const auto before = c.profile ? snapshot() : std::map<std::string, std::string>{};
        EXPECT_EQ(test::error_of([&] { install_trepang2_alt_controls_from_file(path_utf8(addon(c.zip))); }), c.message);
        if (c.profile) {
            EXPECT_EQ(snapshot(), before);
        }
        EXPECT_FALSE(fs::exists(marker()));
    }
}

TEST_F(Trepang2AltControlsTest, OnlyTheFirstScriptsFolderIsUsed) {
    install_profile();
    install_trepang2_alt_controls_from_file(path_utf8(addon(ZipBuilder()
                                                               .file("a/scripts/first.lua", "1")
                                                               .file("b/scripts/second.lua", "2")
                                                               .file("a/other.lua", "0"))));
    EXPECT_TRUE(fs::exists(scripts() / "first.lua"));
    EXPECT_FALSE(fs::exists(scripts() / "second.lua") || fs::exists(scripts() / "other.lua"));
}

TEST_F(Trepang2AltControlsTest, AnUnreadableRecordKeepsTheBackupsAndTheMarker) {
    struct Case {
        const char* what;
        fs::path record;
    };
    const std::vector<Case> cases = {
        {"restore point record", record()},
        {"earlier version's record", manifest()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(profile());
        install_profile();
        if (c.record == manifest()) {
            write_file(scripts() / "base.lua", "ADDON BASE");
            write_file(backups() / "base.lua", "BASE");
            write_file(marker(), "x");
        } else {
            install_trepang2_alt_controls_from_file(path_utf8(addon(standard_addon())));
        }
        write_file(c.record, "{ not json");
        const AltControlsUninstallResult u = uninstall_trepang2_alt_controls();
        ASSERT_EQ(u.failed.size(), 1u);
        EXPECT_EQ(u.failed[0].rfind(path_utf8(c.record), 0), 0u) << u.failed[0];
        EXPECT_TRUE(u.removed.empty());
        EXPECT_EQ(read_file((c.record == manifest() ? backups() : kept() / "scripts") / "base.lua"), "BASE");
        EXPECT_EQ(read_file(scripts() / "base.lua"), "ADDON BASE");
        EXPECT_TRUE(fs::exists(marker()));
        EXPECT_TRUE(is_trepang2_alt_controls_installed());
        EXPECT_EQ(trepang2_alt_controls_uninstall_log(u).size(), 3u);
    }
}

// The add-on's restore point inside the profile is carried into the new copy: the add-on stays
// installed over the new profile (whose base.lua waits beside it), and its uninstall still works.
TEST_F(Trepang2AltControlsTest, AProfileReinstallKeepsTheAddOnAndItsRestore) {
    install_profile();
    install_trepang2_alt_controls_from_file(path_utf8(addon(standard_addon())));
    FolderSwapResult kept_by_swap;
    install_unreal_profile_archive(lane(), path_utf8(profile_zip(true)), {}, &kept_by_swap);
    EXPECT_TRUE(is_trepang2_alt_controls_installed());
    EXPECT_EQ(read_file(scripts() / "base.lua"), "ADDON BASE");
    EXPECT_EQ(read_file(scripts() / "base.lua.orvandel-new"), "BASE");
    EXPECT_EQ(read_file(scripts() / "controls" / "aim.lua"), "AIM");
    EXPECT_EQ(kept_by_swap.users_files(), 0u);  // the add-on's files are the hub's, not the player's

    const AltControlsUninstallResult u = uninstall_trepang2_alt_controls();
    EXPECT_TRUE(u.failed.empty()) << testing::PrintToString(u.failed);
    EXPECT_FALSE(is_trepang2_alt_controls_installed());
    EXPECT_FALSE(fs::exists(backups()) || fs::exists(kept()));
    EXPECT_EQ(read_file(scripts() / "base.lua"), "BASE");
    EXPECT_FALSE(fs::exists(scripts() / "controls" / "aim.lua"));
}

// A newer profile reinstalled over the add-on leaves its base.lua beside the add-on's; the add-on's
// uninstall puts that one in place (what the profile ships now) and the earlier profile's copy in
// the restore point goes. A base.lua the player changed after the add-on stays theirs, and so does
// the profile's new version beside it.
TEST_F(Trepang2AltControlsTest, TheAddOnsUninstallAfterANewerProfileLeavesTheNewerBase) {
    struct Case {
        const char* what;
        const char* players_base;  // nullptr: the add-on's stays as it put it
        const char* base_after;
        bool beside_after;
        const char* tuned_before = nullptr;  // the player's base.lua the add-on replaced
    };
    for (const Case& c : {Case{"the add-on's base", nullptr, "BASE 2", false},
                          Case{"the player's base", "MINE", "MINE", true},
                          Case{"the player's base from before the add-on", nullptr, "TUNED", true, "TUNED"}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(profile());
        install_profile();
        if (c.tuned_before) write_file(scripts() / "base.lua", c.tuned_before);
        install_trepang2_alt_controls_from_file(path_utf8(addon(standard_addon())));
        install_unreal_profile_archive(lane(), path_utf8(profile_zip(true, "BASE 2")), {});
        ASSERT_EQ(read_file(scripts() / "base.lua.orvandel-new"), "BASE 2");
        if (c.players_base) write_file(scripts() / "base.lua", c.players_base);

        const AltControlsUninstallResult u = uninstall_trepang2_alt_controls();
        EXPECT_TRUE(u.failed.empty()) << testing::PrintToString(u.failed);
        EXPECT_FALSE(is_trepang2_alt_controls_installed());
        EXPECT_EQ(read_file(scripts() / "base.lua"), c.base_after);
        EXPECT_EQ(fs::exists(scripts() / "base.lua.orvandel-new"), c.beside_after);
        if (c.tuned_before) {
            // Named, with the newer version beside it.
            EXPECT_EQ(read_file(scripts() / "base.lua.orvandel-new"), "BASE 2");
            ASSERT_EQ(u.newer_beside.size(), 1u);
            EXPECT_TRUE(same_path(u.newer_beside[0].new_copy, path_utf8(scripts() / "base.lua.orvandel-new")));
            const std::string said = testing::PrintToString(trepang2_alt_controls_uninstall_log(u));
            EXPECT_NE(said.find(u.newer_beside[0].new_copy), std::string::npos) << said;
        } else {
            EXPECT_EQ(u.newer_beside.size(), 0u);
        }
        EXPECT_FALSE(fs::exists(kept()));
        EXPECT_FALSE(fs::exists(scripts() / "controls" / "aim.lua"));
        // The profile is the hub's as it ships now: only the player's own change counts as changed.
        EXPECT_EQ(unreal_profile_files_changed(lane()).size(), c.players_base || c.tuned_before ? 1u : 0u)
            << testing::PrintToString(unreal_profile_files_changed(lane()));
    }
}

// The same uninstall killed at each step, then the next start and the uninstall again: the profile's
// newer base.lua is in place, the add-on's and the earlier profile's are gone, nothing is beside it;
// a base.lua the player changed stays theirs, the newer version beside it.
TEST_F(Trepang2AltControlsTest, TheAddOnsUninstallAfterANewerProfileKilledAtAnyStepEndsWithTheNewerBase) {
    struct Case {
        const char* what;
        const char* players_base;  // nullptr: the add-on's stays as it put it
        const char* base_after;
    };
    for (const Case& c : {Case{"the add-on's base", nullptr, "BASE 2"}, Case{"the player's base", "MINE", "MINE"}}) {
        SCOPED_TRACE(c.what);
        const auto arrange = [&] {
            fs::remove_all(profile());
            install_profile();
            install_trepang2_alt_controls_from_file(path_utf8(addon(standard_addon())));
            install_unreal_profile_archive(lane(), path_utf8(profile_zip(true, "BASE 2")), {});
            ASSERT_EQ(read_file(scripts() / "base.lua.orvandel-new"), "BASE 2");
            if (c.players_base) write_file(scripts() / "base.lua", c.players_base);
        };
        arrange();
        const int steps = test::kill_at_every_step([] { uninstall_trepang2_alt_controls(); }, [&](int n) {
            SCOPED_TRACE("killed at step " + std::to_string(n));
            finish_journaled_work({path_utf8(profile().parent_path())});  // the next start
            const AltControlsUninstallResult u = uninstall_trepang2_alt_controls();
            EXPECT_TRUE(u.failed.empty()) << testing::PrintToString(u.failed);
            EXPECT_FALSE(is_trepang2_alt_controls_installed());
            EXPECT_EQ(read_file(scripts() / "base.lua"), c.base_after);
            EXPECT_EQ(fs::exists(scripts() / "base.lua.orvandel-new"), c.players_base != nullptr);
            EXPECT_FALSE(fs::exists(kept()));
            EXPECT_FALSE(fs::exists(scripts() / "controls" / "aim.lua"));
            EXPECT_EQ(test::journal_entries_left(), std::vector<std::string>{});
            test::restore_journal({});
            arrange();
        });
        EXPECT_GE(steps, 4);
    }
}

// The setup is one check: a file of the profile folder (the completion fix among them) or
// the injector in the game held by the running game stops it before the profile is replaced,
// and nothing changes.
TEST_F(Trepang2Test, ASetupWithAHeldFileChangesNeitherTheGameNorTheProfile) {
    const fs::path game = make_game("TREPANG2");
    const auto setup = [&](const std::string& tag) {
        ZipBuilder().file("chihuahua.exe", "MZ " + tag).write(downloads() / "chihuahua.zip");
        run_trepang2_setup_install(path_utf8(game), path_utf8(profile_zip()), path_utf8(downloads() / "chihuahua.zip"),
                                   UnrecordedConsent());
    };
    setup("v1");
    ASSERT_TRUE(is_trepang2_uevr_ready(path_utf8(game)));
    test::expect_each_held_file_stops_setup(
        [&] { setup("v2"); }, {game / "chihuahua.exe", profile() / "config.txt", fix()}, {game, profile()},
        "Nothing was installed; the game folder and the Trepang2 profile folder were not changed.");
    setup("v2");
    EXPECT_EQ(read_file(game / "chihuahua.exe"), "MZ v2");
}

}  // namespace
}  // namespace hub
