// The world of one Windows test: a fresh folder below the system's temporary folder
// (so on drive C), with its own LOCALAPPDATA, APPDATA and USERPROFILE below a folder
// whose name is not ASCII, restored afterwards. Paths are UTF-8 strings, as the hub has them.
#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace hub::wintest {

// A folder name that the ANSI code page cannot spell.
inline constexpr const char* NON_ASCII_NAME = "Spi\xC3\xA9le \xE6\x97\xA5\xE6\x9C\xAC \xE2\x9C\x93";

class WinTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // "C:\...\Temp\orvandel-wine-<n>"
    const std::string& root() const { return root_; }
    // root() joined with a relative path given with either separator.
    std::string at(const std::string& rel) const;
    // The user's folders of this test: "<root>\<non-ASCII>\{local,roaming,profile}".
    std::string local_app_data() const { return at(std::string(NON_ASCII_NAME) + "\\local"); }
    std::string roaming_app_data() const { return at(std::string(NON_ASCII_NAME) + "\\roaming"); }
    std::string profile() const { return at(std::string(NON_ASCII_NAME) + "\\profile"); }

    void set_env(const std::string& name, const std::optional<std::string>& value);

private:
    std::string root_;
    std::map<std::string, std::optional<std::string>> saved_env_;
};

// A folder of this test on the drive letter `drive` ('D' or 'F'), which tools/windows_tests.sh
// maps into a folder of its own in the prefix; created here, removed by TearDown.
class WinDriveTest : public WinTest {
protected:
    void TearDown() override;
    // "<drive>:\orvandel-wine-<n>", the same <n> as root().
    std::string on_drive(char drive);

private:
    std::vector<std::string> drive_roots_;
};

// Windows' refusal to replace a read-only file by a rename, to copy over one or to delete one
// (ERROR_ACCESS_DENIED), which Wine does not make for a rename: while switched on, the install
// kit's renames, copies and removals meet it at a read-only file. Off again when it goes.
class WindowsReadOnlyRule {
public:
    explicit WindowsReadOnlyRule(bool on);
    ~WindowsReadOnlyRule();
    WindowsReadOnlyRule(const WindowsReadOnlyRule&) = delete;
    WindowsReadOnlyRule& operator=(const WindowsReadOnlyRule&) = delete;

private:
    bool on_;
};

// A zip archive whose members are stored uncompressed; a name ending in "/" is a folder.
void write_stored_zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members);

// Every entry below `root`, by its path relative to it with "\\" and names in lower case
// (Windows keeps no case): a file's bytes, "<dir>" for a folder, "<link>" for a link or
// junction, which is not entered. `with_backup` false leaves out the top "Backup" folder.
// A folder that cannot be listed or a file that cannot be read fails the test, and so does
// a snapshot that finds nothing: two empty walks would compare equal.
using Tree = std::map<std::string, std::string>;
Tree snapshot(const std::string& root, bool with_backup = false);

// The child program beside the test program.
std::string echo_child();
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool exists(const std::string& path);

}  // namespace hub::wintest
