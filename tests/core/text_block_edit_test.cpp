#include "core/text_block_edit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "core/errors.h"
#include "core/kit_step.h"
#include "core/work_journal.h"
#include "platform/platform.h"
#include "support/kill_at_step.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::test::read_file;
using hub::test::write_file;

namespace {

const hub::TextBlock BLOCK{"; HUB BLOCK START", "; HUB BLOCK END", {"[SystemSettings]", "r.Grain=0"}};

std::string utf16(const std::string& ascii, bool little_endian) {
    std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : ascii) out += little_endian ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
}

// The block as added to a file whose line end is `le`.
std::string block_text(const std::string& le) {
    return "; HUB BLOCK START" + le + "[SystemSettings]" + le + "r.Grain=0" + le + "; HUB BLOCK END" + le;
}

class TextBlockEditTest : public hub::test::HubTest {
protected:
    void TearDown() override {
        hub::set_kit_step_hook_for_testing(nullptr);
        std::error_code ec;
        fs::permissions(file(), fs::perms::owner_write, fs::perm_options::add, ec);
        HubTest::TearDown();
    }
    fs::path file() const { return root() / "Config" / "Engine.ini"; }
    std::string f() const { return file().string(); }
};

// Each kind of file the hub meets: the block goes in with the file's own encoding and line
// ends, and taking it out gives the file back byte for byte.
TEST_F(TextBlockEditTest, AddThenRemoveKeepsEveryKindOfFileByteForByte) {
    struct Case {
        const char* what;
        std::string before;
        std::string after_add;
    };
    const std::vector<Case> cases = {
        {"UTF-8, LF", "[A]\nx=1\n", "[A]\nx=1\n\n" + block_text("\n")},
        {"CRLF kept", "[A]\r\nx=1\r\n", "[A]\r\nx=1\r\n\r\n" + block_text("\r\n")},
        {"no final line end", "[A]\r\nx=1", "[A]\r\nx=1\r\n" + block_text("\r\n")},
        {"UTF-8 with BOM", "\xEF\xBB\xBF[A]\nx=\xC3\xA9\n", "\xEF\xBB\xBF[A]\nx=\xC3\xA9\n\n" + block_text("\n")},
        {"Latin-1 bytes", "[Paths]\r\nDir=C:\\Jeux\\\xC9t\xE9\r\n",
         "[Paths]\r\nDir=C:\\Jeux\\\xC9t\xE9\r\n\r\n" + block_text("\r\n")},
        {"UTF-16LE with BOM and CRLF", utf16("[A]\r\nx=1\r\n", true),
         utf16("[A]\r\nx=1\r\n\r\n" + block_text("\r\n"), true)},
        {"UTF-16BE with BOM", utf16("[A]\nx=1\n", false), utf16("[A]\nx=1\n\n" + block_text("\n"), false)},
        {"a marker inside a value", "[A]\nComment=; HUB BLOCK START\n[B]\ny=2\n",
         "[A]\nComment=; HUB BLOCK START\n[B]\ny=2\n\n" + block_text("\n")},
        {"empty", "", block_text("\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(file(), c.before);
        EXPECT_FALSE(hub::text_file_has_block(f(), BLOCK));
        EXPECT_FALSE(hub::remove_text_block(f(), BLOCK).changed);

        EXPECT_TRUE(hub::add_text_block(f(), BLOCK).changed);
        EXPECT_EQ(read_file(file()), c.after_add);
        EXPECT_TRUE(hub::text_file_has_block(f(), BLOCK));
        EXPECT_FALSE(hub::add_text_block(f(), BLOCK).changed);  // once

        EXPECT_TRUE(hub::remove_text_block(f(), BLOCK).changed);
        EXPECT_EQ(read_file(file()), c.before);
        EXPECT_FALSE(fs::exists(f() + hub::TEXT_EDIT_NEW_TEXT_SUFFIX));
    }
}

TEST_F(TextBlockEditTest, RemovalCutsOnlyTheBlockThatStartsALine) {
    // A start marker inside a value above the block: the user's next section stays.
    const std::string user = "[A]\nComment=; HUB BLOCK START\n[B]\ny=2\n";
    write_file(file(), user + "\n" + block_text("\n") + "[C]\nz=3\n");
    EXPECT_TRUE(hub::remove_text_block(f(), BLOCK).changed);
    EXPECT_EQ(read_file(file()), user + "[C]\nz=3\n");

    // Only a value that holds both markers: no block at all.
    const std::string values = "a=; HUB BLOCK START\nb=; HUB BLOCK END\n";
    write_file(file(), values);
    EXPECT_FALSE(hub::text_file_has_block(f(), BLOCK));
    EXPECT_FALSE(hub::remove_text_block(f(), BLOCK).changed);
    EXPECT_EQ(read_file(file()), values);
}

// Windows' rule for a read-only file, which POSIX does not have: it is neither replaced by a
// rename nor deleted.
void refuse_read_only_as_windows_does(const char* step, const std::string& path) {
    const std::string s = step;
    if ((s == "rename" || s == "remove") && hub::platform::file_is_read_only(path))
        throw fs::filesystem_error("read-only", path, std::make_error_code(std::errc::permission_denied));
}

// Players mark Engine.ini read-only so the game keeps their settings: the edit takes the mark
// off for its change and sets it again, adding, removing, and deleting a file it made, with
// Windows' rule and without; the mode is the user's, bit for bit.
TEST_F(TextBlockEditTest, AReadOnlyFileIsEditedAndStaysReadOnly) {
    const fs::perms read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const auto mark = [&] { fs::permissions(file(), read_only); };
    for (const bool windows_rule : {false, true}) {
        SCOPED_TRACE(windows_rule ? "with Windows' rule" : "without it");
        hub::set_kit_step_hook_for_testing(windows_rule ? &refuse_read_only_as_windows_does : nullptr);
        fs::remove_all(file().parent_path());
        write_file(file(), "[A]\r\n");
        mark();
        EXPECT_TRUE(hub::add_text_block(f(), BLOCK).changed);
        EXPECT_EQ(read_file(file()), "[A]\r\n\r\n" + block_text("\r\n"));
        EXPECT_EQ(fs::status(file()).permissions(), read_only);
        EXPECT_TRUE(hub::remove_text_block(f(), BLOCK).changed);
        EXPECT_EQ(read_file(file()), "[A]\r\n");
        EXPECT_EQ(fs::status(file()).permissions(), read_only);

        // A file only the hub's block was ever in goes as it came, mark or not.
        fs::permissions(file(), fs::perms::owner_write, fs::perm_options::add);
        fs::remove_all(file().parent_path());
        hub::add_text_block(f(), BLOCK, {"", true});
        mark();
        EXPECT_TRUE(hub::remove_text_block(f(), BLOCK).file_removed);
        EXPECT_FALSE(fs::exists(file().parent_path()));
        EXPECT_TRUE(hub::finish_journaled_work().empty());
    }
}

TEST_F(TextBlockEditTest, FilesThatCannotBeReplacedWholeAreRefusedUnchanged) {
    // NUL bytes without a BOM (UTF-16 without one, or not text): refused.
    const std::string no_bom = std::string("[\0A\0]\0", 6);
    write_file(file(), no_bom);
    EXPECT_THROW(hub::add_text_block(f(), BLOCK), hub::HubError);
    EXPECT_EQ(read_file(file()), no_bom);

    // A second name of the file (a hard link) would keep the old text: refused.
    write_file(file(), "[A]\n");
    const fs::path other_name = root() / "Config" / "Engine-hardlink.ini";
    fs::create_hard_link(file(), other_name);
    EXPECT_NE(hub::test::error_of([&] { hub::add_text_block(f(), BLOCK); }).find("a hard link"), std::string::npos);
    EXPECT_EQ(read_file(file()), "[A]\n");
    EXPECT_EQ(fs::hard_link_count(file()), 2u);
    fs::remove(other_name);

    // A folder where the file should be.
    fs::remove(file());
    fs::create_directories(file());
    EXPECT_THROW(hub::add_text_block(f(), BLOCK), hub::HubError);
    EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(TextBlockEditTest, ALinkIsEditedThroughAndStaysALink) {
    const fs::path target = root() / "Synced" / "Engine.ini";
    write_file(target, "[A]\r\n");
    fs::create_directories(file().parent_path());
    fs::create_symlink(target, file());

    EXPECT_EQ(hub::add_text_block(f(), BLOCK).file, fs::canonical(target).string());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file())));
    EXPECT_EQ(read_file(target), "[A]\r\n\r\n" + block_text("\r\n"));
    EXPECT_TRUE(hub::text_file_has_block(f(), BLOCK));
    hub::remove_text_block(f(), BLOCK);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file())));
    EXPECT_EQ(read_file(target), "[A]\r\n");

    // A link to nothing is refused, and no file appears at its target.
    fs::remove(target);
    try {
        hub::add_text_block(f(), BLOCK);
        ADD_FAILURE() << "a dangling link was written through";
    } catch (const hub::HubError& e) {
        EXPECT_NE(std::string(e.what()).find("is a link to a file that is not there"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file())));
}

// The edit's steps fail one after the other: the file stays as it was, with its permission
// bits, and a user's file that holds the name the edit writes beside first is left alone.
TEST_F(TextBlockEditTest, AReplacementKeepsThePermissionsAndAFailedOneLeavesTheFileAsItWas) {
    write_file(file(), "[A]\n");
    fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::path users = f() + hub::TEXT_EDIT_NEW_TEXT_SUFFIX;
    write_file(users, "MINE");

    static int fail_at = 0, seen = 0;
    hub::set_kit_step_hook_for_testing([](const char* step, const std::string& path) {
        if (++seen == fail_at) throw hub::HubError(std::string("failed at ") + step + " " + path);
    });
    for (fail_at = 1;; ++fail_at) {
        SCOPED_TRACE("failing at step " + std::to_string(fail_at));
        seen = 0;
        const std::string error = hub::test::error_of([&] { hub::add_text_block(f(), BLOCK); });
        if (error.empty()) break;
        EXPECT_EQ(read_file(file()), "[A]\n");
        EXPECT_EQ(hub::test::snapshot_tree(file().parent_path()).size(), 2u) << "left beside the file";
        EXPECT_TRUE(hub::finish_journaled_work().empty()) << "a failed edit left work for the next start";
    }
    EXPECT_GE(fail_at, 3);
    hub::set_kit_step_hook_for_testing(nullptr);
    EXPECT_EQ(read_file(file()), "[A]\n\n" + block_text("\n"));
    EXPECT_EQ(fs::status(file()).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(hub::remove_text_block(f(), BLOCK).changed);
    EXPECT_EQ(read_file(file()), "[A]\n");
    EXPECT_EQ(fs::status(file()).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(read_file(users), "MINE");
    EXPECT_EQ(hub::test::snapshot_tree(file().parent_path()).size(), 2u);
}

// A file someone else makes at the name the new text goes under after the edit chose it (a
// sync tool, an editor's own copy): the edit writes nothing over it and refuses, the settings
// file stays as it was, and neither the edit nor the next start removes what is there.
TEST_F(TextBlockEditTest, AFileMadeAtTheNewTextsNameMeanwhileIsNeitherWrittenOverNorRemoved) {
    write_file(file(), "[A]\n");
    const fs::path planted = f() + hub::TEXT_EDIT_NEW_TEXT_SUFFIX;
    hub::set_kit_step_hook_for_testing([](const char* step, const std::string& path) {
        if (std::string(step) == "write") write_file(path, "made by someone else meanwhile");
    });
    const std::string error = hub::test::error_of([&] { hub::add_text_block(f(), BLOCK); });
    hub::set_kit_step_hook_for_testing(nullptr);
    EXPECT_NE(error.find("Something else appeared at " + planted.string()), std::string::npos) << error;
    EXPECT_EQ(read_file(file()), "[A]\n");
    EXPECT_EQ(read_file(planted), "made by someone else meanwhile");
    hub::finish_journaled_work({file().parent_path().string()});
    EXPECT_EQ(read_file(planted), "made by someone else meanwhile");
}

// A kill at any step of an edit, then the start-up pass: the file is the old one or the new
// one, byte for byte, a link stays a link, and nothing of the edit is left beside the file or
// in the journal.
TEST_F(TextBlockEditTest, AKillAtEveryStepLeavesTheOldFileOrTheNewAfterTheStartUpPass) {
    enum class Start { File, Missing, MadeByTheHub, Link };
    struct Case {
        const char* what;
        std::string before;  // the file, or a link's target (for MadeByTheHub: what the add wrote)
        bool adding;
        Start start = Start::File;
        bool read_only = false;  // the user marked the file so
    };
    const std::string crlf = "[A]\r\nDir=C:\\Jeux\\\xC9t\xE9\r\n[B]\r\nlong=" + std::string(200, 'x') + "\r\n";
    std::string big = "[Big]\r\n";
    while (big.size() < (1u << 20) + 4096) big += "key" + std::to_string(big.size()) + "=" + std::string(60, 'v') + "\r\n";
    const std::vector<Case> cases = {
        {"adding to a file", crlf, true},
        {"adding to a new file", "", true, Start::Missing},
        {"removing", crlf + "\r\n" + block_text("\r\n"), false},
        {"UTF-16 adding", utf16("[A]\r\nx=1\r\n", true), true},
        {"removing from over 1 MB, sections after the block",
         big + "\r\n" + block_text("\r\n") + "[After]\r\nz=3\r\n[Last]\r\nw=4\r\n", false},
        {"removing, UTF-8 with BOM", "\xEF\xBB\xBF[A]\nx=\xC3\xA9\n\n" + block_text("\n") + "[B]\ny=2\n", false},
        {"removing, UTF-16BE", utf16("[A]\nx=1\n\n" + block_text("\n") + "[B]\n", false), false},
        {"adding through a link", "[A]\r\nx=1\r\n", true, Start::Link},
        {"removing from a file the hub made", block_text("\n"), false, Start::MadeByTheHub},
        {"adding to a read-only file", crlf, true, Start::File, true},
        {"removing from a read-only file", crlf + "\r\n" + block_text("\r\n"), false, Start::File, true},
    };
    const fs::path target = root() / "Synced" / "Engine.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path real = c.start == Start::Link ? target : file();
        const auto reset = [&] {
            fs::remove_all(file().parent_path());
            fs::remove_all(target.parent_path());
            fs::create_directories(file().parent_path());
            if (c.start == Start::File || c.start == Start::Link) write_file(real, c.before);
            if (c.start == Start::Link) fs::create_symlink(target, file());
            if (c.start == Start::MadeByTheHub) hub::add_text_block(f(), BLOCK);
            if (c.read_only) fs::permissions(real, fs::perms::owner_read | fs::perms::group_read);
        };
        const auto now = [&]() -> std::optional<std::string> {
            return fs::exists(real) ? std::optional<std::string>(read_file(real)) : std::nullopt;
        };
        reset();
        const std::optional<std::string> old = now();
        std::optional<std::string> edited;
        if (c.adding) edited = hub::add_text_block_to_bytes(c.before, BLOCK);
        else if (c.start != Start::MadeByTheHub) edited = hub::remove_text_block_from_bytes(c.before, BLOCK);
        const auto edit = [&] { c.adding ? hub::add_text_block(f(), BLOCK) : hub::remove_text_block(f(), BLOCK); };
        const int steps = hub::test::kill_at_every_step(edit, [&](int) {
            hub::finish_journaled_work({file().parent_path().string(), target.parent_path().string()});
            EXPECT_TRUE(now() == old || now() == edited) << (now() ? "a file of " + std::to_string(now()->size()) +
                                                                         " bytes, neither the old nor the new"
                                                                   : "no file");
            EXPECT_EQ(hub::test::snapshot_tree(real.parent_path()).size(), now() ? 1u : 0u) << "left beside the file";
            if (c.start == Start::Link) {
                EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file())));
                EXPECT_EQ(hub::test::snapshot_tree(file().parent_path()).size(), 1u) << "left beside the link";
            }
            if (c.read_only) {
                EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::group_read);
            }
            const fs::path journal = hub::work_journal_dir();
            EXPECT_TRUE(!fs::exists(journal) || fs::is_empty(journal)) << "the journal kept an entry";
            reset();
        });
        EXPECT_GE(steps, 3);
        // Not killed: the edit is whole.
        hub::set_kit_step_hook_for_testing(nullptr);
        edit();
        EXPECT_EQ(now(), edited);
    }
}

}  // namespace
