/*
 * Builds small zips on disk, opens them as hub::ZipArchive and checks what the object reports and
 * what hub::extract_zip_archive leaves in the target. Refused extractions go through refusal(),
 * which turns the thrown HubError into text, and the disk is then searched for leftovers. One test
 * sets a write fault that would outlive it, so TearDown has to clear it.
 */
#include "core/zip_archive.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/errors.h"
#include "core/fs_util.h"
#include "core/write_guard.h"
#include "core/writers/output_file.h"
#include "core/writers/zip_extract.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"

namespace fs = std::filesystem;
using hub::test::read_file;
using hub::test::write_file;
using hub::test::ZipBuilder;

namespace {

class ZipArchiveTest : public hub::test::HubTest {
protected:
    void TearDown() override {
        // TearDown also runs after a failed assertion, so no later test writes with this fault
        // still set.
        hub::set_write_fault_for_testing(nullptr);
        HubTest::TearDown();
    }
    fs::path zip() const { return root() / "pkg.zip"; }
    fs::path out() const { return root() / "out"; }
    std::string s(const fs::path& p) const { return hub::path_utf8(p); }

    // Returns "accepted" when nothing throws, so a search for a refusal text fails with a readable
    // value; an exception of another type escapes and fails the test.
    std::string refusal(const hub::ZipExtractOptions& options = {}) const {
        try {
            hub::extract_zip_archive(hub::ZipArchive(s(zip())), s(out()), options);
        } catch (const hub::HubError& e) {
            return e.what();
        }
        return "accepted";
    }
};

TEST_F(ZipArchiveTest, ListsFindsAndReadsMembers) {
    ZipBuilder()
        .dir("pkg")
        .file("pkg\\Sub\\a.txt", "alpha", false)
        .file("pkg/b.bin", std::string(3000, 'b'))
        .write(zip());
    const hub::ZipArchive archive(s(zip()));
    ASSERT_EQ(archive.members().size(), 3u);
    EXPECT_TRUE(archive.members()[0].is_dir);
    EXPECT_EQ(archive.file_names(), (std::vector<std::string>{"pkg/Sub/a.txt", "pkg/b.bin"}));

    const hub::ZipMember* a = archive.find("PKG\\sub\\A.TXT");
    ASSERT_NE(a, nullptr);
    // The size cap is inclusive: the 5 bytes of "alpha" pass at 5 and throw at 4.
    EXPECT_EQ(archive.read(*a, 5), "alpha");
    EXPECT_THROW(archive.read(*a, 4), hub::HubError);
    EXPECT_EQ(archive.read(*archive.find("pkg/b.bin"), 1 << 20), std::string(3000, 'b'));
    EXPECT_THROW(archive.read(archive.members()[0], 100), hub::HubError);  // a folder
    EXPECT_EQ(archive.find("pkg/missing"), nullptr);
}

TEST_F(ZipArchiveTest, OpensAnArchiveWhosePathIsNotAscii) {
    // The literal is split because c is a hex digit: \xA9c would be read as one longer escape.
    const std::string name = std::string("T\xC3\xA9l\xC3\xA9") + "chargements";  // Téléchargements
    const fs::path dir = root() / hub::to_path(name);
    ZipBuilder().file("x.txt", "x").write(dir / "pkg.zip");
    EXPECT_EQ(hub::ZipArchive(s(dir / "pkg.zip")).file_names().size(), 1u);

    hub::test::write_not_a_zip(zip());
    try {
        hub::ZipArchive archive(s(zip()));
        ADD_FAILURE() << "not a zip was opened";
    } catch (const hub::ZipOpenError& e) {
        EXPECT_EQ(e.reason(), "Not a zip archive");
        EXPECT_NE(std::string(e.what()).find(s(zip())), std::string::npos);
    }
}

TEST_F(ZipArchiveTest, CapsOnEntryCountAndSizeRefuseBeforeWriting) {
    struct Case {
        const char* label;
        hub::ZipLimits limits;
        const char* message_part;
    };
    // The limits are entries, then bytes. The first case breaks both and must report the count. In
    // the second the four files hold 3 * 1048576 - 5 + 1 = 3145724 bytes, 4 short of 3 MB, and the
    // message still says 3 MB.
    const Case cases[] = {
        {"entries", {3, 1 << 20}, "holds 4 entries, more than the 3 the hub accepts"},
        {"size", {100, 2 << 20}, "would unpack to 3 MB, more than the 2 MB the hub accepts"},
    };
    ZipBuilder()
        .file("a.bin", std::string(1 << 20, 'a'))
        .file("b.bin", std::string(1 << 20, 'b'))
        .file("c.bin", std::string((1 << 20) - 5, 'c'))
        .file("d.txt", "d")
        .write(zip());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        hub::ZipExtractOptions options;
        options.limits = c.limits;
        EXPECT_NE(refusal(options).find(c.message_part), std::string::npos) << refusal(options);
        EXPECT_FALSE(fs::exists(out()));
    }
    hub::ZipExtractOptions exact;
    // Four entries meet a cap of 4 exactly, so only going over it refuses.
    exact.limits = {4, 3 << 20};
    EXPECT_EQ(hub::extract_zip_archive(hub::ZipArchive(s(zip())), s(out()), exact), 4u);
}

TEST_F(ZipArchiveTest, ALinkInsideTheTargetIsRefusedNotWrittenThrough) {
    const fs::path elsewhere = root() / "elsewhere";
    fs::create_directories(elsewhere);
    write_file(elsewhere / "dinput8.dll", "user's own");
    fs::create_directories(out());
    fs::create_directory_symlink(elsewhere, out() / "plugins");
    fs::create_symlink(elsewhere / "dinput8.dll", out() / "dinput8.dll");

    for (const char* member : {"plugins/vr.dll", "dinput8.dll", "plugins/deeper/x.dll"}) {
        SCOPED_TRACE(member);
        // first.txt precedes the linked member, so its absence shows that the refusal leaves no
        // partial extraction.
        ZipBuilder().file("first.txt", "1").file(member, "from the archive").write(zip());
        const std::string why = refusal();
        EXPECT_NE(why.find("holds a link at"), std::string::npos) << why;
        EXPECT_FALSE(fs::exists(out() / "first.txt"));
    }
    EXPECT_EQ(read_file(elsewhere / "dinput8.dll"), "user's own");
    // The count of 1 catches a vr.dll or a deeper folder made through the link.
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
}

TEST_F(ZipArchiveTest, ExtractsOnlyTheMembersAskedFor) {
    ZipBuilder()
        .file("readme.txt", "r")
        .dir("Build/")
        .file("Build/UEVRInjector.exe", "exe")
        .file("build/plugins/p.dll", "p")
        .file("Builder/other.txt", "o")
        .write(zip());
    const hub::ZipArchive archive(s(zip()));

    hub::ZipExtractOptions under;
    // The prefix matches whatever its letter case and slash direction, and ends at a folder
    // boundary, so Builder/ stays out. The Build/ entry itself is not in the count of 2.
    under.prefix = "build\\";
    under.strip_prefix = true;
    EXPECT_EQ(hub::extract_zip_archive(archive, s(out() / "stripped"), under), 2u);
    EXPECT_EQ(read_file(out() / "stripped" / "UEVRInjector.exe"), "exe");
    EXPECT_EQ(read_file(out() / "stripped" / "plugins" / "p.dll"), "p");
    EXPECT_FALSE(fs::exists(out() / "stripped" / "other.txt"));

    hub::ZipExtractOptions chosen;
    chosen.select = [](const hub::ZipMember& m) { return hub::iends_with(m.name, ".txt"); };
    EXPECT_EQ(hub::extract_zip_archive(archive, s(out() / "chosen"), chosen), 2u);
    EXPECT_TRUE(fs::exists(out() / "chosen" / "readme.txt"));
    EXPECT_TRUE(fs::exists(out() / "chosen" / "Builder" / "other.txt"));
    EXPECT_FALSE(fs::exists(out() / "chosen" / "Build"));

    // A member outside the choice still refuses the whole archive.
    ZipBuilder().file("keep/a.txt", "a").file("other/../../evil.txt", "x").write(zip());
    hub::ZipExtractOptions keep;
    keep.prefix = "keep";
    // rfind with position 0 matches only at the start, so this asks whether the text begins with
    // the message.
    EXPECT_EQ(refusal(keep).rfind(hub::ZIP_UNSAFE_PATH_MESSAGE, 0), 0u);
}

// Fails just the writes whose path ends in big.bin; an empty error code lets the others go on.
std::error_code disk_full_on_big(const std::string& path) {
    if (hub::iends_with(path, "big.bin")) return std::make_error_code(std::errc::no_space_on_device);
    return {};
}

TEST_F(ZipArchiveTest, AFullDiskIsNamedAndEverythingWrittenIsTakenBack) {
    write_file(out() / "user.txt", "mine");
    // one.txt comes before the failing member and after.txt behind it, so the rollback has a file
    // and a folder to remove while user.txt, there beforehand, must stay.
    ZipBuilder().file("new/one.txt", "one").file("new/big.bin", "big").file("after.txt", "after").write(zip());
    hub::set_write_fault_for_testing(&disk_full_on_big);
    const std::string why = refusal();
    EXPECT_NE(why.find("big.bin could not be written because the disk is full"), std::string::npos) << why;
    EXPECT_FALSE(fs::exists(out() / "new"));
    EXPECT_FALSE(fs::exists(out() / "after.txt"));
    EXPECT_EQ(read_file(out() / "user.txt"), "mine");
}

}  // namespace
