// The cleanup of a used download: one function, each lane's reason codes; only a download in
// the hub's own downloads folder is deleted, one the user saved elsewhere stays.
#include "lanes/uevr/download_cleanup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "core/mod_files.h"
#include "core/writers/mod_files.h"
#include "lanes/re/reloaded_addon.h"
#include "lanes/uevr/afw_builds.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/manual_uevr.h"
#include "lanes/uevr/uevr_components.h"
#include "support/zip_builder.h"
#include "uevr_fixture.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

// The three validators cover the possible answers: accepted, refused without a word, and refused
// with a reason. None of them looks at the file, so the reason a row expects depends only on the
// lane's rules and the answer given here.
ValidationResult accept(const std::string&) { return {true, {}}; }
ValidationResult refuse_silently(const std::string&) { return {false, {}}; }
ValidationResult refuse_with_reason(const std::string&) { return {false, "That is not the profile ZIP."}; }

class DownloadCleanupTest : public test::UevrTest {};

// Runs one table of downloads through the cleanup of each lane. Every row is tried in the hub's
// downloads folder, and the rows that delete there are repeated in the user's folders, where the
// same file has to stay.
TEST_F(DownloadCleanupTest, ReasonCodesOfEachLane) {
    struct Case {
        const char* name;
        const char* lane;  // game key, or "MANUAL", "AFW", "RELOADED", "SWJO_PERF"
        const char* file;  // made in the hub's downloads folder; "" for no file at that name
        ValidationResult (*validator)(const std::string&);
        bool deleted;
        const char* reason;
    };
    // Rows with accept that still expect a refusal show the extension rule at work: VOIDBREAKER
    // turns away profile.rar although the validator would take it. "p.ZIP" shows that case does
    // not matter. Where a lane passes on the validator's reason, the silent refusal gives its
    // fallback code; the other lanes answer their code even when a reason was given.
    const Case cases[] = {
        {"SH2 deletes a valid download", "SH2", "profile.zip", accept, true, "deleted"},
        {"SH2 gone", "SH2", "", accept, false, "missing"},
        {"SH2 validator's reason", "SH2", "profile.zip", refuse_with_reason, false, "That is not the profile ZIP."},
        {"SH2 validator without reason", "SH2", "profile.zip", refuse_silently, false, "validator_rejected"},
        {"GTASA validator without reason", "GTASA", "profile.zip", refuse_silently, false, "not_expected_gta_zip"},
        {"GTASA validator's reason", "GTASA", "profile.zip", refuse_with_reason, false, "That is not the profile ZIP."},
        {"VOIDBREAKER not a zip", "VOIDBREAKER", "profile.rar", accept, false, "not_a_zip"},
        {"RETURNAL without reason", "RETURNAL", "profile.zip", refuse_silently, false, "not_expected_zip"},
        {"BLOODLINES2 not a zip", "BLOODLINES2", "chihuahua.exe", accept, false, "not_a_zip"},
        {"ROBOCOP validator's reason", "ROBOCOP", "p.zip", refuse_with_reason, false, "That is not the profile ZIP."},
        {"SWJO not zip", "SWJO", "profile.rar", accept, false, "not_zip"},
        {"SYSSHOCK code even with a reason", "SYSSHOCK", "p.zip", refuse_with_reason, false, "validator_rejected"},
        {"HL deletes a zip", "HL", "p.ZIP", accept, true, "deleted"},
        {"ATOMIC takes a rar", "ATOMIC", "profile.rar", accept, true, "deleted"},
        {"ATOMIC not expected", "ATOMIC", "profile.7z", accept, false, "not_expected_download"},
        {"ATOMIC code even with a reason", "ATOMIC", "p.zip", refuse_with_reason, false, "validator_rejected"},
        {"ALIENSFE not expected", "ALIENSFE", "profile.rar", accept, false, "not_expected_download"},
        {"ALIENSFE without reason", "ALIENSFE", "UEVR.zip", refuse_silently, false, "not_expected_zip"},
        {"BL3 code even with a reason", "BL3", "p.zip", refuse_with_reason, false, "validator_rejected"},
        {"TREPANG2 any extension", "TREPANG2", "p.pak", accept, true, "deleted"},
        {"manual UEVR not a zip", "MANUAL", "UEVR.rar", accept, false, "not_a_zip"},
        {"manual UEVR without reason", "MANUAL", "UEVR.zip", refuse_silently, false, "not_expected_zip"},
        {"AFW without reason", "AFW", "UEVR-nightly_AFW_1.zip", refuse_silently, false, "not_expected_zip"},
        {"RE2/RE3 add-on not zip", "RELOADED", "addon.rar", accept, false, "not_zip"},
        {"RE2/RE3 add-on content", "RELOADED", "addon.zip", refuse_with_reason, false, "not_expected_reloaded_zip"},
        {"SWJO add-on code", "SWJO_PERF", "perf.zip", refuse_with_reason, false, "validator_rejected"},
    };
    // Four names stand for downloads that have a cleanup policy of their own and no game key. Any
    // other name is passed on as a game key, for which cleanup_lane_download() finds the rules.
    const auto clean = [](const Case& c, const fs::path& file) {
        const std::string lane = c.lane;
        if (lane == "MANUAL") return cleanup_used_download(file.string(), c.validator, optional_manual_uevr_cleanup_policy());
        if (lane == "AFW") return cleanup_used_download(file.string(), c.validator, morlith_uevr_afw_cleanup_policy());
        if (lane == "RELOADED") return cleanup_used_download(file.string(), c.validator, reloaded_addon_cleanup_policy());
        if (lane == "SWJO_PERF") return cleanup_used_download(file.string(), c.validator, swjo_performance_cleanup_policy());
        return cleanup_lane_download(lane, file.string(), c.validator);
    };
    fs::create_directories(hub_downloads());
    for (const Case& c : cases) {
        // An empty name becomes "gone.zip", which is never created, so the row tests a path in the
        // right folder with no file behind it.
        const fs::path file = hub_downloads() / (*c.file ? c.file : "gone.zip");
        if (*c.file) test::write_file(file, "bytes");
        const DownloadCleanupResult r = clean(c, file);
        EXPECT_EQ(r.reason, c.reason) << c.name;
        EXPECT_EQ(r.deleted, c.deleted) << c.name;
        EXPECT_EQ(r.path, file.string()) << c.name;
        // A file should remain exactly when the row made one and did not expect its deletion; for
        // the missing file both sides are false.
        EXPECT_EQ(fs::exists(file), *c.file && !c.deleted) << c.name;
        std::error_code ec;
        // Many rows reuse the name profile.zip, so each one clears up after itself. The error code
        // form does not throw, and a file the cleanup has already deleted is no problem here.
        fs::remove(file, ec);
        // The same download where the user saved it, in Downloads or on the Desktop, stays.
        if (!c.deleted) continue;
        // File name, contents and validator are the same as in the run that deleted, so the folder
        // alone decides the different answer.
        for (const fs::path& users : {downloads() / c.file, desktop() / c.file}) {
            test::write_file(users, "bytes");
            const DownloadCleanupResult kept = clean(c, users);
            EXPECT_EQ(kept.reason, "user_download_kept") << c.name;
            EXPECT_FALSE(kept.deleted) << c.name;
            EXPECT_TRUE(fs::exists(users)) << c.name;
            fs::remove(users, ec);
        }
    }
}

TEST_F(DownloadCleanupTest, SilentHill2FormAndTheInjectorCache) {
    // The injector download with the zip-only extensions stays.
    const fs::path exe = downloads() / "chihuahua.exe";
    test::write_file(exe, "MZ");
    // This file is also in the user's Downloads, yet the answer is about its extension, so the
    // extension list is checked before the folder.
    DownloadCleanupResult r = cleanup_installed_sh2_download(exe.string(), looks_like_chihuahua_download, {".zip"});
    EXPECT_EQ(r.reason, "extension_not_cleaned");
    EXPECT_TRUE(fs::exists(exe));

    // No path at all.
    r = cleanup_installed_sh2_download("", accept);
    EXPECT_FALSE(r.deleted);
    EXPECT_EQ(r.reason, "no_path");
    EXPECT_EQ(r.path, "");

    // The cached copy is never deleted, also when it is gone already, whichever cleanup meets it.
    const std::string cached = cache_chihuahua_source(exe.string());
    // These game keys follow different lane rules, but the shared cache comes before all of them:
    // other games may still need the cached injector, so no single lane may remove it.
    for (const char* key : {"SH2", "DI2", "SUB2", "HL"}) {
        r = cleanup_lane_download(key, cached, looks_like_chihuahua_download);
        EXPECT_EQ(r.reason, "shared_chihuahua_cache_preserved") << key;
    }
    r = cleanup_installed_optional_manual_uevr_zip(cached);
    EXPECT_EQ(r.reason, "shared_chihuahua_cache_preserved");
    EXPECT_TRUE(fs::exists(cached));
    // The cache was filled from an .exe above, so its ZIP name has no file behind it. The answer
    // is still the cache reason and not "missing", which shows that the location is checked before
    // existence.
    const std::string missing = (fs::path(get_chihuahua_cache_dir()) / CHIHUAHUA_CACHE_ZIP_NAME).string();
    r = cleanup_installed_sh2_download(missing, accept);
    EXPECT_EQ(r.reason, "shared_chihuahua_cache_preserved");
    EXPECT_EQ(r.path, missing);

    // A download replaced by another file of that name that fails the validator stays.
    const fs::path uevr = hub_downloads() / "UEVR.zip";
    test::write_file(uevr, "not an archive");
    r = cleanup_installed_optional_manual_uevr_zip(uevr.string());
    EXPECT_FALSE(r.deleted);
    // Only the start of the message is compared, since the rest is the archive reader's own error
    // text.
    EXPECT_NE(r.reason.find("The UEVR Nightly ZIP could not be read: "), std::string::npos) << r.reason;
    EXPECT_TRUE(fs::exists(uevr));
    // The same path now holds a readable archive with the injector and its backend, so the only
    // thing that changed between refusal and deletion is the content.
    test::ZipBuilder().file("UEVR/UEVRInjector.exe", "x").file("UEVR/UEVRBackend.dll", "y").write(uevr);
    r = cleanup_installed_optional_manual_uevr_zip(uevr.string());
    EXPECT_TRUE(r.deleted);
    EXPECT_EQ(r.to_json(), Json({{"deleted", true}, {"path", uevr.string()}, {"reason", "deleted"}}));

    // Reached through a link in the hub's folder, the user's own download stays.
    const fs::path users = downloads() / "UEVR.zip";
    test::ZipBuilder().file("UEVR/UEVRInjector.exe", "x").file("UEVR/UEVRBackend.dll", "y").write(users);
    std::error_code ec;
    fs::create_directory_symlink(downloads(), hub_downloads() / "linked", ec);
    // Creating a symbolic link can need special rights on Windows. If it fails, this part is
    // skipped instead of failing the test.
    if (!ec) {
        // As text this path lies inside the hub's folder, but it leads to the user's Downloads.
        // The expected answer requires the comparison to use the resolved location and not the
        // spelling.
        r = cleanup_installed_optional_manual_uevr_zip((hub_downloads() / "linked" / "UEVR.zip").string());
        EXPECT_EQ(r.reason, "user_download_kept");
        EXPECT_TRUE(fs::exists(users));
    }
}

// The Activity log says what became of a download in words: no reason code reaches it, and a
// validator's or the deletion's own text follows "kept: ".
TEST(DownloadCleanupWords, NoCodeReachesTheActivityLog) {
    for (const char* code :
         {CLEANUP_DELETED, CLEANUP_NO_PATH, CLEANUP_INVALID_PATH, CLEANUP_MISSING, CLEANUP_CACHE_PRESERVED,
          CLEANUP_USER_DOWNLOAD_KEPT, CLEANUP_EXTENSION_NOT_CLEANED, CLEANUP_NOT_A_ZIP, CLEANUP_NOT_ZIP,
          CLEANUP_NOT_EXPECTED_DOWNLOAD, CLEANUP_VALIDATOR_REJECTED, CLEANUP_NOT_EXPECTED_ZIP,
          CLEANUP_NOT_EXPECTED_GTA_ZIP, CLEANUP_NOT_EXPECTED_RELOADED_ZIP}) {
        // Each code is paired with the same path and with deleted set to false, even
        // CLEANUP_DELETED, so the wording under test comes from the reason.
        const std::string words = cleanup_log_words({false, "C:\\Downloads\\a.zip", code});
        // An underscore gives away a raw code such as not_a_zip that was passed through without
        // being put into words.
        EXPECT_EQ(words.find('_'), std::string::npos) << code << ": " << words;
        EXPECT_TRUE(words.ends_with(" (C:\\Downloads\\a.zip)")) << code << ": " << words;
    }
    EXPECT_EQ(cleanup_log_words({false, "C:\\Downloads\\a.zip", CLEANUP_USER_DOWNLOAD_KEPT}),
              "kept, as you downloaded it yourself (C:\\Downloads\\a.zip)");
    EXPECT_EQ(cleanup_log_words({true, "D:\\hub\\a.zip", CLEANUP_DELETED}), "deleted (D:\\hub\\a.zip)");
    // With an empty path the brackets are left out altogether, so the log does not end in "()".
    EXPECT_EQ(cleanup_log_words({false, "", CLEANUP_NO_PATH}), "no file to clean up");
    // Text that is not one of the codes is kept as it is and only gets the prefix, so a validator
    // can explain itself in the log.
    EXPECT_EQ(cleanup_reason_words("That is not the profile ZIP."), "kept: That is not the profile ZIP.");
}

TEST_F(DownloadCleanupTest, AFailedDeletionAnswersItsError) {
    // The file is in the hub's folder and the validator accepts it, so every earlier check passes
    // and the deletion itself is reached.
    const fs::path file = hub_downloads() / "profile.zip";
    test::write_file(file, "bytes");
    set_removal_fault_for_testing(
        [](const std::string&) { return std::make_error_code(std::errc::permission_denied); });
    const DownloadCleanupResult r = cleanup_installed_sh2_download(file.string(), accept);
    // The fault is global, so it is cleared right after the call and before any check, and later
    // removals in this and other tests work again.
    set_removal_fault_for_testing(nullptr);
    EXPECT_FALSE(r.deleted);
    // The wording of a system error differs between platforms, so the expected text is taken from
    // the same error code instead of being written out.
    EXPECT_EQ(r.reason, std::make_error_code(std::errc::permission_denied).message());
    EXPECT_TRUE(fs::exists(file));
}

}  // namespace
}  // namespace hub
