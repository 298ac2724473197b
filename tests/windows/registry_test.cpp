// Registry values through the real Win32 calls, in both views. The tests write their
// own keys (HKCU\Software\OrvandelHubWineTest-<pid>, and its HKLM form for the views)
// and remove them afterwards.
#include <windows.h>

#include "platform/platform.h"
#include "platform/platform_native.h"
#include "win_test_env.h"

namespace hub {
namespace {

using platform::Hive;
using platform::RegView;
using platform::native::widen;

// Each test writes values under one key with raw Win32 calls, reads them back through the platform
// functions, and compares the two, so a fault in the reader can't be hidden by a matching fault in
// a writer. The key's name carries the process id and is the same for every test in a run, so a
// test starts clean only because TearDown deletes what the one before it wrote.
class WinRegistryTest : public wintest::WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        key_ = "Software\\OrvandelHubWineTest-" + std::to_string(GetCurrentProcessId());
    }
    void TearDown() override {
        // The result is ignored on purpose of cleaning up: a test that wrote nothing here leaves
        // no key to delete.
        RegDeleteTreeW(HKEY_CURRENT_USER, widen(key_).c_str());
        // RegDeleteTreeW takes no view, so Software is opened in each view first and the delete
        // runs relative to that handle. Without both passes, the copy in the other view would stay
        // on the machine.
        for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
            HKEY soft = nullptr;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_ALL_ACCESS | view, &soft) == ERROR_SUCCESS) {
                // 9 is the length of "Software\", so "Software\OrvandelHubWineTest-1234" becomes
                // "OrvandelHubWineTest-1234", relative to the opened handle.
                RegDeleteTreeW(soft, widen(key_.substr(9)).c_str());
                RegCloseKey(soft);
            }
        }
        WinTest::TearDown();
    }

    // Writes one value; false when the key cannot be made (HKLM without rights).
    static bool put(HKEY root, const std::string& key, const std::string& name, DWORD type, const void* data,
                    DWORD size, REGSAM view = 0) {
        HKEY h = nullptr;
        // Creates missing parent keys as well, and opens the key if it already exists, so repeated
        // calls add values to the same key.
        if (RegCreateKeyExW(root, widen(key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &h, nullptr) !=
            ERROR_SUCCESS)
            return false;
        // An empty name with null data makes the key alone and sets no value; an empty name with
        // data would set the key's default value.
        const LONG rc = name.empty() && !data ? ERROR_SUCCESS
                                              : RegSetValueExW(h, widen(name).c_str(), 0, type,
                                                               static_cast<const BYTE*>(data), size);
        RegCloseKey(h);
        return rc == ERROR_SUCCESS;
    }
    static bool put_text(HKEY root, const std::string& key, const std::string& name, const std::string& value,
                         DWORD type = REG_SZ, REGSAM view = 0) {
        const std::wstring w = widen(value);
        // The size is in bytes and counts the closing null: "One" is stored as (3 + 1) * 2 = 8
        // bytes.
        return put(root, key, name, type, w.c_str(), DWORD((w.size() + 1) * sizeof(wchar_t)), view);
    }

    std::string key_;
};

TEST_F(WinRegistryTest, ValuesOfEveryKindTheHubReads) {
    const std::string steam = "C:\\Program Files (x86)\\Steam \xE6\x97\xA5\xE6\x9C\xAC";
    const std::string long_text(3000, 'x');  // beyond the first buffer, so the read grows it
    ASSERT_TRUE(put_text(HKEY_CURRENT_USER, key_, "SteamPath", steam));
    ASSERT_TRUE(put_text(HKEY_CURRENT_USER, key_, "Desktop", "%USERPROFILE%\\OneDrive\\Desktop", REG_EXPAND_SZ));
    ASSERT_TRUE(put_text(HKEY_CURRENT_USER, key_, "Long", long_text));
    // Above 2147483647, so a read through a signed 32-bit integer would give -294967296 instead.
    const DWORD dword = 4000000000u;
    // Needs 41 bits, so a read cut to 32 bits would give 0.
    const ULONGLONG qword = 1ull << 40;
    const BYTE blob[3] = {1, 2, 3};
    ASSERT_TRUE(put(HKEY_CURRENT_USER, key_, "Start", REG_DWORD, &dword, sizeof dword));
    ASSERT_TRUE(put(HKEY_CURRENT_USER, key_, "Big", REG_QWORD, &qword, sizeof qword));
    ASSERT_TRUE(put(HKEY_CURRENT_USER, key_, "Blob", REG_BINARY, blob, sizeof blob));

    for (RegView view : {RegView::Default, RegView::View32, RegView::View64}) {  // HKCU\Software is shared
        SCOPED_TRACE(int(view));
        EXPECT_EQ(platform::registry_read_string(Hive::CurrentUser, key_, "SteamPath", view), steam);
        // Handed back unexpanded: the caller expands.
        EXPECT_EQ(platform::registry_read_string(Hive::CurrentUser, key_, "desktop", view),
                  "%USERPROFILE%\\OneDrive\\Desktop");
        EXPECT_EQ(platform::registry_read_string(Hive::CurrentUser, key_, "Long", view), long_text);
        EXPECT_EQ(platform::registry_read(Hive::CurrentUser, key_, "Start", view),
                  platform::RegValue(std::int64_t(4000000000)));
        EXPECT_EQ(platform::registry_read_string(Hive::CurrentUser, key_, "Big", view), "1099511627776");
        // A binary value exists but reads as nothing, just like the missing name below.
        EXPECT_FALSE(platform::registry_read(Hive::CurrentUser, key_, "Blob", view));
        EXPECT_FALSE(platform::registry_read(Hive::CurrentUser, key_, "Missing", view));
    }
    // Key paths with stray backslashes, and keys matched without letter case.
    EXPECT_EQ(platform::registry_read_string(Hive::CurrentUser, "\\" + key_ + "\\", "SteamPath"), steam);
    std::string upper = key_;
    // The cast matters because toupper is undefined for negative char values.
    for (char& c : upper) c = char(toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(platform::registry_key_exists(Hive::CurrentUser, upper));
    EXPECT_FALSE(platform::registry_key_exists(Hive::CurrentUser, key_ + "\\Nope"));
    EXPECT_FALSE(platform::registry_read(Hive::CurrentUser, key_ + "\\Nope", "SteamPath"));
}

TEST_F(WinRegistryTest, SubKeysAndAKeyWithoutValues) {
    const std::string uninstall = key_ + "\\Uninstall";
    ASSERT_TRUE(put_text(HKEY_CURRENT_USER, uninstall + "\\Steam App 1", "DisplayName", "One"));
    ASSERT_TRUE(put_text(HKEY_CURRENT_USER, uninstall + "\\Caf\xC3\xA9 \xE6\x97\xA5", "DisplayName", "Two"));
    ASSERT_TRUE(put(HKEY_CURRENT_USER, key_ + "\\Services\\ViGEmBus", "", REG_NONE, nullptr, 0));
    auto names = platform::registry_subkeys(Hive::CurrentUser, uninstall);
    // The registry promises no order for subkeys, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Caf\xC3\xA9 \xE6\x97\xA5", "Steam App 1"}));
    EXPECT_TRUE(platform::registry_key_exists(Hive::CurrentUser, key_ + "\\Services\\ViGEmBus"));
    EXPECT_TRUE(platform::registry_subkeys(Hive::CurrentUser, key_ + "\\Services\\ViGEmBus").empty());
    // A missing key and one without subkeys both give an empty list; only registry_key_exists
    // tells them apart.
    EXPECT_TRUE(platform::registry_subkeys(Hive::CurrentUser, key_ + "\\Nope").empty());
}

TEST_F(WinRegistryTest, MachineKeysAreReadInTheViewAsked) {
    // HKLM\Software is split: the 32-bit view is WOW6432Node. Steam writes its folder there.
    const std::string key = key_;  // "Software\\..."
    // The first machine write doubles as the check for rights; once it succeeds, a failure of the
    // second is a real one.
    if (!put_text(HKEY_LOCAL_MACHINE, key, "InstallPath", "C:\\Steam32", REG_SZ, KEY_WOW64_32KEY))
        GTEST_SKIP() << "no right to write machine keys here";
    ASSERT_TRUE(put_text(HKEY_LOCAL_MACHINE, key, "InstallPath", "C:\\Steam64", REG_SZ, KEY_WOW64_64KEY));
    EXPECT_EQ(platform::registry_read_string(Hive::LocalMachine, key, "InstallPath", RegView::View32), "C:\\Steam32");
    EXPECT_EQ(platform::registry_read_string(Hive::LocalMachine, key, "InstallPath", RegView::View64), "C:\\Steam64");
    EXPECT_EQ(platform::registry_read_string(Hive::LocalMachine, key, "InstallPath"), "C:\\Steam64");  // a 64-bit program
    // Names the 32-bit copy by its full path, so the default view must find C:\Steam32 there.
    const std::string wow = "SOFTWARE\\WOW6432Node\\" + key.substr(9);
    EXPECT_EQ(platform::registry_read_string(Hive::LocalMachine, wow, "InstallPath"), "C:\\Steam32");
}

}  // namespace
}  // namespace hub
