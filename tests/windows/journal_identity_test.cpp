// What the journal proves by on Windows: the volume serial, file index and creation time of one
// handle, which a rename keeps; a read-only mark the kit took off comes back at the next start on
// that file alone; and the lock's read-only and folder cases, which Windows answers only with
// "Access denied", say what the user can do.
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>

#include "core/errors.h"
#include "core/fs_util.h"
#include "core/hub_instance_lock.h"
#include "core/install_transaction.h"
#include "core/kit_step.h"
#include "core/work_journal.h"
#include "platform/file_copy.h"
#include "platform/platform.h"
#include "platform/platform_native.h"
#include "win_test_env.h"

namespace hub {
namespace {

using platform::native::widen;
using wintest::read_file;
using wintest::write_file;

class WinJournalIdentityTest : public wintest::WinTest {};

TEST_F(WinJournalIdentityTest, TheCreateAndALookReadOneIdentityWithItsCreationTimeAndARenameKeepsIt) {
    const std::string file = at(std::string(wintest::NON_ASCII_NAME) + "\\Engine.ini.orvandel-partial");
    CreateDirectoryW(widen(at(wintest::NON_ASCII_NAME)).c_str(), nullptr);
    const platform::NewFile made = platform::create_file_new(file);
    ASSERT_NE(made.file, nullptr) << made.error.message();
    std::fputs("TEXT", made.file);
    std::fclose(made.file);
    const platform::FileIdentity looked = platform::file_identity(file);
    // Wine gives the last write as the creation time: no birth time there. Windows does, on any
    // volume that is no FAT or exFAT one.
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    EXPECT_EQ(looked.stable, !wine);
    EXPECT_EQ(looked.birth != 0, !wine);
    EXPECT_EQ(made.identity.index, looked.index);
    EXPECT_EQ(made.identity.volume, looked.volume);
    EXPECT_EQ(made.identity.birth, looked.birth);
    const std::string renamed = at(std::string(wintest::NON_ASCII_NAME) + "\\Engine.ini");
    ASSERT_TRUE(MoveFileW(widen(file).c_str(), widen(renamed).c_str()));
    const platform::FileIdentity after = platform::file_identity(renamed);
    EXPECT_EQ(after.index, looked.index);
    EXPECT_EQ(after.birth, looked.birth);
}

// A kill at the install's rename of a read-only game file: the kit had taken its mark off and
// journalled it. The throw stands for the kill; the journal and the mark are put back as the
// kill left them.
std::map<std::string, std::string> g_cut_journal;
void cut_off_at_rename(const char* step, const std::string& path) {
    if (std::string(step) != "rename" || !iends_with(path, "grand.ini")) return;
    for (const fs::path& f : tree_entries_no_follow(to_path(work_journal_dir())))
        g_cut_journal[path_utf8(f)] = read_file(path_utf8(f));
    throw HubError("cut off");
}

TEST_F(WinJournalIdentityTest, AReadOnlyOriginalCutOffAtItsRenameIsReadOnlyAgainAfterTheNextStart) {
    const std::string game = at("game");
    const std::string ini = game + "\\grand.ini";
    write_file(ini, "GAME-INI");
    write_file(at("pkg\\grand.ini"), "HUB-INI");
    ASSERT_TRUE(platform::set_file_read_only(ini, true));
    set_kit_step_hook_for_testing(&cut_off_at_rename);
    EXPECT_THROW(
        {
            InstallTransaction tx(game, "GAME-Framework", {"GAME-Framework", "GAME"});
            tx.copy_file(at("pkg\\grand.ini"), "grand.ini");
            tx.commit();
        },
        HubError);
    set_kit_step_hook_for_testing(nullptr);
    ASSERT_FALSE(g_cut_journal.empty());
    ASSERT_TRUE(platform::set_file_read_only(ini, false));  // as the kill left it
    for (const auto& [file, bytes] : g_cut_journal) write_file(file, bytes);
    (void)finish_journaled_work({game});
    EXPECT_EQ(read_file(ini), "GAME-INI");
    EXPECT_TRUE(platform::file_is_read_only(ini));
}

TEST_F(WinJournalIdentityTest, AReadOnlyLockFileOrAFolderThereSaysWhatToDo) {
    release_hub_lock();
    const std::string lock = local_app_data() + "\\ORVANDEL'S VR HUB\\hub.lock";
    const struct {
        const char* name;
        bool folder;
        const char* advice;
    } cases[] = {{"read-only file", false, "Clear its read-only mark"}, {"folder", true, "Remove the folder "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.folder) {
            write_file(lock + "\\kept.txt", "MINE");
        } else {
            write_file(lock, "4242\n");
            ASSERT_TRUE(platform::set_file_read_only(lock, true));
        }
        std::string error;
        try {
            (void)take_hub_lock();
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(lock), std::string::npos) << error;
        EXPECT_NE(error.find(c.advice), std::string::npos) << error;
        EXPECT_EQ(error.find("denied"), std::string::npos) << error;
        EXPECT_FALSE(hub_lock_held());
        if (c.folder) {
            EXPECT_EQ(read_file(lock + "\\kept.txt"), "MINE");
            DeleteFileW(widen(lock + "\\kept.txt").c_str());
            RemoveDirectoryW(widen(lock).c_str());
        } else {
            EXPECT_EQ(read_file(lock), "4242\n");
            EXPECT_TRUE(platform::file_is_read_only(lock));
            platform::set_file_read_only(lock, false);
            DeleteFileW(widen(lock).c_str());
        }
    }
    EXPECT_TRUE(take_hub_lock().taken);
    release_hub_lock();
}

}  // namespace
}  // namespace hub
