/*
 * Checks zip extraction from the single member name up to the whole archive.
 * check_archive_member_name judges one name against a target folder and gives the path it would be
 * written to; extract_zip returns the number of files written or throws HubError. Most tests build
 * an archive at zip(), extract it to out() and inspect the disk, since a failed extraction has to
 * leave the target as it found it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/errors.h"
#include "core/mod_files.h"
#include "core/zip_extract.h"
#include "core/writers/zip_extract.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"

namespace fs = std::filesystem;
using hub::test::read_file;
using hub::test::write_file;
using hub::test::ZipBuilder;

namespace {

class ZipExtractTest : public hub::test::HubTest {
protected:
    fs::path zip() const { return root() / "pkg.zip"; }
    fs::path out() const { return root() / "out"; }
    std::string s(const fs::path& p) const { return p.string(); }
};

// ---------------------------------------------------------------- the member check

struct NameCase {
    const char* name;
    hub::MemberVerdict verdict;
};

TEST_F(ZipExtractTest, MemberNamesAreJudgedAsWindowsWouldWriteThem) {
    using V = hub::MemberVerdict;
    // A device name is refused in any letter case and with any extension, as in nul.txt and "Aux
    // .log", but only as the whole stem, so console.txt and COM10.txt pass. A dot or space at the
    // end refuses a folder part as well as a file name. A .. refuses even where it would stay
    // inside, as in a/../b.txt. A leading drive letter gives Outside, while the colon in
    // file.txt:stream gives UnsafeName.
    const NameCase cases[] = {
        {"pkg/a.dll", V::Safe},
        {"pkg\\sub\\b.dll", V::Safe},
        {"./x.txt", V::Safe},
        {"dir/", V::Safe},
        {"a/./b.txt", V::Safe},
        {"console.txt", V::Safe},
        {"COM10.txt", V::Safe},
        {"con_fig/aux_data.bin", V::Safe},
        {"", V::UnsafeName},
        {"/abs.dll", V::UnsafeName},
        {"\\abs.dll", V::UnsafeName},
        {"\\\\server\\share\\x.dll", V::UnsafeName},
        {"//server/share/x.dll", V::UnsafeName},
        {"../evil.dll", V::UnsafeName},
        {"..\\evil.dll", V::UnsafeName},
        {"a/../b.txt", V::UnsafeName},
        {"a/..", V::UnsafeName},
        {"..", V::UnsafeName},
        {"a/b:c.txt", V::UnsafeName},
        {"file.txt:stream", V::UnsafeName},
        {"CON", V::UnsafeName},
        {"nul.txt", V::UnsafeName},
        {"dinput8.dll.", V::UnsafeName},
        {"natives /stm/x.pak", V::UnsafeName},
        {"sub/COM1.dll", V::UnsafeName},
        {"lpt9", V::UnsafeName},
        {"Aux .log", V::UnsafeName},
        {"C:/abs.dll", V::Outside},
        {"D:/evil.txt", V::Outside},
        {"d:evil.txt", V::Outside},
        {"C:\\Windows\\x.dll", V::Outside},
    };
    const std::string dest = s(out());
    for (const auto& c : cases) {
        const hub::MemberCheck check = hub::check_archive_member_name(c.name, dest);
        EXPECT_EQ(check.verdict, c.verdict) << "name: \"" << c.name << "\"";
        if (check.safe()) {
            // The slash after dest matters: without it a sibling such as out2 would pass as being
            // inside out.
            EXPECT_TRUE(check.target == dest || check.target.rfind(dest + "/", 0) == 0) << check.target;
        }
    }
    EXPECT_EQ(hub::check_archive_member_name("pkg\\sub\\b.dll", dest).target, dest + "/pkg/sub/b.dll");
}

// ---------------------------------------------------------------- refusals

struct UnsafeArchiveCase {
    const char* label;
    // A lambda without captures converts to this plain function pointer; it adds just the
    // offending members, and the loop puts good ones around them.
    void (*add)(ZipBuilder&);
    const char* message;
};

TEST_F(ZipExtractTest, UnsafeArchiveIsRefusedWholeAndWritesNothing) {
    // Entry kinds are set through the attributes, with a Unix mode in the high 16 bits. The
    // symlink mode 0120777 must be refused even when the third argument is 0 instead of
    // ZIP_MADE_ON_UNIX. Of the pairs, Ä and ä show that letter case is compared beyond ASCII, and
    // pkg/Tool against pkg/tool/readme.txt that a file can clash with a folder only implied by a
    // path.
    const UnsafeArchiveCase cases[] = {
        {"parent", [](ZipBuilder& z) { z.file("../evil.dll", "x"); }, hub::ZIP_UNSAFE_PATH_MESSAGE},
        {"parent-backslash", [](ZipBuilder& z) { z.file("..\\evil.dll", "x"); }, hub::ZIP_UNSAFE_PATH_MESSAGE},
        {"absolute", [](ZipBuilder& z) { z.file("/abs.dll", "x"); }, hub::ZIP_UNSAFE_PATH_MESSAGE},
        {"inner-parent", [](ZipBuilder& z) { z.file("a/../b.txt", "x"); }, hub::ZIP_UNSAFE_PATH_MESSAGE},
        {"drive", [](ZipBuilder& z) { z.file("C:/abs.dll", "x"); }, hub::ZIP_OUTSIDE_MESSAGE},
        {"drive-d", [](ZipBuilder& z) { z.file("D:/evil.txt", "x"); }, hub::ZIP_OUTSIDE_MESSAGE},
        {"stream", [](ZipBuilder& z) { z.file("pkg/a.dll:hidden", "x"); }, hub::ZIP_UNSAFE_PATH_MESSAGE},
        {"device", [](ZipBuilder& z) { z.file("pkg/NUL.txt", "x"); }, hub::ZIP_UNSAFE_PATH_MESSAGE},
        {"device-folder", [](ZipBuilder& z) { z.dir("com1"); }, hub::ZIP_UNSAFE_PATH_MESSAGE},
        {"unix-symlink", [](ZipBuilder& z) { z.symlink("pkg/link", "/etc"); }, hub::ZIP_UNSAFE_PATH_MESSAGE},
        {"7zip-style-symlink",
         [](ZipBuilder& z) { z.file_with_attributes("pkg/link", "/etc", 0, (0120777u << 16) | 0x8000u | 0x20u); },
         hub::ZIP_UNSAFE_PATH_MESSAGE},
        {"reparse-point",
         [](ZipBuilder& z) { z.file_with_attributes("pkg/junction", "", 0, 0x400u | 0x10u); },
         hub::ZIP_UNSAFE_PATH_MESSAGE},
        {"fifo",
         [](ZipBuilder& z) { z.file_with_attributes("pkg/pipe", "", hub::test::ZIP_MADE_ON_UNIX, 0010644u << 16); },
         hub::ZIP_UNSAFE_PATH_MESSAGE},
        // Names Windows takes for one file: the second would replace the first there.
        {"letter-case", [](ZipBuilder& z) { z.file("pkg/A.txt", "1").file("pkg/a.txt", "2"); },
         hub::ZIP_UNSAFE_PATH_MESSAGE},
        {"folder-letter-case", [](ZipBuilder& z) { z.file("Data/x.bin", "1").file("data/X.BIN", "2"); },
         hub::ZIP_UNSAFE_PATH_MESSAGE},
        {"non-ascii-case", [](ZipBuilder& z) { z.file("pkg/\xC3\x84.txt", "1").file("pkg/\xC3\xA4.txt", "2"); },
         hub::ZIP_UNSAFE_PATH_MESSAGE},
        {"trailing-dot", [](ZipBuilder& z) { z.file("pkg/file", "1").file("pkg/file.", "2"); },
         hub::ZIP_UNSAFE_PATH_MESSAGE},
        {"trailing-space", [](ZipBuilder& z) { z.file("pkg/file", "1").file("pkg/file ", "2"); },
         hub::ZIP_UNSAFE_PATH_MESSAGE},
        {"folder-trailing-dot", [](ZipBuilder& z) { z.file("pkg/sub/x", "1").file("pkg/sub./x", "2"); },
         hub::ZIP_UNSAFE_PATH_MESSAGE},
        {"file-and-folder", [](ZipBuilder& z) { z.file("pkg/Tool", "1").file("pkg/tool/readme.txt", "2"); },
         hub::ZIP_UNSAFE_PATH_MESSAGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ZipBuilder z;
        // Good members stand before and after the bad ones, so extracting member by member until
        // the bad one would leave pkg/good.dll or first.txt behind.
        z.dir("pkg").file("pkg/good.dll", "good").file("first.txt", "first");
        c.add(z);
        z.file("last.txt", "last");
        z.write(zip());
        try {
            hub::extract_zip(s(zip()), s(out()));
            ADD_FAILURE() << "archive was accepted";
        } catch (const hub::HubError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
        EXPECT_FALSE(fs::exists(out()));
        // out() sits directly in root(), so ../evil.dll would land here.
        EXPECT_FALSE(fs::exists(root() / "evil.dll"));
        EXPECT_FALSE(fs::exists(root() / "b.txt"));
    }
}

TEST_F(ZipExtractTest, NamesThatStayApartOnWindowsAreExtracted) {
    ZipBuilder()
        .dir("Pkg")
        .dir("pkg/")  // the same folder twice is one folder
        .file("Pkg/a.txt", "a")
        .file("pkg/b.txt", "b")
        .file("pkg/a.txt.bak", "bak")
        .file("pkg/.hidden", "h")
        .write(zip());
    // Only the 4 files are counted, not the two folder entries. a.txt and a.txt.bak differ, and a
    // leading dot, unlike a trailing one, is allowed.
    EXPECT_EQ(hub::extract_zip(s(zip()), s(out())), 4u);
}

TEST_F(ZipExtractTest, CallerTextsAreRaisedExactly) {
    const hub::ZipRefusalTexts texts{"unsafe text", "outside text"};
    ZipBuilder().file("../x", "x").write(zip());
    EXPECT_THROW(
        {
            try {
                hub::extract_zip(s(zip()), s(out()), texts);
            } catch (const hub::HubError& e) {
                EXPECT_STREQ(e.what(), "unsafe text");
                // Without the rethrow EXPECT_THROW would see no exception and fail, although the
                // text matched.
                throw;
            }
        },
        hub::HubError);
    ZipBuilder().file("D:/x", "x").write(zip());
    try {
        hub::extract_zip(s(zip()), s(out()), texts);
        ADD_FAILURE();
    } catch (const hub::HubError& e) {
        EXPECT_STREQ(e.what(), "outside text");
    }
}

// ---------------------------------------------------------------- extraction

TEST_F(ZipExtractTest, ExtractsFilesAndFoldersAndUnwrapsOneTopFolder) {
    ZipBuilder()
        .dir("pkg")
        .file("pkg/dinput8.dll", std::string("MZ\0\x01", 4))
        .file("pkg\\reframework\\plugins\\vr.dll", "plugin", false)
        .dir("pkg/reframework/data")
        .file("pkg/reframework_revision.txt", "rev")
        .write(zip());
    EXPECT_EQ(hub::extract_zip(s(zip()), s(out())), 3u);
    // The length 4 keeps the bytes after the NUL; built from the literal alone, the string would
    // stop at MZ.
    EXPECT_EQ(read_file(out() / "pkg" / "dinput8.dll"), std::string("MZ\0\x01", 4));
    EXPECT_EQ(read_file(out() / "pkg" / "reframework" / "plugins" / "vr.dll"), "plugin");
    // This folder holds no file, so only its own entry can create it.
    EXPECT_TRUE(fs::is_directory(out() / "pkg" / "reframework" / "data"));
    // pkg is the only thing at the top of out(), so the source root moves down into it.
    EXPECT_EQ(hub::resolve_effective_source_root(s(out())), s(out() / "pkg"));
}

TEST_F(ZipExtractTest, MissingEmptyOrDamagedArchiveRaises) {
    EXPECT_THROW(hub::extract_zip(s(root() / "missing.zip"), s(out())), hub::HubError);
    hub::test::write_not_a_zip(zip());
    EXPECT_THROW(hub::extract_zip(s(zip()), s(out())), hub::HubError);
    EXPECT_FALSE(fs::exists(out()));
    EXPECT_THROW(hub::extract_zip("", s(out())), hub::HubError);
    // A good archive, so that the empty target is the only thing left to raise.
    ZipBuilder().file("a.txt", "a").write(zip());
    EXPECT_THROW(hub::extract_zip(s(zip()), ""), hub::HubError);
}

TEST_F(ZipExtractTest, FailureHalfWayRemovesOnlyWhatThisExtractionWrote) {
    write_file(out() / "keep" / "user.txt", "mine");
    ZipBuilder()
        .file("keep/one.txt", "one")
        .file("new/deep/two.txt", "two")
        .file("new/deep/broken.bin", "BROKEN-MEMBER-DATA-0123456789", false)
        .file("after.txt", "after")
        .write(zip());
    // The member names raise no objection, so the damage surfaces only when the data of broken.bin
    // is read.
    hub::test::damage_bytes(zip(), "BROKEN-MEMBER-DATA");
    try {
        hub::extract_zip(s(zip()), s(out()));
        ADD_FAILURE() << "damaged archive was accepted";
    } catch (const hub::HubError& e) {
        EXPECT_NE(std::string(e.what()).find("broken.bin"), std::string::npos) << e.what();
    }
    // keep/ was there before and stays with user.txt; keep/one.txt and the whole of new/ belong to
    // this run and must go.
    EXPECT_EQ(read_file(out() / "keep" / "user.txt"), "mine");
    EXPECT_FALSE(fs::exists(out() / "keep" / "one.txt"));
    EXPECT_FALSE(fs::exists(out() / "new"));
    EXPECT_FALSE(fs::exists(out() / "after.txt"));
}

TEST_F(ZipExtractTest, FailureHalfWayInAFreshTargetLeavesNoFolder) {
    ZipBuilder().file("a/one.txt", "one").file("a/b/broken.bin", "BROKEN-MEMBER-DATA-xyz", false).write(zip());
    hub::test::damage_bytes(zip(), "BROKEN-MEMBER-DATA");
    // Neither out(), nested nor target exists yet, so the clean-up has to remove the parents it
    // made as well as the target.
    EXPECT_THROW(hub::extract_zip(s(zip()), s(out() / "nested" / "target")), hub::HubError);
    EXPECT_FALSE(fs::exists(out()));
}

TEST_F(ZipExtractTest, FailureKeepsATargetFolderReachedThroughALink) {
    fs::create_directories(root() / "real");
    // The target itself is a link here. It was there before the extraction, so the clean-up must
    // remove one.txt but neither the link nor the real folder behind it.
    fs::create_directory_symlink(root() / "real", out());
    ZipBuilder().file("one.txt", "one").file("broken.bin", "BROKEN-MEMBER-DATA-xyz", false).write(zip());
    hub::test::damage_bytes(zip(), "BROKEN-MEMBER-DATA");
    EXPECT_THROW(hub::extract_zip(s(zip()), s(out())), hub::HubError);
    EXPECT_TRUE(fs::is_symlink(out()));
    EXPECT_TRUE(fs::is_directory(root() / "real"));
    EXPECT_TRUE(fs::is_empty(root() / "real"));
}

TEST_F(ZipExtractTest, FileWhereTheArchiveNeedsAFolderFailsCleanly) {
    // The first member makes x a file, and the second needs x as a folder. The failure has to
    // arrive as a HubError; an exception of another type would fail the test.
    ZipBuilder().file("x", "file").file("x/y.txt", "y").write(zip());
    EXPECT_THROW(hub::extract_zip(s(zip()), s(out())), hub::HubError);
    EXPECT_FALSE(fs::exists(out()));
}

}  // namespace
