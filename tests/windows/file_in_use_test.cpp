// The platform's test for a file another program holds: a handle as a running game keeps on
// its DLLs and paks (reading, sharing only reading) and a mapped image make the file held,
// read-only or not; one that shares writing and deleting, a free, missing or read-only file
// and a folder do not.
#include <windows.h>

#include <filesystem>
#include <functional>

#include "core/fs_util.h"
#include "platform/platform.h"
#include "platform/platform_native.h"
#include "win_test_env.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using wintest::write_file;

class WinFileInUseTest : public wintest::WinDriveTest {};

HANDLE in_use_test_handle(const std::string& path, DWORD sharing) {
    return CreateFileW(platform::native::widen(platform::extended_length_path(path)).c_str(), GENERIC_READ, sharing,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

TEST_F(WinFileInUseTest, AFileHeldAsAGameHoldsItIsFoundAndNothingElseIs) {
    const std::string dir = on_drive('D') + "\\game";
    const struct {
        const char* name;
        bool read_only;
        DWORD sharing;  // of the other program's handle; 0xFFFFFFFF: no handle
        bool held;
    } cases[] = {
        {"free", false, 0xFFFFFFFF, false},
        {"read by the game, sharing reading", false, FILE_SHARE_READ, true},
        {"read-only, read by the game", true, FILE_SHARE_READ, true},
        {"open without any sharing", false, 0, true},
        {"read, sharing everything", false, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
        {"read-only and free", true, 0xFFFFFFFF, false},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir + "\\file" + std::to_string(++i) + ".dll";
        write_file(file, "dll");
        if (c.read_only) SetFileAttributesW(platform::native::widen(file).c_str(), FILE_ATTRIBUTE_READONLY);
        const HANDLE h = c.sharing == 0xFFFFFFFF ? INVALID_HANDLE_VALUE : in_use_test_handle(file, c.sharing);
        if (c.sharing != 0xFFFFFFFF) {
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
        }
        EXPECT_EQ(platform::file_in_use(file), c.held);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        EXPECT_FALSE(platform::file_in_use(file)) << "still held once the handle is closed";
        SetFileAttributesW(platform::native::widen(file).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    EXPECT_FALSE(platform::file_in_use(dir));
    EXPECT_FALSE(platform::file_in_use(dir + "\\missing.dll"));
    // The test list answers in the Windows build too, for either separator and letter case.
    platform::set_files_in_use_for_testing({dir + "/FILE1.dll"});
    EXPECT_TRUE(platform::file_in_use(dir + "\\file1.dll"));
    platform::set_files_in_use_for_testing({});
    EXPECT_FALSE(platform::file_in_use(dir + "\\file1.dll"));
}

// What the loader does with a DLL: an image section of the file, mapped, the file's handle
// closed; a read-only DLL too, which refuses writing to everyone.
TEST_F(WinFileInUseTest, AnImageMappedAsALoadedDllIsReadOnlyOrNot) {
    for (const bool read_only : {false, true}) {
        SCOPED_TRACE(read_only ? "read-only" : "writable");
        const std::string exe = at(read_only ? "mapped-read-only.dll" : "mapped.dll");
        const std::wstring wide = platform::native::widen(exe);
        ASSERT_TRUE(CopyFileW(platform::native::widen(wintest::echo_child()).c_str(), wide.c_str(), FALSE));
        if (read_only) {
            ASSERT_TRUE(platform::set_file_read_only(exe, true));
        }
        const HANDLE file = in_use_test_handle(exe, FILE_SHARE_READ | FILE_SHARE_DELETE);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        const HANDLE section = CreateFileMappingW(file, nullptr, PAGE_READONLY | SEC_IMAGE, 0, 0, nullptr);
        CloseHandle(file);
        ASSERT_NE(section, nullptr);
        void* view = MapViewOfFile(section, FILE_MAP_READ, 0, 0, 0);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(platform::file_in_use(exe));
        // The question leaves the file as it was.
        EXPECT_EQ(platform::file_is_read_only(exe), read_only);
        UnmapViewOfFile(view);
        CloseHandle(section);
        EXPECT_FALSE(platform::file_in_use(exe));
        EXPECT_EQ(platform::file_is_read_only(exe), read_only);
        ASSERT_TRUE(platform::set_file_read_only(exe, false));
    }
}

}  // namespace
}  // namespace hub
