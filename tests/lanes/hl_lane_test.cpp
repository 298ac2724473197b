// Hogwarts Legacy's row of the engine: the names its download search takes and its
// validator ignores, and the texts where it words the pattern its own way.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/app_paths.h"
#include "core/fs_util.h"
#include "lanes/uevr/injector.h"
#include "lanes/unreal/profile_release.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_profile.h"
#include "support/zip_builder.h"
#include "uevr_fixture.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::ZipBuilder;

// Pins what is particular to the "HL" lane by running the shared Unreal lane functions on its spec
// and comparing the results with literal values. The spec from hl() goes into every check, so the
// lane's data and the common wording code are tested together. One test builds ZIPs in the
// downloads folder, one lays out an installed game with its profile, and two only compare texts
// without touching files. The folders come from the UevrTest fixture.
class HlLaneTest : public test::UevrTest {
protected:
    // Dereferences the lookup at once, so every test here depends on a lane being registered under
    // the key "HL".
    const UnrealLaneSpec& hl() const { return *find_unreal_lane("HL"); }
};

// Two separate checks are compared: the download search judges a ZIP by file name alone, while the
// package check opens it and looks at the entries.
TEST_F(HlLaneTest, SearchTakesBothNamesWhileAHandPickCountsByContents) {
    struct Case {
        const char* name;
        // Whether the name check should accept this file; the contents check is expected to pass
        // in every case.
        bool searched;
    };
    // The first name has the other spelling plus a " (2)" copy suffix, the second is all lower
    // case, and both are accepted. The third adds "-v1.08c" to the right name, which is enough for
    // the search to skip it.
    for (const Case& c : {Case{"HogewartsLegacy (2).zip", true}, Case{"hogwartslegacy.zip", true},
                          Case{"HogwartsLegacy-v1.08c.zip", false}}) {
        SCOPED_TRACE(c.name);
        const fs::path zip = downloads() / c.name;
        // The same single entry goes into each ZIP, so the file name is all that differs between
        // the cases.
        ZipBuilder().file("HogwartsLegacy/config.txt", "x").write(zip);
        EXPECT_EQ(unreal_profile_zip_name_allowed(hl(), c.name), c.searched);
        EXPECT_TRUE(looks_like_unreal_profile_zip(hl(), path_utf8(zip)).ok);
        fs::remove(zip);
    }
    // The reverse case: the expected name with no HogwartsLegacy folder inside is refused, and the
    // reason must carry this lane's own wording.
    const fs::path wrong = downloads() / "HogwartsLegacy.zip";
    ZipBuilder().file("readme.md", "x").write(wrong);
    EXPECT_EQ(looks_like_unreal_profile_zip(hl(), path_utf8(wrong)).reason,
              "The Hogwarts Legacy profile ZIP does not look like the expected HogwartsLegacy UEVR profile package.");
}

TEST_F(HlLaneTest, ReadyWithoutTheLicenceAndLaunchedWithTheLongDelay) {
    const fs::path game = make_game("HL");
    // Readiness is reached with just this file in the game folder and the profile's config.txt
    // under roaming app data, added to what make_game sets up; no licence is put in place.
    test::write_file(game / CHIHUAHUA_EXE, "MZ");
    test::write_file(roaming_app_data() / "UnrealVRMod" / "HogwartsLegacy" / "config.txt", "C");
    EXPECT_TRUE(is_unreal_uevr_ready(hl(), path_utf8(game)));
    // An empty Json holds no chosen delay, so 45 is the lane's default. The next check passes that
    // value on and expects it as the text argument "45" after "--delay".
    EXPECT_EQ(read_unreal_delay(hl(), Json()), 45);
    EXPECT_EQ(unreal_launch_command(hl(), "C:\\HL", read_unreal_delay(hl(), Json())).args,
              (std::vector<std::string>{"C:\\HL\\HogwartsLegacy.exe", "--delay", "45", "--uevr-build", "Nightly"}));
}

TEST_F(HlLaneTest, TextsTheLaneWordsItsOwnWay) {
    const UnrealLaneSpec& l = hl();
    // Button labels depend on the current step: the same setup_install button reads "Step 1" here
    // and "Step 3" for b3, so both sets are needed.
    const UnrealSetupButtons b1 = unreal_setup_buttons(l, STEP_DOWNLOAD_PROFILE);
    const UnrealSetupButtons b3 = unreal_setup_buttons(l, STEP_DOWNLOAD_CHIHUAHUA);
    // Each pair is the produced text, then the expected one. An unknown step falls back to the
    // step 1 label, and renumbering turns the detect step into 2 of 3. Long popups are compared
    // only by their opening: the substr lengths, such as 38 for the help text, count the line
    // breaks too, so changing an expected opening means changing its length.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {unreal_step_label(l, STEP_DOWNLOAD_PROFILE), "Step 1/5: download HogwartsLegacy.zip."},
        {unreal_step_label(l, STEP_INSTALL),
         "Step 5/5: install the detected Hogwarts Legacy profile and Chihuahua files."},
        {unreal_step_label(l, "unknown"), "Step 1/5: download HogwartsLegacy.zip."},
        {renumber_chihuahua_step_text(unreal_step_label(l, STEP_DETECT_PROFILE)),
         "Step 2/3: detect HogwartsLegacy.zip."},
        {b1.setup_install, "Step 1: Download Hogwarts Profile"},
        {b1.manual_links, "Step 2: Detect HogwartsLegacy.zip"},
        {b3.setup_install, "Step 3: Download Chihuahua"},
        {b1.manual_detect, "Step 5: Install Hogwarts UEVR Setup"},
        {unreal_guide_row(l, STEP_INSTALL).title, "Install Hogwarts UEVR Setup"},
        {unreal_guide_row(l, STEP_DETECT_CHIHUAHUA).button_key, "sh2_manual_links"},
        {unreal_not_detected_guide(l).step_text, "STEP 2"},
        {unreal_not_detected_guide(l).title, "Detect Hogwarts Legacy"},
        {unreal_profile_needed_popup(l).heading, "Hogwarts Profile Needed"},
        {unreal_profile_not_found_popup(l).heading, "Select Hogwarts Profile ZIP"},
        {unreal_profile_not_found_popup(l).message,
         "The Hub could not find HogwartsLegacy.zip in Downloads, Desktop, or the Hub Hogwarts downloads "
         "folder.\n\nSelect it manually."},
        {unreal_profile_detected_popup(l, "P").heading, "Hogwarts Profile Zip Detected"},
        {unreal_help_button_text(l), "UEVR Controls / Hogwarts Help"},
        {unreal_help_popup(l, false).message.substr(0, 38), "UEVR Controls / Hogwarts Legacy Help\n\n"},
        {unreal_ready_popup(l).message.substr(0, 31), "Hogwarts Legacy is UEVR Ready.\n"},
        {unreal_uninstall_question(l).message.substr(0, 44), "Full Mod Uninstall for Hogwarts Legacy UEVR\n"},
        {unreal_status_line(l, true, false, "Epic"), "Hogwarts Legacy: Detected on Epic"},
        {unreal_path_line(l, std::nullopt),
         "Hogwarts Legacy was not detected. Install it through Steam or Epic Games, then refresh the game list."},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run shows every text that differs.
    for (const auto& [got, want] : texts) EXPECT_EQ(got, want);
}

// Step 1 names the file the resolved release really has, the second accepted name too; the
// button it points back to keeps the one name the step labels use.
TEST_F(HlLaneTest, StepOneNamesTheFileTheReleaseHas) {
    const UnrealLaneSpec& l = hl();
    // Stands for a successful release lookup; the std::nullopt calls below cover the lookup that
    // gave nothing, where the text falls back to HogwartsLegacy.zip.
    ProfileReleaseMetadata found;
    found.resolved = true;
    found.release_name = "HL_UEVR v1.09";
    found.asset_name = "HogewartsLegacy.zip";
    // Both popup messages must end with this same text, whichever file name they tell the player
    // to download.
    const std::string tail = "\n\nDo not download the Source Code ZIP.\n\nAfter the download finishes, return to the "
                             "Hub and click:\n\nDetect HogwartsLegacy.zip";
    // Taken from the lane code instead of being spelled out, so the checks below prove that the
    // popup and the log both include it, but not how it is worded.
    const std::string display = get_profile_release_display(l, found);
    const std::vector<std::pair<std::string, std::string>> texts = {
        {unreal_step1_popup(l, found).heading, "Download Hogwarts Legacy UEVR Profile"},
        {unreal_step1_popup(l, found).message,
         "The Hub checked Hogwarts profile author's HL_UEVR GitHub releases and found the latest compatible "
         "release.\n\nLatest compatible release:\n" + display + "\n\nDownload this exact profile ZIP:\n"
         "HogewartsLegacy.zip" + tail},
        {unreal_step1_popup(l, std::nullopt).message,
         "The Hub could not confirm the latest Hogwarts Legacy profile release automatically.\n\nThe HL_UEVR "
         "releases page will open.\n\nDownload this exact profile ZIP from the latest compatible release:\n"
         "HogwartsLegacy.zip" + tail},
        {unreal_step1_log(l, found), "Hogwarts Legacy: Opened HL_UEVR release page for " + display +
                                         ". Download HogewartsLegacy.zip and return to the Hub."},
        {unreal_step1_log(l, std::nullopt), "Hogwarts Legacy: Opened HL_UEVR releases page. Download "
                                            "HogwartsLegacy.zip from the latest compatible release and return to "
                                            "the Hub."},
        {unreal_profile_page_status(l), "Opened Hogwarts Legacy profile download page"},
    };
    for (const auto& [got, want] : texts) EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace hub
