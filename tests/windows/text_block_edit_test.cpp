// The text-block edit on Windows: files below a non-ASCII folder, the read-only, hidden and
// system attributes, a UTF-16 file with CR LF line ends as the games write them, and a file
// named in another letter case than the disk's.
#include <windows.h>

#include <map>

#include "core/errors.h"
#include "core/fs_util.h"
#include "core/kit_step.h"
#include "core/text_block_edit.h"
#include "core/work_journal.h"
#include "win_test_env.h"

namespace hub {
namespace {

using wintest::exists;
using wintest::read_file;
using wintest::write_file;

const TextBlock BLOCK{"; HUB START", "; HUB END", {"[SystemSettings]", "r.Grain=0"}};

DWORD attributes(const std::string& path) { return GetFileAttributesW(to_path(path).c_str()); }

class WinTextBlockEditTest : public wintest::WinTest {
protected:
    std::string file() const { return local_app_data() + "\\DeadIsland\\Saved\\Config\\WindowsNoEditor\\Engine.ini"; }
};

// Players mark Engine.ini read-only so the game keeps their settings: the edit takes the mark
// off for its rename (Windows replaces no read-only file) and sets it again.
TEST_F(WinTextBlockEditTest, AUtf16FileWithCrLfKeepsItsFormAndItsAttributesReadOnlyToo) {
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("[Core.System]\r\nPaths=C:\\Jeux\r\n")) utf16 += std::string{c, '\0'};
    struct Case {
        const char* what;
        DWORD attribute;
    };
    const wintest::WindowsReadOnlyRule rule(true);
    for (const Case& c : {Case{"hidden", FILE_ATTRIBUTE_HIDDEN},
                          Case{"hidden and system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
                          Case{"read-only", FILE_ATTRIBUTE_READONLY},
                          Case{"read-only and hidden", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN}}) {
        SCOPED_TRACE(c.what);
        write_file(file(), utf16);
        ASSERT_TRUE(SetFileAttributesW(to_path(file()).c_str(), c.attribute));
        try {
            EXPECT_TRUE(add_text_block(file(), BLOCK).changed);
            EXPECT_TRUE(text_file_has_block(file(), BLOCK));
            EXPECT_EQ(attributes(file()) & c.attribute, c.attribute) << "the new text lost the attributes";
            EXPECT_FALSE(exists(file() + TEXT_EDIT_NEW_TEXT_SUFFIX));
            const std::string edited = read_file(file());
            EXPECT_EQ(edited.substr(0, utf16.size()), utf16);
            // The block is written as the file is: UTF-16 LE, every line ending in CR LF.
            const std::string added = edited.substr(utf16.size());
            ASSERT_EQ(added.size() % 2, 0u);
            std::string text;
            for (std::size_t i = 0; i < added.size(); i += 2) {
                EXPECT_EQ(added[i + 1], '\0') << "at " << i;
                text += added[i];
            }
            EXPECT_NE(text.find("; HUB START\r\n[SystemSettings]\r\nr.Grain=0\r\n; HUB END"), std::string::npos)
                << text;
            for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
                EXPECT_TRUE(at > 0 && text[at - 1] == '\r') << "a bare line feed at " << at;
            EXPECT_TRUE(remove_text_block(file(), BLOCK).changed);
        } catch (const HubError& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(read_file(file()), utf16);
        EXPECT_EQ(attributes(file()) & c.attribute, c.attribute);
        SetFileAttributesW(to_path(file()).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(WinTextBlockEditTest, ALinkToTheFileStaysALinkAndItsTargetIsEdited) {
    // tools/windows_tests.sh made D:\link-fixture\Config\Engine.ini a link to
    // D:\link-fixture\elsewhere\Engine.ini, which is written here.
    const std::string link = "D:\\link-fixture\\Config\\Engine.ini", target = "D:\\link-fixture\\elsewhere\\Engine.ini";
    write_file(target, "[A]\r\n");
    ASSERT_EQ(read_file(link), "[A]\r\n") << "the link fixture is missing";

    const TextBlockEditResult added = add_text_block(link, BLOCK);
    EXPECT_TRUE(iequals(added.file, target)) << added.file;
    EXPECT_EQ(read_file(target), "[A]\r\n\r\n; HUB START\r\n[SystemSettings]\r\nr.Grain=0\r\n; HUB END\r\n");
    EXPECT_TRUE(remove_text_block(link, BLOCK).changed);
    EXPECT_EQ(read_file(target), "[A]\r\n");
    // Still a link: what the target holds is what the link shows.
    write_file(target, "[B]\r\n");
    EXPECT_EQ(read_file(link), "[B]\r\n");
    EXPECT_FALSE(exists(target + TEXT_EDIT_NEW_TEXT_SUFFIX));
    EXPECT_FALSE(exists(link + TEXT_EDIT_NEW_TEXT_SUFFIX));
}

// A cut-off edit: at the rename its copy beside the file is moved out of the way (keeping what
// names it on the disk) and the journal kept, as a kill would leave them.
std::map<std::string, std::string> g_cut_journal;
void cut_off_at_rename(const char* step, const std::string& path) {
    if (std::string(step) != "rename" || !iends_with(path, "engine.ini")) return;
    fs::rename(to_path(path + TEXT_EDIT_NEW_TEXT_SUFFIX), to_path(path + TEXT_EDIT_NEW_TEXT_SUFFIX + ".held"));
    for (const fs::path& f : tree_entries_no_follow(to_path(work_journal_dir())))
        g_cut_journal[path_utf8(f)] = read_file(path_utf8(f));
    throw HubError("cut off");
}

class WinTextBlockEditCaseTest : public wintest::WinDriveTest {};

// Windows answers a file's final path in the disk's letter case with an upper-case drive: the
// edit, its journal and the start-up pass still name the file as the hub was given it.
TEST_F(WinTextBlockEditCaseTest, TheFileKeepsTheLetterCaseItWasGivenThroughTheStartUpPass) {
    const std::string dir = on_drive('D');
    write_file(dir + "\\Games\\MyGame\\Config\\Engine.ini", "[A]\r\n");
    std::string given = "d:/" + dir.substr(3) + "/games/MYGAME/config/engine.ini";
    for (char& c : given) c = c == '\\' ? '/' : c;
    const std::string named = "d:\\" + dir.substr(3) + "\\games\\MYGAME\\config\\engine.ini";

    EXPECT_EQ(add_text_block(given, BLOCK).file, named);
    EXPECT_EQ(remove_text_block(given, BLOCK).file, named);

    set_kit_step_hook_for_testing(&cut_off_at_rename);
    EXPECT_THROW(add_text_block(given, BLOCK), HubError);
    set_kit_step_hook_for_testing(nullptr);
    fs::rename(to_path(named + TEXT_EDIT_NEW_TEXT_SUFFIX + ".held"), to_path(named + TEXT_EDIT_NEW_TEXT_SUFFIX));
    for (const auto& [file, bytes] : g_cut_journal) write_file(file, bytes);
    std::vector<std::string> removed, kept;
    for (const JournaledWorkResult& r : finish_journaled_work({dir})) {
        removed.insert(removed.end(), r.removed.begin(), r.removed.end());
        kept.insert(kept.end(), r.kept.begin(), r.kept.end());
    }
    // Under Wine a file has no birth time, so the copy, filled since its create, is not proved
    // the hub's: it stays and is named, by the name as given too.
    const std::string copy = named + TEXT_EDIT_NEW_TEXT_SUFFIX;
    if (platform::file_identity(named).stable) {
        EXPECT_EQ(removed, std::vector<std::string>{copy});
    } else {
        EXPECT_TRUE(removed.empty());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].rfind(copy, 0), 0u) << kept[0];
    }
    EXPECT_EQ(read_file(named), "[A]\r\n");
}

}  // namespace
}  // namespace hub
