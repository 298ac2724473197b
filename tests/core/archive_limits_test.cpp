// The bounds every extraction shares: a bomb is refused before anything is written, and
// so is an archive the target drive has no room for (counting the copy a staged install
// makes next to it).
#include "core/archive_limits.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/errors.h"
#include "core/fs_util.h"
#include "core/install_transaction.h"
#include "core/zip_archive.h"
#include "core/writers/zip_extract.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::ZipBuilder;

constexpr std::uint64_t MiB = 1ull << 20;

class ArchiveLimitsTest : public test::HubTest {
protected:
    void TearDown() override {
        set_disk_space_query_for_testing(nullptr);
        HubTest::TearDown();
    }
    fs::path zip() const { return root() / "pkg.zip"; }
    fs::path out() const { return root() / "out"; }
    fs::path other_drive() const { return root() / "other"; }
    // Everything below root() is drive "D:" with `free_d` bytes free, "other" is "E:".
    void set_free_space(std::uint64_t free_d, std::uint64_t free_e) {
        const std::string other = path_utf8(other_drive());
        set_disk_space_query_for_testing([=](const std::string& path) -> std::optional<DiskSpace> {
            if (path.rfind(other, 0) == 0) return DiskSpace{"E:", free_e};
            return DiskSpace{"D:", free_d};
        });
    }
    std::string extract_error(const ZipExtractOptions& options = {}) const {
        return test::error_of([&] { extract_zip_archive(ZipArchive(path_utf8(zip())), path_utf8(out()), options); });
    }
};

// Sizes as the user reads them: bytes exactly below 1 KB, then whole KB and MB and tenths of a
// GB, rounded up for what is needed and held and down for what is free.
TEST(SizeText, EachUnitRoundsTheAskedWayAndStepsUpAtItsEnd) {
    constexpr std::uint64_t KiB = 1ull << 10, GiB = 1ull << 30;
    struct Row {
        std::uint64_t bytes;
        const char* up;
        const char* down;
    };
    for (const Row& r : {Row{0, "0 bytes", "0 bytes"},
                         Row{1, "1 byte", "1 byte"},
                         Row{29, "29 bytes", "29 bytes"},
                         Row{1023, "1023 bytes", "1023 bytes"},
                         Row{KiB, "1 KB", "1 KB"},
                         Row{KiB + 1, "2 KB", "1 KB"},
                         Row{512 * KiB, "512 KB", "512 KB"},
                         Row{MiB - 1, "1 MB", "1023 KB"},
                         Row{MiB, "1 MB", "1 MB"},
                         Row{MiB + 1, "2 MB", "1 MB"},
                         Row{300 * MiB, "300 MB", "300 MB"},
                         Row{10 * GiB - 1, "10.0 GB", "10239 MB"},
                         Row{10 * GiB, "10.0 GB", "10.0 GB"},
                         Row{10 * GiB + 1, "10.1 GB", "10.0 GB"},
                         Row{16 * GiB, "16.0 GB", "16.0 GB"},
                         Row{16 * GiB + GiB / 2, "16.5 GB", "16.5 GB"},
                         Row{20 * GiB - 1, "20.0 GB", "19.9 GB"},
                         Row{~0ull, "17179869184.0 GB", "17179869183.9 GB"}}) {
        SCOPED_TRACE(r.bytes);
        EXPECT_EQ(size_text(r.bytes), r.up);
        EXPECT_EQ(size_text(r.bytes, true), r.down);
    }
}

TEST_F(ArchiveLimitsTest, ABombIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        ZipBuilder zip;
        const char* error_part;  // "" : extracted
    };
    const Case cases[] = {
        // 80 MB of zeros pack into well under 1 MB.
        {"swells a thousandfold", ZipBuilder().file("big.pak", std::string(80 * MiB, '\0')),
         "but would unpack to 80 MB, far more than a mod package packs into that size"},
        {"a small archive may swell", ZipBuilder().file("zeros.bin", std::string(8 * MiB, '\0')), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out());
        c.zip.write(zip());
        const std::string error = extract_error();
        if (*c.error_part == '\0') {
            EXPECT_EQ(error, "");
            continue;
        }
        EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
        EXPECT_NE(error.find("Download the mod again from its own page"), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(out()));
    }
    // The shared caps as such, for archives this test does not build.
    EXPECT_NE(test::error_of([&] { check_archive_caps(path_utf8(zip()), 10, 20ull << 30); })
                  .find("would unpack to 20.0 GB, more than the 16.0 GB the hub accepts"),
              std::string::npos);
    EXPECT_NE(test::error_of([&] { check_archive_caps(path_utf8(zip()), 60000, 0); })
                  .find("holds 60000 entries, more than the 50000 the hub accepts"),
              std::string::npos);
    // A real package of a few GB (not on disk here, so its swell is not measured).
    EXPECT_EQ(test::error_of([&] { check_archive_caps(path_utf8(root() / "large.rar"), 5000, 4ull << 30); }), "");
}

TEST_F(ArchiveLimitsTest, AFullDriveRefusesTheExtractionBeforeAnythingIsWritten) {
    ZipBuilder().file("pkg/a.bin", std::string(MiB, 'a')).file("pkg/b.bin", std::string(MiB, 'b')).write(zip());
    struct Case {
        const char* what;
        std::uint64_t free_d, free_e;
        bool copy_to_other_drive;  // else copied to a folder on the target's drive
        bool copied;
        const char* error;  // "" : extracted
    };
    const std::string drive_d = "There is not enough free space on the drive of " + path_utf8(out());
    const Case cases[] = {
        {"room for it", 10 * MiB, 0, false, false, ""},
        {"full drive", 100 << 10, 0, false, false, "this step needs 2 MB there, and 100 KB are free"},
        {"room for one copy of two", 3 * MiB, 0, false, true, "this step needs 4 MB there, and 3 MB are free"},
        {"the copy goes to another drive", 3 * MiB, 3 * MiB, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out());
        set_free_space(c.free_d, c.free_e);
        ZipExtractOptions options;
        if (c.copied) options.copied_to = path_utf8(c.copy_to_other_drive ? other_drive() : root() / "game");
        const std::string error = extract_error(options);
        if (*c.error == '\0') {
            EXPECT_EQ(error, "");
            continue;
        }
        EXPECT_EQ(error, drive_d + ": " + c.error + ". Free up space on that drive, then try again.");
        EXPECT_FALSE(fs::exists(out()));
    }
}

TEST_F(ArchiveLimitsTest, AStagedInstallNeedsTheGameDriveToHoldItsFilesTwice) {
    ZipBuilder().file("a.bin", std::string(MiB, 'a')).write(zip());
    fs::create_directories(root() / "game");
    set_free_space(MiB + MiB / 2, 0);
    InstallTransaction tx(path_utf8(root() / "game"), "TEST-Component", {"Test Component", "TEST"});
    const std::string error = test::error_of([&] { tx.stage_archive(path_utf8(zip()), "pkg"); });
    EXPECT_NE(error.find("this step needs 2 MB there, and 1 MB are free"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(fs::path(tx.staging_dir()) / "pkg" / "a.bin"));
    set_free_space(3 * MiB, 0);
    EXPECT_EQ(test::error_of([&] { tx.stage_archive(path_utf8(zip()), "pkg"); }), "");
}

}  // namespace
}  // namespace hub
