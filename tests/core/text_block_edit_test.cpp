#include "core/text_block_edit.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/errors.h"
#include "core/kit_step.h"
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
        EXPECT_FALSE(fs::exists(f() + hub::TEXT_EDIT_ORIGINAL_SUFFIX));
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

TEST_F(TextBlockEditTest, FilesThatCannotBeEditedInPlaceAreRefusedUnchanged) {
    // Read-only: refused with a message, and still read-only.
    write_file(file(), "[A]\r\n");
    fs::permissions(file(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    for (const bool adding : {true, false}) {
        try {
            adding ? hub::add_text_block(f(), BLOCK) : hub::remove_text_block(f(), BLOCK);
            ADD_FAILURE() << "a read-only file was edited";
        } catch (const hub::HubError& e) {
            EXPECT_NE(std::string(e.what()).find("is read-only, so the Hub did not change it"), std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(read_file(file()), "[A]\r\n");
    EXPECT_EQ(fs::status(file()).permissions() & fs::perms::owner_write, fs::perms::none);
    fs::permissions(file(), fs::perms::owner_write, fs::perm_options::add);

    // NUL bytes without a BOM (UTF-16 without one, or not text): refused.
    const std::string no_bom = std::string("[\0A\0]\0", 6);
    write_file(file(), no_bom);
    EXPECT_THROW(hub::add_text_block(f(), BLOCK), hub::HubError);
    EXPECT_EQ(read_file(file()), no_bom);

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

TEST_F(TextBlockEditTest, ARewriteKeepsTheFileItselfAndAFailedOneLeavesItAsItWas) {
    // Rewritten in place: another name of the same file sees the change.
    write_file(file(), "[A]\n");
    const fs::path other_name = root() / "Config" / "Engine-hardlink.ini";
    fs::create_hard_link(file(), other_name);
    hub::add_text_block(f(), BLOCK);
    EXPECT_EQ(read_file(other_name), "[A]\n\n" + block_text("\n"));
    hub::remove_text_block(f(), BLOCK);
    EXPECT_EQ(read_file(other_name), "[A]\n");
    EXPECT_EQ(fs::hard_link_count(file()), 2u);

    // The copy beside the file cannot be kept: nothing changes.
    fs::create_directories(f() + hub::TEXT_EDIT_ORIGINAL_SUFFIX + ".tmp" + "/x");
    EXPECT_THROW(hub::add_text_block(f(), BLOCK), hub::HubError);
    EXPECT_EQ(read_file(file()), "[A]\n");
}

// A kill at any step of an edit leaves the file as it was or as edited, or leaves its copy
// beside it; the next edit then starts from the file as it was, and removal gives it back.
TEST_F(TextBlockEditTest, AKillAtEveryStepIsFinishedByTheNextEdit) {
    struct Case {
        const char* what;
        std::string before;
        bool adding;
    };
    const std::string crlf = "[A]\r\nDir=C:\\Jeux\\\xC9t\xE9\r\n[B]\r\nlong=" + std::string(200, 'x') + "\r\n";
    const std::vector<Case> cases = {
        {"adding to a file", crlf, true},
        {"adding to a new file", "", true},
        {"removing", crlf + "\r\n" + block_text("\r\n"), false},
        {"UTF-16 adding", utf16("[A]\r\nx=1\r\n", true), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto reset = [&] {
            fs::remove_all(file().parent_path());
            if (!c.before.empty() || !c.adding) write_file(file(), c.before);
            else fs::create_directories(file().parent_path());
        };
        reset();
        const std::string edited =
            c.adding ? hub::add_text_block_to_bytes(c.before, BLOCK) : *hub::remove_text_block_from_bytes(c.before, BLOCK);
        const std::string original = c.adding ? c.before : edited;  // the file without the block
        const int steps = hub::test::kill_at_every_step(
            [&] { c.adding ? hub::add_text_block(f(), BLOCK) : hub::remove_text_block(f(), BLOCK); },
            [&](int) {
                const std::string now = fs::exists(file()) ? read_file(file()) : std::string();
                const bool copy_left = fs::exists(f() + hub::TEXT_EDIT_ORIGINAL_SUFFIX);
                if (!copy_left) EXPECT_TRUE(now == c.before || now == edited);
                // The next operation puts the file back first, then does its own edit.
                hub::add_text_block(f(), BLOCK);
                hub::remove_text_block(f(), BLOCK);
                EXPECT_EQ(fs::exists(file()) ? read_file(file()) : std::string(), original);
                for (const fs::directory_entry& e : fs::directory_iterator(file().parent_path()))
                    EXPECT_EQ(e.path(), file()) << "left behind";
                reset();
            });
        EXPECT_GE(steps, 2);
        // Not killed: the edit is whole.
        hub::set_kit_step_hook_for_testing(nullptr);
        c.adding ? hub::add_text_block(f(), BLOCK) : hub::remove_text_block(f(), BLOCK);
        EXPECT_EQ(read_file(file()), edited);
    }
}

}  // namespace
